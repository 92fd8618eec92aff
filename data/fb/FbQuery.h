#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "FbConnection.h"
#include "FbTransaction.h"

class FbQuery;
struct FbStatement;

// Read (and, while editing, write) access to one column of the current row.
class FbField
{
public:
    FbField(const FbQuery* query, int index) : m_query(query), m_index(index) {}

    bool isValid() const { return m_index >= 0; }
    QString name() const;
    bool isNull() const;
    QVariant value() const;
    int asInteger() const;
    qint64 asInt64() const;
    double asDouble() const;
    bool asBoolean() const;
    QString asString() const;
    QDateTime asDateTime() const;
    QDate asDate() const;
    QByteArray asBlob() const;

    // Only while the query is in Edit or Insert state.
    void setValue(const QVariant& v) const;

private:
    const FbQuery* m_query;
    int m_index;
};

// A statement with :Name parameters and a fully buffered result.
//
// Parameters are rewritten to positional markers once, when the statement is
// prepared (string literals, quoted identifiers and comments are skipped; a
// name may appear several times). Values are bound by the statement's own
// input metadata. open() fetches every row into the query's cache and closes
// the database cursor; commit or rollback of the transaction closes the query.
//
// An editable query keeps insert, update and delete statements: rows edited in
// the cache are written with them, at once or (with cached updates) when
// applyUpdates() is called. In those statements :Field is the row's current
// value and :OLD_Field the value it had when fetched.
//
// A query holds guarded pointers to its connection and transaction: either
// may be destroyed before the query. A query without a connection (none
// given, or gone) throws FbError when it is used.
class FbQuery : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum class RowStatus { Unchanged, Modified, Inserted, Deleted };

    explicit FbQuery(FbConnection* connection, FbTransaction* transaction = nullptr,
                     QObject* parent = nullptr);
    FbQuery(FbConnection* connection, const QString& sql);
    ~FbQuery() override;

    FbConnection* connection() const { return m_connection.data(); }
    FbTransaction* transaction() const { return m_transaction.data(); }

    void setSql(const QString& sql);
    QString sql() const { return m_sql; }

    // Parameters (case-insensitive names, without the colon).
    void setParam(const QString& name, const QVariant& value);
    // Each (name, value) pair of params, as setParam.
    void setParams(const QList<QPair<QString, QVariant>>& params);
    QVariant paramValue(const QString& name) const;
    QStringList paramNames() const;   // in order of first appearance
    void clearParams();

    void prepare();        // done implicitly by open() and execSql()
    void unprepare();
    bool isPrepared() const;

    void open();           // runs the statement and buffers every row
    void execSql();        // runs a statement that returns no rows (or one singleton row)
    void close();          // drops the cached rows (and pending edits)
    void refresh();        // close and open again, keeping the current row number when possible
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    // Rows changed by the last execSql() (rows fetched, after open()). Asked
    // of the database only when read, so that a statement run once per row
    // costs one round trip per row.
    qint64 rowsAffected() const;

    // Navigation over the cached rows.
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    int recNo() const { return m_cur; }   // 0-based; -1 when empty
    void setRecNo(int row);
    bool locate(const QString& fieldName, const QVariant& value, bool caseInsensitive = false,
                bool partialKey = false);

    // Fields of the current row.
    int fieldCount() const { return int(m_fieldNames.size()); }
    QString fieldName(int index) const { return m_fieldNames.value(index); }
    int fieldIndex(const QString& name) const;   // -1 when unknown
    FbField field(const QString& name) const;    // throws FbError when unknown
    FbField field(int index) const { return FbField(this, index); }
    FbField operator[](const QString& name) const { return field(name); }
    QVariant value(const QString& name) const { return field(name).value(); }
    QVariant valueAt(int row, int column) const;
    QVariant originalValueAt(int row, int column) const;

    // Calculated and lookup fields: computed on the current row when read.
    void addCalculatedField(const QString& name, std::function<QVariant(const FbQuery&)> fn);
    bool isCalculatedField(int index) const { return index >= m_dbFieldCount && index < fieldCount(); }

    // Editing. Edits are kept in the cache (post) and written to the
    // database by applyUpdates(), in the order they were made.
    void setInsertSql(const QString& sql) { m_insertSql = sql; }
    void setUpdateSql(const QString& sql) { m_updateSql = sql; }
    void setDeleteSql(const QString& sql) { m_deleteSql = sql; }
    QString insertSql() const { return m_insertSql; }
    QString updateSql() const { return m_updateSql; }
    QString deleteSql() const { return m_deleteSql; }
    bool canModify() const { return !m_insertSql.isEmpty() || !m_updateSql.isEmpty() || !m_deleteSql.isEmpty(); }

    void append();                  // a new row at the end, state Insert
    void edit();                    // state Edit on the current row
    void setFieldValue(const QString& name, const QVariant& v);   // starts edit() when browsing
    void setFieldValue(int index, const QVariant& v);
    void post();                    // keeps the edited row in the cache as pending
    void cancel();                  // drops the edit in progress
    void deleteRow();               // removes the current row; its deletion is pending
    bool hasPendingUpdates() const { return !m_pending.empty(); }
    // Writes the pending rows in order. An update or a delete that finds no
    // row fails with RowChangedText (the row was changed or deleted
    // meanwhile). On the first failure it throws and leaves every pending row
    // pending, so that the caller can roll back and the user can retry; a
    // retry in the same transaction does not write again the rows that were
    // already written (after a rollback, it writes them all again).
    void applyUpdates();
    static QString RowChangedText();
    void cancelUpdates();           // restores the rows as fetched
    // Orders the cached rows by the values of a database column, ascending
    // (NULL first, equal values in their order), posting an edit in progress
    // first. Pending edits and the current row stay with their rows.
    void sortRows(int column);
    RowStatus rowStatus(int row) const;
    // The values at column of the rows whose deletion is pending, as they
    // were fetched, in the order they were deleted.
    QList<QVariant> deletedValuesAt(int column) const;
    // Takes back the pending deletion of the row whose value at column, as
    // fetched, is value: the row stands again where it was fetched, with the
    // changes it had, and becomes the current row. False when no deleted
    // row has that value.
    bool restoreDeleted(int column, const QVariant& value);

    // A copy of the cache: the rows with their edit status, the pending
    // edits, the edit in progress and the current row. A failed
    // applyUpdates() is undone by rolling the transaction back, and the
    // rollback closes the query; restoreCache() with a copy taken before
    // puts the query back, open, as it was, so that the edits can be applied
    // again. A copy of a closed query closes it.
    class Cache;
    Cache saveCache() const;
    void restoreCache(const Cache& cache);

    // Edits not yet written outlive the end of the transaction: a commit or
    // rollback (another window's, a picker's) keeps the rows of a query that
    // has pending edits or a row being edited, as they are, instead of
    // closing it. The unchanged rows stay as read. Off by default; meant for
    // the grids a user edits and saves.
    void setKeepsEditsAcrossTransactions(bool on) { m_keepEdits = on; }

    // A text longer than its column is refused with a message that names
    // the field by this caption of its parameter (by default the name
    // itself) and counts characters. The data module gives the captions the
    // user reads on the windows.
    static void setFieldCaptions(std::function<QString(const QString& ParamName)> Captions);

    // Tests: Watch is told the text and the engine's plan of every statement
    // prepared from then on; none (the default) asks the engine for nothing.
    static void setPlanWatchForTest(std::function<void(const QString& Sql, const QString& Plan)> Watch);

    // SQL text is rewritten for :Name parameters unless this is off (PSQL
    // bodies, or text that must reach the server as given).
    void setParamCheck(bool on) { m_paramCheck = on; }

    // Hooks (the data module's event handlers).
    std::function<void(FbQuery&)> afterOpen;
    std::function<void(FbQuery&)> afterScroll;
    std::function<void(FbQuery&)> onNewRecord;   // after append(), before the user edits
    std::function<void(FbQuery&)> afterPost;

signals:
    void opened();
    void closed();
    void rowsReset();               // rows replaced or edited in bulk
    void rowChanged(int row);
    void rowInserted(int row);
    void rowRemoved(int row);
    void currentRowChanged(int row);

private:
    friend class FbField;
    friend class FbTransaction;
    friend class FbConnection;

    // applied: written in the transaction numbered m_appliedSerial.
    struct Pending { RowStatus kind; int rowId; bool applied = false; };
    struct DeletedRow { int rowId; std::vector<QVariant> values; std::vector<QVariant> original; RowStatus was; };

    void ensurePrepared();
    static std::function<void(const QString&, const QString&)>& planWatch();
    // Binds the query's own parameters to the statement's markers.
    void bindOwnParams();
    // Binds what valueOf gives for each marker's name.
    void bindParams(const std::function<QVariant(const QString&)>& valueOf);
    // values[i] for marker i; nullptr binds NULL.
    void bindValues(const QVariant* const* values);
    const QVariant* paramSlot(const QString& upperName) const;
    void fetchRows();
    void closeFromTransaction(bool Ended);
    void setCurrent(int row, bool force = false);
    QVariant cell(int row, int col) const;
    void setCell(int row, int col, const QVariant& v);
    int rowOfId(int rowId) const;
    void runModify(RowStatus kind, const std::vector<QVariant>& values,
                   const std::vector<QVariant>& original);
    void checkColumn(int index) const;
    bool isCalculated(int col) const { return col >= m_dbFieldCount; }
    void addPending(RowStatus kind, int rowId);
    Pending* appliedPendingOf(int rowId);
    void forgetStaleApplied();
    // Takes row out of the rows held (no database change) and announces it;
    // no row is current afterwards.
    void dropCachedRow(int row);
    // The connection, or FbError when there is none (or no transaction).
    FbConnection* usableConnection() const;

    QPointer<FbConnection> m_connection;
    QPointer<FbTransaction> m_transaction;
    bool m_hasConnection;                  // one was given (it may be gone since)
    quint64 m_appliedSerial = 0;
    QString m_sql;
    bool m_paramCheck = true;
    bool m_keepEdits = false;
    // Parameters in the order they were first set (upper-case names), with
    // an index by name. Callers set the same names in the same order row
    // after row, so setParam() tries the slot after the last one set first,
    // and each prepared statement maps its markers to slots once.
    struct Param { QString name; QVariant value; };
    std::vector<Param> m_params;
    QHash<QString, int> m_paramIndex;
    size_t m_paramHint = 0;
    quint64 m_paramLayout = 0;             // changes when names are added or cleared
    std::unique_ptr<FbStatement> m_stmt;
    State m_state = State::Inactive;
    mutable qint64 m_rowsAffected = 0;

    QStringList m_fieldNames;
    QHash<QString, int> m_fieldIndex;      // upper-case name -> column
    int m_dbFieldCount = 0;
    struct CalcDef { QString name; std::function<QVariant(const FbQuery&)> fn; };
    std::vector<CalcDef> m_calcDefs;

    // Cache: row-major values of the database columns, in blocks: a long
    // result grows without moving what it holds, and holds no more than it
    // needs (one contiguous array doubles and is copied as it grows).
    using ValueCache = std::deque<QVariant>;
    ValueCache m_values;
    int m_rowCount = 0;
    std::vector<int> m_rowIds;
    std::vector<RowStatus> m_status;
    std::vector<std::vector<QVariant>> m_original;   // empty = as fetched
    std::vector<DeletedRow> m_deleted;
    std::vector<Pending> m_pending;
    int m_nextRowId = 0;
    std::vector<QVariant> m_editBuffer;
    int m_cur = -1;
    bool m_eof = true, m_bof = true;

    QString m_insertSql, m_updateSql, m_deleteSql;
    std::unique_ptr<FbQuery> m_modifyQuery[3];
};

class FbQuery::Cache
{
public:
    bool isOpen() const { return state != State::Inactive; }

private:
    friend class FbQuery;
    State state = State::Inactive;
    QStringList fieldNames;
    QHash<QString, int> fieldIndex;
    int dbFieldCount = 0;
    ValueCache values;
    int rowCount = 0;
    std::vector<int> rowIds;
    std::vector<RowStatus> status;
    std::vector<std::vector<QVariant>> original;
    std::vector<DeletedRow> deleted;
    std::vector<Pending> pending;
    quint64 appliedSerial = 0;
    std::vector<QVariant> editBuffer;
    int cur = -1;
};
