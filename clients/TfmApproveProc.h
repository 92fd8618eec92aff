#pragma once

#include "WidgetDeclarations.h"

#include <QDialog>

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
