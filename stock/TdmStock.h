#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class FbConnection;
class FbQuery;
class FbTransaction;

// Kinds of stock actions (StockActions.ActionID).
namespace StockAction {
constexpr int Supply = 1;       // into the store
constexpr int Sale = 2;         // out of it; numbered as a sale bill
constexpr int Return = 3;       // sold goods coming back
constexpr int Withdrawal = 4;   // out of the store
constexpr int Transfer = 5;     // out to another store (which gets a supply)
}

// States of stock actions (StockStatuses.StateID).
namespace StockState {
constexpr int Awaiting = 0;     // awaiting approval
constexpr int Applied = 1;      // the only state that counts in levels and sums
constexpr int Cancelled = 2;
constexpr int Preliminary = 3;  // a priced sale saved without its entry
}

// The bill-number reset policies of the settings (TfmConfig::ResetBillID).
namespace BillReset {
constexpr int Yearly = 0;
constexpr int Monthly = 1;
constexpr int Weekly = 2;
constexpr int Daily = 3;
constexpr int ByLimit = 4;
}

// One StockBatches row.
struct TStockBatch
{
    int BatchID = 0;
    QString Title;
    QDateTime BatchTime;
    qint16 ActionID = 0;
    qint16 StateID = 0;
    double TotalCost = 0;
    double Payed = 0;
    qint16 StockID = 0;
    QString ExtraParam;
    QString UserName;
    int DebitAccID = 0;     // 0 when NULL
    int CreditAccID = 0;    // 0 when NULL
    double Tax = 0;
    int TaxAccID = 0;       // 0 when NULL
    int EntryID = 0;        // 0 when NULL
    int BillID = 0;         // 0 when NULL
    int UserID = 0;         // 0 when NULL
    int GroupID = -1;       // -1 when NULL
};

// One StockTrans row joined with its unit.
struct TStockTrans
{
    int ItemID = 0;
    QString UnitName;
    int TransID = 0;
    qint16 ActionID = 0;
    QDateTime TransTime;
    int BatchID = 0;
    int UnitID = 0;
    qint16 Dir = 0;
    QDate ExpiaryDate;      // invalid when NULL
    double ItemsCount = 0;
    double ItemsTotal = 0;
    double UnitPrice = 0;   // the unit's current purchase price
    double SalesPrice = 0;  // the unit's current sales price
};
using TStockTransactions = QList<TStockTrans>;
using TStockIDs = QList<int>;
using TIntegerArray = QList<int>;
// Expiry dates; an invalid QDate stands for "no expiry date".
using TDateArray = QList<QDate>;

// The stock data module: stores, items and their sale units, stock actions
// and their movement rows, stock levels and expiry lots, and sale bill
// numbers. Every statement runs on the central data module's main connection
// inside its one shared transaction, which it is given on creation and does
// not own. A routine does not commit unless it says so, so that a caller can
// write an action, its movement rows and its journal entry as one unit of
// work.
//
// Boolean routines catch every failure and give False with the reason in
// LastError; numeric ones give -1 (and store no reason). Every writer checks
// its input itself (kinds, states, ids, lengths, amounts) and refuses before
// it writes.
class TdmStock : public QObject
{
    Q_OBJECT
public:
    TdmStock(FbConnection* connection, FbTransaction* transaction, QObject* parent = nullptr);
    ~TdmStock() override;

    FbConnection* connection() const { return m_connection; }
    FbTransaction* transaction() const { return m_transaction; }

    // Queries on the shared pair.
    FbQuery* sqGeneral;        // the routines' work query; left closed
    FbQuery* sqBatches;        // actions with their state, store and kind names (awaiting approval by default)
    FbQuery* sqBill;           // the rows of one action (:BatchID) with their unit
    FbQuery* sqTrans;          // an action's rows, opened by OpenBatchTrans
    FbQuery* sqStocks;         // the stores the user may see, editable (OpenStores, SaveStores)
    FbQuery* sqSelectItems;    // every item, editable
    FbQuery* sqStockReport;    // per item of one store (:StockID): its level in base units (ItemsSum)
    FbQuery* sqBatchesReport;  // actions of one store (:StockID), :FromDate < BatchTime <= :ToDate
    FbQuery* sqItemsMovement;  // per kind and item: base units moved, :FromDate <= BatchTime < :ToDate
    FbQuery* sqItems;          // every item; moving in it reopens sqSubUnits
    FbQuery* sqSubUnits;       // the units of :ItemID, editable

    QString LastError;
    QString GetLastError() const { return LastError; }

    // For tests: "now" of the bill-number reset rule (unset: the server's time).
    std::function<QDateTime()> clockForTest;

    // ---- Identifiers and bill numbers ----

    int NewBatchID();
    // Applies the reset rule first (its failures pass to the caller), then
    // the next bill number; -1 when that read fails.
    int NewBillID();
    int NewItemID();
    // The reset rule of the settings' policy, compared with the newest sale.
    // Failures pass to the caller.
    void ApplyBillIDReset();
    // Sets the bill-number generator to 0, outside the transaction like
    // every step of a generator: the reset stands with the number drawn
    // after it even when the sale is rolled back. Failures pass to the
    // caller.
    void ResetBillIDGen();
    // BatchTime of the sale with the highest BatchID, in any state; False
    // when there is none. Failures pass to the caller.
    bool LastSaleTime(QDateTime& Time);
    // BillID (0 for NULL) of the user's sale with the highest BatchID; False
    // when the user has none. Failures pass to the caller.
    bool LastBillIDOfUser(int UserID, int& BillID);

    // ---- Writing actions and rows ----

    // Inserts one action (a sale also takes the next bill number) and gives
    // its BatchID. UserName is the database's login, UserID the logged-in
    // user. No account (DebitAccID, CreditAccID or TaxAccID of -1 or 0) is
    // stored as NULL, GroupID -1 too. A transfer's ExtraParam is "ToStock="
    // with an existing other store. No commit.
    bool AddBatch(const QString& Title, const QDateTime& BatchTime, int StockID, int ActionID, int StateID,
                  double TotalCost, double Payed, int DebitAccID, int CreditAccID, double Tax, int TaxAccID,
                  int EntryID, const QString& ExtraParam, int GroupID, int& BatchID);
    // Inserts one movement row of the action: the direction comes from the
    // kind, which must be the action's own; an invalid ExpiaryDate stores
    // NULL. The count must be a finite number above 0. No commit.
    bool AddStockTrans(int ActionID, int BatchID, int UnitID, const QDate& ExpiaryDate, double ItemsCount,
                       const QDateTime& TransTime, double ItemsTotal);
    // Sets state, accounts (-1 or 0 stored as NULL) and, where the table has
    // the column, EntryID. The action must exist. No commit.
    bool SetBatchState(int BatchID, int StateID, int DebitAccID, int CreditAccID, int EntryID);
    // The same, only while the action is still awaiting approval or a
    // preliminary bill, as re-read inside the unit of work: otherwise (also
    // when another user is changing it right now) False with
    // AlreadyApprovedText(). No commit.
    bool ApproveBatchState(int BatchID, int DebitAccID, int CreditAccID, int EntryID);
    static QString AlreadyApprovedText();
    // Deletes the action with everything that hangs on it, in one unit of
    // work: its journal entry with that entry's document links, its own
    // document links, its rows, and for a transfer the supply that received
    // its goods (with that one's links and rows). Refused when the entry is
    // dated before the open date. Commits (unless asked not to, for a
    // caller's unit of work); on a failure (also an action that is gone)
    // rolls back.
    bool DeleteBatch(int BatchID, bool Commit = true);
    // The applied supply that takes a transfer's goods into its target store
    // at BatchTime: the transfer's title, totals, group and rows, marked with
    // ReceivingParam(TransferID). No commit.
    bool AddReceivingSupply(int TransferID, const QDateTime& BatchTime, int& BatchID);

    // ---- Items, units and stores ----

    // A new item with its first unit (UnitCount 1), committed. False without
    // a reason when no ItemID could be taken; otherwise a failure is rolled
    // back.
    bool AddItem(const QString& ItemCode, const QString& ItemName, const QString& UnitName, const QString& Info,
                 int MinCount, double UnitPrice, double SalesPrice, bool HasExpiary, int DefaultExpiaryDays);
    // A further sale unit of an existing item; gives its UnitID. No commit.
    bool AddUnit(int ItemID, const QString& UnitName, int UnitCount, double UnitPrice, double SalesPrice,
                 int& UnitID);
    // A new store under the key the user chose. No commit.
    bool AddStock(int StockID, const QString& StockName, int DebitAccID, int CreditAccID);

    // Commits pending work keeping the transaction open, then the item of
    // that code and its first unit as the database returns it.
    bool FindItemByCode(const QString& ItemCode, int& ItemID, QString& ItemName, QString& Location, QString& Info,
                        int& UnitID, QString& UnitName, QString& UnitLocation, double& UnitPrice,
                        double& SalesPrice, int& UnitCount, int& MinCount, bool& HasExpiary,
                        int& DefaultExpiaryDays);
    bool GetItem(int ItemID, QString& ItemCode, QString& ItemName, QString& Location, QString& Info, int& MinCount,
                 bool& HasExpiary, int& DefaultExpiaryDays);
    // The unit's item, that item's name and the unit's size in base units.
    bool GetUnit(int UnitID, int& ItemID, QString& ItemName, int& UnitCount);
    // One line per unit: "UnitID,UnitPrice,SalesPrice,UnitName".
    bool GetItemUnits(int ItemID, QStringList& List);
    // MinCount; -1 when NULL, when there is no such item or on a failure.
    int GetMinCount(int ItemID);
    // The level of the item in the store in base units: the applied
    // actions' rows, each count times its unit's size and its direction,
    // rounded half to even. With ByExpiry only the rows of that expiry date
    // (invalid: the rows without one). Read from the levels the database
    // keeps per unit, store and expiry date beside every movement (table
    // StockLevels), so that it costs the same however many movements the
    // item has had; from the movements while those are not filled yet (an
    // upgrade waiting for other users). -1 on a failure.
    int GetItemStockCount(int ItemID, int StockID, bool ByExpiry, const QDate& ExpiaryDate);
    // The item's level in every store the logged-in user may see (as
    // FillStocks), as GetItemStockCount gives it, in StockID order, with the
    // stores' names: one query. False on a failure.
    struct TStoreLevel
    {
        int StockID = 0;
        QString StockName;
        int Level = 0;
    };
    bool GetItemLevels(int ItemID, QList<TStoreLevel>& Levels);
    // The expiry dates later than After at which the item still has stock in
    // the store, ascending, with their levels: one grouped query of the kept
    // levels (an invalid After: every date). True when at least one was
    // found.
    bool GetExpiryDates(int ItemID, int StockID, TDateArray& Dates, TIntegerArray& Counts, const QDateTime& After);
    // The name and id of every store the logged-in user may see, in StockID
    // order: each account the store names is one he may see, and one that no
    // longer exists (older data) leaves the store to the administrator
    // alone. Failures pass to the caller.
    void FillStocks(QStringList& Items, TStockIDs& IDs);
    // The StockID of every store the logged-in user may see (as FillStocks),
    // in order; empty on a failure.
    void GetStockIDs(TStockIDs& IDs);
    // The store's name and accounts; a store the logged-in user may not see
    // (as FillStocks) is refused, without its name or accounts.
    bool GetStock(int StockID, QString& StockName, int& DebitAccID, int& CreditAccID);
    // GetStock's refusal of a store that is not there.
    static QString MissingStockText();

    // ---- Reading actions ----

    bool LoadBatch(int BatchID, TStockBatch& Batch);
    // The newest action carrying that bill number.
    bool LoadBatchByBill(int BillID, TStockBatch& Batch);
    // The current row of sqGeneral (or of Query) as a record.
    void ReadBatchRecord(TStockBatch& Batch);
    static void ReadBatchRecord(const FbQuery& Query, TStockBatch& Batch);
    bool LoadBatchTrans(int BatchID, TStockTransactions& Trans);
    // Opens every StockTrans column of the action's rows in Query, by TransID.
    bool OpenBatchTrans(int BatchID, FbQuery* Query);
    // EntryID; -1 when NULL, when there is no such action or no such column.
    // Failures pass to the caller.
    int GetBatchEntryID(int BatchID);
    // Sum of Payed of the applied actions of the kind with FromTime <=
    // BatchTime < ToTime, summed in smallest units.
    bool SumPayed(int ActionID, double& Sum, const QDateTime& FromTime, const QDateTime& ToTime);
    // Sum of the rows' counts as entered (not in base units), same filter.
    bool SumItemsCount(int ActionID, double& Sum, const QDateTime& FromTime, const QDateTime& ToTime);

    // The actions (alias b) with StateName, StockName and ActionName, where
    // Where holds (a condition the program writes, never input).
    static QString BatchListSql(const QString& Where);
    // The target store of a transfer's parameter text; -1 when it names none.
    static int TransferTarget(const QString& ExtraParam);
    // The parameter text of a transfer to StockID.
    static QString TransferParam(int StockID);
    // The parameter text of the supply that received a transfer's goods.
    static QString ReceivingParam(int TransferID);
    // +1 for supplies and returns, -1 for sales, withdrawals and transfers,
    // 0 for anything else.
    static int Direction(int ActionID);
    // The database's refusal of an action on a store that does not exist, or
    // of deleting or renumbering a store that actions name (also one being
    // recorded by another user).
    static bool IsStoreKeyError(const QString& DatabaseText);

    // Opens sqStocks on the stores the logged-in user may see: those whose
    // accounts he may see (a store whose account is gone: the administrator
    // alone).
    void OpenStores();
    // Writes sqStocks's pending changes and ends the transaction with
    // Commit, as SaveCachedEdits. The statements change or delete only a
    // store the user writing may see as it is stored, and no store is given
    // an account he may not see; when one is not his to use, nothing is
    // written and FbError tells so.
    void SaveStores(const std::function<void()>& Commit);
    // The refusal of a store whose accounts the user may not see.
    static QString HiddenStoreText();

    // Master-detail of sqItems and sqSubUnits.
    void sqItemsAfterScroll();
    void sqSubUnitsAfterInsert();

private:
    // Closes the work query and gives it the statement.
    void work(const QString& Sql);
    // Gives the work query (or Query) the parameters of the stores' condition (see
    // storeSeenSql): the logged-in user and whether he sees the stores
    // whose account is gone (the administrator). Errors pass.
    void bindStoreViewer(FbQuery* Query = nullptr);
    bool fail(const QString& Reason);
    bool failWith(const std::exception& e);
    bool loadBatchWhere(const QString& Where, const QString& Param, int Value, TStockBatch& Batch);
    int generatorValue(const QString& Generator, int Step);
    bool batchHasEntryColumn();
    // The entry of an action being deleted, with its document links.
    bool deleteBatchEntry(int EntryID);

    // Whether levels are read from the kept levels (StockLevelsKept): what
    // the last login's pass found on this attachment (StockLevelsFoundWhole),
    // or, where it left no verdict, decided at the first read after each
    // login's pass or repair (SchemaChecksEnded) on this attachment; kept
    // until the next, so that a read costs the read alone. A failure to
    // decide reads the movements and decides again at the next read.
    bool levelsKept();
    // The last check's verdict taken as the decision, where it left one.
    void takeChecksVerdict();
    int m_levelsDecidedAfter = -1;   // SchemaChecksEnded() when decided; -1 not decided
    bool m_levelsKept = false;

    FbConnection* m_connection;
    FbTransaction* m_transaction;
    int m_entryColumn = -1;   // -1 not yet known, 0 absent, 1 present
};

extern TdmStock* dmStock;
