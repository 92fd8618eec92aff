#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QString>

#include "FbQuery.h"
class QAbstractItemView;

// A grid model over the cached rows of an FbQuery. Columns are chosen fields
// (database, calculated or lookup fields) with their header titles. The model
// follows the query's signals: opening, closing (a commit or rollback closes
// it, and the grid empties), edits, appends and deletions.
//
// When the query has modify statements, its columns (other than read-only
// ones) are editable. A cell edit on a stored row is posted to the query's
// cache at once; a row appended with insertRows() stays in insert state while
// its cells are filled and is posted by submit() (which views call when the
// current row changes) or dropped by revert(). Posted rows reach the database
// when the query's applyUpdates() runs, and stay there once the transaction
// commits.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString field;
        QString title;
        bool readOnly = false;   // set for calculated and lookup columns
    };

    explicit DataSetModel(FbQuery* query, QObject* parent = nullptr);
    DataSetModel(FbQuery* query, const QList<Column>& columns, QObject* parent = nullptr);

    FbQuery* query() const { return m_query; }

    void setColumns(const QList<Column>& columns);
    void addColumn(const QString& field, const QString& title, bool readOnly = false);
    QList<Column> columns() const { return m_columns; }
    int columnOf(const QString& field) const;   // -1 when not shown
    QString fieldAt(int column) const;

    // A row added to the data set and not yet written, with nothing in any
    // of its stored cells (an empty text counts as nothing); a row added by
    // insertRows, with nothing but what the data set filled in when it made
    // the row (a new key, defaults).
    bool isEmptyNewRow(int row) const;

    // Before a save: the row being edited is posted and every new row that
    // is still empty (a grid's keys start one) is dropped, so that nothing
    // of it is stored. Errors of the post are thrown.
    void dropEmptyNewRows();

    // Text of the last failed write (the database's message).
    QString lastError() const { return m_lastError; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Appends rows at the end only (row must equal rowCount()).
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

public slots:
    bool submit() override;
    void revert() override;

signals:
    // A write through the model failed; message is the database's text.
    void writeFailed(const QString& message);

private:
    void connectQuery();
    void resetFromQuery();
    int queryColumn(int column) const;
    bool isEditableColumn(int column) const;
    void fail(const QString& message);

    QPointer<FbQuery> m_query;
    QList<Column> m_columns;
    int m_rows = 0;
    int m_changeRow = -1;     // row the query inserted or removed while the model catches up
    int m_changeDelta = 0;
    int m_madeRow = -1;       // the last row insertRows made, and its values as made
    QList<QVariant> m_madeValues;
    QString m_lastError;
};

// Keeps the current row of a view and of a query in step: picking a row in
// the view makes it the query's current row (FbQuery::setRecNo), and moving
// the query (locate, navigation) moves the view's current row. Call it after
// the view's model is set.
void bindCurrentRow(QAbstractItemView* view, FbQuery* query);
