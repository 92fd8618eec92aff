#pragma once

#include "TGroup.h"
#include "TdmData.h"
#include "TdmStock.h"
#include "WidgetDeclarations.h"

#include <QDateTime>
#include <QDialog>
#include <optional>

// The stock action dialog: one supply, sale, return of sold goods,
// withdrawal or transfer on one store, with its item rows, prices, tax and
// the account on the other side of its entry. Confirming records the action,
// its movement rows, its document link, its journal entry and a transfer's
// receiving supply in one unit of work.
//
// The stock window makes a new one for every action, prepares it with
// InitBatchInsert and shows it modally; it frees itself when closed.
class TfmBatchInsert : public QDialog
{
    Q_OBJECT
public:
    explicit TfmBatchInsert(QWidget* parent = nullptr);
    ~TfmBatchInsert() override;

    // The grid's columns.
    enum Column { ColItemID, ColUnitID, ColName, ColPrice, ColCount, ColTotal, ColExpiry, ColumnCount };

    // Prepares a new window; False (after the groups warning) when the user
    // has no group that allows postings: the window is then not to be shown.
    bool InitBatchInsert(bool Priced);
    // The checks before recording; the first that fails is shown.
    bool ValidateBatch();
    // The total of one row (price times quantity, every digit of both,
    // rounded once), then the totals. A price or count that is no number,
    // below zero, or that takes the row or the action with a sale's tax to
    // the largest amount is refused with a message, and the row keeps what
    // it had (a row being added goes). False when refused.
    bool RecalcRow(int Row);
    // The sum of the row totals; with Show also the amount box, the tax and
    // the counterpart. A return's rows at the price the dialog gave them take
    // the tax their sale added, worked out on their sales prices as a sale
    // works it out and shared out over them, first. A row total that is no
    // figure (none is taken): the result is 0 and the amount box stays.
    double RecalcTotals(bool Show);
    // True when the trimmed text is not empty and holds only 0..9 and ".".
    static bool IsNumericText(const QString& Text);

    // The chosen kind; -1 when none.
    int ActionKind() const;
    // Adds the item of Code as a row (or one more of its unit); False when
    // it was not found.
    bool AddItemByCode(const QString& Code);

    // Recording (bbDoActionClick and its steps).
    bool CollectBatchParams(bool& DoPost, int& StockDebitAcc, int& StockCreditAcc, int& EntryID, int& DebitAccID,
                            int& CreditAccID, int& GroupID, int& DocumentID, QString& ExtraParam, int& ActionID);
    bool ComputeBatchAmounts(bool DoPost, int StockDebitAcc, int StockCreditAcc, int& EntryID, int& DebitAccID,
                             int& CreditAccID, double& Tax, double& Payed, int& StateID, int ActionID,
                             double& TotalCost);
    bool InsertBatchRows(int ActionID, int BatchID, const QDateTime& BatchTime);
    bool PostBatchEntry(int EntryID, int DebitAccID, int CreditAccID, int GroupID, int ActionID,
                        const QDateTime& BatchTime, double Tax, double Payed);
    // The supply that takes the transfer's goods into its target store, at
    // the transfer's time.
    bool TransferToStock(int TransferID, const QDateTime& BatchTime);

    // Event handlers.
    void bbAddProductClick();
    void edItemCodeKeyUp();
    void btBrowseClick();
    void StringGrid1DblClick();
    void StringGrid1KeyUp(int Key);
    void edTotalKeyUp();
    void cbActionTypeChange();
    void cbAccountingTypeChange();
    void bbSelectAccountClick();
    void edAccountClick();
    void cxTaxClick();
    void cxOldDateClick();
    void bbDoActionClick();
    void BitBtn2Click();

    // Texts of the checks and failures.
    static const QString NoStockText;
    static const QString NoKindText;
    static const QString NoTitleText;
    static const QString NoAmountText;
    static const QString NoRowsText;
    static const QString NegativeText;
    static const QString NoTargetText;
    static const QString SameTargetText;
    static const QString NoAccountText;
    static const QString NotFoundText;
    static const QString NoClientAccountText;
    static const QString NoDocumentText;
    static const QString FailureTitle;
    static const QString BadAmountText;
    static const QString BadRowText;
    static const QString ErrorText;
    // Asked before goods leave a store that holds fewer of them: the item,
    // the level and the quantity asked for, in base units.
    static const QString AboveLevelText;

    TStockIDs StockIDs;
    TIDs ActionIDs;
    bool Priced = true;
    float TaxRate = 0;            // percent in force: the settings' rate while cxTax is ticked
    double TaxAmount = 0;         // of the last calculation, at the amount precision
    double NetAmount = 0;
    double CounterpartAmount = 0;
    int TaxAccountID = 0;
    int AccountID = -1;
    bool SingleGroup = false;
    TGroups Groups;
    int GroupID = -1;

    QLabel* laGroupTitle;
    QComboBox* cbGroups;
    QLabel* laStock;
    QComboBox* cbStock;
    QLabel* laActionType;
    QComboBox* cbActionType;
    QLabel* laToStock;
    QComboBox* cbToStock;
    QCheckBox* cxDraftBill;
    QLabel* laTitle;
    QLineEdit* edTitle;
    QGroupBox* gbPrice;
    QLineEdit* edTotal;
    QLabel* laStaticTotal;
    QLabel* laUpper;
    QLabel* laLower;
    QLabel* laCurrency;
    QLabel* laCurrency2;
    QLabel* laTaxLabel;
    QLabel* laTax;
    QLabel* laTaxPercent;
    QGroupBox* gbAccount;
    QComboBox* cbAccountingType;
    QLineEdit* edAccount;
    QPushButton* bbSelectAccount;
    QGroupBox* GroupBox1;
    QLabel* laItemCode;
    QLineEdit* edItemCode;
    QPushButton* bbAddProduct;
    QPushButton* btBrowse;
    QTableWidget* StringGrid1;
    QCheckBox* cxTax;
    QCheckBox* cxDocument;
    QCheckBox* cxOldDate;
    THejriDatePicker* deFromDate;
    QComboBox* cbTime;
    QPushButton* bbDoAction;
    QPushButton* BitBtn2;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void buildWindow();
    void placeAmounts(bool AmountAbove);
    void showCounterpart(const QString& AmountText);
    void appendRow(int ItemID, int UnitID, const QString& UnitName, double UnitPrice, double SalesPrice,
                   bool HasExpiary, int DefaultExpiaryDays);
    // Writes the price by the kind of action (priceFor) into the row.
    void setRowPrice(int Row, double UnitPrice, double SalesPrice);
    double priceFor(double UnitPrice, double SalesPrice) const;
    QString cellText(int Row, int Col) const;
    void setCell(int Row, int Col, const QString& Text);
    // The expiry day kept in a row's expiry cell; none when it is empty.
    std::optional<QDate> rowExpiry(int Row) const;
    void setRowExpiry(int Row, const std::optional<QDate>& Day);
    void chooseExpiry(int Row);
    // The client picker; its client's account becomes the other side.
    void selectClient();
    void changeUnit(int Row);
    // The amounts of a typed or computed total at the amount precision.
    void splitTax(double Amount);
    // The rows checked for recording: a message and False for a row that
    // cannot be recorded.
    bool checkRows();
    // The sum of the row totals, Row's taken as RowTotal; nothing when one
    // is no figure.
    std::optional<qint64> gridUnits(int Row = -1, qint64 RowTotal = 0) const;
    // True when Total, with the tax a sale adds, stays below the largest
    // amount.
    bool heldWithTax(const std::optional<qint64>& Total) const;
    // The row's price, count and total as accepted, and back to them.
    void keepRow(int Row);
    void refuseRow(int Row, const QString& Refusal);
    // The totals of a return's rows at the price the dialog gave them.
    void shareReturnTax();
    // A return's rows at the price the dialog gave them, each with its net
    // (count × sales price) and the share of the tax that its total holds;
    // Row counted with the net Net when given. False when the shares cannot
    // be worked out.
    struct ReturnShares
    {
        QList<int> Rows;
        QList<qint64> Totals;
    };
    bool returnShares(ReturnShares& Shares, int Row = -1, std::optional<qint64> Net = std::nullopt) const;
    // True unless the action is a return whose rows at the given price,
    // with their share of the tax, take a row or the grid to the largest
    // amount or past it. Row is counted with RowTotal when it is not at the
    // given price, or as at the given price with the net Net when that is
    // given.
    bool returnHeld(int Row = -1, std::optional<qint64> RowTotal = std::nullopt,
                    std::optional<qint64> Net = std::nullopt) const;
    // For goods that leave the store: whether the user goes on when an item
    // is asked for beyond the store's level.
    bool confirmLevels();
    bool writeRows(int ActionID, int BatchID, const QDateTime& BatchTime);
    void failAction();
    void recordAction();
};

extern TfmBatchInsert* fmBatchInsert;
