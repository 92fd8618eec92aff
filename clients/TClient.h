#pragma once

#include "ColumnLengths.h"
#include "TDataClass.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QVariant>
#include <QString>

class FbConnection;
class FbQuery;
class FbTransaction;

// One Clients row.
struct TClientInfo
{
    int ClientID = 0;
    QString ClientName;
    QString CardID;
    QString Address;
    QString Phone1;
    QString Phone2;
    QString Notes;
    QString Email;
    int GroupID = -1;
    int AccountID = -1;       // -1 when the column is NULL or its text is empty
    QDateTime RegTime;
};

using TClients = QList<TClientInfo>;

// Record class over table Clients, the only writer of the table. It works on
// the connection and transaction it is given (the main connection and its
// shared transaction). Every routine catches its failures: False with the
// text in LastError. Insert and update commit the transaction; delete does
// not. Texts longer than their columns, a missing group and an account that
// does not exist are refused before anything is written.
class TClient : public TDataClass
{
public:
    using TDataClass::TDataClass;

    // The row of that ClientID; False when there is none (LastError
    // unchanged), when the logged-in user may not see the client
    // (ClientVisible; LastError the refusal) or on a failure (LastError set).
    bool GetClientInfo(int ClientID, TClientInfo& Info);
    // The condition on a client whose account AccountColumn holds (a client
    // aliased c by default) that the
    // user of :UserParam may see that account, or that it names none: every
    // operation of a client posts to it. An account that no longer exists is
    // seen by :GoneParam = 1 alone (TAccount::NoneVisibleOrGoneSql). Decided
    // by the engine for each row, at a cost that grows with neither the
    // chart nor the clients.
    static QString VisibleClientSql(const QString& AccountColumn = QStringLiteral("c.AccountID"),
                                    const QString& UserParam = QStringLiteral("UserID"),
                                    const QString& GoneParam = QStringLiteral("SeesGone"));
    // For the windows that read Clients with a statement of their own
    // (pickers, the clients' table editor): the condition on alias c that
    // the logged-in user may see the client, and the values of its
    // parameters for him, read on the main connection. Errors pass.
    static QString SeenClientsSql();
    static QList<QPair<QString, QVariant>> SeenClientsParams();
    // Whether the logged-in user (the posting options' user) may see the
    // client by VisibleClientSql. False with LastError: the refusal naming
    // the client's account (HiddenClientText) when he may not, GoneText when
    // the client is not there. Every operation on a client asks it first.
    bool ClientVisible(int ClientID);
    // The refusal of a client whose account is AccountTitle: which account
    // may not be used, nothing of what it holds.
    static QString HiddenClientText(const QString& AccountTitle);
    // The first account among those the one-column select AccountsSql gives
    // (with its Params) that the logged-in user may not see by
    // VisibleClientSql; 0 when he may see them all. Run on Query; errors
    // pass.
    static int FirstHiddenAccount(FbQuery& Query, const QString& AccountsSql,
                                  const QList<QPair<QString, QVariant>>& Params);
    // How a refusal names the account AccountID: its title, or its number
    // when it has none to show; read on Conn/Trans.
    static QString HiddenAccountTitle(FbConnection* Conn, FbTransaction* Trans, int AccountID);
    // The refusal naming the account AccountID (HiddenAccountTitle).
    static QString HiddenAccountRefusal(FbConnection* Conn, FbTransaction* Trans, int AccountID);
    // The clients that Text finds among those the logged-in user may see
    // (VisibleClientSql), in the order the database returns them:
    // every client for a blank text; for a number (digits and points, Arabic-
    // Indic digits read as ASCII) the clients whose ClientID (only when the
    // text is a whole number an id can hold) or CardID equals it, or failing
    // those the clients whose CardID, Phone1, Phone2 or Notes contain it; for
    // any other text those whose ClientName, CardID, Address, Notes or Email
    // contain it. Texts are compared as stored; "%" and "_" match themselves.
    bool SearchClients(const QString& Text, TClients& Clients);
    // A new row timed by the server, AccountID NULL when -1; then commits.
    // An account the logged-in user may not see is refused, naming it.
    bool InsertClient(const QString& ClientName, const QString& Address, const QString& CardID,
                      const QString& Phone1, const QString& Phone2, const QString& Email,
                      const QString& Notes, int GroupID, int AccountID);
    // Every column but ClientID and RegTime; then commits. A client that is
    // no longer there, or that the logged-in user may not see, is refused,
    // and so is an account he may not see.
    bool UpdateClient(int ClientID, const QString& ClientName, const QString& Address,
                      const QString& CardID, const QString& Phone1, const QString& Phone2,
                      const QString& Email, const QString& Notes, int GroupID, int AccountID);
    // Deletes the client's account when it has one, then the row. No
    // commit. Refused, with nothing deleted, for a client that is no longer
    // there, that the logged-in user may not see (ClientVisible), that has an
    // instalment plan, or whose account has lines posted to it or is named
    // by any other record (TdmData::DeleteAccount).
    bool DeleteClient(int ClientID);
    // Copies the current Clients row of any query.
    static void ReadClientInfo(const FbQuery& DataSet, TClientInfo& Info);

    // Stored lengths of the text columns.
    static constexpr int ClientNameLength = ColumnLengths::ClientName;
    static constexpr int CardIDLength = ColumnLengths::ClientCardID;
    static constexpr int AddressLength = ColumnLengths::ClientAddress;
    static constexpr int PhoneLength = ColumnLengths::ClientPhone;
    static constexpr int EmailLength = ColumnLengths::ClientEmail;
    static constexpr int NotesLength = ColumnLengths::ClientNotes;

    static QString GoneText();
    static QString HasPlansText();
    static QString HasMovementsText();

private:
    bool checkRow(const TClientInfo& Row);
    // Checks the row, runs Sql with its values and commits; NoRowText when
    // no row was written.
    bool writeRow(const QString& Sql, const TClientInfo& Row, const QString& NoRowText);
    bool readClients(const QString& Condition, const QString& Text, int ID, TClients& Clients);
    // Whether the logged-in user sees clients whose account is gone.
    bool seesGone();
};
