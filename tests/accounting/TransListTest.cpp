// The entries list (report type 3): which entries it lists for the chosen
// accounts, period and the user's groups, and how each entry is laid out:
// its numbers, title, value and lines in a debit and a credit column, the
// band growing with the longer column, and the pages it fills.

#include "ReportFixture.h"

#include "ReportRenderer.h"
#include "TfmAccountingMod.h"
#include "TfmSelectGeneralReport.h"
#include "TfmTransList.h"
#include "THejriDatePicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

// The chart: 100 [1] Assets with 101 [101] Cash and the sub-branch 110 [11]
// Banks holding 111 [111] Bank A; 201 [201] Sales and 301 [301] Capital on
// the top level. The clerk is in group 10.
//
// The journal:
//   1  2020-03-01 09:00  g10 t1  M-1  "Opening": Cash D 1000, Bank A D 500, Capital C 1500
//   2  2020-03-02 09:00  g10 t3       "Sale":    Cash D 200, Sales C 200
//   3  2020-03-03 09:00  g20 t1       another group: Cash D 5, Sales C 5
//   4  2020-03-04 09:00  no group     Cash D 7, Sales C 7
//   5  2020-04-10 09:00  g10 t1       "Transfer": Bank A D 1234.5, Sales C 1234.5
class TransListTest : public ReportFixture
{
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        addClerk(QStringLiteral("acc"), {10});
        execAll({"insert into Groups (GroupID, GroupName, EntryAllowed) values (20, 'twenty', 1)"});
        testdb::addAccount(conn, 100, 0, 2, QStringLiteral("1"), QStringLiteral("Assets"));
        testdb::addAccount(conn, 101, 100, 1, QStringLiteral("101"), QStringLiteral("Cash"));
        testdb::addAccount(conn, 110, 100, 2, QStringLiteral("11"), QStringLiteral("Banks"));
        testdb::addAccount(conn, 111, 110, 1, QStringLiteral("111"), QStringLiteral("Bank A"));
        testdb::addAccount(conn, 201, 0, 1, QStringLiteral("201"), QStringLiteral("Sales"));
        testdb::addAccount(conn, 301, 0, 1, QStringLiteral("301"), QStringLiteral("Capital"));
        testdb::addConfig(conn, when(2019, 1, 1, 0));
        entry(1, when(2020, 3, 1, 9), 10, 1, 1, QStringLiteral("M-1"),
              {{1, 101, 1000, 0, "cash in"}, {2, 301, 0, 1500, "capital"}, {3, 111, 500, 0, "bank in"}}, ClerkID,
              QStringLiteral("Opening"));
        entry(2, when(2020, 3, 2, 9), 10, 3, 2, QString(), {{4, 101, 200, 0, "sold"}, {5, 201, 0, 200, "sold"}},
              ClerkID, QStringLiteral("Sale"));
        entry(3, when(2020, 3, 3, 9), 20, 1, 3, QString(), {{6, 101, 5, 0, "x"}, {7, 201, 0, 5, "x"}});
        entry(4, when(2020, 3, 4, 9), 0, 1, 4, QString(), {{8, 101, 7, 0, "y"}, {9, 201, 0, 7, "y"}});
        entry(5, when(2020, 4, 10, 9), 10, 1, 5, QString(), {{10, 111, 1234.5, 0, "moved"}, {11, 201, 0, 1234.5, "moved"}},
              ClerkID, QStringLiteral("Transfer"));
        startSession();
    }

    void TearDown() override
    {
        delete window;
        delete fmSelectGeneralReport;
        ReportFixture::TearDown();
    }

    static TReportProperties props(bool selected = true)
    {
        TReportProperties p;
        p.Title = QStringLiteral("Entries");
        p.ReportType = 3;
        p.SelectAccounts = selected;
        p.AllAccounts = !selected;
        p.FromDate = QDate(2020, 3, 1);
        p.ToDate = QDate(2020, 3, 31);
        return p;
    }

    std::shared_ptr<const rpt::LaidOutDocument> run(const TReportProperties& p, const QString& accounts = QString(),
                                                    const QString& branches = QString(),
                                                    const QString& caption = QString())
    {
        documents.clear();
        TfmAccountingMod::RunReport(accounts, branches, caption, p);
        EXPECT_EQ(documents.size(), 1u);
        return documents.empty() ? nullptr : documents.front();
    }

    // What an item added for one entry printed, by the entry's record.
    static QStringList lineTexts(const rpt::LaidOutDocument& d, const QString& item, int record)
    {
        QStringList out;
        for (const rpt::Primitive& p : d.ItemsNamed(item))
            if (p.Record == record)
                out << p.String;
        return out;
    }

    QPointer<TfmAccountingMod> window;
};

} // namespace

TEST_F(TransListTest, EveryAccountListsTheEntriesOfTheUsersGroupsWithTheirLines)
{
    const auto d = run(props(false));
    ASSERT_TRUE(d);
    // Entry 3 belongs to another group and entry 4 to none; every type counts.
    EXPECT_EQ(texts(*d, QStringLiteral("laEntryID")), (QStringList{"1", "2", "5"}));
    EXPECT_EQ(texts(*d, QStringLiteral("laTitle")), (QStringList{"Opening", "Sale", "Transfer"}));
    // Manual numbering: the manual number where there is one.
    EXPECT_EQ(texts(*d, QStringLiteral("laNum")), (QStringList{"M-1", "2", "5"}));
    EXPECT_EQ(texts(*d, QStringLiteral("laValue")), (QStringList{"1,500.00", "200.00", "1,234.50"}));
    EXPECT_EQ(texts(*d, QStringLiteral("laTransUser")), (QStringList{"poster", "poster", "poster"}));
    EXPECT_EQ(texts(*d, QStringLiteral("laTransTime")).front(), FormatDateAndTime(when(2020, 3, 1, 9)));
    EXPECT_EQ(texts(*d, QStringLiteral("laCurrency")).front(), QStringLiteral("JD"));
    EXPECT_EQ(texts(*d, QStringLiteral("laNumName")).front(), QStringLiteral("Voucher"));
    EXPECT_EQ(texts(*d, QStringLiteral("laEntryIDName")).front(), QStringLiteral("Entry"));
    EXPECT_EQ(text(*d, QStringLiteral("laAccount")), QStringLiteral("كل الحسابات"));
    EXPECT_EQ(text(*d, QStringLiteral("laUser")), QStringLiteral("كل المستخدمين"));
    EXPECT_EQ(text(*d, QStringLiteral("laFromDate")), QStringLiteral("-"));
    EXPECT_TRUE(texts(*d, QStringLiteral("laSearch")).isEmpty());
    EXPECT_TRUE(texts(*d, QStringLiteral("laSearchLabel")).isEmpty());
    EXPECT_EQ(text(*d, QStringLiteral("laEntityName")), QStringLiteral("Org"));

    // Entry 1: two debit lines (on the right) and one credit line; values
    // with two decimals and no separators.
    EXPECT_EQ(lineTexts(*d, QStringLiteral("laLineValue"), 0), (QStringList{"1000.00", "500.00", "1500.00"}));
    EXPECT_EQ(lineTexts(*d, QStringLiteral("laLineAccount"), 0),
              (QStringList{"[101] Cash", "[111] Bank A", "[301] Capital"}));
    EXPECT_EQ(lineTexts(*d, QStringLiteral("laLineDetails"), 0), (QStringList{"cash in", "bank in", "capital"}));
    QList<rpt::Primitive> values;
    for (const rpt::Primitive& p : d->ItemsNamed(QStringLiteral("laLineValue")))
        if (p.Record == 0)
            values << p;
    ASSERT_EQ(values.size(), 3);
    EXPECT_DOUBLE_EQ(values[0].RectMm.right(), values[1].RectMm.right());
    EXPECT_DOUBLE_EQ(values[1].RectMm.top() - values[0].RectMm.top(), TfmTransList::LineStep);
    EXPECT_LT(values[2].RectMm.right(), values[0].RectMm.left());
    EXPECT_DOUBLE_EQ(values[2].RectMm.top(), values[0].RectMm.top());
    // Under their column captions.
    const rpt::Primitive debitCaption = d->ItemsNamed(QStringLiteral("laValue1")).front();
    const rpt::Primitive creditCaption = d->ItemsNamed(QStringLiteral("laValue2")).front();
    EXPECT_DOUBLE_EQ(values[0].RectMm.right(), debitCaption.RectMm.right());
    EXPECT_DOUBLE_EQ(values[2].RectMm.right(), creditCaption.RectMm.right());

    // The band grows by one line step per line of the longer column, and the
    // next entry starts again from the design height with its own lines only.
    QList<double> heights;
    for (const rpt::PlacedBand& b : d->BandsOnPage(0))
        if (b.Name == QStringLiteral("rbDetails"))
            heights << b.RectMm.height();
    ASSERT_EQ(heights.size(), 3);
    EXPECT_DOUBLE_EQ(heights[0], TfmTransList::DesignHeight + 2 * TfmTransList::LineStep);
    EXPECT_DOUBLE_EQ(heights[1], TfmTransList::DesignHeight + TfmTransList::LineStep);
    EXPECT_EQ(lineTexts(*d, QStringLiteral("laLineValue"), 1), (QStringList{"200.00", "200.00"}));
    const QList<rpt::Primitive> frames = d->ItemsNamed(QStringLiteral("RLDraw5"));
    ASSERT_EQ(frames.size(), 3);
    EXPECT_DOUBLE_EQ(frames[0].RectMm.height(), heights[0] - 2.6);
    EXPECT_DOUBLE_EQ(frames[1].RectMm.height(), heights[1] - 2.6);
}

TEST_F(TransListTest, ChosenAccountsAndDatesChooseTheEntries)
{
    struct Case
    {
        const char* name;
        QString accounts;
        QString branches;
        bool dates;
        QStringList entries;
    };
    const std::vector<Case> cases = {
        // One branch: everything below it, sub-branches too.
        {"branch", QString(), QStringLiteral("100"), false, {"1", "2", "5"}},
        {"sub-branch", QString(), QStringLiteral("110"), false, {"1", "5"}},
        {"one account", QStringLiteral("201"), QString(), false, {"2", "5"}},
        {"two accounts in March", QStringLiteral("301,201"), QString(), true, {"1", "2"}},
        {"an account and a branch", QStringLiteral("301"), QStringLiteral("110"), false, {"1", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TReportProperties p = props();
        p.IncludeDate = c.dates;
        const auto d = run(p, c.accounts, c.branches, QStringLiteral("[x] chosen"));
        ASSERT_TRUE(d);
        EXPECT_EQ(texts(*d, QStringLiteral("laEntryID")), c.entries);
        EXPECT_EQ(text(*d, QStringLiteral("laAccount")), QStringLiteral("[x] chosen"));
        EXPECT_EQ(text(*d, QStringLiteral("laFromDate")), c.dates ? QStringLiteral("2020-03-01") : QStringLiteral("-"));
    }
    // Automatic numbering prints the voucher number; without entry numbers
    // neither the numbers nor their heading print.
    fmMain->AutoTransNum = true;
    fmMain->EntryIDVisible = false;
    const auto d = run(props(false));
    ASSERT_TRUE(d);
    EXPECT_EQ(texts(*d, QStringLiteral("laNum")), (QStringList{"1", "2", "5"}));
    EXPECT_TRUE(texts(*d, QStringLiteral("laEntryID")).isEmpty());
    EXPECT_TRUE(texts(*d, QStringLiteral("laEntryIDName")).isEmpty());
}

// The user filter keeps the entries whose lines that user wrote (without
// regard to case); the search text those whose title or a line's details
// contain it. Both show in the header.
TEST_F(TransListTest, TheUserFilterAndTheSearchTextChooseTheEntries)
{
    entry(6, when(2020, 3, 5, 9), 10, 1, 6, QString(), {{12, 101, 40, 0, "Rent of March"}, {13, 201, 0, 40, "rent"}},
          ClerkID, QStringLiteral("Monthly"), QStringLiteral("Salma"));
    entry(7, when(2020, 3, 6, 9), 10, 1, 7, QString(), {{14, 111, 9, 0, "fee"}, {15, 201, 0, 9, "fee"}},
          ClerkID, QStringLiteral("Bank fee"), QStringLiteral("Salma"));
    conn->transaction()->commit();
    struct Case
    {
        const char* name;
        QString user;
        QString search;
        QStringList entries;
    };
    const std::vector<Case> cases = {
        {"a user, typed in another case", QStringLiteral("SALMA"), QString(), {"6", "7"}},
        {"the other user", QStringLiteral("poster"), QString(), {"1", "2", "5"}},
        {"a user nobody is", QStringLiteral("nobody"), QString(), {}},
        {"a title", QString(), QStringLiteral("Sale"), {"2"}},
        {"a line's details", QString(), QStringLiteral("of Mar"), {"6"}},
        {"details and title", QString(), QStringLiteral("fee"), {"7"}},
        {"both", QStringLiteral("salma"), QStringLiteral("Month"), {"6"}},
        {"both, nothing in common", QStringLiteral("poster"), QStringLiteral("fee"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TReportProperties p = props(false);
        p.FilterByUser = !c.user.isEmpty();
        p.FilterUserName = c.user;
        p.SearchText = c.search;
        const auto d = run(p);
        ASSERT_TRUE(d);
        EXPECT_EQ(texts(*d, QStringLiteral("laEntryID")), c.entries);
        EXPECT_EQ(text(*d, QStringLiteral("laUser")), c.user.isEmpty() ? QStringLiteral("كل المستخدمين") : c.user);
        EXPECT_EQ(texts(*d, QStringLiteral("laSearch")), c.search.isEmpty() ? QStringList() : QStringList{c.search});
    }
}

TEST_F(TransListTest, LongLineDetailsWrapInTheirColumnAndTheRowGrowsToHoldThem)
{
    // Entry 6 (after entries 1 and 2): a debit line whose details run over
    // several lines of its column, a short debit line below it and one
    // credit line beside it.
    const std::string longDetails = QStringLiteral("تحويل من حساب الصندوق إلى حساب المصرف عن فاتورة رقم 77 ")
                                        .repeated(3)
                                        .trimmed()
                                        .toStdString();
    entry(6, when(2020, 3, 20, 9), 10, 1, 6, QString(),
          {{12, 101, 10, 0, longDetails.c_str()}, {13, 111, 20, 0, "short"}, {14, 201, 0, 30, "c"}});
    conn->transaction()->commit();
    const auto d = run(props(false));
    ASSERT_TRUE(d);
    constexpr int Record = 2;
    ASSERT_EQ(lineTexts(*d, QStringLiteral("laLineDetails"), Record),
              (QStringList{QString::fromStdString(longDetails), "short", "c"}));

    QList<rpt::Primitive> details;
    QList<rpt::Primitive> values;
    for (const rpt::Primitive& p : d->ItemsNamed(QStringLiteral("laLineDetails")))
        if (p.Record == Record)
            details << p;
    for (const rpt::Primitive& p : d->ItemsNamed(QStringLiteral("laLineValue")))
        if (p.Record == Record)
            values << p;
    ASSERT_EQ(details.size(), 3);
    ASSERT_EQ(values.size(), 3);
    // The whole text fits its cell, on more than one line.
    const rpt::Primitive& wrapped = details.front();
    EXPECT_TRUE(wrapped.WordWrap);
    EXPECT_GT(rpt::TextHeightMm(wrapped.String, wrapped.Font, wrapped.RectMm.width()),
              rpt::TextHeightMm(wrapped.String, wrapped.Font, 1e6));
    EXPECT_GE(wrapped.RectMm.height() + 1e-6,
              rpt::TextHeightMm(wrapped.String, wrapped.Font, wrapped.RectMm.width()));
    // The next debit line starts below it; the credit line stays beside the
    // first debit line.
    EXPECT_GT(values[1].RectMm.top(), wrapped.RectMm.bottom());
    EXPECT_GT(values[1].RectMm.top() - values[0].RectMm.top(), TfmTransList::LineStep);
    EXPECT_DOUBLE_EQ(values[2].RectMm.top(), values[0].RectMm.top());

    // The entry's band and frame hold every line; the next entry starts again
    // from the design height.
    QList<rpt::PlacedBand> entryBands;
    for (int page = 0; page < d->PageCount(); ++page)
        for (const rpt::PlacedBand& b : d->BandsOnPage(page))
            if (b.Name == QStringLiteral("rbDetails"))
                entryBands << b;
    ASSERT_EQ(entryBands.size(), 4);
    const QRectF band = entryBands[Record].RectMm;
    EXPECT_GT(band.height(), TfmTransList::DesignHeight + 2 * TfmTransList::LineStep);
    EXPECT_LE(details[1].RectMm.bottom(), band.bottom());
    QList<rpt::Primitive> frames;
    for (const rpt::Primitive& p : d->ItemsNamed(QStringLiteral("RLDraw5")))
        if (p.Record == Record)
            frames << p;
    ASSERT_EQ(frames.size(), 1);
    EXPECT_LE(details[1].RectMm.bottom(), frames.front().RectMm.bottom());
    EXPECT_DOUBLE_EQ(entryBands[Record + 1].RectMm.height(), TfmTransList::DesignHeight + TfmTransList::LineStep);
}

TEST_F(TransListTest, ManyEntriesFillSeveralPagesWithTheTitleOnTheFirst)
{
    for (int i = 0; i < 12; ++i)
        entry(100 + i, when(2020, 5, 1 + i, 9), 10, 1, 100 + i, QString(),
              {{100 + 3 * i, 101, 10, 0, "a"}, {101 + 3 * i, 111, 20, 0, "b"}, {102 + 3 * i, 201, 0, 30, "c"}});
    conn->transaction()->commit();
    const auto d = run(props(false));
    ASSERT_TRUE(d);
    ASSERT_GE(d->PageCount(), 3);
    int entries = 0;
    for (int page = 0; page < d->PageCount(); ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(bands(*d, page).contains(QStringLiteral("RLBand1")), page == 0);
        EXPECT_EQ(bands(*d, page).last(), QStringLiteral("RLBand3"));
        EXPECT_EQ(texts(*d, QStringLiteral("lrPage"), page), QStringList{QString::number(page + 1)});
        EXPECT_EQ(texts(*d, QStringLiteral("lrLastPage"), page), QStringList{QString::number(d->PageCount())});
        entries += int(bands(*d, page).count(QStringLiteral("rbDetails")));
        // An entry is never cut by the page's end.
        EXPECT_TRUE(bodyAboveFooter(*d, page, QStringLiteral("rbDetails"), QStringLiteral("RLBand3")));
    }
    EXPECT_EQ(entries, 15);
}

TEST_F(TransListTest, RunFromTheAccountingWindowForEveryAccount)
{
    fmSelectGeneralReport = new TfmSelectGeneralReport();
    window = new TfmAccountingMod();
    window->show();
    QCoreApplication::processEvents();
    QTimer::singleShot(0, fmSelectGeneralReport, [] {
        fmSelectGeneralReport->cxAccount->setChecked(false);
        fmSelectGeneralReport->cxDate->setChecked(true);
        fmSelectGeneralReport->deFromDate->SetDate(QDate(2020, 3, 1));
        fmSelectGeneralReport->deToDate->SetDate(QDate(2020, 3, 31));
        fmSelectGeneralReport->cbType->setCurrentIndex(3);
        fmSelectGeneralReport->cbTypeChange();
        fmSelectGeneralReport->bbSelect->click();
    });
    documents.clear();
    window->sbGeneralReport->click();
    ASSERT_EQ(documents.size(), 1u);
    ASSERT_TRUE(fmTransList);
    EXPECT_EQ(texts(*documents.front(), QStringLiteral("laEntryID")), (QStringList{"1", "2"}));
    EXPECT_EQ(text(*documents.front(), QStringLiteral("laToDate")), QStringLiteral("2020-03-31"));
    EXPECT_FALSE(modalPreviews.front());
    QPointer<TfmTransList> first = fmTransList;

    // The next run frees it.
    TfmAccountingMod::RunReport(QString(), QString(), QString(), props(false));
    EXPECT_TRUE(first.isNull());
}
