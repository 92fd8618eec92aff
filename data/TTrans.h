#pragma once

#include "TDataClass.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One TransTitles row joined with its user.
struct TTransTitleInfo
{
    int EntryID = 0;
    QString Title;
    int Num = 0;              // 0 for NULL
    QString ManualID;         // empty for NULL
    int UserID = 0;
    int GroupID = 0;          // 0 for NULL
    QDateTime TransTime;
    QDateTime InsertionTime;
    int TransType = 0;
    double TransValue = 0;    // 0 for NULL
    QString Login;            // Users.Login of UserID
};

// One Trans row: a line of an entry.
struct TTransPart
{
    int TransID = 0;
    int EntryID = 0;
    QDateTime TransTime;
    int AccountID = 0;
    double Debit = 0;
    double Credit = 0;
    QString Details;
    QString UserName;
    qint16 TransType = 0;
    QDateTime InsertionTime;
};

// The lines of one entry.
using TTransParts = QList<TTransPart>;

// Record class over one journal entry: reads it whole, reverses it, rewrites
// its text. Made on the main connection and the shared transaction, used for
// a call or two and freed. Posting goes through dmData's protocol.
class TTrans : public TDataClass
{
public:
    TTrans(FbConnection* Connection, FbTransaction* Transaction);

    // The entry's title with the login of its user. False with "No
    // transaction title" when there is no title, or no user of its UserID.
    bool GetTransTitle(int EntryID, TTransTitleInfo& Info);
    // The entry's lines, debit lines first (largest first), then the credit
    // lines. True with an empty list for an entry without lines.
    bool GetTransParts(int EntryID, TTransParts& Parts);
    // Posts the reversing entry: a new entry number; the lines from the last
    // to the first with debit and credit exchanged and details "عكس: " + the
    // line's details, at the server's time; a title with the given text, the
    // source's group and type, the next voucher number and the source's debit
    // total; then the entry check, which commits (or, asked not to, leaves
    // the commit to the caller's unit of work). The first line or title that
    // fails stops it: rolled back, False. The source entry stays.
    bool ReverseEntry(int EntryID, const QString& Title, bool Commit = true);
    // Sets the title and the details of every line to Text and commits the
    // transaction. A failure rolls back and gives False.
    bool UpdateEntryText(int EntryID, const QString& Text);
};
