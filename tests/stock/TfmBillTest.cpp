/*
 * Records an action, has TfmBill print it and checks the laid-out document. A hook placed in
 * ReportPreview hands over the document and its modal flag, so tests read the printed texts by
 * item name through text() and texts(). A priced action prints as an invoice with amounts, an
 * unpriced one as a receipt with counts. The hook and the settings in fmMain are shared state,
 * which is why the fixture sets them before each test.
 */
#include "StockFixture.h"

#include "PrintedApart.h"
#include "ReportPreview.h"
#include "ReportRenderer.h"
#include "TAccount.h"
#include "TfmBill.h"

#include <QFileInfo>

namespace {

class TfmBillTest : public StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        // When the base set-up was skipped or failed, the objects used below may not exist, so
        // nothing more is built.
        if (IsSkipped() || HasFatalFailure())
            return;
        fmBill = new TfmBill();
        fmMain->PricedStock = true;
        fmMain->CurrencyUnit = QStringLiteral("JD");
        ReportPreview::SetHookForTest([this](std::shared_ptr<const rpt::LaidOutDocument> document, bool modal) {
            shown = document;
            shownModal = modal;
        });
    }

    void TearDown() override
    {
        // The hook captures this and is therefore removed before the fixture goes away; the form
        // is deleted while the base fixture still stands.
        ReportPreview::SetHookForTest({});
        delete fmBill;
        StockFixture::TearDown();
    }

    // The texts of a named item, in order.
    QStringList texts(const char* item) const
    {
        // Reads through shown, so a test must first assert that a document has arrived.
        QStringList r;
        for (const rpt::Primitive& p : shown->ItemsNamed(QString::fromLatin1(item)))
            r << p.String;
        return r;
    }
    // Gives an empty string both for an item printed empty and for one not printed at all; to
    // prove that an item is absent, check that texts() is empty.
    QString text(const char* item) const { return texts(item).value(0); }

    // Sharing ownership keeps the document readable after ShowBill has returned.
    std::shared_ptr<const rpt::LaidOutDocument> shown;
    bool shownModal = false;
};

} // namespace

TEST_F(TfmBillTest, ASaleIsAnInvoiceWithItsRowsPricesAndExactSums)
{
    // The count of 7 occurs once, so the update below can pick out that row and set it to 0
    // directly in the table.
    const int sale = record(StockAction::Sale, StockState::Applied,
                            {{BoxID, 1, 20.1}, {PieceID, 3, 6.3}, {PieceID, 7, 0}, {PieceID, 1.5, 3}}, MainStore,
                            1234.5);
    // A row of no goods, as older versions stored one (the program now refuses it).
    committed(QStringLiteral("update StockTrans set ItemsCount = 0 where BatchID = %1 and ItemsCount = 7").arg(sale));
    // The state stays Applied; the call is made to attach the debit and credit accounts.
    ASSERT_TRUE(dmStock->SetBatchState(sale, StockState::Applied, CustomerID, SalesID, 0));
    dmData->Commit();
    ASSERT_TRUE(fmBill->ShowBill(sale));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shownModal);

    EXPECT_EQ(text("rlTitle"), QStringLiteral("فاتورة"));
    EXPECT_EQ(text("rlNumber"), QStringLiteral("1")) << "the bill number, not the action's";
    EXPECT_EQ(text("rlAction"), QStringLiteral("صرف/بيع بضاعة"));
    EXPECT_EQ(text("rlStore"), QStringLiteral("المخزن الرئيسي"));
    EXPECT_EQ(text("rlState"), QStringLiteral("معتمد"));
    EXPECT_EQ(text("rlUser"), QStringLiteral("Keeper")) << "the program's user, not the database login";
    EXPECT_EQ(text("rlPayed"), QStringLiteral("1,234.50 JD"));
    EXPECT_EQ(text("rlDue"), QStringLiteral("1,234.50"));
    EXPECT_TRUE(texts("lbTax").isEmpty()) << "a tax of 0 is not printed";
    EXPECT_TRUE(texts("rlTax").isEmpty());
    EXPECT_EQ(text("rlDebit"), fmMain->Accounts->GetAccountTitle(CustomerID));
    EXPECT_EQ(text("rlCredit"), fmMain->Accounts->GetAccountTitle(SalesID));

    EXPECT_EQ(texts("rlSerial"), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(texts("rlUnit"), (QStringList{"كرتونة", "حبة", "حبة", "حبة"}));
    EXPECT_EQ(texts("rlCount"), (QStringList{"1", "3", "0", "1.5"}));
    // Prices are total divided by count: 6.3 / 3 is 2.10 and 3 / 1.5 is 2.00. The row with a count
    // of 0 has no price to derive and prints an empty one.
    EXPECT_EQ(texts("rlPrice"), (QStringList{"20.10", "2.10", "", "2.00"}));
    EXPECT_EQ(texts("rlTotal"), (QStringList{"20.10", "6.30", "0.00", "3.00"}));
    // 20.1 + 6.3 + 3 summed in cents, not as doubles.
    EXPECT_EQ(text("rlTotalSum"), QStringLiteral("29.40 JD"));
    // Counts are added as written, without converting boxes to pieces: 1 + 3 + 0 + 1.5 = 5.5.
    EXPECT_EQ(text("rlCountSum"), QStringLiteral("5.5"));
    EXPECT_FALSE(dmStock->sqBill->isOpen());

    const QString pdf = db->folder() + QStringLiteral("/bill.pdf");
    QString error;
    ASSERT_TRUE(rpt::WritePdf(*shown, pdf, &error)) << error.toStdString();
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
}

// A sale of one piece at the largest amount the program accepts: the bill
// prints its price, total, payment and sums whole and apart from the texts
// beside them.
TEST_F(TfmBillTest, TheLargestAmountPrintsWholeAndApartInTheBill)
{
    // Just under 2^46. Doubles of this size are 1/128 apart, finer than a cent, so the .99 can
    // still be told from its neighbours.
    const double largest = 70368744177663.99;
    const int sale = record(StockAction::Sale, StockState::Applied, {{PieceID, 1, largest}}, MainStore, largest);
    ASSERT_TRUE(fmBill->ShowBill(sale));
    ASSERT_TRUE(shown);
    EXPECT_EQ(text("rlTotal"), QStringLiteral("70,368,744,177,663.99"));
    EXPECT_TRUE(printsWholeAndApart(*shown));
}

TEST_F(TfmBillTest, AnUnpricedReceiptShowsCountsAndTaxButNoAmountsNorHiddenAccounts)
{
    // Account 21 is not private itself; its parent 20 is, and belongs to group 30. The bill must
    // therefore look at the parents as well before it prints a title.
    execAll({
        "insert into Groups (GroupID, GroupName, EntryAllowed) values (30, 'thirty', 1)",
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) values (20, 0, 'Secret', 1, '2', 2, 1, 30)",
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (21, 20, 'Hidden', 1, '21', 1)",
    });
    conn->transaction()->commit();
    const int supply = record(StockAction::Supply, StockState::Awaiting, {{BoxID, 2, 30}, {PieceID, 4, 6}},
                              OtherStore, 36, 5);
    // -1 leaves the debit side without an account, while the credit side gets the hidden one, so
    // both reasons for an empty title are covered.
    ASSERT_TRUE(dmStock->SetBatchState(supply, StockState::Awaiting, -1, 21, 0));
    dmData->Commit();
    fmMain->PricedStock = false;
    ASSERT_TRUE(fmBill->ShowBill(supply));
    ASSERT_TRUE(shown);

    EXPECT_EQ(text("rlTitle"), QStringLiteral("إيصال"));
    // A supply has no bill number, so the receipt prints the number of the action.
    EXPECT_EQ(text("rlNumber"), QString::number(supply));
    EXPECT_EQ(text("rlState"), QStringLiteral("بانتظار الاعتماد"));
    EXPECT_EQ(text("rlTax"), QStringLiteral("5.00"));
    EXPECT_EQ(text("lbTax"), QStringLiteral("الضريبة"));
    EXPECT_EQ(text("rlDebit"), QString()) << "no account";
    EXPECT_EQ(text("rlCredit"), QString()) << "an account the user may not see";
    const QStringList page = shown->TextsOnPage(0);
    // Captions are checked along with values, since a lone caption would still hint at a missing
    // amount.
    for (const char* hidden : {"rlPayed", "lbPayed", "rlDue", "lbDue", "rlPrice", "lbPrice", "rlTotal", "lbTotal",
                               "rlTotalSum"})
        EXPECT_TRUE(texts(hidden).isEmpty()) << hidden;
    EXPECT_FALSE(page.contains(QStringLiteral("السعر")));
    EXPECT_EQ(texts("rlCount"), (QStringList{"2", "4"}));
    EXPECT_EQ(text("rlCountSum"), QStringLiteral("6"));
    // The count heading must be found on the same page, which shows that the missing price heading
    // above is not due to an empty text list.
    EXPECT_TRUE(page.contains(QStringLiteral("العدد")));

    // An action that is gone is told, not printed.
    shown.reset();
    // The document was dropped just before, so a non-null shown could come from this call alone.
    EXPECT_FALSE(fmBill->ShowBill(999));
    EXPECT_FALSE(shown);
    EXPECT_TRUE(fmErrorDlg->isVisible());
}
