#pragma once

#include "WidgetDeclarations.h"

#include <QDialog>

class TInstallment;

// Paying instalment parts ("سداد أقساط", modal): the caller makes it, calls
// InitPayForm once and AddPayPart for every part it offers, then runs it.
// The ticked parts are paid one by one, with an entry into the chosen
// receiving account or without one. The dialog frees itself when it closes.
class TfmPayInstallments : public QDialog
{
    Q_OBJECT
public:
    explicit TfmPayInstallments(QWidget* parent = nullptr);
    ~TfmPayInstallments() override;

    void InitPayForm();
    void AddPayPart(int PartID);
    // Shows the exact sum of the ticked parts in edTotal.
    void UpdatePayTotal();
    void bbSelectAccountClick();
    void bbApplyClick();

    TInstallment* Installment = nullptr;   // owned
    int DebitAccountID = -1;                 // the receiving account; -1 while none is chosen

    QLabel* Label1;
    QTableWidget* sgInstallments;
    QComboBox* cbType;
    QGroupBox* GroupBox1;
    QLineEdit* edAccount;
    QPushButton* bbSelectAccount;
    QLineEdit* edTotal;
    QPushButton* bbApply;

    // Grid columns.
    enum { colSelect = 0, colTitle, colClient, colValue, colDueDate, colPartID, colComment };

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildWindow();
    void typeChange();
    bool withEntry() const;
};
