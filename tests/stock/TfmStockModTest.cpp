// The stock window driven offscreen on a real database: the actions a user
// may see, the number, title and account searches, the buttons that follow
// the current row, adding through the action dialog, approving, deleting an
// action with its entry, and the write right asked by every writing handler.

#include "BatchFixture.h"

#include "RightCheck.h"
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

    TfmStockMod* window = nullptr;
};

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
