#pragma once

#include "EntryEditorDialog.h"
#include "TfmSelectEditor.h"
#include "WidgetDeclarations.h"

#include <QDateTime>
#include <QString>

class EntryGrid;

// The multi-line entry editor: any number of debit lines and credit lines in
// two grids. It also replaces an existing manual entry (modify: posted again
// under the same EntryID and voucher number) and starts a new entry from a
// copy of one (new from old), and saves and loads drafts (".mlt" files).
// One instance lives in fmMultiEntry from start-up until the program ends.
//
// Every caller runs Setup (the journal then LoadEntry) and shows it modally;
// it ends with OK only after an entry has been committed. When the user has
// no posting group, showing it ends with Cancel at once.
class TfmMultiEntry : public EntryEditorDialog
{
    Q_OBJECT
public:
    explicit TfmMultiEntry(QWidget* parent = nullptr);
    ~TfmMultiEntry() override;

    void Setup(const QString& Title, int CreditRootID, int DebitRootID, bool Modify, bool NewFromOld);
    // Fills the window from an existing entry.
    void LoadEntry(int EntryID);
    // The input rules in order, on the totals of the last UpdateTotals; the
    // first that fails is shown and gives False.
    bool Validate();
    void UpdateTotals();
    // Proposes the amount of a row whose account was chosen.
    void SuggestAmount(int Row, const QString& AccountText, EntryGrid* Grid);

    bool IsModify() const { return FModify; }
    int LoadedEntryID() const { return FEntryID; }

    QLabel* laTitle;
    QLabel* laDetails;
    QLineEdit* edDetails;
    QLabel* laGroupTitle;
    QComboBox* cbGroups;
    QLabel* laManualID;
    QLineEdit* edManualID;
    QCheckBox* cxAllDebit;
    QLineEdit* edDebitAccounts;
    QPushButton* bbBrowseDebitAccount;
    QPushButton* bbAddAllDebit;
    EntryGrid* sgDebit;
    QPushButton* bbNewDebitRow;
    QPushButton* bbDeleteDebit;
    QPushButton* bbSelDebitAccount;
    QLineEdit* edDebitTotal;
    QLabel* laCurrency;
    QCheckBox* cxAllCredit;
    QLineEdit* edCreditAccounts;
    QPushButton* bbBrowseCreditAccount;
    QPushButton* bbAddAllCredit;
    EntryGrid* sgCredit;
    QPushButton* bbAddRowCredit;
    QPushButton* bbDeleteCredit;
    QPushButton* bbSelCreditAccount;
    QLineEdit* edCreditTotal;
    QLabel* laCurrency2;
    QCheckBox* cxSuggest;
    QCheckBox* cxOldDate;
    THejriDatePicker* deFromDate;
    QComboBox* cbTime;
    QCheckBox* cxDocument;
    QPushButton* bbInsertEntry;
    QPushButton* bbSave;
    QPushButton* bbLoad;
    QPushButton* bbCancel;

    // Event handlers.
    void bbInsertEntryClick();
    void bbSaveClick();
    void bbLoadClick();
    void bbCancelClick();
    void bbBrowseDebitAccountClick();
    void bbBrowseCreditAccountClick();
    void bbAddAllDebitClick();
    void bbAddAllCreditClick();
    void bbNewDebitRowClick();
    void bbAddRowCreditClick();
    void bbDeleteDebitClick();
    void bbDeleteCreditClick();
    void bbSelDebitAccountClick();
    void bbSelCreditAccountClick();
    void cxAllDebitChange();
    void cxAllCreditChange();
    void cxOldDateChange();
    void edDetailsKeyUp();
    void edManualIDKeyUp();
    void sgDebitKeyUp(EntryGrid* Grid);
    void sgDebitEditingDone();
    void sgCreditEditingDone();
    void sgDebitPickListSelect(EntryGrid* Grid, const QString& Text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void browse(bool Credit);
    void addAll(bool Credit);
    void refreshTotal(EntryGrid* Grid);
    // The ".mlt" lines of the window, and a draft applied to it.
    QStringList draftLines();
    bool applyDraft(const QStringList& Lines, QString& Error);

    int FCreditRoot = -1;
    int FDebitRoot = -1;
    int FDebitBranch = -1;
    int FCreditBranch = -1;
    bool FModify = false;
    bool FNewFromOld = false;
    // The grids' totals in smallest units of the amount precision.
    qint64 FDebitSum = 0;
    qint64 FCreditSum = 0;
    int FEntryID = -1;
    int FNum = 0;
    // The accounts of the rows as the last Validate read them.
    QList<GridAccount> FDebitAccounts;
    QList<GridAccount> FCreditAccounts;
};

extern TfmMultiEntry* fmMultiEntry;
