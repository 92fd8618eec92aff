/*
 * Shows the rows of a database table in an editable grid and writes the user's edits back together
 * when the save button is pressed. SetupTable replaces the unbound queries with ones on the
 * caller's connection, opens the rows and has the insert, update and delete statements built from
 * the system catalogue. What the catalogue says about length, required values and writable columns
 * is kept in members that later steer the grid and the check before a save. Edits wait in the data
 * set's cache; a save checks rights and required values, applies the cache under a savepoint,
 * commits and reads the rows again. Column titles, visibility and read-only marks are stored
 * before that and put back after it.
 */
#include "TfmEditTable.h"

#include "ApplicationTitle.h"
#include "DBGrid.h"
#include "DBNavigator.h"
#include "DataSetModel.h"
#include "EditableGrid.h"
#include "ErrorText.h"
#include "FbConnection.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Prompts.h"
#include "TextLimit.h"
#include "TfmMain.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// It goes into the savepoint statements without quotes, so it must stay a plain identifier. One
// name is enough because save() sets it and ends with it within a single call.
const QString SavepointName = QStringLiteral("EditTableSave");
// Longest name the catalogue holds.
constexpr int IdentifierLength = 63;

void plainMessage(QWidget* parent, const QString& text)
{
    prompts().message(parent, ApplicationTitle::get(), text, Prompts::Icon::None);
}

// A catalogue name as an identifier in a statement.
QString Quoted(const QString& Name)
{
    // A quote inside the name is doubled, so A"B becomes "A""B". Quoted names are case-sensitive
    // in SQL, so the name must be spelled as the catalogue has it.
    QString inner = Name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Only a column whose name can also be a parameter's name is written.
bool IsParamName(const QString& Name)
{
    // The OLD_ prefix is reserved for key values in the where clause: with a key ID the condition
    // uses :OLD_ID, and a column that is itself named OLD_ID would claim the same parameter. A
    // name with a space or a leading digit cannot follow the colon either.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    return plain.match(Name).hasMatch() && !Name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive);
}

} // namespace

QString TfmEditTable::NoKeyText()
{
    return QStringLiteral("Primary key is not found on this table. It can not be edited");
}

TfmEditTable::TfmEditTable(QWidget* parent)
    : QWidget(parent)
{
    // Closing deletes this object, so a caller must not use its pointer after the window has
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    // The grid comes first in the focus chain: Ctrl+Tab from it reaches the
    // save button, and Shift+Tab from there the grid again.
    auto* grid = new DBGrid(this);
    DBGrid1 = grid;
    SetupEditableGrid(DBGrid1);
    // The grid's keys add rows where the navigator's insert may: not where
    // a caller has taken that button away (rows added through a form).
    grid->MayAppend = [this] {
        // The navigator is created further down; it is looked up when the grid asks, not when this
        // is assigned. isHidden() is true only for a button hidden itself, so a window not yet on
        // screen does not count as a removed button.
        const QToolButton* insert = DBNavigator1->button(DBNavigator::nbInsert);
        return !insert->isHidden() && insert->isEnabled();
    };
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    // A click on a column's title orders the rows by that column.
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // An exception must not travel out of a slot into Qt's event loop, so a failed sort ends
        // here as a message.
        try {
            // The grid's columns are the data set's fields, in order.
            sqEditTable->sortRows(section);
        } catch (const std::exception& e) {
            plainMessage(this, ExceptionText(e));
        }
    });

    laPosCaption = new QLabel(QStringLiteral("سجل رقم"), this);
    laPos = new QLabel(QStringLiteral("0"), this);
    DBNavigator1 = new DBNavigator(this);
    bbSave = new QPushButton(QStringLiteral("حفظ/تحديث"), this);
    bbAddNew = new QPushButton(QStringLiteral("إضافة"), this);
    bbEdit = new QPushButton(QStringLiteral("تعديل"), this);
    laTitle = new QLabel(this);
    // The title comes from the caller and is shown literally, even if it contains something that
    // looks like markup.
    laTitle->setTextFormat(Qt::PlainText);
    laTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont titleFont = laTitle->font();
    titleFont.setBold(true);
    laTitle->setFont(titleFont);
    bbClose = new QPushButton(QStringLiteral("X"), this);
    bbClose->setFixedWidth(bbClose->sizeHint().height() + 8);
    bbAddNew->setVisible(false);
    bbEdit->setVisible(false);

    // Bound to a connection by SetupTable; a caller may put its select here
    // before.
    sqEditTable = new FbQuery(nullptr, nullptr, this);
    // Both queries exist from construction on, so the methods and the destructor use them without
    // a null test. Datasource1 stays null until SetupTable, which is why other methods test it.
    SQLQuery1 = new FbQuery(nullptr, nullptr, this);
    Datasource1 = nullptr;

    auto* panel = new QHBoxLayout;
    panel->addWidget(laPosCaption);
    panel->addWidget(laPos);
    panel->addWidget(DBNavigator1);
    panel->addWidget(bbSave);
    panel->addWidget(bbAddNew);
    panel->addWidget(bbEdit);
    panel->addWidget(laTitle, 1);
    panel->addWidget(bbClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(panel);
    layout->addWidget(DBGrid1, 1);

    // Enter presses the save button as Space does.
    bbSave->setAutoDefault(true);

    connect(bbSave, &QPushButton::clicked, this, &TfmEditTable::bbSaveClick);
    connect(bbAddNew, &QPushButton::clicked, this, &TfmEditTable::bbAddNewClick);
    connect(bbEdit, &QPushButton::clicked, this, &TfmEditTable::bbEditClick);
    connect(bbClose, &QPushButton::clicked, this, &QWidget::close);
    connect(DBNavigator1, &DBNavigator::failed, this, [this](const QString& message) { plainMessage(this, message); });
}

TfmEditTable::~TfmEditTable()
{
    // The queries go with the children, after this object's own parts.
    sqEditTable->disconnect(this);
    SQLQuery1->disconnect(this);
    // This window owns the add form: it is deleted here unless closeEvent has already done so. The
    // edit form is deleted in neither place and remains the caller's concern.
    if (AddForm)
        delete AddForm.data();
}

// Returns the table's name as the catalogue spells it, or an empty string when there is no such
// table. SQLQuery1 is shared by the catalogue lookups, so a caller must be done with its rows
// before calling this.
QString TfmEditTable::relationName(const QString& TableName)
{
    const QString given = TableName.trimmed();
    // A longer name could not be cast to the varchar(63) of the statement below.
    if (given.isEmpty() || given.size() > IdentifierLength)
        return QString();
    SQLQuery1->close();
    SQLQuery1->clearParams();
    // Both the given spelling and its upper case are tried, and the exact one sorts first. If
    // Clients and CLIENTS both exist, asking for Clients finds Clients; if only CLIENTS exists,
    // that one is returned.
    SQLQuery1->setSql(QStringLiteral(
        "select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
        "where RDB$RELATION_NAME = cast(:Given as varchar(63)) or RDB$RELATION_NAME = cast(:Upper as varchar(63)) "
        "order by iif(RDB$RELATION_NAME = cast(:Given as varchar(63)), 0, 1)"));
    SQLQuery1->setParam(QStringLiteral("Given"), given);
    SQLQuery1->setParam(QStringLiteral("Upper"), given.toUpper());
    SQLQuery1->open();
    const QString name = SQLQuery1->isEmpty() ? QString() : SQLQuery1->field(0).asString();
    SQLQuery1->close();
    return name;
}

// Fills the two lists, either of which may be null, and as a side effect the length, required and
// trigger members. Calling it for another table therefore replaces the rules that the grid and
// MissingValueText work with.
void TfmEditTable::GetTableFields(const QString& TableName, QStringList* List, QStringList* Computed)
{
    const QString relation = relationName(TableName);
    if (List)
        List->clear();
    if (Computed)
        Computed->clear();
    // The members are emptied before the test for an unknown table, so nothing of an earlier table
    // survives.
    m_textLengths.clear();
    m_required.clear();
    m_filledOnInsert = m_filledOnUpdate = false;
    if (relation.isEmpty())
        return;
    SQLQuery1->close();
    SQLQuery1->clearParams();
    // TEXT_LENGTH counts characters, not bytes, and is 0 for field types outside the two listed,
    // which then get no limit. REQUIRED is 1 only when the column or its domain forbids null and
    // neither has a default: a not null column with default 0 yields 0.
    SQLQuery1->setSql(QStringLiteral(
        "select trim(rf.RDB$FIELD_NAME) as FIELD_NAME, f.RDB$FIELD_TYPE as FIELD_TYPE, "
        "f.RDB$FIELD_LENGTH as FIELD_LENGTH, f.RDB$FIELD_PRECISION as FIELD_PRECISION, "
        "f.RDB$FIELD_SCALE as FIELD_SCALE, rf.RDB$NULL_FLAG as NULL_FLAG, "
        "trim(coll.RDB$COLLATION_NAME) as COLLATION_NAME, trim(cs.RDB$CHARACTER_SET_NAME) as CHARSET_NAME, "
        "iif(f.RDB$COMPUTED_BLR is null, 0, 1) as IS_COMPUTED, "
        "iif(f.RDB$FIELD_TYPE in (14, 37), f.RDB$CHARACTER_LENGTH, 0) as TEXT_LENGTH, "
        "iif(coalesce(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0) = 1 and rf.RDB$DEFAULT_SOURCE is null "
        "and f.RDB$DEFAULT_SOURCE is null, 1, 0) as REQUIRED "
        "from RDB$RELATION_FIELDS rf "
        "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
        "left join RDB$CHARACTER_SETS cs on cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID "
        "left join RDB$COLLATIONS coll on coll.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID "
        "and coll.RDB$COLLATION_ID = coalesce(rf.RDB$COLLATION_ID, f.RDB$COLLATION_ID) "
        "where rf.RDB$RELATION_NAME = cast(:Relation as varchar(63)) "
        "order by rf.RDB$FIELD_POSITION"));
    SQLQuery1->setParam(QStringLiteral("Relation"), relation);
    SQLQuery1->open();
    for (SQLQuery1->first(); !SQLQuery1->eof(); SQLQuery1->next()) {
        const QString name = SQLQuery1->field(QStringLiteral("FIELD_NAME")).asString();
        if (List && !List->contains(name))
            List->append(name);
        if (Computed && SQLQuery1->field(QStringLiteral("IS_COMPUTED")).asInteger() == 1)
            Computed->append(name);
        const FbField length = SQLQuery1->field(QStringLiteral("TEXT_LENGTH"));
        // Names are stored in upper case, as the lookups in showColumns and MissingValueText
        // convert theirs the same way.
        if (!length.isNull() && length.asInteger() > 0)
            m_textLengths.insert(name.toUpper(), length.asInteger());
        if (SQLQuery1->field(QStringLiteral("REQUIRED")).asInteger() == 1)
            m_required.insert(name.toUpper());
    }
    SQLQuery1->close();
    // A trigger before an insert or an update may fill what the row leaves
    // empty (types 1, 3 and their combinations 17, 25, 27, 113).
    SQLQuery1->clearParams();
    // An aggregate without grouping returns exactly one row, so the fields are read below without
    // an empty test; coalesce turns the null sum of a table without triggers into 0. Active
    // triggers of types 1 and 17 give the sums 2 and 1, so both flags become true.
    SQLQuery1->setSql(QStringLiteral(
        "select coalesce(sum(iif(RDB$TRIGGER_TYPE in (1, 17, 25, 113), 1, 0)), 0), "
        "coalesce(sum(iif(RDB$TRIGGER_TYPE in (3, 17, 27, 113), 1, 0)), 0) from RDB$TRIGGERS "
        "where RDB$RELATION_NAME = cast(:Relation as varchar(63)) and coalesce(RDB$TRIGGER_INACTIVE, 0) = 0"));
    SQLQuery1->setParam(QStringLiteral("Relation"), relation);
    SQLQuery1->open();
    m_filledOnInsert = SQLQuery1->field(0).asInteger() > 0;
    m_filledOnUpdate = SQLQuery1->field(1).asInteger() > 0;
    SQLQuery1->close();
}

// Returns the message for the first changed row that lacks a required value, or an empty string
// when none does. Nothing is written or moved.
QString TfmEditTable::MissingValueText() const
{
    if (!sqEditTable->isOpen() || !Datasource1)
        return QString();
    const QList<DataSetModel::Column> columns = Datasource1->columns();
    for (int row = 0; row < sqEditTable->recordCount(); ++row) {
        // Unchanged and deleted rows are passed over. So are rows that a trigger may still
        // complete: with only m_filledOnInsert set, inserted rows are left to the database while
        // modified ones are checked here.
        const FbQuery::RowStatus status = sqEditTable->rowStatus(row);
        if ((status == FbQuery::RowStatus::Inserted && m_filledOnInsert)
            || (status == FbQuery::RowStatus::Modified && m_filledOnUpdate)
            || (status != FbQuery::RowStatus::Inserted && status != FbQuery::RowStatus::Modified))
            continue;
        for (int i = 0; i < sqEditTable->fieldCount(); ++i) {
            const QString name = sqEditTable->fieldName(i).toUpper();
            // A required column that the statements do not write is not asked for, since the user
            // has no way to fill it in.
            if (!m_required.contains(name) || !m_writable.contains(name) || !sqEditTable->valueAt(row, i).isNull())
                continue;
            // The message uses the title seen in the grid, which the caller may have changed, and
            // falls back to the field's name. Row index 0 is reported as record 1.
            const int column = Datasource1->columnOf(sqEditTable->fieldName(i));
            const QString title = column >= 0 && column < columns.size() ? columns.at(column).title
                                                                         : sqEditTable->fieldName(i);
            return QStringLiteral("لابد من كتابة %1 (السجل رقم %2)").arg(title).arg(row + 1);
        }
    }
    return QString();
}

// Derives the three statements from the catalogue and returns true when the table has a usable
// key. On false the statements stay empty and m_writable too, so showColumns makes the columns
// read-only.
bool TfmEditTable::BuildUpdateSQL(const QString& TableName, const QString& KeyFields, FbQuery* Query)
{
    Query->setUpdateSql(QString());
    Query->setDeleteSql(QString());
    Query->setInsertSql(QString());
    m_writable.clear();

    const QString relation = relationName(TableName);
    QStringList columns, computed;
    GetTableFields(relation, &columns, &computed);
    if (relation.isEmpty() || columns.isEmpty())
        return false;
    // Callers may write key names in any case, but the statements quote them, so the catalogue's
    // own spelling has to be found first.
    auto catalogueName = [&](const QString& name) {
        for (const QString& c : columns)
            if (c.compare(name, Qt::CaseInsensitive) == 0)
                return c;
        return QString();
    };
    // A column the statements can write: stored, named as a parameter can
    // be, and (once the rows are read) a field of the data set.
    auto writable = [&](const QString& column) {
        // With the data set open, a column left out of the caller's select is not written, because
        // there would be no field to supply its parameter. This is why SetupTable opens the rows
        // before building the statements.
        return !computed.contains(column) && IsParamName(column)
               && (!Query->isOpen() || Query->fieldIndex(column) >= 0);
    };

    QStringList keys;
    // The key list is separated by commas: "ID, LineNo," gives two keys, as blanks are trimmed and
    // the empty last item is skipped.
    for (const QString& item : KeyFields.split(QLatin1Char(','))) {
        const QString key = item.trimmed();
        if (key.isEmpty())
            continue;
        const QString column = catalogueName(key);
        // One unusable key column rejects the whole key; a condition on the remaining columns
        // could match more rows than the one edited.
        if (column.isEmpty() || !writable(column))
            return false;
        if (!keys.contains(column))
            keys.append(column);
    }
    if (keys.isEmpty())
        return false;

    QStringList written;
    for (const QString& column : columns)
        if (writable(column))
            written.append(column);

    // The key is compared through its own :OLD_ parameter because the key column is also in the
    // set list. When a user changes ID from 5 to 7, the two values need different parameters.
    QStringList conditions;
    for (const QString& key : keys)
        conditions.append(Quoted(key) + QStringLiteral(" = :OLD_") + key);
    const QString where = QStringLiteral("\nwhere ") + conditions.join(QStringLiteral(" and "));

    // For a table T with ID and NAME and the key ID, the update becomes: update "T" set "ID" =
    // :ID, "NAME" = :NAME where "ID" = :OLD_ID.
    QStringList assignments, names, values;
    for (const QString& column : written) {
        assignments.append(Quoted(column) + QStringLiteral(" = :") + column);
        names.append(Quoted(column));
        values.append(QLatin1Char(':') + column);
    }
    const QString separator = QStringLiteral(",\n");
    Query->setUpdateSql(QStringLiteral("update ") + Quoted(relation) + QStringLiteral(" set\n")
                        + assignments.join(separator) + where);
    Query->setInsertSql(QStringLiteral("insert into ") + Quoted(relation) + QStringLiteral(" (\n")
                        + names.join(separator) + QStringLiteral(")\nvalues (\n") + values.join(separator)
                        + QStringLiteral(")"));
    Query->setDeleteSql(QStringLiteral("delete from ") + Quoted(relation) + where);
    // Filled only once the statements are complete; showColumns and MissingValueText take it as
    // the list of columns that can be saved.
    for (const QString& column : written)
        m_writable.append(column.toUpper());
    return true;
}

// Binds the window to a connection and table. A select in sqEditTable and the values in
// SelectParams must be set before the call; labels, visibility and read-only marks after it, as
// they need the new model.
void TfmEditTable::SetupTable(const QString& Title, FbConnection* Connection, const QString& TableName,
                              const QString& KeyFields, QWidget* AddForm, QWidget* EditForm)
{
    laTitle->setText(Title);
    this->Connection = Connection;
    Transaction = Connection ? Connection->transaction() : nullptr;

    // The queries on the given pair; the caller's select stays.
    const QString callerSql = sqEditTable->sql();
    // The old objects are kept until the grid has its new model, since the view still refers to
    // them.
    FbQuery* oldRows = sqEditTable;
    FbQuery* oldCatalogue = SQLQuery1;
    DataSetModel* oldModel = Datasource1;
    QItemSelectionModel* oldSelection = DBGrid1->selectionModel();
    // Disconnected before closing, so that the closed signal does not queue a reopening when this
    // is called a second time.
    oldRows->disconnect(this);
    oldRows->close();
    sqEditTable = new FbQuery(Connection, Transaction, this);
    SQLQuery1 = new FbQuery(Connection, Transaction, this);
    sqEditTable->setSql(callerSql);
    sqEditTable->setParams(SelectParams);
    Datasource1 = new DataSetModel(sqEditTable, this);
    DBGrid1->setModel(Datasource1);
    // QTableView does not delete a replaced selection model or model, so that is done here. The
    // model goes before the query it reads from.
    delete oldSelection;
    delete oldModel;
    delete oldRows;
    delete oldCatalogue;
    // A row appended by the navigator is posted when the data set moves,
    // not as soon as the view's current row follows it.
    QObject::disconnect(DBGrid1->selectionModel(), SIGNAL(currentRowChanged(QModelIndex,QModelIndex)), Datasource1,
                        SLOT(submit()));
    bindCurrentRow(DBGrid1, sqEditTable);
    // What the user types stays until it is saved, whatever other windows
    // and pickers commit meanwhile; rows read afresh after such a commit
    // when nothing is pending.
    sqEditTable->setKeepsEditsAcrossTransactions(true);
    // The reopening is queued, not done inside the signal, so the code that closed the query can
    // finish first. By then the conditions are tested afresh: a hidden window, a cleared
    // Connection or a query already open again means nothing is done.
    connect(sqEditTable, &FbQuery::closed, this, [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isVisible() && this->Connection && !sqEditTable->isOpen())
                    openShowingErrors();
            },
            Qt::QueuedConnection);
    });
    connect(sqEditTable, &FbQuery::opened, this, &TfmEditTable::showColumns);
    connect(sqEditTable, &FbQuery::currentRowChanged, this, &TfmEditTable::showPosition);
    connect(sqEditTable, &FbQuery::closed, this, &TfmEditTable::showPosition);
    connect(Datasource1, &DataSetModel::writeFailed, this, [this](const QString& message) {
        plainMessage(this, message);
    });

    // Stays false when opening the rows or reading the catalogue throws, so the save button is
    // then hidden as well.
    bool keyed = false;
    try {
        if (callerSql.trimmed().isEmpty())
            sqEditTable->setSql(QStringLiteral("select * from ") + Quoted(relationName(TableName)));
        openTable();
        keyed = BuildUpdateSQL(TableName, KeyFields, sqEditTable);
    } catch (const std::exception& e) {
        plainMessage(this, ExceptionText(e));
    }
    bbSave->setVisible(keyed);
    if (!keyed)
        plainMessage(this, NoKeyText());
    // The navigator's buttons follow the statements just made.
    DBNavigator1->setDataSet(sqEditTable);
    // Opening the rows already ran this through the opened signal, but before BuildUpdateSQL had
    // filled m_writable. The second run unlocks the columns that can be saved.
    showColumns();

    this->AddForm = AddForm;
    this->EditForm = EditForm;
    bbAddNew->setVisible(AddForm != nullptr);
    bbEdit->setVisible(EditForm != nullptr);
}

void TfmEditTable::openTable()
{
    // Does nothing without a connection or when the rows are already open, so repeated show events
    // do not read them again.
    if (sqEditTable->connection() && !sqEditTable->isOpen())
        sqEditTable->open();
}

// Every field of the data set, titled by its name; the fields that the
// statements do not write are read-only.
void TfmEditTable::showColumns()
{
    if (!Datasource1 || !sqEditTable->isOpen())
        return;
    // Titles set earlier are kept as long as the number of fields is unchanged; otherwise the
    // columns start again from the field names.
    QList<DataSetModel::Column> columns = Datasource1->columns();
    if (columns.size() != sqEditTable->fieldCount()) {
        columns.clear();
        for (int i = 0; i < sqEditTable->fieldCount(); ++i)
            columns.append({sqEditTable->fieldName(i), sqEditTable->fieldName(i)});
    }
    for (int i = 0; i < columns.size(); ++i) {
        const QString name = sqEditTable->fieldName(i);
        // A select may return two fields of the same name, and fieldIndex gives one position for a
        // name. Only the field at that position can be editable, so both cannot compete for one
        // parameter.
        const bool ownColumn = sqEditTable->fieldIndex(name) == i && m_writable.contains(name.toUpper());
        columns[i].readOnly = !ownColumn || m_readOnly.contains(name.toUpper());
    }
    Datasource1->setColumns(columns);
    // A text cell takes no more than its column stores.
    for (int i = 0; i < columns.size(); ++i)
        if (!columns[i].readOnly && m_textLengths.contains(sqEditTable->fieldName(i).toUpper())
            && !DBGrid1->itemDelegateForColumn(i))
            LimitColumnText(DBGrid1, i, m_textLengths.value(sqEditTable->fieldName(i).toUpper()));
    showPosition();
}

void TfmEditTable::showPosition()
{
    // recNo counts from 0 and is negative without a current row. Row 4 of 20 records is shown as 5
    // of 20.
    if (!sqEditTable->isOpen() || sqEditTable->recNo() < 0) {
        laPos->setText(QStringLiteral("0"));
        return;
    }
    laPos->setText(QString::number(sqEditTable->recNo() + 1) + QStringLiteral(" من ")
                   + QString::number(sqEditTable->recordCount()));
}

int TfmEditTable::fieldColumn(const QString& FieldName) const
{
    return Datasource1 ? Datasource1->columnOf(sqEditTable->fieldName(sqEditTable->fieldIndex(FieldName))) : -1;
}

void TfmEditTable::SetFieldLabel(const QString& FieldName, const QString& Label)
{
    const int column = fieldColumn(FieldName);
    if (column < 0)
        return;
    // The columns are a copy, so a changed title takes effect only when the list is handed back to
    // the model.
    QList<DataSetModel::Column> columns = Datasource1->columns();
    columns[column].title = Label;
    Datasource1->setColumns(columns);
}

void TfmEditTable::SetFieldVisible(const QString& FieldName, bool Visible)
{
    const int column = fieldColumn(FieldName);
    if (column >= 0)
        DBGrid1->setColumnHidden(column, !Visible);
}

void TfmEditTable::SetFieldReadOnly(const QString& FieldName, bool ReadOnly)
{
    // The mark is remembered by name and applied again each time showColumns runs, so it outlasts
    // a reopening of the rows.
    if (ReadOnly)
        m_readOnly.insert(FieldName.toUpper());
    else
        m_readOnly.remove(FieldName.toUpper());
    // A field the statements do not write stays read-only.
    showColumns();
}

// Stores the settings by position in three lists of equal length. They fit again only if the rows
// are reopened with the same columns in the same order.
void TfmEditTable::SaveFieldSettings()
{
    if (!sqEditTable->isOpen() || !Datasource1)
        return;
    const QList<DataSetModel::Column> columns = Datasource1->columns();
    const int count = sqEditTable->fieldCount();
    FieldLabels.clear();
    FieldVisible.clear();
    FieldReadOnly.clear();
    for (int i = 0; i < count; ++i) {
        FieldLabels.append(i < columns.size() ? columns.at(i).title : sqEditTable->fieldName(i));
        FieldVisible.append(!DBGrid1->isColumnHidden(i));
        FieldReadOnly.append(i < columns.size() && columns.at(i).readOnly);
    }
    m_settingsSaved = true;
}

void TfmEditTable::RestoreFieldSettings()
{
    if (!m_settingsSaved || !Datasource1 || !sqEditTable->isOpen())
        return;
    QList<DataSetModel::Column> columns = Datasource1->columns();
    // Both sizes bound the loop, so a changed number of columns restores just the positions they
    // share. FieldReadOnly has as many entries as FieldLabels and needs no test of its own.
    for (int i = 0; i < columns.size() && i < FieldLabels.size(); ++i) {
        columns[i].title = FieldLabels.at(i);
        columns[i].readOnly = FieldReadOnly.at(i);
    }
    Datasource1->setColumns(columns);
    for (int i = 0; i < columns.size() && i < FieldVisible.size(); ++i)
        DBGrid1->setColumnHidden(i, !FieldVisible.at(i));
}

void TfmEditTable::bbSaveClick()
{
    // The caller has to fill WriteRights: an empty list means that nobody may save, not that
    // everybody may. Otherwise each check in the list has to pass.
    if (WriteRights.isEmpty()) {
        plainMessage(this, QString::fromUtf8(NoRightText));
        return;
    }
    for (RightCheck check : WriteRights)
        if (!HasRight(this, {check}))
            return;
    try {
        save();
    } catch (const std::exception& e) {
        plainMessage(this, ExceptionText(e));
    }
}

// Errors leave this method as exceptions, which bbSaveClick shows. A missing required value is
// only reported; the method then returns with nothing written and the edits still in the grid.
void TfmEditTable::save()
{
    if (sqEditTable->isOpen())
        SaveFieldSettings();
    else
        sqEditTable->open();
    if (Datasource1)
        Datasource1->dropEmptyNewRows();
    else if (sqEditTable->state() == FbQuery::State::Edit || sqEditTable->state() == FbQuery::State::Insert)
        sqEditTable->post();
    // A value the table cannot do without is asked for before anything is
    // written.
    if (const QString missing = MissingValueText(); !missing.isEmpty()) {
        plainMessage(this, missing);
        return;
    }
    // Taken after empty new rows are gone, so that the position can be found again once the rows
    // are reread.
    const int row = sqEditTable->recNo();
    if (sqEditTable->isOpen()) {
        // What the user typed, to put back when the save fails.
        const FbQuery::Cache edits = sqEditTable->saveCache();
        Connection->executeImmediate(QStringLiteral("savepoint ") + SavepointName);
        try {
            sqEditTable->applyUpdates();
            Connection->executeImmediate(QStringLiteral("release savepoint ") + SavepointName);
        } catch (...) {
            // Only this save's statements are undone: other work pending in
            // the transaction stays, and the grid keeps the edits.
            try {
                Connection->executeImmediate(QStringLiteral("rollback to savepoint ") + SavepointName);
            } catch (...) {
                // Reached when even the return to the savepoint fails. The whole transaction is
                // then given up, including other work pending in it.
                Transaction->rollbackQuietly();
            }
            // The edits go back only after the rollback, and the exception is passed on so that
            // the commit below is not reached.
            sqEditTable->restoreCache(edits);
            throw;
        }
    }
    if (Transaction->isActive()) {
        Transaction->commit();
        sqEditTable->open();
        // The table may have become shorter: if row 9 was current and 8 records remain, row 7, the
        // last one, is chosen. An empty table is left without a position.
        if (row >= 0 && sqEditTable->recordCount() > 0)
            sqEditTable->setRecNo(std::min(row, sqEditTable->recordCount() - 1));
    }
    RestoreFieldSettings();
    showPosition();
}

void TfmEditTable::bbAddNewClick()
{
    SaveFieldSettings();
    // show() returns at once, so nothing after this call may count on the form being filled in.
    if (AddForm)
        AddForm->show();
}

void TfmEditTable::bbEditClick()
{
    if (EditForm)
        EditForm->show();
}

// Used by the show event and the queued reopening, where no caller could catch an exception.
void TfmEditTable::openShowingErrors()
{
    try {
        openTable();
    } catch (const std::exception& e) {
        plainMessage(this, ExceptionText(e));
    }
}

void TfmEditTable::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    openShowingErrors();
}

void TfmEditTable::closeEvent(QCloseEvent* event)
{
    sqEditTable->close();
    SQLQuery1->close();
    // Closing the rows above may have queued a reopening through the closed signal. With
    // Connection cleared, that queued call finds nothing to reopen.
    Connection = nullptr;
    Transaction = nullptr;
    if (AddForm)
        delete AddForm.data();
    QWidget::closeEvent(event);
}
