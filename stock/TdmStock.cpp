/*
 * Reads and writes stock actions, their rows, items, units and stores over one connection and one
 * shared transaction. Many methods share the query sqGeneral: work() puts a statement in it, the
 * method binds and runs it, and a Closer closes it on leaving, so a method has to finish its calls
 * to such helpers before it prepares its own statement. Refusals and caught failures usually end
 * in LastError with a false result. AddBatch, AddStockTrans and the state changes leave the commit
 * to the caller, while AddItem commits by itself and DeleteBatch does so on request.
 */
#include "TdmStock.h"

#include "CachedEdits.h"
#include "ColumnLengths.h"
#include "ErrorText.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Money.h"
#include "PostingOptions.h"
#include "Schema.h"
#include "SchemaUpgrade.h"
#include "TAccount.h"
#include "TCheque.h"
#include "TUser.h"
#include "TdmData.h"
#include "TfmConfig.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

// The destructor sets this back to null when it still points at the object being destroyed, so a
// test for null stays meaningful during shutdown.
TdmStock* dmStock = nullptr;

namespace {

const QString NoItemText = QStringLiteral("رقم الصنف غير موجود");
const QString NoUnitsText = QStringLiteral("لاتوجد وحدات لهذا الصنف");
const QString NoStockText = QStringLiteral("هذا المخزن غير موجود");
// SaveStores compares LastError with this exact text to recognise a store hidden from the user, so
// GetStock has to report it unchanged.
const QString HiddenStockText = QStringLiteral("هذا المخزن غير متاح لك: أحد حساباته حساب خاص لا يحق لك الاطلاع عليه");

// The condition on a store (alias s) that the logged-in user (:StoreViewer)
// may see both its accounts, where it names them: the store's operations
// post to them. An account that no longer exists (older data, from before
// the accounts' keys) may have been a private one: such a store is for the
// administrator alone (:StoreViewerSeesGone 1), to deal with it.
QString storeSeenSql(const QString& Debit = QStringLiteral("s.DebitAccID"),
                     const QString& Credit = QStringLiteral("s.CreditAccID"))
{
    // Each account column adds one condition that starts with "and", which is why the text opens
    // with 1 = 1. A column that is NULL, 0 or negative passes at once. Every statement built with
    // this text needs StoreViewer and StoreViewerSeesGone bound, which bindStoreViewer does.
    QString sql;
    for (const QString& c : {Debit, Credit}) {
        sql += QStringLiteral(" and (coalesce(%1, 0) <= 0 or ").arg(c)
               + TAccount::NoneVisibleOrGoneSql(c, QStringLiteral("StoreViewer"), QStringLiteral("StoreViewerSeesGone"))
               + QLatin1Char(')');
    }
    return QStringLiteral("(1 = 1") + sql + QLatin1Char(')');
}
// AddBatch fills %1 with the store's number when the insert breaks the key to the stores.
const QString StoreGoneText = QStringLiteral("المخزن رقم %1 غير موجود، ربما حذفه مستخدم آخر");
// The Arabic for a stock action that is not there (the one English text of
// these routines that reached the user).
const QString NotFoundText = QStringLiteral("هذا اﻹجراء غير موجود");
const QString NoBatchIDText = QStringLiteral("تعذر الحصول على رقم إجراء جديد");
const QString BadKindText = QStringLiteral("نوع اﻹجراء غير معروف");
const QString BadStateText = QStringLiteral("حالة اﻹجراء غير معروفة");
// For a movement row whose kind differs from that of the action it is to join.
const QString KindMismatchText = QStringLiteral("نوع الحركة لا يطابق نوع اﻹجراء");
const QString NoUnitText = QStringLiteral("هذه الوحدة غير موجودة");
const QString BadCountText = QStringLiteral("العدد غير صالح");
const QString BadUnitCountText = QStringLiteral("عدد الوحدات اﻷساسية في الوحدة لابد أن يكون أكبر من صفر");
const QString BadTimeText = QStringLiteral("الوقت غير صالح");
const QString BadTargetText = QStringLiteral("لابد من تحديد مخزن آخر موجود للتحويل إليه");
const QString NoAccountText = QStringLiteral("هذا الحساب غير موجود");
const QString NoGroupText = QStringLiteral("هذه المجموعة غير موجودة");
// requiredText fills %1 with the caption of the empty field.
const QString EmptyTextText = QStringLiteral("لابد من إدخال «%1»");
const QString BadDaysText = QStringLiteral("عدد أيام الصلاحية غير صالح");
const QString BadStockIDText = QStringLiteral("رقم المخزن غير صالح");

// EntryID is left out on purpose, because an older table may lack it. loadBatchWhere adds it when
// batchHasEntryColumn finds the column.
const char* const BatchColumns =
    "BatchID, Title, BatchTime, ActionID, StateID, TotalCost, Payed, StockID, ExtraParam, UserName, "
    "DebitAccID, CreditAccID, Tax, TaxAccID, UserID, GroupID, BillID";

// A null that still carries the type int, for integer parameters that are to be stored or compared
// as NULL.
QVariant nullInt()
{
    return QVariant(QMetaType::fromType<int>());
}

// Here -1 alone means none; a 0 is passed on as 0, unlike in nullableAccount.
QVariant nullableID(int ID)
{
    return ID == -1 ? nullInt() : QVariant(ID);
}

// An account column: no account (-1, 0) is NULL, never 0, which would join
// no account and drop the row out of every list that joins.
QVariant nullableAccount(int AccountID)
{
    return AccountID <= 0 ? nullInt() : QVariant(AccountID);
}

// The value of Name in a parameter text of Name=Value lines; empty when the
// text names none.
QString paramValue(const QString& ExtraParam, QLatin1String Name)
{
    // The two-character line end comes first in the pattern so that it counts as one break. Names
    // are compared trimmed and without regard to case, and the first match wins: "tostock = 7"
    // gives "7" for ToStock. The value runs to the end of its line, further equals signs included.
    const QStringList lines = ExtraParam.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).trimmed().compare(Name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}


// A number written plainly: "2.5", "12", "0.1" (no exponent, no trailing zeros).
QString plainNumber(double Value)
{
    // Ten decimals are written and then cut back: 2.5 becomes "2.5000000000" and then "2.5", while
    // 12 becomes "12." once its zeros are gone and then loses the point.
    QString text = QString::number(Value, 'f', 10);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A tiny negative value such as -0.00000000001 rounds to "-0.0000000000" and would be left as
    // "-0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

// Expiry dates are stored and searched as midnight of their day. AddStockTrans writes them through
// this function and GetItemStockCount compares through it, so both have to keep using it or equal
// dates stop matching.
QDateTime dayStart(const QDate& Day)
{
    return QDateTime(Day, QTime(0, 0));
}

// Sunday 1 .. Saturday 7.
int weekdayNumber(const QDate& Day)
{
    // Qt numbers Monday 1 to Sunday 7. The remainder turns Sunday into 0 and so into 1, while
    // Saturday, 6, becomes 7.
    return Day.dayOfWeek() % 7 + 1;
}

// A level summed as a double, read as a whole number (halves to even); -1
// when it does not fit.
int wholeLevel(double Sum)
{
    // An infinite sum or one that is not a number has to be stopped before the conversion to int,
    // which is undefined for it.
    if (!std::isfinite(Sum))
        return -1;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double whole = std::nearbyint(Sum);
    if (whole > std::numeric_limits<int>::max() || whole < std::numeric_limits<int>::min() + 2)
        return -1;
    return int(whole);
}

// Closes the work query when the routine leaves, however it leaves.
struct Closer
{
    // The query is borrowed, not owned. Declaring the Closer before the statement runs means that
    // an exception or an early return also closes it.
    FbQuery* q;
    ~Closer() { q->close(); }
};

// An item's row, as the look-ups by id and by code read it.
const QString ItemRowSql = QStringLiteral(
    "select ItemID, ItemCode, ItemName, Location, Info, MinCount, HasExpiary, DefaultExpiaryDays from Items where ");

// An item's values copied out of the query, so that they outlive its closing and sqGeneral is free
// for the next statement.
struct ItemRow
{
    int ItemID = 0;
    QString Code, Name, Location, Info;
    int MinCount = -1;   // -1: none set
    bool HasExpiary = false;
    int DefaultExpiaryDays = 0;
};

ItemRow readItemRow(const FbQuery& Query)
{
    ItemRow r;
    r.ItemID = Query.field(QStringLiteral("ItemID")).asInteger();
    r.Code = Query.field(QStringLiteral("ItemCode")).asString();
    r.Name = Query.field(QStringLiteral("ItemName")).asString();
    r.Location = Query.field(QStringLiteral("Location")).asString();
    r.Info = Query.field(QStringLiteral("Info")).asString();
    const FbField minCount = Query.field(QStringLiteral("MinCount"));
    // NULL becomes -1, so that a stored minimum of 0 stays different from no minimum.
    r.MinCount = minCount.isNull() ? -1 : minCount.asInteger();
    // A stored 1 is the one value that counts as yes.
    r.HasExpiary = Query.field(QStringLiteral("HasExpiary")).asInteger() == 1;
    r.DefaultExpiaryDays = Query.field(QStringLiteral("DefaultExpiaryDays")).asInteger();
    return r;
}

// The item's fields as the look-ups give them: the default expiry days only
// for an item that has expiry dates.
void giveItem(const ItemRow& Item, QString& ItemName, QString& Location, QString& Info, int& MinCount,
              bool& HasExpiary, int& DefaultExpiaryDays)
{
    ItemName = Item.Name;
    Location = Item.Location;
    Info = Item.Info;
    MinCount = Item.MinCount;
    HasExpiary = Item.HasExpiary;
    // For an item without expiry dates the caller's variable keeps the value it came with.
    if (Item.HasExpiary)
        DefaultExpiaryDays = Item.DefaultExpiaryDays;
}

// Gives the query the statement and its one parameter, and opens it.
void openWith(FbQuery* Query, const QString& Sql, const QString& Param, const QVariant& Value)
{
    // The query is reused for statement after statement, so an earlier result is closed before the
    // text changes.
    Query->close();
    Query->setSql(Sql);
    Query->setParam(Param, Value);
    Query->open();
}

// Whether the statement with its one parameter gives a row; the query is
// left closed.
bool hasRow(FbQuery* Query, const QString& Sql, const QString& Param, const QVariant& Value)
{
    // The Closer stands before the opening, so a statement that fails to open leaves the query
    // closed too. The exception itself goes on to the caller.
    Closer c{Query};
    openWith(Query, Sql, Param, Value);
    return !Query->isEmpty();
}

// Commits pending work keeping the transaction open, then reads the item
// whose Column holds Value; false when there is none. The query is left
// closed.
bool readItem(FbTransaction* Transaction, FbQuery* Query, const QString& Column, const QVariant& Value,
              ItemRow& Item)
{
    // Whatever the shared transaction holds becomes permanent here and can no longer be rolled
    // back. FindItemByCode and GetItem therefore do not belong between the steps of one unit of
    // work, for instance between AddBatch and its AddStockTrans calls.
    if (Transaction->isActive())
        Transaction->commitRetaining();
    Closer c{Query};
    // The column name also serves as the parameter name. It is pasted into the statement as text,
    // so it has to be a name fixed in the code; the value itself is bound.
    openWith(Query, ItemRowSql + Column + QStringLiteral(" = :") + Column, Column, Value);
    if (Query->isEmpty())
        return false;
    Item = readItemRow(*Query);
    return true;
}

// Sets an action's accounts (no account stored as NULL) and, where the table
// has the column, its entry in the update the query holds for :BatchID, and
// runs it; true when it changed that one action.
bool updateOneBatch(FbQuery* Query, bool Entry, int BatchID, int DebitAccID, int CreditAccID, int EntryID)
{
    // The caller has already put the statement in the query and bound any parameter of its own,
    // such as StateID in SetBatchState.
    Query->setParam(QStringLiteral("DebitAccID"), nullableAccount(DebitAccID));
    Query->setParam(QStringLiteral("CreditAccID"), nullableAccount(CreditAccID));
    // The parameter exists in the statement just when the caller added the EntryID part, so the
    // flag has to agree with the text.
    if (Entry)
        Query->setParam(QStringLiteral("EntryID"), EntryID);
    Query->setParam(QStringLiteral("BatchID"), BatchID);
    Query->execSql();
    // No row changed means that the number is unknown or that a further condition of the update
    // left the action out. Each caller chooses its own message for that.
    return Query->rowsAffected() == 1;
}

// A unit of work that failed: its reason, then the rollback.
bool failRolledBack(QString& LastError, FbTransaction* Transaction, const std::exception& e,
                    const QString& LockedSentence = QString())
{
    // With a LockedSentence the reason is worded by ChangeFailureText, otherwise it is the plain
    // text of the exception. The result is false in every case, so a caller can return it
    // directly.
    LastError = LockedSentence.isEmpty() ? ExceptionText(e) : ChangeFailureText(e, LockedSentence);
    Transaction->rollbackQuietly();
    return false;
}

} // namespace

TdmStock::TdmStock(FbConnection* connection, FbTransaction* transaction, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
    , m_transaction(transaction)
{
    // Each query is made on the same connection and transaction, with this object as parent. An
    // empty text leaves the query without a statement until one is set for it.
    auto make = [this](const QString& sql) {
        auto* q = new FbQuery(m_connection, m_transaction, this);
        if (!sql.isEmpty())
            q->setSql(sql);
        return q;
    };
    sqGeneral = make(QString());
    // Another attachment may be to another database.
    connect(m_connection, &FbConnection::closing, this, [this] { m_levelsDecidedAfter = -1; });
    // The actions still awaiting approval, newest number first. The order is appended here because
    // BatchListSql ends with its condition.
    sqBatches = make(BatchListSql(QStringLiteral("b.StateID = 0")) + QStringLiteral(" order by b.BatchID desc"));
    // The inner join leaves out a row whose unit no longer exists. The prices are those the unit
    // has now, while ItemsTotal is the amount stored with the row.
    sqBill = make(QStringLiteral(
        "select t.TransID, t.ActionID, t.TransTime, t.ItemsCount, u.UnitName, u.UnitPrice, u.SalesPrice, "
        "t.ItemsTotal from StockTrans t join SubUnits u on u.UnitID = t.UnitID "
        "where t.BatchID = :BatchID order by t.TransID"));
    sqTrans = make(QString());
    // The stores the logged-in user may see (OpenStores binds the viewer),
    // and their writes: a store the user may not see, as it is stored, is
    // neither changed nor deleted, whatever the list he edits says. A store
    // is addressed by the number it had when it was read, so that its
    // number can be changed; one with actions keeps its number and its row.
    sqStocks = make(QStringLiteral("select s.StockID, s.StockName, s.DebitAccID, s.CreditAccID from Stocks s where ")
                    + storeSeenSql() + QStringLiteral(" order by s.StockID"));
    sqStocks->setInsertSql(QStringLiteral(
        "insert into Stocks (StockID, StockName, DebitAccID, CreditAccID) "
        "values (:StockID, :StockName, :DebitAccID, :CreditAccID)"));
    // Renumbering store 3 to 5 passes when no action names store 3. If one does, both halves of
    // the bracket are false and no row is updated. The accounts tested for visibility are those
    // stored before the update, not the new ones. SaveStores explains an update that found no row.
    sqStocks->setUpdateSql(QStringLiteral(
        "update Stocks s set StockID = :StockID, StockName = :StockName, DebitAccID = :DebitAccID, "
        "CreditAccID = :CreditAccID where s.StockID = :OLD_StockID and (s.StockID = cast(:StockID as smallint) "
        "or not exists (select 1 from StockBatches b where b.StockID = :OLD_StockID)) and ") + storeSeenSql());
    // The same two guards as for the update: a store that has actions, or whose stored accounts
    // the user may not see, matches no row.
    sqStocks->setDeleteSql(QStringLiteral("delete from Stocks s where s.StockID = :OLD_StockID and not exists "
                                          "(select 1 from StockBatches b where b.StockID = :OLD_StockID) and ")
                           + storeSeenSql());

    // Both item queries take this one text, so they give the same columns in the same order. The
    // write statements are given to sqSelectItems alone.
    const QString itemsSelect = QStringLiteral(
        "select ItemID, ItemCode, ItemName, Location, Info, MinCount, HasExpiary, DefaultExpiaryDays "
        "from Items order by ItemID");
    sqSelectItems = make(itemsSelect);
    sqSelectItems->setInsertSql(QStringLiteral(
        "insert into Items (ItemID, ItemCode, ItemName, Location, Info, MinCount, HasExpiary, DefaultExpiaryDays) "
        "values (:ItemID, :ItemCode, :ItemName, :Location, :Info, :MinCount, :HasExpiary, :DefaultExpiaryDays)"));
    sqSelectItems->setUpdateSql(QStringLiteral(
        "update Items set ItemCode = :ItemCode, ItemName = :ItemName, Location = :Location, Info = :Info, "
        "MinCount = :MinCount, HasExpiary = :HasExpiary, DefaultExpiaryDays = :DefaultExpiaryDays "
        "where ItemID = :OLD_ItemID"));
    sqSelectItems->setDeleteSql(QStringLiteral("delete from Items where ItemID = :OLD_ItemID"));

    // The level in base units: count times unit size times direction. Three cartons of 12 supplied
    // give 36, five single pieces sold give -5, and the sum is 31. Actions that are not applied do
    // not count.
    sqStockReport = make(QStringLiteral(
        "select i.ItemID, i.ItemCode, i.ItemName, sum(t.ItemsCount * u.UnitCount * t.Dir) as ItemsSum "
        "from StockTrans t join SubUnits u on u.UnitID = t.UnitID "
        "join Items i on i.ItemID = u.ItemID "
        "join StockBatches b on b.BatchID = t.BatchID "
        "where b.StockID = :StockID and b.StateID = 1 "
        "group by i.ItemID, i.ItemCode, i.ItemName order by i.ItemID"));
    // An action exactly at FromDate is left out and one exactly at ToDate is taken. The left joins
    // keep an action whose kind or state has no name row.
    sqBatchesReport = make(QStringLiteral(
        "select b.*, a.ActionName, s.StateName from StockBatches b "
        "left join StockActions a on a.ActionID = b.ActionID "
        "left join StockStatuses s on s.StateID = b.StateID "
        "where b.StockID = :StockID and b.BatchTime > :FromDate and b.BatchTime <= :ToDate "
        "order by b.BatchTime, b.BatchID"));
    // The direction is left out, so each sum is the quantity moved by one kind of action, without
    // a sign. This period includes FromDate and excludes ToDate.
    sqItemsMovement = make(QStringLiteral(
        "select t.ActionID, a.ActionName, u.ItemID, i.ItemCode, i.ItemName, "
        "sum(t.ItemsCount * u.UnitCount) as ItemsSum "
        "from StockTrans t join SubUnits u on u.UnitID = t.UnitID "
        "join Items i on i.ItemID = u.ItemID "
        "join StockBatches b on b.BatchID = t.BatchID "
        "left join StockActions a on a.ActionID = t.ActionID "
        "where b.StateID = 1 and b.BatchTime >= :FromDate and b.BatchTime < :ToDate "
        "group by u.ItemID, t.ActionID, a.ActionName, i.ItemCode, i.ItemName order by u.ItemID, t.ActionID"));

    sqItems = make(itemsSelect);
    // The units of one item. sqItemsAfterScroll binds ItemID and opens the query whenever the item
    // list moves.
    sqSubUnits = make(QStringLiteral(
        "select UnitID, ItemID, UnitName, UnitCount, UnitPrice, SalesPrice, Location, Info from SubUnits "
        "where ItemID = :ItemID order by UnitID"));
    sqSubUnits->setInsertSql(QStringLiteral(
        "insert into SubUnits (UnitID, ItemID, UnitName, UnitCount, UnitPrice, SalesPrice, Location, Info) "
        "values (:UnitID, :ItemID, :UnitName, :UnitCount, :UnitPrice, :SalesPrice, :Location, :Info)"));
    // ItemID is not among the columns set, so editing a unit cannot move it to another item.
    sqSubUnits->setUpdateSql(QStringLiteral(
        "update SubUnits set UnitName = :UnitName, UnitCount = :UnitCount, UnitPrice = :UnitPrice, "
        "SalesPrice = :SalesPrice, Location = :Location, Info = :Info where UnitID = :OLD_UnitID"));
    sqSubUnits->setDeleteSql(QStringLiteral("delete from SubUnits where UnitID = :OLD_UnitID"));
    // These two hooks tie the units to the item list: scrolling reopens the units, and a new unit
    // takes the current item's number.
    sqItems->afterScroll = [this](FbQuery&) { sqItemsAfterScroll(); };
    sqSubUnits->onNewRecord = [this](FbQuery&) { sqSubUnitsAfterInsert(); };
}

// Where is pasted in as text and addresses the action by the alias b, so it has to be a condition
// composed in code, with values as parameters. A caller may append an order after it. The left
// joins keep an action in the list even when its store, state or kind is gone.
QString TdmStock::BatchListSql(const QString& Where)
{
    return QStringLiteral("select b.*, s.StateName, st.StockName, a.ActionName, ")
           + TUser::RecorderSql(QStringLiteral("b.UserID"), QStringLiteral("b.UserName"))
           + QStringLiteral(" as Recorder from StockBatches b "
                          "left join StockStatuses s on s.StateID = b.StateID "
                          "left join Stocks st on st.StockID = b.StockID "
                          "left join StockActions a on a.ActionID = b.ActionID where ")
           + Where;
}

TdmStock::~TdmStock()
{
    // Another instance may have taken the global pointer since; it is then left alone.
    if (dmStock == this)
        dmStock = nullptr;
}

// Only prepares the shared query and ends any result still open in it. The caller then binds all
// parameters and runs it, and any helper that uses sqGeneral has to be called before this one.
void TdmStock::work(const QString& Sql)
{
    sqGeneral->close();
    sqGeneral->setSql(Sql);
}

// Gives a statement built with storeSeenSql its two parameters; without an argument it serves
// sqGeneral. It has to run after the statement is set, because the parameters belong to that text.
void TdmStock::bindStoreViewer(FbQuery* Query)
{
    if (!Query)
        Query = sqGeneral;
    const int userID = CurrentPostingOptions().UserID;
    // The look-up of the user's role needs a query of its own. The one being bound already holds
    // its statement, which the look-up would replace.
    FbQuery role(m_connection, m_transaction);
    const bool seesGone = TAccount::SeesGoneAccounts(userID, &role);
    Query->setParam(QStringLiteral("StoreViewer"), userID);
    Query->setParam(QStringLiteral("StoreViewerSeesGone"), seesGone ? 1 : 0);
}

QString TdmStock::HiddenStoreText()
{
    return HiddenStockText;
}

// The viewer is bound again at each opening, so the list follows the user who is logged in at that
// moment.
void TdmStock::OpenStores()
{
    sqStocks->close();
    bindStoreViewer(sqStocks);
    sqStocks->open();
}

// Saves the edited list of stores in three steps: it collects the stores and accounts concerned,
// checks in a separate transaction that the user may see them all, and then writes the cached
// edits. A refusal or a failure leaves by exception, with FbError for a hidden store. Commit is
// handed on to SaveCachedEdits.
void TdmStock::SaveStores(const std::function<void()>& Commit)
{
    // A row still being typed is posted first, so that it takes part in the checks and in the
    // save.
    if (sqStocks->state() == FbQuery::State::Edit || sqStocks->state() == FbQuery::State::Insert)
        sqStocks->post();
    // The user who writes, asked again where the statements run.
    bindStoreViewer(sqStocks);
    // The stores, by the numbers they are stored under, that the save
    // changes or deletes.
    QList<int> stored;
    // For a changed row the original number counts: when store 3 was renumbered to 5, it is store
    // 3 whose accounts have to be checked. Inserted rows are skipped here, as nothing is stored
    // for them yet.
    const int stockID = sqStocks->fieldIndex(QStringLiteral("StockID"));
    for (int row = 0; row < sqStocks->recordCount(); ++row)
        if (sqStocks->rowStatus(row) == FbQuery::RowStatus::Modified)
            stored << sqStocks->originalValueAt(row, stockID).toInt();
    // Deleted rows have left the list, so their numbers come from the separate record of
    // deletions.
    for (const QVariant& id : sqStocks->deletedValuesAt(stockID))
        stored << id.toInt();
    // The accounts the stores written are to name.
    QList<std::pair<QVariant, QVariant>> named;
    const int debitAccID = sqStocks->fieldIndex(QStringLiteral("DebitAccID"));
    const int creditAccID = sqStocks->fieldIndex(QStringLiteral("CreditAccID"));
    // Inserted rows take part here as well as changed ones, because both may name an account.
    for (int row = 0; row < sqStocks->recordCount(); ++row)
        if (sqStocks->rowStatus(row) != FbQuery::RowStatus::Unchanged)
            named.append({sqStocks->valueAt(row, debitAccID), sqStocks->valueAt(row, creditAccID)});
    // What is committed now, even while an older snapshot is open: the
    // account of a store read a while ago may have gone private since.
    if (!stored.isEmpty() || !named.isEmpty()) {
        // A read-committed transaction of its own sees the latest committed accounts and leaves
        // the shared transaction, which holds the pending work, as it is.
        FbTransaction latest(m_connection);
        latest.setIsolation(FbTransaction::Isolation::ReadCommitted);
        bool hidden = false;
        {
            // The block around this query ends its life before the transaction it reads in is
            // committed.
            FbQuery q(m_connection, &latest);
            q.setSql(QStringLiteral("select count(*) from Stocks s where s.StockID = :StockID and not ")
                     + storeSeenSql());
            bindStoreViewer(&q);
            for (int id : std::as_const(stored)) {
                q.setParam(QStringLiteral("StockID"), id);
                q.open();
                // A store that another user has deleted counts as 0 here and so is not taken for
                // hidden; the save itself then finds no row for it.
                hidden = q.field(0).asInteger() > 0;
                q.close();
                if (hidden)
                    break;
            }
            // Nor may a store be given an account the user may not see.
            q.setSql(QStringLiteral("select count(*) from rdb$database where not ")
                     + storeSeenSql(QStringLiteral("cast(:DebitAccID as integer)"),
                                    QStringLiteral("cast(:CreditAccID as integer)")));
            // The statement has changed, so the viewer is bound again.
            bindStoreViewer(&q);
            for (const auto& [debit, credit] : std::as_const(named)) {
                if (hidden)
                    break;
                // A store without an account is bound as NULL, which the condition reads as
                // nothing to hide. The statement reads a table of one row, so the count is 1 when
                // an account is hidden and 0 otherwise.
                q.setParam(QStringLiteral("DebitAccID"), debit.isNull() ? nullInt() : debit);
                q.setParam(QStringLiteral("CreditAccID"), credit.isNull() ? nullInt() : credit);
                q.open();
                hidden = q.field(0).asInteger() > 0;
                q.close();
            }
        }
        latest.commit();
        // Thrown before any cached edit has been written.
        if (hidden)
            throw FbError(HiddenStockText);
    }
    try {
        SaveCachedEdits(sqStocks, Commit);
    } catch (const FbError& e) {
        // A store the statements found no row of: if the user may not see
        // it, he is told so rather than that another user changed it.
        if (e.message() == FbQuery::RowChangedText()) {
            for (int id : std::as_const(stored)) {
                QString name;
                int debit = 0, credit = 0;
                // GetStock is asked for the reason: a hidden store leaves its particular text in
                // LastError, while a deleted one leaves another and does not match.
                if (!GetStock(id, name, debit, credit) && LastError == HiddenStockText)
                    throw FbError(HiddenStockText);
            }
        }
        // Any other failure reaches the caller unchanged.
        throw;
    }
}

// The result is always false, so that a refusal can be written as one return statement. The
// earlier LastError is replaced.
bool TdmStock::fail(const QString& Reason)
{
    LastError = Reason;
    return false;
}

bool TdmStock::failWith(const std::exception& e)
{
    LastError = ExceptionText(e);
    return false;
}

// ------------------------------------------------------------ identifiers

int TdmStock::generatorValue(const QString& Generator, int Step)
{
    // The generator's name cannot be a parameter and is pasted in, so it has to be a fixed name. A
    // step of 0 reads the current value without drawing a number. A number once drawn is not given
    // back by a rollback, so gaps in the numbering are normal.
    Closer c{sqGeneral};
    work(QStringLiteral("select gen_id(%1, %2) from rdb$database").arg(Generator).arg(Step));
    sqGeneral->open();
    return int(sqGeneral->field(0).asInt64());
}

// A failure to draw gives -1 and leaves LastError alone; AddBatch puts its own message for it.
int TdmStock::NewBatchID()
{
    try {
        return generatorValue(QStringLiteral("STOCKBATCHES_BATCHID_GEN"), 1);
    } catch (const std::exception&) {
        return -1;
    }
}

int TdmStock::NewItemID()
{
    try {
        return generatorValue(QStringLiteral("Items_ItemID_Gen"), 1);
    } catch (const std::exception&) {
        return -1;
    }
}

// The reset has to come before the draw, so that the first bill of a new period gets the first
// number. It stands outside the try: a failure in it goes on as an exception, which AddBatch
// catches.
int TdmStock::NewBillID()
{
    ApplyBillIDReset();
    try {
        return generatorValue(QStringLiteral("BillID_Gen"), 1);
    } catch (const std::exception&) {
        return -1;
    }
}

void TdmStock::ResetBillIDGen()
{
    // Stepped back by its own value rather than set: a generator's steps
    // stand whatever becomes of the transaction, as the number drawn right
    // after the reset does, while a set generator would be undone by the
    // rollback of a refused sale and the same numbers issued again.
    Closer c{sqGeneral};
    // With the generator at 57 the inner call reads 57 and the outer one steps by -57 to 0, so the
    // next bill drawn is number 1.
    work(QStringLiteral("select gen_id(BillID_Gen, -gen_id(BillID_Gen, 0)) from rdb$database"));
    sqGeneral->open();
}

// Decides, before a bill number is drawn, whether the numbering starts again. The limit policy
// looks at the generator alone; the calendar policies compare the time now with that of the last
// sale.
void TdmStock::ApplyBillIDReset()
{
    const int policy = fmConfig ? fmConfig->ResetBillID : -1;
    if (policy == BillReset::ByLimit) {
        const int limit = fmConfig->ResetBillIDLimit;
        // With a limit of 100, bill 100 is still issued and leaves the generator at 100; the next
        // sale then resets it and gets number 1.
        if (generatorValue(QStringLiteral("BillID_Gen"), 0) >= limit)
            ResetBillIDGen();
        return;
    }
    // This test relies on the calendar policies being numbered in one run from Yearly to Daily.
    // Any other value means no reset.
    if (policy < BillReset::Yearly || policy > BillReset::Daily)
        return;
    QDateTime last;
    // Without an earlier sale there is no period to have ended.
    if (!LastSaleTime(last))
        return;
    // A clock set for a test takes precedence over the server's time.
    const QDateTime now = clockForTest ? clockForTest() : dmData->GetServerTime();
    bool reset = false;
    switch (policy) {
    case BillReset::Yearly:
        // Only a later year resets, so a clock that has been set back does not.
        reset = now.date().year() > last.date().year();
        break;
    case BillReset::Monthly:
        reset = now.date().month() != last.date().month();
        break;
    case BillReset::Weekly:
        // Weeks start on Sunday. From Thursday, 5, to the next Sunday, 1, the weekday number falls
        // and the numbering resets. From a Sunday to the Monday eight days later it rises from 1
        // to 2, so the second test, more than six days, catches that case.
        reset = weekdayNumber(now.date()) < weekdayNumber(last.date()) || now > last.addDays(6);
        break;
    case BillReset::Daily:
        reset = now.date().day() != last.date().day();
        break;
    }
    if (reset)
        ResetBillIDGen();
}

// The last sale is the one with the highest number, whatever its time or state. Without a sale the
// result is false and Time is left as it was.
bool TdmStock::LastSaleTime(QDateTime& Time)
{
    Closer c{sqGeneral};
    work(QStringLiteral(
        "select first 1 BatchTime from StockBatches where ActionID = 2 order by BatchID desc"));
    sqGeneral->open();
    if (sqGeneral->isEmpty())
        return false;
    Time = sqGeneral->field(0).asDateTime();
    return true;
}

// False means that the user has made no sale. A sale stored without a bill number gives true with
// 0. A database failure is not caught here and reaches the caller.
bool TdmStock::LastBillIDOfUser(int UserID, int& BillID)
{
    // Along the index of each user's sales, newest first: one row read
    // whether the user has sold before or not.
    Closer c{sqGeneral};
    work(QStringLiteral(
        "select first 1 BillID from StockBatches where UserID = :UserID and ActionID = 2 "
        "order by UserID desc, ActionID desc, BatchID desc"));
    sqGeneral->setParam(QStringLiteral("UserID"), UserID);
    sqGeneral->open();
    if (sqGeneral->isEmpty())
        return false;
    BillID = sqGeneral->field(0).isNull() ? 0 : sqGeneral->field(0).asInteger();
    return true;
}

// ------------------------------------------------------- actions and rows

int TdmStock::Direction(int ActionID)
{
    // The sign by which a movement counts in its store's level; AddStockTrans stores it in each
    // row as Dir. A transfer is negative because its rows belong to the store the goods leave, and
    // the target gains them through a separate supply. The 0 marks an unknown kind, which AddBatch
    // and AddStockTrans refuse.
    switch (ActionID) {
    case StockAction::Supply:
    case StockAction::Return:
        return 1;
    case StockAction::Sale:
    case StockAction::Withdrawal:
    case StockAction::Transfer:
        return -1;
    default:
        return 0;
    }
}

// "ToStock=7" gives 7. A text without that name, or with a value that is not a whole number, gives
// -1, which AddBatch refuses for a transfer.
int TdmStock::TransferTarget(const QString& ExtraParam)
{
    bool ok = false;
    const int id = paramValue(ExtraParam, QLatin1String("ToStock")).toInt(&ok);
    return ok ? id : -1;
}

// The counterpart of TransferTarget, which has to be able to read back what is written here.
QString TdmStock::TransferParam(int StockID)
{
    return QStringLiteral("ToStock=") + QString::number(StockID);
}

// DeleteBatch finds the receiving supply by comparing this whole text with the stored one. A
// change of format would cut supplies already stored off from their transfers.
QString TdmStock::ReceivingParam(int TransferID)
{
    return QStringLiteral("FromBatch=") + QString::number(TransferID);
}

// Adds the head of an action, without its rows and without a commit. The plain checks come first,
// then those that read the database, then the drawing of numbers and last the insert, so that a
// refused action uses up no numbers. BatchID is set on success alone.
bool TdmStock::AddBatch(const QString& Title, const QDateTime& BatchTime, int StockID, int ActionID, int StateID,
                        double TotalCost, double Payed, int DebitAccID, int CreditAccID, double Tax,
                        int TaxAccID, int EntryID, const QString& ExtraParam, int GroupID, int& BatchID)
{
    if (Direction(ActionID) == 0)
        return fail(BadKindText);
    if (StateID < StockState::Awaiting || StateID > StockState::Preliminary)
        return fail(BadStateText);
    if (!BatchTime.isValid())
        return fail(BadTimeText);
    // All the refusals are worked out before the loop starts, and the first that is not empty
    // becomes the message.
    for (const QString& refusal :
         {TCheque::TooLongText(QStringLiteral("البيان"), Title, ColumnLengths::BatchTitle),
          TCheque::TooLongText(QStringLiteral("ExtraParam"), ExtraParam, ColumnLengths::BatchExtraParam),
          TdmData::LineAmountRefusal(TotalCost), TdmData::LineAmountRefusal(Payed),
          TdmData::LineAmountRefusal(Tax)}) {
        if (!refusal.isEmpty())
            return fail(refusal);
    }
    try {
        QString name;
        int debit = 0, credit = 0;
        // The name and accounts read here are not used; the call shows that the store exists and
        // that the user may see it. GetStock has already put its reason in LastError.
        if (!GetStock(StockID, name, debit, credit))
            return false;
        if (ActionID == StockAction::Transfer) {
            const int target = TransferTarget(ExtraParam);
            // A transfer needs another store that exists and that the user may see. Whatever
            // GetStock gave as its reason, the user is told that the target is not valid.
            if (target == StockID || target < 0 || !GetStock(target, name, debit, credit))
                return fail(BadTargetText);
        }
        // Zero and negative numbers mean no account; they are not looked up and are stored as NULL
        // below.
        for (int account : {DebitAccID, CreditAccID, TaxAccID}) {
            if (account > 0
                && !hasRow(sqGeneral, QStringLiteral("select 1 from Accounts where AccountID = :ID"),
                           QStringLiteral("ID"), account))
                return fail(NoAccountText);
        }
        if (GroupID > 0
            && !hasRow(sqGeneral, QStringLiteral("select 1 from Groups where GroupID = :ID"), QStringLiteral("ID"),
                       GroupID))
            return fail(NoGroupText);

        // Both numbers are drawn before the insert is prepared, because drawing uses the same
        // shared query. A bill number is drawn for a sale alone.
        const int batchID = NewBatchID();
        const int billID = ActionID == StockAction::Sale ? NewBillID() : -1;
        if (batchID == -1)
            return fail(NoBatchIDText);

        Closer c{sqGeneral};
        work(QStringLiteral(
            "insert into StockBatches (BatchID, Title, BatchTime, StockID, ActionID, StateID, TotalCost, Payed, "
            "UserName, ExtraParam, DebitAccID, CreditAccID, Tax, TaxAccID, EntryID, UserID, GroupID, BillID) "
            "values (:BatchID, :Title, :BatchTime, :StockID, :ActionID, :StateID, :TotalCost, :Payed, "
            "current_user, :ExtraParam, :DebitAccID, :CreditAccID, :Tax, :TaxAccID, :EntryID, :UserID, "
            ":GroupID, :BillID)"));
        sqGeneral->setParam(QStringLiteral("BatchID"), batchID);
        sqGeneral->setParam(QStringLiteral("Title"), Title);
        sqGeneral->setParam(QStringLiteral("BatchTime"), BatchTime);
        sqGeneral->setParam(QStringLiteral("StockID"), StockID);
        sqGeneral->setParam(QStringLiteral("ActionID"), ActionID);
        sqGeneral->setParam(QStringLiteral("StateID"), StateID);
        sqGeneral->setParam(QStringLiteral("TotalCost"), TotalCost);
        sqGeneral->setParam(QStringLiteral("Payed"), Payed);
        sqGeneral->setParam(QStringLiteral("ExtraParam"), ExtraParam);
        sqGeneral->setParam(QStringLiteral("DebitAccID"), nullableAccount(DebitAccID));
        sqGeneral->setParam(QStringLiteral("CreditAccID"), nullableAccount(CreditAccID));
        sqGeneral->setParam(QStringLiteral("Tax"), Tax);
        sqGeneral->setParam(QStringLiteral("TaxAccID"), nullableAccount(TaxAccID));
        sqGeneral->setParam(QStringLiteral("EntryID"), EntryID);
        // The program's own user, whereas UserName is filled by the database with the name of its
        // connection's user.
        sqGeneral->setParam(QStringLiteral("UserID"), CurrentPostingOptions().UserID);
        sqGeneral->setParam(QStringLiteral("GroupID"), nullableID(GroupID));
        sqGeneral->setParam(QStringLiteral("BillID"), billID > 0 ? QVariant(billID) : nullInt());
        sqGeneral->execSql();
        BatchID = batchID;
        return true;
    } catch (const std::exception& e) {
        // The store was deleted by another user since it was read.
        if (IsStoreKeyError(ExceptionText(e)))
            return fail(StoreGoneText.arg(StockID));
        return failWith(e);
    }
}

// The constraint is recognised by its name inside the database's message, compared without regard
// to case. It therefore has to be the name the schema gives that key.
bool TdmStock::IsStoreKeyError(const QString& DatabaseText)
{
    return DatabaseText.contains(QLatin1String(Schema::StockBatchesStockKey), Qt::CaseInsensitive);
}

// Adds one movement row to an existing action, without a commit. The direction follows from the
// kind, so a caller passes a positive count for goods going out as well as for goods coming in.
bool TdmStock::AddStockTrans(int ActionID, int BatchID, int UnitID, const QDate& ExpiaryDate, double ItemsCount,
                             const QDateTime& TransTime, double ItemsTotal)
{
    const int dir = Direction(ActionID);
    if (dir == 0)
        return fail(BadKindText);
    // Zero and negative counts are refused because the sign lives in Dir alone; a negative count
    // would turn the movement round.
    if (!std::isfinite(ItemsCount) || ItemsCount <= 0 || ItemsCount > 1e12)
        return fail(BadCountText);
    if (!TransTime.isValid())
        return fail(BadTimeText);
    const QString amountRefusal = TdmData::LineAmountRefusal(ItemsTotal);
    if (!amountRefusal.isEmpty())
        return fail(amountRefusal);
    try {
        {
            // This inner block closes the query before the insert below takes it over.
            Closer c{sqGeneral};
            // One read answers three questions: no row means no such action, the first column is
            // the action's kind, and the second is 1 when the unit exists.
            work(QStringLiteral(
                "select b.ActionID, (select count(*) from SubUnits u where u.UnitID = :UnitID) "
                "from StockBatches b where b.BatchID = :BatchID"));
            sqGeneral->setParam(QStringLiteral("UnitID"), UnitID);
            sqGeneral->setParam(QStringLiteral("BatchID"), BatchID);
            sqGeneral->open();
            if (sqGeneral->isEmpty())
                return fail(NotFoundText);
            // The kind is stored both in the action and in its rows, and the reports read the one
            // or the other, so the two have to agree.
            if (sqGeneral->field(0).asInteger() != ActionID)
                return fail(KindMismatchText);
            if (sqGeneral->field(1).asInteger() != 1)
                return fail(NoUnitText);
        }
        Closer c{sqGeneral};
        work(QStringLiteral(
            "insert into StockTrans (TransID, ActionID, TransTime, BatchID, UnitID, ItemsCount, Dir, ItemsTotal, "
            "ExpiaryDate) values (0, :ActionID, :TransTime, :BatchID, :UnitID, :ItemsCount, :Dir, :ItemsTotal, "
            ":ExpiaryDate)"));
        sqGeneral->setParam(QStringLiteral("ActionID"), ActionID);
        sqGeneral->setParam(QStringLiteral("TransTime"), TransTime);
        sqGeneral->setParam(QStringLiteral("BatchID"), BatchID);
        sqGeneral->setParam(QStringLiteral("UnitID"), UnitID);
        sqGeneral->setParam(QStringLiteral("ItemsCount"), ItemsCount);
        sqGeneral->setParam(QStringLiteral("Dir"), dir);
        sqGeneral->setParam(QStringLiteral("ItemsTotal"), ItemsTotal);
        // Goods without an expiry date are stored with NULL. GetItemStockCount looks for exactly
        // that when it is asked for a level by expiry with no valid date.
        sqGeneral->setParam(QStringLiteral("ExpiaryDate"), ExpiaryDate.isValid()
                                                                ? QVariant(dayStart(ExpiaryDate))
                                                                : QVariant(QMetaType::fromType<QDateTime>()));
        sqGeneral->execSql();
        return true;
    } catch (const std::exception& e) {
        return failWith(e);
    }
}

// The question goes through sqGeneral, so callers ask it before they prepare their own statement
// there.
bool TdmStock::batchHasEntryColumn()
{
    // Known once present; an older database may get the column from the
    // schema maintenance later, so "absent" is asked again.
    if (m_entryColumn != 1) {
        Closer c{sqGeneral};
        work(QStringLiteral(
            "select 1 from rdb$relation_fields where upper(rdb$relation_name) = 'STOCKBATCHES' "
            "and upper(trim(rdb$field_name)) = 'ENTRYID'"));
        sqGeneral->open();
        m_entryColumn = sqGeneral->isEmpty() ? 0 : 1;
    }
    return m_entryColumn == 1;
}

// Sets the state whatever it was before, unlike ApproveBatchState. The accounts are overwritten as
// well: -1 or 0 clears them to NULL, so a caller who wants to keep them has to pass them again.
bool TdmStock::SetBatchState(int BatchID, int StateID, int DebitAccID, int CreditAccID, int EntryID)
{
    if (StateID < StockState::Awaiting || StateID > StockState::Preliminary)
        return fail(BadStateText);
    try {
        // Asked first, since the answer both uses the shared query and decides the text of the
        // update.
        const bool entry = batchHasEntryColumn();
        Closer c{sqGeneral};
        work(QStringLiteral("update StockBatches set StateID = :StateID, DebitAccID = :DebitAccID, "
                                         "CreditAccID = :CreditAccID%1 where BatchID = :BatchID")
                              .arg(entry ? QStringLiteral(", EntryID = :EntryID") : QString()));
        sqGeneral->setParam(QStringLiteral("StateID"), StateID);
        if (!updateOneBatch(sqGeneral, entry, BatchID, DebitAccID, CreditAccID, EntryID))
            return fail(NotFoundText);
        return true;
    } catch (const std::exception& e) {
        return failWith(e);
    }
}

QString TdmStock::MissingStockText()
{
    return NoStockText;
}

QString TdmStock::AlreadyApprovedText()
{
    return QStringLiteral("هذا اﻹجراء قديم، وقد تم إعتماده أو إلغائه ");
}

// The test of the old state and the change are one statement, so there is no gap between reading
// and writing in which another user could approve too. No row changed means that the action has
// left states 0 and 3 or does not exist. The caller still has to commit.
bool TdmStock::ApproveBatchState(int BatchID, int DebitAccID, int CreditAccID, int EntryID)
{
    try {
        const bool entry = batchHasEntryColumn();
        Closer c{sqGeneral};
        work(QStringLiteral("update StockBatches set StateID = 1, DebitAccID = :DebitAccID, "
                                         "CreditAccID = :CreditAccID%1 where BatchID = :BatchID "
                                         "and StateID in (0, 3)")
                              .arg(entry ? QStringLiteral(", EntryID = :EntryID") : QString()));
        if (!updateOneBatch(sqGeneral, entry, BatchID, DebitAccID, CreditAccID, EntryID))
            return fail(AlreadyApprovedText());
        return true;
    } catch (const FbError& e) {
        // Another user is changing the same row at this moment. The user gets the same answer as
        // when that change was already finished.
        if (e.isLockConflict())
            return fail(AlreadyApprovedText());
        return failWith(e);
    } catch (const std::exception& e) {
        return failWith(e);
    }
}

// Removes an action's accounting entry and its document links in the shared transaction, without a
// commit. A reason for failure is taken over from dmData.
bool TdmStock::deleteBatchEntry(int EntryID)
{
    qint64 rows = 0;
    {
        Closer c{sqGeneral};
        // The heading and the lines are counted together, so an entry of which either part is left
        // still goes through DeleteEntry. One heading and four lines give 5.
        work(QStringLiteral("select (select count(*) from TransTitles where EntryID = :EntryID) "
                            "+ (select count(*) from Trans where EntryID = :EntryID) from rdb$database"));
        sqGeneral->setParam(QStringLiteral("EntryID"), EntryID);
        sqGeneral->open();
        rows = sqGeneral->field(0).asInt64();
    }
    // An entry already gone (the caller's unit of work deleted it) leaves
    // only its document links. DeleteEntry refuses an entry dated before
    // the open date; it and UnlinkEntryDocuments roll back on a failure.
    if ((rows > 0 && !dmData->DeleteEntry(EntryID)) || !dmData->UnlinkEntryDocuments(EntryID))
        return fail(dmData->LastError);
    return true;
}

// Deletes an action with its rows, its documents and its entry; for a transfer the receiving
// supply goes too. A failure rolls back the whole shared transaction even when Commit is false, so
// work the caller had pending there is lost with it.
bool TdmStock::DeleteBatch(int BatchID, bool Commit)
{
    try {
        TStockBatch batch;
        if (!LoadBatch(BatchID, batch)) {
            m_transaction->rollbackQuietly();
            return false;
        }
        // A transfer takes the supply that received its goods.
        QList<int> batches{BatchID};
        if (batch.ActionID == StockAction::Transfer) {
            Closer c{sqGeneral};
            // AddReceivingSupply makes the supply after its transfer, so its number is higher. The
            // parameter text is the link between the two.
            work(QStringLiteral("select BatchID from StockBatches where BatchID > :BatchID and ActionID = 1 "
                                "and ExtraParam = :Param"));
            sqGeneral->setParam(QStringLiteral("BatchID"), BatchID);
            sqGeneral->setParam(QStringLiteral("Param"), ReceivingParam(BatchID));
            sqGeneral->open();
            // The numbers are gathered into the list first, because the deletes below run on this
            // same query.
            for (sqGeneral->first(); !sqGeneral->eof(); sqGeneral->next())
                batches.append(sqGeneral->field(0).asInteger());
        }
        // The transfer's own entry is the only one to delete here: AddReceivingSupply makes its
        // supply with entry 0. No rollback is needed on failure, as deleteBatchEntry's helpers
        // have done it.
        if (batch.EntryID > 0 && !deleteBatchEntry(batch.EntryID))
            return false;
        Closer c{sqGeneral};
        for (int id : std::as_const(batches)) {
            // StockBatches has to stay last. What hangs on the action goes before it, and the
            // check after this loop reads the row count of the last delete, which has to be that
            // of the action itself.
            for (const char* table : {"StockBatchDocuments", "StockTrans", "StockBatches"}) {
                work(QStringLiteral("delete from %1 where BatchID = :BatchID").arg(QLatin1String(table)));
                sqGeneral->setParam(QStringLiteral("BatchID"), id);
                sqGeneral->execSql();
            }
            // Deleted meanwhile by another user.
            if (sqGeneral->rowsAffected() != 1) {
                m_transaction->rollbackQuietly();
                return fail(NotFoundText);
            }
        }
        // With Commit false the deletion stays pending, as part of a larger unit of work that the
        // caller ends.
        if (Commit)
            m_transaction->commit();
        return true;
    } catch (const std::exception& e) {
        return failRolledBack(LastError, m_transaction, e, DeleteLockedText());
    }
}

// Enters a transfer's goods in the target store as a supply that is applied at once, with the same
// units, counts, totals and expiry dates. Nothing is committed. After a failure part of the supply
// may already be written, so the caller has to roll back. BatchID is set once every row is in.
bool TdmStock::AddReceivingSupply(int TransferID, const QDateTime& BatchTime, int& BatchID)
{
    TStockBatch transfer;
    if (!LoadBatch(TransferID, transfer))
        return false;
    if (transfer.ActionID != StockAction::Transfer)
        return fail(BadKindText);
    // Every row as stored, also one whose unit is gone (its copy is then
    // refused).
    FbQuery rows(m_connection, m_transaction);
    // A query of its own has to hold the rows: AddBatch and AddStockTrans run on sqGeneral and
    // would close it in the middle of the loop.
    if (!OpenBatchTrans(TransferID, &rows))
        return false;
    int supplyID = -1;
    // The supply gets no accounts, no tax and no entry. AddBatch checks the target store again, so
    // the user has to be allowed to see it.
    if (!AddBatch(transfer.Title, BatchTime, TransferTarget(transfer.ExtraParam), StockAction::Supply,
                  StockState::Applied, transfer.TotalCost, transfer.Payed, -1, -1, 0, -1, 0,
                  ReceivingParam(TransferID), transfer.GroupID, supplyID))
        return false;
    try {
        for (rows.first(); !rows.eof(); rows.next()) {
            const FbField expiry = rows.field(QStringLiteral("ExpiaryDate"));
            // The rows take the time of the approval rather than that of the transfer's own rows.
            if (!AddStockTrans(StockAction::Supply, supplyID, rows.field(QStringLiteral("UnitID")).asInteger(),
                               expiry.isNull() ? QDate() : expiry.asDateTime().date(),
                               rows.field(QStringLiteral("ItemsCount")).asDouble(), BatchTime,
                               rows.field(QStringLiteral("ItemsTotal")).asDouble()))
                return false;
        }
    } catch (const std::exception& e) {
        return failWith(e);
    }
    BatchID = supplyID;
    return true;
}

// ------------------------------------------------ items, units and stores

namespace {

// A text of spaces alone counts as empty. An empty result means that the text may be stored; the
// text itself is not trimmed for the caller.
QString requiredText(const QString& Caption, const QString& Text, int Limit)
{
    if (Text.trimmed().isEmpty())
        return EmptyTextText.arg(Caption);
    return TCheque::TooLongText(Caption, Text, Limit);
}

} // namespace

// Adds an item together with its first unit and commits both at once. Work already pending in the
// shared transaction is committed with them on success and rolled back with them on a failed
// write.
bool TdmStock::AddItem(const QString& ItemCode, const QString& ItemName, const QString& UnitName,
                       const QString& Info, int MinCount, double UnitPrice, double SalesPrice, bool HasExpiary,
                       int DefaultExpiaryDays)
{
    for (const QString& refusal :
         {requiredText(QStringLiteral("رقم الصنف"), ItemCode, ColumnLengths::ItemCode),
          requiredText(QStringLiteral("اسم الصنف"), ItemName, ColumnLengths::ItemName),
          requiredText(QStringLiteral("الوحدة"), UnitName, ColumnLengths::UnitName),
          TCheque::TooLongText(QStringLiteral("معلومات"), Info, ColumnLengths::ItemInfo),
          TdmData::LineAmountRefusal(UnitPrice), TdmData::LineAmountRefusal(SalesPrice)}) {
        if (!refusal.isEmpty())
            return fail(refusal);
    }
    // The upper bound is the largest 16-bit integer, 32767.
    if (DefaultExpiaryDays < 0 || DefaultExpiaryDays > std::numeric_limits<qint16>::max())
        return fail(BadDaysText);
    const int itemID = NewItemID();
    if (itemID == -1)
        return false;
    try {
        Closer c{sqGeneral};
        work(QStringLiteral(
            "insert into Items (ItemID, ItemCode, ItemName, Info, MinCount, HasExpiary, DefaultExpiaryDays) "
            "values (:ItemID, :ItemCode, :ItemName, :Info, :MinCount, :HasExpiary, :DefaultExpiaryDays)"));
        sqGeneral->setParam(QStringLiteral("ItemID"), itemID);
        sqGeneral->setParam(QStringLiteral("ItemCode"), ItemCode);
        sqGeneral->setParam(QStringLiteral("ItemName"), ItemName);
        sqGeneral->setParam(QStringLiteral("Info"), Info);
        sqGeneral->setParam(QStringLiteral("MinCount"), MinCount);
        sqGeneral->setParam(QStringLiteral("HasExpiary"), HasExpiary ? 1 : 0);
        sqGeneral->setParam(QStringLiteral("DefaultExpiaryDays"), DefaultExpiaryDays);
        sqGeneral->execSql();
        // The first unit has size 1, which makes it the base unit in which levels are counted;
        // AddUnit gives further units their size as a number of these.
        work(QStringLiteral(
            "insert into SubUnits (UnitID, ItemID, UnitName, UnitCount, UnitPrice, SalesPrice, Info) "
            "values (0, :ItemID, :UnitName, 1, :UnitPrice, :SalesPrice, :Info)"));
        sqGeneral->setParam(QStringLiteral("ItemID"), itemID);
        sqGeneral->setParam(QStringLiteral("UnitName"), UnitName);
        sqGeneral->setParam(QStringLiteral("UnitPrice"), UnitPrice);
        sqGeneral->setParam(QStringLiteral("SalesPrice"), SalesPrice);
        sqGeneral->setParam(QStringLiteral("Info"), Info);
        sqGeneral->execSql();
        m_transaction->commit();
        return true;
    } catch (const std::exception& e) {
        return failRolledBack(LastError, m_transaction, e);
    }
}

// Adds a further unit to an existing item, without a commit. UnitID is set on success alone.
bool TdmStock::AddUnit(int ItemID, const QString& UnitName, int UnitCount, double UnitPrice, double SalesPrice,
                       int& UnitID)
{
    for (const QString& refusal : {requiredText(QStringLiteral("الوحدة"), UnitName, ColumnLengths::UnitName),
                                   TdmData::LineAmountRefusal(UnitPrice), TdmData::LineAmountRefusal(SalesPrice)}) {
        if (!refusal.isEmpty())
            return fail(refusal);
    }
    // Levels multiply each movement by the unit's size, so a size of 0 would make its goods vanish
    // from the stock and a negative one would turn them round.
    if (UnitCount < 1)
        return fail(BadUnitCountText);
    try {
        if (!hasRow(sqGeneral, QStringLiteral("select 1 from Items where ItemID = :ItemID"), QStringLiteral("ItemID"),
                    ItemID))
            return fail(NoItemText);
        // Drawn before the insert is prepared, as the drawing uses the same query, and after the
        // item is found, so that a refusal uses up no number.
        const int unitID = generatorValue(QStringLiteral("SUBUNITS_UNITID_GEN"), 1);
        Closer c{sqGeneral};
        work(QStringLiteral(
            "insert into SubUnits (UnitID, ItemID, UnitName, UnitCount, UnitPrice, SalesPrice) "
            "values (:UnitID, :ItemID, :UnitName, :UnitCount, :UnitPrice, :SalesPrice)"));
        sqGeneral->setParam(QStringLiteral("UnitID"), unitID);
        sqGeneral->setParam(QStringLiteral("ItemID"), ItemID);
        sqGeneral->setParam(QStringLiteral("UnitName"), UnitName);
        sqGeneral->setParam(QStringLiteral("UnitCount"), UnitCount);
        sqGeneral->setParam(QStringLiteral("UnitPrice"), UnitPrice);
        sqGeneral->setParam(QStringLiteral("SalesPrice"), SalesPrice);
        sqGeneral->execSql();
        UnitID = unitID;
        return true;
    } catch (const std::exception& e) {
        return failWith(e);
    }
}

// Adds a store under a number the caller chooses; nothing is committed.
bool TdmStock::AddStock(int StockID, const QString& StockName, int DebitAccID, int CreditAccID)
{
    // Store numbers are held in 16 bits when an action is read, so a larger number could not be
    // read back.
    if (StockID < 1 || StockID > std::numeric_limits<qint16>::max())
        return fail(BadStockIDText);
    const QString refusal = requiredText(QStringLiteral("اسم المخزن"), StockName, ColumnLengths::StockName);
    if (!refusal.isEmpty())
        return fail(refusal);
    try {
        Closer c{sqGeneral};
        work(QStringLiteral("insert into Stocks (StockID, StockName, DebitAccID, CreditAccID) "
                                         "values (:StockID, :StockName, :DebitAccID, :CreditAccID)"));
        sqGeneral->setParam(QStringLiteral("StockID"), StockID);
        sqGeneral->setParam(QStringLiteral("StockName"), StockName);
        sqGeneral->setParam(QStringLiteral("DebitAccID"), nullableAccount(DebitAccID));
        sqGeneral->setParam(QStringLiteral("CreditAccID"), nullableAccount(CreditAccID));
        sqGeneral->execSql();
        return true;
    } catch (const std::exception& e) {
        return failWith(e);
    }
}

// Finds an item by its code and gives its first unit, the one with the lowest number, as the
// default. The results are assigned after both have been found, so a refusal leaves the caller's
// variables as they were.
bool TdmStock::FindItemByCode(const QString& ItemCode, int& ItemID, QString& ItemName, QString& Location,
                              QString& Info, int& UnitID, QString& UnitName, QString& UnitLocation,
                              double& UnitPrice, double& SalesPrice, int& UnitCount, int& MinCount,
                              bool& HasExpiary, int& DefaultExpiaryDays)
{
    try {
        ItemRow item;
        // This look-up commits pending work before it reads; the reason to call it outside an
        // unfinished unit of work stands at readItem.
        if (!readItem(m_transaction, sqGeneral, QStringLiteral("ItemCode"), ItemCode, item))
            return fail(NoItemText);
        Closer c{sqGeneral};
        work(QStringLiteral(
            "select first 1 UnitID, UnitName, Location, UnitPrice, SalesPrice, UnitCount from SubUnits "
            "where ItemID = :ItemID order by UnitID"));
        sqGeneral->setParam(QStringLiteral("ItemID"), item.ItemID);
        sqGeneral->open();
        if (sqGeneral->isEmpty())
            return fail(NoUnitsText);
        ItemID = item.ItemID;
        giveItem(item, ItemName, Location, Info, MinCount, HasExpiary, DefaultExpiaryDays);
        UnitID = sqGeneral->field(QStringLiteral("UnitID")).asInteger();
        UnitName = sqGeneral->field(QStringLiteral("UnitName")).asString();
        UnitLocation = sqGeneral->field(QStringLiteral("Location")).asString();
        UnitPrice = sqGeneral->field(QStringLiteral("UnitPrice")).asDouble();
        SalesPrice = sqGeneral->field(QStringLiteral("SalesPrice")).asDouble();
        UnitCount = sqGeneral->field(QStringLiteral("UnitCount")).asInteger();
        return true;
    } catch (const std::exception& e) {
        return failWith(e);
    }
}

// The same look-up by number, without a unit. It too commits pending work first.
bool TdmStock::GetItem(int ItemID, QString& ItemCode, QString& ItemName, QString& Location, QString& Info,
                       int& MinCount, bool& HasExpiary, int& DefaultExpiaryDays)
{
    try {
        ItemRow item;
        if (!readItem(m_transaction, sqGeneral, QStringLiteral("ItemID"), ItemID, item))
            return fail(NoItemText);
        ItemCode = item.Code;
        giveItem(item, ItemName, Location, Info, MinCount, HasExpiary, DefaultExpiaryDays);
        return true;
    } catch (const std::exception& e) {
        return failWith(e);
    }
}

// The inner join treats a unit whose item is gone as not found. Unlike GetItem, this read commits
// nothing.
bool TdmStock::GetUnit(int UnitID, int& ItemID, QString& ItemName, int& UnitCount)
{
    try {
        Closer c{sqGeneral};
        work(QStringLiteral("select u.ItemID, i.ItemName, u.UnitCount from SubUnits u "
                            "join Items i on i.ItemID = u.ItemID where u.UnitID = :UnitID"));
        sqGeneral->setParam(QStringLiteral("UnitID"), UnitID);
        sqGeneral->open();
        if (sqGeneral->isEmpty())
            return fail(NoUnitText);
        ItemID = sqGeneral->field(0).asInteger();
        ItemName = sqGeneral->field(1).asString();
        UnitCount = sqGeneral->field(2).asInteger();
        return true;
    } catch (const std::exception& e) {
        return failWith(e);
    }
}

bool TdmStock::GetItemUnits(int ItemID, QStringList& List)
{
    List.clear();
    try {
        Closer c{sqGeneral};
        work(QStringLiteral(
            "select UnitID, UnitPrice, SalesPrice, UnitName from SubUnits where ItemID = :ItemID order by UnitID"));
        sqGeneral->setParam(QStringLiteral("ItemID"), ItemID);
        sqGeneral->open();
        for (sqGeneral->first(); !sqGeneral->eof(); sqGeneral->next()) {
            // A line reads "12,2.5,3,Box": unit number, purchase price, sales price and name. The
            // name comes last because it may contain commas itself, so a reader should split at
            // the first three alone. plainNumber keeps commas and exponents out of the prices.
            List.append(QString::number(sqGeneral->field(0).asInteger()) + QLatin1Char(',')
                        + plainNumber(sqGeneral->field(1).asDouble()) + QLatin1Char(',')
                        + plainNumber(sqGeneral->field(2).asDouble()) + QLatin1Char(',')
                        + sqGeneral->field(3).asString());
        }
        return true;
    } catch (const std::exception& e) {
        return failWith(e);
    }
}

// The answer -1 covers an unknown item, an item without a minimum and a failed read alike;
// LastError is not set.
int TdmStock::GetMinCount(int ItemID)
{
    try {
        Closer c{sqGeneral};
        work(QStringLiteral("select MinCount from Items where ItemID = :ItemID"));
        sqGeneral->setParam(QStringLiteral("ItemID"), ItemID);
        sqGeneral->open();
        if (sqGeneral->isEmpty() || sqGeneral->field(0).isNull())
            return -1;
        return sqGeneral->field(0).asInteger();
    } catch (const std::exception&) {
        return -1;
    }
}

namespace {

// Where the level of one item in one store is read: its rows (l, with the
// expiry date l.ExpiaryDate) and the sum over them in base units.
struct LevelSource
{
    // The two parts of one select: From ends in a where clause, so further conditions can be
    // appended with "and", and Sum goes into the select list. Both use the aliases u and l, which
    // any added condition has to keep to.
    const char* From;
    const char* Sum;
};

// Both are read from the item's units outwards: an outer join is walked in
// the order it is written, so the engine takes the units by the item's index
// and each unit's rows by theirs, whatever figures it holds of the tables
// (a database's index statistics are never refreshed, and with the figures of
// empty tables an inner join was planned as a read of every kept level). A
// unit without rows adds nothing to the sum; conditions on l that follow
// leave such a unit out.

// The kept levels (table StockLevels, kept by the database beside every
// movement of an applied action): per unit and expiry date the units' counts
// with their sign, a few rows however many movements the item has had. Times
// each unit's size they give the level in base units.
const LevelSource KeptLevels = {"from SubUnits u left join StockLevels l on l.UnitID = u.UnitID "
                                "and l.StockID = :StockID where u.ItemID = :ItemID",
                                "sum(l.ItemsCount * u.UnitCount)"};
// The movements of the applied actions themselves, until the kept levels
// are whole (the login's schema pass makes them; it may wait for other
// users): every movement of the item is read.
const LevelSource MovedLevels = {"from SubUnits u left join StockTrans l on l.UnitID = u.UnitID "
                                 "left join StockBatches b on b.BatchID = l.BatchID "
                                 "where u.ItemID = :ItemID and b.StockID = :StockID and b.StateID = 1",
                                 "sum(l.ItemsCount * l.Dir * u.UnitCount)"};

} // namespace

// Takes over a favourable verdict that the schema check has reached for this connection. Without
// one the question stays open, and levelsKept or GetItemStockCount decides it.
// m_levelsDecidedAfter holds the number of checks ended when the decision was made, so each
// further check makes the decision stale.
void TdmStock::takeChecksVerdict()
{
    const int checks = SchemaChecksEnded();
    if (m_levelsDecidedAfter != checks && StockLevelsFoundWhole(m_connection)) {
        m_levelsKept = true;
        m_levelsDecidedAfter = checks;
    }
}

// Tells which source the levels are to be read from. It may run a statement on sqGeneral, so it
// has to be called before the caller prepares its own.
bool TdmStock::levelsKept()
{
    takeChecksVerdict();
    const int checks = SchemaChecksEnded();
    if (m_levelsDecidedAfter == checks)
        return m_levelsKept;
    try {
        m_levelsKept = StockLevelsKept(sqGeneral);
        m_levelsDecidedAfter = checks;
    } catch (const std::exception&) {
        sqGeneral->close();
        // A failed question falls back to the movements for this call. The decision is not
        // recorded, so the next call asks again.
        m_levelsKept = false;
    }
    return m_levelsKept;
}

// The level of an item in one store in base units, over all expiry dates or for one. Goods never
// moved give 0. A failed read gives -1 and leaves LastError alone, as does a sum that does not fit
// an int.
int TdmStock::GetItemStockCount(int ItemID, int StockID, bool ByExpiry, const QDate& ExpiaryDate)
{
    const auto levelSql = [ByExpiry, &ExpiaryDate](const LevelSource& Level) {
        QString sql = QStringLiteral("select %1 %2").arg(QLatin1String(Level.Sum), QLatin1String(Level.From));
        // By expiry, a valid date asks for the goods of that day, and an invalid one for the goods
        // stored without a date.
        if (ByExpiry)
            sql += ExpiaryDate.isValid() ? QStringLiteral(" and l.ExpiaryDate = :ExpiaryDate")
                                         : QStringLiteral(" and l.ExpiaryDate is null");
        return sql;
    };
    const auto setParams = [this, ItemID, StockID, ByExpiry, &ExpiaryDate] {
        sqGeneral->setParam(QStringLiteral("ItemID"), ItemID);
        sqGeneral->setParam(QStringLiteral("StockID"), StockID);
        // The parameter is in the statement in this case alone.
        if (ByExpiry && ExpiaryDate.isValid())
            sqGeneral->setParam(QStringLiteral("ExpiaryDate"), dayStart(ExpiaryDate));
    };
    takeChecksVerdict();
    const int checks = SchemaChecksEnded();
    if (m_levelsDecidedAfter != checks) {
        // Where the last check left no verdict for this attachment, the
        // first read since decides in its own statement whether the kept
        // levels are whole, and reads them when they are: the decision and
        // the level come from one snapshot.
        try {
            Closer c{sqGeneral};
            // The inner select gives 1 or 0 for whether the kept levels are whole, and the level
            // is worked out only for a 1. The first column is thus the verdict and the second the
            // level.
            work(QStringLiteral("select k.Kept, iif(k.Kept = 1, (%1), null) from (select iif(%2, 1, 0) Kept "
                                "from RDB$DATABASE) k")
                     .arg(levelSql(KeptLevels), StockLevelsKeptSql()));
            setParams();
            sqGeneral->open();
            m_levelsKept = sqGeneral->field(0).asInteger() == 1;
            m_levelsDecidedAfter = checks;
            // When the levels are not whole, the verdict is recorded all the same. The read below
            // then finds it decided and goes to the movements.
            if (m_levelsKept)
                return sqGeneral->field(1).isNull() ? 0 : wholeLevel(sqGeneral->field(1).asDouble());
        } catch (const std::exception&) {
            // Decided below as any other read decides it.
            sqGeneral->close();
        }
    }
    try {
        Closer c{sqGeneral};
        const LevelSource level = levelsKept() ? KeptLevels : MovedLevels;
        work(levelSql(level));
        setParams();
        sqGeneral->open();
        if (sqGeneral->isEmpty())
            return -2;
        // A sum over no rows is NULL, not 0.
        if (sqGeneral->field(0).isNull())
            return 0;
        return wholeLevel(sqGeneral->field(0).asDouble());
    } catch (const std::exception&) {
        return -1;
    }
}

bool TdmStock::GetItemLevels(int ItemID, QList<TStoreLevel>& Levels)
{
    Levels.clear();
    try {
        Closer c{sqGeneral};
        const LevelSource level = levelsKept() ? KeptLevels : MovedLevels;
        // The level is a subquery for each store, so the parameter for the store is replaced by
        // the outer row's own number. One statement thus gives every store the user may see, and a
        // store without the item appears with 0.
        work(QStringLiteral("select s.StockID, s.StockName, (select %1 ").arg(QLatin1String(level.Sum))
             + QString::fromLatin1(level.From).replace(QStringLiteral(":StockID"), QStringLiteral("s.StockID"))
             + QStringLiteral(") from Stocks s where ") + storeSeenSql() + QStringLiteral(" order by s.StockID"));
        sqGeneral->setParam(QStringLiteral("ItemID"), ItemID);
        bindStoreViewer();
        sqGeneral->open();
        for (sqGeneral->first(); !sqGeneral->eof(); sqGeneral->next()) {
            TStoreLevel level;
            level.StockID = sqGeneral->field(0).asInteger();
            level.StockName = sqGeneral->field(1).asString();
            level.Level = sqGeneral->field(2).isNull() ? 0 : wholeLevel(sqGeneral->field(2).asDouble());
            Levels.append(level);
        }
        return true;
    } catch (const std::exception& e) {
        // A list filled halfway is emptied, so that it cannot be taken for the whole.
        Levels.clear();
        return failWith(e);
    }
}

// Gives the expiry dates still in stock, earliest first, with Counts[i] belonging to Dates[i].
// With a valid After only later dates are given. The result is false both when there are none and
// when the read failed.
bool TdmStock::GetExpiryDates(int ItemID, int StockID, TDateArray& Dates, TIntegerArray& Counts,
                              const QDateTime& After)
{
    Dates.clear();
    Counts.clear();
    try {
        Closer c{sqGeneral};
        const LevelSource level = levelsKept() ? KeptLevels : MovedLevels;
        work(QStringLiteral("select l.ExpiaryDate, %1 %2").arg(QLatin1String(level.Sum), QLatin1String(level.From))
             + (After.isValid() ? QStringLiteral(" and l.ExpiaryDate > :After")
                                : QStringLiteral(" and l.ExpiaryDate is not null"))
             + QStringLiteral(" group by l.ExpiaryDate order by l.ExpiaryDate"));
        sqGeneral->setParam(QStringLiteral("ItemID"), ItemID);
        sqGeneral->setParam(QStringLiteral("StockID"), StockID);
        if (After.isValid())
            sqGeneral->setParam(QStringLiteral("After"), After);
        sqGeneral->open();
        for (sqGeneral->first(); !sqGeneral->eof(); sqGeneral->next()) {
            const int level = wholeLevel(sqGeneral->field(1).asDouble());
            // Dates whose goods are used up are left out, as is a remainder that rounds to 0, such
            // as 0.4.
            if (level > 0) {
                Dates.append(sqGeneral->field(0).asDateTime().date());
                Counts.append(level);
            }
        }
    } catch (const std::exception&) {
        Dates.clear();
        Counts.clear();
        return false;
    }
    return !Dates.isEmpty();
}

// Items[i] is the name of the store IDs[i], so the two lists have to be changed together. A
// database failure reaches the caller, whereas GetStockIDs answers it with an empty list.
void TdmStock::FillStocks(QStringList& Items, TStockIDs& IDs)
{
    Items.clear();
    IDs.clear();
    Closer c{sqGeneral};
    // Only the stores whose accounts the user may see.
    work(QStringLiteral("select s.StockID, s.StockName from Stocks s where ") + storeSeenSql()
         + QStringLiteral(" order by s.StockID"));
    bindStoreViewer();
    sqGeneral->open();
    for (sqGeneral->first(); !sqGeneral->eof(); sqGeneral->next()) {
        Items.append(sqGeneral->field(1).asString());
        IDs.append(sqGeneral->field(0).asInteger());
    }
}

void TdmStock::GetStockIDs(TStockIDs& IDs)
{
    IDs.clear();
    try {
        Closer c{sqGeneral};
        work(QStringLiteral("select s.StockID from Stocks s where ") + storeSeenSql()
             + QStringLiteral(" order by s.StockID"));
        bindStoreViewer();
        sqGeneral->open();
        for (sqGeneral->first(); !sqGeneral->eof(); sqGeneral->next())
            IDs.append(sqGeneral->field(0).asInteger());
    } catch (const std::exception&) {
        IDs.clear();
    }
}

// Reads one store and also guards it: AddBatch and SaveStores rely on its refusal. The parameters
// keep their values when the result is false.
bool TdmStock::GetStock(int StockID, QString& StockName, int& DebitAccID, int& CreditAccID)
{
    try {
        Closer c{sqGeneral};
        // Visibility is read as a column rather than set as a condition, so that a hidden store
        // can be told from one that does not exist.
        work(QStringLiteral(
            "select s.StockName, s.DebitAccID, s.CreditAccID, iif(") + storeSeenSql()
             + QStringLiteral(", 1, 0) from Stocks s where s.StockID = :StockID"));
        sqGeneral->setParam(QStringLiteral("StockID"), StockID);
        bindStoreViewer();
        sqGeneral->open();
        if (sqGeneral->isEmpty())
            return fail(NoStockText);
        if (sqGeneral->field(3).asInteger() != 1)
            return fail(HiddenStockText);
        StockName = sqGeneral->field(0).asString();
        // A store without an account gives 0 here, although it is stored as NULL.
        DebitAccID = sqGeneral->field(1).isNull() ? 0 : sqGeneral->field(1).asInteger();
        CreditAccID = sqGeneral->field(2).isNull() ? 0 : sqGeneral->field(2).asInteger();
        return true;
    } catch (const std::exception& e) {
        return failWith(e);
    }
}

// ------------------------------------------------------- reading actions

void TdmStock::ReadBatchRecord(const FbQuery& Query, TStockBatch& Batch)
{
    // Columns are looked up by name, so records from different selects can be read, such as the
    // action lists or the one in loadBatchWhere. A column that the select lacks, or that is NULL,
    // gives the fallback.
    auto intOr = [&Query](const char* name, int none) {
        const int index = Query.fieldIndex(QLatin1String(name));
        if (index < 0 || Query.field(index).isNull())
            return none;
        return Query.field(index).asInteger();
    };
    auto number = [&Query](const char* name) {
        const int index = Query.fieldIndex(QLatin1String(name));
        return index < 0 ? 0.0 : Query.field(index).asDouble();
    };
    auto text = [&Query](const char* name) {
        const int index = Query.fieldIndex(QLatin1String(name));
        return index < 0 ? QString() : Query.field(index).asString();
    };
    // Starts from a fresh record, so nothing of the action read before stays in it.
    Batch = TStockBatch();
    Batch.BatchID = intOr("BatchID", 0);
    Batch.Title = text("Title");
    const int time = Query.fieldIndex(QStringLiteral("BatchTime"));
    Batch.BatchTime = time < 0 ? QDateTime() : Query.field(time).asDateTime();
    Batch.ActionID = qint16(intOr("ActionID", 0));
    Batch.StateID = qint16(intOr("StateID", 0));
    Batch.TotalCost = number("TotalCost");
    Batch.Payed = number("Payed");
    Batch.StockID = qint16(intOr("StockID", 0));
    Batch.ExtraParam = text("ExtraParam");
    Batch.UserName = text("UserName");
    Batch.DebitAccID = intOr("DebitAccID", 0);
    Batch.CreditAccID = intOr("CreditAccID", 0);
    Batch.Tax = number("Tax");
    Batch.TaxAccID = intOr("TaxAccID", 0);
    Batch.EntryID = intOr("EntryID", 0);
    Batch.BillID = intOr("BillID", 0);
    Batch.UserID = intOr("UserID", 0);
    // No group is -1, the value that nullableID turns back into NULL when an action is added.
    Batch.GroupID = intOr("GroupID", -1);
}

void TdmStock::ReadBatchRecord(TStockBatch& Batch)
{
    ReadBatchRecord(*sqGeneral, Batch);
}

// The one reader behind both look-ups. Where is pasted in as text and has to name Param. The
// result is at most one action, the newest that matches, and Batch is left as it was when there is
// none.
bool TdmStock::loadBatchWhere(const QString& Where, const QString& Param, int Value, TStockBatch& Batch)
{
    try {
        const bool entry = batchHasEntryColumn();
        Closer c{sqGeneral};
        work(QStringLiteral("select first 1 %1%2 from StockBatches where %3 order by BatchID desc")
                              .arg(QLatin1String(BatchColumns), entry ? QStringLiteral(", EntryID") : QString(),
                                   Where));
        sqGeneral->setParam(Param, Value);
        sqGeneral->open();
        if (sqGeneral->isEmpty())
            return fail(NotFoundText);
        ReadBatchRecord(Batch);
        return true;
    } catch (const std::exception& e) {
        return failWith(e);
    }
}

bool TdmStock::LoadBatch(int BatchID, TStockBatch& Batch)
{
    return loadBatchWhere(QStringLiteral("BatchID = :BatchID"), QStringLiteral("BatchID"), BatchID, Batch);
}

// Bill numbers repeat once the numbering has been reset, so an older sale may carry the same
// number; the newest one is given.
bool TdmStock::LoadBatchByBill(int BillID, TStockBatch& Batch)
{
    return loadBatchWhere(QStringLiteral("BillID = :BillID"), QStringLiteral("BillID"), BillID, Batch);
}

// Loads an action's rows with their units. A row whose unit is gone is dropped by the join;
// OpenBatchTrans gives those too. UnitPrice and SalesPrice are the unit's present prices, while
// ItemsTotal is what was stored with the movement.
bool TdmStock::LoadBatchTrans(int BatchID, TStockTransactions& Trans)
{
    Trans.clear();
    try {
        Closer c{sqGeneral};
        work(QStringLiteral(
            "select u.ItemID, u.UnitName, t.TransID, t.ActionID, t.TransTime, t.BatchID, t.UnitID, t.Dir, "
            "t.ExpiaryDate, t.ItemsCount, t.ItemsTotal, u.UnitPrice, u.SalesPrice "
            "from StockTrans t join SubUnits u on u.UnitID = t.UnitID where t.BatchID = :BatchID "
            "order by t.TransID"));
        sqGeneral->setParam(QStringLiteral("BatchID"), BatchID);
        sqGeneral->open();
        for (sqGeneral->first(); !sqGeneral->eof(); sqGeneral->next()) {
            TStockTrans row;
            row.ItemID = sqGeneral->field(0).asInteger();
            row.UnitName = sqGeneral->field(1).asString();
            row.TransID = sqGeneral->field(2).asInteger();
            row.ActionID = qint16(sqGeneral->field(3).asInteger());
            row.TransTime = sqGeneral->field(4).asDateTime();
            row.BatchID = sqGeneral->field(5).asInteger();
            row.UnitID = sqGeneral->field(6).asInteger();
            row.Dir = qint16(sqGeneral->field(7).asInteger());
            // Goods without an expiry date keep the record's initial date.
            if (!sqGeneral->field(8).isNull())
                row.ExpiaryDate = sqGeneral->field(8).asDateTime().date();
            row.ItemsCount = sqGeneral->field(9).asDouble();
            row.ItemsTotal = sqGeneral->field(10).asDouble();
            row.UnitPrice = sqGeneral->field(11).asDouble();
            row.SalesPrice = sqGeneral->field(12).asDouble();
            Trans.append(row);
        }
        return true;
    } catch (const std::exception& e) {
        Trans.clear();
        return failWith(e);
    }
}

// Leaves the result open in the caller's query, who reads and closes it. Since that query is not
// sqGeneral, other methods can be called while its rows are walked, as AddReceivingSupply does.
bool TdmStock::OpenBatchTrans(int BatchID, FbQuery* Query)
{
    try {
        Query->close();
        Query->setSql(QStringLiteral("select * from StockTrans where BatchID = :BatchID order by TransID"));
        Query->setParam(QStringLiteral("BatchID"), BatchID);
        Query->open();
        return true;
    } catch (const std::exception& e) {
        return failWith(e);
    }
}

// The answer -1 covers a table without the column, an unknown action and a NULL alike. A stored 0
// is returned as 0, so callers should test for a number above 0. A database failure is not caught
// here.
int TdmStock::GetBatchEntryID(int BatchID)
{
    if (!batchHasEntryColumn())
        return -1;
    Closer c{sqGeneral};
    work(QStringLiteral("select EntryID from StockBatches where BatchID = :BatchID"));
    sqGeneral->setParam(QStringLiteral("BatchID"), BatchID);
    sqGeneral->open();
    if (sqGeneral->isEmpty() || sqGeneral->field(0).isNull())
        return -1;
    return sqGeneral->field(0).asInteger();
}

// Sums what was paid in applied actions of one kind, from FromTime up to but not including ToTime,
// so that adjoining periods count no action twice.
bool TdmStock::SumPayed(int ActionID, double& Sum, const QDateTime& FromTime, const QDateTime& ToTime)
{
    try {
        const int decimals = PostingAmountDecimals();
        Closer c{sqGeneral};
        work(QStringLiteral("select %1 from StockBatches where ActionID = :ActionID and StateID = 1 "
                                         "and BatchTime >= :FromTime and BatchTime < :ToTime")
                              .arg(Money::SumUnitsSql(QStringLiteral("Payed"), decimals)));
        sqGeneral->setParam(QStringLiteral("ActionID"), ActionID);
        sqGeneral->setParam(QStringLiteral("FromTime"), FromTime);
        sqGeneral->setParam(QStringLiteral("ToTime"), ToTime);
        sqGeneral->open();
        const qint64 units = sqGeneral->field(0).isNull() ? 0 : sqGeneral->field(0).asInt64();
        // The database sums whole units and the conversion comes last, so no rounding errors build
        // up: with two decimals 0.10 and 0.20 are 10 and 20, and 30 becomes 0.30.
        Sum = Money::UnitsToAmount(units, decimals);
        return true;
    } catch (const std::exception& e) {
        return failWith(e);
    }
}

// The counts are added as written in the rows, each in its own unit: 2 cartons and 3 single pieces
// give 5, whatever a carton holds. The period is taken as in SumPayed.
bool TdmStock::SumItemsCount(int ActionID, double& Sum, const QDateTime& FromTime, const QDateTime& ToTime)
{
    try {
        Closer c{sqGeneral};
        work(QStringLiteral(
            "select sum(t.ItemsCount) from StockTrans t join StockBatches b on b.BatchID = t.BatchID "
            "where b.ActionID = :ActionID and b.StateID = 1 and b.BatchTime >= :FromTime and b.BatchTime < :ToTime"));
        sqGeneral->setParam(QStringLiteral("ActionID"), ActionID);
        sqGeneral->setParam(QStringLiteral("FromTime"), FromTime);
        sqGeneral->setParam(QStringLiteral("ToTime"), ToTime);
        sqGeneral->open();
        Sum = sqGeneral->field(0).isNull() ? 0 : sqGeneral->field(0).asDouble();
        return true;
    } catch (const std::exception& e) {
        return failWith(e);
    }
}

// ------------------------------------------------------------ master-detail

void TdmStock::sqItemsAfterScroll()
{
    // Closing comes first, so that an empty item list leaves no units of the former item on show.
    sqSubUnits->close();
    if (!sqItems->isOpen() || sqItems->isEmpty())
        return;
    sqSubUnits->setParam(QStringLiteral("ItemID"), sqItems->value(QStringLiteral("ItemID")));
    sqSubUnits->open();
}

void TdmStock::sqSubUnitsAfterInsert()
{
    // Without a current item the new unit is left without an item number.
    if (sqItems->isOpen() && !sqItems->isEmpty())
        sqSubUnits->setFieldValue(QStringLiteral("ItemID"), sqItems->value(QStringLiteral("ItemID")));
}
