#include "TfmEditGroups.h"

#include "RightCheck.h"
#include "TSecurityClass.h"

#include "CachedEdits.h"
#include "ColumnLengths.h"
#include "DBGrid.h"
#include "DBNavigator.h"
#include "DataSetModel.h"
#include "EditableGrid.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "TdmData.h"
#include "TextLimit.h"
#include "TfmMain.h"

#include <QCloseEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfmEditGroups* fmEditGroups = nullptr;

TfmEditGroups::TfmEditGroups(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("تعديل المجموعات"));
    resize(460, 360);

    // The grid comes first in the focus chain after the navigator: Ctrl+Tab
    // from it reaches the save button.
    DBNavigator1 = new DBNavigator(this);
    DBGrid1 = new DBGrid(this);
    SetupEditableGrid(DBGrid1);
    DBGrid1->installEventFilter(this);

    bbSave = new QPushButton(QStringLiteral("حفظ"), this);
    BitBtn3 = new QPushButton(QStringLiteral("إغلاق"), this);
    // Enter presses the button that has the focus, as Space does.
    for (QPushButton* b : {bbSave, BitBtn3})
        b->setAutoDefault(true);
    connect(bbSave, &QPushButton::clicked, this, &TfmEditGroups::bbSaveClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TfmEditGroups::BitBtn3Click);
    // Failures of the navigator's data-set work go to the global handler.
    connect(DBNavigator1, &DBNavigator::failed, this, [](const QString& message) {
        TfmMain::AppException(message);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbSave);
    buttons->addWidget(BitBtn3);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBNavigator1);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);

    if (dmData)
        createDataSet();
}

TfmEditGroups::~TfmEditGroups()
{
    if (fmEditGroups == this)
        fmEditGroups = nullptr;
}

void TfmEditGroups::createDataSet()
{
    sqGroups = new FbQuery(dmData->IBConnection1, dmData->SQLTransaction1, this);
    sqGroups->setSql(QStringLiteral(
        "select GroupID, GroupName, EntryAllowed from Groups order by GroupID"));
    sqGroups->setUpdateSql(QStringLiteral(
        "update Groups set GroupName = :GroupName, EntryAllowed = :EntryAllowed "
        "where GroupID = :OLD_GroupID"));
    sqGroups->setInsertSql(QStringLiteral(
        "insert into Groups (GroupID, GroupName, EntryAllowed) "
        "values (:GroupID, :GroupName, :EntryAllowed)"));
    sqGroups->setDeleteSql(QStringLiteral("delete from Groups where GroupID = :OLD_GroupID"));

    Datasource1 = new DataSetModel(sqGroups, this);
    DBGrid1->setModel(Datasource1);
    // The view submits the model whenever its current row changes, and it
    // follows the data set to a row the navigator appends: that would post
    // the new row before the user has typed anything. Leaving a row posts it
    // anyway, through the data set's own move.
    QObject::disconnect(DBGrid1->selectionModel(), SIGNAL(currentRowChanged(QModelIndex,QModelIndex)),
                        Datasource1, SLOT(submit()));
    bindCurrentRow(DBGrid1, sqGroups);
    DBNavigator1->setDataSet(sqGroups);
    connect(sqGroups, &FbQuery::opened, this, &TfmEditGroups::showColumns);
    connect(Datasource1, &DataSetModel::writeFailed, this, [](const QString& message) {
        TfmMain::AppException(message);
    });
}

// Every column of the query, titled by its field name, sized to its contents.
void TfmEditGroups::showColumns()
{
    if (Datasource1->columnCount() == 0) {
        QList<DataSetModel::Column> columns;
        for (int i = 0; i < sqGroups->fieldCount(); ++i)
            columns.append({sqGroups->fieldName(i), sqGroups->fieldName(i)});
        Datasource1->setColumns(columns);
        const int name = Datasource1->columnOf(QStringLiteral("GroupName"));
        if (name >= 0)
            LimitColumnText(DBGrid1, name, ColumnLengths::GroupName);
    }
    DBGrid1->resizeColumnsToContents();
}

void TfmEditGroups::Open()
{
    if (!sqGroups)
        createDataSet();
    sqGroups->open();
}

void TfmEditGroups::bbSaveClick()
{
    if (!HasRight(this, {&TSecurityClass::IsAccAdm}))
        return;
    // A failure is shown as the application's exception handler shows it,
    // after the save has been undone.
    try {
        Save();
    } catch (const FbError& e) {
        TfmMain::AppException(e.message());
    } catch (const std::exception& e) {
        TfmMain::AppException(QString::fromUtf8(e.what()));
    }
}

void TfmEditGroups::Save()
{
    Datasource1->dropEmptyNewRows();
    SaveCachedEdits(sqGroups, [] { dmData->Commit(); });
}

void TfmEditGroups::BitBtn3Click()
{
    close();
}

void TfmEditGroups::FormClose()
{
    if (sqGroups)
        sqGroups->close();
}

void TfmEditGroups::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWidget::closeEvent(event);
}

// Ctrl+Delete in the grid deletes the current row as the navigator does,
// with its confirmation.
bool TfmEditGroups::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
            DBNavigator1->BtnClick(DBNavigator::nbDelete);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
