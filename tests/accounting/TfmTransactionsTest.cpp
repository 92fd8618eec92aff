// The journal driven offscreen on a real database: pages of entries newest
// first, the search, the year and type filters, the commands on one entry
// with their rules and rights, and what a failed command leaves behind.

#include "TfmTransactions.h"

#include "ErrorText.h"
#include "FullDisk.h"
#include "IniFile.h"
#include "JournalFixture.h"
#include "NumberText.h"
#include "ScriptedPrompts.h"
#include "ShownWhole.h"
#include "Schema.h"
#include "SchemaUpgrade.h"
#include "TAccount.h"
#include "TSecurityClass.h"
#include "TfmAddTrans.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFile>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <set>

using journal_test::Entry;

namespace {

const QString DateClosed = QStringLiteral("هذا التاريخ مغلق");

class TfmTransactionsTest : public JournalFixture
{
protected:
    void SetUp() override
    {
        JournalFixture::SetUp();
        journal = new TfmTransactions();
        fmTransactions = journal;
    }

    void TearDown() override
    {
        delete journal;
        JournalFixture::TearDown();
    }

    QList<int> shownIDs() const
    {
        QList<int> ids;
        for (int r = 0; r < journal->StringGrid1->rowCount(); ++r)
            ids << journal->StringGrid1->item(r, TfmTransactions::ColEntryID)->text().toInt();
        return ids;
    }

    std::set<QString> shownTitles() const
    {
        std::set<QString> titles;
        for (int r = 0; r < journal->StringGrid1->rowCount(); ++r)
            titles.insert(journal->StringGrid1->item(r, TfmTransactions::ColTitle)->text());
        return titles;
    }

    // Makes the row of the entry current, as a click would.
    void select(int entryID)
    {
        const int row = int(shownIDs().indexOf(entryID));
        ASSERT_GE(row, 0) << "entry " << entryID << " is not shown";
        journal->StringGrid1->setCurrentCell(row, TfmTransactions::ColTitle);
        journal->StringGrid1Click();
    }

    void search(const QString& text)
    {
        journal->edSearch->setText(text);
        journal->bbSearchClick();
    }

    // Enabled state of delete, modify, reverse and new-from-current.
    QString commandStates() const
    {
        QString s;
        for (const QPushButton* b : {journal->bbDelete, journal->bbModify, journal->bbReverse, journal->bbNewFromOld})
            s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }

    // A debit line on Cash for an entry written title first (lineInsert,
    // then addLine per entry).
    static QString lineInsert()
    {
        return QStringLiteral("insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, "
                              "TransType, InsertionTime) values (:T, 1, :V, 0, :E, 'line', 'Clerk', 1, :T)");
    }
    static void addLine(FbQuery& Line, int EntryID, const QDateTime& Time, double Value)
    {
        Line.setParam(QStringLiteral("T"), Time);
        Line.setParam(QStringLiteral("V"), Value);
        Line.setParam(QStringLiteral("E"), EntryID);
        Line.execSql();
    }

    TfmTransactions* journal = nullptr;
};

// The same on each engine.
class JournalPrivacyTest : public TfmTransactionsTest, public ::testing::WithParamInterface<TestDatabase::Mode>
{
protected:
    TestDatabase::Mode mode() const override { return GetParam(); }
    void SetUp() override
    {
        ZELKAF_SKIP_WITHOUT_SERVER(GetParam());
        TfmTransactionsTest::SetUp();
    }
};

TEST_F(TfmTransactionsTest, PagesOfNineteenNewestFirstAndOnlyTheUsersGroups)
{
    QList<int> visible;
    for (int i = 0; i < 45; ++i) {
        Entry e;
        e.Title = QStringLiteral("entry %1").arg(i);
        visible << addEntry(e);
        if (i % 10 == 3) {
            // Never listed: another group, no group, no user row.
            Entry other = e;
            other.GroupID = 20;
            addEntry(other);
            Entry noGroup = e;
            noGroup.GroupID = QVariant();
            addEntry(noGroup);
            Entry noUser = e;
            noUser.UserID = 999;
            addEntry(noUser);
        }
    }
    std::sort(visible.begin(), visible.end(), std::greater<int>());

    journal->bbLastClick();
    EXPECT_EQ(shownIDs(), visible.mid(0, 19));
    EXPECT_FALSE(journal->sbPrev->isEnabled());
    EXPECT_TRUE(journal->sbNext->isEnabled());
    EXPECT_FALSE(journal->bbHide->isHidden());

    QTest::mouseClick(journal->sbNext, Qt::LeftButton);
    EXPECT_EQ(shownIDs(), visible.mid(19, 19));
    EXPECT_TRUE(journal->sbPrev->isEnabled());
    QTest::mouseClick(journal->sbNext, Qt::LeftButton);
    EXPECT_EQ(shownIDs(), visible.mid(38));
    // Past the last entry: an empty page and no further paging.
    QTest::mouseClick(journal->sbNext, Qt::LeftButton);
    EXPECT_TRUE(shownIDs().isEmpty());
    EXPECT_FALSE(journal->sbNext->isEnabled());
    EXPECT_TRUE(journal->bbHide->isHidden());

    QTest::mouseClick(journal->sbPrev, Qt::LeftButton);
    EXPECT_EQ(shownIDs(), visible.mid(0, 19));
    EXPECT_FALSE(journal->sbPrev->isEnabled());

    // Hiding empties the grid.
    QTest::mouseClick(journal->bbHide, Qt::LeftButton);
    EXPECT_TRUE(shownIDs().isEmpty());
    EXPECT_TRUE(journal->bbHide->isHidden());
    EXPECT_TRUE(journal->paDocuments->isHidden());
}

TEST_F(TfmTransactionsTest, RowShowsNumbersTitleValueTimeAndUser)
{
    Entry e;
    e.Title = QStringLiteral("<b>rent</b>");
    e.Value = 1234.5;
    e.Num = 77;
    e.ManualID = QStringLiteral("M-9");
    e.TransTime = QDateTime(QDate(2024, 3, 5), QTime(14, 30));
    const int id = addEntry(e);
    Entry noNumber;
    noNumber.Num = -1;
    const int noNumberID = addEntry(noNumber);
    linkDocument(id, addDocument(QStringLiteral("scan"), QStringLiteral("scan.png"), QByteArray("x")));

    journal->bbLastClick();
    ASSERT_EQ(shownIDs(), (QList<int>{noNumberID, id}));
    auto cell = [this](int row, int column) { return journal->StringGrid1->item(row, column)->text(); };
    EXPECT_EQ(cell(1, TfmTransactions::ColNum), QStringLiteral("77"));
    EXPECT_EQ(cell(0, TfmTransactions::ColNum), QString());
    EXPECT_EQ(cell(1, TfmTransactions::ColTitle), e.Title);
    EXPECT_EQ(cell(1, TfmTransactions::ColValue), FormatAmount(1234.5));
    EXPECT_EQ(cell(1, TfmTransactions::ColTime), FormatDateAndTime(e.TransTime));
    // Shown as it is read: the date, then the time.
    journal->show();
    EXPECT_EQ(drawnCellText(journal->StringGrid1, 1, TfmTransactions::ColTime), QStringLiteral("2024-03-05 14:30"));
    EXPECT_EQ(cell(1, TfmTransactions::ColUser), QStringLiteral("Clerk"));
    EXPECT_EQ(cell(1, TfmTransactions::ColHasDocument), QStringLiteral("1"));
    EXPECT_EQ(cell(0, TfmTransactions::ColHasDocument), QStringLiteral("0"));
    EXPECT_EQ(journal->StringGrid1->horizontalHeaderItem(TfmTransactions::ColNum)->text(), QStringLiteral("Voucher"));
    EXPECT_FALSE(journal->StringGrid1->isColumnHidden(TfmTransactions::ColEntryID));
    for (int hidden : {TfmTransactions::ColCurrency, TfmTransactions::ColHasDocument, TfmTransactions::ColTransType})
        EXPECT_TRUE(journal->StringGrid1->isColumnHidden(hidden));

    // Manual numbering shows the manual number where there is one.
    fmMain->AutoTransNum = false;
    fmMain->EntryIDVisible = false;
    journal->bbLastClick();
    EXPECT_EQ(cell(1, TfmTransactions::ColNum), QStringLiteral("M-9"));
    EXPECT_TRUE(journal->StringGrid1->isColumnHidden(TfmTransactions::ColEntryID));
}

TEST_F(TfmTransactionsTest, ALongTitleWrapsAndItsRowIsAsHighAsItsText)
{
    Entry shortTitle;
    shortTitle.Title = QStringLiteral("rent");
    const int shortID = addEntry(shortTitle);
    Entry longTitle;
    longTitle.Title = QStringLiteral("إيداع رأس المال في الصندوق عند بداية السنة كما اتفق عليه الشركاء في محضر الاجتماع ")
                          .repeated(2)
                          .trimmed();
    const int longID = addEntry(longTitle);
    journal->resize(900, 500);
    journal->show();
    journal->bbLastClick();
    ASSERT_EQ(shownIDs(), (QList<int>{longID, shortID}));
    QTableWidget* grid = journal->StringGrid1;
    EXPECT_EQ(grid->item(0, TfmTransactions::ColTitle)->text(), longTitle.Title);

    // The lines the title needs at the column's width, with nothing elided.
    const auto neededHeight = [grid] {
        const int width = grid->columnWidth(TfmTransactions::ColTitle);
        return grid->fontMetrics()
            .boundingRect(QRect(0, 0, width - 8, 100000), Qt::TextWordWrap,
                          grid->item(0, TfmTransactions::ColTitle)->text())
            .height();
    };
    const int narrowHeight = grid->rowHeight(0);
    EXPECT_TRUE(grid->wordWrap());
    EXPECT_GT(narrowHeight, grid->rowHeight(1));
    EXPECT_GE(narrowHeight, neededHeight());
    EXPECT_GT(neededHeight(), grid->fontMetrics().height());

    // A wider journal: fewer lines, a lower row.
    const int narrowWidth = grid->columnWidth(TfmTransactions::ColTitle);
    journal->resize(1800, 500);
    QCoreApplication::processEvents();
    ASSERT_GT(grid->columnWidth(TfmTransactions::ColTitle), narrowWidth);
    EXPECT_LT(grid->rowHeight(0), narrowHeight);
    EXPECT_GE(grid->rowHeight(0), neededHeight());
}

TEST_F(TfmTransactionsTest, SearchByNumbersValueManualNumberAndLiteralText)
{
    // EntryID 125 exactly.
    journal_test::exec(conn, QStringLiteral("set generator EntryIDGen to 124"));
    conn->transaction()->commit();
    auto add = [this](const QString& title, double value, QVariant num, const QString& manual) {
        Entry e;
        e.Title = title;
        e.Value = value;
        e.Num = num;
        e.ManualID = manual;
        return addEntry(e);
    };
    ASSERT_EQ(add(QStringLiteral("entry 125"), 10, 1, QString()), 125);
    add(QStringLiteral("voucher 125"), 11, 125, QString());
    add(QStringLiteral("manual 125"), 12, 2, QStringLiteral("125"));
    add(QStringLiteral("worth 125"), 125, 3, QString());
    add(QStringLiteral("manual rent"), 13, 4, QStringLiteral("rent"));
    add(QStringLiteral("Office RENT March"), 14, 5, QString());
    add(QStringLiteral("50% off_sale"), 15, 6, QString());
    add(QStringLiteral("50X offXsale"), 16, 7, QString());

    struct Case { QString text; std::set<QString> titles; };
    const std::vector<Case> cases = {
        {QStringLiteral("125"), {QStringLiteral("entry 125"), QStringLiteral("voucher 125"), QStringLiteral("manual 125")}},
        {QStringLiteral("*125"), {QStringLiteral("worth 125")}},
        {QStringLiteral("  rent "), {QStringLiteral("manual rent"), QStringLiteral("Office RENT March")}},
        {QStringLiteral("50% off_"), {QStringLiteral("50% off_sale")}},
        {QStringLiteral("_"), {QStringLiteral("50% off_sale")}},
        // Larger than any entry number: only a manual number could match.
        {QStringLiteral("123456789012345678901234567890"), {}},
        {QString(QStringLiteral("x")).repeated(600), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        search(c.text);
        EXPECT_EQ(shownTitles(), c.titles);
    }
    // The search box holds the trimmed text.
    search(QStringLiteral("  rent "));
    EXPECT_EQ(journal->edSearch->text(), QStringLiteral("rent"));

    // An amount that is no number stops the search with a message that
    // names the field, and leaves the grid.
    const std::set<QString> before = shownTitles();
    {
        ScopedScriptedPrompts prompts;
        search(QStringLiteral("*abc"));
        EXPECT_EQ(prompts->lastText(), QStringLiteral("القيمة المدخلة في خانة \"بحث\" ليست رقماً: \u2066abc\u2069، اكتب رقماً بلا فواصل مثل 1250.50"));
    }
    EXPECT_EQ(shownTitles(), before);

    // The refresh empties the search.
    journal->bbLastClick();
    EXPECT_TRUE(journal->edSearch->text().isEmpty());
    EXPECT_EQ(shownTitles().size(), 8u);
}

TEST_F(TfmTransactionsTest, YearAndAutomaticEntriesFilters)
{
    auto dated = [this](const QString& title, const QDateTime& time, int type) {
        Entry e;
        e.Title = title;
        e.TransTime = time;
        e.Type = type;
        return addEntry(e);
    };
    dated(QStringLiteral("june 2019"), QDateTime(QDate(2019, 6, 1), QTime(10, 0)), 1);
    dated(QStringLiteral("opening 2019"), QDateTime(QDate(2019, 1, 1), QTime(0, 0)), 3);
    dated(QStringLiteral("new year 2020"), QDateTime(QDate(2020, 1, 1), QTime(0, 0)), 1);
    dated(QStringLiteral("last second 2018"), QDateTime(QDate(2018, 12, 31), QTime(23, 59, 59)), 2);

    EXPECT_EQ(journal->seYear->value(), QDate::currentDate().year());
    QTest::mouseClick(journal->cxYear, Qt::LeftButton);
    EXPECT_FALSE(journal->seYear->isHidden());
    journal->seYear->setValue(2019);
    journal->bbSearchClick();
    EXPECT_EQ(shownTitles(), (std::set<QString>{QStringLiteral("june 2019"), QStringLiteral("opening 2019")}));
    QTest::mouseClick(journal->cxYear, Qt::LeftButton);
    EXPECT_TRUE(journal->seYear->isHidden());

    // The ini file says whether automatic entries show.
    {
        IniFile ini(AppPaths::iniFile());
        ini.setValue(QStringLiteral("Settings"), QStringLiteral("showautotrans"), QStringLiteral("0"));
        ASSERT_TRUE(ini.save());
    }
    journal->bbSearchClick();
    EXPECT_FALSE(journal->cxShowAutoTrans->isChecked());
    EXPECT_EQ(shownTitles(), (std::set<QString>{QStringLiteral("june 2019"), QStringLiteral("new year 2020")}));

    // Clicking the box writes the key and reloads.
    QTest::mouseClick(journal->cxShowAutoTrans, Qt::LeftButton);
    EXPECT_TRUE(journal->cxShowAutoTrans->isChecked());
    EXPECT_EQ(IniFile(AppPaths::iniFile()).readString(QStringLiteral("settings"), QStringLiteral("showautotrans")),
              QStringLiteral("1"));
    EXPECT_EQ(shownTitles().size(), 4u);

    // On a full disk the choice cannot be kept: a message says why, the
    // settings file stays as it was, and the box and the list show what it
    // holds.
    const QString folder = QFileInfo(AppPaths::iniFile()).absolutePath();
    FullDisk::forEachKind(folder + QStringLiteral("/full"), [&](FullDisk& disk) {
        AppPaths::setForTest(disk.folder());
        {
            IniFile ini(AppPaths::iniFile());
            ini.setValue(QStringLiteral("Settings"), QStringLiteral("showautotrans"), QStringLiteral("1"));
            ASSERT_TRUE(ini.save());
        }
        QFile file(AppPaths::iniFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        disk.fill(5);
        ScopedScriptedPrompts prompts;
        journal->bbSearchClick();
        QTest::mouseClick(journal->cxShowAutoTrans, Qt::LeftButton);
        EXPECT_TRUE(journal->cxShowAutoTrans->isChecked());
        EXPECT_EQ(shownTitles().size(), 4u);
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_TRUE(prompts->lastText().contains(AppPaths::iniFile())) << prompts->lastText().toStdString();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        file.close();
        EXPECT_EQ(disk.entries(), QStringList{QFileInfo(AppPaths::iniFile()).fileName()});
    });
    AppPaths::setForTest(folder);
}

// A year's page comes from the newest entries when they fill it, and from
// the whole year when the year lies further back: either way the newest of
// the year, page after page, and nothing of another year.
TEST_F(TfmTransactionsTest, AYearsPagesAreItsNewestEntriesWhereverTheyLie)
{
    // Entries 1 to 1,300: the first 30 and the last 25 of 2019, those
    // between of 2020 (every tenth of another group), each with its line.
    {
        FbQuery q(conn);
        q.setSql(QStringLiteral("insert into TransTitles (EntryID, Title, Num, UserID, TransType, InsertionTime, "
                                "TransTime, TransValue, GroupID) values (:E, :Title, :E, 500, 1, current_timestamp, "
                                ":TransTime, 1, :GroupID)"));
        FbQuery line(conn);
        line.setSql(lineInsert());
        for (int e = 1; e <= 1300; ++e) {
            const QDateTime time(QDate(e <= 30 || e > 1275 ? 2019 : 2020, 3, 1), QTime(10, 0));
            q.setParam(QStringLiteral("E"), e);
            q.setParam(QStringLiteral("Title"), QStringLiteral("entry %1").arg(e));
            q.setParam(QStringLiteral("TransTime"), time);
            q.setParam(QStringLiteral("GroupID"), e % 10 == 0 ? 20 : 10);
            q.execSql();
            addLine(line, e, time, 1);
        }
    }
    conn->transaction()->commit();
    dmData->Commit();

    journal->cxYear->setChecked(true);
    journal->seYear->setValue(2019);
    journal->bbSearchClick();
    // 1300 down to 1276 without the tenths: 22 entries, 19 on the first page.
    QList<int> expected;
    for (int e = 1300; expected.size() < 19; --e)
        if (e % 10 != 0)
            expected << e;
    EXPECT_EQ(shownIDs(), expected);
    // The next page: the last three of the end of the year, then the
    // beginning of the year, far below.
    journal->sbNextClick();
    expected = {1278, 1277, 1276};
    for (int e = 30; expected.size() < 19; --e)
        if (e % 10 != 0)
            expected << e;
    EXPECT_EQ(shownIDs(), expected);
    journal->sbNextClick();
    EXPECT_EQ(shownIDs(), (QList<int>{12, 11, 9, 8, 7, 6, 5, 4, 3, 2, 1}));

    // 2020 fills its pages from the newest of its entries.
    journal->seYear->setValue(2020);
    journal->bbSearchClick();
    expected.clear();
    for (int e = 1275; expected.size() < 19; --e)
        if (e % 10 != 0)
            expected << e;
    EXPECT_EQ(shownIDs(), expected);
}

// Every filter of the window with every other, page after page: the year
// (entries back-dated into it included), the manual entries alone and each
// kind of search give the entries that match, newest number first, and
// nothing else.
TEST_F(TfmTransactionsTest, EachCombinationOfFiltersPagesThroughItsEntriesNewestFirst)
{
    struct Row { int id; int year; int type; double value; QString manualID; QString title; int group; };
    // Entries 1 to 120: 2019 up to 50, 2020 after, every ninth dated back
    // into 2019; every fourth automatic, every thirteenth closing; every
    // other of one amount; a third hold "rent" in the title, a third
    // manual number 7; every tenth of another group.
    std::vector<Row> journalRows;
    for (int e = 1; e <= 120; ++e)
        journalRows.push_back({e, e <= 50 || e % 9 == 0 ? 2019 : 2020, e % 13 == 0 ? 3 : e % 4 == 0 ? 2 : 1,
                               e % 2 == 0 ? 77.0 : 100.0 + e, e % 3 == 1 ? QStringLiteral("7") : QString(),
                               e % 3 == 0 ? QStringLiteral("Rent %1").arg(e) : QStringLiteral("entry %1").arg(e),
                               e % 10 == 0 ? 20 : 10});
    {
        FbQuery q(conn);
        q.setSql(QStringLiteral("insert into TransTitles (EntryID, Title, Num, ManualID, UserID, TransType, "
                                "InsertionTime, TransTime, TransValue, GroupID) values (:E, :Title, :E, :ManualID, "
                                "500, :Type, current_timestamp, :TransTime, :Value, :GroupID)"));
        FbQuery line(conn);
        line.setSql(lineInsert());
        for (const Row& r : journalRows) {
            const QDateTime time(QDate(r.year, 12 - r.id % 12, 1), QTime(9, 0));
            q.setParam(QStringLiteral("E"), r.id);
            q.setParam(QStringLiteral("Title"), r.title);
            q.setParam(QStringLiteral("ManualID"), r.manualID.isEmpty() ? QVariant() : QVariant(r.manualID));
            q.setParam(QStringLiteral("Type"), r.type);
            q.setParam(QStringLiteral("TransTime"), time);
            q.setParam(QStringLiteral("Value"), r.value);
            q.setParam(QStringLiteral("GroupID"), r.group);
            q.execSql();
            addLine(line, r.id, time, r.value);
        }
    }
    conn->transaction()->commit();
    dmData->Commit();

    struct Search { QString text; std::function<bool(const Row&)> matches; };
    const std::vector<Search> searches = {
        {QString(), [](const Row&) { return true; }},
        {QStringLiteral("rent"), [](const Row& r) { return r.title.startsWith(QStringLiteral("Rent")); }},
        {QStringLiteral("7"), [](const Row& r) { return r.id == 7 || r.manualID == QStringLiteral("7"); }},
        {QStringLiteral("*77"), [](const Row& r) { return r.value == 77.0; }},
    };
    for (const bool byYear : {false, true}) {
        for (const bool manualOnly : {false, true}) {
            {
                IniFile ini(AppPaths::iniFile());
                ini.setValue(QStringLiteral("settings"), QStringLiteral("showautotrans"), manualOnly ? 0 : 1);
                ASSERT_TRUE(ini.save());
            }
            for (const Search& s : searches) {
                SCOPED_TRACE(QStringLiteral("year %1, manual only %2, search \"%3\"")
                                 .arg(byYear)
                                 .arg(manualOnly)
                                 .arg(s.text)
                                 .toStdString());
                QList<int> expected;
                for (auto r = journalRows.crbegin(); r != journalRows.crend(); ++r)
                    if (r->group == 10 && (!byYear || r->year == 2019) && (!manualOnly || r->type == 1)
                        && s.matches(*r))
                        expected << r->id;
                journal->cxYear->setChecked(byYear);
                journal->seYear->setValue(2019);
                search(s.text);
                QList<int> shown = shownIDs();
                for (int page = 0; page < 10 && journal->StringGrid1->rowCount() == TfmTransactions::PageRows;
                     ++page) {
                    journal->sbNextClick();
                    shown += shownIDs();
                }
                EXPECT_EQ(shown, expected);
            }
        }
    }
}

TEST_F(TfmTransactionsTest, CommandsFollowTypeAuthorAndTheRightToPost)
{
    Entry own;
    own.Title = QStringLiteral("own manual");
    const int ownManual = addEntry(own);
    Entry closing = own;
    closing.Type = 3;
    const int ownClosing = addEntry(closing);
    Entry automatic = own;
    automatic.Type = 2;
    const int ownAutomatic = addEntry(automatic);
    Entry other = own;
    other.UserID = OtherID;
    other.UserName = QStringLiteral("Other");
    const int othersManual = addEntry(other);
    linkDocument(ownAutomatic, addDocument(QStringLiteral("scan"), QStringLiteral("scan.pdf"), "%PDF"));

    journal->bbLastClick();
    // delete, modify, reverse, new from current. Archiving a new document
    // goes with changing the entry; linking and browsing also need the
    // documents archive's read right, which a poster does not hold.
    const std::vector<std::pair<int, QString>> expected = {
        {ownManual, QStringLiteral("1111")},
        {ownClosing, QStringLiteral("1101")},
        {ownAutomatic, QStringLiteral("0000")},
        {othersManual, QStringLiteral("0011")},
    };
    for (const auto& [id, states] : expected) {
        SCOPED_TRACE(id);
        select(id);
        EXPECT_EQ(commandStates(), states);
        EXPECT_FALSE(journal->paDocuments->isHidden());
        EXPECT_EQ(journal->laBrowseDocs->isHidden(), id != ownAutomatic);
        EXPECT_TRUE(journal->laAddNewDoc->isEnabled());
        for (const QLabel* link : {journal->Label3, journal->laBrowseDocs})
            EXPECT_FALSE(link->isEnabled());
    }

    // The login's letter case does not matter.
    fmMain->LoginName = QStringLiteral(" clerk ");
    select(ownManual);
    EXPECT_EQ(commandStates(), QStringLiteral("1111"));

    // A locked ledger: nothing that writes.
    fmMain->Security->EntryLocked = true;
    select(ownManual);
    EXPECT_EQ(commandStates(), QStringLiteral("0000"));
    EXPECT_FALSE(journal->laAddNewDoc->isEnabled());
    EXPECT_FALSE(journal->Label3->isEnabled());
    EXPECT_TRUE(journal->bbDelails->isEnabled());

    // A reader sees the entries but cannot change them, not even by a
    // direct call.
    login(ReaderID, QStringLiteral("Reader"), QStringLiteral("reader"));
    Entry readers = own;
    readers.UserID = ReaderID;
    readers.UserName = QStringLiteral("Reader");
    const int readersOwn = addEntry(readers);
    journal->bbLastClick();
    select(readersOwn);
    EXPECT_EQ(commandStates(), QStringLiteral("0000"));
    ScopedScriptedPrompts prompts;
    journal->bbDeleteClick();
    journal->bbModifyClick();
    journal->bbReverseClick();
    journal->bbNewFromOldClick();
    ASSERT_EQ(prompts->recorded().size(), 4u);
    for (const auto& refusal : prompts->recorded())
        EXPECT_EQ(refusal.text, QStringLiteral("ليس لديك صلاحية للقيام بهذه العملية"));
    EXPECT_EQ(entryRows(readersOwn).size(), 3);

    // Without allowed hours there is no delete or modify.
    fmMain->AllowedHours = 0;
    journal->bbLastClick();
    EXPECT_TRUE(journal->bbDelete->isHidden());
    EXPECT_TRUE(journal->bbModify->isHidden());
    EXPECT_FALSE(journal->bbReverse->isHidden());
}

TEST_F(TfmTransactionsTest, DeleteRefusalsInOrderAndAConfirmedDelete)
{
    const QDateTime now = QDateTime::currentDateTime();
    Entry fresh;
    fresh.Title = QStringLiteral("fresh");
    fresh.Lines = {{CashID, 10, 0, QStringLiteral("first line")}, {BankID, 0, 10, QStringLiteral("second line")}};
    const int freshID = addEntry(fresh);
    Entry automatic;
    automatic.Type = 2;
    const int automaticID = addEntry(automatic);
    Entry old;
    old.InsertionTime = now.addSecs(-25 * 3600);
    const int oldID = addEntry(old);
    Entry others;
    others.UserID = OtherID;
    others.UserName = QStringLiteral("Other");
    const int othersID = addEntry(others);
    Entry closed;
    closed.TransTime = OpenDate.addDays(-1);
    const int closedID = addEntry(closed);

    journal->bbLastClick();
    ScopedScriptedPrompts prompts;
    struct Case { int id; QString message; };
    const std::vector<Case> refusals = {
        {automaticID, QStringLiteral("لا يُمكن حذف قيد تلقائي أو مُرحل")},
        {oldID, QStringLiteral("لا يُمكن حذف قيد مضى على إدخاله أكثر من 24 ساعة")},
        {othersID, QStringLiteral("هذا القيد لايمكن حذفه إلا بواسطة المستخدم: \nOther")},
        // Recent and the user's own, but dated before the open date.
        {closedID, DateClosed},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.id);
        prompts->clear();
        const QStringList before = entryRows(c.id);
        select(c.id);
        journal->bbDeleteClick();
        ASSERT_EQ(prompts->recorded().size(), 1u);
        EXPECT_EQ(prompts->lastText(), c.message);
        EXPECT_EQ(entryRows(c.id), before);
    }

    // Modify shares the rules, with its own texts and no line break.
    const std::vector<Case> modifyRefusals = {
        {automaticID, QStringLiteral("لا يُمكن تعديل قيد تلقائي أو مُرحل")},
        {oldID, QStringLiteral("لا يُمكن تعديل قيد مضى على إدخاله أكثر من 24 ساعة")},
        {othersID, QStringLiteral("هذا القيد لايمكن تعديله إلا بواسطة المستخدم: Other")},
        {closedID, DateClosed},
    };
    for (const Case& c : modifyRefusals) {
        SCOPED_TRACE(c.id);
        prompts->clear();
        select(c.id);
        journal->bbModifyClick();
        ASSERT_EQ(prompts->recorded().size(), 1u);
        EXPECT_EQ(prompts->lastText(), c.message);
    }

    // Answering no keeps the entry.
    const QStringList kept = entryRows(freshID);
    prompts->clear();
    prompts->answerQuestion(false);
    select(freshID);
    QTest::mouseClick(journal->bbDelete, Qt::LeftButton);
    EXPECT_EQ(prompts->recorded().back().text, QStringLiteral("هل أنت متأكد من حذف القيد: first line"));
    EXPECT_EQ(entryRows(freshID), kept);

    // Answering yes deletes lines, title and document links together, logs
    // it and commits.
    linkDocument(freshID, addDocument(QStringLiteral("receipt"), QStringLiteral("r.pdf"), "%PDF"));
    journal->bbLastClick();
    prompts->answerQuestion(true);
    select(freshID);
    QTest::mouseClick(journal->bbDelete, Qt::LeftButton);
    EXPECT_TRUE(entryRows(freshID).isEmpty());
    EXPECT_EQ(rows(QStringLiteral("select LogType, Event from Log where LogType = 'DelTrans'")),
              QStringList{QStringLiteral("DelTrans|#%1").arg(freshID)});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from Documents")), QStringList{QStringLiteral("1")});
    EXPECT_FALSE(shownIDs().contains(freshID));
    EXPECT_TRUE(prompts->allAnswersUsed());
}

TEST_F(TfmTransactionsTest, AFailedDeleteShowsTheErrorAndLeavesTheEntryAndItsLinks)
{
    Entry e;
    e.Title = QStringLiteral("locked");
    const int id = addEntry(e);
    linkDocument(id, addDocument(QStringLiteral("receipt"), QStringLiteral("r.pdf"), "%PDF"));
    const QStringList before = entryRows(id);
    ASSERT_EQ(before.size(), 4);

    journal->bbLastClick();
    select(id);

    // Another user holds an uncommitted change of the entry's lines.
    auto other = db->connect();
    journal_test::exec(other.get(), QStringLiteral("update Trans set Details = 'busy' where EntryID = :E"),
                       {{QStringLiteral("E"), id}});

    ScopedScriptedPrompts prompts;
    prompts->answerQuestion(true);
    QTest::mouseClick(journal->bbDelete, Qt::LeftButton);
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("حدث خطأ"));
    EXPECT_FALSE(fmErrorDlg->meDetail->toPlainText().isEmpty());
    other->transaction()->rollback();

    // A later commit through the shared transaction takes nothing with it.
    FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
    q.setSql(QStringLiteral("insert into Messages (MsgText) values ('x')"));
    q.execSql();
    dmData->Commit();
    EXPECT_EQ(entryRows(id), before);
    EXPECT_TRUE(rows(QStringLiteral("select Event from Log where LogType = 'DelTrans'")).isEmpty());
    EXPECT_TRUE(shownIDs().contains(id));
}

// An entry whose lines brought Cash to zero before Cash was closed: the
// delete is refused naming the account, and the entry stays.
TEST_F(TfmTransactionsTest, AnEntryAClosedAccountNeedsIsNotDeleted)
{
    const int id = entryOfAClosedCash(QStringLiteral("in"));
    const QStringList before = entryRows(id);

    journal->bbLastClick();
    select(id);
    ScopedScriptedPrompts prompts;
    prompts->answerQuestion(true);
    QTest::mouseClick(journal->bbDelete, Qt::LeftButton);
    ASSERT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(),
              QStringLiteral("الحساب \"Cash\" مغلق، وحذف حركاته أو نقلها يترك له رصيداً: لا يُحذف القيد ولا يُعدَّل إلا بعد فتح الحساب"));
    dmData->Commit();
    EXPECT_EQ(entryRows(id), before);
    EXPECT_TRUE(shownIDs().contains(id));
}

TEST_F(TfmTransactionsTest, ReverseAsksForATitleAndPostsTheSwappedEntry)
{
    Entry e;
    e.Title = QStringLiteral("rent");
    e.Value = 250;
    const int id = addEntry(e);
    Entry closing;
    closing.Type = 3;
    const int closingID = addEntry(closing);

    journal->bbLastClick();
    ScopedScriptedPrompts prompts;

    // Cancelled: nothing posted.
    prompts->answerInput(QString(), false);
    select(id);
    QTest::mouseClick(journal->bbReverse, Qt::LeftButton);
    ASSERT_EQ(prompts->recorded().size(), 1u);
    EXPECT_EQ(prompts->recorded().front().caption, QStringLiteral("عكس قيد"));
    EXPECT_EQ(prompts->recorded().front().text, QStringLiteral("الرجاء إدخال عنوان قيد العكس"));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from TransTitles")), QStringList{QStringLiteral("2")});

    prompts->answerInput(QStringLiteral("reversal of rent"));
    select(id);
    QTest::mouseClick(journal->bbReverse, Qt::LeftButton);
    ASSERT_EQ(shownIDs().size(), 3);
    const int reversal = shownIDs().first();
    EXPECT_GT(reversal, closingID);
    EXPECT_EQ(entryRows(reversal),
              (QStringList{QStringLiteral("2|250|0|عكس: rent"), QStringLiteral("1|0|250|عكس: rent"),
                           QStringLiteral("reversal of rent|1")}));
    EXPECT_EQ(entryRows(id).size(), 3);

    // Closing entries cannot be reversed.
    prompts->clear();
    select(closingID);
    EXPECT_FALSE(journal->bbReverse->isEnabled());
    journal->bbReverseClick();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لا يُمكن عكس قيد تلقائي أو مُرحل"));
}

TEST_F(TfmTransactionsTest, AFailedReversalShowsTheErrorAndWritesNothing)
{
    Entry e;
    e.Title = QStringLiteral("rent");
    const int id = addEntry(e);
    journal->bbLastClick();
    const QStringList before = rows(QStringLiteral("select EntryID, AccountID, Debit, Credit from Trans order by TransID"))
                               + rows(QStringLiteral("select EntryID, Title from TransTitles order by EntryID"));

    // The posting routines refuse today's date.
    CurrentPostingOptions().OpenDate = QDateTime(QDate::currentDate().addDays(2), QTime(0, 0));
    ScopedScriptedPrompts prompts;
    prompts->answerInput(QStringLiteral("reversal"));
    select(id);
    QTest::mouseClick(journal->bbReverse, Qt::LeftButton);
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_FALSE(fmErrorDlg->meDetail->toPlainText().isEmpty());

    const QStringList after = rows(QStringLiteral("select EntryID, AccountID, Debit, Credit from Trans order by TransID"))
                              + rows(QStringLiteral("select EntryID, Title from TransTitles order by EntryID"));
    EXPECT_EQ(after, before);
    EXPECT_EQ(shownIDs(), QList<int>{id});
}

// An entry another user deleted after the list was read: its reversal says
// so in Arabic, writes nothing and the list shows what is left.
TEST_F(TfmTransactionsTest, ReversingAVanishedEntrySaysItIsGone)
{
    Entry e;
    e.Title = QStringLiteral("rent");
    const int id = addEntry(e);
    Entry kept;
    kept.Title = QStringLiteral("kept");
    const int other = addEntry(kept);
    journal->bbLastClick();
    select(id);
    journal_test::exec(conn, QStringLiteral("delete from Trans where EntryID = :E"), {{"E", id}});
    journal_test::exec(conn, QStringLiteral("delete from TransTitles where EntryID = :E"), {{"E", id}});
    conn->transaction()->commit();
    dmData->Commit();

    ScopedScriptedPrompts prompts;
    QTest::mouseClick(journal->bbReverse, Qt::LeftButton);
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), QStringLiteral("لم يعد هذا القيد موجوداً، فقد حذفه مستخدم آخر"));
    fmErrorDlg->close();
    EXPECT_EQ(rows(QStringLiteral("select count(*) from TransTitles")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(shownIDs(), QList<int>{other});
}

TEST_F(TfmTransactionsTest, AnEntryPostedInTheDoubleEntryDialogShowsAfterTheRefresh)
{
    journal->bbLastClick();
    ASSERT_TRUE(shownIDs().isEmpty());

    auto* dlg = new TfmAddTrans();
    dlg->Reset();
    dlg->open();
    dlg->edValue->setText(QStringLiteral("75"));
    dlg->cbDebitAccount->setEditText(QStringLiteral("[11] Cash"));
    dlg->cbCreditAccount->setEditText(QStringLiteral("[12] Bank"));
    dlg->edDetails->setText(QStringLiteral("posted through the dialog"));
    QTest::mouseClick(dlg->bbOk, Qt::LeftButton);
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    delete dlg;

    fmTransactions->bbLastClick();
    ASSERT_EQ(shownIDs().size(), 1);
    EXPECT_EQ(shownTitles(), std::set<QString>{QStringLiteral("posted through the dialog")});
    EXPECT_EQ(journal->StringGrid1->item(0, TfmTransactions::ColValue)->text(), FormatAmount(75));
    // Without the report option nothing is previewed.
    EXPECT_TRUE(previews.empty());
}

TEST_F(TfmTransactionsTest, DetailsAndReportOpenTheCurrentEntry)
{
    Entry e;
    e.Title = QStringLiteral("shown");
    const int id = addEntry(e);
    journal->bbLastClick();
    select(id);

    QTest::mouseClick(journal->bbDelails, Qt::LeftButton);
    EXPECT_TRUE(fmTransDetails->isVisible());
    EXPECT_EQ(fmTransDetails->EntryID(), id);
    EXPECT_TRUE(previews.empty());

    // Printing from the journal previews and closes the details.
    QTest::mouseClick(journal->bbReport, Qt::LeftButton);
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_TRUE(previews.front()->TextsOnPage(0).contains(QStringLiteral("shown")));
    EXPECT_FALSE(fmTransDetails->isVisible());
}

// An entry is listed only to a user who may see at least one of its lines,
// however the page is read; its group alone lets nothing through.
TEST_P(JournalPrivacyTest, AnEntryShowsOnlyToThoseWhoMaySeeOneOfItsLines)
{
    // A top branch private to group 20 with two accounts; the other clerk
    // is in groups 10 and 20, the clerk in group 10 alone.
    execAll({
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) "
        "values (40, 0, 'Secret', 1, '4', 2, 1, 20)",
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
        "values (41, 40, 'Hidden one', 1, '41', 1)",
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
        "values (42, 40, 'Hidden two', 1, '42', 1)",
        "insert into UserGroups (UserID, GroupID) values (501, 20)",
    });
    conn->transaction()->commit();
    const QDateTime time(QDate(QDate::currentDate().year(), 1, 2), QTime(9, 0));
    const auto entry = [&](const QString& Title, std::vector<Entry::Line> Lines) {
        Entry e;
        e.Title = Title;
        e.Value = 250;
        e.TransTime = time;
        e.Lines = std::move(Lines);
        return addEntry(e);
    };
    const int open = entry(QStringLiteral("rent open"), {});
    const int secret = entry(QStringLiteral("rent secret"), {{41, 250, 0, QString()}, {42, 0, 250, QString()}});
    const int mixed = entry(QStringLiteral("rent mixed"), {{41, 250, 0, QString()}, {CashID, 0, 250, QString()}});

    // Each way a page is read: the newest, a title, an amount, the year, the
    // manual entries alone; and the secret entry's own number.
    struct Way
    {
        const char* what;
        QString search;
        bool year;
        bool manualOnly;
    };
    const Way ways[] = {
        {"newest", QString(), false, false},
        {"title", QStringLiteral("rent"), false, false},
        {"amount", QStringLiteral("*250"), false, false},
        {"year", QString(), true, false},
        {"manual only", QString(), false, true},
    };
    const auto read = [&](const Way& w) {
        {
            IniFile ini(AppPaths::iniFile());
            ini.setValue(QStringLiteral("Settings"), QStringLiteral("showautotrans"),
                         w.manualOnly ? QStringLiteral("0") : QStringLiteral("1"));
            EXPECT_TRUE(ini.save());
        }
        journal->cxYear->setChecked(w.year);
        journal->seYear->setValue(time.date().year());
        search(w.search);
        QList<int> ids = shownIDs();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        EXPECT_EQ(read(w), (QList<int>{open, mixed}));
    }
    Way byNumber{"number", QString::number(secret), false, false};
    EXPECT_EQ(read(byNumber), QList<int>());

    // A member of the branch's group sees it, whichever way.
    login(OtherID, QStringLiteral("Other"), QStringLiteral("poster"));
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        EXPECT_EQ(read(w), (QList<int>{open, secret, mixed}));
    }
    EXPECT_EQ(read(byNumber), QList<int>{secret});
}

// The private branch of the tests below: a top branch private to group 20
// (40) with two accounts (41, 42), and a top branch private to group 30 (50)
// with one (51). The clerk is in group 10 alone (an outsider of both), the
// other clerk in 10 and 20 (a member of the first), the administrator in
// 10, 20 and 30.
class JournalMarksTest : public JournalPrivacyTest
{
protected:
    static constexpr int AdminID = 503;

    void SetUp() override
    {
        JournalPrivacyTest::SetUp();
        if (IsSkipped())
            return;
        execAll({
            "insert into Roles (RoleName, Functions) values ('boss', 'sysadm,acc,accadm')",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (30, 'Board', 1)",
            "insert into Users (UserID, Login, FullName, Role) values (503, 'Chief', 'The administrator', 'boss')",
            "insert into UserGroups (UserID, GroupID) values (501, 20)",
            "insert into UserGroups (UserID, GroupID) values (503, 10)",
            "insert into UserGroups (UserID, GroupID) values (503, 20)",
            "insert into UserGroups (UserID, GroupID) values (503, 30)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) "
            "values (40, 0, 'Secret', 1, '4', 2, 1, 20)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
            "values (41, 40, 'Hidden one', 1, '41', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
            "values (42, 40, 'Hidden two', 1, '42', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) "
            "values (50, 0, 'Board', 1, '5', 2, 1, 30)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
            "values (51, 50, 'Board account', 1, '51', 1)",
        });
        conn->transaction()->commit();
        dmData->Commit();
    }

    // The entries each user may see by the test of their lines: of one of
    // the user's groups, with a line on an account the user may see.
    QList<int> mayBeSeen(int UserID)
    {
        const QStringList ids = rows(
            QStringLiteral("select tt.EntryID from TransTitles tt where tt.GroupID in "
                           "(select GroupID from UserGroups where UserID = :UserID) and exists "
                           "(select 1 from Trans vt where vt.EntryID = tt.EntryID and ")
                + TAccount::VisibleSql(QStringLiteral("vt.AccountID")) + QStringLiteral(") order by tt.EntryID"),
            {{QStringLiteral("UserID"), UserID}});
        QList<int> result;
        for (const QString& id : ids)
            result << id.toInt();
        return result;
    }

    // Every entry the journal lists to the user, page after page, with
    // the automatic entries shown and no year.
    QList<int> listed(int UserID, const QString& Login)
    {
        login(UserID, Login, UserID == AdminID ? QStringLiteral("boss") : QStringLiteral("poster"));
        journal->cxYear->setChecked(false);
        search(QString());
        QList<int> ids = shownIDs();
        for (int page = 0; page < 20 && journal->sbNext->isEnabled(); ++page) {
            const qsizetype before = ids.size();
            QTest::mouseClick(journal->sbNext, Qt::LeftButton);
            ids << shownIDs();
            if (ids.size() == before)
                break;
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // The kept marks are those the lines and the chart give (the repair
    // finds nothing to mend), and each user is listed exactly the entries
    // the test of their lines lets them see.
    void expectTrue(const char* Step)
    {
        SCOPED_TRACE(Step);
        EXPECT_EQ(RepairEntryViews(), 0) << "the kept marks differ from what the lines give";
        for (const auto& user : {std::pair<int, QString>{ClerkID, QStringLiteral("Clerk")},
                                 {OtherID, QStringLiteral("Other")}, {AdminID, QStringLiteral("Chief")}})
            EXPECT_EQ(listed(user.first, user.second), mayBeSeen(user.first)) << "user " << user.first;
    }

    // An entry posted through the protocol, committed.
    int post(const QString& Title, const std::vector<Entry::Line>& Lines, int Group = 10,
             const QDateTime& Time = QDateTime())
    {
        const int id = dmData->GetNewEntryID();
        for (const auto& l : Lines)
            EXPECT_TRUE(dmData->AddTrans(l.AccountID, id, 1, Title, l.Credit, l.Debit, Time)) << dmData->LastError.toStdString();
        EXPECT_TRUE(dmData->AddTransTitle(id, Group, Title, 1, 0, 100, Time, QString())) << dmData->LastError.toStdString();
        EXPECT_TRUE(dmData->CheckEntry(id, true)) << dmData->LastError.toStdString();
        return id;
    }
};

// Entries hidden from a user, however many and however new, cost the user's
// pages nothing: the journal reads the same titles and lines for the
// outsider's first and next page, a search, an amount, the year and the
// manual entries whether 4 or 40 hidden entries are newer than his, and
// shows the same; the member sees them all.
TEST_P(JournalMarksTest, HiddenEntriesCostAnOutsidersPagesNothing)
{
    const QDateTime time(QDate(QDate::currentDate().year(), 1, 2), QTime(9, 0));
    const auto add = [&](const QString& Title, std::vector<Entry::Line> Lines) {
        Entry e;
        e.Title = Title;
        e.Value = 250;
        e.TransTime = time;
        e.Lines = std::move(Lines);
        return addEntry(e);
    };
    QList<int> open;
    for (int i = 0; i < 25; ++i)
        open << add(QStringLiteral("rent open %1").arg(i), {});
    const auto addHidden = [&](int Count) {
        for (int i = 0; i < Count; ++i)
            add(QStringLiteral("rent secret %1").arg(i), {{41, 250, 0, QString()}, {42, 0, 250, QString()}});
    };
    struct Way
    {
        const char* what;
        QString search;
        bool year;
        bool manualOnly;
        bool nextPage;
    };
    const Way ways[] = {
        {"first page", QString(), false, false, false},
        {"next page", QString(), false, false, true},
        {"title", QStringLiteral("rent"), false, false, false},
        {"title, next page", QStringLiteral("rent"), false, false, true},
        {"amount", QStringLiteral("*250"), false, false, false},
        {"year", QString(), true, false, false},
        {"year, next page", QString(), true, false, true},
        {"manual only", QString(), false, true, false},
    };
    // What each way shows the clerk, and the titles and lines it reads.
    const auto readAll = [&] {
        std::vector<std::pair<QList<int>, qint64>> seen;
        for (const Way& w : ways) {
            {
                IniFile ini(AppPaths::iniFile());
                ini.setValue(QStringLiteral("Settings"), QStringLiteral("showautotrans"),
                             w.manualOnly ? QStringLiteral("0") : QStringLiteral("1"));
                EXPECT_TRUE(ini.save());
            }
            journal->cxYear->setChecked(w.year);
            journal->seYear->setValue(time.date().year());
            journal->edSearch->setText(w.search);
            const qint64 before = recordsRead(QStringLiteral("TRANSTITLES")) + recordsRead(QStringLiteral("TRANS"));
            journal->bbSearchClick();
            if (w.nextPage)
                QTest::mouseClick(journal->sbNext, Qt::LeftButton);
            const qint64 read = recordsRead(QStringLiteral("TRANSTITLES")) + recordsRead(QStringLiteral("TRANS")) - before;
            seen.emplace_back(shownIDs(), read);
        }
        return seen;
    };
    addHidden(4);
    const auto few = readAll();
    addHidden(36);
    const auto many = readAll();
    for (std::size_t i = 0; i < std::size(ways); ++i) {
        SCOPED_TRACE(ways[i].what);
        EXPECT_FALSE(few[i].first.isEmpty());
        EXPECT_EQ(many[i].first, few[i].first);
        EXPECT_EQ(many[i].second, few[i].second) << "records read with 40 hidden entries against 4";
    }
    EXPECT_EQ(listed(OtherID, QStringLiteral("Other")).size(), 65);
}

// The kept marks stay what the lines and the chart give through every
// change of lines, entries and accounts, and each user (an outsider, a
// member, the administrator) is listed exactly what the test of the lines
// lets them see; a mark that is missing hides its entry from everybody
// until the login marks it.
TEST_P(JournalMarksTest, TheMarksFollowEveryChangeAndEachUserSeesWhatTheLinesAllow)
{
    const int lastYear = QDate::currentDate().year() - 1;
    const QDateTime old(QDate(lastYear, 6, 1), QTime(10, 0));
    // Written by plain statements, as an older release's client writes them.
    Entry e;
    e.Title = QStringLiteral("open");
    addEntry(e);
    e.Title = QStringLiteral("secret");
    e.Lines = {{41, 100, 0, QString()}, {42, 0, 100, QString()}};
    const int secret = addEntry(e);
    e.Title = QStringLiteral("board");
    e.Lines = {{51, 100, 0, QString()}, {41, 0, 100, QString()}};
    const int both = addEntry(e);
    e.Title = QStringLiteral("last year's secret");
    e.TransTime = old;
    e.Lines = {{41, 70, 0, QString()}, {CashID, 0, 70, QString()}};
    addEntry(e);
    e.Lines = {{41, 30, 0, QString()}, {42, 0, 30, QString()}};
    addEntry(e);
    expectTrue("entries written by plain statements");

    // Posted through the protocol.
    const int posted = post(QStringLiteral("posted secret"), {{42, 5, 0, QString()}, {41, 0, 5, QString()}});
    post(QStringLiteral("posted mixed"), {{42, 5, 0, QString()}, {BankID, 0, 5, QString()}});
    post(QStringLiteral("posted in group 20"), {{CashID, 5, 0, QString()}, {BankID, 0, 5, QString()}}, 20);
    expectTrue("posted");

    // A line added to an entry: a hidden entry gains a public line.
    journal_test::exec(conn, QStringLiteral("insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, UserName, TransType) "
                              "values (current_timestamp, 1, 0, 0, :E, 'Clerk', 1)"),
         {{QStringLiteral("E"), secret}});
    conn->transaction()->commit();
    expectTrue("a line added");

    // Modified as the editors do: deleted and posted again under its number.
    ASSERT_TRUE(dmData->DeleteEntry(posted));
    for (const auto& l : std::vector<Entry::Line>{{51, 5, 0, QString()}, {BankID, 0, 5, QString()}})
        ASSERT_TRUE(dmData->AddTrans(l.AccountID, posted, 1, QStringLiteral("modified"), l.Credit, l.Debit, QDateTime()));
    ASSERT_TRUE(dmData->AddTransTitle(posted, 10, QStringLiteral("modified"), 1, 0, 5, QDateTime(), QString()));
    ASSERT_TRUE(dmData->CheckEntry(posted, true));
    expectTrue("modified");
    ASSERT_TRUE(dmData->DeleteEntry(both));
    dmData->Commit();
    expectTrue("deleted");

    // Accounts and branches moved, made public and private, their group changed.
    ASSERT_TRUE(dmData->SetAccountParent(41, 9));
    dmData->Commit();
    expectTrue("a hidden account moved under a public branch");
    ASSERT_TRUE(dmData->SetAccountParent(41, 50));
    dmData->Commit();
    expectTrue("moved under the other private branch");
    ASSERT_TRUE(dmData->SetAccountParent(50, 9));
    dmData->Commit();
    expectTrue("a private branch moved under a public one");
    ASSERT_TRUE(dmData->SetAccountParent(50, 40));
    dmData->Commit();
    expectTrue("a private branch moved under another private branch");
    ASSERT_TRUE(dmData->ModifyAccount(40, 0, QStringLiteral("4"), QStringLiteral("Secret"), QString(), 0, false, 0));
    dmData->Commit();
    expectTrue("the top branch made public");
    ASSERT_TRUE(dmData->ModifyAccount(9, 0, QStringLiteral("1"), QStringLiteral("Assets"), QString(), 0, true, 30));
    dmData->Commit();
    expectTrue("the public branch made private");
    ASSERT_TRUE(dmData->ModifyAccount(9, 0, QStringLiteral("1"), QStringLiteral("Assets"), QString(), 0, true, 20));
    dmData->Commit();
    expectTrue("its group changed");
    ASSERT_TRUE(dmData->ModifyAccount(9, 0, QStringLiteral("1"), QStringLiteral("Assets"), QString(), 0, false, 0));
    ASSERT_TRUE(dmData->ModifyAccount(40, 0, QStringLiteral("4"), QStringLiteral("Secret"), QString(), 0, true, 20));
    dmData->Commit();
    expectTrue("back as they were");

    // The year-end archive: last year's lines go, one carry-forward entry.
    login(AdminID, QStringLiteral("Chief"), QStringLiteral("boss"));
    ASSERT_TRUE(dmData->ArchivePreviousYears(lastYear + 1)) << dmData->LastError.toStdString();
    expectTrue("the year-end archive");

    // Written while the triggers were off (another program's or an older
    // release's writing that does not keep the keys): while they are off
    // the journal tests every entry's lines; once they are on again, the
    // entries written meanwhile, which have no key, are still decided by
    // their lines, for every user, until the backup's repair keys them.
    listed(OtherID, QStringLiteral("Other"));
    const auto switchTriggers = [&](const char* State) {
        for (const char* trigger : {"TRANSTITLES_ENTRYKEY", "TRANS_ENTRYKEY"}) {
            journal_test::exec(conn, QStringLiteral("alter trigger %1 %2").arg(QLatin1String(trigger), QLatin1String(State)));
            conn->transaction()->commit();
        }
    };
    const auto shownNow = [&] {
        search(QString());
        QList<int> ids = shownIDs();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    switchTriggers("inactive");
    e = Entry();
    e.Title = QStringLiteral("unmarked open");
    const int unmarkedOpen = addEntry(e);
    e.Title = QStringLiteral("unmarked secret");
    e.Lines = {{41, 100, 0, QString()}, {42, 0, 100, QString()}};
    const int unmarkedSecret = addEntry(e);
    // (An attachment may go on firing a trigger it has in use after it was
    // switched off: the titles are left as a writer without them leaves them.)
    journal_test::exec(conn, QStringLiteral("update TransTitles set ViewKey = null where EntryID in (:A, :B)"),
                       {{QStringLiteral("A"), unmarkedOpen}, {QStringLiteral("B"), unmarkedSecret}});
    conn->transaction()->commit();
    QList<int> shown = shownNow();
    EXPECT_TRUE(shown.contains(unmarkedOpen));
    EXPECT_TRUE(shown.contains(unmarkedSecret));
    switchTriggers("active");
    shown = shownNow();
    EXPECT_TRUE(shown.contains(unmarkedOpen));
    EXPECT_TRUE(shown.contains(unmarkedSecret));
    for (const auto& user : {std::pair<int, QString>{ClerkID, QStringLiteral("Clerk")},
                             {OtherID, QStringLiteral("Other")}, {AdminID, QStringLiteral("Chief")}})
        EXPECT_EQ(listed(user.first, user.second), mayBeSeen(user.first)) << "user " << user.first;
    EXPECT_EQ(RepairEntryViews(), 2);
    expectTrue("keyed by the repair");

    // A key written from outside is computed again from the lines at once:
    // it cannot hide the entry from whoever may see it.
    journal_test::exec(conn, QStringLiteral("update TransTitles set ViewKey = 10 * 4294967296 + 65566 where EntryID = :E"),
         {{QStringLiteral("E"), unmarkedOpen}});
    conn->transaction()->commit();
    expectTrue("a key written from outside");
}

// A line written after its entry's title, in the unit of work that wrote an
// earlier line before the title, widens the title's key: the lines remember
// an entry found without its title only until the title is written.
TEST_P(JournalMarksTest, ALineWrittenAfterItsTitleInTheSameUnitOfWorkWidensTheKey)
{
    login(AdminID, QStringLiteral("Chief"), QStringLiteral("boss"));
    const int id = dmData->GetNewEntryID();
    ASSERT_TRUE(dmData->AddTrans(41, id, 1, QStringLiteral("late line"), 0, 100, QDateTime()))
        << dmData->LastError.toStdString();
    ASSERT_TRUE(dmData->AddTransTitle(id, 10, QStringLiteral("late line"), 1, 0, 100, QDateTime(), QString()))
        << dmData->LastError.toStdString();
    ASSERT_TRUE(dmData->AddTrans(51, id, 1, QStringLiteral("late line"), 100, 0, QDateTime()))
        << dmData->LastError.toStdString();
    ASSERT_TRUE(dmData->CheckEntry(id, true)) << dmData->LastError.toStdString();
    // Group 10's key of an entry whose lines are of two private classes.
    EXPECT_EQ(rows(QStringLiteral("select ViewKey from TransTitles where EntryID = :E"), {{QStringLiteral("E"), id}}),
              QStringList{QString::number(10 * 4294967296LL - 2)});
    expectTrue("a line after the title");
}

// A move computes each changed entry's key once, after its statement; while
// the statement runs the lines leave their entries to it. Whatever stops
// the move (here a description longer than the chart keeps, refused by the
// engine after the move began), nothing of that stays in the unit of work:
// a change of the chart made next through the accounts grid, in the same
// unit of work, still gives every entry it touches its key at once, and so
// does a line moved to another account.
TEST_P(JournalMarksTest, AFailedMoveLeavesTheKeysOfWhatFollowsRight)
{
    Entry e;
    e.Title = QStringLiteral("secret");
    e.Lines = {{41, 100, 0, QString()}, {42, 0, 100, QString()}};
    addEntry(e);
    e.Title = QStringLiteral("mixed");
    e.Lines = {{41, 100, 0, QString()}, {CashID, 0, 100, QString()}};
    addEntry(e);
    e.Title = QStringLiteral("board");
    e.Lines = {{51, 100, 0, QString()}, {42, 0, 100, QString()}};
    const int board = addEntry(e);
    expectTrue("written");

    EXPECT_FALSE(dmData->ModifyAccount(40, 0, QStringLiteral("4"), QStringLiteral("Secret"), QString(300, QLatin1Char('d')),
                                       0, false, 0));
    FbQuery* grid = dmData->sqEditAccounts;
    grid->setParam(QStringLiteral("UserID"), AdminID);
    grid->open();
    ASSERT_TRUE(grid->locate(QStringLiteral("ACCOUNTID"), 41));
    grid->setFieldValue(QStringLiteral("PARENTACCOUNTID"), 9);
    grid->post();
    ASSERT_TRUE(dmData->ApplyEditAccounts()) << dmData->LastError.toStdString();
    FbQuery* q = dmData->sqGeneral;
    q->close();
    q->clearParams();
    q->setSql(QStringLiteral("update Trans set AccountID = 41 where EntryID = :E and AccountID = 51"));
    q->setParam(QStringLiteral("E"), board);
    q->execSql();
    grid->close();
    dmData->Commit();
    expectTrue("a failed move, then the grid's move and a line moved in the same unit of work");

    // And the move itself, into and out of the private area, both ways a
    // move is made.
    ASSERT_TRUE(dmData->SetAccountParent(41, 50)) << dmData->LastError.toStdString();
    dmData->Commit();
    expectTrue("moved into the other private branch");
    ASSERT_TRUE(dmData->ModifyAccount(40, 0, QStringLiteral("4"), QStringLiteral("Secret"), QString(), 0, false, 0))
        << dmData->LastError.toStdString();
    dmData->Commit();
    expectTrue("the branch made public");
    ASSERT_TRUE(dmData->SetAccountParent(40, 50)) << dmData->LastError.toStdString();
    dmData->Commit();
    expectTrue("the public branch moved into the private one");
}

// Two users at once, on connections of their own: this user posts an entry
// (or modifies one: deletes it and posts it again under its number) on an
// account that the other user moves out of the private branch or into it,
// in every order: the other's move pending first, this user's posting
// pending first, and each committed after the other's unit of work began.
// The engine lets one of the two through and refuses the other, told as
// what happened; once both have committed (the refused one tried again),
// every user finds the entry by page, title, amount, year and number
// exactly when he may see one of its lines, and no key differs from what
// the lines give.
TEST_P(JournalMarksTest, AnEntryPostedOrModifiedWhileAnotherUserMovesItsAccountIsFoundByWhoeverMaySeeIt)
{
    const int year = QDate::currentDate().year();
    enum class Order { MoveFirst, PostingFirst, MoveCommittedMeanwhile, PostingCommittedMeanwhile };
    struct Case
    {
        const char* what;
        bool modify;
        bool outOfPrivate;   // 41 leaves the private branch 40; else comes into it
        Order order;
    };
    std::vector<Case> cases;
    for (bool modify : {false, true})
        for (bool out : {true, false})
            for (Order o : {Order::MoveFirst, Order::PostingFirst, Order::MoveCommittedMeanwhile,
                            Order::PostingCommittedMeanwhile})
                cases.push_back({"", modify, out, o});

    int run = 0;
    for (const Case& c : cases) {
        ++run;
        SCOPED_TRACE(testing::Message() << "run " << run << (c.modify ? " modify" : " post")
                                        << (c.outOfPrivate ? " out of" : " into") << " the private area, order "
                                        << int(c.order));
        // Where 41 stands before the move.
        journal_test::exec(conn, QStringLiteral("update Accounts set ParentAccountID = :P where AccountID = 41"),
                           {{QStringLiteral("P"), c.outOfPrivate ? 40 : 9}});
        conn->transaction()->commit();
        dmData->Commit();
        const int target = c.outOfPrivate ? 9 : 40;
        const QString title = QStringLiteral("race %1").arg(run);
        const double value = 1000 + run;
        // The modified entry starts public, on the cash and the bank.
        const int modified = c.modify ? post(title, {{CashID, value, 0, QString()}, {BankID, 0, value, QString()}}) : 0;
        dmData->Commit();
        if (c.modify) {
            // Posted a while ago: two logins since.
            RunSchemaUpgrade({});
            RunSchemaUpgrade({});
            dmData->Commit();
        }

        // This user's posting: the lines on 41 and on 42 (private to group
        // 20 wherever 41 stands), so that who may see it follows 41. Posted
        // by a member of the branch's group: no one else may post on it.
        int id = 0;
        const auto postingAsMember = [&]() -> bool {
            id = c.modify ? modified : dmData->GetNewEntryID();
            if (c.modify && !dmData->DeleteEntry(id))
                return false;
            for (const auto& l : std::vector<Entry::Line>{{41, value, 0, QString()}, {42, 0, value, QString()}})
                if (!dmData->AddTrans(l.AccountID, id, 1, title, l.Credit, l.Debit, QDateTime()))
                    return false;
            return dmData->AddTransTitle(id, 10, title, 1, 0, value, QDateTime(), QString())
                   && dmData->CheckEntry(id, false);
        };
        const auto posting = [&]() -> bool {
            const int poster = CurrentPostingOptions().UserID;
            CurrentPostingOptions().UserID = AdminID;
            const bool done = postingAsMember();
            CurrentPostingOptions().UserID = poster;
            return done;
        };
        // The other user's move, by the statement the chart runs.
        const auto move = [&] {
            journal_test::exec(conn, QStringLiteral("update Accounts set ParentAccountID = :P where AccountID = 41"),
                               {{QStringLiteral("P"), target}});
        };
        const auto moveRefused = [&] {
            try {
                move();
            } catch (const std::exception&) {
                conn->transaction()->rollback();
                return true;
            }
            return false;
        };

        switch (c.order) {
        case Order::MoveFirst:
            move();
            EXPECT_FALSE(posting()) << "posted against a move under way";
            EXPECT_TRUE(dmData->LastError.contains(TdmData::LineAccountMovingText())) << dmData->LastError.toStdString();
            conn->transaction()->commit();
            ASSERT_TRUE(posting()) << dmData->LastError.toStdString();
            dmData->Commit();
            break;
        case Order::PostingFirst:
            ASSERT_TRUE(posting()) << dmData->LastError.toStdString();
            EXPECT_TRUE(moveRefused()) << "moved against a posting under way";
            dmData->Commit();
            move();
            conn->transaction()->commit();
            break;
        case Order::MoveCommittedMeanwhile:
            dmData->GetServerTime();   // this user's unit of work begins
            move();
            conn->transaction()->commit();
            EXPECT_FALSE(posting()) << "posted against the chart its unit of work saw";
            EXPECT_TRUE(dmData->LastError.contains(TdmData::LineAccountMovingText())) << dmData->LastError.toStdString();
            ASSERT_TRUE(posting()) << dmData->LastError.toStdString();
            dmData->Commit();
            break;
        case Order::PostingCommittedMeanwhile:
            // The other user's unit of work begins before the posting commits.
            journal_test::exec(conn, QStringLiteral("update Accounts set AccountName = AccountName where AccountID = 3"));
            ASSERT_TRUE(posting()) << dmData->LastError.toStdString();
            dmData->Commit();
            EXPECT_TRUE(moveRefused()) << "moved past a posting its unit of work did not see";
            move();
            conn->transaction()->commit();
            break;
        }

        // Who may see it, found every way.
        for (const auto& user : {std::pair<int, QString>{ClerkID, QStringLiteral("Clerk")},
                                 {OtherID, QStringLiteral("Other")}, {AdminID, QStringLiteral("Chief")}}) {
            SCOPED_TRACE(user.second.toStdString());
            const bool may = mayBeSeen(user.first).contains(id);
            EXPECT_EQ(may, user.first != ClerkID || c.outOfPrivate) << "the fixture's rule";
            EXPECT_EQ(listed(user.first, user.second).contains(id), may) << "by page";
            for (const QString& way : {title, QStringLiteral("*%1").arg(value), QString::number(id)}) {
                search(way);
                EXPECT_EQ(shownIDs().contains(id), may) << "by " << way.toStdString();
            }
            journal->cxYear->setChecked(true);
            journal->seYear->setValue(year);
            search(QString());
            bool found = shownIDs().contains(id);
            for (int page = 0; !found && page < 20 && journal->sbNext->isEnabled(); ++page) {
                QTest::mouseClick(journal->sbNext, Qt::LeftButton);
                found = shownIDs().contains(id);
            }
            EXPECT_EQ(found, may) << "by year";
            journal->cxYear->setChecked(false);
        }
        EXPECT_EQ(RepairEntryViews(), 0) << "a key differs from what the lines give";
    }
}

// Moving a branch that holds a line of a posting under way is refused, and
// the chart says so.
TEST_P(JournalMarksTest, AMoveThatMeetsAPostingUnderWayIsToldSo)
{
    journal_test::exec(conn, QStringLiteral("insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, UserName, TransType) "
                                            "values (current_timestamp, 41, 5, 0, 777, 'Other', 1)"));
    EXPECT_FALSE(dmData->SetAccountParent(41, 9));
    EXPECT_TRUE(dmData->LastError.contains(TdmData::MoveMeetsPostingText())) << dmData->LastError.toStdString();
    conn->transaction()->rollback();
    EXPECT_TRUE(dmData->SetAccountParent(41, 9)) << dmData->LastError.toStdString();
    dmData->Commit();
    expectTrue("moved once the posting was gone");
}

// Two users on connections of their own: one deletes an entry whose lines
// are on an account that the other moves out of the private branch or into
// it, in both orders. The second is refused while the first is pending, told
// what the other is doing (the deleter that another user changes what he
// deletes; the mover that another user changes an entry below, not that
// someone adds an account), and goes through once the first has committed.
TEST_P(JournalMarksTest, AnEntryDeletedWhileAnotherUserMovesItsAccountIsToldWhatHappened)
{
    for (bool outOfPrivate : {true, false})
        for (bool moveFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << (outOfPrivate ? "out of" : "into") << " the private area, "
                                            << (moveFirst ? "the move" : "the delete") << " first");
            journal_test::exec(conn, QStringLiteral("update Accounts set ParentAccountID = :P where AccountID = 41"),
                               {{QStringLiteral("P"), outOfPrivate ? 40 : 9}});
            conn->transaction()->commit();
            dmData->Commit();
            const int target = outOfPrivate ? 9 : 40;
            const int poster = CurrentPostingOptions().UserID;
            CurrentPostingOptions().UserID = AdminID;
            const int id = post(QStringLiteral("moved lines"), {{41, 70, 0, QString()}, {42, 0, 70, QString()}});
            CurrentPostingOptions().UserID = poster;
            dmData->Commit();

            if (moveFirst) {
                // The other user's move under way: this user's delete.
                journal_test::exec(conn, QStringLiteral("update Accounts set ParentAccountID = :P where AccountID = 41"),
                                   {{QStringLiteral("P"), target}});
                EXPECT_FALSE(dmData->DeleteEntry(id)) << "deleted lines a move under way rewrites";
                EXPECT_TRUE(dmData->LastError.startsWith(DeleteLockedText())) << dmData->LastError.toStdString();
                conn->transaction()->commit();
                EXPECT_TRUE(dmData->DeleteEntry(id)) << dmData->LastError.toStdString();
                dmData->Commit();
            } else {
                // The other user's delete under way: this user's move.
                journal_test::exec(conn, QStringLiteral("delete from Trans where EntryID = :E"), {{QStringLiteral("E"), id}});
                journal_test::exec(conn, QStringLiteral("delete from TransTitles where EntryID = :E"), {{QStringLiteral("E"), id}});
                EXPECT_FALSE(dmData->SetAccountParent(41, target)) << "moved lines a delete under way takes away";
                EXPECT_TRUE(dmData->LastError.contains(TdmData::MoveMeetsPostingText())) << dmData->LastError.toStdString();
                conn->transaction()->commit();
                EXPECT_TRUE(dmData->SetAccountParent(41, target)) << dmData->LastError.toStdString();
                dmData->Commit();
            }
            EXPECT_EQ(rows(QStringLiteral("select count(*) from Trans where EntryID = :E"), {{QStringLiteral("E"), id}}),
                      QStringList{QStringLiteral("0")});
            EXPECT_EQ(rows(QStringLiteral("select ParentAccountID from Accounts where AccountID = 41")),
                      QStringList{QString::number(target)});
            expectTrue("after both");
        }
}

// An older release's database whose entries have no keys yet, upgraded at a
// login while another user holds a pending change of one title, so that the
// step that fills the keys waits: meanwhile the journal decides every entry
// by its lines, and the administrator, a member and an outsider each find
// exactly the entries they may see; a later login fills the keys.
TEST_P(JournalMarksTest, WhileTheKeysWaitAtAnUpgradeTheJournalDecidesByTheLines)
{
    Entry e;
    e.Title = QStringLiteral("open");
    const int open = addEntry(e);
    e.Title = QStringLiteral("secret");
    e.Lines = {{41, 100, 0, QString()}, {42, 0, 100, QString()}};
    const int secret = addEntry(e);
    e.Title = QStringLiteral("board");
    e.Lines = {{51, 100, 0, QString()}, {41, 0, 100, QString()}};
    addEntry(e);
    // As an older release left it: no class, no key, none of their routines
    // (the columns stay: dropped under this attachment, they would leave it
    // with the table's former layout).
    for (const char* sql : {"drop trigger ACCOUNTS_VIEWCLASS", "drop trigger ACCOUNTS_VIEWDOWN", "drop trigger TRANS_VIEWCLASS",
                            "drop trigger TRANSTITLES_ENTRYKEY", "drop trigger TRANS_ENTRYKEY",
                            "drop procedure ENTRYVIEWS_MOVED", "drop procedure ENTRYVIEWS_FILL",
                            "drop procedure ENTRY_VIEWMARK",
                            "drop procedure ENTRY_VIEWKEY", "alter table Trans drop constraint TRANS_VIEW_FK",
                            "alter table Accounts drop constraint ACCOUNTS_VIEW_UQ"}) {
        journal_test::exec(conn, QString::fromLatin1(sql));
        conn->transaction()->commit();
    }
    {
        // (An attachment goes on firing a trigger it has in use after it
        // was dropped: the data is cleared from a new one.)
        auto fresh = db->connect();
        for (const char* sql : {"update Trans set ViewClass = null", "update Accounts set ViewClass = null, ParentView = null",
                                "update TransTitles set ViewKey = null", "delete from KeptMarks where Name = 'ENTRYVIEWS'"})
            journal_test::exec(fresh.get(), QString::fromLatin1(sql));
        fresh->transaction()->commit();
    }
    dmData->Commit();
    const auto expectEachSeesWhatTheLinesAllow = [&](const char* When) {
        SCOPED_TRACE(When);
        for (const auto& user : {std::pair<int, QString>{ClerkID, QStringLiteral("Clerk")},
                                 {OtherID, QStringLiteral("Other")}, {AdminID, QStringLiteral("Chief")}})
            EXPECT_EQ(listed(user.first, user.second), mayBeSeen(user.first)) << "user " << user.first;
        EXPECT_TRUE(listed(AdminID, QStringLiteral("Chief")).contains(secret));
        EXPECT_TRUE(listed(ClerkID, QStringLiteral("Clerk")).contains(open));
    };
    // Another user's change of a title under way; every login meanwhile
    // runs the schema pass, whose step that fills the keys waits for it.
    auto other = db->connect();
    journal_test::exec(other.get(), QStringLiteral("update TransTitles set Title = Title where EntryID = :E"),
                       {{QStringLiteral("E"), open}});
    expectEachSeesWhatTheLinesAllow("while the keys wait");
    RunSchemaUpgrade({});
    dmData->Commit();
    ASSERT_EQ(rows(QStringLiteral("select count(*) from TransTitles where ViewKey is not null")), QStringList{QStringLiteral("0")})
        << "the keys were filled: the step did not wait";
    ASSERT_FALSE(rows(QStringLiteral("select 1 from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'TRANSTITLES_ENTRYKEY'")).isEmpty())
        << "the routines are not there";
    // Posted meanwhile, by a member of 42's group: keyed at once.
    const int poster = CurrentPostingOptions().UserID;
    CurrentPostingOptions().UserID = AdminID;
    const int posted = post(QStringLiteral("posted meanwhile"), {{42, 5, 0, QString()}, {CashID, 0, 5, QString()}});
    CurrentPostingOptions().UserID = poster;
    dmData->Commit();
    expectEachSeesWhatTheLinesAllow("posted while the keys wait");

    other->transaction()->commit();
    RunSchemaUpgrade({});
    dmData->Commit();
    EXPECT_EQ(rows(QStringLiteral("select count(*) from TransTitles where ViewKey is null")), QStringList{QStringLiteral("0")});
    EXPECT_TRUE(listed(ClerkID, QStringLiteral("Clerk")).contains(posted));
    expectTrue("filled at a later login");
}

// Another user, on a connection of his own, deletes an entry with its
// document link after this user's unit of work began: the first press of
// Delete says the entry is gone.
class JournalTwoUsersTest : public JournalPrivacyTest
{
};

TEST_P(JournalTwoUsersTest, AnEntryAnotherUserDeletedIsSaidGoneAtTheFirstDelete)
{
    Entry e;
    e.Title = QStringLiteral("rent");
    const int id = addEntry(e);
    linkDocument(id, addDocument(QStringLiteral("receipt"), QStringLiteral("r.pdf"), "%PDF"));
    journal->bbLastClick();
    select(id);
    QString details;
    ASSERT_TRUE(dmData->GetEntryDetails(id, details));   // this user's unit of work has begun
    auto other = db->connect();
    for (const char* table : {"TransDocuments", "Trans", "TransTitles"})
        journal_test::exec(other.get(), QStringLiteral("delete from %1 where EntryID = :E").arg(QLatin1String(table)),
                           {{QStringLiteral("E"), id}});
    other->transaction()->commit();

    ScopedScriptedPrompts prompts;
    prompts->answerQuestion(true);
    QTest::mouseClick(journal->bbDelete, Qt::LeftButton);
    ASSERT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), TdmData::EntryGoneText());
    fmErrorDlg->close();
    EXPECT_FALSE(shownIDs().contains(id));
    EXPECT_TRUE(rows(QStringLiteral("select Event from Log where LogType = 'DelTrans'")).isEmpty());
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, JournalTwoUsersTest,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const ::testing::TestParamInfo<TestDatabase::Mode>& Info) {
                             return Info.param == TestDatabase::Mode::Server ? std::string("Server")
                                                                             : std::string("Embedded");
                         });

INSTANTIATE_TEST_SUITE_P(Engines, JournalPrivacyTest,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const ::testing::TestParamInfo<TestDatabase::Mode>& Info) {
                             return Info.param == TestDatabase::Mode::Server ? std::string("Server")
                                                                             : std::string("Embedded");
                         });
INSTANTIATE_TEST_SUITE_P(Engines, JournalMarksTest,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const ::testing::TestParamInfo<TestDatabase::Mode>& Info) {
                             return Info.param == TestDatabase::Mode::Server ? std::string("Server")
                                                                             : std::string("Embedded");
                         });
