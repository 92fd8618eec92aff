/*
 * Keeps instalment plans and their parts: creates them, checks that the parts add up to the plan's
 * total, lists them for a viewer, and cancels, pays or deletes them. The methods share one Query,
 * one transaction and LastError. A plan is inserted first, then its parts, then
 * CheckInstallmentTotal commits them if the sums agree. Lists filter their rows in SQL, while a
 * single plan or part is checked through planVisible. Cancelling and paying go through unpaidPart
 * and UpdatePartState, and paying with an entry also posts a journal transfer in the same
 * transaction.
 */
#include "TInstallment.h"
#include "AccountHolders.h"

#include "AutoEntry.h"
#include "ColumnLengths.h"
#include "ErrorText.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Money.h"
#include "PostingOptions.h"
#include "StoreQuery.h"
#include "TAccount.h"
#include "TClient.h"
#include "TGroup.h"
#include "TUser.h"
#include "TdmData.h"

#include <cmath>
#include <exception>

namespace {

// Caps GetLastInstallments alone. readPlans sorts by descending InstallmentID, so the cap keeps
// the plans with the highest ids; a client's own list passes 0 and is not cut.
constexpr int LatestPlansLimit = 50;

// The columns of a part with its plan's title and client.
const char* const PartSelect =
    "select p.ID, p.InstallmentID, p.DueDate, p.PartValue, p.StateID, p.DebitAccID, p.CreditAccID, p.EntryID, "
    "p.UpdatedTime, p.Comments, i.Title, i.ClientID, c.ClientName from InstallmentParts p "
    "inner join Installments i on i.InstallmentID = p.InstallmentID "
    "left join Clients c on c.ClientID = i.ClientID ";

// UserName: the program user who made the plan (TUser::RecorderSql).
QString planSelect()
{
    // The aliases i and c are relied on by the conditions appended to this text, and the column
    // names by ReadInstallments. The left join keeps a plan whose client row is gone; its client
    // name and account then come back NULL.
    return QStringLiteral("select i.InstallmentID, i.Title, i.Number, i.ClientID, i.InstallmentTime, i.TotalValue, ")
           + TUser::RecorderSql(QStringLiteral("i.UserID"), QStringLiteral("i.UserName"))
           + QStringLiteral(" as UserName, i.UserID, c.ClientName, c.AccountID from Installments i "
                            "left join Clients c on c.ClientID = i.ClientID ");
}

// Zero and negative ids become an integer-typed NULL, so "no user" is stored as NULL and not as 0
// or -1.
QVariant idOrNull(int ID)
{
    return ID > 0 ? QVariant(ID) : QVariant(QMetaType::fromType<int>());
}

// The reading side of the same convention: NULL comes back as -1, which stays distinct from a
// stored 0.
int idOrNone(const FbField& Field)
{
    return Field.isNull() ? -1 : Field.asInteger();
}

} // namespace

const QString TInstallment::TotalMismatchText = QStringLiteral("قيمة مجموع التقسيط غير مطابق");
const QString TInstallment::CannotCancelText = QStringLiteral("لايُمكن إلغاء هذا القسط");
const QString TInstallment::CannotPayText = QStringLiteral("لايُمكن سداد هذا القسط");
// Put before the payment's comment to form both the title and the line text of the entry PayPart
// posts; with an empty comment the title is the prefix alone.
const QString TInstallment::EntryTitlePrefix = QStringLiteral("أقساط: ");
const QString TInstallment::PartMissingText = QStringLiteral("القسط غير موجود");
const QString TInstallment::PlanMissingText = QStringLiteral("التقسيط غير موجود");
// Used by PayPart when an account is refused and TAccount has left no error text of its own, which
// includes an account id of 0 or less.
const QString TInstallment::HiddenAccountText = QStringLiteral("الحساب غير موجود أو غير متاح لك");

// One smallest unit of the posting currency as plain text. With two decimals that unit is a
// hundredth.
QString TInstallment::UnitText()
{
    const int decimals = PostingAmountDecimals();
    return Money::PlainUnits(1, decimals);
}

QString TInstallment::FinerThanUnitText()
{
    return QStringLiteral("القيمة أدق من أصغر وحدة للعملة (%1)").arg(UnitText());
}

// Empty when the amount may be stored, otherwise the reason it may not. Plans and parts both pass
// through here, so a total and its parts obey the same limits.
QString TInstallment::AmountRefusal(double Amount)
{
    // What a journal line takes, more than nothing, and whole units of the
    // currency: a part is paid by an entry of exactly its value.
    const int decimals = PostingAmountDecimals();
    const QString lineRefusal = TdmData::LineAmountRefusal(Amount);
    // The finite test comes first so that an infinity or NaN never reaches the conversion. An
    // amount with no unit count gets the journal line's own refusal if there is one, else the
    // general text.
    const std::optional<qint64> units =
        std::isfinite(Amount) ? Money::AmountToUnits(Amount, decimals) : std::nullopt;
    if (!units)
        return lineRefusal.isEmpty() ? QStringLiteral("القيمة غير صحيحة") : lineRefusal;
    // Tested before the line refusal is returned, so an amount that comes to no units, or to less
    // than none, is told it must be greater than zero whatever the journal's wording.
    if (*units <= 0)
        return QStringLiteral("لابد أن تكون القيمة أكبر من صفر");
    if (!lineRefusal.isEmpty())
        return lineRefusal;
    // The round trip finds fractions of a unit. With two decimals 12.34 is 1234 units and comes
    // back as 12.34, while 12.345 cannot equal any whole number of hundredths and is refused.
    if (Money::UnitsToAmount(*units, decimals) != Amount)
        return FinerThanUnitText();
    return QString();
}

// Comparing units avoids the errors of adding doubles: 0.1 + 0.2 is not exactly 0.3, but with two
// decimals 10 + 20 units equal 30. No tolerance is given: three parts of 33.33 make 9999 units and
// do not match a total of 100.00, which is 10000. An empty list matches only a total of zero
// units.
bool TInstallment::SameTotal(const QList<double>& Parts, double Total)
{
    // Whole units of the stored amounts, added as 64-bit integers.
    const int decimals = PostingAmountDecimals();
    try {
        qint64 sum = 0;
        for (double part : Parts)
            Money::Add(sum, Money::StoredUnits(part, decimals));
        return sum == Money::StoredUnits(Total, decimals);
    } catch (const Money::Overflow&) {
        // A sum too large for 64 bits counts as a mismatch, so the caller sees an ordinary refusal
        // and no exception.
        return false;
    }
}

// Lets a failed commit throw, unlike commitOrFail, which turns it into False and a rollback.
void TInstallment::Commit()
{
    Transaction->commit();
}

// Ends a failed operation. The rollback covers the whole shared transaction, so it also drops
// uncommitted work done on it before this call. Callers may pass LastError itself, since assigning
// a QString to itself is harmless. It returns False in every case so that it can stand in a return
// statement.
bool TInstallment::fail(const QString& Error)
{
    LastError = Error;
    Query->close();
    Transaction->rollbackQuietly();
    return false;
}

// Listing methods call this before they read, which makes pending work on the shared transaction
// permanent; do not call them halfway through an operation that may still have to be rolled back.
bool TInstallment::commitOrFail()
{
    try {
        Transaction->commit();
        return true;
    } catch (const std::exception& e) {
        return fail(ExceptionText(e));
    }
}

// The length is counted as QString counts it, in UTF-16 units, and a comment of exactly the limit
// is accepted.
QString TInstallment::commentRefusal(const QString& Comment) const
{
    if (Comment.size() > ColumnLengths::InstallmentComment)
        return QStringLiteral("التعليق أطول من المسموح، الحد الأقصى %1 حرفاً").arg(ColumnLengths::InstallmentComment);
    return QString();
}

// Returns the new plan's id, or -1 with LastError set and prefixed by the method's name. It
// neither commits nor rolls back: the row stays pending until CheckInstallmentTotal accepts the
// parts, and after a -1 the transaction is left to the caller.
int TInstallment::InsertNewInstallment(const TInstallmentInfo& Info)
{
    const QString prefix = QStringLiteral("InsertNewInstallment: ");
    QString refusal;
    if (Info.Title.size() > ColumnLengths::InstallmentTitle)
        refusal = QStringLiteral("التفاصيل أطول من المسموح، الحد الأقصى %1 حرفاً").arg(ColumnLengths::InstallmentTitle);
    else if (Info.Number < 1)
        refusal = QStringLiteral("عدد الأقساط غير صحيح");
    else
        refusal = AmountRefusal(Info.TotalValue);
    if (!refusal.isEmpty()) {
        LastError = prefix + refusal;
        return -1;
    }
    // Existence is asked before ClientVisible so that a missing client gets this method's own
    // text. A count gives one row even when nothing matches, so field(0) can be read without an
    // isEmpty test.
    try {
        Query->close();
        Query->clearParams();
        Query->setSql(QStringLiteral("select count(*) from Clients where ClientID = :ClientID"));
        Query->setParam(QStringLiteral("ClientID"), Info.ClientID);
        Query->open();
        const bool clientExists = Query->field(0).asInteger() > 0;
        Query->close();
        if (!clientExists) {
            LastError = prefix + QStringLiteral("العميل غير موجود");
            return -1;
        }
        // A plan for a client the user may not see is refused, naming the
        // client's account.
        TClient clients(Connection, Transaction);
        if (!clients.ClientVisible(Info.ClientID)) {
            LastError = prefix + clients.GetLastError();
            return -1;
        }
        Query->clearParams();
        // The id is drawn before the insert because the parts need it as their InstallmentID, and
        // it is what the method returns.
        const int id = GetNewID(QStringLiteral("INSTALLMENTS_INSTALLMENTID_GEN"));
        if (id == -1) {
            LastError = prefix + LastError;
            return -1;
        }
        Query->close();
        Query->clearParams();
        Query->setSql(QStringLiteral(
            "insert into Installments (InstallmentID, Title, InstallmentTime, ClientID, Number, TotalValue, UserName, "
            "UserID) values (:InstallmentID, :Title, current_timestamp, :ClientID, :Number, :TotalValue, "
            "current_user, :UserID)"));
        Query->setParam(QStringLiteral("InstallmentID"), id);
        Query->setParam(QStringLiteral("Title"), Info.Title);
        Query->setParam(QStringLiteral("ClientID"), Info.ClientID);
        Query->setParam(QStringLiteral("Number"), Info.Number);
        Query->setParam(QStringLiteral("TotalValue"), Info.TotalValue);
        Query->setParam(QStringLiteral("UserID"), idOrNull(Info.UserID));
        Query->execSql();
        Query->close();
        return id;
    } catch (const std::exception& e) {
        Query->close();
        LastError = prefix + ExceptionText(e);
        return -1;
    }
}

// Needs the plan row to be there already, in this transaction or committed. A new part starts with
// StateID 0, the value GetDueParts looks for. Nothing is committed here, and a refusal leaves the
// plan and earlier parts pending.
bool TInstallment::InsertInstallmentPart(const TInstallmentPart& Part)
{
    const QString prefix = QStringLiteral("InsertInstallmentPart: ");
    QString refusal = AmountRefusal(Part.PartValue);
    if (refusal.isEmpty())
        refusal = commentRefusal(Part.Comments);
    if (refusal.isEmpty() && !Part.DueDate.isValid())
        refusal = QStringLiteral("تاريخ القسط غير صحيح");
    if (!refusal.isEmpty()) {
        LastError = prefix + refusal;
        return false;
    }
    try {
        Query->close();
        Query->clearParams();
        Query->setSql(QStringLiteral("select count(*) from Installments where InstallmentID = :InstallmentID"));
        Query->setParam(QStringLiteral("InstallmentID"), Part.InstallmentID);
        Query->open();
        const bool planExists = Query->field(0).asInteger() > 0;
        Query->close();
        if (!planExists) {
            LastError = prefix + PlanMissingText;
            return false;
        }
        // A part names only accounts the user may see.
        TAccount accounts(Connection, Transaction);
        // Ids of 0 or less mean that no account is named and skip the check. The refusal shows the
        // account's title, or its number when there is no title: account 57 without one appears as
        // 57.
        for (int accountID : {Part.DebitAccID, Part.CreditAccID}) {
            if (accountID > 0 && !accounts.IsVisibleToUser(accountID, CurrentPostingOptions().UserID)) {
                const QString title = accounts.GetAccountTitle(accountID);
                LastError = prefix + HiddenPlanText(title.isEmpty() ? QString::number(accountID) : title);
                return false;
            }
        }
        Query->clearParams();
        Query->setSql(QStringLiteral(
            "insert into InstallmentParts (InstallmentID, DueDate, PartValue, StateID, DebitAccID, CreditAccID, "
            "EntryID, UpdatedTime, Comments, UserName) values (:InstallmentID, :DueDate, :PartValue, 0, :DebitAccID, "
            ":CreditAccID, :EntryID, current_timestamp, :Comments, current_user)"));
        Query->setParam(QStringLiteral("InstallmentID"), Part.InstallmentID);
        Query->setParam(QStringLiteral("DueDate"), Part.DueDate);
        Query->setParam(QStringLiteral("PartValue"), Part.PartValue);
        Query->setParam(QStringLiteral("DebitAccID"), AccountHolders::AccountOrNull(Part.DebitAccID));
        Query->setParam(QStringLiteral("CreditAccID"), AccountHolders::AccountOrNull(Part.CreditAccID));
        Query->setParam(QStringLiteral("EntryID"), Part.EntryID);
        Query->setParam(QStringLiteral("Comments"), Part.Comments);
        Query->execSql();
        Query->close();
        return true;
    } catch (const std::exception& e) {
        Query->close();
        LastError = prefix + ExceptionText(e);
        return false;
    }
}

// Closes the creation of a plan. On a match it commits the plan with its parts; a missing plan or
// a mismatch goes through fail, which rolls back, so a plan whose parts do not add up is not kept.
bool TInstallment::CheckInstallmentTotal(int InstallmentID)
{
    try {
        Query->close();
        Query->clearParams();
        Query->setSql(QStringLiteral("select TotalValue from Installments where InstallmentID = :InstallmentID"));
        Query->setParam(QStringLiteral("InstallmentID"), InstallmentID);
        Query->open();
        if (Query->isEmpty())
            return fail(PlanMissingText);
        const double total = Query->field(0).asDouble();
        Query->close();
        // The parameters are not cleared in between: this statement uses the same InstallmentID
        // name and relies on the value set for the first one. Renaming it in one statement means
        // setting it again for the other.
        Query->setSql(QStringLiteral("select PartValue from InstallmentParts where InstallmentID = :InstallmentID"));
        Query->open();
        QList<double> parts;
        for (Query->first(); !Query->eof(); Query->next())
            parts.append(Query->field(0).asDouble());
        Query->close();
        if (!SameTotal(parts, total))
            return fail(TotalMismatchText);
        return commitOrFail();
    } catch (const std::exception& e) {
        // The caller rolls back.
        Query->close();
        LastError = ExceptionText(e);
        return false;
    }
}

// Expects an open Query that holds the columns of planSelect, which it reads by name; closing it
// is left to the caller.
void TInstallment::ReadInstallments(TInstallments& Installments)
{
    // The list is sized once and filled by index, so recordCount must give the full number of rows
    // the loop will visit. Counting only rows fetched so far would make the index run past the
    // end.
    Installments.resize(Query->recordCount());
    int i = 0;
    for (Query->first(); !Query->eof(); Query->next()) {
        TInstallmentInfo& info = Installments[i++];
        info.InstallmentID = Query->field(QStringLiteral("InstallmentID")).asInteger();
        info.Title = Query->field(QStringLiteral("Title")).asString();
        info.Number = Query->field(QStringLiteral("Number")).asInteger();
        info.ClientID = Query->field(QStringLiteral("ClientID")).asInteger();
        info.InstallmentTime = Query->field(QStringLiteral("InstallmentTime")).asDateTime();
        info.TotalValue = Query->field(QStringLiteral("TotalValue")).asDouble();
        info.UserName = Query->field(QStringLiteral("UserName")).asString();
        info.ClientName = Query->field(QStringLiteral("ClientName")).asString();
        info.AccountID = idOrNone(Query->field(QStringLiteral("AccountID")));
        info.UserID = idOrNone(Query->field(QStringLiteral("UserID")));
    }
}

// Reads the current row only, without moving the Query, and needs the columns of PartSelect.
void TInstallment::ReadPart(TInstallmentPart& Part)
{
    auto f = [this](const char* name) { return Query->field(QString::fromLatin1(name)); };
    Part.ID = f("ID").asInteger();
    Part.InstallmentID = f("InstallmentID").asInteger();
    Part.CreditAccID = idOrNone(f("CreditAccID"));
    Part.DebitAccID = idOrNone(f("DebitAccID"));
    Part.Comments = f("Comments").asString();
    // A missing entry reads as 0 here, while a missing account reads as -1.
    Part.EntryID = f("EntryID").isNull() ? 0 : f("EntryID").asInteger();
    Part.DueDate = f("DueDate").asDateTime();
    Part.PartValue = f("PartValue").asDouble();
    Part.UpdatedTime = f("UpdatedTime").asDateTime();
    Part.StateID = f("StateID").asInteger();
    Part.Title = f("Title").asString();
    Part.ClientName = f("ClientName").asString();
    Part.ClientID = f("ClientID").asInteger();
}

// Condition on alias i that needs the parameters of viewerParams. A plan passes when it has no
// recorded user or when its user shares a group with the viewer: a viewer in groups 2 and 5 gets
// the plans of a user in group 5. A viewer who is in no group gets only plans without a user, not
// even his own. SeenPlanSql must hold as well.
QString TInstallment::VisiblePlansSql()
{
    return QStringLiteral(
        "(i.UserID is null or i.UserID in (select m.UserID from UserGroups m where m.GroupID in "
        "(select v.GroupID from UserGroups v where v.UserID = :Viewer))) and ") + SeenPlanSql();
}

namespace {

// The condition that the viewer may see the account of Column, or that it
// names none.
QString seenAccount(const QString& Column)
{
    return TClient::VisibleClientSql(Column, QStringLiteral("Viewer"), QStringLiteral("ViewerSeesGone"));
}

} // namespace

// One hidden account hides the whole plan, whether it is the client's or the debit or credit
// account of a single part. Both tests are "not exists", so a plan without a client row or without
// parts passes them. The inner aliases sc and sp must stay different from c and p, which the outer
// selects use, and i must be the plan in the outer select.
QString TInstallment::SeenPlanSql()
{
    return QStringLiteral("(not exists (select 1 from Clients sc where sc.ClientID = i.ClientID and not ")
           + seenAccount(QStringLiteral("sc.AccountID"))
           + QStringLiteral(") and not exists (select 1 from InstallmentParts sp where sp.InstallmentID = "
                            "i.InstallmentID and not (")
           + seenAccount(QStringLiteral("sp.DebitAccID")) + QStringLiteral(" and ")
           + seenAccount(QStringLiteral("sp.CreditAccID")) + QStringLiteral(")))");
}

QString TInstallment::HiddenPlanText(const QString& AccountTitle)
{
    return QStringLiteral("لا يُمكن استخدام هذا التقسيط: الحساب %1 حساب خاص لا يحق لك الاطلاع عليه").arg(AccountTitle);
}

// The values for both names seenAccount writes into the SQL; change the names in both places
// together. The role is read with a query of its own, leaving the shared Query alone. Errors pass,
// so callers need a try around it.
QList<std::pair<QString, QVariant>> TInstallment::viewerParams(int UserID)
{
    FbQuery role(Connection, Transaction);
    return {{QStringLiteral("Viewer"), UserID},
            {QStringLiteral("ViewerSeesGone"), TAccount::SeesGoneAccounts(UserID, &role) ? 1 : 0}};
}

// Checks the accounts for the logged-in user; the group rule of VisiblePlansSql is not part of it.
// A plan that does not exist names no accounts and therefore passes, which leaves it to the next
// step to report PlanMissingText.
bool TInstallment::planVisible(int InstallmentID)
{
    try {
        // The first account of the plan the user may not see, if any.
        const int hidden = TClient::FirstHiddenAccount(
            *Query,
            QStringLiteral("select c.AccountID from Installments i join Clients c on c.ClientID = i.ClientID "
                           "where i.InstallmentID = :Plan union all select p.DebitAccID from InstallmentParts p "
                           "where p.InstallmentID = :Plan union all select p.CreditAccID from InstallmentParts p "
                           "where p.InstallmentID = :Plan"),
            {{QStringLiteral("Plan"), InstallmentID}});
        if (hidden == 0)
            return true;
        LastError = HiddenPlanText(TClient::HiddenAccountTitle(Connection, Transaction, hidden));
        return false;
    } catch (const std::exception& e) {
        Query->close();
        LastError = ExceptionText(e);
        return false;
    }
}

// Where must not be empty and is joined as it stands; Order brings its own leading space and
// "order by", or is empty. On failure the list is emptied, so a caller does not receive half of
// the rows.
bool TInstallment::readParts(TParts& Parts, const QString& Where, const QList<std::pair<QString, QVariant>>& Params,
                             const QString& Order)
{
    Parts.clear();
    try {
        StoreQuery::Open(*Query, QString::fromLatin1(PartSelect) + QStringLiteral("where ") + Where + Order, Params);
        Parts.resize(Query->recordCount());
        int i = 0;
        for (Query->first(); !Query->eof(); Query->next())
            ReadPart(Parts[i++]);
        Query->close();
        return true;
    } catch (const std::exception& e) {
        Query->close();
        Parts.clear();
        LastError = ExceptionText(e);
        return false;
    }
}

// Where follows the same rule as in readParts. The order is fixed because the limit depends on it.
bool TInstallment::readPlans(TInstallments& Installments, const QString& Where,
                             const QList<std::pair<QString, QVariant>>& Params, int Limit)
{
    Installments.clear();
    try {
        QString sql = planSelect() + QStringLiteral("where ") + Where
                      + QStringLiteral(" order by i.InstallmentID desc");
        // A Limit of 0 adds no clause and returns every matching plan; 50 adds " rows 50" after
        // the ordering, so the newest are taken.
        if (Limit > 0)
            sql += QStringLiteral(" rows %1").arg(Limit);
        StoreQuery::Open(*Query, sql, Params);
        ReadInstallments(Installments);
        Query->close();
        return true;
    } catch (const std::exception& e) {
        Query->close();
        Installments.clear();
        LastError = ExceptionText(e);
        return false;
    }
}

// Info is written only on success; after a refusal or a failure it keeps what the caller had in
// it.
bool TInstallment::GetInstallmentInfo(int InstallmentID, TInstallmentInfo& Info)
{
    if (!planVisible(InstallmentID))
        return false;
    TInstallments plans;
    if (!readPlans(plans, QStringLiteral("i.InstallmentID = :InstallmentID"),
                   {{QStringLiteral("InstallmentID"), InstallmentID}}, 0))
        return false;
    if (plans.isEmpty()) {
        LastError = PlanMissingText;
        return false;
    }
    Info = plans.first();
    return true;
}

// True with an empty list when the plan has no parts or does not exist, so this call does not tell
// the two apart.
bool TInstallment::GetInstallmentParts(TParts& Parts, int InstallmentID)
{
    if (!planVisible(InstallmentID)) {
        Parts.clear();
        return false;
    }
    return readParts(Parts, QStringLiteral("p.InstallmentID = :InstallmentID"),
                     {{QStringLiteral("InstallmentID"), InstallmentID}}, QStringLiteral(" order by p.ID"));
}

// UserID decides which plans are listed, not the logged-in user whom planVisible checks. The try
// is there for viewerParams, which throws; readPlans handles its own failures.
bool TInstallment::GetLastInstallments(TInstallments& Installments, int UserID)
{
    if (!commitOrFail()) {
        Installments.clear();
        return false;
    }
    try {
        return readPlans(Installments, VisiblePlansSql(), viewerParams(UserID), LatestPlansLimit);
    } catch (const std::exception& e) {
        Installments.clear();
        LastError = ExceptionText(e);
        return false;
    }
}

// Lists unpaid parts, earliest due first, with the id settling equal dates. BeforeNow compares
// with the server's clock and ignores Day.
bool TInstallment::GetDueParts(TParts& Parts, int UserID, bool BeforeNow, const QDateTime& Day)
{
    if (!commitOrFail()) {
        Parts.clear();
        return false;
    }
    QList<std::pair<QString, QVariant>> params;
    try {
        params = viewerParams(UserID);
    } catch (const std::exception& e) {
        Parts.clear();
        LastError = ExceptionText(e);
        return false;
    }
    QString where = QStringLiteral("p.StateID = 0 and ") + VisiblePlansSql();
    if (BeforeNow) {
        where += QStringLiteral(" and p.DueDate < current_timestamp");
    } else {
        where += QStringLiteral(" and p.DueDate <= :ADay");
        // Added only in this branch, because only its SQL names ADay. The time of Day is dropped:
        // 5 March 14:30 gives a bound of 5 March 00:00, and a part due exactly then is included.
        params.append({QStringLiteral("ADay"), QDateTime(Day.date(), QTime(0, 0))});
    }
    return readParts(Parts, where, params, QStringLiteral(" order by p.DueDate, p.ID"));
}

// The client condition only narrows the list: the plans still have to pass the same visibility
// rules for UserID.
bool TInstallment::GetClientInstallments(TInstallments& Installments, int UserID, int ClientID)
{
    if (!commitOrFail()) {
        Installments.clear();
        return false;
    }
    try {
        return readPlans(Installments, QStringLiteral("i.ClientID = :ClientID and ") + VisiblePlansSql(),
                         QList<std::pair<QString, QVariant>>{{QStringLiteral("ClientID"), ClientID}}
                             + viewerParams(UserID),
                         0);
    } catch (const std::exception& e) {
        Installments.clear();
        LastError = ExceptionText(e);
        return false;
    }
}

// The part has to be read first, because its plan's id is needed for planVisible. It stays in a
// local list until that check passes, so Part receives nothing of a hidden plan.
bool TInstallment::GetPart(int PartID, TInstallmentPart& Part)
{
    TParts parts;
    if (!readParts(parts, QStringLiteral("p.ID = :ID"), {{QStringLiteral("ID"), PartID}}, QString()))
        return false;
    if (parts.isEmpty()) {
        LastError = PartMissingText;
        return false;
    }
    // A part of a plan the user may not see is refused as the plan is.
    if (!planVisible(parts.first().InstallmentID))
        return false;
    Part = parts.first();
    return true;
}

// Takes CreditAccID before DebitAccID, the reverse of SetPartPaid. Both are plain ints, so a
// swapped call would compile. The part's present state is not looked at here; callers go through
// unpaidPart first. Nothing is committed.
bool TInstallment::UpdatePartState(int PartID, int StateID, const QString& Comments, int CreditAccID, int DebitAccID,
                                   int EntryID)
{
    QString refusal = commentRefusal(Comments);
    // A part only ever leaves the unpaid state.
    if (StateID != psPaidWithEntry && StateID != psCancelled && StateID != psPaid)
        refusal = QStringLiteral("حالة القسط غير صحيحة");
    if (!refusal.isEmpty()) {
        LastError = refusal;
        return false;
    }
    return StoreQuery::Guarded(*Query, LastError, false, [&] {
        StoreQuery::Prepare(*Query,
                            QStringLiteral("update InstallmentParts set StateID = :StateID, Comments = :Comments, "
                                           "CreditAccID = :CreditAccID, DebitAccID = :DebitAccID, EntryID = :EntryID, "
                                           "UpdatedTime = current_timestamp, UserName = current_user where ID = :ID"),
                            {{QStringLiteral("StateID"), StateID},
                             {QStringLiteral("Comments"), Comments},
                             {QStringLiteral("CreditAccID"), AccountHolders::AccountOrNull(CreditAccID)},
                             {QStringLiteral("DebitAccID"), AccountHolders::AccountOrNull(DebitAccID)},
                             {QStringLiteral("EntryID"), EntryID},
                             {QStringLiteral("ID"), PartID}});
        return StoreQuery::ExecOne(*Query, LastError, PartMissingText);
    });
}

// Refusal lets cancelling and paying share the test yet answer in their own words. Part is already
// filled when the state is the reason for the refusal.
bool TInstallment::unpaidPart(int PartID, const QString& Refusal, TInstallmentPart& Part)
{
    if (!GetPart(PartID, Part))
        return false;
    if (Part.StateID != psUnpaid) {
        LastError = Refusal;
        return false;
    }
    return true;
}

// A part that is not unpaid is refused before any write, with no rollback. Once the update has
// been tried, a failure rolls back and a success commits.
bool TInstallment::CancelPart(int PartID, const QString& Comment)
{
    TInstallmentPart part;
    if (!unpaidPart(PartID, CannotCancelText, part))
        return false;
    if (!UpdatePartState(PartID, psCancelled, Comment, -1, -1, 0))
        return fail(LastError);
    return commitOrFail();
}

// Marks the part without committing, so that PayPart can keep the new state and the journal entry
// in one transaction. Note that the two accounts change places in the call to UpdatePartState.
bool TInstallment::SetPartPaid(int PartID, const QString& Comment, int DebitAccID, int CreditAccID, int EntryID,
                               bool WithEntry)
{
    TInstallmentPart part;
    if (!unpaidPart(PartID, CannotPayText, part))
        return false;
    return UpdatePartState(PartID, WithEntry ? psPaidWithEntry : psPaid, Comment, CreditAccID, DebitAccID, EntryID);
}

// DebitAccountID receives the money and CreditAccountID is the client's. The entry uses them as
// given, but the part stores them the other way round: paying with debit 10 and credit 57 posts
// debit 10, credit 57, and leaves DebitAccID 57 and CreditAccID 10 on the part. The checks come
// before the first write, so a refusal from them needs no rollback.
bool TInstallment::PayPart(int PartID, int DebitAccountID, int CreditAccountID, const QString& Comment,
                           bool WithEntry)
{
    TInstallmentPart part;
    if (!unpaidPart(PartID, CannotPayText, part))
        return false;
    QString refusal = commentRefusal(Comment);
    if (refusal.isEmpty() && WithEntry) {
        TAccount accounts(Connection, Transaction);
        const int viewer = CurrentPostingOptions().UserID;
        // An entry needs both sides, so an id of 0 or less is refused here, whereas
        // InsertInstallmentPart accepts it as no account. Without an entry the accounts are not
        // checked, as they are not used.
        for (int accountID : {DebitAccountID, CreditAccountID}) {
            if (accountID <= 0 || !accounts.IsVisibleToUser(accountID, viewer)) {
                refusal = accounts.LastError.isEmpty() ? HiddenAccountText : accounts.LastError;
                break;
            }
        }
    }
    // The entry belongs to the payer's first posting group, so that the
    // payer's journal lists it.
    int groupID = -1;
    if (refusal.isEmpty() && WithEntry) {
        try {
            groupID = TGroup(Connection, Transaction).FirstEntryGroup(CurrentPostingOptions().UserID);
        } catch (const std::exception& e) {
            refusal = ExceptionText(e);
        }
        if (refusal.isEmpty() && groupID == -1)
            refusal = TGroup::NoEntryGroupText;
    }
    if (!refusal.isEmpty()) {
        LastError = refusal;
        return false;
    }
    // Payment without an entry: -1 is passed for both accounts and for the entry, replacing what
    // the part held, and the commit is made here.
    if (!WithEntry) {
        if (!SetPartPaid(PartID, Comment, -1, -1, -1, false))
            return fail(LastError);
        return commitOrFail();
    }

    // Each step of the posting rolls the shared transaction back when it
    // fails, taking the part's new state with it; the first failure ends the
    // payment.
    const int entryID = dmData->GetNewEntryID();
    // The entry's number is needed before the part is marked, because the part's row records it.
    if (entryID == -1)
        return fail(dmData->LastError);
    // The part records the client's account (credited) as DebitAccID and
    // the receiving account (debited) as CreditAccID.
    if (!SetPartPaid(PartID, Comment, CreditAccountID, DebitAccountID, entryID, true))
        return fail(LastError);
    const QString title = EntryTitlePrefix + Comment;
    // Whole units, the header as its lines (a part stored finer by an
    // older version is rounded once).
    const double value = Money::UnitsToAmount(Money::StoredUnits(part.PartValue, PostingAmountDecimals()),
                                              PostingAmountDecimals());
    const bool posted = AutoEntry::PostTransfer({.EntryID = entryID,
                                                 .GroupID = groupID,
                                                 .DebitAccID = DebitAccountID,
                                                 .CreditAccID = CreditAccountID,
                                                 .Amount = value,
                                                 .LineText = title,
                                                 .Title = title,
                                                 .LineDate = QDateTime(),
                                                 .Place = AutoEntry::TitlePlace::BeforeLines},
                                                true);
    // SetPartPaid has already changed the part in this transaction, so a failed posting has to end
    // in a rollback, or the part would stay marked as paid without its entry.
    if (!posted)
        return fail(dmData->LastError);
    return true;
}

// Counts the parts whose StateID is 1 and no others. -1 means the count failed, so callers must
// tell it from 0. The commit beforehand makes pending work permanent.
int TInstallment::PaidPartsCount(int InstallmentID)
{
    try {
        Transaction->commit();
        Query->close();
        Query->clearParams();
        Query->setSql(QStringLiteral(
            "select count(*) from InstallmentParts where InstallmentID = :InstallmentID and StateID = 1"));
        Query->setParam(QStringLiteral("InstallmentID"), InstallmentID);
        Query->open();
        const int count = Query->field(0).asInteger();
        Query->close();
        return count;
    } catch (const std::exception& e) {
        Query->close();
        LastError = ExceptionText(e);
        return -1;
    }
}

// Deletes without committing, so the caller decides. After False the parts may already be deleted
// in the open transaction, and committing then would keep that.
bool TInstallment::DeleteInstallment(int InstallmentID)
{
    try {
        // Work done before this call is made permanent first, so that rolling back afterwards
        // undoes the deletion alone.
        Transaction->commit();
        if (!planVisible(InstallmentID))
            return false;
        Query->close();
        Query->clearParams();
        Query->setSql(QStringLiteral("delete from InstallmentParts where InstallmentID = :InstallmentID"));
        Query->setParam(QStringLiteral("InstallmentID"), InstallmentID);
        Query->execSql();
        // Runs after the parts are gone, so no part is left pointing to a deleted plan, and reuses
        // the InstallmentID value set above. PlanMissingText is the answer when there is no such
        // plan.
        Query->setSql(QStringLiteral("delete from Installments where InstallmentID = :InstallmentID"));
        return StoreQuery::ExecOne(*Query, LastError, PlanMissingText);
    } catch (const std::exception& e) {
        Query->close();
        LastError = DeleteFailureText(e);
        return false;
    }
}

// An unknown state gives an empty text and no error, so a caller that must show something has to
// test for it.
QString TInstallment::PartStateName(int StateID)
{
    switch (StateID) {
    case psUnpaid:
        return QStringLiteral("غير مسددة");
    case psPaidWithEntry:
        return QStringLiteral("مسددة مع قيد");
    case psCancelled:
        return QStringLiteral("ملغية");
    case psPaid:
        return QStringLiteral("مسددة");
    default:
        return QString();
    }
}
