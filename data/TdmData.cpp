#include "TdmData.h"

#include "ErrorText.h"
#include "DatabaseCreator.h"
#include "FbConnection.h"
#include "FbError.h"
#include "IdLists.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "PostingOptions.h"
#include "TAccount.h"
#include "TUser.h"

#include <QRegularExpression>
#include <QVariantMap>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <optional>

TdmData* dmData = nullptr;

namespace {

// Texts of the entry types 1, 2 and 3 (double, multi-line, vertical editor).
const QString EntryTypeDouble = QStringLiteral("مزدوج");
const QString EntryTypeMulti = QStringLiteral("متعدد");
const QString EntryTypeVertical = QStringLiteral("عمودي");

const QString ChangePasswordErrorTitle = QStringLiteral("خطأ أثناء تغيير كلمة المرور");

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
    sqAccounts->setSql(QStringLiteral(
        "select * from Accounts where Enabled = 1 and (IsPrivate is null or IsPrivate = 0 "
        "or GroupID in (select GroupID from UserGroups where UserID = :UserID)) "
        "order by AccountID"));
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
        "CurrencyID) values (:Code, :AccountID, :ParentAccountID, :AccountName, :Enabled, "
        ":Description, :CurrencyID)"));
    sqEditAccounts->setUpdateSql(QStringLiteral(
        "update Accounts set ParentAccountID = :ParentAccountID, Code = :Code, "
        "AccountName = :AccountName, Enabled = :Enabled, Description = :Description "
        "where AccountID = :OLD_AccountID"));
    m_fields.insert(sqEditAccounts, {
        {QStringLiteral("ACCOUNTID"), 0, true, true},
        {QStringLiteral("CODE"), 50},
        {QStringLiteral("PARENTACCOUNTID"), 0},
        {QStringLiteral("ACCOUNTNAME"), 50},
        {QStringLiteral("ENABLED"), 0},
        {QStringLiteral("DESCRIPTION"), 120},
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
    // Statements belong to their attachments: free the queries first.
    while (!m_queries.isEmpty())
        delete m_queries.takeLast();
    delete ibAttachments;
    delete ibcSuper;
    delete IBConnection1;

    if (dmData == this)
        dmData = nullptr;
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
        sqGeneral->setSql(QStringLiteral("select UserID from Users where Lower(Login) = :Login"));
        sqGeneral->setParam(QStringLiteral("Login"), TUser::LowerLogin(Login));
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
            sqGeneral->clearParams();
            sqGeneral->setSql(QStringLiteral("select GEN_ID(USERS_USERID_GEN, 1) from RDB$Database"));
            sqGeneral->open();
            userID = sqGeneral->field(0).asInteger();
            sqGeneral->close();
            sqGeneral->setSql(QStringLiteral(
                "insert into Users (UserID, Login, FullName, Role, CashAccID, Password) "
                "values (:UserID, :Login, :FullName, :Role, :CashAccID, :Password)"));
            sqGeneral->setParam(QStringLiteral("UserID"), userID);
            sqGeneral->setParam(QStringLiteral("Login"), Login);
            sqGeneral->setParam(QStringLiteral("FullName"), FullName);
            sqGeneral->setParam(QStringLiteral("Role"), Role);
            sqGeneral->setParam(QStringLiteral("CashAccID"), CashAccID);
            sqGeneral->setParam(QStringLiteral("Password"), DatabaseCreator::passwordDigest(Password));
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
            result = !stored.isNull() && !stored.asString().isEmpty()
                     && stored.asString() == DatabaseCreator::passwordDigest(Password);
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
        const int userID = GetUserIDByLogin(Login);
        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral("update Users set Password = :Password where UserID = :UserID"));
        sqGeneral->setParam(QStringLiteral("Password"), DatabaseCreator::passwordDigest(NewPassword));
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

bool TdmData::DeleteUser(const QString& Login)
{
    try {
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
            onShowMessage(LastError);
        return QString();
    }
}

bool TdmData::SetConfigClientID(const QString& ClientID)
{
    try {
        if (!ibcSuper->isOpen())
            ibcSuper->open();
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
const QString CurrentEntryIDError = QStringLiteral("Error in GetCurrentEntryID: ");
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
const QString AmountRefused = QStringLiteral("المبلغ غير صالح: %1 (يجب أن يكون رقماً أقل من %2)");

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

// A double cut to fifteen significant digits, which a double always carries:
// what was typed or summed in decimal, without the binary noise behind it.
double fifteenDigits(double Value)
{
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, Value, std::chars_format::general, 15);
    double clean = Value;
    std::from_chars(text, written.ptr, clean);
    return clean;
}

// An amount as a whole number of the smallest unit at Decimals, halves away
// from zero as they are written in decimal. The amount carries binary noise
// (0.1 + 0.2 is 0.30000000000000004, 0.285 lies below 0.285), and so does its
// product with the power of ten (28.499999999999996): both are cut to fifteen
// significant digits first, so that amounts equal in decimal round alike.
double amountUnits(double Amount, int Decimals)
{
    return std::round(fifteenDigits(fifteenDigits(Amount) * std::pow(10.0, Decimals)));
}

// A line's amount in whole smallest units at Decimals, as stored. Nothing for
// an amount that is not a finite number, or whose magnitude reaches
// 10^(15 - Decimals): beyond that a double no longer holds every smallest
// unit, so the line could not be stored, summed or compared exactly.
std::optional<qint64> lineUnits(double Amount, int Decimals)
{
    if (!std::isfinite(Amount))
        return std::nullopt;
    const double units = amountUnits(Amount, Decimals);
    if (!(std::fabs(units) < 1e15))
        return std::nullopt;
    return qint64(units);
}

// Why lineUnits() refused Amount.
QString amountRefusal(double Amount, int Decimals)
{
    return AmountRefused.arg(QString::number(Amount, 'g', 17),
                             FormatNumber(std::pow(10.0, 15 - Decimals), 0));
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
    // Each amount is stored at the amount precision, so that the entry check
    // compares what is stored and the journal balances exactly at it.
    const int decimals = PostingAmountDecimals();
    const std::optional<qint64> creditUnits = lineUnits(Credit, decimals);
    const std::optional<qint64> debitUnits = lineUnits(Debit, decimals);
    if (!creditUnits || !debitUnits) {
        LastError = LineError + Details + QLatin1Char('\n') + amountRefusal(creditUnits ? Debit : Credit, decimals);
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
        LastError = LineError + Details + QLatin1Char('\n') + ExceptionText(e);
        SQLTransaction1->rollbackQuietly();
        return false;
    }
}

bool TdmData::AddTransTitle(int EntryID, int GroupID, const QString& Title, int TransType, int Num,
                            double TransValue, const QDateTime& TransTime, const QString& ManualID)
{
    FbQuery* query = postingQuery(m_addTitleQuery, QStringLiteral(
        "insert into TRANSTITLES (ENTRYID, TITLE, Num, ManualID, UserID, TransType, "
        "InsertionTime, TransTime, TransValue, GroupID) values (:ENTRYID, :TITLE, :Num, "
        ":ManualID, :UserID, :TransType, current_timestamp, :TransTime, :TransValue, :GroupID)"));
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
        query->setParam(QStringLiteral("ManualID"), trimControls(ManualID));
        query->setParam(QStringLiteral("UserID"), CurrentPostingOptions().UserID);
        query->setParam(QStringLiteral("TransType"), TransType);
        query->setParam(QStringLiteral("TransTime"), titleTime);
        query->setParam(QStringLiteral("TransValue"),
                        TransValue == -1 ? QVariant() : QVariant(TransValue));
        query->setParam(QStringLiteral("GroupID"), GroupID == -1 ? QVariant() : QVariant(GroupID));
        query->execSql();
        return true;
    } catch (const std::exception& e) {
        LastError = TitleError + ExceptionText(e);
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
            const std::optional<qint64> debitUnits = lineUnits(debit, decimals);
            const std::optional<qint64> creditUnits = lineUnits(credit, decimals);
            if (!debitUnits || !creditUnits) {
                // Not written by AddTrans: an amount that cannot be summed.
                if (refusedAmount.isEmpty())
                    refusedAmount = amountRefusal(debitUnits ? credit : debit, decimals);
                continue;
            }
            totalDebit += *debitUnits;
            totalCredit += *creditUnits;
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
            const double scale = std::pow(10.0, decimals);
            LastError = EntryUnbalanced + QLatin1Char('\n') + FormatNumber(double(totalCredit) / scale, 5)
                        + QLatin1Char(' ') + FormatNumber(double(totalDebit) / scale, 5);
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
        sqGeneral->setSql(QStringLiteral("delete from TransTitles where EntryID = :EntryID"));
        sqGeneral->setParam(QStringLiteral("EntryID"), EntryID);
        sqGeneral->execSql();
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
    sqGeneral->setSql(QStringLiteral("select sum(Credit) from Trans where EntryID = :EntryID"));
    sqGeneral->setParam(QStringLiteral("EntryID"), EntryID);
    sqGeneral->open();
    const double result = sqGeneral->isEmpty() ? -1.0 : sqGeneral->field(0).asDouble();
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

// An amount as a whole number of the smallest unit at Decimals; the sum's
// binary noise is cut to fifteen significant digits first.
qint64 amountInUnits(double Amount, int Decimals)
{
    const double clean = QByteArray::number(Amount, 'g', 15).toDouble();
    return qint64(std::llround(clean * std::pow(10.0, Decimals)));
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

// Adds Credit and Debit of the lines of the accounts (each id once) that pass
// Filter to the totals, in parts of at most IdLists::MaxInList ids.
void sumLinesOfAccounts(FbQuery* Query, const QList<int>& IDs, const LineFilter& Filter,
                        double& Credit, double& Debit)
{
    for (qsizetype from = 0; from < IDs.size(); from += IdLists::MaxInList) {
        const qsizetype count = std::min<qsizetype>(IdLists::MaxInList, IDs.size() - from);
        Query->close();
        Query->clearParams();
        IdLists::Params ids;
        Query->setSql(QStringLiteral("select sum(t.Credit), sum(t.Debit) from Trans t "
                                     "inner join Accounts a on a.AccountID = t.AccountID where ")
                      + IdLists::InLists(QStringLiteral("t.AccountID"), QStringLiteral("A"), IDs.mid(from, count), ids)
                      + Filter.Sql);
        IdLists::Bind(Query, ids);
        for (const auto& p : Filter.Params)
            Query->setParam(p.first, p.second);
        Query->open();
        Credit += Query->field(0).asDouble();
        Debit += Query->field(1).asDouble();
        Query->close();
    }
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
        sqGeneral->close();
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
    } catch (const std::exception& e) {
        const QString message = ExceptionText(e);
        LastError = AddAccountError + AccountName + QLatin1Char('\n') + message;
        if (onShowError)
            onShowError(AccountsModule, AddAccountError + AccountName, message, false);
        return false;
    }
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
    try {
        sqGeneral->close();
        sqGeneral->setSql(QStringLiteral("update Accounts set Code = :Code where AccountID = :AccountID"));
        sqGeneral->setParam(QStringLiteral("Code"), Code);
        sqGeneral->setParam(QStringLiteral("AccountID"), AccountID);
        sqGeneral->execSql();
        return true;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        return false;
    }
}

bool TdmData::SetAccountParent(int AccountID, int ParentAccountID)
{
    try {
        // The new parent and its own parents, up the tree: the account must
        // not be among them, or the moved branch would hang below itself.
        sqGeneral->close();
        sqGeneral->setSql(QStringLiteral(
            "with recursive up (AccountID, ParentID, Steps) as ("
            " select AccountID, coalesce(ParentAccountID, 0), 0 from Accounts where AccountID = :ParentID"
            " union all"
            " select p.AccountID, coalesce(p.ParentAccountID, 0), u.Steps + 1"
            " from up u inner join Accounts p on p.AccountID = u.ParentID"
            " where u.ParentID <> 0 and u.AccountID <> :AccountID and u.Steps < %1)"
            " select first 1 1 from up where AccountID = :AccountID").arg(MaxTreeDepth));
        sqGeneral->setParam(QStringLiteral("ParentID"), ParentAccountID);
        sqGeneral->setParam(QStringLiteral("AccountID"), AccountID);
        sqGeneral->open();
        const bool intoItself = !sqGeneral->isEmpty();
        sqGeneral->close();
        if (intoItself) {
            LastError = MoveIntoItselfText;
            return false;
        }
        sqGeneral->setSql(QStringLiteral(
            "update Accounts set ParentAccountID = :ParentAccountID where AccountID = :AccountID"));
        sqGeneral->setParam(QStringLiteral("ParentAccountID"), ParentAccountID);
        sqGeneral->setParam(QStringLiteral("AccountID"), AccountID);
        sqGeneral->execSql();
        return true;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        return false;
    }
}

bool TdmData::DisableAccount(int AccountID, const QString& Code)
{
    double debit = 0;
    double credit = 0;
    if (!GetAccountBalance(AccountID, debit, credit))
        return false;
    const int decimals = PostingAmountDecimals();
    if (amountInUnits(debit, decimals) != amountInUnits(credit, decimals)) {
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
    try {
        sqGeneral->close();
        sqGeneral->setSql(QStringLiteral(
            "select sum(t.Credit), sum(t.Debit) from Trans t "
            "inner join Accounts a on a.AccountID = t.AccountID where t.AccountID = :AccountID"));
        sqGeneral->setParam(QStringLiteral("AccountID"), AccountID);
        sqGeneral->open();
        const double credit = sqGeneral->field(0).asDouble();
        const double debit = sqGeneral->field(1).asDouble();
        sqGeneral->close();
        Credit = credit;
        Debit = debit;
        return true;
    } catch (const std::exception& e) {
        if (onShowError)
            onShowError(AccountsModule, AccountBalanceError + QString::number(AccountID), ExceptionText(e), false);
        return false;
    }
}

bool TdmData::GetBalance(const QString& AccountIDs, double& Debit, double& Credit,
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

        double credit = 0;
        double debit = 0;
        if (accounts.size() <= IdLists::MaxInList && parents.size() <= IdLists::MaxInList) {
            // One statement: lines of the listed accounts or of the children
            // of the listed branches.
            sqGeneral->close();
            sqGeneral->clearParams();
            QString condition;
            IdLists::Params ids;
            if (!accounts.isEmpty())
                condition = IdLists::InLists(QStringLiteral("t.AccountID"), QStringLiteral("A"), accounts, ids);
            if (!parents.isEmpty()) {
                if (!condition.isEmpty())
                    condition += QStringLiteral(" or ");
                condition += IdLists::InLists(QStringLiteral("a.ParentAccountID"), QStringLiteral("P"), parents, ids);
            }
            statement = QStringLiteral("select sum(t.Credit), sum(t.Debit) from Trans t "
                                       "inner join Accounts a on a.AccountID = t.AccountID where (")
                        + condition + QLatin1Char(')') + filter.Sql;
            sqGeneral->setSql(statement);
            IdLists::Bind(sqGeneral, ids);
            for (const auto& p : filter.Params)
                sqGeneral->setParam(p.first, p.second);
            sqGeneral->open();
            credit = sqGeneral->field(0).asDouble();
            debit = sqGeneral->field(1).asDouble();
            sqGeneral->close();
        } else {
            // A long selection: the children of the listed branches join the
            // listed accounts, and the lines of that set are summed in parts.
            QSet<int> all(accounts.begin(), accounts.end());
            for (qsizetype from = 0; from < parents.size(); from += IdLists::MaxInList) {
                const qsizetype count = std::min<qsizetype>(IdLists::MaxInList, parents.size() - from);
                sqGeneral->close();
                sqGeneral->clearParams();
                IdLists::Params ids;
                statement = QStringLiteral("select AccountID from Accounts where ")
                            + IdLists::InLists(QStringLiteral("ParentAccountID"), QStringLiteral("P"),
                                               parents.mid(from, count), ids);
                sqGeneral->setSql(statement);
                IdLists::Bind(sqGeneral, ids);
                sqGeneral->open();
                for (sqGeneral->first(); !sqGeneral->eof(); sqGeneral->next())
                    all.insert(sqGeneral->field(0).asInteger());
                sqGeneral->close();
            }
            statement = QStringLiteral("select sum(t.Credit), sum(t.Debit) from Trans t "
                                       "inner join Accounts a on a.AccountID = t.AccountID "
                                       "where t.AccountID in (...)") + filter.Sql;
            sumLinesOfAccounts(sqGeneral, distinctSorted(QList<int>(all.begin(), all.end())), filter,
                               credit, debit);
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
        double credit = 0;
        double debit = 0;
        sumLinesOfAccounts(Data.sqGeneral, distinctSorted(accounts), Filter, credit, debit);
        Credit = credit;
        Debit = debit;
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
