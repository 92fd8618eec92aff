#pragma once

#include "TDataClass.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One posting request with the login of the user who asked for it.
struct TRequestInfo
{
    int RequestID = 0;
    QString Title;
    int UserID = 0;
    QString Login;            // Users.Login of the requesting user
    QDateTime RequestTime;
    double TransValue = 0;
    int DebitAccID = 0;       // 0 when the requester left it open
    int CreditAccID = 0;      // 0 when the requester left it open
    qint16 StateID = 0;       // 0 requested, 1 executed
    QString StateName;        // "مطلوبة", "منفذة" or empty
};

using TRequests = QList<TRequestInfo>;

// Record class over TransRequests: the rows another program writes to ask for
// a posting. This program never inserts or deletes them; of a request it
// changes only StateID, DebitAccID and CreditAccID. Requests whose user has no
// Users row are neither listed nor read, nor those that name an account the
// logged-in user may not see; one that names an account no longer there
// (older data) is listed and read by the administrator alone. Nothing here
// commits.
class TRequest : public TDataClass
{
public:
    using TDataClass::TDataClass;

    // The text of a state: "مطلوبة" for 0, "منفذة" for 1, empty otherwise.
    static QString StateName(int StateID);

    // True when TransRequests holds a row in any state that the logged-in
    // user may see, by the lists' condition (its user known, its accounts
    // seen). Database errors pass to the caller.
    bool HasRequests();
    // The request with its user; False without touching Info or LastError
    // when there is none, False with the database's text on an error.
    bool GetRequest(int RequestID, TRequestInfo& Info);
    // Every request in state 0, highest RequestID first.
    bool GetPendingRequests(TRequests& Requests);
    // The 20 requests in state 1 with the highest RequestIDs, highest first.
    bool GetExecutedRequests(TRequests& Requests);
    // Sets the state and the two accounts of the row; False when the row is
    // gone.
    bool UpdateRequest(int RequestID, int StateID, int DebitAccID, int CreditAccID);
    // Copies the current row of Query.
    void ReadRecord(TRequestInfo& Info);

private:
    bool readList(int StateID, int Limit, TRequests& Requests);
};
