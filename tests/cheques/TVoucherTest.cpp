// The voucher store on a real database: cash receipts and payments with their
// entries, committed once with the voucher row; a failure after the entry
// leaves nothing; the refusals that write nothing; the lists; deleting.

#include "ChequesFixture.h"

#include "TCheque.h"
#include "TVoucher.h"
#include "TdmData.h"

#include <memory>

namespace {

const QDateTime VoucherDay(QDate(2024, 3, 5), QTime(15, 30));

class TVoucherTest : public ChequesFixture
{
protected:
    void SetUp() override
    {
        ChequesFixture::SetUp();
        voucher = std::make_unique<TVoucher>(dmData->IBConnection1, dmData->SQLTransaction1);
    }

    void TearDown() override
    {
        voucher.reset();
        ChequesFixture::TearDown();
    }

    int cash(TVoucherType type, double amount, const QString& details = QStringLiteral("rent"),
             int account = ClientID, const QDateTime& day = VoucherDay)
    {
        return voucher->InsertCashVoucher(details, account, type, GroupID, amount, day);
    }

    QStringList everything()
    {
        return committed("select 'line', EntryID from Trans union all select 'title', EntryID from TransTitles "
                         "union all select 'voucher', VoucherID from Vouchers");
    }

    std::unique_ptr<TVoucher> voucher;
};

TEST_F(TVoucherTest, CashReceiptAndPaymentPostTheirEntryAndRowInOneCommit)
{
    const int receipt = cash(vtReceipt, 100);
    const int payment = cash(vtPayment, 40.25, QStringLiteral("refund"));
    const int second = cash(vtReceipt, 7);
    ASSERT_GT(receipt, 0) << voucher->LastError.toStdString();
    ASSERT_GT(payment, 0) << voucher->LastError.toStdString();
    ASSERT_GT(second, 0);

    // Printed numbers run on across both types.
    const QStringList rows = committed(
        "select VoucherType, Method, AccountID, Details, StateID, Amount, ChequeID, UserID, GroupID, VoucherDate, "
        "ID - (select min(ID) from Vouchers) from Vouchers order by VoucherID");
    EXPECT_EQ(rows.join(QLatin1Char('\n')).toStdString(), (QStringList{"1|1|2|rent|1|100|NULL|500|10|2024-03-05 00:00:00|0",
                                 "2|1|2|refund|1|40.25|NULL|500|10|2024-03-05 00:00:00|1",
                                 "1|1|2|rent|1|7|NULL|500|10|2024-03-05 00:00:00|2"}).join(QLatin1Char('\n')).toStdString());

    TVoucherInfo info;
    ASSERT_TRUE(voucher->GetVoucher(receipt, info));
    EXPECT_EQ(info.AccountName, QStringLiteral("Client"));
    EXPECT_EQ(info.ChequeID, -1);
    // Receipt: the cash account is debited, the client credited.
    EXPECT_EQ(lines(info.EntryID), (QStringList{"1|100|0|سند استلام: rent|2024-03-05", "2|0|100|سند استلام: rent|2024-03-05"}));
    // The title carries the time of posting, not the voucher's date.
    EXPECT_EQ(committed(QStringLiteral("select Title, TransType, TransValue, GroupID, "
                                       "iif(cast(TransTime as date) = current_date, 'now', TransTime) "
                                       "from TransTitles where EntryID = :E"),
                        {{QStringLiteral("E"), info.EntryID}}),
              QStringList{"سند استلام: rent|2|100|10|now"});

    ASSERT_TRUE(voucher->GetVoucher(payment, info));
    EXPECT_EQ(info.VoucherType, vtPayment);
    EXPECT_EQ(lines(info.EntryID), (QStringList{"2|40.25|0|سند صرف :refund|2024-03-05", "1|0|40.25|سند صرف :refund|2024-03-05"}));
}

TEST_F(TVoucherTest, AFailureAfterTheEntryLeavesNothingAndARetryPostsOnce)
{
    // The database refuses the voucher row once the entry has been checked.
    testdb::exec(conn, QStringLiteral("alter table Vouchers add constraint NO_VOUCHERS check (VoucherID < 0)"));
    conn->transaction()->commit();

    EXPECT_EQ(cash(vtReceipt, 100), -1);
    EXPECT_TRUE(voucher->LastError.contains(QStringLiteral("NO_VOUCHERS"))) << voucher->LastError.toStdString();
    // Whatever commits next stores none of it.
    dmData->Commit();
    EXPECT_EQ(everything(), QStringList());

    testdb::exec(conn, QStringLiteral("alter table Vouchers drop constraint NO_VOUCHERS"));
    conn->transaction()->commit();
    const int id = cash(vtReceipt, 100);
    ASSERT_GT(id, 0) << voucher->LastError.toStdString();
    EXPECT_EQ(committed("select count(*) from Trans"), QStringList{"2"});
    EXPECT_EQ(committed("select count(*) from TransTitles"), QStringList{"1"});
    EXPECT_EQ(committed("select count(*) from Vouchers"), QStringList{"1"});
}

TEST_F(TVoucherTest, RefusedVouchersWriteNothing)
{
    const QString tooLongReceipt(TVoucher::MaxDetailsLength(vtReceipt, vmCash) + 1, QLatin1Char('x'));
    struct Case {
        const char* name;
        std::function<int()> insert;
        QString error;
    };
    const QList<Case> cases = {
        {"negative", [&] { return cash(vtReceipt, -5); }, TVoucher::NegativeAmountText},
        {"zero", [&] { return cash(vtPayment, 0); }, TVoucher::ZeroAmountText},
        {"under a cent", [&] { return cash(vtPayment, 0.001); }, TVoucher::ZeroAmountText},
        {"details beyond the line", [&] { return cash(vtReceipt, 5, tooLongReceipt); },
         QStringLiteral("التفاصيل أطول مما يتسع له القيد، الحد الأقصى 188 حرفاً")},
        {"hidden account", [&] { return cash(vtReceipt, 5, QStringLiteral("x"), HiddenID); }, TVoucher::HiddenAccountText},
        {"no account", [&] { return cash(vtReceipt, 5, QStringLiteral("x"), 999); }, TVoucher::HiddenAccountText},
        {"before the open date", [&] { return cash(vtReceipt, 5, QStringLiteral("x"), ClientID, OpenDate.addDays(-1)); },
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        voucher->LastError.clear();
        EXPECT_EQ(c.insert(), -1);
        if (!c.error.isEmpty()) {
            EXPECT_EQ(voucher->LastError, c.error);
        } else {
            EXPECT_TRUE(voucher->LastError.contains(QStringLiteral("مغلق"))) << voucher->LastError.toStdString();
        }
    }
    dmData->Commit();
    EXPECT_EQ(everything(), QStringList());

    // The longest details that fit are taken whole, the payment's shorter
    // prefix leaving more room.
    EXPECT_GT(cash(vtReceipt, 5, QString(188, QLatin1Char('r'))), 0) << voucher->LastError.toStdString();
    EXPECT_GT(cash(vtPayment, 5, QString(191, QLatin1Char('p'))), 0) << voucher->LastError.toStdString();
    EXPECT_EQ(cash(vtPayment, 5, QString(192, QLatin1Char('p'))), -1);

    login(502, QStringLiteral("NoCash"));
    EXPECT_EQ(cash(vtReceipt, 5), -1);
    EXPECT_EQ(voucher->LastError,
              QStringLiteral("لم يُحدد حساب الخزنة أو الصندوق في إدارة المستخدمين، معلومات المستخدم NoCash"));
}

TEST_F(TVoucherTest, ListsShowTheNewestOfTheUsersGroupsAndNoHiddenAccount)
{
    for (int i = 1; i <= 21; ++i)
        ASSERT_GT(cash(i % 2 ? vtReceipt : vtPayment, i, QString::number(i)), 0);
    // A voucher of another group and one on an account the clerk may not see.
    testdb::exec(conn, QStringLiteral("insert into Vouchers (VoucherID, ID, VoucherType, Method, AccountID, Details, "
                                      "Amount, GroupID) values (9001, 9001, 1, 1, 2, 'other group', 1, 11)"));
    testdb::exec(conn, QStringLiteral("insert into Vouchers (VoucherID, ID, VoucherType, Method, AccountID, Details, "
                                      "Amount, GroupID) values (9002, 9002, 1, 1, 21, 'hidden', 1, 10)"));
    conn->transaction()->commit();

    auto details = [](const TVouchers& list) {
        QStringList d;
        for (const TVoucherInfo& v : list)
            d << v.Details;
        return d;
    };
    TVouchers list;
    ASSERT_TRUE(voucher->GetVouchers(ClerkID, list, 2));
    ASSERT_EQ(list.size(), 20);
    EXPECT_EQ(list.first().Details, QStringLiteral("21"));
    EXPECT_EQ(list.last().Details, QStringLiteral("2"));   // the first is the 21st newest

    ASSERT_TRUE(voucher->GetVouchers(ClerkID, list, 1));
    EXPECT_EQ(details(list).first(3), (QStringList{"20", "18", "16"}));
    EXPECT_EQ(list.size(), 10);

    ASSERT_TRUE(voucher->GetAccountVouchers(ClientID, 0, list));
    EXPECT_EQ(list.size(), 11);   // the receipts, not the other group's
    EXPECT_FALSE(details(list).contains(QStringLiteral("other group")));
    ASSERT_TRUE(voucher->GetAccountVouchers(HiddenID, 2, list));
    EXPECT_TRUE(list.isEmpty());
}

// The cash box the administrator assigned to the clerk takes a voucher's
// line though it lies below a branch he may not see; a voucher by cheque is
// listed only while every account of its cheque's bank is one he may see.
TEST_F(TVoucherTest, AnAssignedHiddenCashBoxPostsAndAChequeVoucherOfAHiddenBankIsNotListed)
{
    testdb::exec(conn, QStringLiteral("update Users set CashAccID = 21 where UserID = 500"));
    conn->transaction()->commit();
    ASSERT_GT(cash(vtReceipt, 10), 0) << voucher->LastError.toStdString();
    EXPECT_EQ(committed("select Debit from Trans where AccountID = 21"), QStringList{"10"});
    testdb::exec(conn, QStringLiteral("update Users set CashAccID = 1 where UserID = 500"));
    conn->transaction()->commit();

    const int bankID = addBank(QStringLiteral("Bank"), -1, false);
    ASSERT_GT(voucher->InsertChequeVoucher(QStringLiteral("Payee"), QStringLiteral("by cheque"), ClientID, vtPayment,
                                           77, 50, VoucherDay, QDateTime(QDate(2024, 4, 1), QTime(0, 0)),
                                           QStringLiteral("77-1"), QStringLiteral("Bank"), GroupID, bankID),
              0)
        << voucher->LastError.toStdString();
    const auto listed = [this] {
        dmData->Commit();   // as the vouchers window does before it lists
        TVouchers list;
        EXPECT_TRUE(voucher->GetVouchers(ClerkID, list, 2));
        QStringList d;
        for (const TVoucherInfo& v : list)
            d << v.Details;
        return d;
    };
    EXPECT_EQ(listed(), (QStringList{"by cheque", "rent"}));
    for (const char* column : {"AccountID", "OrigAccountID", "ReceivedAccountID", "LocalAccountID"}) {
        SCOPED_TRACE(column);
        testdb::exec(conn, QStringLiteral("update Banks set %1 = 21 where BankID = :B").arg(QLatin1String(column)),
                     {{QStringLiteral("B"), bankID}});
        conn->transaction()->commit();
        EXPECT_EQ(listed(), QStringList{"rent"});
        testdb::exec(conn, QStringLiteral("update Banks set %1 = null where BankID = :B").arg(QLatin1String(column)),
                     {{QStringLiteral("B"), bankID}});
        conn->transaction()->commit();
    }
}

TEST_F(TVoucherTest, DeletingACashVoucherRemovesItsEntryUnlessTheDateIsClosed)
{
    const int kept = cash(vtReceipt, 10);
    const int gone = cash(vtPayment, 20);
    TVoucherInfo info;
    ASSERT_TRUE(voucher->GetVoucher(gone, info));

    ASSERT_TRUE(voucher->DeleteVoucher(gone)) << voucher->LastError.toStdString();
    EXPECT_EQ(committed(QStringLiteral("select count(*) from Trans where EntryID = :E"), {{QStringLiteral("E"), info.EntryID}}),
              QStringList{"0"});
    EXPECT_EQ(committed("select count(*) from Vouchers"), QStringList{"1"});
    EXPECT_FALSE(voucher->DeleteVoucher(gone));
    EXPECT_EQ(voucher->LastError, TVoucher::VoucherMissingText);

    // The open date moves past the voucher: its entry may not go, and the
    // voucher stays with it.
    const QDateTime later = QDateTime(QDate(2024, 6, 1), QTime(0, 0));
    CurrentPostingOptions().OpenDate = later;
    fmConfig->OpenDate = later;
    EXPECT_FALSE(voucher->DeleteVoucher(kept));
    EXPECT_TRUE(voucher->LastError.contains(QStringLiteral("مغلق"))) << voucher->LastError.toStdString();
    dmData->Commit();
    EXPECT_EQ(committed("select count(*) from Vouchers"), QStringList{"1"});
    EXPECT_EQ(committed("select count(*) from Trans"), QStringList{"2"});
}

// A voucher whose entry brought the client's account to zero before it was
// closed stays: deleting it is refused naming the account, and the voucher
// and both entries stay whole.
TEST_F(TVoucherTest, AVoucherIsNotDeletedWhenItsEntryWouldLeaveAClosedAccountHoldingABalance)
{
    const int receipt = cash(vtReceipt, 10);
    ASSERT_GT(receipt, 0) << voucher->LastError.toStdString();
    ASSERT_GT(cash(vtPayment, 10), 0) << voucher->LastError.toStdString();
    ASSERT_TRUE(dmData->DisableAccount(ClientID, QStringLiteral("12"))) << dmData->LastError.toStdString();
    dmData->Commit();
    const QStringList before = everything();

    EXPECT_FALSE(voucher->DeleteVoucher(receipt));
    EXPECT_EQ(voucher->LastError,
              QStringLiteral("الحساب \"Client\" مغلق، وحذف حركاته أو نقلها يترك له رصيداً: لا يُحذف القيد ولا يُعدَّل إلا بعد فتح الحساب"));
    dmData->Commit();
    EXPECT_EQ(everything(), before);
}

TEST_F(TVoucherTest, ChequeVouchersRegisterTheirChequeAndGoWithItWhenDeleted)
{
    TCheque store(dmData->IBConnection1, dmData->SQLTransaction1);
    TBankInfo bank;
    bank.BankName = QStringLiteral("Arab Bank");
    bank.AccountID = BankAccID;
    bank.OrigAccountID = OrigID;
    bank.ReceivedAccountID = ReceivedID;
    bank.AccountNo = QStringLiteral("ACC-1");
    ASSERT_TRUE(store.InsertBank(bank)) << store.GetLastError().toStdString();
    dmData->Commit();
    const int bankID = committed("select BankID from Banks").value(0).toInt();
    const QDateTime due(QDate(2024, 4, 1), QTime(0, 0));
    auto chequeVoucher = [&](TVoucherType type, int number, const QString& bankName) {
        return voucher->InsertChequeVoucher(QStringLiteral("Payee"), QStringLiteral("on account"), ClientID, type,
                                            number, 250, VoucherDay, due, QStringLiteral("77-1"), bankName, GroupID,
                                            bankID);
    };

    // A receipt brings in the payer's cheque: the cheque's entry debits the
    // bank's cheques under collection and credits the payer; the voucher
    // posts nothing of its own.
    const int receipt = chequeVoucher(vtReceipt, 10, QStringLiteral("Housing Bank"));
    ASSERT_GT(receipt, 0) << voucher->LastError.toStdString();
    TVoucherInfo info;
    ASSERT_TRUE(voucher->GetVoucher(receipt, info));
    EXPECT_EQ(info.Method, vmCheque);
    EXPECT_EQ(info.EntryID, -1);
    ASSERT_GT(info.ChequeID, 0);
    EXPECT_EQ(committed(QStringLiteral("select Direction, BankName, DebitAccID, CreditAccID, ChequeValue, "
                                       "cast(EntryDate as date) from Cheques where ChequeID = :C"),
                        {{QStringLiteral("C"), info.ChequeID}}),
              QStringList{"2|Housing Bank|6|2|250|2024-03-05"});
    const int receiptEntry = committed(QStringLiteral("select EntryID from ChequeTrans where ChequeID = :C"),
                                       {{QStringLiteral("C"), info.ChequeID}}).value(0).toInt();
    EXPECT_EQ(lines(receiptEntry), (QStringList{"6|250|0|on account|2024-03-05", "2|0|250|on account|2024-03-05"}));

    // A payment writes on the bank under the bank's own name, whatever was
    // passed; the same cheque again is refused and leaves nothing.
    const int payment = chequeVoucher(vtPayment, 11, QStringLiteral("Some name"));
    ASSERT_GT(payment, 0) << voucher->LastError.toStdString();
    ASSERT_TRUE(voucher->GetVoucher(payment, info));
    EXPECT_EQ(committed(QStringLiteral("select Direction, BankName, DebitAccID, CreditAccID from Cheques "
                                       "where ChequeID = :C"),
                        {{QStringLiteral("C"), info.ChequeID}}),
              QStringList{"1|Arab Bank|2|5"});
    EXPECT_EQ(chequeVoucher(vtPayment, 11, QStringLiteral("Arab Bank")), -1);
    EXPECT_EQ(voucher->LastError, TVoucher::DuplicateChequeText);
    EXPECT_EQ(chequeVoucher(vtPayment, 0, QStringLiteral("Arab Bank")), -1);
    dmData->Commit();
    EXPECT_EQ(committed("select count(*) from Vouchers"), QStringList{"2"});
    EXPECT_EQ(committed("select count(*) from Cheques"), QStringList{"2"});

    // Deleting the receipt takes its cheque, history and entry with it.
    ASSERT_TRUE(voucher->DeleteVoucher(receipt)) << voucher->LastError.toStdString();
    EXPECT_EQ(committed("select count(*) from Vouchers"), QStringList{"1"});
    EXPECT_EQ(committed("select count(*) from Cheques"), QStringList{"1"});
    EXPECT_EQ(committed("select count(*) from ChequeTrans"), QStringList{"1"});
    EXPECT_EQ(lines(receiptEntry), QStringList());

    // A voucher row the database refuses takes the cheque, its history and
    // its entry back with it.
    testdb::exec(conn, QStringLiteral("alter table Vouchers add constraint NO_VOUCHERS check (VoucherID < 0)"));
    conn->transaction()->commit();
    EXPECT_EQ(chequeVoucher(vtReceipt, 12, QStringLiteral("Housing Bank")), -1);
    dmData->Commit();
    EXPECT_EQ(committed("select count(*) from Cheques"), QStringList{"1"});
    EXPECT_EQ(committed("select count(*) from ChequeTrans"), QStringList{"1"});
    EXPECT_EQ(committed("select count(*) from TransTitles"), QStringList{"1"});
}

} // namespace
