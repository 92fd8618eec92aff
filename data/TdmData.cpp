/*
 * Owns the main, administrator and attachments connections with the queries on them, and handles
 * users, passwords and the installation's client id. The constructor only sets up connections and
 * statements; SetDatabase must name the database before the main and administrator connections can
 * be used. Queries on the main connection share SQLTransaction1, so a commit or rollback in one
 * method also ends the pending work of the others. sqGeneral is a shared scratch query, which each
 * method closes and clears before use. User maintenance catches exceptions and returns false or
 * -1.
 */
#include "TdmData.h"
#include "AccountHolders.h"

#include "TdmDataShared.h"
#include "TextCut.h"

#include "ColumnLengths.h"
#include "ConnFile.h"
#include "ErrorText.h"
#include "PasswordDigest.h"
#include "FbConnection.h"
#include "FbError.h"
#include "Money.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "PostingOptions.h"
#include "TAccount.h"
#include "TUser.h"

#include <QRegularExpression>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>

using namespace TdmDataShared;

// The first TdmData made sets this, and only that object's destructor resets it; a later instance
// does not take its place.
TdmData* dmData = nullptr;

namespace {

// Texts of the entry types 1, 2 and 3 (double, multi-line, vertical editor).
const QString EntryTypeDouble = QStringLiteral("مزدوج");
const QString EntryTypeMulti = QStringLiteral("متعدد");
const QString EntryTypeVertical = QStringLiteral("عمودي");

const QString ChangePasswordErrorTitle = QStringLiteral("خطأ أثناء تغيير كلمة المرور");
const QString ClientIDReadError = QStringLiteral("تعذرت قراءة رقم التثبيت من قاعدة البيانات:\n");

// A name that may stand in a statement as an identifier: a plain identifier
// (a Latin letter, then Latin letters, digits, _ and $, at most 31
// characters). It is emitted delimited, in the upper case in which the
// database stores a plain identifier.
bool isPlainIdentifier(const QString& name)
{
    // The anchored pattern must match the whole name, so "CLERK x" fails although it starts well.
    // One letter plus up to 30 more characters gives the limit of 31.
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z][A-Za-z0-9_$]{0,30}")));
    return plain.match(name).hasMatch();
}

// Quotes inside the name are not doubled here, so the name must have passed isPlainIdentifier
// first, which admits none. For example, clerk comes out as "CLERK" with its quotes.
QString delimitedIdentifier(const QString& name)
{
    return QLatin1Char('"') + name.toUpper() + QLatin1Char('"');
}

} // namespace

TdmData::TdmData(QObject* parent)
    : QObject(parent)
{
    // A text too long for its column is named as the windows name it.
    FbQuery::setFieldCaptions(FieldCaption);
    // Each query made here goes into m_queries, and the destructor frees them from that list; code
    // that holds such a pointer must not delete it.
    auto makeQuery = [this](FbConnection* conn, FbTransaction* trans) {
        auto* q = new FbQuery(conn, trans);
        m_queries.append(q);
        return q;
    };

    // Main connection and the shared transaction: snapshot, no wait,
    // read-write (the layer's defaults).
    IBConnection1 = new FbConnection(this);
    SQLTransaction1 = IBConnection1->transaction();
    // Another attachment may be to another database.
    connect(IBConnection1, &FbConnection::closing, this, [this] {
        // What was remembered from one attachment goes back to its empty values (false, -1, no
        // accounts), so that it is not applied to the next.
        m_linesNameOpenKey = false;
        m_linesNameViewClass = false;
        m_viewClassTriedFor = -1;
        m_seenEntryID = -1;
        m_seenAccounts.clear();
    });

    sqAddAccount = makeQuery(IBConnection1, SQLTransaction1);

    sqAddTrans = makeQuery(IBConnection1, SQLTransaction1);
    sqAddTrans->setSql(QStringLiteral(
        "insert into TRANS (TransTime, ACCOUNTID, EntryID, CREDIT, DEBIT, DETAILS, UserName, "
        "TransType, InsertionTime, OpenAccountID) values (:TransTime, :ACCOUNTID, :EntryID, :CREDIT, :DEBIT, "
        ":DETAILS, :UserName, :TransType, :InsertionTime, :OpenAccountID)"));

    // The account look-ups of the calculated fields search this query, so a disabled account, or
    // one hidden from the user, shows an empty name there.
    sqAccounts = makeQuery(IBConnection1, SQLTransaction1);
    // The ledger's privacy rule: nothing below a private branch of a group the
    // user is not in.
    sqAccounts->setSql(TAccount::VisibleAccountsSql() + QStringLiteral(" and a.Enabled = 1 order by a.AccountID"));
    // Field names with their widths, as persistentFields and displayWidth hand them out; 0 stands
    // for no width given.
    m_fields.insert(sqAccounts, {
        {QStringLiteral("ACCOUNTID"), 0, true, true},
        {QStringLiteral("CODE"), 50},
        {QStringLiteral("PARENTACCOUNTID"), 0},
        {QStringLiteral("ACCOUNTNAME"), 100},
        {QStringLiteral("ENABLED"), 0},
        {QStringLiteral("DESCRIPTION"), 120},
        {QStringLiteral("ACCOUNTTYPE"), 0},
        {QStringLiteral("CREDITDEBITTYPE"), 1},
    });

    sqGeneral = makeQuery(IBConnection1, SQLTransaction1);

    sqDailyReport = makeQuery(IBConnection1, SQLTransaction1);
    // Firebird applies "first 20" after the ordering, so these are the 20 lines with the lowest
    // entry numbers, smaller debits first within an entry.
    sqDailyReport->setSql(QStringLiteral(
        "select first 20 t.TransID, t.TransTime, a.AccountName, t.Credit, t.Debit, t.EntryID, "
        "t.Details, t.UserName from Trans t inner join Accounts a on a.AccountID = t.AccountID "
        "order by t.EntryID, t.Debit"));

    sqEntryForms = makeQuery(IBConnection1, SQLTransaction1);
    // UserID must be set before opening. The inner join lists only forms whose group the user
    // belongs to, so a form without a group does not appear.
    sqEntryForms->setSql(QStringLiteral(
        "select ef.* from EntryForms ef inner join UserGroups ug on ug.GroupID = ef.GroupID "
        "where ug.UserID = :UserID order by ef.FormID"));
    sqEntryForms->setInsertSql(QStringLiteral(
        "insert into EntryForms (FormID, Title, DebitAccID, CreditAccID, DefaultDetail, GroupID, "
        "EntryType) values (:FormID, :Title, :DebitAccID, :CreditAccID, :DefaultDetail, :GroupID, "
        ":EntryType)"));
    // FormID is itself among the columns set, so the row is found through the separate OLD_FormID;
    // otherwise a changed number would look for a row that does not exist yet.
    sqEntryForms->setUpdateSql(QStringLiteral(
        "update EntryForms set FormID = :FormID, Title = :Title, DebitAccID = :DebitAccID, "
        "CreditAccID = :CreditAccID, DefaultDetail = :DefaultDetail, GroupID = :GroupID, "
        "EntryType = :EntryType where FormID = :OLD_FormID"));
    sqEntryForms->setDeleteSql(QStringLiteral("delete from EntryForms where FormID = :OLD_FormID"));
    // The callbacks look names up in sqAccounts and sqGroups. Those two must be open when a form
    // row is read, or the account and group names come out empty.
    sqEntryForms->addCalculatedField(QStringLiteral("Debit_Account"),
                                     [this](const FbQuery& q) { return StringField1GetText(q); });
    sqEntryForms->addCalculatedField(QStringLiteral("Credit_Account"),
                                     [this](const FbQuery& q) { return StringField2GetText(q); });
    sqEntryForms->addCalculatedField(QStringLiteral("EntryName"),
                                     [this](const FbQuery& q) { return sqEntryFormsCalcFields(q); });
    sqEntryForms->addCalculatedField(QStringLiteral("GROUPNAME"),
                                     [this](const FbQuery& q) { return StringField4GetText(q); });
    m_fields.insert(sqEntryForms, {
        {QStringLiteral("FORMID"), 0},
        {QStringLiteral("TITLE"), 35},
        {QStringLiteral("Debit_Account"), 50},
        {QStringLiteral("Credit_Account"), 50},
        {QStringLiteral("DEFAULTDETAIL"), 50},
        {QStringLiteral("DEBITACCID"), 0, false},
        {QStringLiteral("CREDITACCID"), 0, false},
        {QStringLiteral("ENTRYTYPE"), 0, false},
        {QStringLiteral("EntryName"), 100},
        {QStringLiteral("GROUPNAME"), 50},
        {QStringLiteral("GROUPID"), 0, false},
    });

    sqEditAccounts = makeQuery(IBConnection1, SQLTransaction1);
    // Every account the user of :UserID may see (set by whoever opens it):
    // nothing below a private branch of another group.
    sqEditAccounts->setSql(TAccount::VisibleAccountsSql() + QStringLiteral(" order by a.AccountID"));
    sqEditAccounts->setInsertSql(QStringLiteral(
        "insert into Accounts (Code, AccountID, ParentAccountID, AccountName, Enabled, Description, "
        "CurrencyID, AccountType) values (:Code, :AccountID, :ParentAccountID, :AccountName, :Enabled, "
        ":Description, :CurrencyID, :AccountType)"));
    // AccountType and CurrencyID are written by the insert only; editing an existing account
    // leaves both as they are.
    sqEditAccounts->setUpdateSql(QStringLiteral(
        "update Accounts set ParentAccountID = :ParentAccountID, Code = :Code, "
        "AccountName = :AccountName, Enabled = :Enabled, Description = :Description "
        "where AccountID = :OLD_AccountID"));
    sqEditAccounts->setDeleteSql(QStringLiteral("delete from Accounts where AccountID = :OLD_AccountID"));
    // A new row: its id from AccountIDGen, a postable account at the top
    // level, enabled.
    sqEditAccounts->onNewRecord = [this](FbQuery& q) {
        // Borrows sqGeneral, so a row must not be added while other code is still reading from
        // that query. A generator value is not given back by a rollback: gaps in the account
        // numbers are normal.
        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral("select GEN_ID(AccountIDGen, 1) from RDB$Database"));
        sqGeneral->open();
        const int id = sqGeneral->field(0).asInteger();
        sqGeneral->close();
        q.setFieldValue(QStringLiteral("ACCOUNTID"), id);
        q.setFieldValue(QStringLiteral("ACCOUNTTYPE"), 1);
        q.setFieldValue(QStringLiteral("PARENTACCOUNTID"), 0);
        q.setFieldValue(QStringLiteral("ENABLED"), 1);
    };
    m_fields.insert(sqEditAccounts, {
        {QStringLiteral("ACCOUNTID"), 0, true, true},
        {QStringLiteral("CODE"), 50},
        {QStringLiteral("PARENTACCOUNTID"), 0},
        {QStringLiteral("ACCOUNTNAME"), 50},
        {QStringLiteral("ENABLED"), 0},
        {QStringLiteral("DESCRIPTION"), 120},
        {QStringLiteral("ACCOUNTTYPE"), 0},
    });

    // Administrator connection: same settings as the main one.
    ibcSuper = new FbConnection(this);

    sqReports = makeQuery(IBConnection1, SQLTransaction1);
    sqReports->setSql(QStringLiteral("select * from Reports order by ReportID"));
    sqReports->setInsertSql(QStringLiteral(
        "insert into Reports (ReportID, Title, IncludeDetails, IncludeDate, IncludeArchive, "
        "SearchText, GroupID) values (0, :Title, :IncludeDetails, :IncludeDate, :IncludeArchive, "
        ":SearchText, :GroupID)"));
    sqReports->setUpdateSql(QStringLiteral(
        "update Reports set Title = :Title, IncludeDetails = :IncludeDetails, "
        "IncludeDate = :IncludeDate, IncludeArchive = :IncludeArchive, SearchText = :SearchText, "
        "GroupID = :GroupID where ReportID = :OLD_ReportID"));
    sqReports->setDeleteSql(QStringLiteral("delete from Reports where ReportID = :OLD_ReportID"));
    // Passes row changes on to onReportsScrolled, through sqReportsAfterScroll.
    sqReports->afterScroll = [this](FbQuery& q) { sqReportsAfterScroll(q); };
    m_fields.insert(sqReports, {
        {QStringLiteral("REPORTID"), 0},
        {QStringLiteral("TITLE"), 50},
        {QStringLiteral("INCLUDEDETAILS"), 0},
        {QStringLiteral("INCLUDEDATE"), 0},
        {QStringLiteral("INCLUDEARCHIVE"), 0},
        {QStringLiteral("SEARCHTEXT"), 50},
    });

    sqReportAccounts = makeQuery(IBConnection1, SQLTransaction1);
    sqReportAccounts->setSql(
        QStringLiteral("select * from ReportAccounts where ReportID = :ReportID"));
    sqReportAccounts->setInsertSql(QStringLiteral(
        "insert into ReportAccounts (ReportID, AccountID) values (:ReportID, :AccountID)"));
    // A row is identified by both ids together, since a report has one row for each of its
    // accounts. No update statement is set for this query.
    sqReportAccounts->setDeleteSql(QStringLiteral(
        "delete from ReportAccounts where ReportID = :OLD_ReportID and AccountID = :OLD_AccountID"));
    sqReportAccounts->addCalculatedField(QStringLiteral("ACCOUNTNAME"),
                                         [this](const FbQuery& q) { return StringField3GetText(q); });
    sqReportAccounts->onNewRecord = [this](FbQuery& q) { sqReportAccountsAfterInsert(q); };
    m_fields.insert(sqReportAccounts, {
        {QStringLiteral("REPORTID"), 0, true, true},
        {QStringLiteral("ACCOUNTNAME"), 50},
        {QStringLiteral("ACCOUNTID"), 0, true, true},
    });

    sqGeneral2 = makeQuery(IBConnection1, SQLTransaction1);

    sqAccountsReport = makeQuery(IBConnection1, SQLTransaction1);
    sqAccountsReport->setSql(QStringLiteral("select * from Accounts order by AccountID"));

    sqBanks = makeQuery(IBConnection1, SQLTransaction1);
    sqBanks->setSql(QStringLiteral("select * from Banks order by BankID"));
    sqBanks->setInsertSql(QStringLiteral(
        "insert into Banks (BankID, BankName, AccountID, OrigAccountID, ReceivedAccountID, "
        "AccountNo, LocalAccountID) values (:BankID, :BankName, :AccountID, :OrigAccountID, "
        ":ReceivedAccountID, :AccountNo, :LocalAccountID)"));
    sqBanks->setUpdateSql(QStringLiteral(
        "update Banks set BankID = :BankID, BankName = :BankName, AccountID = :AccountID, "
        "OrigAccountID = :OrigAccountID, ReceivedAccountID = :ReceivedAccountID, "
        "AccountNo = :AccountNo, LocalAccountID = :LocalAccountID where BankID = :OLD_BankID"));
    sqBanks->setDeleteSql(QStringLiteral("delete from Banks where BankID = :OLD_BankID"));

    sqGroups = makeQuery(IBConnection1, SQLTransaction1);
    // UserID must be set before opening. This is the same membership rule as in sqEntryForms, so
    // with the same user the group name of a listed form can be found here.
    sqGroups->setSql(QStringLiteral(
        "select g.* from Groups g inner join UserGroups ug on ug.GroupID = g.GroupID "
        "where ug.UserID = :UserID"));

    // Separate from SQLTransaction1: DeleteUser commits or rolls back on it without touching
    // pending work on the main connection.
    stSuperTrans = ibcSuper->transaction();

    sqGeneralConn2 = makeQuery(ibcSuper, stSuperTrans);
    sqDate = makeQuery(IBConnection1, SQLTransaction1);

    // Attachments connection: the client library's default transaction
    // parameters (snapshot, waiting on lock conflicts, read-write).
    ibAttachments = new FbConnection(this);
    // A server that does not answer is given up on quickly: the attachments
    // are opened while the user waits on a window.
    ibAttachments->setConnectTimeout(AttachmentsConnectTimeout);
    // Here a statement waits for another transaction's lock, whereas the shared transaction of the
    // main connection reports the conflict at once.
    transAttachments = ibAttachments->transaction();
    transAttachments->setIsolation(FbTransaction::Isolation::Snapshot);
    transAttachments->setWait(true);

    if (!dmData)
        dmData = this;

    DataModuleCreate();
}

// The order matters: Account goes while its connection still exists, then pending work is
// discarded and the connections are closed, then the queries are freed, and the connections they
// were made on come last.
TdmData::~TdmData()
{
    DataModuleDestroy();
    DiscardAndDisconnect();
    // Statements belong to their attachments: free the queries first.
    while (!m_queries.isEmpty())
        delete m_queries.takeLast();
    delete ibAttachments;
    delete ibcSuper;
    delete IBConnection1;

    if (dmData == this)
        dmData = nullptr;
}

void TdmData::DiscardAndDisconnect()
{
    // Pending work is discarded, never committed.
    for (FbConnection* conn : {ibAttachments, ibcSuper, IBConnection1}) {
        // Rollback and close have a try block each, so a failed rollback does not keep the
        // connection open, and trouble with one connection does not stop the loop before the
        // others.
        try {
            conn->transaction()->rollback();
        } catch (...) {
        }
        try {
            conn->close();
        } catch (...) {
        }
    }
}

void TdmData::DataModuleCreate()
{
    Account = new TAccount(IBConnection1, SQLTransaction1);
}

void TdmData::DataModuleDestroy()
{
    // The pointer is cleared after the delete, so a second call would do nothing.
    delete Account;
    Account = nullptr;
}

// The time comes from the server's clock, not from the workstation's. The query runs in the shared
// transaction and has sqDate to itself, so sqGeneral is not disturbed. Exceptions reach the
// caller.
QDateTime TdmData::GetServerTime()
{
    sqDate->close();
    sqDate->setSql(QStringLiteral("select current_Timestamp from rdb$database"));
    sqDate->open();
    const QDateTime result = sqDate->field(0).asDateTime();
    sqDate->close();
    return result;
}

// Each connection is closed before it gets its new name and credentials, and this loop does not
// reopen it. The attachments connection is not part of this and needs its database set elsewhere.
void TdmData::SetDatabase(const QString& Database)
{
    for (FbConnection* c : {IBConnection1, ibcSuper}) {
        c->close();
        c->setDatabaseName(Database);
        LoadConnCredentials(c);
    }
}

// Opens the administrator connection on first need; when it is already open the call does nothing.
// A name of blanks only counts as not set. Failures are thrown, which is why DeleteUser and
// SetConfigClientID call it inside their try blocks.
void TdmData::OpenSuperConnection()
{
    if (ibcSuper->isOpen())
        return;
    if (ibcSuper->databaseName().trimmed().isEmpty())
        throw FbError(QStringLiteral("لم تُحدَّد قاعدة البيانات لاتصال المدير: يجب تسجيل الدخول أولاً"));
    ibcSuper->open();
}

// Without an active transaction nothing happens, and the two hooks do not run either. An exception
// from the commit goes to the caller and skips afterCommitForTest.
void TdmData::Commit()
{
    if (!SQLTransaction1->isActive())
        return;
    if (beforeCommitForTest)
        beforeCommitForTest();
    SQLTransaction1->commit();
    if (afterCommitForTest)
        afterCommitForTest();
}

// A query without an entry in m_fields, such as sqBanks as set up here, gives an empty list.
QList<TdmData::FieldInfo> TdmData::persistentFields(const FbQuery* dataSet) const
{
    return m_fields.value(dataSet);
}

// Names are compared without regard to case, so "code" finds CODE. 0 is returned for a field that
// is not listed as well as for one listed with width 0.
int TdmData::displayWidth(const FbQuery* dataSet, const QString& fieldName) const
{
    const auto fields = m_fields.value(dataSet);
    for (const FieldInfo& f : fields) {
        if (f.name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return f.size;
    }
    return 0;
}

// Text of resultField in the row of source whose keyField equals key; empty
// when source is closed, the key is NULL or no row matches. Moves the current
// row of source.
QVariant TdmData::lookupText(FbQuery* source, const QString& keyField, const QVariant& key,
                             const QString& resultField)
{
    if (!source->isOpen() || key.isNull())
        return QString();
    if (!source->locate(keyField, key))
        return QString();
    return source->field(resultField).asString();
}

// Reading this field moves the current row of sqAccounts, so a loop over sqAccounts must not read
// it and then rely on its own position. The same holds for the other look-ups on that query.
QVariant TdmData::StringField1GetText(const FbQuery& entryForm) const
{
    return lookupText(sqAccounts, QStringLiteral("ACCOUNTID"),
                      entryForm.value(QStringLiteral("DEBITACCID")), QStringLiteral("ACCOUNTNAME"));
}

QVariant TdmData::StringField2GetText(const FbQuery& entryForm) const
{
    return lookupText(sqAccounts, QStringLiteral("ACCOUNTID"),
                      entryForm.value(QStringLiteral("CREDITACCID")), QStringLiteral("ACCOUNTNAME"));
}

QVariant TdmData::StringField3GetText(const FbQuery& reportAccount) const
{
    return lookupText(sqAccounts, QStringLiteral("ACCOUNTID"),
                      reportAccount.value(QStringLiteral("ACCOUNTID")), QStringLiteral("ACCOUNTNAME"));
}

QVariant TdmData::StringField4GetText(const FbQuery& entryForm) const
{
    return lookupText(sqGroups, QStringLiteral("GROUPID"),
                      entryForm.value(QStringLiteral("GROUPID")), QStringLiteral("GROUPNAME"));
}

// NULL and numbers outside 1 to 3 give an empty text.
QVariant TdmData::sqEntryFormsCalcFields(const FbQuery& entryForm) const
{
    const FbField type = entryForm.field(QStringLiteral("ENTRYTYPE"));
    if (type.isNull())
        return QString();
    switch (type.asInteger()) {
    case 1:
        return EntryTypeDouble;
    case 2:
        return EntryTypeMulti;
    case 3:
        return EntryTypeVertical;
    default:
        return QString();
    }
}

// Ties a new account row to the report that is current in sqReports. When that query is closed or
// empty, REPORTID is left unset, so a report must be selected before accounts are added.
void TdmData::sqReportAccountsAfterInsert(FbQuery& reportAccounts)
{
    if (sqReports->isOpen() && !sqReports->isEmpty())
        reportAccounts.setFieldValue(QStringLiteral("REPORTID"),
                                     sqReports->value(QStringLiteral("REPORTID")));
}

void TdmData::sqReportsAfterScroll(FbQuery&)
{
    if (onReportsScrolled)
        onReportsScrolled();
}

// Returns -1 both when no login matches and when the read fails; the text that tells them apart
// stays with the temporary TUser and is not copied to LastError here.
int TdmData::GetUserIDByLogin(const QString& Login)
{
    TUser user(IBConnection1, SQLTransaction1);
    return user.GetUserIDByLogin(Login);
}

// Updates the user whose login matches, ignoring surrounding blanks and ASCII case, or inserts a
// new one. An existing user keeps login and password, and Password is then ignored. The commit
// takes along whatever else is pending in the shared transaction. Returns the UserID, or -1 on
// failure.
int TdmData::SaveUser(const QString& Login, const QString& FullName, const QString& Password,
                      const QString& Role, int CashAccID)
{
    try {
        sqGeneral->close();
        sqGeneral->clearParams();
        // Thrown rather than returned, so that a refused input takes the same path through
        // failWrite as a database error.
        if (Login.trimmed().isEmpty())
            throw std::invalid_argument("اسم الدخول فارغ");
        sqGeneral->setSql(QStringLiteral("select UserID from Users where Lower(Trim(Login)) = :Login"));
        sqGeneral->setParam(QStringLiteral("Login"), TUser::LowerLogin(Login.trimmed()));
        sqGeneral->open();
        int userID;
        if (!sqGeneral->isEmpty()) {
            userID = sqGeneral->field(QStringLiteral("UserID")).asInteger();
            sqGeneral->close();
            sqGeneral->clearParams();
            sqGeneral->setSql(QStringLiteral("update Users set FullName = :FullName, Role = :Role, "
                                             "CashAccID = :CashAccID where UserID = :UserID"));
            sqGeneral->setParam(QStringLiteral("FullName"), FullName);
            sqGeneral->setParam(QStringLiteral("Role"), Role);
            sqGeneral->setParam(QStringLiteral("CashAccID"), AccountHolders::AccountOrNull(CashAccID));
            sqGeneral->setParam(QStringLiteral("UserID"), userID);
            sqGeneral->execSql();
        } else {
            sqGeneral->close();
            // Checked only for a new user, and before the generator is used, so a refused call
            // draws no number.
            if (Password.isEmpty())
                throw std::invalid_argument("كلمة المرور فارغة");
            const QString digest = PasswordDigest::make(Password);
            sqGeneral->clearParams();
            sqGeneral->setSql(QStringLiteral("select GEN_ID(USERS_USERID_GEN, 1) from RDB$Database"));
            sqGeneral->open();
            // The id is fetched before the insert, so it can be returned without reading the new
            // row back.
            userID = sqGeneral->field(0).asInteger();
            sqGeneral->close();
            sqGeneral->setSql(QStringLiteral(
                "insert into Users (UserID, Login, FullName, Role, CashAccID, Password) "
                "values (:UserID, :Login, :FullName, :Role, :CashAccID, :Password)"));
            sqGeneral->setParam(QStringLiteral("UserID"), userID);
            sqGeneral->setParam(QStringLiteral("Login"), Login.trimmed());
            sqGeneral->setParam(QStringLiteral("FullName"), FullName);
            sqGeneral->setParam(QStringLiteral("Role"), Role);
            sqGeneral->setParam(QStringLiteral("CashAccID"), AccountHolders::AccountOrNull(CashAccID));
            sqGeneral->setParam(QStringLiteral("Password"), digest);
            sqGeneral->execSql();
        }
        SQLTransaction1->commit();
        return userID;
    } catch (const std::exception& e) {
        failWrite(*this, e);
        return -1;
    }
}

// False covers a wrong password, an unknown login, a NULL password and a failed read alike. The
// method neither commits nor rolls back, so its reads stay part of the shared transaction.
bool TdmData::CheckPassword(const QString& Login, const QString& Password)
{
    try {
        const int userID = GetUserIDByLogin(Login);
        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral("select Password from Users where UserID = :UserID"));
        sqGeneral->setParam(QStringLiteral("UserID"), userID);
        sqGeneral->open();
        bool result = false;
        if (!sqGeneral->isEmpty()) {
            const FbField stored = sqGeneral->field(QStringLiteral("Password"));
            // NULL is ruled out first, so a user without a stored password matches no input, not
            // even an empty one.
            result = !stored.isNull() && PasswordDigest::matches(stored.asString(), Password);
        }
        sqGeneral->close();
        return result;
    } catch (...) {
        sqGeneral->close();
        return false;
    }
}

bool TdmData::ChangePassword(const QString& Login, const QString& NewPassword)
{
    try {
        if (NewPassword.isEmpty())
            throw std::invalid_argument("كلمة المرور فارغة");
        const int userID = GetUserIDByLogin(Login);
        // The digest is made before the statement is prepared, and only the digest is bound; the
        // password itself does not reach the database.
        const QString digest = PasswordDigest::make(NewPassword);
        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral("update Users set Password = :Password where UserID = :UserID"));
        sqGeneral->setParam(QStringLiteral("Password"), digest);
        sqGeneral->setParam(QStringLiteral("UserID"), userID);
        sqGeneral->execSql();
        SQLTransaction1->commit();
        return true;
    } catch (const std::exception& e) {
        failWrite(*this, e);
        // Comes after failWrite because it shows LastError. The hook is optional, and the return
        // value reports the failure without it.
        if (onShowError)
            onShowError(QStringLiteral("login"), ChangePasswordErrorTitle, LastError, false);
        return false;
    }
}

// Replaces a stored digest that isCurrent rejects with a newly made one, provided that Password
// matches it. True only if a row was changed and committed; an unknown user, a digest already
// current, a password that does not match and a database error all give false.
bool TdmData::RenewPasswordDigest(int UserID, const QString& Password)
{
    try {
        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral("select Password from Users where UserID = :UserID"));
        sqGeneral->setParam(QStringLiteral("UserID"), UserID);
        sqGeneral->open();
        const QString stored = sqGeneral->isEmpty() ? QString() : sqGeneral->field(0).asString();
        sqGeneral->close();
        // Leaves before anything is written, so there is no commit on this path and the shared
        // transaction stays as it is.
        if (PasswordDigest::isCurrent(stored) || !PasswordDigest::matches(stored, Password))
            return false;
        // The condition on the old digest ties the update to the value just checked: if the row no
        // longer holds it, nothing matches, rowsAffected is 0 and the other password stays.
        sqGeneral->setSql(QStringLiteral("update Users set Password = :New where UserID = :UserID and Password = :Old"));
        sqGeneral->setParam(QStringLiteral("New"), PasswordDigest::make(Password));
        sqGeneral->setParam(QStringLiteral("UserID"), UserID);
        sqGeneral->setParam(QStringLiteral("Old"), stored);
        sqGeneral->execSql();
        // Taken before the commit, while the count still belongs to the statement just run.
        const bool renewed = sqGeneral->rowsAffected() == 1;
        SQLTransaction1->commit();
        return renewed;
    } catch (const std::exception& e) {
        failWrite(*this, e);
        return false;
    }
}

// Works on the administrator connection, where revoke and delete share stSuperTrans and are
// committed or undone together. Login is compared exactly as given, unlike in SaveUser. When no
// row matches, nothing is deleted and the result is still True.
bool TdmData::DeleteUser(const QString& Login)
{
    try {
        OpenSuperConnection();
        sqGeneralConn2->close();
        sqGeneralConn2->clearParams();
        sqGeneralConn2->setSql(QStringLiteral("select UserID, Role from Users where Login = :Login"));
        sqGeneralConn2->setParam(QStringLiteral("Login"), Login);
        sqGeneralConn2->open();
        if (!sqGeneralConn2->isEmpty()) {
            const int userID = sqGeneralConn2->field(QStringLiteral("UserID")).asInteger();
            const QString role = sqGeneralConn2->field(QStringLiteral("Role")).asString();
            sqGeneralConn2->close();
            // A user with an empty role has nothing to revoke and goes straight to the delete.
            if (!role.isEmpty()) {
                // Names cannot be parameters: only plain identifiers reach the
                // statement, delimited, so that they can name nothing else.
                if (isPlainIdentifier(role) && isPlainIdentifier(Login)) {
                    // Application roles live in table Roles; only a role that
                    // the database itself knows can have been granted.
                    sqGeneralConn2->clearParams();
                    // Undelimited role names are stored in upper case, and delimitedIdentifier
                    // emits the same form: "clerk" is looked up as CLERK and revoked as CLERK.
                    sqGeneralConn2->setSql(QStringLiteral(
                        "select 1 from RDB$ROLES where RDB$ROLE_NAME = :RoleName"));
                    sqGeneralConn2->setParam(QStringLiteral("RoleName"), role.toUpper());
                    sqGeneralConn2->open();
                    const bool sqlRole = !sqGeneralConn2->isEmpty();
                    sqGeneralConn2->close();
                    if (sqlRole) {
                        sqGeneralConn2->clearParams();
                        sqGeneralConn2->setSql(QStringLiteral("revoke ") + delimitedIdentifier(role)
                                               + QStringLiteral(" from user ") + delimitedIdentifier(Login));
                        sqGeneralConn2->execSql();
                    }
                } else {
                    // Not a failure: the delete below still runs and the method can return True
                    // with this text in LastError. If both names are unsuitable, the role is the
                    // one reported.
                    const QString bad = isPlainIdentifier(role) ? Login : role;
                    LastError = QStringLiteral("لم يُسحب الدور \"%1\" من المستخدم \"%2\": "
                                               "الاسم \"%3\" ليس معرّفاً بسيطاً (حروف لاتينية وأرقام "
                                               "و_ و$ تبدأ بحرف، حتى 31 حرفاً)")
                                    .arg(role, Login, bad);
                }
            }
            sqGeneralConn2->clearParams();
            sqGeneralConn2->setSql(QStringLiteral("delete from Users where UserID = :UserID"));
            sqGeneralConn2->setParam(QStringLiteral("UserID"), userID);
            sqGeneralConn2->execSql();
        }
        // Also closes the first select when it found no row, as that path has not closed it yet.
        sqGeneralConn2->close();
        stSuperTrans->commit();
        return true;
    } catch (const std::exception& e) {
        LastError = DeleteFailureText(e);
        sqGeneralConn2->close();
        stSuperTrans->rollbackQuietly();
        return false;
    }
}

// ---- Usage reports: the installation's client id ----

QString TdmData::ReadConfigClientID()
{
    // Read committed: an id stored a moment ago on the administrator
    // connection is seen even while an older snapshot is open elsewhere.
    FbTransaction transaction(IBConnection1);
    // Set before the query opens, because a Firebird transaction has its isolation fixed when it
    // starts.
    transaction.setIsolation(FbTransaction::Isolation::ReadCommitted);
    QString result;
    {
        // The inner block destroys the query before the commit, while the transaction it points to
        // still exists.
        FbQuery query(IBConnection1, &transaction);
        query.setSql(QStringLiteral("select ClientID from Config"));
        query.open();
        // A NULL id and an empty Config table both return an empty text; only a failed read
        // throws.
        if (!query.isEmpty() && !query.field(0).isNull())
            result = query.field(0).asString();
        query.close();
    }
    transaction.commit();
    return result;
}

// An empty result can mean that no id is stored or that the read failed. On failure LastError is
// set and, if the hook is there, the user sees a message.
QString TdmData::GetConfigClientID()
{
    try {
        return ReadConfigClientID();
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        if (onShowMessage)
            onShowMessage(ClientIDReadError + LastError);
        return QString();
    }
}

// Only a NULL id is filled in, so an id once stored is not overwritten. True is also returned when
// nothing was changed; a caller who needs the id in force has to read it back.
bool TdmData::SetConfigClientID(const QString& ClientID)
{
    try {
        OpenSuperConnection();
        // A transaction of its own, so the commit does not take along work pending in
        // stSuperTrans.
        FbTransaction transaction(ibcSuper);
        try {
            FbQuery query(ibcSuper, &transaction);
            query.setSql(QStringLiteral("update Config set ClientID = :ClientID where ClientID is null"));
            query.setParam(QStringLiteral("ClientID"), ClientID.trimmed());
            query.execSql();
        } catch (...) {
            // The rollback has to happen in here, where the transaction still exists; the rethrow
            // then lets the outer handler fill LastError.
            transaction.rollbackQuietly();
            throw;
        }
        transaction.commit();
        return true;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        return false;
    }
}

// ---- end of usage reports ----
