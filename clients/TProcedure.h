#pragma once

#include "ColumnLengths.h"
#include "TDataClass.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// How the values of a procedure's items are obtained; the index is what the
// program works with, the two-letter code what Procedures.EntryType stores.
enum TProcEntryType { etNone = 0, etFixed = 1, etVariable = 2, etPercent = 3, etFormula = 4 };

// "Na", "Fx", "Va", "Pc", "Fo" for 0..4; empty for any other index.
QString EntryTypeCode(int Index);
// The index of a stored code, read without regard to case; -1 for any other
// text.
int EntryTypeIndex(const QString& Code);
// The captions of the entry types, in index order.
QStringList EntryTypeCaptions();

// An item's account on the client's side: stored as the code "#ca" in a
// definition and as this id in memory.
constexpr int ClientAccountMarker = -2;
// True when Text, trimmed and without regard to case, is the client marker.
bool IsClientMarker(const QString& Text);

// One Procedures row.
struct TProcInfo
{
    int ProcID = 0;
    QString ProcTitle;
    int ProcGroupID = 0;
    QString EntryType;
    bool IncludeClient = false;
    bool NeedApprove = false;
    QString Notes;
};

// One ProcItems row: DebitAccID/CreditAccID are AccountIDs, or
// ClientAccountMarker for the client's account.
struct TProcItem
{
    QString ItemName;
    int DebitAccID = 0;
    int CreditAccID = 0;
    double ItemValue = 0;
    QString Formula;       // type "Fo" only; null otherwise
    bool IsVisible = true;
    bool IsCalculated = true;

    bool operator==(const TProcItem&) const = default;
};
using TProcItems = QList<TProcItem>;

// One item of an execution, its accounts resolved.
struct TProcHistoryItem
{
    QString Title;
    int DebitAccID = 0;
    int CreditAccID = 0;
    double ItemValue = 0;
    bool IsVisible = true;
    bool IsCalculated = true;
};
using TProcHistoryItems = QList<TProcHistoryItem>;

// One ProcHistory row.
struct TProcHistoryInfo
{
    int ProcHID = 0;
    int ProcID = 0;
    QDateTime ProcTime;
    int ClientID = -1;      // -1 for NULL (and for -1 of older rows)
    QString Title;
    QString Details;
    int StateID = 0;
    QString UserName;
    QString ApprovedBy;
    int UserID = -1;        // -1 for NULL
    int GroupID = -1;
    int EntryID = -1;       // -1 for NULL
};

// Record class over the procedure tables: definitions (Procedures and their
// ProcItems), executions (ProcHistory and ProcItemsHistory) and the journal
// entries an execution posts. Built on the main connection and the shared
// transaction. Every writer is one unit of work: it checks its input before
// writing, commits once at its end, and on any failure rolls the shared
// transaction back and gives its reason in LastError.
class TProcedure : public TDataClass
{
public:
    using TDataClass::TDataClass;

    // History states.
    static constexpr int StatePreliminary = 0;
    static constexpr int StateApproved = 1;
    static constexpr int StateAwaiting = 2;

    // Column sizes.
    static constexpr int ProcTitleLength = ColumnLengths::ProcTitle;
    static constexpr int ItemNameLength = ColumnLengths::ProcItemName;
    static constexpr int FormulaLength = ColumnLengths::ProcFormula;
    static constexpr int NotesLength = ColumnLengths::ProcNotes;
    static constexpr int HistoryTitleLength = ColumnLengths::ProcHistoryTitle;
    static constexpr int HistoryDetailsLength = ColumnLengths::ProcHistoryDetails;

    // Texts of the entries an execution posts.
    static const QString EntryPrefix;      // "إجراء: "

    // ---- Who may see them ----
    // A procedure is listed, read and run only by users who may see every
    // account its items name (the client's side is the client's account,
    // asked of the client at each run); an execution only by those who may
    // see every account of its items and its client's. Each condition is on
    // the id in its column, for the user of :ClientViewer (an account gone:
    // :ClientViewerSeesGone = 1 alone; TClient::SeenClientsParams), decided
    // by the engine for the row.
    static QString SeenProcSql(const QString& ProcIDColumn);
    static QString SeenHistorySql(const QString& ProcHIDColumn);
    // The refusal of a procedure or an execution naming an account the user
    // may not see.
    static QString HiddenProcText(const QString& AccountTitle);

    // ---- Definitions ----
    // Refused, naming the account, for a procedure the logged-in user may
    // not see (SeenProcSql).
    bool GetProc(int ProcID, TProcInfo& Info);
    // The items in ProcItemID order.
    bool GetProcItems(int ProcID, TProcItems& Items);
    // Why the definition cannot be stored; empty when it can: lengths, an
    // unknown entry type or group, items without accounts, percentages of a
    // type "Pc" procedure whose sum is not 100 (within 1e-9), a formula of a
    // type "Fo" procedure that can never be worked out.
    QString DefinitionRefusal(const TProcInfo& Info, const TProcItems& Items);
    // A new procedure with its items (none for type "Na"); the ProcID, or -1.
    // Refused (HiddenProcText, nothing kept) when an item names an account
    // the logged-in user may not see, asked of the rows as written,
    // whoever calls.
    int InsertProc(const TProcInfo& Info, const TProcItems& Items);
    // Changes the procedure's row; its items are replaced only when they
    // differ from the stored ones (so unchanged items keep their ids).
    // Refused, naming the account, for a procedure the logged-in user may
    // not see as stored (SeenProcSql, asked by the update itself) and for
    // new items naming an account he may not see.
    bool UpdateProc(const TProcInfo& Info, const TProcItems& Items);

    // ---- Executions ----
    // Writes the history row and its items and, for an approved execution
    // (StateID 1), posts the combined entry of the calculated items and one
    // entry per other item, all in one commit. Refused before writing for a
    // procedure or a client (ClientID above 0) that does not exist. The
    // ProcHID, or -1.
    int Execute(int ProcID, int ClientID, int StateID, const QString& Title, const QString& Details,
                int GroupID, const TProcHistoryItems& Items);
    // Refused, naming the account, for an execution the logged-in user may
    // not see (SeenHistorySql); so are its approval and its delete.
    bool GetHistory(int ProcHID, TProcHistoryInfo& Info);
    bool GetHistoryItems(int ProcHID, TProcHistoryItems& Items);
    // The sum, in smallest units at two decimals, of the calculated items'
    // values; -1 when there is none. Errors give -2 with LastError.
    qint64 GetProcHistoryValueUnits(int ProcHID);
    // Approves an execution awaiting approval (state 2 only): state 1,
    // ApprovedBy the approving program user's login, the title and details
    // as edited, and its entries posted, in one commit.
    bool ApproveProcHistory(int ProcHID, const QString& Title, const QString& Details, int GroupID);
    // Deletes an execution with its items and its combined entry, in one
    // commit; stops (rolled back) when the entry cannot be deleted.
    bool DeleteProcHistory(int ProcHID);
    // Older versions wrote -1 for "no client": such rows get NULL (left
    // pending in the shared transaction).
    bool ClearUnknownClients();

    // Where the last Execute stopped: its checks, the history row, the item
    // rows, or the entries (and the commit).
    enum class Step { None, Checks, HistoryRow, Items, Entries };
    Step FailedStep = Step::None;
    // The last Execute or ApproveProcHistory failed on an error the database
    // raised, not on a refusal or a posting rule.
    bool FailedInDatabase = false;

    // For tests: called before each entry of the second pass (the entries of
    // items outside the total); a false answer fails the execution there.
    std::function<bool()> beforeSeparateEntryForTest;

private:
    bool fail(const QString& Error);
    // False with HiddenProcText in LastError when the one-column select
    // AccountsSql (parameter :ID) gives an account the logged-in user may
    // not see.
    bool accountsSeen(const QString& AccountsSql, int ID);
    void writeItems(int ProcID, const TProcItems& Items);
    // The entries of an approved execution; the combined entry's id stored
    // on the row. False with LastError (the caller rolls back).
    bool postEntries(int ProcHID, const QString& Title, const QString& Details, int GroupID,
                     const TProcHistoryItems& Items, bool SeparateTitleNamesItem);
    QString executionRefusal(int StateID, const QString& Title, const QString& Details,
                             const TProcHistoryItems& Items);
};
