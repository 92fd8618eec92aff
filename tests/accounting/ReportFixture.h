#pragma once

// What the report tests share: a database whose chart and journal each test
// writes itself (entries with every column under the test's control), the
// logged-in clerk with fixed settings, the previews captured as laid-out
// documents, and readers of what an item prints.

#include "AppPaths.h"
#include "AppTest.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "PostingOptions.h"
#include "Report.h"
#include "ReportPreview.h"
#include "ScriptedPrompts.h"
#include "TdmData.h"
#include "TestDatabase.h"
#include "TfmConfig.h"
#include "TfmErrorDlg.h"
#include "TfmAccountValuesRep.h"
#include "TfmAccountsReport.h"
#include "TfmGeneralReport.h"
#include "TfmMain.h"
#include "TfmMonthsReport.h"
#include "TfmSummaryData.h"
#include "TfmSummaryReport.h"
#include "TfmTransList.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QTableWidget>
#include <QUrl>
#include <QDateTime>
#include <QVariant>

#include <memory>
#include <ostream>
#include <vector>

// Receives the files a window asks the desktop to open (installed with
// QDesktopServices::setUrlHandler(..., &opened, "open")).
class OpenedFiles : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// Texts in failure messages as text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

class ReportFixture : public AppTest
{
protected:
    static constexpr int ClerkID = 500;

    // One journal line: its TransID, account, sides and details (nullptr: NULL).
    struct Line
    {
        int transID;
        int accountID;
        double debit;
        double credit;
        const char* details;
    };

    // The database only; the test writes its rows, then calls startSession().
    void SetUp() override
    {
        DbTest::SetUp();
        usePrivatePaths();
    }

    // Commits the test's rows, opens the data module and logs the clerk in:
    // organisation "Org", currency "JD" / "Dinar", two decimals, manual
    // voucher numbers, entry numbers shown; previews are kept in documents.
    void startSession(const QString& Role = QStringLiteral("clerks"))
    {
        conn->transaction()->commit();
        connectData();
        createSettingsWindows();
        loginAs(ClerkID, QStringLiteral("clerk"), Role);
        fmMain->Title = QStringLiteral("Org");
        fmMain->CurrencyUnit = QStringLiteral("JD");
        fmMain->CurrencyName = QStringLiteral("Dinar");
        fmMain->Precision = QStringLiteral("2");
        fmMain->NumName = QStringLiteral("Voucher");
        fmMain->EntryIDName = QStringLiteral("Entry");
        fmMain->EntryIDVisible = true;
        fmMain->AutoTransNum = false;
        SetAmountPrecision(QStringLiteral("2"));
        fmErrorDlg->close();
        ReportPreview::SetHookForTest([this](std::shared_ptr<const rpt::LaidOutDocument> d, bool modal) {
            documents.push_back(std::move(d));
            modalPreviews.push_back(modal);
        });
    }

    // Frees the report windows a run may have left (they hold queries on the
    // data module's connection), then the data module and the windows.
    void TearDown() override
    {
        ReportPreview::SetHookForTest({});
        delete fmGeneralReport;
        delete fmSummaryData;
        delete fmSummaryReport;
        delete fmTransList;
        delete fmAccountsReport;
        delete fmAccountValuesRep;
        delete fmMonthsReport;
        AppTest::TearDown();
    }

    // An entry: its title (TransTitles) and lines (Trans), written directly.
    void entry(int entryID, const QDateTime& time, int groupID, int type, int num, const QString& manualID,
               const std::vector<Line>& lines, int userID = ClerkID, const QString& title = QStringLiteral("title"),
               const QString& userName = QStringLiteral("poster"))
    {
        testdb::exec(conn,
                     QStringLiteral("insert into TransTitles (EntryID, Title, Num, ManualID, UserID, TransType, "
                                    "InsertionTime, TransTime, GroupID) values (:E, :Title, :Num, :M, :U, :T, "
                                    ":Time, :Time, :G)"),
                     {{QStringLiteral("E"), entryID}, {QStringLiteral("Title"), title}, {QStringLiteral("Num"), num},
                      {QStringLiteral("M"), manualID.isNull() ? QVariant(QMetaType::fromType<QString>())
                                                               : QVariant(manualID)},
                      {QStringLiteral("U"), userID}, {QStringLiteral("T"), type}, {QStringLiteral("Time"), time},
                      {QStringLiteral("G"), groupID ? QVariant(groupID) : QVariant(QMetaType::fromType<int>())}});
        for (const Line& l : lines)
            testdb::exec(conn,
                         QStringLiteral("insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, "
                                        "Details, UserName, TransType, InsertionTime) "
                                        "values (:ID, :Time, :A, :D, :C, :E, :Det, :UserName, :T, :Time)"),
                         {{QStringLiteral("ID"), l.transID}, {QStringLiteral("Time"), time},
                          {QStringLiteral("A"), l.accountID}, {QStringLiteral("D"), l.debit},
                          {QStringLiteral("C"), l.credit}, {QStringLiteral("E"), entryID},
                          {QStringLiteral("Det"), l.details ? QVariant(QString::fromUtf8(l.details))
                                                            : QVariant(QMetaType::fromType<QString>())},
                          {QStringLiteral("T"), type}, {QStringLiteral("UserName"), userName}});
    }

    static QDateTime when(int year, int month, int day, int hour = 10, int minute = 0)
    {
        return QDateTime(QDate(year, month, day), QTime(hour, minute));
    }

    // What a named item prints, in print order over every page.
    static QStringList texts(const rpt::LaidOutDocument& d, const QString& item, int page = -1)
    {
        QStringList out;
        for (const rpt::Primitive& p : d.ItemsNamed(item, page))
            out << p.String;
        return out;
    }

    static QString text(const rpt::LaidOutDocument& d, const QString& item)
    {
        const QStringList all = texts(d, item);
        return all.size() == 1 ? all.front() : QStringLiteral("<%1 printed %2 times>").arg(item).arg(all.size());
    }

    static QColor color(const rpt::LaidOutDocument& d, const QString& item)
    {
        const QList<rpt::Primitive> all = d.ItemsNamed(item);
        return all.isEmpty() ? QColor() : all.front().Color;
    }

    // The one primitive an item printed (the first when several).
    static rpt::Primitive printed(const rpt::LaidOutDocument& d, const QString& item)
    {
        const QList<rpt::Primitive> all = d.ItemsNamed(item);
        return all.isEmpty() ? rpt::Primitive() : all.front();
    }

    // The names of the bands placed on a page, in order.
    static QStringList bands(const rpt::LaidOutDocument& d, int page)
    {
        QStringList out;
        for (const rpt::PlacedBand& b : d.BandsOnPage(page))
            out << b.Name;
        return out;
    }

    // True when every band named Body on the page ends above the page footer
    // named Footer (nothing is cut by the page's end).
    static bool bodyAboveFooter(const rpt::LaidOutDocument& d, int page, const QString& Body, const QString& Footer)
    {
        double footerTop = -1;
        for (const rpt::PlacedBand& b : d.BandsOnPage(page))
            if (b.Name == Footer)
                footerTop = b.RectMm.top();
        // A footer that prints nothing is left out of the page: nothing to overlap.
        if (footerTop < 0)
            return true;
        for (const rpt::PlacedBand& b : d.BandsOnPage(page))
            if (b.Name == Body && b.RectMm.bottom() > footerTop + 1e-6)
                return false;
        return true;
    }

    // The balances summary's grid rows, their cells joined by '|' (the hidden id column left out).
    static QStringList grid(const TfmSummaryData* s)
    {
        QStringList rows;
        for (int r = 0; r < s->sgData->rowCount(); ++r) {
            QStringList cells;
            for (int c = 1; c < 6; ++c)
                cells << (s->sgData->item(r, c) ? s->sgData->item(r, c)->text() : QString());
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    // The clerk (user 500, login "clerk") in role "clerks" with Functions,
    // member of Groups (each made, posting allowed, named after its id).
    void addClerk(const QString& Functions, const QList<int>& Groups)
    {
        for (int g : Groups)
            testdb::exec(conn, QStringLiteral("insert into Groups (GroupID, GroupName, EntryAllowed) values (:G, :N, 1)"),
                         {{QStringLiteral("G"), g}, {QStringLiteral("N"), QStringLiteral("group %1").arg(g)}});
        testdb::addRole(conn, QStringLiteral("clerks"), Functions);
        testdb::addUser(conn, ClerkID, QStringLiteral("clerk"), QStringLiteral("The clerk"), QStringLiteral("clerks"));
        for (int g : Groups)
            testdb::exec(conn, QStringLiteral("insert into UserGroups (UserID, GroupID) values (:U, :G)"),
                         {{QStringLiteral("U"), ClerkID}, {QStringLiteral("G"), g}});
    }

    ScopedScriptedPrompts prompts;
    std::vector<std::shared_ptr<const rpt::LaidOutDocument>> documents;
    std::vector<bool> modalPreviews;
};
