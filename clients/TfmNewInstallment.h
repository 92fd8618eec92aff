#pragma once

#include "WidgetDeclarations.h"

#include <QWidget>

class TClient;

// The new instalment plan of one client, embedded in the clients window: the
// total, the number of parts and their schedule (monthly or every so many
// days) build a grid of dated parts whose amounts and comments can be
// changed; the plan is saved when the amounts add up, as typed, to the total.
// The window frees itself when it closes.
class TfmNewInstallment : public QWidget
{
    Q_OBJECT
public:
    explicit TfmNewInstallment(QWidget* parent = nullptr);
    ~TfmNewInstallment() override;

    // Prepares the window for the client (who has an account).
    void SetupNewInstallment(int ClientID);
    // The total and the details; False after the message of the first rule
    // that fails.
    bool ValidateInstallmentInput();
    // Shows the sum of the grid's amounts in laTotal; True when it equals
    // the total as decimals. False when a cell is not a number.
    bool CheckPartsTotal();
    void bbInstallmentsClick();
    void bbApplyClick();

    int ClientID = 0;
    TClient* Client = nullptr;   // owned

    QLabel* Label1;
    QLabel* laClientName;
    QLineEdit* edTotalValue;
    QLabel* laCurrency;
    QSpinBox* seParts;
    QRadioButton* rbByMonths;
    QRadioButton* rbByDays;
    QGroupBox* gbDays;
    QSpinBox* seDays;
    QLabel* laDaysTitle;
    THejriDatePicker* deFromDate;
    QPushButton* bbInstallments;
    QTableWidget* StringGrid1;
    QLabel* laTotal;
    QLineEdit* edTitle;
    QPushButton* bbApply;
    QToolButton* SpeedButton1;

    // Grid columns.
    enum { colNumber = 0, colDate = 1, colAmount = 2, colComment = 3 };

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void buildWindow();
    void seDaysChange();
    void kindChange();
    void gridDoubleClick(int Row, int Column);
    bool hijri() const;
    QDateTime readDateCell(int Row) const;
};
