#include "TdmData.h"

#include "TextCut.h"

#include "ColumnLengths.h"
#include "ConnFile.h"
#include "ErrorText.h"
#include "PasswordDigest.h"
#include "FbConnection.h"
#include "FbError.h"
#include "IdLists.h"
#include "JournalPass.h"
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
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z][A-Za-z0-9_$]{0,30}")));
    return plain.match(name).hasMatch();
}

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
    auto makeQuery = [this](FbConnection* conn, FbTransaction* trans) {
        auto* q = new FbQuery(conn, trans);
        m_queries.append(q);
        return q;
    };

    // Main connection and the shared transaction: snapshot, no wait,
    // read-write (the layer's defaults).
    IBConnection1 = new FbConnection(this);
    SQLTransaction1 = IBConnection1->transaction();

    sqAddAccount = makeQuery(IBConnection1, SQLTransaction1);

    sqAddTrans = makeQuery(IBConnection1, SQLTransaction1);
    sqAddTrans->setSql(QStringLiteral(
        "insert into TRANS (TransTime, ACCOUNTID, EntryID, CREDIT, DEBIT, DETAILS, UserName, "
        "TransType, InsertionTime) values (:TransTime, :ACCOUNTID, :EntryID, :CREDIT, :DEBIT, "
        ":DETAILS, :UserName, :TransType, :InsertionTime)"));

    sqAccounts = makeQuery(IBConnection1, SQLTransaction1);
    // The ledger's privacy rule: nothing below a private branch of a group the
    // user is not in.
    sqAccounts->setSql(TAccount::VisibleAccountsSql() + QStringLiteral(" and a.Enabled = 1 order by a.AccountID"));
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
    sqDailyReport->setSql(QStringLiteral(
        "select first 20 t.TransID, t.TransTime, a.AccountName, t.Credit, t.Debit, t.EntryID, "
        "t.Details, t.UserName from Trans t inner join Accounts a on a.AccountID = t.AccountID "
        "order by t.EntryID, t.Debit"));

    sqEntryForms = makeQuery(IBConnection1, SQLTransaction1);
    sqEntryForms->setSql(QStringLiteral(
        "select ef.* from EntryForms ef inner join UserGroups ug on ug.GroupID = ef.GroupID "
        "where ug.UserID = :UserID order by ef.FormID"));
    sqEntryForms->setInsertSql(QStringLiteral(
        "insert into EntryForms (FormID, Title, DebitAccID, CreditAccID, DefaultDetail, GroupID, "
        "EntryType) values (:FormID, :Title, :DebitAccID, :CreditAccID, :DefaultDetail, :GroupID, "
        ":EntryType)"));
    sqEntryForms->setUpdateSql(QStringLiteral(
        "update EntryForms set FormID = :FormID, Title = :Title, DebitAccID = :DebitAccID, "
        "CreditAccID = :CreditAccID, DefaultDetail = :DefaultDetail, GroupID = :GroupID, "
        "EntryType = :EntryType where FormID = :OLD_FormID"));
    sqEntryForms->setDeleteSql(QStringLiteral("delete from EntryForms where FormID = :OLD_FormID"));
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
    sqEditAccounts->setSql(QStringLiteral("select * from Accounts order by AccountID"));
    sqEditAccounts->setInsertSql(QStringLiteral(
        "insert into Accounts (Code, AccountID, ParentAccountID, AccountName, Enabled, Description, "
        "CurrencyID, AccountType) values (:Code, :AccountID, :ParentAccountID, :AccountName, :Enabled, "
        ":Description, :CurrencyID, :AccountType)"));
    sqEditAccounts->setUpdateSql(QStringLiteral(
        "update Accounts set ParentAccountID = :ParentAccountID, Code = :Code, "
        "AccountName = :AccountName, Enabled = :Enabled, Description = :Description "
        "where AccountID = :OLD_AccountID"));
    sqEditAccounts->setDeleteSql(QStringLiteral("delete from Accounts where AccountID = :OLD_AccountID"));
    // A new row: its id from AccountIDGen, a postable account at the top
    // level, enabled.
    sqEditAccounts->onNewRecord = [this](FbQuery& q) {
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
    sqGroups->setSql(QStringLiteral(
        "select g.* from Groups g inner join UserGroups ug on ug.GroupID = g.GroupID "
        "where ug.UserID = :UserID"));

    stSuperTrans = ibcSuper->transaction();

    sqGeneralConn2 = makeQuery(ibcSuper, stSuperTrans);
    sqDate = makeQuery(IBConnection1, SQLTransaction1);

    // Attachments connection: the client library's default transaction
    // parameters (snapshot, waiting on lock conflicts, read-write).
    ibAttachments = new FbConnection(this);
    // A server that does not answer is given up on quickly: the attachments
    // are opened while the user waits on a window.
    ibAttachments->setConnectTimeout(AttachmentsConnectTimeout);
    transAttachments = ibAttachments->transaction();
    transAttachments->setIsolation(FbTransaction::Isolation::Snapshot);
    transAttachments->setWait(true);

    if (!dmData)
        dmData = this;

    DataModuleCreate();
}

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
    delete Account;
    Account = nullptr;
}

QDateTime TdmData::GetServerTime()
{
    sqDate->close();
    sqDate->setSql(QStringLiteral("select current_Timestamp from rdb$database"));
    sqDate->open();
    const QDateTime result = sqDate->field(0).asDateTime();
    sqDate->close();
    return result;
}

void TdmData::SetDatabase(const QString& Database)
{
    for (FbConnection* c : {IBConnection1, ibcSuper}) {
        c->close();
        c->setDatabaseName(Database);
        LoadConnCredentials(c);
    }
}

void TdmData::OpenSuperConnection()
{
    if (ibcSuper->isOpen())
        return;
    if (ibcSuper->databaseName().trimmed().isEmpty())
        throw FbError(QStringLiteral("لم تُحدَّد قاعدة البيانات لاتصال المدير: يجب تسجيل الدخول أولاً"));
    ibcSuper->open();
}

void TdmData::Commit()
{
    if (SQLTransaction1->isActive())
        SQLTransaction1->commit();
}

QList<TdmData::FieldInfo> TdmData::persistentFields(const FbQuery* dataSet) const
{
    return m_fields.value(dataSet);
}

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

int TdmData::GetUserIDByLogin(const QString& Login)
{
    TUser user(IBConnection1, SQLTransaction1);
    return user.GetUserIDByLogin(Login);
}

int TdmData::SaveUser(const QString& Login, const QString& FullName, const QString& Password,
                      const QString& Role, int CashAccID)
{
    try {
        sqGeneral->close();
        sqGeneral->clearParams();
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
            sqGeneral->setParam(QStringLiteral("CashAccID"), CashAccID);
            sqGeneral->setParam(QStringLiteral("UserID"), userID);
            sqGeneral->execSql();
        } else {
            sqGeneral->close();
            if (Password.isEmpty())
                throw std::invalid_argument("كلمة المرور فارغة");
            const QString digest = PasswordDigest::make(Password);
            sqGeneral->clearParams();
            sqGeneral->setSql(QStringLiteral("select GEN_ID(USERS_USERID_GEN, 1) from RDB$Database"));
            sqGeneral->open();
            userID = sqGeneral->field(0).asInteger();
            sqGeneral->close();
            sqGeneral->setSql(QStringLiteral(
                "insert into Users (UserID, Login, FullName, Role, CashAccID, Password) "
                "values (:UserID, :Login, :FullName, :Role, :CashAccID, :Password)"));
            sqGeneral->setParam(QStringLiteral("UserID"), userID);
            sqGeneral->setParam(QStringLiteral("Login"), Login.trimmed());
            sqGeneral->setParam(QStringLiteral("FullName"), FullName);
            sqGeneral->setParam(QStringLiteral("Role"), Role);
            sqGeneral->setParam(QStringLiteral("CashAccID"), CashAccID);
            sqGeneral->setParam(QStringLiteral("Password"), digest);
            sqGeneral->execSql();
        }
        SQLTransaction1->commit();
        return userID;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        sqGeneral->close();
        SQLTransaction1->rollbackQuietly();
        return -1;
    }
}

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
        LastError = ExceptionText(e);
        sqGeneral->close();
        SQLTransaction1->rollbackQuietly();
        if (onShowError)
            onShowError(QStringLiteral("login"), ChangePasswordErrorTitle, LastError, false);
        return false;
    }
}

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
        if (PasswordDigest::isCurrent(stored) || !PasswordDigest::matches(stored, Password))
            return false;
        sqGeneral->setSql(QStringLiteral("update Users set Password = :New where UserID = :UserID and Password = :Old"));
        sqGeneral->setParam(QStringLiteral("New"), PasswordDigest::make(Password));
        sqGeneral->setParam(QStringLiteral("UserID"), UserID);
        sqGeneral->setParam(QStringLiteral("Old"), stored);
        sqGeneral->execSql();
        const bool renewed = sqGeneral->rowsAffected() == 1;
        SQLTransaction1->commit();
        return renewed;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        sqGeneral->close();
        SQLTransaction1->rollbackQuietly();
        return false;
    }
}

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
            if (!role.isEmpty()) {
                // Names cannot be parameters: only plain identifiers reach the
                // statement, delimited, so that they can name nothing else.
                if (isPlainIdentifier(role) && isPlainIdentifier(Login)) {
                    // Application roles live in table Roles; only a role that
                    // the database itself knows can have been granted.
                    sqGeneralConn2->clearParams();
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
        sqGeneralConn2->close();
        stSuperTrans->commit();
        return true;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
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
    transaction.setIsolation(FbTransaction::Isolation::ReadCommitted);
    QString result;
    {
        FbQuery query(IBConnection1, &transaction);
        query.setSql(QStringLiteral("select ClientID from Config"));
        query.open();
        if (!query.isEmpty() && !query.field(0).isNull())
            result = query.field(0).asString();
        query.close();
    }
    transaction.commit();
    return result;
}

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

bool TdmData::SetConfigClientID(const QString& ClientID)
{
    try {
        OpenSuperConnection();
        FbTransaction transaction(ibcSuper);
        try {
            FbQuery query(ibcSuper, &transaction);
            query.setSql(QStringLiteral("update Config set ClientID = :ClientID where ClientID is null"));
            query.setParam(QStringLiteral("ClientID"), ClientID.trimmed());
            query.execSql();
        } catch (...) {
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

// ---- Journal posting protocol ----

namespace {

const QString NewEntryIDError = QStringLiteral("تعذر الحصول على رقم قيد جديد: ");
const QString CurrentEntryIDError = QStringLiteral("تعذرت قراءة رقم القيد الحالي: ");
const QString NewTransNumError = QStringLiteral("تعذر الحصول على رقم سند جديد: ");
const QString BranchLineBefore = QStringLiteral("لا يُمكن استخدام الفرع: ");
const QString BranchLineAfter = QStringLiteral(" كطرف في القيد المحاسبي ");
const QString LineDateClosed = QStringLiteral("المعاملات في هذا التاريخ مغلقة");
const QString LineError = QStringLiteral("حدث خطأ أثناء إضافة القيد :");
const QString TitleDateClosed = QStringLiteral("هذا التاريخ مغلق ");
const QString TitleError = QStringLiteral("خطأ أثناء إضافة عنوان القيد");
const QString EntryWithoutLines = QStringLiteral("لاتوجد مدخلات في القيد");
const QString EntryUnbalanced = QStringLiteral("قيمة الطرف الدائن غير مطابقة للطرف المدين");
const QString EntryWithoutNumber = QStringLiteral("لم يتم التحصل على رقم قيد جديد");
const QString BothSidesBefore = QStringLiteral("الحساب : ");
const QString BothSidesAfter = QStringLiteral(" موجود في الطرف الدائن والطرف المدين");
const QString EntryDateClosed = QStringLiteral("هذا التاريخ مغلق");
const QString EntryWithoutTitle = QStringLiteral("لا يوجد عنوان للقيد");
const QString AmountRefusedStart = QStringLiteral("المبلغ غير صالح: ");
const QString AmountRefusedAccount = QStringLiteral(" في الحساب: ");
const QString AmountRefusedLimit = QStringLiteral(" (لا يُحفظ بدقة إلا مبلغ أقل من %1 بدقة الوحدة الصغرى)");
const QString NoSuchGroup = QStringLiteral("المجموعة غير موجودة: ");
const QString LineDetailsField = QStringLiteral("تفاصيل الحركة");
// Characters of a refused text that a message quotes.
constexpr qsizetype QuotedLength = 40;

// A refused text as a message quotes it: its first few dozen characters,
// then an ellipsis when it is longer.
QString quoted(const QString& Text)
{
    if (Text.size() <= QuotedLength)
        return Text;
    return LeftWholeCharacters(Text, QuotedLength) + QChar(0x2026);
}

// More characters (code points) than a column of Limit holds.
bool tooLong(const QString& Text, qsizetype Limit)
{
    return Text.size() > Limit && Text.toUcs4().size() > Limit;
}

// Why a text that its column cannot hold is refused, naming the field.
QString lengthRefusal(const QString& Field, qsizetype Limit)
{
    return QStringLiteral("%1 أطول من %2 حرفاً").arg(Field).arg(Limit);
}

// The date part of a time in the program's short date form.
QString shortDate(const QDateTime& Time)
{
    return FormatDateTimePattern(QStringLiteral("yyyy-mm-dd"), Time);
}

// True when the settings close the day of Time (a line or title dated before
// the open date).
bool isBeforeOpenDate(const QDateTime& Time)
{
    const QDateTime& openDate = CurrentPostingOptions().OpenDate;
    return openDate.isValid() && openDate > Time;
}

// A line's amount in whole smallest units at Decimals. Nothing for an amount
// that is not a finite number, that reaches the bound where a double holds
// every unit (Money::UnitLimit: 2^46 at two decimals), or that the stored
// double would not give back to the unit: such a line could not be stored,
// summed or compared exactly.
std::optional<qint64> lineUnits(double Amount, int Decimals)
{
    return Money::AmountToUnits(Amount, Decimals);
}

// The units of an amount read back from the journal, as the database sums
// them; nothing for one that no posting could have written.
std::optional<qint64> storedLineUnits(double Stored, int Decimals)
{
    if (!std::isfinite(Stored))
        return std::nullopt;
    try {
        const qint64 units = Money::StoredUnits(Stored, Decimals);
        if (!Money::WithinLimit(units, Decimals))
            return std::nullopt;
        return units;
    } catch (const Money::Overflow&) {
        return std::nullopt;
    }
}

// Why lineUnits() refused Amount: the amount as typed (Typed, when given;
// otherwise the double written out) and, when given, its account.
QString amountRefusal(double Amount, int Decimals, const QString& AccountName = QString(),
                      const QString& Typed = QString())
{
    QString text = AmountRefusedStart;
    if (!Typed.trimmed().isEmpty())
        text += quoted(Typed.trimmed());
    else
        text += std::isfinite(Amount) && std::fabs(Amount) < 1e17 ? QString::number(Amount, 'f', Decimals)
                                                                  : QString::number(Amount, 'g', 17);
    if (!AccountName.isEmpty())
        text += AmountRefusedAccount + AccountName;
    return text + AmountRefusedLimit.arg(Money::FormatUnits(Money::UnitLimit(Decimals), Decimals, Decimals));
}

// ManualID without the blanks and control characters around it.
QString trimControls(const QString& Text)
{
    qsizetype begin = 0;
    qsizetype end = Text.size();
    while (begin < end && Text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && Text.at(end - 1).unicode() <= 32)
        --end;
    return Text.mid(begin, end - begin);
}

// A generator step: run, read, close.
int readGenerator(FbQuery* Query)
{
    Query->close();
    Query->open();
    const int value = Query->field(0).asInteger();
    Query->close();
    return value;
}

// Catalogue look-ups for the readers that work on databases of every schema
// age. Names are compared upper-cased.
bool catalogueHas(FbQuery* Query, const QString& Sql, const QVariantMap& Params)
{
    Query->close();
    Query->clearParams();
    Query->setSql(Sql);
    for (auto it = Params.begin(); it != Params.end(); ++it)
        Query->setParam(it.key(), it.value());
    Query->open();
    const bool found = !Query->isEmpty();
    Query->close();
    return found;
}

bool tableExists(FbQuery* Query, const QString& TableName)
{
    return catalogueHas(Query,
                        QStringLiteral("select rdb$relation_name from RDB$RELATIONS "
                                       "where rdb$relation_name = :TableName"),
                        {{QStringLiteral("TableName"), TableName.toUpper()}});
}

bool fieldExists(FbQuery* Query, const QString& FieldName, const QString& TableName)
{
    return catalogueHas(Query,
                        QStringLiteral("select rdb$Field_name from RDB$RELATION_FIELDS "
                                       "where Trim(rdb$field_name) = :FieldName "
                                       "and Trim(rdb$relation_Name) = :TableName"),
                        {{QStringLiteral("FieldName"), FieldName.toUpper()},
                         {QStringLiteral("TableName"), TableName.toUpper()}});
}

} // namespace

bool TdmData::FieldExists(const QString& FieldName, const QString& TableName)
{
    return fieldExists(sqGeneral, FieldName, TableName);
}

FbQuery* TdmData::postingQuery(FbQuery*& Slot, const QString& Sql)
{
    if (!Slot) {
        Slot = new FbQuery(IBConnection1, SQLTransaction1);
        Slot->setSql(Sql);
        m_queries.append(Slot);
    }
    return Slot;
}

int TdmData::GetNewEntryID()
{
    FbQuery* query = postingQuery(m_newEntryIDQuery,
                                  QStringLiteral("select GEN_ID(EntryIDGen, 1) from RDB$Database"));
    try {
        return readGenerator(query);
    } catch (const std::exception& e) {
        LastError = NewEntryIDError + ExceptionText(e);
        query->close();
        // Whatever the caller wrote for this entry (a stored document) must
        // not wait for somebody else's commit.
        SQLTransaction1->rollbackQuietly();
        return -1;
    }
}

int TdmData::GetCurrentEntryID()
{
    try {
        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral("select GEN_ID(EntryIDGen, 0) from RDB$Database"));
        return readGenerator(sqGeneral);
    } catch (const std::exception& e) {
        LastError = CurrentEntryIDError + ExceptionText(e);
        sqGeneral->close();
        return -1;
    }
}

int TdmData::GetNewTransNum()
{
    FbQuery* query = postingQuery(m_newTransNumQuery,
                                  QStringLiteral("select GEN_ID(GenTransNum, 1) from RDB$Database"));
    try {
        return readGenerator(query);
    } catch (const std::exception& e) {
        LastError = NewTransNumError + ExceptionText(e);
        query->close();
        return -1;
    }
}

bool TdmData::AddTrans(int AccountID, int EntryID, int TransType, const QString& Details,
                       double Credit, double Debit, const QDateTime& TransTime)
{
    // A line is the hot path of every posting, so the usual case is one
    // statement: it inserts the line only when the account exists and is no
    // branch (TAccount::IsBranch: AccountType 2) and the line is not dated
    // before the open date. The server's time is read by the statement itself
    // for every line: the insertion time, and the line's time when none is
    // given. When nothing was inserted, the refusal is worked out below.
    FbQuery* line = postingQuery(m_addLineQuery, QStringLiteral(
        "insert into TRANS (TransTime, ACCOUNTID, EntryID, CREDIT, DEBIT, DETAILS, UserName, "
        "TransType, InsertionTime) "
        "select coalesce(cast(:TransTime as timestamp), current_timestamp), a.AccountID, "
        "cast(:EntryID as integer), cast(:CREDIT as double precision), "
        "cast(:DEBIT as double precision), cast(:DETAILS as varchar(200)), "
        "cast(:UserName as varchar(50)), cast(:TransType as smallint), current_timestamp "
        "from Accounts a where a.AccountID = :ACCOUNTID and a.AccountType is distinct from 2 "
        "and (cast(:OpenDate as timestamp) is null "
        "or coalesce(cast(:TransTime as timestamp), current_timestamp) >= cast(:OpenDate as timestamp))"));
    // Details the column cannot hold are refused here, never by the database.
    if (tooLong(Details, ColumnLengths::LineDetails)) {
        LastError = LineError + quoted(Details) + QLatin1Char('\n')
                    + lengthRefusal(LineDetailsField, ColumnLengths::LineDetails);
        SQLTransaction1->rollbackQuietly();
        return false;
    }
    // Each amount is stored at the amount precision, so that the entry check
    // compares what is stored and the journal balances exactly at it.
    const int decimals = PostingAmountDecimals();
    const std::optional<qint64> creditUnits = lineUnits(Credit, decimals);
    const std::optional<qint64> debitUnits = lineUnits(Debit, decimals);
    if (!creditUnits || !debitUnits) {
        QString accountName;
        try {
            accountName = Account->GetAccountTitle(AccountID);
        } catch (const std::exception&) {
        }
        if (accountName.isEmpty())
            accountName = QString::number(AccountID);
        LastError = LineError + quoted(Details) + QLatin1Char('\n')
                    + amountRefusal(creditUnits ? Debit : Credit, decimals, accountName);
        SQLTransaction1->rollbackQuietly();
        return false;
    }
    const double scale = std::pow(10.0, decimals);
    Credit = double(*creditUnits) / scale;   // a whole 0 is +0, never -0
    Debit = double(*debitUnits) / scale;
    try {
        const QDateTime& openDate = CurrentPostingOptions().OpenDate;
        line->setParam(QStringLiteral("ACCOUNTID"), AccountID);
        line->setParam(QStringLiteral("TransTime"), TransTime.isValid() ? QVariant(TransTime) : QVariant());
        line->setParam(QStringLiteral("OpenDate"), openDate.isValid() ? QVariant(openDate) : QVariant());
        line->setParam(QStringLiteral("EntryID"), EntryID);
        line->setParam(QStringLiteral("TransType"), TransType);
        line->setParam(QStringLiteral("CREDIT"), Credit);
        line->setParam(QStringLiteral("DEBIT"), Debit);
        line->setParam(QStringLiteral("DETAILS"), Details);
        line->setParam(QStringLiteral("UserName"), CurrentPostingOptions().LoginName);
        line->execSql();
        if (line->rowsAffected() == 1)
            return true;

        // Refused: a branch, a closed date, or an account that does not exist
        // (the plain insert then fails as the database says).
        if (Account->IsBranch(AccountID))
            throw FbError(BranchLineBefore + Account->GetAccountName(AccountID) + BranchLineAfter);
        const QDateTime now = GetServerTime();
        const QDateTime lineTime = TransTime.isValid() ? TransTime : now;
        if (isBeforeOpenDate(lineTime)) {
            LastError = LineDateClosed + shortDate(lineTime);
            SQLTransaction1->rollbackQuietly();
            return false;
        }
        sqAddTrans->setParam(QStringLiteral("ACCOUNTID"), AccountID);
        sqAddTrans->setParam(QStringLiteral("TransTime"), lineTime);
        sqAddTrans->setParam(QStringLiteral("InsertionTime"), now);
        sqAddTrans->setParam(QStringLiteral("EntryID"), EntryID);
        sqAddTrans->setParam(QStringLiteral("TransType"), TransType);
        sqAddTrans->setParam(QStringLiteral("CREDIT"), Credit);
        sqAddTrans->setParam(QStringLiteral("DEBIT"), Debit);
        sqAddTrans->setParam(QStringLiteral("DETAILS"), Details);
        sqAddTrans->setParam(QStringLiteral("UserName"), CurrentPostingOptions().LoginName);
        sqAddTrans->execSql();
        return true;
    } catch (const std::exception& e) {
        LastError = LineError + quoted(Details) + QLatin1Char('\n') + ExceptionText(e);
        SQLTransaction1->rollbackQuietly();
        return false;
    }
}

bool TdmData::AddTransTitle(int EntryID, int GroupID, const QString& Title, int TransType, int Num,
                            double TransValue, const QDateTime& TransTime, const QString& ManualID)
{
    FbQuery* query = postingQuery(m_addTitleQuery, QStringLiteral(
        "insert into TRANSTITLES (ENTRYID, TITLE, Num, ManualID, UserID, TransType, "
        "InsertionTime, TransTime, TransValue, GroupID) "
        "select cast(:ENTRYID as integer), cast(:TITLE as varchar(500)), cast(:Num as integer), "
        "cast(:ManualID as varchar(20)), cast(:UserID as integer), cast(:TransType as smallint), "
        "current_timestamp, cast(:TransTime as timestamp), cast(:TransValue as double precision), "
        "cast(:GroupID as integer) from RDB$Database "
        // A positive group must exist: an entry of no group is listed nowhere.
        "where coalesce(cast(:GroupID as integer), 0) <= 0 "
        "or exists (select 1 from Groups g where g.GroupID = cast(:GroupID as integer))"));
    // The entry's amount (-1: none) is held to the bounds of a line's, before
    // a voucher number is drawn.
    const int decimals = PostingAmountDecimals();
    if (TransValue != -1 && !lineUnits(TransValue, decimals)) {
        LastError = TitleError + QLatin1Char('\n') + amountRefusal(TransValue, decimals);
        SQLTransaction1->rollbackQuietly();
        return false;
    }
    // Texts the columns cannot hold are refused before a voucher number is
    // drawn, so that the refusal leaves no gap in the numbers.
    const QString manualID = trimControls(ManualID);
    for (auto [text, limit, field] : {std::tuple{&Title, ColumnLengths::EntryTitle, QStringLiteral("عنوان القيد")},
                                      std::tuple{&manualID, ColumnLengths::ManualID, QStringLiteral("رقم السند")}}) {
        if (tooLong(*text, limit)) {
            LastError = TitleError + QLatin1Char('\n') + lengthRefusal(field, limit) + QStringLiteral(": ") + quoted(*text);
            SQLTransaction1->rollbackQuietly();
            return false;
        }
    }
    try {
        // A voucher number that cannot be had is stored as -1; its text stays
        // in LastError.
        QDateTime titleTime = TransTime;
        if (Num == 0 && !titleTime.isValid()) {
            // Both in one read: the next voucher number and the server's time.
            FbQuery* numAndTime = postingQuery(m_numAndTimeQuery, QStringLiteral(
                "select GEN_ID(GenTransNum, 1), current_timestamp from RDB$Database"));
            try {
                numAndTime->close();
                numAndTime->open();
                Num = numAndTime->field(0).asInteger();
                titleTime = numAndTime->field(1).asDateTime();
                numAndTime->close();
            } catch (const std::exception& e) {
                numAndTime->close();
                LastError = NewTransNumError + ExceptionText(e);
                Num = -1;
            }
        } else if (Num == 0) {
            Num = GetNewTransNum();
        }
        if (!titleTime.isValid())
            titleTime = GetServerTime();
        if (isBeforeOpenDate(titleTime)) {
            LastError = TitleDateClosed + shortDate(titleTime);
            SQLTransaction1->rollbackQuietly();
            return false;
        }
        query->setParam(QStringLiteral("ENTRYID"), EntryID);
        query->setParam(QStringLiteral("TITLE"), Title);
        query->setParam(QStringLiteral("Num"), Num);
        query->setParam(QStringLiteral("ManualID"), manualID);
        query->setParam(QStringLiteral("UserID"), CurrentPostingOptions().UserID);
        query->setParam(QStringLiteral("TransType"), TransType);
        query->setParam(QStringLiteral("TransTime"), titleTime);
        query->setParam(QStringLiteral("TransValue"),
                        TransValue == -1 ? QVariant() : QVariant(TransValue));
        query->setParam(QStringLiteral("GroupID"), GroupID == -1 ? QVariant() : QVariant(GroupID));
        query->execSql();
        if (query->rowsAffected() != 1) {
            LastError = TitleError + QLatin1Char('\n') + NoSuchGroup + QString::number(GroupID);
            SQLTransaction1->rollbackQuietly();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        LastError = TitleError + QLatin1Char('\n') + ExceptionText(e);
        query->close();
        SQLTransaction1->rollbackQuietly();
        return false;
    }
}

bool TdmData::CheckEntry(int EntryID, bool Commit)
{
    // The lines themselves, each with its entry's title when there is one;
    // an entry has a handful, summed per account here.
    FbQuery* query = postingQuery(m_checkEntryQuery, QStringLiteral(
        "select t.AccountID, t.Debit, t.Credit, tt.EntryID from Trans t "
        "left join TransTitles tt on tt.EntryID = t.EntryID where t.EntryID = :EntryID"));
    try {
        query->close();
        query->setParam(QStringLiteral("EntryID"), EntryID);
        query->open();

        // Per account, in the order of the first line on it: the debit sum
        // and the credit sum. The totals are kept in whole smallest units of
        // the stored amounts, so that they compare exactly.
        struct AccountSums {
            int accountID;
            double debit;
            double credit;
        };
        QList<AccountSums> accounts;
        const int decimals = PostingAmountDecimals();
        qint64 totalDebit = 0;
        qint64 totalCredit = 0;
        bool hasTitle = false;
        QString refusedAmount;
        for (query->first(); !query->eof(); query->next()) {
            const int accountID = query->field(0).asInteger();
            const double debit = query->field(1).asDouble();
            const double credit = query->field(2).asDouble();
            hasTitle = hasTitle || !query->field(3).isNull();
            const std::optional<qint64> debitUnits = storedLineUnits(debit, decimals);
            const std::optional<qint64> creditUnits = storedLineUnits(credit, decimals);
            if (!debitUnits || !creditUnits) {
                // Not written by AddTrans: an amount that cannot be summed.
                if (refusedAmount.isEmpty())
                    refusedAmount = amountRefusal(debitUnits ? credit : debit, decimals);
                continue;
            }
            Money::Add(totalDebit, *debitUnits);
            Money::Add(totalCredit, *creditUnits);
            auto it = std::find_if(accounts.begin(), accounts.end(),
                                   [accountID](const AccountSums& a) { return a.accountID == accountID; });
            if (it == accounts.end()) {
                accounts.append({accountID, debit, credit});
            } else {
                it->debit += debit;
                it->credit += credit;
            }
        }
        const bool hasLines = !query->isEmpty();
        query->close();

        bool valid = true;
        if (!hasLines) {
            valid = false;
            LastError = EntryWithoutLines;
        }
        if (valid && !refusedAmount.isEmpty()) {
            valid = false;
            LastError = refusedAmount;
        }
        if (valid && totalCredit != totalDebit) {
            valid = false;
            LastError = EntryUnbalanced + QLatin1Char('\n') + Money::FormatUnits(totalCredit, decimals, 5)
                        + QLatin1Char(' ') + Money::FormatUnits(totalDebit, decimals, 5);
        }
        if (valid && EntryID == -1) {
            valid = false;
            LastError = EntryWithoutNumber;
        }
        if (valid && !hasTitle) {
            valid = false;
            LastError = EntryWithoutTitle;
        }
        if (valid) {
            // Sums that round (halves to even) to a whole number other than 0
            // on both sides; a few piastres on one side pass. A line whose
            // account row is gone counts in the totals but is not examined.
            for (const AccountSums& a : std::as_const(accounts)) {
                if (std::nearbyint(a.debit) == 0 || std::nearbyint(a.credit) == 0)
                    continue;
                sqGeneral->close();
                sqGeneral->clearParams();
                sqGeneral->setSql(QStringLiteral(
                    "select AccountName from Accounts where AccountID = :AccountID"));
                sqGeneral->setParam(QStringLiteral("AccountID"), a.accountID);
                sqGeneral->open();
                const bool exists = !sqGeneral->isEmpty();
                const QString name = exists ? sqGeneral->field(0).asString() : QString();
                sqGeneral->close();
                if (exists) {
                    valid = false;
                    LastError = BothSidesBefore + name + BothSidesAfter;
                    break;
                }
            }
        }

        if (!valid)
            SQLTransaction1->rollback();
        else if (Commit)
            this->Commit();
        return valid;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        query->close();
        sqGeneral->close();
        SQLTransaction1->rollbackQuietly();
        return false;
    }
}

QString TdmData::LineAmountRefusal(double Amount, const QString& Typed, const QString& AccountName)
{
    const int decimals = PostingAmountDecimals();
    return lineUnits(Amount, decimals) ? QString() : amountRefusal(Amount, decimals, AccountName, Typed);
}

QString TdmData::WithoutPasswords(const QString& Text) const
{
    QStringList secrets;
    for (const FbConnection* c : {IBConnection1, ibcSuper, ibAttachments}) {
        if (c != nullptr && !c->password().isEmpty())
            secrets << c->password();
    }
    // The longest first, so that one password inside another leaves no
    // piece of the longer one behind.
    std::sort(secrets.begin(), secrets.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QString text = Text;
    for (const QString& secret : std::as_const(secrets))
        text.replace(secret, QStringLiteral("***"));
    return text;
}

QString TdmData::EntryGoneText()
{
    return QStringLiteral("لم يعد هذا القيد موجوداً، فقد حذفه مستخدم آخر");
}

bool TdmData::DeleteEntry(int EntryID)
{
    try {
        QDateTime transTime, insertionTime;
        if (GetEntryTimes(EntryID, transTime, insertionTime) && isBeforeOpenDate(transTime)) {
            LastError = EntryDateClosed;
            SQLTransaction1->rollbackQuietly();
            return false;
        }
        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral("delete from Trans where EntryID = :EntryID"));
        sqGeneral->setParam(QStringLiteral("EntryID"), EntryID);
        sqGeneral->execSql();
        qint64 deleted = sqGeneral->rowsAffected();
        sqGeneral->setSql(QStringLiteral("delete from TransTitles where EntryID = :EntryID"));
        sqGeneral->setParam(QStringLiteral("EntryID"), EntryID);
        sqGeneral->execSql();
        deleted += sqGeneral->rowsAffected();
        // Nothing deleted: another user removed the entry meanwhile, and a
        // caller that re-posts it must not bring it back.
        if (deleted == 0) {
            LastError = EntryGoneText();
            SQLTransaction1->rollbackQuietly();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        sqGeneral->close();
        // Lines deleted without their title must not reach a commit.
        SQLTransaction1->rollbackQuietly();
        return false;
    }
}

double TdmData::GetEntryCredit(int EntryID)
{
    sqGeneral->close();
    sqGeneral->clearParams();
    const int decimals = PostingAmountDecimals();
    sqGeneral->setSql(QStringLiteral("select ") + Money::SumUnitsSql(QStringLiteral("Credit"), decimals)
                      + QStringLiteral(" from Trans where EntryID = :EntryID"));
    sqGeneral->setParam(QStringLiteral("EntryID"), EntryID);
    sqGeneral->open();
    const double result = sqGeneral->isEmpty() ? -1.0
                          : sqGeneral->field(0).isNull() ? 0.0
                          : Money::UnitsToAmount(sqGeneral->field(0).asInt64(), decimals);
    sqGeneral->close();
    return result;
}

bool TdmData::GetEntryTitle(int EntryID, QString& Title, int& Num, QString& ManualID,
                            double& TransValue)
{
    Title.clear();
    Num = -1;
    ManualID.clear();
    TransValue = 0;
    try {
        if (!tableExists(sqGeneral, QStringLiteral("TransTitles")))
            return false;
        const bool hasNum = fieldExists(sqGeneral, QStringLiteral("Num"), QStringLiteral("TransTitles"));
        const bool hasManualID =
            fieldExists(sqGeneral, QStringLiteral("ManualID"), QStringLiteral("TransTitles"));
        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral("select * from TransTitles where EntryID = :EntryID"));
        sqGeneral->setParam(QStringLiteral("EntryID"), EntryID);
        sqGeneral->open();
        bool found = false;
        if (!sqGeneral->isEmpty()) {
            Title = sqGeneral->field(QStringLiteral("Title")).asString();
            if (hasNum && !sqGeneral->field(QStringLiteral("Num")).isNull())
                Num = sqGeneral->field(QStringLiteral("Num")).asInteger();
            if (hasManualID)
                ManualID = sqGeneral->field(QStringLiteral("ManualID")).asString();
            TransValue = sqGeneral->field(QStringLiteral("TransValue")).asDouble();
            found = true;
        }
        sqGeneral->close();
        return found;
    } catch (...) {
        Title.clear();
        sqGeneral->close();
        return false;
    }
}

bool TdmData::GetEntryTimes(int EntryID, QDateTime& TransTime, QDateTime& InsertionTime)
{
    sqGeneral->close();
    sqGeneral->clearParams();
    sqGeneral->setSql(QStringLiteral(
        "select first 1 TransTime, InsertionTime from Trans where EntryID = :EntryID"));
    sqGeneral->setParam(QStringLiteral("EntryID"), EntryID);
    sqGeneral->open();
    const bool found = !sqGeneral->isEmpty();
    if (found) {
        TransTime = sqGeneral->field(0).asDateTime();
        InsertionTime = sqGeneral->field(1).asDateTime();
    }
    sqGeneral->close();
    return found;
}

// The given column of the first line of an entry; false when the entry has
// no line or the read fails (then with LastError).
bool TdmData::firstEntryLineValue(int EntryID, const QString& Column, QVariant& Value)
{
    try {
        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral("select first 1 ") + Column
                          + QStringLiteral(" from Trans where EntryID = :EntryID"));
        sqGeneral->setParam(QStringLiteral("EntryID"), EntryID);
        sqGeneral->open();
        const bool found = !sqGeneral->isEmpty();
        if (found)
            Value = sqGeneral->field(0).value();
        sqGeneral->close();
        return found;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        sqGeneral->close();
        return false;
    }
}

bool TdmData::GetEntryDetails(int EntryID, QString& Details)
{
    QVariant v;
    if (!firstEntryLineValue(EntryID, QStringLiteral("Details"), v))
        return false;
    Details = v.toString();
    return true;
}

bool TdmData::GetEntryTransType(int EntryID, int& TransType)
{
    QVariant v;
    if (!firstEntryLineValue(EntryID, QStringLiteral("TransType"), v))
        return false;
    TransType = v.toInt();
    return true;
}

QString TdmData::GetEntryUserName(int EntryID)
{
    try {
        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral("select first 1 UserName from Trans where EntryID = :EntryID"));
        sqGeneral->setParam(QStringLiteral("EntryID"), EntryID);
        sqGeneral->open();
        const QString result = sqGeneral->isEmpty() ? QString() : sqGeneral->field(0).asString();
        sqGeneral->close();
        return result;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        sqGeneral->close();
        return QString();
    }
}

// ---- end of journal posting protocol ----

// ---- Accounts and balances ----

#include <QSet>
#include <algorithm>

namespace {

const QString AccountsModule = QStringLiteral("accounting");
const QString AddAccountError = QStringLiteral("حدث خطأ أثناء إضافة الحساب:  ");
const QString AccountBalanceError = QStringLiteral("خطأ في تجميع رصيد الحساب رقم:");
const QString BalanceError = QStringLiteral("حدث خطأ أثناء قراءة الرصيد");
const QString RunningBalanceError = QStringLiteral("حدث خطأ في تقرير اﻷرصدة اليومية");
const QString BadAccountIDText = QStringLiteral("رقم حساب غير صالح: ");
const QString NoAccountsText = QStringLiteral("لم يحدد أي حساب");
const QString MoveIntoItselfText = QStringLiteral("لايُمكن نقل فرع إلى نفسه أو إلى أحد الفروع التابعة له");
const QString CloseNonZeroText = QStringLiteral("لا يمكن إغلاق الحساب لأن رصيده لا يساوي صفراً");
const QString SameBranchText = QStringLiteral("لا يُمكن إختيار نفس الفرع");
const QString CodeTakenText = QStringLiteral("رمز الحساب مستخدم في حساب آخر: ");
const QString ParentNotBranchText = QStringLiteral("الحساب الرئيسي ليس فرعاً موجوداً: ");
const QString BadAccountTypeText = QStringLiteral("نوع الحساب غير صالح (1 حساب، 2 فرع): ");
const QString BadNatureText = QStringLiteral("طبيعة الحساب غير صالحة (0 مدين أو دائن، 1 مدين فقط، 2 دائن فقط): ");
const QString EmptyAccountNameText = QStringLiteral("لابد من إدخال إسم الحساب");
const QString MissingAccountText = QStringLiteral("هذا الحساب غير موجود، الرجاء تحديث البيانات");
const QString BadEnabledText = QStringLiteral("قيمة \"يعمل\" لابد أن تكون 0 أو 1، الحساب: ");
const QString ChildrenLeftText = QStringLiteral("لايُمكن حذف فرع له حسابات أو فروع");

// Deepest tree the descendant walks follow (below the database's own limit
// of recursion); a deeper or looping chain ends there.
constexpr int MaxTreeDepth = 1000;

// Text without the blanks and control characters (up to 32) around it.
QString trimAccountText(const QString& Text)
{
    qsizetype begin = 0;
    qsizetype end = Text.size();
    while (begin < end && Text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && Text.at(end - 1).unicode() <= 32)
        --end;
    return Text.mid(begin, end - begin);
}


// A change to the chart that would break one of its rules; the routine that
// meets it reports Text.
struct AccountRefusal
{
    QString Text;
};

// True when ParentID is AccountID or lies below it: the account would hang
// below itself. Walks up from ParentID in one statement.
bool isSelfOrBelow(FbQuery* Query, int AccountID, int ParentID)
{
    if (ParentID == AccountID)
        return true;
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral(
        "with recursive up (AccountID, ParentID, Steps) as ("
        " select AccountID, coalesce(ParentAccountID, 0), 0 from Accounts where AccountID = :ParentID"
        " union all"
        " select p.AccountID, coalesce(p.ParentAccountID, 0), u.Steps + 1"
        " from up u inner join Accounts p on p.AccountID = u.ParentID"
        " where u.ParentID <> 0 and u.AccountID <> :AccountID and u.Steps < %1)"
        " select first 1 1 from up where AccountID = :AccountID").arg(MaxTreeDepth));
    Query->setParam(QStringLiteral("ParentID"), ParentID);
    Query->setParam(QStringLiteral("AccountID"), AccountID);
    Query->open();
    const bool below = !Query->isEmpty();
    Query->close();
    return below;
}

// Refuses a code that an account other than ExceptID holds, compared without
// regard to case: captions are read back into accounts by their code. The
// message names the code only: the holder may be hidden from the user.
void checkCodeFree(FbQuery* Query, const QString& Code, int ExceptID)
{
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral(
        "select first 1 1 from Accounts where lower(Code) = lower(:Code) and AccountID <> :ExceptID"));
    Query->setParam(QStringLiteral("Code"), Code);
    Query->setParam(QStringLiteral("ExceptID"), ExceptID);
    Query->open();
    const bool taken = !Query->isEmpty();
    Query->close();
    if (taken)
        throw AccountRefusal{CodeTakenText + Code};
}

// Refuses a parent that is neither the top level (0) nor an existing branch,
// and, for an existing account, the account itself or anything below it.
void checkParent(FbQuery* Query, int AccountID, int ParentID)
{
    if (AccountID > 0 && ParentID == AccountID)
        throw AccountRefusal{SameBranchText};
    if (ParentID == 0)
        return;
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("select AccountType from Accounts where AccountID = :ID"));
    Query->setParam(QStringLiteral("ID"), ParentID);
    Query->open();
    const bool branch = !Query->isEmpty() && Query->field(0).asInteger() == 2;
    Query->close();
    if (!branch)
        throw AccountRefusal{ParentNotBranchText + QString::number(ParentID)};
    if (AccountID > 0 && isSelfOrBelow(Query, AccountID, ParentID))
        throw AccountRefusal{MoveIntoItselfText};
}

void checkName(const QString& Name)
{
    if (trimAccountText(Name).isEmpty())
        throw AccountRefusal{EmptyAccountNameText};
}

// Refuses a nature other than 0 (either side), 1 (debit) or 2 (credit).
void checkNature(int CreditDebitType)
{
    if (CreditDebitType < 0 || CreditDebitType > 2)
        throw AccountRefusal{BadNatureText + QString::number(CreditDebitType)};
}

// Runs Work; a refusal or an exception gives False with its text in
// LastError.
template <class Work>
bool accountChange(QString& LastError, Work work)
{
    try {
        work();
        return true;
    } catch (const AccountRefusal& r) {
        LastError = r.Text;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
    }
    return false;
}

// Accounts whose parent row does not exist.
QSet<int> orphanAccounts(FbQuery* Query)
{
    QSet<int> ids;
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral(
        "select a.AccountID from Accounts a where a.ParentAccountID <> 0 "
        "and not exists (select 1 from Accounts p where p.AccountID = a.ParentAccountID)"));
    Query->open();
    for (Query->first(); !Query->eof(); Query->next())
        ids.insert(Query->field(0).asInteger());
    Query->close();
    return ids;
}

// What the chart check needs of one written account.
struct WrittenAccount
{
    QVariant Type;
    QVariant Parent;
    QString Code;
    QString Name;
    QVariant Enabled;
    bool ParentIsBranch = false;   // the parent row exists and is a branch
    bool CodeTaken = false;        // another account holds the code (any case)
    bool BelowItself = false;      // the account lies above its stored parent
};

// Reads the written accounts of IDs, with what their checks need, into Rows:
// a statement for the rows and one for the walks up the tree, per part of at
// most IdLists::MaxInList ids.
void readWrittenAccounts(FbQuery* Query, const QList<int>& IDs, QHash<int, WrittenAccount>& Rows)
{
    for (qsizetype from = 0; from < IDs.size(); from += IdLists::MaxInList) {
        const QList<int> part = IDs.mid(from, IdLists::MaxInList);
        IdLists::Params bound;
        const QString chosen = IdLists::InLists(QStringLiteral("a.AccountID"), QStringLiteral("A"), part, bound);

        // A NULL code is compared as an empty one, as the single checks do.
        Query->close();
        Query->clearParams();
        Query->setSql(QStringLiteral(
            "select a.AccountID, a.AccountType, a.ParentAccountID, a.Code, a.AccountName, a.Enabled, "
            "p.AccountType, (select first 1 1 from Accounts c where lower(c.Code) = lower(coalesce(a.Code, '')) "
            "and c.AccountID <> a.AccountID) "
            "from Accounts a left join Accounts p on p.AccountID = a.ParentAccountID where ") + chosen);
        IdLists::Bind(Query, bound);
        Query->open();
        for (Query->first(); !Query->eof(); Query->next()) {
            WrittenAccount& row = Rows[Query->field(0).asInteger()];
            row.Type = Query->field(1).value();
            row.Parent = Query->field(2).value();
            row.Code = Query->field(3).asString();
            row.Name = Query->field(4).asString();
            row.Enabled = Query->field(5).value();
            row.ParentIsBranch = !Query->field(6).isNull() && Query->field(6).asInteger() == 2;
            row.CodeTaken = !Query->field(7).isNull();
        }
        Query->close();

        // From each account's parent up the tree, as isSelfOrBelow walks.
        Query->clearParams();
        Query->setSql(QStringLiteral(
            "with recursive up (StartID, AccountID, ParentID, Steps) as ("
            " select a.AccountID, p.AccountID, coalesce(p.ParentAccountID, 0), 0"
            " from Accounts a inner join Accounts p on p.AccountID = a.ParentAccountID where %1"
            " union all"
            " select u.StartID, p.AccountID, coalesce(p.ParentAccountID, 0), u.Steps + 1"
            " from up u inner join Accounts p on p.AccountID = u.ParentID"
            " where u.ParentID <> 0 and u.AccountID <> u.StartID and u.Steps < %2)"
            " select distinct StartID from up where AccountID = StartID").arg(chosen).arg(MaxTreeDepth));
        IdLists::Bind(Query, bound);
        Query->open();
        for (Query->first(); !Query->eof(); Query->next())
            Rows[Query->field(0).asInteger()].BelowItself = true;
        Query->close();
    }
}

// Refuses the first written account, new ones first, that breaks a rule of
// the chart: a new row without a type of 1 or 2; Enabled other than 0 or 1;
// no name; a parent that is itself, not 0 nor a branch, or below it; a code
// another account holds. The text names the account's id.
void checkWrittenAccounts(FbQuery* Query, const QList<int>& Inserted, const QList<int>& Modified)
{
    QHash<int, WrittenAccount> rows;
    readWrittenAccounts(Query, Inserted + Modified, rows);
    for (const QList<int>* ids : {&Inserted, &Modified}) {
        for (int id : *ids) {
            const auto found = rows.constFind(id);
            if (found == rows.constEnd())
                throw AccountRefusal{MissingAccountText};
            const WrittenAccount& row = *found;
            const QString which = QStringLiteral(" (%1)").arg(id);
            if (ids == &Inserted && (row.Type.isNull() || (row.Type.toInt() != 1 && row.Type.toInt() != 2)))
                throw AccountRefusal{BadAccountTypeText + row.Type.toString() + which};
            if (row.Enabled.isNull() || (row.Enabled.toInt() != 0 && row.Enabled.toInt() != 1))
                throw AccountRefusal{BadEnabledText + QString::number(id)};
            if (row.Parent.isNull())
                throw AccountRefusal{ParentNotBranchText + QStringLiteral("NULL") + which};
            const int parent = row.Parent.toInt();
            if (trimAccountText(row.Name).isEmpty())
                throw AccountRefusal{EmptyAccountNameText + which};
            if (id > 0 && parent == id)
                throw AccountRefusal{SameBranchText + which};
            if (parent != 0 && !row.ParentIsBranch)
                throw AccountRefusal{ParentNotBranchText + QString::number(parent) + which};
            if (parent != 0 && id > 0 && row.BelowItself)
                throw AccountRefusal{MoveIntoItselfText + which};
            if (row.CodeTaken)
                throw AccountRefusal{CodeTakenText + row.Code + which};
        }
    }
}

QList<int> distinctSorted(QList<int> IDs)
{
    std::sort(IDs.begin(), IDs.end());
    IDs.erase(std::unique(IDs.begin(), IDs.end()), IDs.end());
    return IDs;
}

// The extra conditions of one balance read, appended to the account test.
struct LineFilter
{
    QString Sql;                   // " and ..." (may be empty)
    QList<QPair<QString, QVariant>> Params;
};

struct BalanceFailure
{
    QString Statement;
    QString Message;
};

// The units of the two sums a balance statement selects first (credit, then
// debit); NULL (no line) is 0.
void addUnitsAt(const FbQuery& Query, int Column, qint64& Units)
{
    const FbField field = Query.field(Column);
    if (!field.isNull())
        Money::Add(Units, field.asInt64());
}

// The select list of a balance statement: the credit and the debit units.
QString balanceSums()
{
    const int decimals = PostingAmountDecimals();
    return Money::SumUnitsSql(QStringLiteral("t.Credit"), decimals) + QStringLiteral(", ")
           + Money::SumUnitsSql(QStringLiteral("t.Debit"), decimals);
}

// Adds the credit and debit units of the lines of the accounts (each id
// once) that pass Filter to the totals, in parts of at most
// IdLists::MaxInList ids.
void sumLinesOfAccounts(FbQuery* Query, const QList<int>& IDs, const LineFilter& Filter,
                        qint64& Credit, qint64& Debit)
{
    for (qsizetype from = 0; from < IDs.size(); from += IdLists::MaxInList) {
        const qsizetype count = std::min<qsizetype>(IdLists::MaxInList, IDs.size() - from);
        Query->close();
        Query->clearParams();
        IdLists::Params ids;
        Query->setSql(QStringLiteral("select ") + balanceSums()
                      + QStringLiteral(" from Trans t inner join Accounts a on a.AccountID = t.AccountID where ")
                      + IdLists::InLists(QStringLiteral("t.AccountID"), QStringLiteral("A"), IDs.mid(from, count), ids)
                      + Filter.Sql);
        IdLists::Bind(Query, ids);
        for (const auto& p : Filter.Params)
            Query->setParam(p.first, p.second);
        Query->open();
        addUnitsAt(*Query, 0, Credit);
        addUnitsAt(*Query, 1, Debit);
        Query->close();
    }
}

// Units as the balance routines hand them out.
double unitsAmount(qint64 Units)
{
    return Money::UnitsToAmount(Units, PostingAmountDecimals());
}

} // namespace

bool TdmData::ParseAccountIDs(const QString& Text, QList<int>& IDs, QString* BadItem)
{
    QList<int> parsed;
    const QStringList items = Text.split(QLatin1Char(','));
    for (const QString& raw : items) {
        const QString item = raw.trimmed();
        if (item.isEmpty())
            continue;
        bool ok = false;
        int id = 0;
        // Digits with an optional sign only: toInt would also take "+ 1" or
        // a base prefix.
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]{1,10}$"));
        if (digits.match(item).hasMatch())
            id = item.toInt(&ok, 10);
        if (!ok) {
            if (BadItem)
                *BadItem = item;
            return false;
        }
        parsed.append(id);
    }
    IDs = parsed;
    return true;
}

bool TdmData::AddAccount(int AccountType, const QString& Code, const QString& AccountName,
                         const QString& Description, int ParentAccountID, int CreditDebitType,
                         bool IsPrivate, int GroupID, int& AccountID)
{
    try {
        AccountID = -1;
        if (AccountType != 1 && AccountType != 2)
            throw AccountRefusal{BadAccountTypeText + QString::number(AccountType)};
        checkName(AccountName);
        checkNature(CreditDebitType);
        checkParent(sqGeneral, -1, ParentAccountID);
        checkCodeFree(sqGeneral, trimAccountText(Code), -1);

        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral("select GEN_ID(AccountIDGen, 1) from RDB$Database"));
        sqGeneral->open();
        AccountID = sqGeneral->field(0).asInteger();
        sqGeneral->close();

        sqAddAccount->close();
        sqAddAccount->setSql(QStringLiteral(
            "insert into ACCOUNTS (AccountID, AccountType, Code, ACCOUNTNAME, DESCRIPTION, "
            "ParentAccountID, CreditDebitType, IsPrivate, GroupID) values (:AccountID, "
            ":AccountType, :Code, :AccountName, :Description, :ParentAccountID, "
            ":CreditDebitType, :IsPrivate, :GroupID)"));
        sqAddAccount->setParam(QStringLiteral("AccountID"), AccountID);
        sqAddAccount->setParam(QStringLiteral("AccountType"), AccountType);
        sqAddAccount->setParam(QStringLiteral("Code"), trimAccountText(Code));
        sqAddAccount->setParam(QStringLiteral("AccountName"), trimAccountText(AccountName));
        sqAddAccount->setParam(QStringLiteral("Description"), Description);
        sqAddAccount->setParam(QStringLiteral("ParentAccountID"), ParentAccountID);
        sqAddAccount->setParam(QStringLiteral("CreditDebitType"),
                               QString(TAccount::IndexToCreditDebitType(CreditDebitType)));
        QVariant isPrivate(QMetaType::fromType<int>());   // NULL
        QVariant groupID(QMetaType::fromType<int>());
        if (AccountType == 2) {
            isPrivate = IsPrivate ? 1 : 0;
            if (IsPrivate)
                groupID = GroupID;
        }
        sqAddAccount->setParam(QStringLiteral("IsPrivate"), isPrivate);
        sqAddAccount->setParam(QStringLiteral("GroupID"), groupID);
        sqAddAccount->execSql();
        return true;
    } catch (const AccountRefusal& r) {
        LastError = AddAccountError + AccountName + QLatin1Char('\n') + r.Text;
        if (onShowError)
            onShowError(AccountsModule, AddAccountError + AccountName, r.Text, false);
        return false;
    } catch (const std::exception& e) {
        const QString message = ExceptionText(e);
        LastError = AddAccountError + AccountName + QLatin1Char('\n') + message;
        if (onShowError)
            onShowError(AccountsModule, AddAccountError + AccountName, message, false);
        return false;
    }
}

bool TdmData::ModifyAccount(int AccountID, int ParentAccountID, const QString& Code, const QString& AccountName,
                            const QString& Description, int CreditDebitType, bool IsPrivate, int GroupID)
{
    return accountChange(LastError, [&] {
        checkParent(sqGeneral, AccountID, ParentAccountID);
        checkName(AccountName);
        checkNature(CreditDebitType);
        checkCodeFree(sqGeneral, trimAccountText(Code), AccountID);

        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral("select AccountType from Accounts where AccountID = :AccountID"));
        sqGeneral->setParam(QStringLiteral("AccountID"), AccountID);
        sqGeneral->open();
        if (sqGeneral->isEmpty()) {
            sqGeneral->close();
            throw AccountRefusal{MissingAccountText};
        }
        const int type = sqGeneral->field(0).asInteger();
        sqGeneral->close();

        QVariant isPrivate(QMetaType::fromType<int>());   // NULL
        QVariant groupID(QMetaType::fromType<int>());
        if (type == 2) {
            isPrivate = IsPrivate ? 1 : 0;
            if (IsPrivate)
                groupID = GroupID;
        }
        sqGeneral->setSql(QStringLiteral(
            "update Accounts set ParentAccountID = :ParentAccountID, AccountName = :AccountName, "
            "Description = :Description, Code = :Code, CreditDebitType = :CreditDebitType, "
            "IsPrivate = :IsPrivate, GroupID = :GroupID where AccountID = :AccountID"));
        sqGeneral->setParam(QStringLiteral("ParentAccountID"), ParentAccountID);
        sqGeneral->setParam(QStringLiteral("AccountName"), trimAccountText(AccountName));
        sqGeneral->setParam(QStringLiteral("Description"), Description);
        sqGeneral->setParam(QStringLiteral("Code"), trimAccountText(Code));
        sqGeneral->setParam(QStringLiteral("CreditDebitType"),
                            QString(TAccount::IndexToCreditDebitType(CreditDebitType)));
        sqGeneral->setParam(QStringLiteral("IsPrivate"), isPrivate);
        sqGeneral->setParam(QStringLiteral("GroupID"), groupID);
        sqGeneral->setParam(QStringLiteral("AccountID"), AccountID);
        sqGeneral->execSql();
    });
}

bool TdmData::ApplyEditAccounts()
{
    FbQuery* q = sqEditAccounts;
    try {
        if (!q->isOpen())
            return true;
        if (q->state() != FbQuery::State::Browse)
            q->post();
        if (!q->hasPendingUpdates())
            return true;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        return false;
    }

    // The rows to check once written: new ones and changed ones.
    QList<int> inserted, modified;
    const int idColumn = q->fieldIndex(QStringLiteral("ACCOUNTID"));
    for (int row = 0; row < q->recordCount(); ++row) {
        const FbQuery::RowStatus status = q->rowStatus(row);
        if (status == FbQuery::RowStatus::Inserted)
            inserted.append(q->valueAt(row, idColumn).toInt());
        else if (status == FbQuery::RowStatus::Modified)
            modified.append(q->valueAt(row, idColumn).toInt());
    }

    const FbQuery::Cache before = q->saveCache();
    try {
        const QSet<int> orphansBefore = orphanAccounts(sqGeneral);
        q->applyUpdates();
        checkWrittenAccounts(sqGeneral, inserted, modified);
        // A deleted branch must not leave its children behind.
        if (!(orphanAccounts(sqGeneral) - orphansBefore).isEmpty())
            throw AccountRefusal{ChildrenLeftText};
        SQLTransaction1->commitRetaining();
        return true;
    } catch (const AccountRefusal& r) {
        LastError = r.Text;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
    }
    // Nothing of it stays; the grid keeps the rows as the user left them.
    SQLTransaction1->rollbackQuietly();
    q->restoreCache(before);
    return false;
}

bool TdmData::DeleteAccount(int AccountID)
{
    try {
        sqGeneral->close();
        sqGeneral->setSql(QStringLiteral("delete from Accounts where AccountID = :AccountID"));
        sqGeneral->setParam(QStringLiteral("AccountID"), AccountID);
        sqGeneral->execSql();
        return true;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        return false;
    }
}

bool TdmData::SetAccountCode(int AccountID, const QString& Code)
{
    return accountChange(LastError, [&] {
        checkCodeFree(sqGeneral, Code, AccountID);
        sqGeneral->close();
        sqGeneral->setSql(QStringLiteral("update Accounts set Code = :Code where AccountID = :AccountID"));
        sqGeneral->setParam(QStringLiteral("Code"), Code);
        sqGeneral->setParam(QStringLiteral("AccountID"), AccountID);
        sqGeneral->execSql();
    });
}

bool TdmData::SetAccountParent(int AccountID, int ParentAccountID)
{
    return accountChange(LastError, [&] {
        // The new parent is the top level or a branch, and neither the account
        // itself nor anything below it: the moved branch would hang below
        // itself.
        if (ParentAccountID != 0 && isSelfOrBelow(sqGeneral, AccountID, ParentAccountID))
            throw AccountRefusal{MoveIntoItselfText};
        // The walk is done: what is left is the branch check of a new parent.
        checkParent(sqGeneral, -1, ParentAccountID);
        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral(
            "update Accounts set ParentAccountID = :ParentAccountID where AccountID = :AccountID"));
        sqGeneral->setParam(QStringLiteral("ParentAccountID"), ParentAccountID);
        sqGeneral->setParam(QStringLiteral("AccountID"), AccountID);
        sqGeneral->execSql();
    });
}

bool TdmData::DisableAccount(int AccountID, const QString& Code)
{
    qint64 debit = 0;
    qint64 credit = 0;
    if (!GetAccountBalanceUnits(AccountID, debit, credit))
        return false;
    if (debit != credit) {
        LastError = CloseNonZeroText;
        return false;
    }
    try {
        sqGeneral->close();
        sqGeneral->setSql(QStringLiteral(
            "update Accounts set Enabled = 0 where AccountID = :AccountID and Code = :Code"));
        sqGeneral->setParam(QStringLiteral("AccountID"), AccountID);
        sqGeneral->setParam(QStringLiteral("Code"), Code);
        sqGeneral->execSql();
        return true;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        return false;
    }
}

bool TdmData::GetAccountBalance(int AccountID, double& Debit, double& Credit)
{
    qint64 debit = 0;
    qint64 credit = 0;
    if (!GetAccountBalanceUnits(AccountID, debit, credit))
        return false;
    Credit = unitsAmount(credit);
    Debit = unitsAmount(debit);
    return true;
}

bool TdmData::GetAccountBalanceUnits(int AccountID, qint64& Debit, qint64& Credit)
{
    try {
        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral("select ") + balanceSums()
                          + QStringLiteral(" from Trans t inner join Accounts a on a.AccountID = t.AccountID "
                                           "where t.AccountID = :AccountID"));
        sqGeneral->setParam(QStringLiteral("AccountID"), AccountID);
        sqGeneral->open();
        qint64 credit = 0;
        qint64 debit = 0;
        addUnitsAt(*sqGeneral, 0, credit);
        addUnitsAt(*sqGeneral, 1, debit);
        sqGeneral->close();
        Credit = credit;
        Debit = debit;
        return true;
    } catch (const std::exception& e) {
        sqGeneral->close();
        if (onShowError)
            onShowError(AccountsModule, AccountBalanceError + QString::number(AccountID), ExceptionText(e), false);
        return false;
    }
}

bool TdmData::GetAccountNetUnits(int AccountID, qint64& Balance)
{
    qint64 debit = 0;
    qint64 credit = 0;
    if (!GetAccountBalanceUnits(AccountID, debit, credit))
        return false;
    try {
        Balance = Money::Difference(debit, credit);
        return true;
    } catch (const Money::Overflow& e) {
        if (onShowError)
            onShowError(AccountsModule, AccountBalanceError + QString::number(AccountID), ExceptionText(e), false);
        return false;
    }
}

bool TdmData::GetBalance(const QString& AccountIDs, double& Debit, double& Credit,
                         const QDateTime& ToDate, const QDateTime& FromDate, bool AllTypes,
                         const QString& ParentIDs)
{
    qint64 debit = 0;
    qint64 credit = 0;
    if (!GetBalanceUnits(AccountIDs, debit, credit, ToDate, FromDate, AllTypes, ParentIDs))
        return false;
    Credit = unitsAmount(credit);
    Debit = unitsAmount(debit);
    return true;
}

bool TdmData::GetBalanceUnits(const QString& AccountIDs, qint64& Debit, qint64& Credit,
                              const QDateTime& ToDate, const QDateTime& FromDate, bool AllTypes,
                              const QString& ParentIDs)
{
    QString statement;
    try {
        QList<int> accounts, parents;
        QString bad;
        if (!ParseAccountIDs(AccountIDs, accounts, &bad) || !ParseAccountIDs(ParentIDs, parents, &bad))
            throw BalanceFailure{QString(), BadAccountIDText + bad};
        accounts = distinctSorted(accounts);
        parents = distinctSorted(parents);
        if (accounts.isEmpty() && parents.isEmpty())
            throw BalanceFailure{QString(), NoAccountsText};

        LineFilter filter;
        if (ToDate.isValid()) {
            filter.Sql += QStringLiteral(" and t.TransTime < :ToDate");
            filter.Params.append({QStringLiteral("ToDate"), ToDate.addDays(1)});
        }
        if (FromDate.isValid()) {
            filter.Sql += QStringLiteral(" and t.TransTime >= :FromDate");
            filter.Params.append({QStringLiteral("FromDate"), FromDate});
        }
        if (!AllTypes)
            filter.Sql += QStringLiteral(" and t.TransType in (1, 2)");

        qint64 credit = 0;
        qint64 debit = 0;
        // The accounts whose lines count: the listed ones and the children of
        // the listed branches, as far as the chart holds them.
        QList<int> chosen;
        {
            // In parts of at most IdLists::MaxInList ids per statement.
            auto collect = [&](const QList<int>& IDs, const QString& Column) {
                for (qsizetype from = 0; from < IDs.size(); from += IdLists::MaxInList) {
                    const qsizetype count = std::min<qsizetype>(IdLists::MaxInList, IDs.size() - from);
                    sqGeneral->close();
                    sqGeneral->clearParams();
                    IdLists::Params ids;
                    statement = QStringLiteral("select a.AccountID from Accounts a where ")
                                + IdLists::InLists(Column, QStringLiteral("P"), IDs.mid(from, count), ids);
                    sqGeneral->setSql(statement);
                    IdLists::Bind(sqGeneral, ids);
                    sqGeneral->open();
                    for (sqGeneral->first(); !sqGeneral->eof(); sqGeneral->next())
                        chosen.append(sqGeneral->field(0).asInteger());
                    sqGeneral->close();
                }
            };
            // A few listed accounts need no read of the chart: the sum's
            // join drops lines whose account row is gone.
            constexpr int FewAccounts = 64;
            if (parents.isEmpty() && accounts.size() < FewAccounts)
                chosen = accounts;
            else {
                collect(accounts, QStringLiteral("a.AccountID"));
                collect(parents, QStringLiteral("a.ParentAccountID"));
            }
            chosen = distinctSorted(chosen);
            QList<int> chart;
            if (chosen.size() >= FewAccounts) {
                sqGeneral->close();
                sqGeneral->clearParams();
                statement = QStringLiteral("select AccountID from Accounts");
                sqGeneral->setSql(statement);
                sqGeneral->open();
                for (sqGeneral->first(); !sqGeneral->eof(); sqGeneral->next())
                    chart.append(sqGeneral->field(0).asInteger());
                sqGeneral->close();
            }
            if (chosen.size() >= FewAccounts && qint64(chosen.size()) * 8 > chart.size()) {
                // A good part of the chart: the journal in one pass costs less
                // than finding each account's lines through the index. Beyond
                // what one statement can list, the lines are grouped by
                // account (sorted, not walked through the index) and the
                // others' sums dropped.
                const QSet<int> counted(chosen.begin(), chosen.end());
                QList<int> others;
                for (int id : std::as_const(chart))
                    if (!counted.contains(id))
                        others.append(id);
                const std::optional<JournalPass::Selection> pass = JournalPass::Lines(sqGeneral, chosen, others);
                sqGeneral->close();
                sqGeneral->clearParams();
                if (pass)
                    statement = QStringLiteral("select ") + balanceSums() + QStringLiteral(" from Trans t")
                                + pass->Join + QStringLiteral(" where 1 = 1") + pass->Where + filter.Sql;
                else
                    statement = QStringLiteral("select t.AccountID + 0, ") + balanceSums()
                                + QStringLiteral(" from Trans t where 1 = 1") + filter.Sql
                                + QStringLiteral(" group by 1");
                sqGeneral->setSql(statement);
                if (pass)
                    IdLists::Bind(sqGeneral, pass->Params);
                for (const auto& p : filter.Params)
                    sqGeneral->setParam(p.first, p.second);
                sqGeneral->open();
                for (sqGeneral->first(); !sqGeneral->eof(); sqGeneral->next()) {
                    if (!pass && !counted.contains(sqGeneral->field(0).asInteger()))
                        continue;
                    addUnitsAt(*sqGeneral, pass ? 0 : 1, credit);
                    addUnitsAt(*sqGeneral, pass ? 1 : 2, debit);
                }
                sqGeneral->close();
                chosen.clear();
            }
        }
        if (!chosen.isEmpty()) {
            statement = QStringLiteral("select ") + balanceSums()
                        + QStringLiteral(" from Trans t inner join Accounts a on a.AccountID = t.AccountID "
                                         "where t.AccountID in (...)") + filter.Sql;
            sumLinesOfAccounts(sqGeneral, chosen, filter, credit, debit);
        }
        Credit = credit;
        Debit = debit;
        return true;
    } catch (const BalanceFailure& f) {
        if (onShowError)
            onShowError(AccountsModule, BalanceError, f.Message, false);
        return false;
    } catch (const std::exception& e) {
        if (onShowError)
            onShowError(AccountsModule, BalanceError, statement + QLatin1Char('\n') + ExceptionText(e), false);
        return false;
    }
}

namespace {

// The totals of the lines of the listed accounts that pass Filter, as the
// running-balance reads give them: errors go to the error window.
bool runningBalance(TdmData& Data, const QString& AccountIDs, const LineFilter& Filter, double& Debit,
                    double& Credit)
{
    try {
        QList<int> accounts;
        QString bad;
        if (!TdmData::ParseAccountIDs(AccountIDs, accounts, &bad))
            throw BalanceFailure{QString(), BadAccountIDText + bad};
        if (accounts.isEmpty())
            throw BalanceFailure{QString(), NoAccountsText};
        qint64 credit = 0;
        qint64 debit = 0;
        sumLinesOfAccounts(Data.sqGeneral, distinctSorted(accounts), Filter, credit, debit);
        Credit = unitsAmount(credit);
        Debit = unitsAmount(debit);
        return true;
    } catch (const BalanceFailure& f) {
        if (Data.onShowError)
            Data.onShowError(AccountsModule, RunningBalanceError, f.Message, false);
        return false;
    } catch (const std::exception& e) {
        if (Data.onShowError)
            Data.onShowError(AccountsModule, RunningBalanceError, ExceptionText(e), false);
        return false;
    }
}

} // namespace

bool TdmData::GetBalanceUpToTrans(const QString& AccountIDs, double& Debit, double& Credit,
                                  int TransID, const QDateTime& ToTime)
{
    LineFilter filter;
    if (ToTime.isValid()) {
        filter.Sql = QStringLiteral(
            " and (t.TransTime < :ToTime or t.TransID = :TransID"
            " or (t.TransTime = :ToTime and t.TransID <= :TransID))");
        filter.Params.append({QStringLiteral("ToTime"), ToTime});
        filter.Params.append({QStringLiteral("TransID"), TransID});
    }
    return runningBalance(*this, AccountIDs, filter, Debit, Credit);
}

bool TdmData::GetBalanceUpToTime(const QString& AccountIDs, double& Debit, double& Credit,
                                 const QDateTime& ToTime)
{
    LineFilter filter;
    filter.Sql = QStringLiteral(" and t.TransTime <= :ToTime");
    filter.Params.append({QStringLiteral("ToTime"), ToTime.isValid() ? QVariant(ToTime)
                                                                      : QVariant(QMetaType::fromType<QDateTime>())});
    return runningBalance(*this, AccountIDs, filter, Debit, Credit);
}

bool TdmData::GetChildAccountIDs(int ParentAccountID, QList<int>& IDs, int AccountType)
{
    IDs.clear();
    sqGeneral->close();
    sqGeneral->clearParams();
    QString sql = QStringLiteral("select AccountID from Accounts where ParentAccountID = :ParentID");
    if (AccountType != -1)
        sql += QStringLiteral(" and AccountType = :AccountType");
    sqGeneral->setSql(sql + QStringLiteral(" order by AccountType desc, Code"));
    sqGeneral->setParam(QStringLiteral("ParentID"), ParentAccountID);
    if (AccountType != -1)
        sqGeneral->setParam(QStringLiteral("AccountType"), AccountType);
    sqGeneral->open();
    for (sqGeneral->first(); !sqGeneral->eof(); sqGeneral->next())
        IDs.append(sqGeneral->field(0).asInteger());
    sqGeneral->close();
    return !IDs.isEmpty();
}

namespace {

// The subtree below one account, read in one statement: for every account
// reached, its children in the order of GetChildAccountIDs.
struct Subtree
{
    QHash<int, QList<int>> Children;
    QSet<int> Branches;
};

Subtree readSubtree(FbQuery* Query, int ParentAccountID)
{
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral(
        "with recursive sub (AccountID, ParentID, AccountType, Code, Steps) as ("
        " select AccountID, ParentAccountID, AccountType, Code, 1 from Accounts"
        " where ParentAccountID = :ParentID"
        " union all"
        " select a.AccountID, a.ParentAccountID, a.AccountType, a.Code, s.Steps + 1"
        " from sub s inner join Accounts a on a.ParentAccountID = s.AccountID"
        " where s.Steps < %1)"
        " select distinct AccountID, ParentID, AccountType, Code from sub"
        " order by AccountType desc, Code").arg(MaxTreeDepth));
    Query->setParam(QStringLiteral("ParentID"), ParentAccountID);
    Query->open();
    Subtree tree;
    for (Query->first(); !Query->eof(); Query->next()) {
        const int id = Query->field(0).asInteger();
        tree.Children[Query->field(1).asInteger()].append(id);
        if (Query->field(2).asInteger() == 2)
            tree.Branches.insert(id);
    }
    Query->close();
    return tree;
}

// Children's ids first, each with a comma, then each child's own subtree.
void appendDescendants(const Subtree& Tree, int ParentID, bool BranchesOnly, QSet<int>& Seen,
                       QStringList& Out)
{
    QList<int> children;
    for (int id : Tree.Children.value(ParentID)) {
        if ((!BranchesOnly || Tree.Branches.contains(id)) && !Seen.contains(id)) {
            Seen.insert(id);
            children.append(id);
        }
    }
    for (int id : children)
        Out.append(QString::number(id));
    for (int id : children)
        appendDescendants(Tree, id, BranchesOnly, Seen, Out);
}

} // namespace

QString TdmData::GetDescendantAccountIDs(int ParentAccountID)
{
    const Subtree tree = readSubtree(sqGeneral, ParentAccountID);
    QSet<int> seen{ParentAccountID};
    QStringList ids;
    appendDescendants(tree, ParentAccountID, false, seen, ids);
    QString result;
    for (const QString& id : ids)
        result += id + QLatin1Char(',');
    return result;
}

QString TdmData::GetDescendantBranchIDs(int ParentAccountID)
{
    const Subtree tree = readSubtree(sqGeneral, ParentAccountID);
    QSet<int> seen{ParentAccountID};
    QStringList ids;
    appendDescendants(tree, ParentAccountID, true, seen, ids);
    return ids.join(QLatin1Char(','));
}

// ---- end of accounts and balances ----

// ---- Report templates ----

#include "TReportProperties.h"

bool TdmData::GetReport(int ReportID, TReportProperties& Props, QString& AccountIDs,
                        QString& BranchIDs)
{
    sqGeneral->close();
    sqGeneral->clearParams();
    sqGeneral->setSql(QStringLiteral(
        "select Title, IncludeDate, IncludeArchive, IncludeDetails, DisplayZero, "
        "DisplayCreditDebit, ReportType from Reports where ReportID = :ReportID"));
    sqGeneral->setParam(QStringLiteral("ReportID"), ReportID);
    sqGeneral->open();
    if (sqGeneral->isEmpty()) {
        sqGeneral->close();
        return false;
    }
    // Only the value 1 switches an option on (NULL and anything else: off).
    auto flag = [this](const char* column) {
        const FbField f = sqGeneral->field(QString::fromLatin1(column));
        return !f.isNull() && f.asInteger() == 1;
    };
    Props.Title = sqGeneral->field(QStringLiteral("Title")).asString();
    Props.IncludeDate = flag("IncludeDate");
    Props.IncludeArchive = flag("IncludeArchive");
    Props.IncludeDetails = flag("IncludeDetails");
    Props.DisplayZero = flag("DisplayZero");
    Props.DisplayCreditDebit = flag("DisplayCreditDebit");
    const FbField type = sqGeneral->field(QStringLiteral("ReportType"));
    Props.ReportType = IntToReportType(type.isNull() ? 0 : type.asInteger());
    Props.FilterByUser = false;
    Props.SearchText.clear();
    Props.ShowBalance = false;
    sqGeneral->close();

    // The accounts are read in full first: the branch walk below uses sqGeneral.
    sqGeneral2->close();
    sqGeneral2->clearParams();
    sqGeneral2->setSql(QStringLiteral(
        "select ra.AccountID, a.AccountType from ReportAccounts ra "
        "left join Accounts a on a.AccountID = ra.AccountID where ra.ReportID = :ReportID"));
    sqGeneral2->setParam(QStringLiteral("ReportID"), ReportID);
    sqGeneral2->open();
    QList<std::pair<int, bool>> accounts;
    for (sqGeneral2->first(); !sqGeneral2->eof(); sqGeneral2->next()) {
        const FbField accountType = sqGeneral2->field(1);
        accounts.append({sqGeneral2->field(0).asInteger(),
                         !accountType.isNull() && accountType.asInteger() == 2});
    }
    sqGeneral2->close();

    AccountIDs.clear();
    BranchIDs.clear();
    for (const auto& [id, isBranch] : accounts)
        AddReportAccount(id, isBranch, Props.ReportType, AccountIDs, BranchIDs);
    AccountIDs = RemoveTrailingComma(AccountIDs);
    BranchIDs = RemoveTrailingComma(BranchIDs);
    return !accounts.isEmpty();
}

int TdmData::IntToReportType(int StoredType)
{
    return StoredType >= 1 && StoredType <= 8 ? StoredType - 1 : 0;
}

void TdmData::AddReportAccount(int AccountID, bool IsBranch, int ReportType, QString& AccountIDs,
                               QString& BranchIDs)
{
    const QString id = QString::number(AccountID) + QLatin1Char(',');
    if (!IsBranch) {
        AccountIDs += id;
        return;
    }
    BranchIDs += id;
    // The summaries by branches and of the first level take each branch alone;
    // every other report reaches the accounts under it at any depth through
    // the parent-in-branches rule, so the branches below are listed too.
    if (ReportType == 2 || ReportType == 4)
        return;
    const QString below = GetDescendantBranchIDs(AccountID);
    if (!below.trimmed().isEmpty())
        BranchIDs += below + QLatin1Char(',');
}

// ---- end of report templates ----

// ---- Lookup lists and template readers ----

#include <QCursor>
#include <QGuiApplication>

namespace {

// The lookup tables that the forms list, with their id and name columns.
struct LookupTable
{
    const char* Table;
    const char* IDField;
    const char* NameField;
};

constexpr LookupTable LookupTables[] = {
    {"ProcStates", "StateID", "StateName"},
    {"ProcGroups", "GroupID", "GroupName"},
    {"ClientGroups", "GroupID", "GroupName"},
    {"StockActions", "ActionID", "ActionName"},
    {"Banks", "BankID", "BankName"},
    {"Roles", "RoleID", "RoleName"},
};

const QString BadLookupTableText = QStringLiteral("قائمة غير معروفة: ");
const QString BadEntryTypeText = QStringLiteral("طريقة إدخال غير معروفة: ");
const QString NoTemplateAccountText = QStringLiteral("الحساب غير موجود: ");

// The hourglass while a list is read, when there is a screen to show it on.
class WaitCursor
{
public:
    WaitCursor()
        : m_shown(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_shown)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor()
    {
        if (m_shown)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_shown;
};

// Opens Sql on Query with one integer parameter and returns the first
// column of the first row: NULL or no row gives an invalid QVariant.
QVariant singleValue(FbQuery* Query, const QString& Sql, const QString& Name, int Value)
{
    Query->close();
    Query->clearParams();
    Query->setSql(Sql);
    Query->setParam(Name, Value);
    Query->open();
    QVariant result;
    if (!Query->isEmpty() && !Query->field(0).isNull())
        result = Query->field(0).value();
    Query->close();
    return result;
}

// singleValue that answers an invalid QVariant on a failure too; Error, when
// given, takes the failure's text.
QVariant singleValueOrNone(FbQuery* Query, const QString& Sql, const QString& Name, int Value,
                           QString* Error = nullptr)
{
    try {
        return singleValue(Query, Sql, Name, Value);
    } catch (const std::exception& e) {
        Query->close();
        if (Error)
            *Error = ExceptionText(e);
        return QVariant();
    }
}

// The rows of an open id, name statement into the two lists, then closed.
void readIdNameRows(FbQuery* Query, QStringList& List, TIDs& IDs)
{
    Query->open();
    IDs.clear();
    List.clear();
    for (Query->first(); !Query->eof(); Query->next()) {
        IDs.append(Query->field(0).asInteger());
        List.append(Query->field(1).asString());
    }
    Query->close();
}

} // namespace

void TdmData::FillAccountsList(QStringList& List, TAccountIDs& IDs, const QString& IDList, int AccountType)
{
    WaitCursor wait;
    QList<int> chosen;
    QString bad;
    if (!ParseAccountIDs(IDList, chosen, &bad))
        throw FbError(BadAccountIDText + bad);
    chosen = distinctSorted(chosen);

    // One statement: the privacy rule of TAccount hides everything below a
    // private branch of a group the user is not in.
    QString sql = TAccount::VisibleAccountsSql() + QStringLiteral(" and a.Enabled = 1");
    IdLists::Params bound;
    if (!chosen.isEmpty())
        sql += QStringLiteral(" and (") + IdLists::InLists(QStringLiteral("a.AccountID"), QStringLiteral("A"), chosen, bound)
               + QLatin1Char(')');
    if (AccountType != -1)
        sql += QStringLiteral(" and a.AccountType = :AccountType");
    sql += QStringLiteral(" order by a.Code, a.AccountID");

    sqGeneral->close();
    sqGeneral->clearParams();
    sqGeneral->setSql(sql);
    sqGeneral->setParam(QStringLiteral("UserID"), CurrentPostingOptions().UserID);
    IdLists::Bind(sqGeneral, bound);
    if (AccountType != -1)
        sqGeneral->setParam(QStringLiteral("AccountType"), AccountType);
    sqGeneral->open();
    IDs.clear();
    List.clear();
    for (sqGeneral->first(); !sqGeneral->eof(); sqGeneral->next()) {
        TAccountInfo info;
        TAccount::ReadAccount(info, *sqGeneral);
        List.append(TAccount::FormatAccountTitle(info));
        IDs.append(info.AccountID);
    }
    sqGeneral->close();
}

void TdmData::FillTableList(const QString& TableName, const QString& IDField, const QString& NameField,
                            QStringList& List, TIDs& IDs)
{
    const LookupTable* table = nullptr;
    for (const LookupTable& t : LookupTables) {
        if (TableName.compare(QLatin1String(t.Table), Qt::CaseInsensitive) == 0
            && IDField.compare(QLatin1String(t.IDField), Qt::CaseInsensitive) == 0
            && NameField.compare(QLatin1String(t.NameField), Qt::CaseInsensitive) == 0) {
            table = &t;
            break;
        }
    }
    if (!table)
        throw FbError(BadLookupTableText + TableName);

    // The statement is made of the known names only.
    sqGeneral->close();
    sqGeneral->clearParams();
    sqGeneral->setSql(QStringLiteral("select %1, %2 from %3 order by %1")
                          .arg(QLatin1String(table->IDField), QLatin1String(table->NameField),
                               QLatin1String(table->Table)));
    readIdNameRows(sqGeneral, List, IDs);
}

void TdmData::FillBanksList(QStringList& List, TIDs& IDs)
{
    const bool grouped = fieldExists(sqGeneral, QStringLiteral("GroupID"), QStringLiteral("Banks"));
    sqGeneral->close();
    sqGeneral->clearParams();
    if (grouped) {
        sqGeneral->setSql(QStringLiteral(
            "select BankID, BankName from Banks where GroupID is null "
            "or GroupID in (select GroupID from UserGroups where UserID = :UserID) order by BankID"));
        sqGeneral->setParam(QStringLiteral("UserID"), CurrentPostingOptions().UserID);
    } else {
        sqGeneral->setSql(QStringLiteral("select BankID, BankName from Banks order by BankID"));
    }
    readIdNameRows(sqGeneral, List, IDs);
}

int TdmData::GetClientGroupBranchID(int GroupID)
{
    const QVariant v = singleValueOrNone(
        sqGeneral, QStringLiteral("select BranchAccountID from ClientGroups where GroupID = :GroupID"),
        QStringLiteral("GroupID"), GroupID);
    return v.isValid() ? v.toInt() : -1;
}

int TdmData::GetClientAccountID(int ClientID)
{
    const QVariant v = singleValueOrNone(
        sqGeneral, QStringLiteral("select AccountID from Clients where ClientID = :ClientID"),
        QStringLiteral("ClientID"), ClientID, &LastError);
    return v.isValid() ? v.toInt() : -1;
}

QString TdmData::GetClientName(int ClientID)
{
    const QVariant v = singleValueOrNone(
        sqGeneral, QStringLiteral("select ClientName from Clients where ClientID = :ClientID"),
        QStringLiteral("ClientID"), ClientID);
    return v.isValid() ? v.toString() : QString();
}

bool TdmData::AddEntryForm(const QString& Title, int DebitAccID, int CreditAccID, int GroupID, int EntryType,
                           const QString& DefaultDetail)
{
    try {
        if (EntryType < 1 || EntryType > 3) {
            LastError = BadEntryTypeText + QString::number(EntryType);
            return false;
        }
        for (int accountID : {DebitAccID, CreditAccID}) {
            if (!singleValue(sqGeneral, QStringLiteral("select AccountID from Accounts where AccountID = :AccountID"),
                             QStringLiteral("AccountID"), accountID)
                     .isValid()) {
                LastError = NoTemplateAccountText + QString::number(accountID);
                return false;
            }
        }
        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral(
            "insert into ENTRYFORMS (TITLE, CREDITACCID, DEBITACCID, DEFAULTDETAIL, GROUPID, ENTRYTYPE) "
            "values (:TITLE, :CREDITACCID, :DEBITACCID, :DEFAULTDETAIL, :GROUPID, :ENTRYTYPE)"));
        sqGeneral->setParam(QStringLiteral("TITLE"), Title);
        sqGeneral->setParam(QStringLiteral("CREDITACCID"), CreditAccID);
        sqGeneral->setParam(QStringLiteral("DEBITACCID"), DebitAccID);
        sqGeneral->setParam(QStringLiteral("DEFAULTDETAIL"), DefaultDetail);
        sqGeneral->setParam(QStringLiteral("GROUPID"), GroupID);
        sqGeneral->setParam(QStringLiteral("ENTRYTYPE"), EntryType);
        sqGeneral->execSql();
        return true;
    } catch (const std::exception& e) {
        sqGeneral->close();
        LastError = ExceptionText(e);
        return false;
    }
}

bool TdmData::GetEntryForm(int FormID, QString& Title, QString& DefaultDetail, int& CreditAccID, int& DebitAccID,
                           int& EntryType)
{
    sqGeneral->close();
    sqGeneral->clearParams();
    sqGeneral->setSql(QStringLiteral(
        "select Title, DefaultDetail, CreditAccID, DebitAccID, EntryType from EntryForms where FormID = :FormID"));
    sqGeneral->setParam(QStringLiteral("FormID"), FormID);
    sqGeneral->open();
    if (sqGeneral->isEmpty()) {
        sqGeneral->close();
        return false;
    }
    auto number = [this](int column) {
        const FbField f = sqGeneral->field(column);
        return f.isNull() ? 0 : f.asInteger();
    };
    Title = sqGeneral->field(0).asString();
    DefaultDetail = sqGeneral->field(1).asString();
    CreditAccID = number(2);
    DebitAccID = number(3);
    EntryType = number(4);
    sqGeneral->close();
    return true;
}

// ---- end of lookup lists and template readers ----

// ---- Documents and their links ----

#include "TAttachment.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString FileMissingText = QStringLiteral("الملف غير موجود");
const QString FileUnreadableText = QStringLiteral("تعذر فتح الملف: ");
const QString NotRegularFileText = QStringLiteral("لا يُمكن أرشفة هذا الملف لأنه ليس ملفاً عادياً: ");
const QString FileTooLargeText = QStringLiteral("حجم الملف أكبر من الحد المسموح به للوثائق (%1 ميغابايت): ");
const QString DocumentsModule = QStringLiteral("documents");
const QString SetAttachmentErrorTitle = QStringLiteral("تعذر تعديل الملف");
const QString BadAttachmentNameText = QStringLiteral("إسم قاعدة بيانات المرفقات غير صالح: ");
const QString NoDocumentText = QStringLiteral("المستند غير موجود: ");
const QString BadLinkOwnerText = QStringLiteral("رقم غير صالح لربط المستند: ");

// The attachments connection is open only during one operation.
class AttachmentsSession
{
public:
    explicit AttachmentsSession(FbConnection* Connection)
        : m_connection(Connection)
    {
    }
    ~AttachmentsSession()
    {
        try {
            m_connection->close();
        } catch (...) {
        }
    }
    AttachmentsSession(const AttachmentsSession&) = delete;
    AttachmentsSession& operator=(const AttachmentsSession&) = delete;

private:
    FbConnection* m_connection;
};

} // namespace

QString TdmData::AttachmentBaseName() const
{
    QString name = onAttachmentBaseName ? onAttachmentBaseName().trimmed() : QString();
    if (!name.isEmpty())
        return name;
    QString database = IBConnection1->databaseName();
    if (IBConnection1->isRemote()) {
        const qsizetype colon = database.indexOf(QLatin1Char(':'));
        database = database.mid(colon + 1);
    }
    return GetAttachmentsBaseName(database);
}

void TdmData::CopyLoginToAttachments()
{
    ibAttachments->setUserName(IBConnection1->userName());
    ibAttachments->setPassword(IBConnection1->password());
}

namespace {

// The bytes of a regular file of at most TdmData::MaxDocumentSize bytes;
// nothing, with Refusal saying why, for anything else. The file is opened
// without waiting (a FIFO would wait for a writer for ever) and the opened
// file itself is what is checked and read, never more than the limit.
std::optional<QByteArray> readDocumentFile(const QString& FileName, QString& Refusal)
{
    const int fd = ::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Refusal = FileUnreadableText + FileName;
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        Refusal = FileUnreadableText + FileName;
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        Refusal = NotRegularFileText + FileName;
        return std::nullopt;
    }
    const QString tooLarge = FileTooLargeText.arg(TdmData::MaxDocumentSize / (1024 * 1024)) + FileName;
    if (status.st_size > TdmData::MaxDocumentSize) {
        Refusal = tooLarge;
        return std::nullopt;
    }
    QByteArray bytes = file.read(TdmData::MaxDocumentSize + 1);
    if (bytes.size() > TdmData::MaxDocumentSize) {
        Refusal = tooLarge;
        return std::nullopt;
    }
    if (file.error() != QFileDevice::NoError) {
        Refusal = FileUnreadableText + FileName;
        return std::nullopt;
    }
    return bytes;
}

} // namespace

int TdmData::AddDocument(const QString& Title, const QString& FileName, int GroupID, int FolderID)
{
    const QFileInfo info(FileName);
    if (FileName.isEmpty() || !info.exists()) {
        LastError = FileMissingText;
        return -1;
    }
    QString refusal;
    std::optional<QByteArray> bytes = readDocumentFile(FileName, refusal);
    if (!bytes) {
        LastError = refusal;
        return -1;
    }
    try {
        QBuffer file(&*bytes);
        file.open(QIODevice::ReadOnly);
        const QDateTime insertTime = documentClockForTest ? documentClockForTest() : GetServerTime();

        // The bytes first, committed in the year's attachments database.
        int attachmentID = -1;
        QString databaseName;
        {
            CopyLoginToAttachments();
            AttachmentsSession session(ibAttachments);
            TAttachment attachment(ibAttachments, transAttachments, AttachmentBaseName());
            attachment.OpenYearDatabase(databaseName, insertTime);
            attachmentID = attachment.AddAttachment(file);
            if (attachmentID == -1)
                throw FbError(attachment.LastError);
        }
        const QString attachmentDatabase = databaseName.mid(
            std::max(databaseName.lastIndexOf(QLatin1Char('/')), databaseName.lastIndexOf(QLatin1Char('\\'))) + 1);

        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral("select GEN_ID(DOCUMENTS_DOCUMENTID_GEN, 1) from RDB$Database"));
        sqGeneral->open();
        const int documentID = sqGeneral->field(0).asInteger();
        sqGeneral->close();

        sqGeneral->setSql(QStringLiteral(
            "insert into DOCUMENTS (DOCUMENTID, TITLE, FILENAME, INSERTTIME, USERNAME, FILETIME, UserID, "
            "GroupID, FolderID, AttachmentID, AttachmentDatabase) values (:DOCUMENTID, :TITLE, :FILENAME, "
            ":INSERTTIME, current_user, :FILETIME, :UserID, :GroupID, :FolderID, :AttachmentID, "
            ":AttachmentDatabase)"));
        sqGeneral->setParam(QStringLiteral("DOCUMENTID"), documentID);
        sqGeneral->setParam(QStringLiteral("TITLE"), Title);
        sqGeneral->setParam(QStringLiteral("FILENAME"), info.fileName());
        sqGeneral->setParam(QStringLiteral("INSERTTIME"), insertTime);
        sqGeneral->setParam(QStringLiteral("FILETIME"), info.lastModified());
        sqGeneral->setParam(QStringLiteral("UserID"), CurrentPostingOptions().UserID);
        sqGeneral->setParam(QStringLiteral("GroupID"), GroupID);
        sqGeneral->setParam(QStringLiteral("FolderID"),
                            FolderID == -1 ? QVariant(QMetaType::fromType<int>()) : QVariant(FolderID));
        sqGeneral->setParam(QStringLiteral("AttachmentID"), attachmentID);
        sqGeneral->setParam(QStringLiteral("AttachmentDatabase"), attachmentDatabase);
        sqGeneral->execSql();
        return documentID;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        sqGeneral->close();
        SQLTransaction1->rollbackQuietly();
        throw;
    }
}

bool TdmData::SetDocumentAttachment(int DocumentID, const QString& AttachmentDatabase, int AttachmentID)
{
    try {
        if (!TAttachment::IsBareFileName(AttachmentDatabase))
            throw FbError(BadAttachmentNameText + AttachmentDatabase);
        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral(
            "update DOCUMENTS set attachmentDatabase= :database, attachmentID = :id, contents = null "
            "where documentID = :DocumentID"));
        sqGeneral->setParam(QStringLiteral("database"), AttachmentDatabase);
        sqGeneral->setParam(QStringLiteral("id"), AttachmentID);
        sqGeneral->setParam(QStringLiteral("DocumentID"), DocumentID);
        sqGeneral->execSql();
        if (sqGeneral->rowsAffected() == 0)
            throw FbError(NoDocumentText + QString::number(DocumentID));
        Commit();
        return true;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        sqGeneral->close();
        SQLTransaction1->rollbackQuietly();
        if (onShowError)
            onShowError(DocumentsModule, SetAttachmentErrorTitle, LastError, false);
        return false;
    }
}

std::optional<QByteArray> TdmData::OpenDocumentContents(const FbQuery& DataSet)
{
    const FbField attachmentID = DataSet.field(QStringLiteral("AttachmentID"));
    if (attachmentID.isNull())
        return DataSet.field(QStringLiteral("Contents")).asBlob();
    CopyLoginToAttachments();
    AttachmentsSession session(ibAttachments);
    TAttachment attachment(ibAttachments, transAttachments, AttachmentBaseName());
    return attachment.LoadAttachment(attachmentID.asInteger(),
                                     DataSet.field(QStringLiteral("AttachmentDatabase")).asString().trimmed());
}

bool TdmData::LoadDocumentPicture(int DocumentID, QImage& Picture)
{
    FbQuery row(IBConnection1, SQLTransaction1);
    row.setSql(QStringLiteral(
        "select FileName, AttachmentID, AttachmentDatabase, Contents from Documents "
        "where DocumentID = :DocumentID"));
    row.setParam(QStringLiteral("DocumentID"), DocumentID);
    row.open();
    if (row.isEmpty())
        return false;
    const QString suffix = QFileInfo(row.field(QStringLiteral("FileName")).asString().trimmed()).suffix().toLower();
    if (suffix != QLatin1String("jpg") && suffix != QLatin1String("jpeg") && suffix != QLatin1String("png"))
        return false;
    const std::optional<QByteArray> contents = OpenDocumentContents(row);
    if (!contents)
        return false;
    QImage image;
    if (!image.loadFromData(*contents))
        return false;
    Picture = image;
    return true;
}

namespace {

// A link row of Table between the existing document DocumentID and
// Column = ID (a positive id); no commit. Sql inserts from the Documents row,
// so that nothing is written for a document that does not exist. A refusal
// or a failure rolls back.
bool insertLink(TdmData& Data, const QString& Sql, const QString& Column, int ID, int DocumentID)
{
    try {
        if (ID <= 0)
            throw FbError(BadLinkOwnerText + QString::number(ID));
        Data.sqGeneral->close();
        Data.sqGeneral->clearParams();
        Data.sqGeneral->setSql(Sql);
        Data.sqGeneral->setParam(Column, ID);
        Data.sqGeneral->setParam(QStringLiteral("DOCUMENTID"), DocumentID);
        Data.sqGeneral->execSql();
        if (Data.sqGeneral->rowsAffected() == 0)
            throw FbError(NoDocumentText + QString::number(DocumentID));
        return true;
    } catch (const std::exception& e) {
        Data.LastError = ExceptionText(e);
        Data.sqGeneral->close();
        Data.SQLTransaction1->rollbackQuietly();
        return false;
    }
}

// The first DocumentID of the links of ID in Table; 0 when there is none.
int firstLink(FbQuery* Query, const QString& Sql, const QString& Column, int ID)
{
    const QVariant v = singleValue(Query, Sql, Column, ID);
    return v.isValid() ? v.toInt() : 0;
}

} // namespace

bool TdmData::LinkEntryDocument(int EntryID, int DocumentID)
{
    return insertLink(*this, QStringLiteral("insert into TRANSDOCUMENTS (ENTRYID, DOCUMENTID) select cast(:ENTRYID as integer), "
                                            "DocumentID from Documents where DocumentID = :DOCUMENTID"),
                      QStringLiteral("ENTRYID"), EntryID, DocumentID);
}

bool TdmData::LinkChequeDocument(int ChequeID, int DocumentID)
{
    return insertLink(*this, QStringLiteral("insert into ChequeDocuments (ChequeID, DOCUMENTID) select cast(:ChequeID as integer), "
                                            "DocumentID from Documents where DocumentID = :DOCUMENTID"),
                      QStringLiteral("ChequeID"), ChequeID, DocumentID);
}

bool TdmData::LinkBatchDocument(int BatchID, int DocumentID)
{
    return insertLink(*this, QStringLiteral("insert into StockBatchDocuments (BatchID, DOCUMENTID) select cast(:BatchID as integer), "
                                            "DocumentID from Documents where DocumentID = :DOCUMENTID"),
                      QStringLiteral("BatchID"), BatchID, DocumentID);
}

bool TdmData::HasEntryDocuments(int EntryID)
{
    return singleValue(sqGeneral, QStringLiteral("select first 1 EntryID from TransDocuments where EntryID = :EntryID"),
                       QStringLiteral("EntryID"), EntryID)
        .isValid();
}

bool TdmData::HasChequeDocuments(int ChequeID)
{
    return singleValue(sqGeneral, QStringLiteral("select first 1 ChequeID from ChequeDocuments where ChequeID = :ChequeID"),
                       QStringLiteral("ChequeID"), ChequeID)
        .isValid();
}

bool TdmData::HasBatchDocuments(int BatchID)
{
    return singleValue(sqGeneral, QStringLiteral("select first 1 BatchID from StockBatchDocuments where BatchID = :BatchID"),
                       QStringLiteral("BatchID"), BatchID)
        .isValid();
}

int TdmData::GetEntryDocumentID(int EntryID)
{
    return firstLink(sqGeneral, QStringLiteral("select first 1 DocumentID from TransDocuments where EntryID = :EntryID"),
                     QStringLiteral("EntryID"), EntryID);
}

int TdmData::GetChequeDocumentID(int ChequeID)
{
    return firstLink(sqGeneral, QStringLiteral("select first 1 DocumentID from ChequeDocuments where ChequeID = :ChequeID"),
                     QStringLiteral("ChequeID"), ChequeID);
}

int TdmData::GetBatchDocumentID(int BatchID)
{
    return firstLink(sqGeneral, QStringLiteral("select first 1 DocumentID from StockBatchDocuments where BatchID = :BatchID"),
                     QStringLiteral("BatchID"), BatchID);
}

bool TdmData::IsDocumentLinked(int DocumentID)
{
    return singleValue(sqGeneral,
                       QStringLiteral("select first 1 1 from RDB$Database where "
                                      "exists (select 1 from TransDocuments where DocumentID = :DocumentID) "
                                      "or exists (select 1 from ChequeDocuments where DocumentID = :DocumentID) "
                                      "or exists (select 1 from StockBatchDocuments where DocumentID = :DocumentID)"),
                       QStringLiteral("DocumentID"), DocumentID)
        .isValid();
}

namespace {

// One statement with its parameters; no commit. A failure rolls back, and so
// does a statement that changes no row when MissingText is given (the
// refusal's text).
bool runWrite(TdmData& Data, const QString& Sql, const QVariantMap& Params, const QString& MissingText = QString())
{
    try {
        Data.sqGeneral->close();
        Data.sqGeneral->clearParams();
        Data.sqGeneral->setSql(Sql);
        for (auto it = Params.begin(); it != Params.end(); ++it)
            Data.sqGeneral->setParam(it.key(), it.value());
        Data.sqGeneral->execSql();
        if (!MissingText.isEmpty() && Data.sqGeneral->rowsAffected() == 0)
            throw FbError(MissingText);
        return true;
    } catch (const std::exception& e) {
        Data.LastError = ExceptionText(e);
        Data.sqGeneral->close();
        Data.SQLTransaction1->rollbackQuietly();
        return false;
    }
}

} // namespace

bool TdmData::UnlinkEntryDocuments(int EntryID)
{
    return runWrite(*this, QStringLiteral("delete from TransDocuments where EntryID = :EntryID"),
                    {{QStringLiteral("EntryID"), EntryID}});
}

bool TdmData::DeleteDocument(int DocumentID)
{
    return runWrite(*this, QStringLiteral("delete from Documents where DocumentID = :DocumentID"),
                    {{QStringLiteral("DocumentID"), DocumentID}}, NoDocumentText + QString::number(DocumentID));
}

bool TdmData::SetDocumentTitle(int DocumentID, const QString& Title)
{
    return runWrite(*this, QStringLiteral("update Documents set Title = :Title where DocumentID = :DocumentID"),
                    {{QStringLiteral("Title"), Title}, {QStringLiteral("DocumentID"), DocumentID}},
                    NoDocumentText + QString::number(DocumentID));
}

QString TdmData::GetDocumentTitle(int DocumentID)
{
    const QVariant v = singleValue(sqGeneral, QStringLiteral("select Title from Documents where DocumentID = :DocumentID"),
                                   QStringLiteral("DocumentID"), DocumentID);
    return v.isValid() ? v.toString() : QString();
}

// ---- end of documents and their links ----
