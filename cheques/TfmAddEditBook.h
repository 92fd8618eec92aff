#pragma once

#include "TCheque.h"
#include "WidgetDeclarations.h"

#include <QDialog>

// The cheque book dialog: the first and last numbers of a new book of a
// bank, or of one being changed, and whether it is in use. Made without an
// owner for one use; it frees itself when closed.
class TfmAddEditBook : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAddEditBook(QWidget* parent = nullptr);

    TBankInfo Bank;
    int BookID = 0;
    bool IsEdit = false;

    QLabel* laTitle;
    QLabel* laAccount;
    QSpinBox* seFrom;
    QSpinBox* seTo;
    QCheckBox* cxEnabled;
    QPushButton* bbOk;
    QPushButton* bbClose;

    void Prepare(bool IsEdit, int BookID, const TBankInfo& Bank);
    void LoadBook();
    void bbOkClick();

private:
    QString titleText;
};
