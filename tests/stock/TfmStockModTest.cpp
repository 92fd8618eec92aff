// The stock window driven offscreen on a real database: the actions a user
// may see, the number, title and account searches, the buttons that follow
// the current row, adding through the action dialog, approving, deleting an
// action with its entry, and the write right asked by every writing handler.

#include "BatchFixture.h"

#include "RightCheck.h"
#include "TfmDiscoverExpiary.h"
#include "TfmDocumentsMod.h"
#include "TfmNewDocument.h"
#include "TfmStockMod.h"
#include "TfmViewItems.h"

#include <QHeaderView>
#include <QCoreApplication>
#include <QApplication>
#include <QFile>
#include <QPointer>

#include <QGroupBox>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QTableWidget>

namespace {

using namespace StockAction;

QString Title()
{
    return QStringLiteral("توريد مع فاتورة");
}

class TfmStockModTest : public BatchFixture
{
public:
    void SetUp() override
    {
        BatchFixture::SetUp();
        execAll({
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (20, 'twenty', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (30, 'thirty', 1)",
            "insert into Users (UserID, Login, FullName, Role) values (602, 'Stranger', 'Other group', 'keepers')",
            "insert into Users (UserID, Login, FullName, Role) values (603, 'Loner', 'No group', 'keepers')",
            "insert into UserGroups (UserID, GroupID) values (602, 20)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) values (20, 0, 'Secret', 1, '2', 2, 1, 30)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (21, 20, 'Hidden', 1, '21', 1)",
        });
        conn->transaction()->commit();
    }

    void TearDown() override
    {
        delete window;
        window = nullptr;
        BatchFixture::TearDown();
    }

    void open()
    {
        delete window;
        window = new TfmStockMod();
        window->show();
        window->tsStockEnter();
    }

    // An action with one row and the given title, time and state.
    int add(const QString& title, int kind = Supply, int state = StockState::Applied,
            const QDateTime& time = QDateTime(QDate(2026, 3, 1), QTime(10, 0)))
    {
        int batchID = -1;
        EXPECT_TRUE(dmStock->AddBatch(title, time, MainStore, kind, state, 3, 3, -1, -1, 0, 0, 0, QString(), GroupID,
                                      batchID))
            << dmStock->LastError.toStdString();
        EXPECT_TRUE(dmStock->AddStockTrans(kind, batchID, PieceID, QDate(), 2, time, 3));
        dmData->Commit();
        return batchID;
    }

    void sql(const QString& statement)
    {
        testdb::exec(conn, statement);
        conn->transaction()->commit();
    }

    QStringList shownIDs() const
    {
        QStringList ids;
        for (int r = 0; r < window->DBGrid2->rowCount(); ++r)
            ids << window->DBGrid2->item(r, TfmStockMod::ColBatchID)->text();
        return ids;
    }

    void clickRow(int row)
    {
        window->DBGrid2->setCurrentCell(row, TfmStockMod::ColTitle);
        QTest::mouseClick(window->DBGrid2->viewport(), Qt::LeftButton, {},
                          window->DBGrid2->visualItemRect(window->DBGrid2->item(row, TfmStockMod::ColTitle)).center());
    }

    void search(const QString& number, const QString& text)
    {
        typeText(window->edBatchID, number);
        typeText(window->edBatchDetail, text);
        QTest::mouseClick(window->bbSearchBatch, Qt::LeftButton);
    }

    // The ids as the grid shows them.
    static QStringList ids(std::initializer_list<int> l)
    {
        QStringList r;
        for (int i : l)
            r << QString::number(i);
        return r;
    }

    // An action recorded now through the window's "إجراء" as the user does:
    // the kind, the item, a count, the account and a title.
    void recordThroughWindow(int kind, const QString& count, const QString& title, int account = CashID,
                             int target = OtherStore)
    {
        QTimer::singleShot(0, [=, this] {
            auto* dialog = window->findChild<TfmBatchInsert*>();
            ASSERT_NE(dialog, nullptr);
            dlg = dialog;
            chooseKind(kind);
            if (kind == Transfer)
                chooseStore(dialog->cbToStock, target);
            addCode(QStringLiteral("A-1"));
            editCell(0, TfmBatchInsert::ColCount, count);
            dialog->RecalcRow(0);
            if (kind != Transfer)
                pickAccount(account);
            typeText(dialog->edTitle, title);
            confirm();
            dlg = nullptr;
            if (dialog->isVisible())
                dialog->reject();
        });
        QTest::mouseClick(window->bbAddBatch, Qt::LeftButton);
    }

    bool noErrorShown() const { return !fmErrorDlg->isVisible(); }

    void deleteRow(int row)
    {
        clickRow(row);
        ASSERT_TRUE(window->bbDelete->isEnabled());
        prompts->answerQuestion(true);
        QTest::mouseClick(window->bbDelete, Qt::LeftButton);
    }

    TfmStockMod* window = nullptr;
};

// An action on an account under a private branch is listed for the
// branch's group, and for nobody else, even one who shares the recorder's
// group.
TEST_F(TfmStockModTest, AnActionOnAPrivateBranchIsListedForItsGroupOnly)
{
    const int common = add(QStringLiteral("عام"));
    const int secret = add(QStringLiteral("حساب خاص"));
    sql(QStringLiteral("update StockBatches set CreditAccID = 21 where BatchID = %1").arg(secret));
    sql(QStringLiteral("insert into UserGroups (UserID, GroupID) values (600, 30)"));
    open();
    EXPECT_EQ(shownIDs(), ids({secret, common}));
    search(QString(), QStringLiteral("خاص"));
    EXPECT_EQ(shownIDs(), ids({secret}));
    search(QString::number(secret), QString());
    EXPECT_EQ(shownIDs(), ids({secret}));

    login(601, QStringLiteral("Reader"), QStringLiteral("readers"));
    open();
    EXPECT_EQ(shownIDs(), ids({common}));
    search(QString::number(secret), QString());
    EXPECT_EQ(prompts->lastText(), TfmStockMod::NumberNotFoundText);
}

// An approved transfer and the supply that receives its goods have no
// accounts: both are stored with none (NULL, not 0) and listed, as is an
// action stored with account 0 by an older version.
TEST_F(TfmStockModTest, ActionsWithoutAccountsAreStoredWithNoneAndListed)
{
    const QDateTime now = dmData->GetServerTime();
    const int stocked = add(QStringLiteral("توريد"), Supply, StockState::Applied, now.addSecs(-60));
    int transfer = -1;
    ASSERT_TRUE(dmStock->AddBatch(QStringLiteral("تحويل منتظر"), now.addSecs(-30), MainStore, Transfer,
                                  StockState::Awaiting, 1.5, 1.5, -1, -1, 0, 0, 0, TdmStock::TransferParam(OtherStore),
                                  GroupID, transfer));
    ASSERT_TRUE(dmStock->AddStockTrans(Transfer, transfer, PieceID, QDate(), 1, now, 1.5));
    dmData->Commit();
    open();
    clickRow(0);
    QTest::mouseClick(window->bbApplyBill, Qt::LeftButton);
    ASSERT_TRUE(noErrorShown());
    const int received = lastBatchID();
    EXPECT_EQ(shownIDs(), ids({received, transfer, stocked}));
    EXPECT_EQ(committed("select count(*) from StockBatches where DebitAccID = 0 or CreditAccID = 0 or TaxAccID <= 0"),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(committed(QStringLiteral("select coalesce(DebitAccID, -1), coalesce(CreditAccID, -1), "
                                       "coalesce(TaxAccID, -1) from StockBatches where BatchID in (%1, %2)")
                            .arg(transfer)
                            .arg(received)),
              (QStringList{QStringLiteral("-1|-1|-1"), QStringLiteral("-1|-1|-1")}));
    EXPECT_EQ(level(OtherStore), 1);

    // An older release's "none".
    dropAccountKeys({"FK_STOCKBATCHES_DEBITACCID", "FK_STOCKBATCHES_CREDITACCID"});
    sql(QStringLiteral("update StockBatches set DebitAccID = 0, CreditAccID = 0 where BatchID = %1").arg(stocked));
    open();
    EXPECT_EQ(shownIDs(), ids({received, transfer, stocked}));
}

// Deleting a transfer takes the supply that received its goods; deleting
// an action takes its document links and those of its entry, so that the
// documents can be deleted after it.
TEST_F(TfmStockModTest, DeletingAnActionTakesWhatHangsOnIt)
{
    open();
    recordThroughWindow(Supply, QStringLiteral("5"), QStringLiteral("توريد"), SupplierID);
    recordThroughWindow(Transfer, QStringLiteral("2"), QStringLiteral("تحويل للفرع"));
    ASSERT_TRUE(noErrorShown());
    ASSERT_EQ(window->DBGrid2->rowCount(), 3);
    EXPECT_EQ(level(MainStore), 3);
    EXPECT_EQ(level(OtherStore), 2);
    const int supply = lastBatchID() - 2;

    // The transfer goes with its receiving supply (the newest row).
    ASSERT_EQ(window->DBGrid2->item(1, TfmStockMod::ColTitle)->text(), QStringLiteral("تحويل للفرع"));
    deleteRow(1);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(shownIDs(), ids({supply}));
    EXPECT_EQ(level(MainStore), 5);
    EXPECT_EQ(level(OtherStore), 0);

    // Documents linked to the supply and to its entry are free again.
    const int entryID = dmStock->GetBatchEntryID(supply);
    ASSERT_GT(entryID, 0);
    execAll({"insert into Documents (DocumentID, Title) values (71, 'bill')",
             "insert into Documents (DocumentID, Title) values (72, 'receipt')"});
    conn->transaction()->commit();
    dmData->Commit();
    ASSERT_TRUE(dmData->LinkBatchDocument(supply, 71));
    ASSERT_TRUE(dmData->LinkEntryDocument(entryID, 72));
    dmData->Commit();
    open();
    deleteRow(0);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(written(), QStringLiteral("0 batches, 0 rows, 0 lines, 0 titles"));
    EXPECT_EQ(count("StockBatchDocuments"), 0);
    EXPECT_EQ(count("TransDocuments"), 0);
    EXPECT_FALSE(dmData->IsDocumentLinked(71));
    EXPECT_FALSE(dmData->IsDocumentLinked(72));
}

// An action whose entry is dated before the open date is not deleted: the
// entry would stay.
TEST_F(TfmStockModTest, AnActionWhoseEntryIsInAClosedPeriodIsNotDeleted)
{
    open();
    recordThroughWindow(Supply, QStringLiteral("5"), QStringLiteral("توريد"), SupplierID);
    ASSERT_TRUE(noErrorShown());
    const int supply = lastBatchID();
    const QDateTime now = dmData->GetServerTime();
    CurrentPostingOptions().OpenDate = now.addSecs(3600);
    fmConfig->OpenDate = now.addSecs(3600);
    open();
    const QString before = written();
    deleteRow(0);
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(shownIDs(), ids({supply}));
    EXPECT_EQ(written(), before);
    EXPECT_EQ(before, QStringLiteral("1 batches, 1 rows, 3 lines, 1 titles"));
}

// The expiry watch opens over the stock window's reports page and stays
// with the stock module, not over every module: it is no window of its own,
// it fills the page as the window is resized, its close button gives the
// page back, and it goes with the stock window.
TEST_F(TfmStockModTest, TheExpiryWatchStaysWithTheStockWindow)
{
    open();
    QTest::mouseClick(window->sbReports, Qt::LeftButton);
    QTest::mouseClick(window->bbExpiary, Qt::LeftButton);
    QPointer<TfmDiscoverExpiary> watch = window->tsReports->findChild<TfmDiscoverExpiary*>();
    ASSERT_FALSE(watch.isNull());
    EXPECT_FALSE(watch->isWindow());
    EXPECT_TRUE(watch->isVisible());
    window->resize(window->width() + 40, window->height() + 30);
    QApplication::processEvents();
    EXPECT_EQ(watch->geometry(), window->tsReports->rect());

    QTest::mouseClick(watch->bbClose, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());

    QTest::mouseClick(window->bbExpiary, Qt::LeftButton);
    watch = window->tsReports->findChild<TfmDiscoverExpiary*>();
    ASSERT_FALSE(watch.isNull());
    delete window;
    window = nullptr;
    EXPECT_TRUE(watch.isNull());
}

// A search over more actions than a page shows the newest page at once and
// the next ones as the grid is scrolled to its end, leaving out what the
// user may not see on every page.
TEST_F(TfmStockModTest, ALongSearchComesAPageAtATimeAsTheGridIsScrolled)
{
    const int total = 2 * TfmStockMod::PageRows + 30;
    execAll({"insert into Users (UserID, Login, FullName, Role) values (604, 'Other', 'Other', 'keepers')",
             "insert into UserGroups (UserID, GroupID) values (604, 10)"});
    for (int i = 1; i <= total; ++i) {
        // Every seventh on the hidden account, every eleventh by another
        // group's user.
        const QString debit = i % 7 == 0 ? QStringLiteral("21") : QStringLiteral("null");
        const QString user = i % 11 == 0 ? QStringLiteral("602") : QStringLiteral("604");
        testdb::exec(conn, QStringLiteral("insert into StockBatches (BatchID, Title, BatchTime, ActionID, StateID, "
                                          "TotalCost, Payed, StockID, DebitAccID, UserID, GroupID) values "
                                          "(%1, 'بند %1', '2026-03-01 10:00', 1, 1, 1, 1, 1, %2, %3, 10)")
                                  .arg(i)
                                  .arg(debit, user));
    }
    conn->transaction()->commit();
    QStringList expected;
    for (int i = total; i >= 1; --i)
        if (i % 7 != 0 && i % 11 != 0)
            expected << QString::number(i);

    open();
    EXPECT_EQ(shownIDs(), expected.mid(0, TfmStockMod::ListLimit));
    window->resize(900, 500);
    search(QString(), QStringLiteral("بند"));
    EXPECT_EQ(window->laStockGrid->text(), QStringLiteral("بحث عن: بند"));
    EXPECT_GE(window->DBGrid2->rowCount(), TfmStockMod::PageRows);
    EXPECT_LT(window->DBGrid2->rowCount(), expected.size());
    EXPECT_EQ(shownIDs(), expected.mid(0, window->DBGrid2->rowCount()));
    QScrollBar* bar = window->DBGrid2->verticalScrollBar();
    for (int i = 0; i < 10 && window->DBGrid2->rowCount() < expected.size(); ++i) {
        QApplication::processEvents();
        bar->setValue(bar->maximum());
    }
    EXPECT_EQ(shownIDs(), expected);
}

TEST_F(TfmStockModTest, TheListShowsWhatTheUserMaySeeAndFindsByNumberTitleOrAccount)
{
    const int mine = add(QStringLiteral("توريد 50% خصم"));
    const int anonymous = add(QStringLiteral("بلا مستخدم"));
    const int foreign = add(QStringLiteral("مجموعة أخرى"));
    const int secret = add(QStringLiteral("حساب خاص"));
    const int customer = add(QStringLiteral("للعميل"), Withdrawal);
    int sale = -1;
    ASSERT_TRUE(dmStock->AddBatch(QStringLiteral("بيع"), QDateTime(QDate(2026, 3, 2), QTime(9, 0)), MainStore, Sale,
                                  StockState::Applied, 2, 2, -1, -1, 0, 0, 0, QString(), GroupID, sale));
    dmData->Commit();
    sql(QStringLiteral("update StockBatches set UserID = null where BatchID = %1").arg(anonymous));
    sql(QStringLiteral("update StockBatches set UserID = 602 where BatchID = %1").arg(foreign));
    sql(QStringLiteral("update StockBatches set DebitAccID = 21 where BatchID = %1").arg(secret));
    sql(QStringLiteral("update StockBatches set DebitAccID = %1 where BatchID = %2").arg(CustomerID).arg(customer));
    const int bill = committed(QStringLiteral("select BillID from StockBatches where BatchID = %1").arg(sale))
                         .value(0).toInt();

    open();
    const auto ids = [](std::initializer_list<int> l) {
        QStringList r;
        for (int i : l)
            r << QString::number(i);
        return r;
    };
    // The other group's action and the one on a private account are not listed.
    EXPECT_EQ(shownIDs(), ids({sale, customer, anonymous, mine}));
    // The user column names the program's user who recorded the action, not
    // the database login every action is written under; an action without
    // a recorder shows the stored name.
    const auto userOf = [this](int row) { return window->DBGrid2->item(row, TfmStockMod::ColUserName)->text(); };
    EXPECT_EQ(userOf(3), QStringLiteral("Keeper"));
    EXPECT_EQ(userOf(2), committed(QStringLiteral("select UserName from StockBatches where BatchID = %1").arg(anonymous))
                             .value(0)
                             .trimmed());
    EXPECT_NE(userOf(2), QStringLiteral("Keeper"));
    // The time column is read whole, its caption too.
    QCoreApplication::processEvents();
    {
        QTableWidget* g = window->DBGrid2;
        const int width = g->columnWidth(TfmStockMod::ColBatchTime);
        EXPECT_GE(width, g->horizontalHeader()->sectionSizeHint(TfmStockMod::ColBatchTime));
        for (int r = 0; r < g->rowCount(); ++r)
            EXPECT_GE(width, g->fontMetrics().horizontalAdvance(g->item(r, TfmStockMod::ColBatchTime)->text())) << r;
    }
    EXPECT_TRUE(window->DBGrid2->isColumnHidden(TfmStockMod::ColPayed) == !fmMain->PricedStock);

    // By number: the BatchID, and a sale also by its bill number.
    search(QString::number(sale), QString());
    EXPECT_EQ(shownIDs(), ids({sale}));
    EXPECT_EQ(window->laStockGrid->text(), QStringLiteral("إجراء رقم ") + QString::number(sale));
    ASSERT_EQ(bill, mine);
    search(QString::number(bill), QString());
    EXPECT_EQ(shownIDs(), ids({sale, mine}));
    search(QString::number(sale + 1000), QString());
    EXPECT_EQ(prompts->lastText(), TfmStockMod::NumberNotFoundText);
    typeText(window->edBatchID, QStringLiteral("12a"));
    QTest::mouseClick(window->bbSearchBatch, Qt::LeftButton);
    EXPECT_EQ(prompts->lastText(), TfmStockMod::BadNumberText);

    // By title: the text is literal, "%" included; typing in one box clears
    // the other.
    search(QString::number(mine), QStringLiteral("50%"));
    EXPECT_TRUE(window->edBatchID->text().isEmpty());
    EXPECT_EQ(shownIDs(), ids({mine}));
    EXPECT_EQ(window->laStockGrid->text(), QStringLiteral("بحث عن: 50%"));
    search(QString(), QStringLiteral("_"));
    EXPECT_EQ(prompts->lastText(), TfmStockMod::TextNotFoundText);

    // By account: the list and the title search keep to it, the number
    // search does not.
    QTimer::singleShot(0, fmAccountsTree, [] {
        fmAccountsTree->LocateAccount(CustomerID);
        QTest::mouseClick(fmAccountsTree->bbSelect, Qt::LeftButton);
        if (fmAccountsTree->isVisible())
            fmAccountsTree->reject();
    });
    search(QString(), QString());
    QTest::mouseClick(window->cxSearchByAccount, Qt::LeftButton);
    EXPECT_EQ(window->FilterAccountID, CustomerID);
    EXPECT_EQ(shownIDs(), ids({customer}));
    search(QString(), QStringLiteral("50%"));
    EXPECT_EQ(prompts->lastText(), TfmStockMod::TextNotFoundText);
    search(QString::number(sale), QString());
    EXPECT_EQ(shownIDs(), ids({sale}));
    typeText(window->edBatchID, QString());
    QTest::mouseClick(window->cxSearchByAccount, Qt::LeftButton);
    EXPECT_EQ(window->laAccount->text(), QStringLiteral("-"));
    EXPECT_EQ(shownIDs().size(), 4);

    // A user of no group sees only the actions without a recorder; one of
    // the other group sees theirs and those.
    login(603, QStringLiteral("Loner"));
    open();
    EXPECT_EQ(shownIDs(), ids({anonymous}));
    login(602, QStringLiteral("Stranger"));
    open();
    EXPECT_EQ(shownIDs(), ids({foreign, anonymous}));
}

TEST_F(TfmStockModTest, ButtonsFollowTheCurrentRow)
{
    const QDateTime now = dmData->GetServerTime();
    const int recent = add(QStringLiteral("قبل 11 ساعة"), Withdrawal, StockState::Awaiting, now.addSecs(-11 * 3600));
    const int old = add(QStringLiteral("قبل 13 ساعة"), Supply, StockState::Applied, now.addSecs(-13 * 3600));
    const int draft = add(QStringLiteral("مبدئية"), Sale, StockState::Preliminary, now.addSecs(-14 * 3600));
    open();
    ASSERT_EQ(shownIDs(), (QStringList{QString::number(draft), QString::number(old), QString::number(recent)}));
    struct Case { int row; bool approve, remove; };
    for (const Case& c : {Case{2, true, true}, Case{1, false, false}, Case{0, true, false}}) {
        clickRow(c.row);
        EXPECT_EQ(window->bbApplyBill->isEnabled(), c.approve) << c.row;
        EXPECT_EQ(window->bbDelete->isEnabled(), c.remove) << c.row;
    }
    // Approving the withdrawal applies it without an entry; the button then
    // stands disabled on it.
    clickRow(2);
    QTest::mouseClick(window->bbApplyBill, Qt::LeftButton);
    EXPECT_EQ(committed(QStringLiteral("select StateID, coalesce(EntryID, 0) from StockBatches where BatchID = %1")
                            .arg(recent)),
              QStringList{QStringLiteral("1|0")});
    clickRow(window->DBGrid2->rowCount() - 1);
    EXPECT_FALSE(window->bbApplyBill->isEnabled());
    // The documents box shows with rows; browsing only for a linked action.
    EXPECT_TRUE(window->gbDocs->isVisible());
    EXPECT_FALSE(window->laBrowseDocs->isVisible());

    // The items browser opens over the actions page, filling it, without
    // its select button.
    QTest::mouseClick(window->bbViewItems, Qt::LeftButton);
    auto* items = window->tsStock->findChild<TfmViewItems*>();
    ASSERT_NE(items, nullptr);
    EXPECT_TRUE(items->isVisible());
    EXPECT_FALSE(items->bbSelect->isVisible());
    window->resize(window->width() + 40, window->height() + 30);
    QApplication::processEvents();
    EXPECT_EQ(items->geometry(), window->tsStock->rect());
}

TEST_F(TfmStockModTest, AnActionAddedThroughTheWindowIsDeletedWithItsEntry)
{
    open();
    QTimer::singleShot(0, [this] {
        auto* dialog = window->findChild<TfmBatchInsert*>();
        ASSERT_NE(dialog, nullptr);
        dlg = dialog;
        chooseKind(Sale);
        addCode(QStringLiteral("A-1"));
        pickAccount(CustomerID);
        typeText(dialog->edTitle, QStringLiteral("بيع نقدي"));
        // The store is empty: the sale goes on when the user says so.
        prompts->answerQuestion(true);
        confirm();
        dlg = nullptr;
        if (dialog->isVisible())
            dialog->reject();
    });
    QTest::mouseClick(window->bbAddBatch, Qt::LeftButton);
    ASSERT_EQ(window->DBGrid2->rowCount(), 1);
    const int batchID = window->SelectedBatchID();
    const int entryID = dmStock->GetBatchEntryID(batchID);
    ASSERT_GT(entryID, 0);
    EXPECT_EQ(lines(entryID).size(), 3);

    clickRow(0);
    ASSERT_TRUE(window->bbDelete->isEnabled());
    prompts->answerQuestion(true);
    QTest::mouseClick(window->bbDelete, Qt::LeftButton);
    EXPECT_EQ(prompts->recorded().back().text, TfmStockMod::DeleteQuestionText + QStringLiteral("بيع نقدي"));
    EXPECT_EQ(written(), QStringLiteral("0 batches, 0 rows, 0 lines, 0 titles"));
    EXPECT_EQ(window->DBGrid2->rowCount(), 0);
}

TEST_F(TfmStockModTest, EveryWritingHandlerAsksForTheStockRight)
{
    const int batchID = add(QStringLiteral("منتظر"), Withdrawal, StockState::Awaiting, dmData->GetServerTime());
    open();
    clickRow(0);
    // The right goes while the window stands open with its buttons enabled.
    login(601, QStringLiteral("Reader"), QStringLiteral("readers"));
    const std::function<void()> handlers[] = {
        [this] { window->bbAddBatchClick(); },
        [this] { window->bbDeleteClick(); },
        [this] { window->bbApplyBillClick(); },
        [this] { window->laAddNewDoc1Click(); },
    };
    for (const auto& handler : handlers) {
        prompts->clear();
        handler();
        ASSERT_FALSE(prompts->messages().empty());
        EXPECT_EQ(prompts->messages().front().text, QString::fromUtf8(NoRightText));
    }
    EXPECT_EQ(committed(QStringLiteral("select StateID from StockBatches where BatchID = %1").arg(batchID)),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(count("StockBatches"), 1);
    EXPECT_EQ(window->findChild<TfmBatchInsert*>(), nullptr);
}

// A document attached when the action is recorded and one added from the
// window are linked to the action; browsing shows only to a user who may
// read documents, and opening one leaves the stock window.
TEST_F(TfmStockModTest, DocumentsAreAttachedToActionsAndBrowsedWithTheReadRight)
{
    dmData->onAttachmentBaseName = [this] { return db->folder() + QStringLiteral("/archive"); };
    fmNewDocument = new TfmNewDocument();
    const QString path = db->folder() + QStringLiteral("/bill.txt");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("bill");
    }
    const auto addDocument = [] {
        QTimer::singleShot(0, [] {
            QTest::mouseClick(fmNewDocument->bbAdd, Qt::LeftButton);
            if (fmNewDocument->isVisible())
                fmNewDocument->reject();
        });
    };
    const auto links = [this] { return count("StockBatchDocuments"); };

    // In the dialog: a cancelled file dialog records nothing; a file given
    // records the action with its link.
    start();
    chooseKind(Supply);
    addCode(QStringLiteral("A-1"));
    pickAccount(SupplierID);
    typeText(dlg->edTitle, Title());
    QTest::mouseClick(dlg->cxDocument, Qt::LeftButton);
    prompts->answerOpenFile(QString());
    confirm();
    EXPECT_EQ(prompts->lastText(), TfmBatchInsert::NoDocumentText);
    EXPECT_EQ(written(), QStringLiteral("0 batches, 0 rows, 0 lines, 0 titles"));
    prompts->answerOpenFile(path);
    addDocument();
    confirm();
    ASSERT_FALSE(dlg->isVisible()) << prompts->lastText().toStdString();
    EXPECT_EQ(links(), 1);
    const int batchID = lastBatchID();

    // In the window: a further document for the current action.
    open();
    clickRow(0);
    prompts->answerOpenFile(path);
    addDocument();
    window->laAddNewDoc1Click();
    EXPECT_EQ(prompts->lastText(), TfmStockMod::DocumentAddedText);
    EXPECT_EQ(links(), 2);

    // Browsing needs the documents' read right.
    clickRow(0);
    EXPECT_FALSE(window->laBrowseDocs->isVisible());
    execAll({"insert into Roles (RoleName, Functions) values ('archivists', 'stk,acc,docrdr')",
             "update Users set Role = 'archivists' where UserID = 600"});
    conn->transaction()->commit();
    login(ClerkID, QStringLiteral("Keeper"), QStringLiteral("archivists"));
    open();
    clickRow(0);
    ASSERT_TRUE(window->laBrowseDocs->isVisible());
    EXPECT_EQ(window->SelectedBatchID(), batchID);
    QPointer<TfmStockMod> standing(window);
    window->laBrowseDocsClick();
    QApplication::processEvents();
    EXPECT_TRUE(standing.isNull() || !standing->isVisible());
    window = standing.data();
    delete fmNewDocument;
    fmNewDocument = nullptr;
}

} // namespace
