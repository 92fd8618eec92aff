/*
 * Shows the rows of an FbQuery as a Qt table model and writes cell edits back through the query.
 * Values are not copied: m_rows is the row count announced to the views, and data() reads each
 * cell from the query on demand. Rows added or removed, by the model itself or by other code,
 * reach the views through the query's signals, whose handlers make the begin and end calls Qt
 * requires. The write methods setData(), insertRows(), removeRows() and submit() report an FbError
 * through fail() and return false. bindCurrentRow() is separate and links a view's current row
 * with the query's.
 */
#include "DataSetModel.h"

#include "FbError.h"
#include "FbQuery.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <memory>

DataSetModel::DataSetModel(FbQuery* query, QObject* parent)
    : QAbstractTableModel(parent), m_query(query)
{
    connectQuery();
    // No reset is announced here, since no view can hold the model yet.
    resetFromQuery();
}

DataSetModel::DataSetModel(FbQuery* query, const QList<Column>& columns, QObject* parent)
    : QAbstractTableModel(parent), m_query(query), m_columns(columns)
{
    connectQuery();
    resetFromQuery();
}

void DataSetModel::connectQuery()
{
    if (!m_query)
        return;
    auto reset = [this] {
        beginResetModel();
        resetFromQuery();
        endResetModel();
    };
    connect(m_query, &FbQuery::opened, this, reset);
    connect(m_query, &FbQuery::closed, this, reset);
    connect(m_query, &FbQuery::rowsReset, this, reset);
    // By now the QPointer is null, so the reset leaves the model with no rows.
    connect(m_query, &QObject::destroyed, this, reset);
    connect(m_query, &FbQuery::rowChanged, this, [this](int row) {
        // Without columns the last index would be column -1, which is no valid index.
        if (row < 0 || row >= m_rows || m_columns.isEmpty())
            return;
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    });
    connect(m_query, &FbQuery::rowInserted, this, [this, reset](int row) {
        // A row equal to m_rows is an append: with 3 rows, row 3 is the new last one. Anything
        // beyond means the model is out of step, and a full reset brings it back.
        if (row < 0 || row > m_rows) {
            reset();
            return;
        }
        // The query holds the row already: until the model has caught up,
        // model rows from `row` on are query rows one further down.
        m_changeRow = row;
        m_changeDelta = 1;
        beginInsertRows(QModelIndex(), row, row);
        // The shift must end before endInsertRows(), because from then on views ask by the new
        // numbering.
        m_changeRow = -1;
        ++m_rows;
        endInsertRows();
    });
    connect(m_query, &FbQuery::rowRemoved, this, [this, reset](int row) {
        if (row < 0 || row >= m_rows) {
            reset();
            return;
        }
        // The query dropped the row already: until the model has caught up,
        // model rows after `row` are query rows one further up.
        m_changeRow = row;
        m_changeDelta = -1;
        // The remembered row moves with the removal, so that isEmptyNewRow() compares m_madeValues
        // with the right row: made row 5 becomes 4 when row 2 goes.
        if (m_madeRow == row)
            m_madeRow = -1;
        else if (m_madeRow > row)
            --m_madeRow;
        beginRemoveRows(QModelIndex(), row, row);
        m_changeRow = -1;
        --m_rows;
        endRemoveRows();
    });
}

void DataSetModel::resetFromQuery()
{
    // Callers other than the constructors wrap this in a model reset. The made row is forgotten
    // because a row number may mean another row afterwards.
    m_rows = (m_query && m_query->isOpen()) ? m_query->recordCount() : 0;
    m_madeRow = -1;
}

void DataSetModel::setColumns(const QList<Column>& columns)
{
    // Any column may change, so the views get a reset, which also clears their selection and
    // current cell.
    beginResetModel();
    m_columns = columns;
    resetFromQuery();
    endResetModel();
}

void DataSetModel::addColumn(const QString& field, const QString& title, bool readOnly)
{
    const int at = int(m_columns.size());
    beginInsertColumns(QModelIndex(), at, at);
    m_columns.append({field, title, readOnly});
    endInsertColumns();
}

int DataSetModel::columnOf(const QString& field) const
{
    // When a field is shown twice, its first column is returned.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString DataSetModel::fieldAt(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column].field : QString();
}

bool DataSetModel::isEmptyNewRow(int row) const
{
    if (!m_query || !m_query->isOpen() || row < 0 || row >= m_query->recordCount()
        || m_query->rowStatus(row) != FbQuery::RowStatus::Inserted)
        return false;
    // Only null and empty text count as nothing; a zero or a false is content.
    const auto nothing = [](const QVariant& v) {
        return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    };
    const bool made = row == m_madeRow;
    for (int i = 0; i < m_query->fieldCount(); ++i) {
        // A calculated field can hold a value although nobody typed one.
        if (m_query->isCalculatedField(i))
            continue;
        const QVariant v = m_query->valueAt(row, i);
        if (nothing(v))
            continue;
        // A value the query filled in is passed over while unchanged: a key made as 57 and still
        // 57 leaves the row empty, while 58 does not.
        if (!made || i >= m_madeValues.size() || v != m_madeValues.at(i))
            return false;
    }
    return true;
}

void DataSetModel::dropEmptyNewRows()
{
    if (!m_query || !m_query->isOpen())
        return;
    // The open edit ends before rows are judged. If the post throws, no row has been dropped yet.
    if (m_query->state() == FbQuery::State::Edit || m_query->state() == FbQuery::State::Insert)
        m_query->post();
    // Runs backwards because a deletion moves up only the rows after it, which are already
    // checked. The former current row is not restored.
    for (int r = m_query->recordCount() - 1; r >= 0; --r)
        if (isEmptyNewRow(r)) {
            m_query->setRecNo(r);
            m_query->deleteRow();
        }
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    // Returns the announced count, not the query's, which is already one ahead while a row signal
    // is being handled.
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

int DataSetModel::queryColumn(int column) const
{
    // A result of 0 or more also proves that m_query is not null; data() and isEditableColumn()
    // rely on that.
    if (!m_query || column < 0 || column >= m_columns.size())
        return -1;
    return m_query->fieldIndex(m_columns[column].field);
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const int col = queryColumn(index.column());
    if (col < 0 || !m_query->isOpen())
        return QVariant();
    int row = index.row();
    // Views may read cells while beginInsertRows() or beginRemoveRows() runs. With an insert at 2,
    // model row 2 reads query row 3; with a removal at 2, model row 3 reads query row 2.
    if (m_changeRow >= 0) {
        if (m_changeDelta > 0 && row >= m_changeRow)
            ++row;
        else if (m_changeDelta < 0 && row == m_changeRow)
            return QVariant();   // already gone from the query
        else if (m_changeDelta < 0 && row > m_changeRow)
            --row;
    }
    QVariant v;
    try {
        // The row being edited shows its edit buffer.
        v = m_query->valueAt(row, col);
    } catch (const FbError&) {
        // Views call this while painting, where an exception must not escape, so the cell stays
        // blank.
        return QVariant();
    }
    // A null can still carry a type, and a delegate could paint a null integer as 0. The edit role
    // keeps it as it is.
    if (role == Qt::DisplayRole && v.isNull())
        return QVariant();
    return v;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < m_columns.size())
        return m_columns[section].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool DataSetModel::isEditableColumn(int column) const
{
    const int qc = queryColumn(column);
    return qc >= 0 && !m_columns[column].readOnly && !m_query->isCalculatedField(qc);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || !m_query || !m_query->isOpen())
        return f;
    // A new row is recognised by the insert state while it is being filled, and by its status once
    // posted. It needs the insert statement, a stored row the update statement.
    const bool inserted = (m_query->state() == FbQuery::State::Insert
                           && index.row() == m_query->recNo())
                          || m_query->rowStatus(index.row()) == FbQuery::RowStatus::Inserted;
    const bool writable = inserted ? !m_query->insertSql().isEmpty()
                                   : !m_query->updateSql().isEmpty();
    if (writable && isEditableColumn(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

void DataSetModel::fail(const QString& message)
{
    // Stored before the signal, so that a listener calling lastError() gets this message.
    m_lastError = message;
    emit writeFailed(message);
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_rows
        || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // An empty cell left empty -- its editor passed through with Tab or
    // Enter -- stays empty: the editor gives back an empty text, which a
    // number or date column could not hold.
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty() && data(index, Qt::EditRole).isNull())
        return true;
    const int col = queryColumn(index.column());
    const int row = index.row();
    try {
        if (m_query->state() == FbQuery::State::Insert && m_query->recNo() == row) {
            // A new row stays in insert state until submit().
            m_query->setFieldValue(col, value);
        } else {
            // Another row may still be open. It is posted before the move, and if that fails the
            // new value is not written.
            if (m_query->state() != FbQuery::State::Browse)
                m_query->post();
            m_query->setRecNo(row);
            m_query->edit();
            m_query->setFieldValue(col, value);
            m_query->post();
        }
    } catch (const FbError& e) {
        // Only an edit is undone. A row in insert state keeps what was typed, until it is posted
        // or revert() drops it.
        if (m_query->state() == FbQuery::State::Edit)
            m_query->cancel();
        fail(e.message());
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

bool DataSetModel::insertRows(int row, int count, const QModelIndex& parent)
{
    // The begin and end calls are left to the rowInserted handler; making them here as well would
    // announce the row twice.
    if (parent.isValid() || count < 1 || row != m_rows || !m_query || !m_query->isOpen()
        || m_query->insertSql().isEmpty())
        return false;
    try {
        for (int i = 0; i < count; ++i) {
            // With a count above 1, each row is posted before the next is appended, so only the
            // last stays in insert state and is remembered as made.
            if (m_query->state() != FbQuery::State::Browse)
                m_query->post();
            m_query->append();
        }
        // What the data set filled in itself is not the user's typing.
        m_madeRow = m_query->recNo();
        m_madeValues.clear();
        // Calculated fields get an empty placeholder, which keeps list positions equal to field
        // indexes for isEmptyNewRow().
        for (int i = 0; i < m_query->fieldCount(); ++i)
            m_madeValues.append(m_query->isCalculatedField(i) ? QVariant() : m_query->valueAt(m_madeRow, i));
    } catch (const FbError& e) {
        // Drops the row still open; rows posted in earlier passes stay.
        if (m_query->state() != FbQuery::State::Browse)
            m_query->cancel();
        fail(e.message());
        return false;
    }
    return true;
}

bool DataSetModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count < 1 || row < 0 || row + count > m_rows || !m_query
        || !m_query->isOpen())
        return false;
    try {
        // The same row number is used in each pass, since later rows move up: removing 2 rows at 3
        // takes the old rows 3 and 4.
        for (int i = 0; i < count; ++i) {
            if (m_query->state() == FbQuery::State::Insert && m_query->recNo() == row) {
                m_query->cancel();   // an unposted new row is simply dropped
                continue;
            }
            // Checked after the insert case, so an unposted row can be dropped without a delete
            // statement. This refusal sets no error message.
            if (m_query->deleteSql().isEmpty())
                return false;
            if (m_query->state() != FbQuery::State::Browse)
                m_query->post();
            m_query->setRecNo(row);
            m_query->deleteRow();
        }
    } catch (const FbError& e) {
        fail(e.message());
        return false;
    }
    return true;
}

bool DataSetModel::submit()
{
    // Having nothing to post counts as success.
    if (!m_query || !m_query->isOpen() || m_query->state() == FbQuery::State::Browse)
        return true;
    try {
        m_query->post();
    } catch (const FbError& e) {
        fail(e.message());
        return false;
    }
    return true;
}

void DataSetModel::revert()
{
    if (m_query && m_query->isOpen() && m_query->state() != FbQuery::State::Browse)
        m_query->cancel();
}

void bindCurrentRow(QAbstractItemView* view, FbQuery* query)
{
    // The link is to the selection model present now. QAbstractItemView::setModel() installs a new
    // one, which would not be linked.
    if (!view || !query || !view->selectionModel())
        return;
    // Shared by both handlers, so that a move made by one is not answered by the other.
    auto syncing = std::make_shared<bool>(false);

    // Each connection has as its context the object whose raw pointer it captures, and ends when
    // that object is destroyed.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, query,
                     [query, syncing](const QModelIndex& current, const QModelIndex&) {
                         if (*syncing || !current.isValid() || !query->isOpen())
                             return;
                         const int row = current.row();
                         if (row == query->recNo() || row >= query->recordCount())
                             return;
                         *syncing = true;
                         // The error is held here so that the flag is cleared again; left set, it
                         // would stop both directions for good.
                         try {
                             query->setRecNo(row);
                         } catch (const FbError&) {
                         }
                         *syncing = false;
                     });

    QObject::connect(query, &FbQuery::currentRowChanged, view, [view, syncing](int row) {
        QAbstractItemModel* model = view->model();
        // The query may name a row the model has not announced yet.
        if (*syncing || !model || row < 0 || row >= model->rowCount())
            return;
        const QModelIndex current = view->currentIndex();
        if (current.isValid() && current.row() == row)
            return;
        *syncing = true;
        // Keeps the user's column: from row 2, column 3, a move to row 5 lands on column 3.
        view->setCurrentIndex(model->index(row, current.isValid() ? current.column() : 0));
        *syncing = false;
    });
}
