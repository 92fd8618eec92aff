/*
 * Reads, searches, adds, changes and deletes clients, within what the current user may see. One
 * SQL condition, built by VisibleClientSql, decides visibility for the reads here and for
 * statements elsewhere that use SeenClientsSql. InsertClient and UpdateClient both go through
 * writeRow, which runs checkRow before it writes and commits. The instance methods share one
 * Query, so a helper that runs its own statement has to finish before the caller sets up the next
 * one. Refusals come back as False with their text in LastError.
 */
#include "TClient.h"
#include "AccountHolders.h"

#include "ErrorText.h"
#include "FbError.h"
#include "FbQuery.h"
#include "Formatting.h"
#include "PostingOptions.h"
#include "RecordQuery.h"
#include "TAccount.h"
#include "TdmData.h"

namespace {

// Shared by GetClientInfo and readClients. ReadClientInfo fetches its fields by name from their
// rows, so a field it reads must be listed here.
const QString Columns = QStringLiteral(
    "ClientID, RegTime, ClientName, CardID, Address, Phone1, Phone2, Email, Notes, GroupID, AccountID");
const QString NoNameText = QStringLiteral("لابد من كتابة إسم العميل");
const QString NoGroupText = QStringLiteral("مجموعة العميل غير موجودة");
const QString NoAccountText = QStringLiteral("حساب العميل غير موجود");
const QString TooLongText = QStringLiteral("%1 أطول من %2 حرفاً");

// Longest text any searched column holds: a longer one is contained in none.
constexpr int SearchLength = TClient::NotesLength;
// The cast gives the parameter a length of its own. Without it Firebird types a parameter after
// the column it is compared with, and a text longer than CardID would raise a truncation error
// instead of matching nothing.
const QString SearchParam = QStringLiteral("cast(:Text as varchar(1000))");

// Whether the searched text is a whole number a ClientID can hold.
bool ClientIDOf(const QString& Text, int& ID)
{
    for (const QChar c : Text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    ID = Text.toInt(&ok);
    return ok;
}

} // namespace

QString TClient::GoneText()
{
    return QStringLiteral("العميل غير موجود، ربما حذفه مستخدم آخر");
}

// Reads the row the query stands on. A null GroupID and a null or blank AccountID become -1, the
// value that checkRow and DeleteClient take as "no account".
void TClient::ReadClientInfo(const FbQuery& DataSet, TClientInfo& Info)
{
    auto text = [&](const char* name) { return DataSet.field(QString::fromLatin1(name)).asString(); };
    Info.ClientID = DataSet.field(QStringLiteral("ClientID")).asInteger();
    Info.ClientName = text("ClientName");
    Info.CardID = text("CardID");
    Info.Address = text("Address");
    Info.Phone1 = text("Phone1");
    Info.Phone2 = text("Phone2");
    Info.Notes = text("Notes");
    Info.Email = text("Email");
    const FbField group = DataSet.field(QStringLiteral("GroupID"));
    Info.GroupID = group.isNull() ? -1 : group.asInteger();
    const FbField account = DataSet.field(QStringLiteral("AccountID"));
    Info.AccountID = account.isNull() || account.asString().trimmed().isEmpty() ? -1 : account.asInteger();
    Info.RegTime = DataSet.field(QStringLiteral("RegTime")).asDateTime();
}

// A client whose account is null, zero or negative is visible to everyone; for the others TAccount
// decides. The outer brackets let callers join the condition with "and" or put "not" before it.
// Whoever uses the text must set both named parameters, and the names can be chosen so that they
// don't clash with others in the same statement.
QString TClient::VisibleClientSql(const QString& AccountColumn, const QString& UserParam, const QString& GoneParam)
{
    return QStringLiteral("(coalesce(%1, 0) <= 0 or ").arg(AccountColumn)
           + TAccount::NoneVisibleOrGoneSql(AccountColumn, UserParam, GoneParam) + QLatin1Char(')');
}

QString TClient::HiddenClientText(const QString& AccountTitle)
{
    return QStringLiteral("لا يُمكن استخدام هذا العميل: حسابه %1 حساب خاص لا يحق لك الاطلاع عليه").arg(AccountTitle);
}

// A failure to read the title is swallowed on purpose: the caller is already building a refusal,
// and the account's number then stands in for the title.
QString TClient::HiddenAccountTitle(FbConnection* Conn, FbTransaction* Trans, int AccountID)
{
    QString title;
    try {
        title = TAccount(Conn, Trans).GetAccountTitle(AccountID);
    } catch (const std::exception&) {
    }
    return title.isEmpty() ? QString::number(AccountID) : title;
}

QString TClient::HiddenAccountRefusal(FbConnection* Conn, FbTransaction* Trans, int AccountID)
{
    return HiddenClientText(HiddenAccountTitle(Conn, Trans, AccountID));
}

QString TClient::SeenClientsSql()
{
    // The statement that takes this text must give Clients the alias c and set the two parameters
    // from SeenClientsParams.
    return VisibleClientSql(QStringLiteral("c.AccountID"), QStringLiteral("ClientViewer"),
                            QStringLiteral("ClientViewerSeesGone"));
}

QList<QPair<QString, QVariant>> TClient::SeenClientsParams()
{
    const int userID = CurrentPostingOptions().UserID;
    // The role is looked up on a query of its own, so a caller's query is not disturbed.
    FbQuery role(dmData->IBConnection1, dmData->SQLTransaction1);
    return {{QStringLiteral("ClientViewer"), userID},
            {QStringLiteral("ClientViewerSeesGone"), TAccount::SeesGoneAccounts(userID, &role) ? 1 : 0}};
}

// AccountsSql becomes a derived table with the single column ID, so it must select exactly one
// column, and its own parameters must not use the two viewer names. The result 0 means that none
// is hidden; it can't be mistaken for a hidden account, because ids of zero or less count as
// visible.
int TClient::FirstHiddenAccount(FbQuery& Query, const QString& AccountsSql,
                                 const QList<QPair<QString, QVariant>>& Params)
{
    const QList<QPair<QString, QVariant>> viewer = SeenClientsParams();
    StartStatement(Query, QStringLiteral("select first 1 a.ID from (") + AccountsSql + QStringLiteral(") a (ID) where not ")
                              + VisibleClientSql(QStringLiteral("a.ID"), QStringLiteral("ClientViewer"),
                                                 QStringLiteral("ClientViewerSeesGone")));
    Query.setParams(Params);
    Query.setParams(viewer);
    Query.open();
    const int hidden = Query.isEmpty() ? 0 : Query.field(0).asInteger();
    Query.close();
    return hidden;
}

// Runs on the shared Query, so it has to be called before the caller starts its own statement
// there.
bool TClient::seesGone()
{
    return TAccount::SeesGoneAccounts(CurrentPostingOptions().UserID, Query);
}

// Info is written only on success. A client the user may not see gives False with the refusal in
// LastError, while a missing client gives False and leaves LastError as it was. Callers that need
// to tell the two apart therefore clear LastError first, as ClientVisible and DeleteClient do.
bool TClient::GetClientInfo(int ClientID, TClientInfo& Info)
{
    return CloseOnFailure(*Query, LastError, false, [&] {
        const bool gone = seesGone();
        // Visibility is selected as a column rather than put in the where clause; otherwise a
        // hidden client would look like a missing one and the refusal could not name its account.
        StartStatement(*Query, QStringLiteral("select ") + Columns + QStringLiteral(", iif(") + VisibleClientSql()
                                   + QStringLiteral(", 1, 0) as Seen from Clients c where c.ClientID = :ClientID"));
        Query->setParam(QStringLiteral("ClientID"), ClientID);
        Query->setParam(QStringLiteral("UserID"), CurrentPostingOptions().UserID);
        Query->setParam(QStringLiteral("SeesGone"), gone ? 1 : 0);
        TClientInfo row;
        bool seen = false;
        if (!ReadFirstRow(*Query, [&] {
                ReadClientInfo(*Query, row);
                seen = Query->field(QStringLiteral("Seen")).asInteger() == 1;
            }))
            return false;
        if (!seen) {
            LastError = HiddenAccountRefusal(Connection, Transaction, row.AccountID);
            return false;
        }
        Info = row;
        return true;
    });
}

bool TClient::ClientVisible(int ClientID)
{
    TClientInfo info;
    LastError.clear();
    if (GetClientInfo(ClientID, info))
        return true;
    if (LastError.isEmpty())
        LastError = GoneText();
    return false;
}

// Condition goes into brackets because it may hold several alternatives joined by "or"; without
// them the visibility test would bind to the last one only. An empty Condition reads every visible
// client. The result tells whether a row was found, which SearchClients uses to decide on its
// second search. Errors pass to the caller.
bool TClient::readClients(const QString& Condition, const QString& Text, int ID, TClients& Clients)
{
    Clients.clear();
    const bool gone = seesGone();
    // Only the clients the user may see, decided for each row the search
    // finds.
    StartStatement(*Query, QStringLiteral("select ") + Columns + QStringLiteral(" from Clients c where ")
                               + (Condition.isEmpty() ? QString() : QStringLiteral("(") + Condition + QStringLiteral(") and "))
                               + VisibleClientSql());
    if (Condition.contains(QStringLiteral(":Text")))
        Query->setParam(QStringLiteral("Text"), Text);
    if (Condition.contains(QStringLiteral(":ID")))
        Query->setParam(QStringLiteral("ID"), ID);
    Query->setParam(QStringLiteral("UserID"), CurrentPostingOptions().UserID);
    Query->setParam(QStringLiteral("SeesGone"), gone ? 1 : 0);
    Query->open();
    ReadEveryRow(*Query, Clients, [this](TClientInfo& info) { ReadClientInfo(*Query, info); });
    return !Clients.isEmpty();
}

// True means that the search ran, even when it found nobody; False comes only with an error.
bool TClient::SearchClients(const QString& Text, TClients& Clients)
{
    try {
        const QString typed = Text.trimmed();
        if (typed.isEmpty()) {
            readClients(QString(), QString(), 0, Clients);
            return true;
        }
        if (typed.size() > SearchLength) {
            Clients.clear();
            return true;
        }
        // position() compares as stored and takes the text literally.
        auto contains = [](const char* column) {
            return QStringLiteral("position(") + SearchParam + QStringLiteral(", ") + QString::fromLatin1(column)
                   + QStringLiteral(") > 0");
        };
        // Digits typed the Arabic way are converted for the number search only; the text search
        // below uses what was typed.
        const QString latin = ArabicDigitsToLatin(typed);
        if (IsNumber(latin)) {
            int id = 0;
            // A number too large for an id, such as 5012345678, is compared with CardID alone.
            const QString equal = ClientIDOf(latin, id)
                                      ? QStringLiteral("ClientID = :ID or CardID = ") + SearchParam
                                      : QStringLiteral("CardID = ") + SearchParam;
            // The wider search runs only when the exact one finds no visible client: if client 12
            // is found, typing 12 does not also list phones that contain 12.
            if (!readClients(equal, latin, id, Clients))
                readClients(contains("CardID") + QStringLiteral(" or ")
                                + contains("Phone1") + QStringLiteral(" or ") + contains("Phone2")
                                + QStringLiteral(" or ") + contains("Notes"),
                            latin, 0, Clients);
            return true;
        }
        readClients(contains("ClientName") + QStringLiteral(" or ") + contains("CardID")
                        + QStringLiteral(" or ") + contains("Address") + QStringLiteral(" or ") + contains("Notes")
                        + QStringLiteral(" or ") + contains("Email"),
                    typed, 0, Clients);
        return true;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        Query->close();
        // Rows read before the failure are dropped, so the caller never gets a partial list.
        Clients.clear();
        return false;
    }
}

// The tests that need no database come first. The others run on the shared Query, so writeRow
// calls this before it sets its own statement.
bool TClient::checkRow(const TClientInfo& Row)
{
    if (Row.ClientName.trimmed().isEmpty()) {
        LastError = NoNameText;
        return false;
    }
    const struct { const char* caption; const QString& text; int length; } texts[] = {
        {"إسم العميل", Row.ClientName, ClientNameLength}, {"العنوان", Row.Address, AddressLength},
        {"رقم البطاقة", Row.CardID, CardIDLength},       {"رقم الهاتف", Row.Phone1, PhoneLength},
        {"رقم الهاتف", Row.Phone2, PhoneLength},         {"البريد", Row.Email, EmailLength},
        {"ملحوظات", Row.Notes, NotesLength},
    };
    for (const auto& t : texts)
        if (t.text.size() > t.length) {
            LastError = TooLongText.arg(QString::fromUtf8(t.caption)).arg(t.length);
            return false;
        }
    auto exists = [this](const QString& sql, const char* param, int id) {
        StartStatement(*Query, sql);
        Query->setParam(QString::fromLatin1(param), id);
        Query->open();
        // A count gives one row even when nothing matches, so the field can be read without an
        // isEmpty test.
        const bool found = Query->field(0).asInteger() > 0;
        Query->close();
        return found;
    };
    if (!exists(QStringLiteral("select count(*) from ClientGroups where GroupID = :GroupID"), "GroupID", Row.GroupID)) {
        LastError = NoGroupText;
        return false;
    }
    if (Row.AccountID != -1
        && !exists(QStringLiteral("select count(*) from Accounts where AccountID = :AccountID"), "AccountID",
                   Row.AccountID)) {
        LastError = NoAccountText;
        return false;
    }
    // The client written must be one the user may see, before and after.
    if (Row.ClientID > 0 && !ClientVisible(Row.ClientID))
        return false;
    // This is the account about to be written, which may differ from the stored one that
    // ClientVisible has just checked. For a new client, with ClientID 0, it is the only visibility
    // test.
    if (Row.AccountID != -1
        && !TAccount(Connection, Transaction).IsVisibleToUser(Row.AccountID, CurrentPostingOptions().UserID)) {
        LastError = HiddenAccountRefusal(Connection, Transaction, Row.AccountID);
        return false;
    }
    return true;
}

// Sql must name every parameter set here except ClientID, which is set only when the statement has
// it: the update does, the insert does not. NoRowText is the error when the statement changes no
// row.
bool TClient::writeRow(const QString& Sql, const TClientInfo& Row, const QString& NoRowText)
{
    return CloseOnFailure(*Query, LastError, false, [&] {
        if (!checkRow(Row))
            return false;
        Query->clearParams();
        Query->setSql(Sql);
        Query->setParam(QStringLiteral("ClientName"), Row.ClientName);
        Query->setParam(QStringLiteral("CardID"), Row.CardID);
        Query->setParam(QStringLiteral("Address"), Row.Address);
        Query->setParam(QStringLiteral("Phone1"), Row.Phone1);
        Query->setParam(QStringLiteral("Phone2"), Row.Phone2);
        Query->setParam(QStringLiteral("Email"), Row.Email);
        Query->setParam(QStringLiteral("Notes"), Row.Notes);
        Query->setParam(QStringLiteral("GroupID"), Row.GroupID);
        Query->setParam(QStringLiteral("AccountID"), AccountHolders::AccountOrNull(Row.AccountID));
        if (Sql.contains(QStringLiteral(":ClientID")))
            Query->setParam(QStringLiteral("ClientID"), Row.ClientID);
        Query->execSql();
        // The throw comes before the commit, so a statement that did not touch exactly one row is
        // never committed from here.
        if (Query->rowsAffected() != 1)
            throw FbError(NoRowText);
        Query->close();
        Transaction->commit();
        return true;
    });
}

namespace {

// The seven texts stand side by side with the same type, so the compiler can't catch two that are
// swapped. Address comes before CardID here, the reverse of their order in the SQL. RegTime is not
// filled, because neither statement takes it from the row.
TClientInfo RowOf(int ClientID, const QString& ClientName, const QString& Address, const QString& CardID,
                  const QString& Phone1, const QString& Phone2, const QString& Email, const QString& Notes,
                  int GroupID, int AccountID)
{
    TClientInfo row;
    row.ClientID = ClientID;
    row.ClientName = ClientName;
    row.Address = Address;
    row.CardID = CardID;
    row.Phone1 = Phone1;
    row.Phone2 = Phone2;
    row.Email = Email;
    row.Notes = Notes;
    row.GroupID = GroupID;
    row.AccountID = AccountID;
    return row;
}

} // namespace

bool TClient::InsertClient(const QString& ClientName, const QString& Address, const QString& CardID,
                           const QString& Phone1, const QString& Phone2, const QString& Email,
                           const QString& Notes, int GroupID, int AccountID)
{
    // ClientID 0 marks a new client: checkRow then skips the test on the stored row.
    return writeRow(QStringLiteral(
                        "insert into Clients (RegTime, ClientName, CardID, Address, Phone1, Phone2, Email, Notes, "
                        "GroupID, AccountID) values (current_timestamp, :ClientName, :CardID, :Address, :Phone1, "
                        ":Phone2, :Email, :Notes, :GroupID, :AccountID)"),
                    RowOf(0, ClientName, Address, CardID, Phone1, Phone2, Email, Notes, GroupID, AccountID),
                    QStringLiteral("لم تتم إضافة العميل"));
}

bool TClient::UpdateClient(int ClientID, const QString& ClientName, const QString& Address,
                           const QString& CardID, const QString& Phone1, const QString& Phone2,
                           const QString& Email, const QString& Notes, int GroupID, int AccountID)
{
    // RegTime is not in the list, so a change keeps the client's registration time.
    return writeRow(QStringLiteral(
                        "update Clients set ClientName = :ClientName, CardID = :CardID, Address = :Address, "
                        "Phone1 = :Phone1, Phone2 = :Phone2, Email = :Email, Notes = :Notes, GroupID = :GroupID, "
                        "AccountID = :AccountID where ClientID = :ClientID"),
                    RowOf(ClientID, ClientName, Address, CardID, Phone1, Phone2, Email, Notes, GroupID, AccountID),
                    GoneText());
}

QString TClient::HasPlansText()
{
    return QStringLiteral("لا يُمكن حذف هذا العميل: له أقساط");
}

QString TClient::HasMovementsText()
{
    return QStringLiteral("لا يُمكن حذف هذا العميل: على حسابه حركات");
}

// The order matters: the client is read and its visibility checked, then plans and movements are
// looked for, and only after that is the account deleted and then the client's row. A refusal over
// plans or movements therefore comes before anything has been removed.
bool TClient::DeleteClient(int ClientID)
{
    return CloseOnFailure(*Query, LastError, false, [&] {
        TClientInfo info;
        LastError.clear();
        if (!GetClientInfo(ClientID, info)) {
            if (LastError.isEmpty())
                LastError = GoneText();
            return false;
        }
        auto count = [this](const QString& Sql, int ID) {
            StartStatement(*Query, Sql);
            Query->setParam(QStringLiteral("ID"), ID);
            Query->open();
            const int n = Query->field(0).asInteger();
            Query->close();
            return n;
        };
        // The account goes with the client: one with lines posted to it
        // keeps the client too. One the user may not see keeps it from him
        // altogether (GetClientInfo).
        const bool account = info.AccountID != -1
                             && count(QStringLiteral("select count(*) from Accounts where AccountID = :ID"),
                                      info.AccountID) > 0;
        // Plans block the deletion whether or not the client has an account.
        if (count(QStringLiteral("select count(*) from Installments where ClientID = :ID"), ClientID) > 0) {
            LastError = HasPlansText();
            return false;
        }
        // Skipped for a client without an account and for one whose AccountID names no existing
        // account; then only the client's row is deleted.
        if (account) {
            if (count(QStringLiteral("select count(*) from Trans where AccountID = :ID"), info.AccountID) > 0) {
                LastError = HasMovementsText();
                return false;
            }
            // Whatever else names the account keeps it, and the client too.
            if (!dmData->DeleteAccount(info.AccountID, ClientID)) {
                LastError = dmData->LastError;
                return false;
            }
        }
        Query->clearParams();
        Query->setSql(QStringLiteral("delete from Clients where ClientID = :ClientID"));
        Query->setParam(QStringLiteral("ClientID"), ClientID);
        Query->execSql();
        // No row deleted means that the client went away after it was read above, so the user gets
        // the same text as for a missing client.
        if (Query->rowsAffected() != 1)
            throw FbError(GoneText());
        Query->close();
        return true;
    }, DeleteLockedText());
}
