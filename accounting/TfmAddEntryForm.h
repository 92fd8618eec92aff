#pragma once

#include "WidgetDeclarations.h"

#include <QDialog>
#include <QList>
#include <QString>

// One entry template: its title, debit and credit accounts (or branches),
// default details, editor and group.
// One instance lives in fmAddEntryForm from start-up until the program ends.
//
// Open prepares it for a new template or for the one with FormID; the list of
// templates shows it modally and, on OK, stores what it holds.
class TfmAddEntryForm : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAddEntryForm(QWidget* parent = nullptr);
    ~TfmAddEntryForm() override;

    // A new template keeps the two account captions of the last use.
    // Database errors pass to the caller.
    void Open(bool IsNew, int FormID);
    // The logged-in user's groups, by GroupID; the only one is selected.
    void FillGroups();
    bool Validate();

    bool IsNew = true;
    int FormID = 0;
    QList<int> GroupIDs;   // the GroupID of each line of cbGroup
    // Set at confirmation: the accounts of the captions (-1 for none) and the
    // chosen group.
    int DebitAccID = -1;
    int CreditAccID = -1;
    int GroupID = -1;

    QLabel* laTitle;
    QLineEdit* edTitle;
    QLineEdit* edDebit;
    QPushButton* bbSelDebitAcc;
    QLineEdit* edCredit;
    QPushButton* bbSelCreditAcc;
    QLineEdit* edDetails;
    QComboBox* cbEntryType;
    QComboBox* cbGroup;
    QPushButton* bbAdd;
    QPushButton* bbCancel;

    // Event handlers.
    void bbAddClick();
    void bbSelDebitAccClick(QPushButton* Sender);
    void bbCancelClick();
};

extern TfmAddEntryForm* fmAddEntryForm;
