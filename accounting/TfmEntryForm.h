#pragma once

#include "DoubleEntryDialog.h"
#include "TdmData.h"
#include "WidgetDeclarations.h"

#include <QString>

// The double-entry dialog of an entry template: one debit and one credit line
// of the same amount, each account chosen from the template's account and
// the accounts below it.
// One instance lives in fmEntryForm from start-up until the program ends.
//
// The opener fills the two account lists (LoadTemplateAccounts), sets the
// caption and default details, runs Setup and shows the dialog modally; it
// ends with OK only after the entry has been posted and committed. When the
// user has no posting group, showing it ends with Cancel at once.
class TfmEntryForm : public DoubleEntryDialog
{
    Q_OBJECT
public:
    explicit TfmEntryForm(QWidget* parent = nullptr);
    ~TfmEntryForm() override;

    // Each list holds the side's template account and every enabled account
    // below it that the user may see, in code order, with the template's own
    // account selected.
    void LoadTemplateAccounts(int CreditAccID, int DebitAccID);
    void Setup(const QString& Title, int CreditAccID, int DebitAccID);
    bool Validate() override;

    QLabel* laTitle;
    QPushButton* bbDebit;
    QPushButton* bbCredit;

    // The ids of the list rows (one per row).
    TAccountIDs DebitIDs;
    TAccountIDs CreditIDs;

    // Event handlers.
    void bbOkClick() override;
    void bbDebitClick();
    void bbCreditClick();
    void edValueKeyUp() override;

private:
    void buildWindow();
    void pick(bool Credit);
    int selectedID(const QComboBox* Combo, const TAccountIDs& IDs) const;

    int FCreditAccID = -1;
    int FDebitAccID = -1;
};

extern TfmEntryForm* fmEntryForm;
