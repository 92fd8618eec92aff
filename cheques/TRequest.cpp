#include "TRequest.h"
#include "AccountHolders.h"

#include "FbQuery.h"
#include "PostingOptions.h"
#include "RecordQuery.h"
#include "TAccount.h"

#include <exception>

namespace {

// The columns of a request and its user; requests without a Users row drop out.
const QString RequestColumns = QStringLiteral(
    "r.RequestID, r.Title, r.UserID, u.Login, r.RequestTime, r.TransValue, "
    "r.DebitAccID, r.CreditAccID, r.StateID "
    "from TransRequests r inner join Users u on u.UserID = r.UserID ");

// Requests the logged-in user may see, decided by the engine for each
// request: each account it names is one he may see, or names none that
// exists (another program writes the requests and may name an account this
// chart lacks: the user then chooses one, and posting refuses a hidden one).
QString seenCondition()
{
    QString sql;
    for (const char* column : {"r.DebitAccID", "r.CreditAccID"}) {
        const QString c = QString::fromLatin1(column);
        sql += QStringLiteral("and (coalesce(%1, 0) <= 0 or not exists (select 1 from Accounts ra where ra.AccountID = %1) or ")
                   .arg(c)
               + TAccount::VisibleSql(c, QStringLiteral("Viewer")) + QStringLiteral(") ");
    }
    return sql.mid(4);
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
    Query->close();
    Query->setSql(QStringLiteral("select first 1 RequestID from TransRequests"));
    Query->open();
    const bool any = !Query->isEmpty();
    Query->close();
    return any;
}

bool TRequest::GetRequest(int RequestID, TRequestInfo& Info)
{
    try {
        Query->close();
        Query->setSql(QStringLiteral("select ") + RequestColumns + QStringLiteral("where r.RequestID = :RequestID and ")
                      + seenCondition());
        Query->setParam(QStringLiteral("RequestID"), RequestID);
        Query->setParam(QStringLiteral("Viewer"), CurrentPostingOptions().UserID);
        return ReadFirstRow(*Query, [&] { ReadRecord(Info); });
    } catch (const std::exception& e) {
        LastError = errorText(e);
        return false;
    }
}

bool TRequest::readList(int StateID, int Limit, TRequests& Requests)
{
    try {
        Query->close();
        Query->setSql((Limit > 0 ? QStringLiteral("select first (:Limit) ") : QStringLiteral("select "))
                      + RequestColumns
                      + QStringLiteral("where r.StateID = :StateID and ") + seenCondition()
                      + QStringLiteral("order by r.RequestID desc"));
        Query->setParam(QStringLiteral("Viewer"), CurrentPostingOptions().UserID);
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
