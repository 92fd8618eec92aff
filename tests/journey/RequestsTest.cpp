// Posting requests on the user's road: another program writes two requests
// into the demo's database, one naming both accounts and one without its
// credit account; the accounting window opens on its requests page, each
// request is opened from the list and executed, the missing account picked
// in the chart, and their entries stand in the journal.

#include "Journey.h"

#include "AppTest.h"
#include "DatePickerInput.h"
#include "FbConnection.h"
#include "FbTransaction.h"
#include "TfmAccountingMod.h"
#include "TfmAccountsTree.h"
#include "TfmApplyRequest.h"
#include "TfmTransactions.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

TEST_P(JourneyTest, RequestsOfAnotherProgramArePostedFromTheRequestsPage)
{
    // ---- Another program writes two pending requests ----
    {
        FbConnection other;
        other.setDatabaseName(database);
        other.setUserName(databaseUser);
        other.setPassword(databasePassword);
        other.open();
        const QString insert = QStringLiteral(
            "insert into TransRequests (RequestID, StateID, DebitAccID, CreditAccID, RequestTime, Title, TransValue, "
            "UserID) values (:ID, 0, (select AccountID from Accounts where Code = :Debit), "
            "(select AccountID from Accounts where Code = :Credit), current_timestamp, :Title, :Value, "
            "(select UserID from Users where Login = 'admin'))");
        testdb::exec(&other, insert,
                     {{QStringLiteral("ID"), 1}, {QStringLiteral("Debit"), QStringLiteral("11")},
                      {QStringLiteral("Credit"), QStringLiteral("41")}, {QStringLiteral("Title"), QStringLiteral("فاتورة 7")},
                      {QStringLiteral("Value"), 120.5}});
        testdb::exec(&other, insert,
                     {{QStringLiteral("ID"), 2}, {QStringLiteral("Debit"), QStringLiteral("13")},
                      {QStringLiteral("Credit"), QStringLiteral("no such code")},
                      {QStringLiteral("Title"), QStringLiteral("رسوم أيار")}, {QStringLiteral("Value"), 75}});
        other.transaction()->commit();
        other.close();
    }

    TfmAccountingMod* accounting = startAtAccounting();
    ASSERT_NE(accounting, nullptr);

    // The window opens on its requests page, pending requests listed.
    ASSERT_TRUE(accounting->sbRequests->isVisible());
    ASSERT_EQ(accounting->PageControl1->currentWidget(), accounting->tsRequests);
    ASSERT_EQ(accounting->sgRequests->rowCount(), 2);
    const int first = rowOf(accounting->sgRequests, 0, QStringLiteral("1"));
    ASSERT_GE(first, 0);
    EXPECT_EQ(cell(accounting->sgRequests, first, 1), QStringLiteral("فاتورة 7"));
    EXPECT_EQ(cell(accounting->sgRequests, first, 4), QStringLiteral("admin"));
    EXPECT_EQ(cell(accounting->sgRequests, first, 5), QStringLiteral("مطلوبة"));
    // The time is not cut.
    EXPECT_GE(accounting->sgRequests->columnWidth(3),
              accounting->sgRequests->fontMetrics().horizontalAdvance(cell(accounting->sgRequests, first, 3)));

    // ---- The first, both accounts named: executed at once ----
    clickRow(accounting->sgRequests, first, 1);
    auto executed = whenShown<TfmApplyRequest>([](TfmApplyRequest* d) {
        EXPECT_EQ(d->edDebitAccount->text(), QStringLiteral("[11] الصندوق"));
        EXPECT_EQ(d->edCreditAccount->text(), QStringLiteral("[41] المبيعات"));
        EXPECT_FALSE(d->bbBrowseCredit->isVisible());
        click(d->bbOk);
        if (d->isVisible()) {
            ADD_FAILURE() << "the request was not executed";
            d->reject();
        }
    });
    // The journal, open on its page of the window, lists nothing yet.
    ASSERT_NE(fmTransactions, nullptr);
    ASSERT_EQ(rowOf(fmTransactions->StringGrid1, TfmTransactions::ColTitle, QStringLiteral("فاتورة 7")), -1);
    click(accounting->bbApplyRequest);
    ASSERT_TRUE(*executed);
    ASSERT_TRUE(noErrorShown());
    ASSERT_EQ(accounting->sgRequests->rowCount(), 1) << "only the second is still pending";
    // The execution says so, and the journal lists its entry at once.
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم تنفيذ الطلب"));
    EXPECT_GE(rowOf(fmTransactions->StringGrid1, TfmTransactions::ColTitle, QStringLiteral("فاتورة 7")), 0);

    // ---- The second: refused without its credit account, then picked ----
    clickRow(accounting->sgRequests, 0, 1);
    auto completed = whenShown<TfmApplyRequest>([this](TfmApplyRequest* d) {
        EXPECT_TRUE(d->edCreditAccount->text().isEmpty());
        ASSERT_TRUE(d->bbBrowseCredit->isVisible());
        click(d->bbOk);
        EXPECT_EQ(prompts->lastText(), QStringLiteral("لابد من إختيار الحساب المدين والحساب الدائن"));
        ASSERT_TRUE(d->isVisible());
        auto picked = whenPickerShown([](TfmAccountsTree* p) { pickAccount(p, QStringLiteral("41")); });
        click(d->bbBrowseCredit);
        EXPECT_TRUE(*picked);
        EXPECT_EQ(d->edCreditAccount->text(), QStringLiteral("[41] المبيعات"));
        click(d->bbOk);
        if (d->isVisible()) {
            ADD_FAILURE() << "the request was not executed";
            d->reject();
        }
    });
    click(accounting->bbApplyRequest);
    ASSERT_TRUE(*completed);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(accounting->sgRequests->rowCount(), 0);

    // The executed list holds both.
    chooseFromList(accounting->cbRequestState, 1);
    EXPECT_EQ(accounting->sgRequests->rowCount(), 2);

    // Both executed, each with one entry on the accounts chosen.
    EXPECT_EQ(storedRows(QStringLiteral("select RequestID, StateID from TransRequests order by RequestID")),
              (QStringList{QStringLiteral("1|1"), QStringLiteral("2|1")}));
    EXPECT_EQ(storedRows(QStringLiteral("select tt.Title, a.Code, t.Debit, t.Credit from TransTitles tt "
                                        "join Trans t on t.EntryID = tt.EntryID "
                                        "join Accounts a on a.AccountID = t.AccountID order by t.TransID")),
              (QStringList{QStringLiteral("فاتورة 7|11|120.5|0"), QStringLiteral("فاتورة 7|41|0|120.5"),
                           QStringLiteral("رسوم أيار|13|75|0"), QStringLiteral("رسوم أيار|41|0|75")}));
}
