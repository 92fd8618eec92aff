#pragma once

#include "WidgetDeclarations.h"

#include <QDialog>

// The password dialog: a new password for one login, typed twice, and the
// current one when the user changes the own password. One instance lives in
// fmChangePass from start-up until the program ends; closing it only hides
// it.
class TfmChangePass : public QDialog
{
    Q_OBJECT
public:
    explicit TfmChangePass(QWidget* parent = nullptr);
    ~TfmChangePass() override;

    // Prepares the dialog for Login; the current password is asked only when
    // AskCurrent. The fields are emptied.
    void Setup(const QString& Login, bool AskCurrent);

    void bbChangeClick();

    bool AskCurrent = false;

    QLabel* laUser;          // the login
    QLabel* laCurrentPass;
    QLineEdit* edCurrentPass;
    QLineEdit* edNewPass;
    QLineEdit* edConfirmPass;
    QPushButton* bbChange;
    QPushButton* BitBtn2;    // cancel
};

extern TfmChangePass* fmChangePass;
