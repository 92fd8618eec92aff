#pragma once

#include "WidgetDeclarations.h"

#include <QDialog>

class TInstallment;

// Cancelling one unpaid instalment part ("إلغاء قسط", modal) with a comment.
// The dialog frees itself when it closes.
class TfmCancelInstallmentPart : public QDialog
{
    Q_OBJECT
public:
    explicit TfmCancelInstallmentPart(QWidget* parent = nullptr);
    ~TfmCancelInstallmentPart() override;

    // Fills the dialog with the part and runs it modally.
    void SetupCancelPart(int PartID);
    // Fills the dialog with the part; False when it cannot be read.
    bool FillPart(int PartID);
    void bbApplyCancelClick();

    TInstallment* Installment = nullptr;   // owned
    int PartID = 0;

    QLabel* laClientName;
    QLabel* laTitle;
    QLabel* laDueDate;
    QLabel* laPartValue;
    QLineEdit* edComment;
    QPushButton* bbApplyCancel;

private:
    void buildWindow();
};
