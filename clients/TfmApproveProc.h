#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The approval dialog of an execution awaiting approval: its title and
// details (editable), its client and its amount.
class TfmApproveProc : public QDialog
{
    Q_OBJECT
public:
    explicit TfmApproveProc(QWidget* parent = nullptr);

    QLineEdit* edTitle;
    QLineEdit* edDetails;
    QLabel* laClientLabel;
    QLabel* laClient;
    QLabel* laValueLabel;
    QLabel* laValue;
    QPushButton* bbOk;
    QPushButton* BitBtn3;
};
