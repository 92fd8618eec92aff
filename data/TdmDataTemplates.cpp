// TdmData: report templates, the lookup lists the forms fill, and the entry
// templates.

#include "TdmData.h"
#include "AccountHolders.h"

#include "TdmDataShared.h"
#include "ErrorText.h"
#include "FbError.h"
#include "FbQuery.h"
#include "Formatting.h"
#include "PostingOptions.h"
#include "ChosenAccounts.h"
#include "TAccount.h"
#include "TCheque.h"
#include "TReportProperties.h"

#include <QCursor>
#include <QGuiApplication>

#include <exception>

using namespace TdmDataShared;

// ---- Report templates ----

bool TdmData::GetReport(int ReportID, TReportProperties& Props, QString& AccountIDs,
                        QString& BranchIDs)
{
    // Two passes: the report's row fills Props, then its account rows build the two id lists. The
    // answer is false in two different cases: no such report, where Props and both lists are left
    // as the caller passed them, or a report without accounts, where Props is filled and both
    // lists are cleared. Database errors are not caught here and reach the caller.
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
        // Reads the row sqGeneral stands on, so every use must come before the close further down.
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
    // These three do not come from the row read above; they are reset so that a Props used for an
    // earlier report does not carry its user filter, search text or balance choice into this one.
    Props.FilterByUser = false;
    Props.SearchText.clear();
    Props.ShowBalance = false;
    sqGeneral->close();

    // The accounts are read in full first: the branch walk below uses sqGeneral.
    sqGeneral2->close();
    sqGeneral2->clearParams();
    // The left join keeps a report's account id even when Accounts has no row for it; its type is
    // then NULL and it is treated as a plain account, not as a branch.
    sqGeneral2->setSql(QStringLiteral(
        "select ra.AccountID, a.AccountType from ReportAccounts ra "
        "left join Accounts a on a.AccountID = ra.AccountID where ra.ReportID = :ReportID"));
    sqGeneral2->setParam(QStringLiteral("ReportID"), ReportID);
    sqGeneral2->open();
    QList<std::pair<int, bool>> accounts;
    for (sqGeneral2->first(); !sqGeneral2->eof(); sqGeneral2->next()) {
        const FbField accountType = sqGeneral2->field(1);
        // AccountType 2 marks a branch. The flag decides which of the two lists the id goes to.
        accounts.append({sqGeneral2->field(0).asInteger(),
                         !accountType.isNull() && accountType.asInteger() == 2});
    }
    sqGeneral2->close();

    // AddReportAccount only appends, so both lists must start empty; the comma it leaves after the
    // last id is taken off after the loop.
    AccountIDs.clear();
    BranchIDs.clear();
    for (const auto& [id, isBranch] : accounts)
        AddReportAccount(id, isBranch, Props.ReportType, AccountIDs, BranchIDs);
    AccountIDs = RemoveTrailingComma(AccountIDs);
    BranchIDs = RemoveTrailingComma(BranchIDs);
    return !accounts.isEmpty();
}

// Stored types count from 1 and the program's from 0: 1 to 8 become 0 to 7, so a stored 3 gives 2.
// Anything outside that range, including the 0 passed for NULL, falls back to type 0.
int TdmData::IntToReportType(int StoredType)
{
    return StoredType >= 1 && StoredType <= 8 ? StoredType - 1 : 0;
}

// Appends one chosen account to the list of its kind, each id followed by a comma. ReportType is
// the zero-based value from IntToReportType, so the 2 and 4 tested below are stored as 3 and 5.
// Nothing here removes an id that is already in the list.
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
    // For branch 12 with 15 and 18 below it, BranchIDs grows by "12,15,18,". A blank answer is
    // skipped because its comma would leave an empty item in the list.
    const QString below = GetDescendantBranchIDs(AccountID);
    if (!below.trimmed().isEmpty())
        BranchIDs += below + QLatin1Char(',');
}

// ---- end of report templates ----

// ---- Lookup lists and template readers ----

namespace {

// The lookup tables that the forms list, with their id and name columns.
struct LookupTable
{
    // The three names go into the statement's text as they stand, since table and column names
    // cannot be bound as parameters; they must therefore stay plain literals.
    const char* Table;
    const char* IDField;
    const char* NameField;
};

// The full set of tables FillTableList accepts. A new lookup list needs a row here, or the call
// throws.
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
    // The cast gives null when there is no application object or only a QCoreApplication, as in a
    // console run; setting a cursor needs the GUI application.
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
    // Qt keeps override cursors on a stack, so a copy would restore twice for one set and take off
    // a cursor that belongs to someone else.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    // Remembered from construction so that the destructor undoes exactly what was done, also when
    // the list's reading throws.
    bool m_shown;
};

// singleValue that answers an invalid QVariant on a failure too; Error, when
// given, takes the failure's text.
QVariant singleValueOrNone(FbQuery* Query, const QString& Sql, const QString& Name, int Value,
                           QString* Error = nullptr)
{
    // A missing row, a NULL and a failure all give the same invalid QVariant; only Error tells the
    // failure apart, and it is left untouched in the other cases.
    try {
        return singleValue(Query, Sql, Name, Value);
    } catch (const std::exception& e) {
        // singleValue does not reach its own close when it throws, and the query is shared with
        // the next caller.
        Query->close();
        if (Error)
            *Error = ExceptionText(e);
        return QVariant();
    }
}

// The rows of an open id, name statement into the two lists, then closed.
void readIdNameRows(FbQuery* Query, QStringList& List, TIDs& IDs)
{
    // Opened before the lists are cleared, so a statement that fails leaves the caller's lists as
    // they were. Afterwards List and IDs run in parallel: the name at an index belongs to the id
    // at the same index.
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
    // Fills both lists in parallel with the enabled accounts the user may see: those named in
    // IDList, or all of them when it yields no ids. AccountType -1 means accounts of every type. A
    // bad id throws before either list is changed.
    WaitCursor wait;
    QList<int> chosen;
    QString bad;
    if (!ParseAccountIDs(IDList, chosen, &bad))
        throw FbError(BadAccountIDText + bad);
    // "5,3,5" becomes 3 and 5, so each account is handed over once. The caller's order is lost,
    // which does no harm because the result is sorted by code.
    chosen = distinctSorted(chosen);

    // One statement: the privacy rule of TAccount hides everything below a
    // private branch of a group the user is not in. The accounts asked for
    // are handed over as a set of ChosenAccounts that drives the statement.
    QString sql = TAccount::VisibleAccountsSql() + QStringLiteral(" and a.Enabled = 1");
    if (!chosen.isEmpty()) {
        // Fill works through sqGeneral itself, so it must run before the listing statement is set
        // on that query.
        ChosenAccounts::Fill(sqGeneral, ChosenAccounts::ListedAccounts, chosen);
        sql = QStringLiteral("select a.* from ChosenAccounts c inner join Accounts a on a.AccountID = c.AccountID "
                             "where c.SetNo = %1 and a.Enabled = 1 and ")
                  .arg(ChosenAccounts::ListedAccounts)
              + TAccount::VisibleSql(QStringLiteral("a.AccountID"));
    }
    // Both forms of the statement already have a where clause, so the condition can simply be
    // added. Its parameter is set below under the same test, because the name exists in the
    // statement only then.
    if (AccountType != -1)
        sql += QStringLiteral(" and a.AccountType = :AccountType");
    sql += QStringLiteral(" order by a.Code, a.AccountID");

    sqGeneral->close();
    sqGeneral->clearParams();
    sqGeneral->setSql(sql);
    sqGeneral->setParam(QStringLiteral("UserID"), CurrentPostingOptions().UserID);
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
    // All three names must match one row of the table together, ignoring case; a known table with
    // another table's column is refused.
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
    // The names come from the matched row, not from the caller: "banks", "bankid", "bankname"
    // gives "select BankID, BankName from Banks order by BankID".
    sqGeneral->setSql(QStringLiteral("select %1, %2 from %3 order by %1")
                          .arg(QLatin1String(table->IDField), QLatin1String(table->NameField),
                               QLatin1String(table->Table)));
    readIdNameRows(sqGeneral, List, IDs);
}

void TdmData::FillBanksList(QStringList& List, TIDs& IDs)
{
    // Databases without the GroupID column must not be asked about it. The check runs on
    // sqGeneral, so it has to finish before the list's own statement is built there.
    const bool grouped = fieldExists(sqGeneral, QStringLiteral("GroupID"), QStringLiteral("Banks"));
    sqGeneral->close();
    sqGeneral->clearParams();
    // A bank is offered only when the user may see its own account, as the
    // bank balances list it: its balance decides the questions asked.
    QString sql = QStringLiteral("select b.BankID, b.BankName from Banks b where ") + TCheque::VisibleBankSql();
    // A bank without a group passes this condition for every user; one with a group needs the user
    // to be a member of it. It narrows the account rule above and does not replace it.
    if (grouped)
        sql += QStringLiteral(" and (b.GroupID is null "
                              "or b.GroupID in (select GroupID from UserGroups where UserID = :UserID))");
    sqGeneral->setSql(sql + QStringLiteral(" order by b.BankID"));
    sqGeneral->setParam(QStringLiteral("UserID"), CurrentPostingOptions().UserID);
    readIdNameRows(sqGeneral, List, IDs);
}

int TdmData::GetClientGroupBranchID(int GroupID)
{
    // -1 stands for no such group, a group without a branch account and a failed read alike;
    // LastError is not set, so the caller cannot tell them apart.
    const QVariant v = singleValueOrNone(
        sqGeneral, QStringLiteral("select BranchAccountID from ClientGroups where GroupID = :GroupID"),
        QStringLiteral("GroupID"), GroupID);
    return v.isValid() ? v.toInt() : -1;
}

int TdmData::GetClientAccountID(int ClientID)
{
    // Unlike the group look-up, a failure leaves its text in LastError. Without a failure
    // LastError keeps whatever it held, so old text there does not mean that this call failed.
    const QVariant v = singleValueOrNone(
        sqGeneral, QStringLiteral("select AccountID from Clients where ClientID = :ClientID"),
        QStringLiteral("ClientID"), ClientID, &LastError);
    return v.isValid() ? v.toInt() : -1;
}

QString TdmData::GetClientName(int ClientID)
{
    // An unknown client, a NULL name and a failed read all give an empty string, without a word in
    // LastError.
    const QVariant v = singleValueOrNone(
        sqGeneral, QStringLiteral("select ClientName from Clients where ClientID = :ClientID"),
        QStringLiteral("ClientID"), ClientID);
    return v.isValid() ? v.toString() : QString();
}

bool TdmData::AddEntryForm(const QString& Title, int DebitAccID, int CreditAccID, int GroupID, int EntryType,
                           const QString& DefaultDetail)
{
    try {
        // Checked before the database is touched; 1, 2 and 3 are the only entry types accepted.
        if (EntryType < 1 || EntryType > 3) {
            LastError = BadEntryTypeText + QString::number(EntryType);
            return false;
        }
        // Both accounts must exist, the debit one being checked first, so the message names the
        // debit account when both are missing. singleValue uses sqGeneral too, which is why the
        // insert is set up only after the loop.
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
        sqGeneral->setParam(QStringLiteral("CREDITACCID"), AccountHolders::AccountOrNull(CreditAccID));
        sqGeneral->setParam(QStringLiteral("DEBITACCID"), AccountHolders::AccountOrNull(DebitAccID));
        sqGeneral->setParam(QStringLiteral("DEFAULTDETAIL"), DefaultDetail);
        sqGeneral->setParam(QStringLiteral("GROUPID"), GroupID);
        sqGeneral->setParam(QStringLiteral("ENTRYTYPE"), EntryType);
        // This method itself neither commits nor rolls back, on success or failure; that remains
        // with whoever runs the transaction.
        sqGeneral->execSql();
        return true;
    } catch (const std::exception& e) {
        sqGeneral->close();
        LastError = ExceptionText(e);
        return false;
    }
}

// Answers false for an unknown FormID and leaves the outputs unchanged; database errors pass to
// the caller, unlike in AddEntryForm. The credit account comes before the debit one here, while
// AddEntryForm takes debit first, and the compiler cannot notice two swapped ints.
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
    // Fields are read by position, so these numbers must follow the order of the select list. A
    // NULL account or type becomes 0, and 0 is not an entry type AddEntryForm would store.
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
