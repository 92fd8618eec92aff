#pragma once

#include "EntryEditorDialog.h"
#include "TfmSelectEditor.h"
#include "WidgetDeclarations.h"

#include <QString>

class EntryGrid;

// The vertical entry editor: one grid whose rows are the lines of the entry,
// each with a debit amount, a credit amount, an account and details. Like the
// multi-line editor it also replaces an existing manual entry and starts a
// new entry from a copy of one, and it saves and loads drafts (".vlt").
//
// A new window is made for every use (fmVerticalEntry names the last one) and
// frees itself when it closes. The caller runs Setup (the journal then
// LoadEntry) and shows it modally; it ends with OK only after an entry has
// been committed. When the user has no posting group, showing it ends with
// Cancel at once.
class TfmVerticalEntry : public EntryEditorDialog
{
    Q_OBJECT
public:
    explicit TfmVerticalEntry(QWidget* parent = nullptr);
    ~TfmVerticalEntry() override;

    void Setup(bool NewFromOld, int CreditRootID, int DebitRootID);
    void LoadEntry(int EntryID);
    // The input rules in order, on the totals of the last UpdateTotals; the
    // first that fails is shown and gives False.
    bool Validate();
    // The totals, and the account column's pick list for the side of the
    // current row.
    void UpdateTotals();
    // The account of the row's account cell (-1 for an empty, unknown or
    // hidden one).
    int RowAccountID(int Row);

    void done(int Result) override;

    bool IsModify() const { return FModify; }

    QLabel* laTitle;
    QLabel* laDetails;
    QLineEdit* edDetails;
    QLabel* laGroupTitle;
    QComboBox* cbGroups;
    QLabel* laManualID;
    QLineEdit* edManualID;
    EntryGrid* sgEntry;
    QLineEdit* edDebitTotal;
    QLineEdit* edCreditTotal;
    QLabel* laCurrency;
    QCheckBox* cxAllDebit;
    QLineEdit* edDebitAccounts;
    QPushButton* bbBrowseDebitAccount;
    QCheckBox* cxAllCredit;
    QLineEdit* edCreditAccounts;
    QPushButton* bbBrowseCreditAccount;
    QPushButton* bbNewRow;
    QPushButton* bbDeleteDebit;
    QPushButton* bbSelDebitAccount;
    QCheckBox* cxDocument;
    QPushButton* bbSelDocument;
    QLabel* laDocument;
    QLabel* laDocumentTitle;
    QLineEdit* edDocumentTitle;
    QCheckBox* cxOldDate;
    THejriDatePicker* deFromDate;
    QComboBox* cbTime;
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
    void bbNewRowClick();
    void bbDeleteDebitClick();
    void bbSelDebitAccountClick();
    void bbSelDocumentClick();
    void cxAllDebitChange();
    void cxAllCreditChange();
    void cxDocumentChange();
    void cxOldDateClick();
    void edDetailsKeyUp();
    void sgEntryKeyUp();
    void FormClose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void refusedToShow() override;

private:
    void buildWindow();
    void browse(bool Credit);
    QStringList draftLines();
    bool applyDraft(const QStringList& Lines, QString& Error);

    bool FNewFromOld = false;
    bool FModify = false;
    int FEntryID = -1;
    int FNum = 0;
    int FDebitBranch = -1;
    int FCreditBranch = -1;
    // The grid's totals in smallest units of the amount precision.
    qint64 FDebitSum = 0;
    qint64 FCreditSum = 0;
    QString FDocumentFileName;
    // The accounts of the rows as the last Validate read them.
    QList<GridAccount> FAccounts;
};

extern TfmVerticalEntry* fmVerticalEntry;
