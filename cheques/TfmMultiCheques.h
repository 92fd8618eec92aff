#pragma once

#include "TCheque.h"
#include "TGroup.h"
#include "TdmData.h"
#include "WidgetDeclarations.h"

#include <QDate>
#include <QWidget>

#include <memory>

class TfmBankBalances;

// Many cheques of one type typed into a grid and inserted together: every
// row becomes a cheque with its history row and, unless local, its insertion
// entry, all in one unit of work of the shared transaction that is committed
// once at the end or rolled back as a whole. The cheques window places it
// over itself; it frees itself when closed.
class TfmMultiCheques : public QWidget
{
    Q_OBJECT
public:
    explicit TfmMultiCheques(QWidget* parent = nullptr);
    ~TfmMultiCheques() override;

    // Grid columns.
    enum Column {
        ColNum = 0, ColBank, ColBankName, ColAccountNo, ColTitle, ColValue, ColDate, ColAccount, ColDetails,
        ColumnCount
    };

    static const QString IncompleteText;
    static const QString ConfirmText;
    static const QString NoBookNumberText;
    static const QString NoAccountText;

    // Fills the bank lists, makes the cheque store, empties the grid and
    // chooses the group; shows the window and returns True, or False (after
    // the group warning) when the user has no group that allows postings.
    bool Prepare();

    // Operations.
    void UpdateTotals();                 // sets laCount and laTotal
    // The same; Report false (while the rows are typed) shows no error and
    // a total that cannot be read yet as "-".
    void ShowTotals(bool Report);
    // Enter was pressed in the editor of cell (Row, Col), whose text is now
    // in the cell: it acts as Enter in the grid.
    void EnterInCell(int Row, int Col);
    bool ReadTotals(int& Count, qint64& Units);
    void CheckBalances();
    bool ValidateRows();
    bool CheckAccounts();
    bool InsertCheques();
    void PickDate();
    void PickAccount();
    int NextBookChequeNo(int BankID);
    int MaxGridChequeNo(int BankID);
    // The BankID of a row: for incoming cheques the receiving bank of cbBank,
    // otherwise the bank named in column 1; -1 when it cannot be determined.
    int GetRowBank(int Row);
    qint64 GetBankRowsTotal(int BankID);
    bool IsRowEmpty(int Row) const;
    bool IsRowComplete(int Row) const;
    QString DateText(const QDate& Date) const;
    // The date of a text of column 6 (day, month and year as typed); False
    // when it is no date.
    bool ReadDate(const QString& Text, QDate& Date) const;
    // The calendar of the settings is the Hijri one.
    bool isHijri() const;
    QString CellText(int Row, int Col) const;
    void SetCellText(int Row, int Col, const QString& Text);

    // Event handlers.
    void cbDirectionChange();
    // Enter in the grid, acting on its press.
    void sgChequesKeyDown();
    void sgChequesPickListSelect(int Row);
    void sgChequesMouseUp();
    void sgChequesDblClick();
    void bbOkClick();
    void bbAddRowCreditClick();
    void bbDeleteCreditClick();
    void bbCancelClick();
    void bbInsertMultiCheques1Click();

    TCheque* Cheque = nullptr;        // owned
    TIDs BankIDs;
    QStringList BankNames;            // the pick list, index for index with BankIDs
    TChequeDirection Direction = TChequeDirection::cdOutgoing;
    bool SingleGroup = false;
    TGroups Groups;
    int GroupID = -1;

    QLabel* laTitle;
    QToolButton* SpeedButton1;
    QLabel* laChequeType;
    QComboBox* cbDirection;
    QLabel* laReceiveIn;
    QComboBox* cbBank;
    QLabel* laChequeType1;
    QLineEdit* edTitle;
    QLabel* laGroupTitle;
    QComboBox* cbGroups;
    QLabel* laBalanceWarning;
    QPushButton* bbInsertMultiCheques1;
    QTableWidget* sgCheques;
    QPushButton* bbAddRowCredit;
    QPushButton* bbDeleteCredit;
    QLabel* laCountTitle;
    QLabel* laCount;
    QLabel* laTotalTitle;
    QLabel* laTotal;
    QPushButton* bbOk;
    QPushButton* bbCancel;

signals:
    // The window is closing: by its buttons, or once its cheques are in.
    void closed();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void buildWindow();
    void addRow();
    bool isIncoming() const { return Direction == TChequeDirection::cdIncoming; }
    bool isLocal() const { return Direction == TChequeDirection::cdLocalOutgoing; }
    void moveTo(int Row, int Col);
    void fail(const QString& Detail);
    bool insertRows();
    bool readTotals(int& Count, qint64& Units, bool Report);
    bool filling = false;
    // The bank balances report when the window stands on its own.
    std::unique_ptr<TfmBankBalances> ownBalances;
};
