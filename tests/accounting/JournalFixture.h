/*
 * Seeds a small chart, three users and a configuration on the test's own connection, then starts
 * the application's data module and windows on that data. Tests write through `conn`, while the
 * windows read through the shared transaction of `dmData`, so what one side writes reaches the
 * other only after a commit. The helpers that add entries and document links therefore commit the
 * first and then renew the second. Printed documents are not shown but gathered in a list for the
 * test to examine.
 */
#pragma once

// A database with users, groups and accounts for the journal windows, the
// windows they use (settings, error dialog, entry details, printed entry) and
// a way to write entries directly, so that a test controls every column of
// an entry: its type, author, group, times and numbers.

#include "AppPaths.h"
#include "AppTest.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "PostingOptions.h"
#include "ReportPreview.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"
#include "TdmData.h"
#include "TfmConfig.h"
#include "TfmErrorDlg.h"
#include "TfmMain.h"
#include "TfmTransDetails.h"
#include "TfmTransReport.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace journal_test {

using testdb::exec;
using testdb::scalar;

// One entry as written by a test; the defaults make a fresh manual entry of
// the clerk in group 10, between Cash (debit) and Bank (credit).
struct Entry
{
    QString Title = QStringLiteral("entry");
    // Fills the two default lines and also the TransValue of the title. It is not worked out from
    // Lines, so a test that gives its own lines sets Value as well if the two are to agree.
    double Value = 100;
    int Type = 1;
    // Stored only in the title, while UserName is stored only in the lines. Nothing here ties them
    // together, so an entry of another user needs both set.
    int UserID = 500;
    QString UserName = QStringLiteral("Clerk");
    QVariant GroupID = 10;            // invalid QVariant: NULL
    QDateTime TransTime;              // invalid: now
    QDateTime InsertionTime;          // invalid: now
    QVariant Num;                     // invalid: NULL
    // An empty string is stored as NULL.
    QString ManualID;
    // Lines: (AccountID, Debit, Credit, Details); empty: Cash/Bank of Value.
    struct Line { int AccountID; double Debit; double Credit; QString Details; };
    std::vector<Line> Lines;
    // When false, only the Trans rows are written, and Num, ManualID, UserID and GroupID are
    // stored nowhere.
    bool WithTitle = true;
};

} // namespace journal_test

class JournalFixture : public AppTest
{
protected:
    // These ids repeat the literals in the inserts of SetUp and the defaults of Entry; a change to
    // one needs the same change in the others.
    static constexpr int ClerkID = 500;
    static constexpr int OtherID = 501;
    static constexpr int ReaderID = 502;
    static constexpr int CashID = 1;
    static constexpr int BankID = 2;
    static constexpr int SalesID = 3;

    const QDateTime OpenDate{QDate(2018, 1, 1), QTime(0, 0)};

    // The engine of the fixture's database: the embedded one unless a test
    // says otherwise (and skips itself where no server is configured).
    virtual TestDatabase::Mode mode() const { return TestDatabase::Mode::Embedded; }

    void SetUp() override
    {
        using journal_test::exec;
        openDatabase(mode());
        usePrivatePaths();
        // All three users belong to group 10 and none to group 20, so an entry with GroupID 20
        // lies outside the groups of whoever is logged in. Account 9 is the parent of the three
        // accounts that have constants.
        execAll({
            "insert into Roles (RoleName, Functions) values ('poster', 'acc')",
            "insert into Roles (RoleName, Functions) values ('reader', 'accrdr')",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'Main group', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (20, 'Branch office', 1)",
            "insert into Users (UserID, Login, FullName, Role) values (500, 'Clerk', 'The clerk', 'poster')",
            "insert into Users (UserID, Login, FullName, Role) values (501, 'Other', 'Another clerk', 'poster')",
            "insert into Users (UserID, Login, FullName, Role) values (502, 'Reader', 'Reads only', 'reader')",
            "insert into UserGroups (UserID, GroupID) values (500, 10)",
            "insert into UserGroups (UserID, GroupID) values (501, 10)",
            "insert into UserGroups (UserID, GroupID) values (502, 10)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (9, 0, 'Assets', 1, '1', 2)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (1, 9, 'Cash', 1, '11', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (2, 9, 'Bank', 1, '12', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (3, 9, 'Sales', 1, '13', 1)",
        });
        // Whatever rows Config already holds go first, so that the opening date written next is
        // the only one there.
        exec(conn, QStringLiteral("delete from Config"));
        testdb::addConfig(conn, OpenDate);
        // The rows must be committed before connectData, since another transaction cannot see
        // uncommitted ones.
        conn->transaction()->commit();

        connectData();
        createSettingsWindows();
        // Needs the settings windows created just before, because login writes into fmMain,
        // fmConfig and fmErrorDlg.
        login(ClerkID, QStringLiteral("Clerk"), QStringLiteral("poster"));
        fmTransReport = new TfmTransReport();
        fmTransDetails = new TfmTransDetails();
        // The hook holds a pointer to this fixture, so TearDown must remove it before the object
        // goes away.
        ReportPreview::SetHookForTest([this](std::shared_ptr<const rpt::LaidOutDocument> d, bool) {
            previews.push_back(std::move(d));
        });
    }

    void TearDown() override
    {
        ReportPreview::SetHookForTest({});
        delete fmTransDetails;
        fmTransDetails = nullptr;
        delete fmTransReport;
        fmTransReport = nullptr;
        AppTest::TearDown();
    }

    // May be called again to change the user in the middle of a test. It puts every setting below
    // back to its fixture value, so a test that wants another value sets it after the login.
    void login(int userID, const QString& name, const QString& role)
    {
        loginAs(userID, name, role);
        fmMain->AllowedHours = 24;
        fmMain->AutoTransNum = true;
        fmMain->EntryIDVisible = true;
        fmMain->NumName = QStringLiteral("Voucher");
        fmMain->EntryIDName = QStringLiteral("Serial");
        fmMain->Precision = QStringLiteral("2");
        // The opening date is kept in two places besides the Config table, and both must hold the
        // same day as the stored one.
        CurrentPostingOptions().OpenDate = OpenDate;
        fmConfig->OpenDate = OpenDate;
        fmErrorDlg->close();
    }

    // Writes an entry and commits it; its EntryID comes from the entry
    // number generator, as a posting's would.
    int addEntry(const journal_test::Entry& e)
    {
        using journal_test::exec;
        // A generator step is not undone by a rollback and not handed out twice, so entries posted
        // later by the application through the same generator get other numbers.
        const int entryID =
            journal_test::scalar(conn, QStringLiteral("select gen_id(EntryIDGen, 1) from rdb$database")).toInt();
        // Read once, so that all rows of the entry carry the same moment, and TransTime equals
        // InsertionTime when neither is given.
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime transTime = e.TransTime.isValid() ? e.TransTime : now;
        const QDateTime insertionTime = e.InsertionTime.isValid() ? e.InsertionTime : now;
        std::vector<journal_test::Entry::Line> lines = e.Lines;
        // With the defaults this gives account 1 a debit of 100 and account 2 a credit of 100,
        // both with the details "entry". Lines given by the test are written as they are, without
        // a check that debits equal credits.
        if (lines.empty())
            lines = {{CashID, e.Value, 0, e.Title}, {BankID, 0, e.Value, e.Title}};
        for (const auto& l : lines)
            exec(conn, QStringLiteral("insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, "
                                      "UserName, TransType, InsertionTime) values (:TransTime, :AccountID, :Debit, "
                                      ":Credit, :EntryID, :Details, :UserName, :TransType, :InsertionTime)"),
                 {{QStringLiteral("TransTime"), transTime}, {QStringLiteral("AccountID"), l.AccountID},
                  {QStringLiteral("Debit"), l.Debit}, {QStringLiteral("Credit"), l.Credit},
                  {QStringLiteral("EntryID"), entryID}, {QStringLiteral("Details"), l.Details},
                  {QStringLiteral("UserName"), e.UserName}, {QStringLiteral("TransType"), e.Type},
                  {QStringLiteral("InsertionTime"), insertionTime}});
        if (e.WithTitle)
            exec(conn, QStringLiteral("insert into TransTitles (EntryID, Title, Num, ManualID, UserID, TransType, "
                                      "InsertionTime, TransTime, TransValue, GroupID) values (:EntryID, :Title, :Num, "
                                      ":ManualID, :UserID, :TransType, :InsertionTime, :TransTime, :TransValue, :GroupID)"),
                 {{QStringLiteral("EntryID"), entryID}, {QStringLiteral("Title"), e.Title},
                  {QStringLiteral("Num"), e.Num}, {QStringLiteral("ManualID"), e.ManualID.isEmpty() ? QVariant() : e.ManualID},
                  {QStringLiteral("UserID"), e.UserID}, {QStringLiteral("TransType"), e.Type},
                  {QStringLiteral("InsertionTime"), insertionTime}, {QStringLiteral("TransTime"), transTime},
                  {QStringLiteral("TransValue"), e.Value}, {QStringLiteral("GroupID"), e.GroupID}});
        // This commit comes before the one of dmData; in the other order the renewed snapshot
        // could start too early and miss the entry.
        conn->transaction()->commit();
        // The shared transaction is a snapshot: a fresh one sees the entry.
        dmData->Commit();
        return entryID;
    }

    // Commits on the test's connection only. The shared transaction is renewed by linkDocument,
    // which usually follows with the id returned here.
    int addDocument(const QString& title, const QString& fileName, const QByteArray& contents)
    {
        // Numbers come from a counter of the fixture, not from the database: the first document of
        // a test is 1, the next 2.
        const int id = ++lastDocumentID;
        journal_test::exec(conn, QStringLiteral("insert into Documents (DocumentID, Title, FileName, Contents) "
                                                "values (:ID, :Title, :FileName, :Contents)"),
                           {{QStringLiteral("ID"), id}, {QStringLiteral("Title"), title},
                            {QStringLiteral("FileName"), fileName}, {QStringLiteral("Contents"), contents}});
        conn->transaction()->commit();
        return id;
    }

    void linkDocument(int entryID, int documentID)
    {
        journal_test::exec(conn, QStringLiteral("insert into TransDocuments (EntryID, DocumentID) values (:E, :D)"),
                           {{QStringLiteral("E"), entryID}, {QStringLiteral("D"), documentID}});
        conn->transaction()->commit();
        // Also commits whatever the application has pending in the shared transaction.
        dmData->Commit();
    }

    // Rows of a query as text, read from the test's own connection.
    QStringList rows(const QString& sql, const QVariantMap& params = {})
    {
        // Ends any older transaction of the test's connection, so the query sees what the
        // application has committed since. Work the application has not committed stays invisible.
        conn->transaction()->commit();
        const QStringList result = testdb::rows(conn, sql, params);
        // Leaves no read transaction open that would keep an old view of the data.
        conn->transaction()->commit();
        return result;
    }

    // Everything an entry consists of: lines, title, document links.
    QStringList entryRows(int entryID)
    {
        const QVariantMap p{{QStringLiteral("E"), entryID}};
        // Lines come first, then the title, then the links; a default entry without documents
        // gives three rows, and a fully deleted one an empty list. Times, numbers, author and
        // group are not selected, so a change to them does not show when two results are compared.
        return rows(QStringLiteral("select AccountID, Debit, Credit, Details from Trans where EntryID = :E order by TransID"), p)
               + rows(QStringLiteral("select Title, TransType from TransTitles where EntryID = :E"), p)
               + rows(QStringLiteral("select DocumentID from TransDocuments where EntryID = :E"), p);
    }

    // Grows with each preview during a test and is not emptied here; the shared pointers keep the
    // documents alive after their windows close.
    std::vector<std::shared_ptr<const rpt::LaidOutDocument>> previews;
    int lastDocumentID = 0;
};
