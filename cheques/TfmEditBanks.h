#pragma once

#include "WidgetDeclarations.h"

#include <QWidget>

class TCheque;
class TGroup;

// The banks editor: the banks the user's groups may see, with their bank
// account and ledger account, and the buttons that add, change and delete a
// bank and open a bank's cheque books. The cheques window places a new one
// on its settings page; it frees itself when closed. The instance that
// start-up makes in fmEditBanks is never shown.
class TfmEditBanks : public QWidget
{
    Q_OBJECT
public:
    explicit TfmEditBanks(QWidget* parent = nullptr);
    ~TfmEditBanks() override;

    enum Column { ColID = 0, ColName, ColAccountNo, ColAccount, ColGroup, ColumnCount };

    static const QString AllGroupsText;
    static const QString DeleteFailedTitle;
    static const QString ChequesReferText;

    TGroup* Group = nullptr;     // owned
    TCheque* Cheque = nullptr;   // owned

    QLabel* laTitle;
    QPushButton* bbNew;
    QPushButton* bbUpdate;
    QPushButton* bbDelete;
    QPushButton* bbBooks;
    QPushButton* BitBtn3;
    QToolButton* SpeedButton1;
    QTableWidget* sgBanks;

    // Makes the stores and lists the banks.
    void Prepare();
    void LoadBanks();

    void sgBanksClick();
    void bbNewClick();
    void bbUpdateClick();
    void bbDeleteClick();
    void bbBooksClick();
    void FormClose();

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    // The BankID of the selected data row; 0 when none.
    int selectedBankID() const;
};

extern TfmEditBanks* fmEditBanks;
