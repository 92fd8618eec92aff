#pragma once

#include "WidgetDeclarations.h"

#include <QWidget>

class FbQuery;

// The roles editor: the Roles rows in a read-only grid with a navigator, and
// the rights of the current role as check boxes, at most one per module
// (administer, write, read). "تطبيق" writes the boxes into the current role
// and saves; "حفظ" saves what the navigator changed. Saving changes only the
// Roles rows (no database privilege), on the administrator connection; a save
// that fails leaves nothing of itself pending and keeps the edits for
// another try. A separate window, made on every press of the main window's
// roles button and freed when closed.
class TfmEditRoles : public QWidget
{
    Q_OBJECT
public:
    explicit TfmEditRoles(QWidget* parent = nullptr);
    ~TfmEditRoles() override;

    // Opens sqEditRoles (attaching the administrator connection when needed)
    // and shows the first role's rights.
    void Open();
    // The current row in the name and description fields and the boxes.
    void ShowPermissions();
    // The Functions text the boxes stand for: right names joined by single
    // commas, SysAdm first, then one per module in the fixed module order.
    QString PermissionsText() const;

    void bbApplyClick();
    void bbSaveClick();
    void BitBtn3Click();

    FbQuery* sqEditRoles = nullptr;
    DataSetModel* Datasource1 = nullptr;
    DBNavigator* DBNavigator1;
    QTableView* DBGrid1;
    QLineEdit* edRole;
    QLineEdit* edRoleDesc;
    QCheckBox* cxSysAdm;
    QCheckBox *cxAccAdm, *cxAcc, *cxAccRdr;
    QCheckBox *cxChqAdm, *cxChq, *cxChqRdr;
    QCheckBox *cxStkAdm, *cxStk, *cxStkRdr;
    QCheckBox *cxSalAdm, *cxSal;
    QCheckBox *cxProcAdm, *cxProc, *cxProcRdr;
    QCheckBox *cxClientAdm, *cxClient, *cxClientRdr;
    QCheckBox *cxDocAdm, *cxDoc, *cxDocRdr;
    QCheckBox *cxVouAdm, *cxVou, *cxVouRdr;
    QPushButton* bbApply;
    QPushButton* bbSave;
    QPushButton* BitBtn3;   // close

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // One module's boxes and the names they stand for.
    struct Module {
        QCheckBox* admin;
        QCheckBox* write;
        QCheckBox* read;   // none for sales
        const char* adminName;
        const char* writeName;
        const char* readName;
    };
    QList<Module> m_modules;

    void createDataSet();
    void afterScroll();
    void afterInsert();
    // Ticking a box unticks the other boxes of its module.
    void boxToggled(QCheckBox* Box, bool Checked);
    // Saves the pending rows; false, with a message, while a new or changed
    // row has no name.
    bool Save();
    bool RefuseUnnamedRole();
    // Reopens the grid after another window ended the administrator
    // transaction (which closes every data set on it).
    void reopenAfterOtherCommit();
    bool m_saving = false;
    int m_lastRow = -1;   // the current row before the grid was closed
};

extern TfmEditRoles* fmEditRoles;
