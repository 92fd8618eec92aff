// The cheque reports laid out from the cheques window's buttons on a real
// database: the bank balances (exact figures, sides, colours, the banks and
// accounts the user may see), the cheque list with its total and the
// history of one cheque.

#include "ChequeFixture.h"

#include "Formatting.h"
#include "PrintedApart.h"
#include "ReportPreview.h"
#include "ScriptedPrompts.h"
#include "ReportRenderer.h"
#include "TfmAccountsTree.h"
#include "TfmBankBalances.h"
#include "TfmChequeHistoryReport.h"
#include "TfmChequesReport.h"
#include "TfmChequesMod.h"
#include "TfmErrorDlg.h"
#include "UserInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Clicks the cheques window's report buttons on a real database and checks the documents laid out
// for them. SetUp hooks the report preview, so a finished document lands in shown instead of being
// looked at on screen. A test stores its cheques, banks and entries, calls open(), clicks a
// button, checks how many documents have arrived and then reads the newest through text, column,
// item and rowColours, which all go through last(). That count has to be checked first, since
// last() needs at least one document.
class ChequeReportsTest : public ChequeFixture
{
protected:
    ScopedScriptedPrompts prompts;
    // Null until open() is called; TearDown tests for that, so a test may stop before it has a
    // window.
    TfmChequesMod* window = nullptr;
    // Oldest first. The shared pointers keep earlier documents alive, so a test can still look at
    // the first after a second one has been laid out.
    std::vector<std::shared_ptr<const rpt::LaidOutDocument>> shown;

    void SetUp() override
    {
        ChequeFixture::SetUp();
        // A global form that this fixture owns: made after the base is set up, and deleted and set
        // back to null in TearDown.
        fmAccountsTree = new TfmAccountsTree();
        // The hook captures this fixture, so it must be taken out again before the fixture goes.
        ReportPreview::SetHookForTest(
            [this](std::shared_ptr<const rpt::LaidOutDocument> d, bool) { shown.push_back(d); });
    }

    // Takes things down in the reverse order of their making: the window, the hook, the accounts
    // tree, and the base last.
    void TearDown() override
    {
        if (window)
            window->close();
        // Without a running event loop, objects waiting for deleteLater would stay alive. Sending
        // the deferred deletes by hand lets them go while the accounts tree and the base's set-up
        // still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // An empty function replaces the one holding this fixture's pointer.
        ReportPreview::SetHookForTest({});
        delete fmAccountsTree;
        fmAccountsTree = nullptr;
        ChequeFixture::TearDown();
    }

    // Meant for one call in a test: a second would overwrite the pointer, and TearDown would close
    // just the later window.
    void open()
    {
        window = new TfmChequesMod();
        window->show();
    }

    // A two-line entry posted through the data module, committed.
    void post(int debit, int credit, double value)
    {
        // A failed ASSERT here leaves post() alone, not the test that called it, which goes on
        // with its next line.
        const int entry = dmData->GetNewEntryID();
        ASSERT_GT(entry, 0);
        ASSERT_TRUE(dmData->AddTransTitle(entry, Group, QStringLiteral("opening"), 1, 0, value, QDateTime(), QString()));
        // The two amounts go in as credit, then debit: this line carries 0 and the value, the next
        // one the value and 0.
        ASSERT_TRUE(dmData->AddTrans(debit, entry, 1, QStringLiteral("opening"), 0, value, QDateTime()));
        ASSERT_TRUE(dmData->AddTrans(credit, entry, 1, QStringLiteral("opening"), value, 0, QDateTime()));
        // Checked after both lines are in, as with one of them the two sides of the entry would
        // differ.
        ASSERT_TRUE(dmData->CheckEntry(entry, true)) << dmData->LastError.toStdString();
    }

    // Finds the row by its ID and clicks it with the mouse, so the window takes the selection
    // through its own handling. Nothing is scrolled here: the row must be in view for the click to
    // reach it.
    void selectCheque(int chequeID)
    {
        QTableWidget* grid = window->sgCheques;
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->item(row, TfmChequesMod::ColID)->text() == QString::number(chequeID)) {
                // The item's rectangle is in viewport coordinates, so the click goes to the
                // viewport and not to the grid itself.
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 1)).center());
                return;
            }
        // This records a failure without stopping the test; what follows then works on whatever
        // was selected before.
        ADD_FAILURE() << "cheque " << chequeID << " is not listed";
    }

    // The texts of the title band's item.
    QString text(const QString& name) const
    {
        const QList<rpt::Primitive> items = last().ItemsNamed(name);
        // The marker tells an item that is absent from one printed with an empty text.
        return items.isEmpty() ? QStringLiteral("<none>") : items.first().String;
    }

    // The reference is to the document, not to the vector's element, so it stays good when shown
    // grows.
    const rpt::LaidOutDocument& last() const { return *shown.back(); }

    // The text of an item in each detail row, in order.
    QStringList column(const QString& item) const
    {
        // An item that is nowhere in the document gives an empty list, so a comparison fails with
        // a readable difference.
        QStringList texts;
        for (const rpt::Primitive& p : last().ItemsNamed(item))
            texts << p.String;
        return texts;
    }
    // Unlike text(), this has no fallback: the index must exist. It returns a copy, which a test
    // can keep beside others.
    const rpt::Primitive item(const QString& name, int index = 0) const { return last().ItemsNamed(name).at(index); }

    // The background of each detail row, in order.
    QList<QColor> rowColours() const
    {
        QList<QColor> colours;
        for (const rpt::LaidOutPage& page : last().Pages)
            for (const rpt::Primitive& p : page.Items)
                if (p.Kind == rpt::Primitive::Rect && p.BandName == QLatin1String("Detail"))
                    colours << p.BackColor;
        return colours;
    }
};

TEST_F(ChequeReportsTest, BankBalancesAreExactWithTheirSidesAndColours)
{
    // Account 31 is not marked private itself; it is hidden because its parent, 30, is private to
    // group 20.
    execAll({
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (12, 9, 'Bank two', 1, '19', 1)",
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (13, 9, 'Bank three', 1, '20', 1)",
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (14, 9, 'Their bank', 1, '21', 1)",
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) values (30, 0, 'Secret', 1, '3', 2, 1, 20)",
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (31, 30, 'Hidden bank', 1, '31', 1)",
    });
    // Other transactions do not see these rows before the commit.
    conn->transaction()->commit();
    // The first bank: 10,000 on the debit side, 4,000 going out, 1,500 coming
    // in, with cents that doubles would lose in a sum.
    post(BankAcc, Cash, 9999.9);
    post(BankAcc, Cash, 0.1);
    insert(TChequeDirection::cdOutgoing, 3999.95, 11);
    insert(TChequeDirection::cdOutgoing, 0.05, 12);
    insert(TChequeDirection::cdIncoming, 1500, 13);
    // A cashed cheque waits no more.
    const int cashed = insert(TChequeDirection::cdOutgoing, 700, 14);
    // Set straight in the table. Were this cheque still counted, the outgoing figure would be
    // 4,700.00 and the bank's total 6,800.00.
    testdb::exec(conn, QStringLiteral("update Cheques set StateID = 2 where ChequeID = :C"), {{QStringLiteral("C"), cashed}});
    conn->transaction()->commit();
    const int second = addBank(QStringLiteral("Credit bank"), 12);
    // Cash is debited and account 12 credited, which gives the second bank a balance on the credit
    // side.
    post(Cash, 12, 2000);
    addBank(QStringLiteral("Empty bank"), 13);
    // Another group's, and one on an account the clerk may not see, added
    // by a member of that group.
    login(OtherID, QStringLiteral("Other"), QStringLiteral("teller"));
    addBank(QStringLiteral("Their bank"), 14, OtherGroup);
    addBank(QStringLiteral("Hidden bank"), 31);
    // Back to the clerk before the window opens, because the lists below are what this user may
    // see.
    login(ClerkID, QStringLiteral("Clerk"), QStringLiteral("teller"));
    // The expected columns put the fixture's bank before this one, so their IDs are checked to
    // rise in that order.
    ASSERT_GT(second, bankID);

    open();
    // Despite its name, this is the button that lays out the bank balances.
    QTest::mouseClick(window->bbInsertMultiCheques1, Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_NE(window->BankBalances, nullptr);
    EXPECT_EQ(column(QStringLiteral("rdBankName")),
              QStringList({QStringLiteral("البنك العربي"), QStringLiteral("Credit bank"), QStringLiteral("Empty bank")}));
    // A zero balance prints with no side after it. The rows have two spaces before the side, the
    // summary further down has one.
    EXPECT_EQ(column(QStringLiteral("laBalance")),
              QStringList({QStringLiteral("10,000.00  مدين"), QStringLiteral("2,000.00  دائن"), QStringLiteral("0.00")}));
    EXPECT_EQ(column(QStringLiteral("laOriginPendingBalance")),
              QStringList({QStringLiteral("4,000.00"), QStringLiteral("0.00"), QStringLiteral("0.00")}));
    EXPECT_EQ(column(QStringLiteral("laReceivedPendingBalance1")),
              QStringList({QStringLiteral("1,500.00"), QStringLiteral("0.00"), QStringLiteral("0.00")}));
    // Balance less outgoing plus incoming: 10,000 - 4,000 + 1,500 = 7,500 on the debit side.
    EXPECT_EQ(column(QStringLiteral("laTotal")),
              QStringList({QStringLiteral("7,500.00  مدين"), QStringLiteral("2,000.00  دائن"), QStringLiteral("0.00")}));
    EXPECT_EQ(column(QStringLiteral("laCurrency")).value(0), QStringLiteral("JD"));

    // Debit green and bold, credit red, bold and underlined, and a zero total
    // plain again after a credit one.
    const rpt::Primitive debit = item(QStringLiteral("laTotal"), 0);
    EXPECT_EQ(debit.Color, QColor(0, 128, 0));
    EXPECT_TRUE(debit.Font.bold());
    EXPECT_FALSE(debit.Font.underline());
    const rpt::Primitive credit = item(QStringLiteral("laTotal"), 1);
    EXPECT_EQ(credit.Color, QColor(Qt::red));
    EXPECT_TRUE(credit.Font.bold());
    EXPECT_TRUE(credit.Font.underline());
    const rpt::Primitive zero = item(QStringLiteral("laTotal"), 2);
    EXPECT_EQ(zero.Color, QColor(Qt::black));
    EXPECT_FALSE(zero.Font.bold());
    EXPECT_FALSE(zero.Font.underline());

    // The summary, and rows white, grey, white.
    EXPECT_EQ(item(QStringLiteral("laSummary")).String, QStringLiteral("5,500.00 مدين"));
    EXPECT_EQ(item(QStringLiteral("laSummary")).Color, QColor(0, 128, 0));
    // The total is kept in hundredths with debit as positive, so 5,500.00 is 550000.
    EXPECT_EQ(window->BankBalances->Total, 550000);
    EXPECT_EQ(rowColours(), QList<QColor>({Qt::white, QColor(221, 221, 221), Qt::white}));
    EXPECT_EQ(last().Page.Orientation, QPageLayout::Landscape);

    // A second run starts its total afresh, from the same form.
    TfmBankBalances* form = window->BankBalances;
    QTest::mouseClick(window->bbInsertMultiCheques1, Qt::LeftButton);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(window->BankBalances, form);
    // The form is the same object, so a total carried over from the first run would print
    // 11,000.00 here.
    EXPECT_EQ(item(QStringLiteral("laSummary")).String, QStringLiteral("5,500.00 مدين"));

    // Written as a PDF.
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(rpt::WritePdf(last(), dir.filePath(QStringLiteral("banks.pdf")), &error)) << error.toStdString();
    // A lower bound that shows something was written; the PDF's contents are not compared.
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("banks.pdf"))).size(), 1000);
}

// The largest amount the program accepts on the bank's account and in a
// cheque each way: the bank balances and the cheque list print every figure
// whole and apart from the texts beside it.
TEST_F(ChequeReportsTest, TheLargestAmountPrintsWholeAndApartInTheBankBalancesAndTheChequeList)
{
    // One cent under 2^46. Doubles just below that point lie 1/128 apart, less than a cent, so
    // amounts to the cent are still told apart.
    const double largest = 70368744177663.99;
    post(BankAcc, Cash, largest);
    insert(TChequeDirection::cdOutgoing, largest, 11);
    insert(TChequeDirection::cdIncoming, largest, 12);
    open();
    QTest::mouseClick(window->bbInsertMultiCheques1, Qt::LeftButton);
    // The second click makes the cheque list the newest document, which is the one column() reads
    // below; the loop then goes over both.
    QTest::mouseClick(window->bbChequesReport, Qt::LeftButton);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(column(QStringLiteral("RLDBText7")), QStringList({"70,368,744,177,663.99", "70,368,744,177,663.99"}));
    for (const auto& document : shown)
        EXPECT_TRUE(printsWholeAndApart(*document));
}

TEST_F(ChequeReportsTest, TheChequeListPrintsTheWindowsRowsWithTheirExactTotal)
{
    // Three values whose whole parts round down while their sum does not.
    const int first = insert(TChequeDirection::cdOutgoing, 1000.4, 21, day(2031, 5, 2), QStringLiteral("rent"));
    insert(TChequeDirection::cdOutgoing, 1000.4, 22, today(), QStringLiteral("fees"));
    const int third = insert(TChequeDirection::cdIncoming, 1000.4, 23, today(), QStringLiteral("sale"));
    const int theirs = insert(TChequeDirection::cdOutgoing, 5000, 24);
    // Moved to another group after it was stored; its 5,000 must show neither as a row nor in the
    // total.
    testdb::exec(conn, QStringLiteral("update Cheques set GroupID = 20 where ChequeID = :C"), {{QStringLiteral("C"), theirs}});
    conn->transaction()->commit();

    open();
    QTest::mouseClick(window->bbChequesReport, Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(text(QStringLiteral("rlTitle")), QStringLiteral("تقرير: كل الشيكات"));
    EXPECT_EQ(text(QStringLiteral("laState")), QStringLiteral("الشيكات المنتظرة"));
    // Newest first. The second cheque's ID was not kept, so it is taken to be the one just before
    // the third's.
    EXPECT_EQ(column(QStringLiteral("rdChequeID")),
              QStringList({QString::number(third), QString::number(third - 1), QString::number(first)}));
    EXPECT_EQ(column(QStringLiteral("RLDBText7")), QStringList({"1,000.40", "1,000.40", "1,000.40"}));
    EXPECT_EQ(column(QStringLiteral("RLDBText6")).last(), FormatDate(day(2031, 5, 2)));
    EXPECT_EQ(column(QStringLiteral("rdDetails")), QStringList({"sale", "fees", "rent"}));
    // 3 x 1,000.40 = 3,001.20, where adding the values rounded to whole numbers would give 3,000.
    EXPECT_EQ(text(QStringLiteral("laTotal")), QStringLiteral("3,001.20 JD"));
    EXPECT_EQ(rowColours(), QList<QColor>({Qt::white, QColor(221, 221, 221), Qt::white}));
    EXPECT_EQ(last().Page.Orientation, QPageLayout::Landscape);
    EXPECT_EQ(text(QStringLiteral("lrPage")), QStringLiteral("1"));
    EXPECT_EQ(text(QStringLiteral("lrLastPage")), QStringLiteral("1"));

    // After a search: the found cheques, and the state filter the search reset.
    typeText(window->edSearch, QStringLiteral("fees"));
    QTest::keyClick(window->edSearch, Qt::Key_Return);
    QTest::mouseClick(window->bbChequesReport, Qt::LeftButton);
    // Had the click laid out nothing, last() would still be the first report with its three rows,
    // and this would fail.
    EXPECT_EQ(column(QStringLiteral("rdDetails")), QStringList({"fees"}));
    EXPECT_EQ(text(QStringLiteral("laState")), QStringLiteral("كل الحالات"));
    EXPECT_EQ(text(QStringLiteral("laTotal")), QStringLiteral("1,000.40 JD"));

    // A client's cheques: the account in the title.
    window->cxClient->setChecked(true);
    pickAccount(window->bbSelectAccount, Customer);
    QTest::mouseClick(window->bbChequesReport, Qt::LeftButton);
    EXPECT_EQ(text(QStringLiteral("rlTitle")), QStringLiteral("تقرير حساب: [16] Customer"));
    // The incoming cheque alone is this customer's, and the earlier search for "fees" no longer
    // narrows the list.
    EXPECT_EQ(column(QStringLiteral("rdDetails")), QStringList({"sale"}));

    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(rpt::WritePdf(last(), dir.filePath(QStringLiteral("cheques.pdf")), &error)) << error.toStdString();
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("cheques.pdf"))).size(), 1000);
}

TEST_F(ChequeReportsTest, ASearchListsEveryChequeFoundAPageAtATimeAndPrintsTheRowsShown)
{
    execAll({"insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) values (30, 0, 'Secret', 1, '3', 2, 1, 20)",
             "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (31, 30, 'Hidden', 1, '31', 1)"});
    conn->transaction()->commit();
    // 120 cheques found by the search, a few that are not, and one found on
    // an account the clerk may not see.
    for (int i = 1; i <= 125; ++i)
        insert(TChequeDirection::cdOutgoing, 10, 1000 + i, today(),
               i % 25 == 0 ? QStringLiteral("fees") : QStringLiteral("rent %1").arg(i));
    // It matches the search and is the newest of all, so it would head the list if its account
    // were not checked.
    const int hidden = insert(TChequeDirection::cdOutgoing, 10, 2000, today(), QStringLiteral("rent hidden"));
    testdb::exec(conn, QStringLiteral("update Cheques set DebitAccID = 31 where ChequeID = :C"), {{QStringLiteral("C"), hidden}});
    conn->transaction()->commit();

    open();
    // Low enough that 50 rows do not fit, so the next ones wait for the scroll bar.
    window->resize(900, 500);
    // Joined into one string, so that a failure shows both lists in full.
    const auto numbers = [this] {
        QStringList n;
        for (int r = 0; r < window->sgCheques->rowCount(); ++r)
            n << window->sgCheques->item(r, TfmChequesMod::ColNum)->text();
        return n.join(QLatin1Char(',')).toStdString();
    };
    QStringList found;
    // Newest first like the grid, so it starts at 1124: 1125 is one of the "fees".
    for (int i = 125; i >= 1; --i)
        if (i % 25 != 0)
            found << QString::number(1000 + i);
    // mid() stops at the end of the list, so a count above 120 would give the 120 there are.
    const auto expected = [&found](int Count) { return found.mid(0, Count).join(QLatin1Char(',')).toStdString(); };
    const auto printed = [this] { return column(QStringLiteral("rdChequeNum")).join(QLatin1Char(',')).toStdString(); };

    typeText(window->edSearch, QStringLiteral("rent"));
    QTest::keyClick(window->edSearch, Qt::Key_Return);
    // The first screen: the newest 50 found.
    EXPECT_EQ(numbers(), expected(50));
    // Printed: the rows shown.
    QTest::mouseClick(window->bbChequesReport, Qt::LeftButton);
    EXPECT_EQ(printed(), expected(50));
    // 50 rows of 10 each; the total covers the rows shown, not all 120 found.
    EXPECT_EQ(text(QStringLiteral("laTotal")), QStringLiteral("500.00 JD"));
    // Scrolled to the end, again and again: the rest, newest first, none twice.
    QScrollBar* bar = window->sgCheques->verticalScrollBar();
    const auto scrollToEnd = [bar] {
        // Lets the scroll range catch up with rows just added. With the old maximum, setValue
        // could set the value the bar already has, and that sends no signal.
        QCoreApplication::processEvents();
        bar->setValue(bar->maximum());
    };
    // The pages run 50, 50 and 20; the third scroll finds nothing more and must not add rows
    // twice.
    scrollToEnd();
    EXPECT_EQ(numbers(), expected(100));
    scrollToEnd();
    EXPECT_EQ(numbers(), expected(120));
    scrollToEnd();
    EXPECT_EQ(numbers(), expected(120));
    QTest::mouseClick(window->bbChequesReport, Qt::LeftButton);
    EXPECT_EQ(printed(), expected(120));
    EXPECT_EQ(text(QStringLiteral("laTotal")), QStringLiteral("1,200.00 JD"));

    // A grid tall enough to show every row it has reads on by itself.
    window->resize(900, 8000);
    typeText(window->edSearch, QStringLiteral("rent"));
    QTest::keyClick(window->edSearch, Qt::Key_Return);
    // The further reading happens while events are processed; five rounds are ample for the two
    // pages after the first.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(numbers(), expected(120));
    window->resize(900, 500);

    // Without a search the newest 50 are the list, as before.
    QTest::mouseClick(window->bbLastCheques, Qt::LeftButton);
    EXPECT_EQ(window->sgCheques->rowCount(), 50);
    // Here the end of the list is final: scrolling must not bring in older cheques as it does
    // after a search.
    scrollToEnd();
    EXPECT_EQ(window->sgCheques->rowCount(), 50);
}

TEST_F(ChequeReportsTest, AChequesHistoryPrintsItsParticularsOperationsAndPicture)
{
    QTemporaryDir files;
    // Puts the attachment store in the temporary directory, and has to be set before AddDocument
    // stores the picture.
    dmData->onAttachmentBaseName = [&files] { return files.filePath(QStringLiteral("accAttachments")); };
    const int local = insert(TChequeDirection::cdLocalOutgoing, 2500.5, 31, day(2031, 7, 1), QStringLiteral("wages"));
    ASSERT_TRUE(store->InsertChequeTrans(local, ChequeOperation::Delay, today(), QStringLiteral("later"), 0));
    ASSERT_TRUE(store->InsertChequeTrans(local, ChequeOperation::Pay, today(), QStringLiteral("paid out"), 0));
    // A wide picture linked to the cheque.
    QImage wide(1420, 710, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    const QString path = files.filePath(QStringLiteral("scan.png"));
    ASSERT_TRUE(wide.save(path));
    const int documentID = dmData->AddDocument(QStringLiteral("scan"), path, Group, -1);
    ASSERT_GT(documentID, 0) << dmData->LastError.toStdString();
    ASSERT_TRUE(dmData->LinkChequeDocument(local, documentID));
    dmData->Commit();

    open();
    // The window opens on the waiting cheques, which need not include one already paid, so the
    // latest cheques are listed instead.
    QTest::mouseClick(window->bbLastCheques, Qt::LeftButton);
    selectCheque(local);
    QTest::mouseClick(window->bbChequeHistoryReport, Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(window->SelectedCheque.ChequeID, local);
    // Gathered into one list, so a single failure shows all the particulars together.
    const QStringList particulars{text(QStringLiteral("laChequeType")), text(QStringLiteral("laChequeNo")),
                                  text(QStringLiteral("laBank")),       text(QStringLiteral("laChequeID")),
                                  text(QStringLiteral("laAccountNo")),  text(QStringLiteral("laDueDate")),
                                  text(QStringLiteral("laValue")),      text(QStringLiteral("laDetails")),
                                  text(QStringLiteral("laTitle")),      text(QStringLiteral("laGroup")),
                                  text(QStringLiteral("laDebit")),      text(QStringLiteral("laCredit"))};
    EXPECT_EQ(particulars,
              QStringList({QStringLiteral("صادر محلي"), "31", QStringLiteral("البنك العربي"), QString::number(local),
                           "456", FormatDate(day(2031, 7, 1)), "2,500.50 JD", "wages", "Payee", "Main",
                           QStringLiteral("غير محدد"), "Bank"}));
    EXPECT_EQ(item(QStringLiteral("laValue")).Color, QColor(46, 75, 46));
    // Every operation in order, the delay under its state's name.
    EXPECT_EQ(column(QStringLiteral("rdStateName")).size(), 3);
    // Storing the cheque is itself the first operation. Its details are empty here, although the
    // cheque carries "wages".
    EXPECT_EQ(column(QStringLiteral("rdDetails")), QStringList({QString(), "later", "paid out"}));
    EXPECT_EQ(last().Page.Orientation, QPageLayout::Portrait);
    // The picture at 710 by 355 pixels.
    const QList<rpt::Primitive> picture = last().ItemsNamed(QStringLiteral("RLImage1"));
    ASSERT_EQ(picture.size(), 1);
    // At 96 pixels to the inch, 710 pixels are about 187.85 mm and 355 about 93.93 mm.
    EXPECT_NEAR(picture.first().RectMm.width(), 710 * 25.4 / 96, 0.01);
    EXPECT_NEAR(picture.first().RectMm.height(), 355 * 25.4 / 96, 0.01);

    // Without a name for the delay its row is not listed; a cheque without
    // a document prints no picture. The double click asks too.
    testdb::exec(conn, QStringLiteral("delete from ChequeStates where StateID = 10"));
    conn->transaction()->commit();
    const int plain = insert(TChequeDirection::cdOutgoing, 10, 32);
    // The new cheque was stored after the window had read its list, so the list is read again
    // before it can be selected.
    QTest::mouseClick(window->bbLastCheques, Qt::LeftButton);
    selectCheque(local);
    QTest::mouseClick(window->bbChequeHistoryReport, Qt::LeftButton);
    EXPECT_EQ(column(QStringLiteral("rdDetails")), QStringList({QString(), "paid out"}));
    selectCheque(plain);
    QTableWidget* grid = window->sgCheques;
    // selectCheque has made this cheque's row the current one, which is where the double click
    // goes.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(grid->currentRow(), 1)).center());
    // Two clicks on the button and one double click.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(text(QStringLiteral("laChequeID")), QString::number(plain));
    // An ordinary outgoing cheque names its debit account, while the local one above printed it as
    // not specified.
    EXPECT_EQ(text(QStringLiteral("laDebit")), QStringLiteral("Supplier"));
    EXPECT_TRUE(last().ItemsNamed(QStringLiteral("RLImage1")).isEmpty());
}

TEST(ChequeHistoryPicture, LargePicturesComeDownToTheLimitOnTheirLongerSide)
{
    // Sizes up to 710 stay as they are and are not enlarged. At 711 by 100 the shorter side is 100
    // x 710 / 711 = 99.86, cut down to 99 and not rounded up.
    const std::pair<QSize, QSize> cases[] = {
        {{1420, 710}, {710, 355}},
        {{710, 1420}, {355, 710}},
        {{1000, 1000}, {710, 710}},
        {{300, 200}, {300, 200}},
        {{710, 710}, {710, 710}},
        {{711, 100}, {710, 99}},
    };
    for (const auto& [size, printed] : cases)
        EXPECT_EQ(TfmChequeHistoryReport::PictureSize(size), printed) << size.width() << "x" << size.height();
}

} // namespace
