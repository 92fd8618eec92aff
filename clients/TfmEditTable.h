#pragma once

#include "RightCheck.h"
#include "WidgetDeclarations.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class FbConnection;
class FbQuery;
class FbTransaction;

// The generic table editor: the rows of one table (or of a caller's select
// over it) in an editable grid, written back with insert, update and delete
// statements made from the database catalogue and the key columns the caller
// names. Module windows embed it in a page or panel for small lookup and
// master tables.
//
// Caller: look for an open editor by caption first (TfmMain::
// FindFormByCaption); otherwise create one owned by the module window, give
// it a parent to fill, set its caption, optionally reduce the navigator's
// buttons or put a select into sqEditTable, set WriteRights, call
// SetupTable, then label and hide fields and show it.
//
// Statements: identifiers are spelt as the catalogue holds them and quoted;
// an update writes every stored column, an edited key too, and update and
// delete find their row by the key values it had when it was read. A row no
// longer found by them (deleted, or its key changed, since it was read) is
// a conflict that stops the save. Computed columns and the
// columns of joined tables are shown read-only and never written. A save runs
// under a savepoint: when any statement fails, the save's statements are
// undone, other work pending in the transaction stays, and the grid keeps
// the user's edits for another try. A new row left with nothing in it is
// dropped by the save, not written.
//
// The grid is used with the keyboard alone (DBGrid): Down past the last row,
// Tab past the last cell and Insert add a row, unless the caller has hidden
// the navigator's insert button; Ctrl+Tab goes on to the save button.
class TfmEditTable : public QWidget
{
    Q_OBJECT
public:
    explicit TfmEditTable(QWidget* parent = nullptr);
    ~TfmEditTable() override;

    FbConnection* Connection = nullptr;
    FbTransaction* Transaction = nullptr;
    QPointer<QWidget> AddForm;
    QPointer<QWidget> EditForm;
    QStringList FieldLabels;
    QList<bool> FieldVisible;
    QList<bool> FieldReadOnly;

    // Every one of these the user must hold to save (checked when saving);
    // with none given nobody may save.
    QList<RightCheck> WriteRights;
    // The values of the parameters that the caller's select names, given
    // before SetupTable; kept for every reading of the rows.
    QList<QPair<QString, QVariant>> SelectParams;

    // Panel1
    QLabel* laPosCaption;     // "سجل رقم"
    QLabel* laPos;
    DBNavigator* DBNavigator1;
    QPushButton* bbSave;      // "حفظ/تحديث"
    QPushButton* bbAddNew;    // "إضافة"
    QPushButton* bbEdit;      // "تعديل"
    QLabel* laTitle;
    QPushButton* bbClose;     // "X"
    QTableView* DBGrid1;
    DataSetModel* Datasource1;
    FbQuery* sqEditTable;
    FbQuery* SQLQuery1;

    // KeyFields: the key columns, separated by commas.
    void SetupTable(const QString& Title, FbConnection* Connection, const QString& TableName,
                    const QString& KeyFields, QWidget* AddForm, QWidget* EditForm);
    void SaveFieldSettings();
    void RestoreFieldSettings();
    // Makes Query's insert, update and delete statements for the table's
    // columns that Query holds (all of them while it is closed); False, with
    // no statements, when KeyFields names no column or one Query cannot hold.
    bool BuildUpdateSQL(const QString& TableName, const QString& KeyFields, FbQuery* Query);
    // The table's column names in catalogue order, spelt as stored (List may
    // be null); Computed receives those the database computes.
    void GetTableFields(const QString& TableName, QStringList* List, QStringList* Computed = nullptr);

    // The caller's field settings, by field name (case-insensitive).
    void SetFieldLabel(const QString& FieldName, const QString& Label);
    void SetFieldVisible(const QString& FieldName, bool Visible);
    void SetFieldReadOnly(const QString& FieldName, bool ReadOnly);

    void bbSaveClick();
    void bbAddNewClick();
    void bbEditClick();

    static QString NoKeyText();
    // The first row to be written that leaves empty a column the table
    // requires (and no trigger of the table fills), named by its title;
    // empty when there is none.
    QString MissingValueText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void openTable();
    void openShowingErrors();
    void showColumns();
    void showPosition();
    void save();
    int fieldColumn(const QString& FieldName) const;
    // The stored name of the table: as given when that relation exists,
    // otherwise in upper case; empty when there is none.
    QString relationName(const QString& TableName);

    QStringList m_writable;   // fields the statements write, upper case
    QSet<QString> m_readOnly; // fields the caller made read-only, upper case
    QHash<QString, int> m_textLengths;   // characters of the text columns, upper case
    QSet<QString> m_required;            // not null without a default, upper case
    bool m_filledOnInsert = false;       // a trigger runs before an insert
    bool m_filledOnUpdate = false;       // a trigger runs before an update
    bool m_settingsSaved = false;
};
