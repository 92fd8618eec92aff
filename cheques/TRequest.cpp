#include "TRequest.h"
#include "AccountHolders.h"

#include "FbQuery.h"
#include "PostingOptions.h"
#include "RecordQuery.h"
#include "TAccount.h"

#include <exception>

namespace {

// The requests with their users; requests without a Users row drop out.
const QString RequestsFrom = QStringLiteral("from TransRequests r inner join Users u on u.UserID = r.UserID ");

// The columns of a request and its user.
const QString RequestColumns = QStringLiteral(
    "r.RequestID, r.Title, r.UserID, u.Login, r.RequestTime, r.TransValue, "
    "r.DebitAccID, r.CreditAccID, r.StateID ") + RequestsFrom;

// Requests the logged-in user (:Viewer) may see, decided by the engine for
// each request: each account it names is one he may see. The accounts' keys
// hold what the other program writes now; a request of older data whose
// account is gone may have named a private one, so the administrator alone
// sees it (:ViewerSeesGone 1), to deal with it.
QString seenCondition()
{
    QString sql;
    for (const char* column : {"r.DebitAccID", "r.CreditAccID"}) {
        const QString c = QString::fromLatin1(column);
        sql += QStringLiteral("and (coalesce(%1, 0) <= 0 or ").arg(c)
               + TAccount::NoneVisibleOrGoneSql(c, QStringLiteral("Viewer"), QStringLiteral("ViewerSeesGone"))
               + QStringLiteral(") ");
    }
    return sql.mid(4);
}

// Gives Query, set to a statement of seenCondition, the viewer's parameters;
// SeesGone as bindViewer's caller read it before setting the statement.
void bindViewer(FbQuery* Query, int UserID, bool SeesGone)
{
    Query->setParam(QStringLiteral("Viewer"), UserID);
    Query->setParam(QStringLiteral("ViewerSeesGone"), SeesGone ? 1 : 0);
}

QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

int integerOrZero(const FbField& f)
{
    return f.isNull() ? 0 : f.asInteger();
}

} // namespace

QString TRequest::StateName(int StateID)
{
    switch (StateID) {
    case 0:
        return QStringLiteral("مطلوبة");
    case 1:
        return QStringLiteral("منفذة");
    default:
        return QString();
    }
}

void TRequest::ReadRecord(TRequestInfo& Info)
{
    Info.RequestID = Query->field(QStringLiteral("RequestID")).asInteger();
    Info.Title = Query->field(QStringLiteral("Title")).asString();
    Info.UserID = Query->field(QStringLiteral("UserID")).asInteger();
    Info.Login = Query->field(QStringLiteral("Login")).asString();
    Info.RequestTime = Query->field(QStringLiteral("RequestTime")).asDateTime();
    Info.TransValue = Query->field(QStringLiteral("TransValue")).asDouble();
    Info.DebitAccID = integerOrZero(Query->field(QStringLiteral("DebitAccID")));
    Info.CreditAccID = integerOrZero(Query->field(QStringLiteral("CreditAccID")));
    const FbField state = Query->field(QStringLiteral("StateID"));   // NULL reads as 0
    Info.StateID = state.isNull() ? qint16(0) : qint16(state.asInteger());
    Info.StateName = StateName(Info.StateID);
}

bool TRequest::HasRequests()
{
    const int userID = CurrentPostingOptions().UserID;
    const bool seesGone = TAccount::SeesGoneAccounts(userID, Query);
    Query->close();
    // Asked of the requests the lists would show him, in any state; the
    // engine stops at the first.
    Query->setSql(QStringLiteral("select 1 from rdb$database where exists (select 1 ") + RequestsFrom
                  + QStringLiteral("where ") + seenCondition() + QLatin1Char(')'));
    bindViewer(Query, userID, seesGone);
    Query->open();
    const bool any = !Query->isEmpty();
    Query->close();
    return any;
}

bool TRequest::GetRequest(int RequestID, TRequestInfo& Info)
{
    try {
        const int userID = CurrentPostingOptions().UserID;
        const bool seesGone = TAccount::SeesGoneAccounts(userID, Query);
        Query->close();
        Query->setSql(QStringLiteral("select ") + RequestColumns + QStringLiteral("where r.RequestID = :RequestID and ")
                      + seenCondition());
        Query->setParam(QStringLiteral("RequestID"), RequestID);
        bindViewer(Query, userID, seesGone);
        return ReadFirstRow(*Query, [&] { ReadRecord(Info); });
    } catch (const std::exception& e) {
        LastError = errorText(e);
        return false;
    }
}

bool TRequest::readList(int StateID, int Limit, TRequests& Requests)
{
    try {
        const int userID = CurrentPostingOptions().UserID;
        const bool seesGone = TAccount::SeesGoneAccounts(userID, Query);
        Query->close();
        Query->setSql((Limit > 0 ? QStringLiteral("select first (:Limit) ") : QStringLiteral("select "))
                      + RequestColumns
                      + QStringLiteral("where r.StateID = :StateID and ") + seenCondition()
                      + QStringLiteral("order by r.RequestID desc"));
        bindViewer(Query, userID, seesGone);
        if (Limit > 0)
            Query->setParam(QStringLiteral("Limit"), Limit);
        Query->setParam(QStringLiteral("StateID"), StateID);
        Query->open();
        Requests.resize(Query->recordCount());
        int i = 0;
        for (Query->first(); !Query->eof(); Query->next())
            ReadRecord(Requests[i++]);
        Query->close();
        return true;
    } catch (const std::exception& e) {
        LastError = errorText(e);
        return false;
    }
}

bool TRequest::GetPendingRequests(TRequests& Requests)
{
    return readList(0, 0, Requests);
}

bool TRequest::GetExecutedRequests(TRequests& Requests)
{
    return readList(1, 20, Requests);
}

bool TRequest::UpdateRequest(int RequestID, int StateID, int DebitAccID, int CreditAccID)
{
    try {
        Query->close();
        Query->setSql(QStringLiteral(
            "update TransRequests set StateID = :StateID, DebitAccID = :DebitAccID, "
            "CreditAccID = :CreditAccID where RequestID = :RequestID"));
        Query->setParam(QStringLiteral("StateID"), StateID);
        Query->setParam(QStringLiteral("DebitAccID"), AccountHolders::AccountOrNull(DebitAccID));
        Query->setParam(QStringLiteral("CreditAccID"), AccountHolders::AccountOrNull(CreditAccID));
        Query->setParam(QStringLiteral("RequestID"), RequestID);
        Query->execSql();
        if (Query->rowsAffected() != 1) {
            // Deleted by the other program since it was read.
            LastError = QStringLiteral("لم يعد الطلب موجوداً");
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        LastError = errorText(e);
        return false;
    }
}
