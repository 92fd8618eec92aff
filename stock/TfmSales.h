#pragma once

#include "WidgetDeclarations.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

struct TStockBatch;

// A point-of-sale screen: the cashier builds a bill from product numbers
// with the keyboard, adjusts counts, discount and tax, and pays. Several
// screens may be open, each with its own bill; a screen in return mode takes
// back sold goods. Keys act as they are pressed while the product field or
// the bill grid has the focus. The window frees itself when closed.
class TfmSales : public QWidget
{
    Q_OBJECT
public:
    TfmSales(QWidget* AOwner, int ScreenNo, int StockID);
    ~TfmSales() override;

    // The bill grid's columns.
    enum Column {
        ColItemID = 0,
        ColUnitID,
        ColUnitName,
        ColPrice,
        ColCount,
        ColTotal,
        ColExpiry,
        ColumnCount
    };

    // Prepares the screen for a new bill; closes it when the user has no
    // group that may post.
    void Init(bool ReturnMode);
    // The key map; true for the keys the map marks as handled.
    bool SalesKeyDown(int Key);

    void bbAddProductClick();
    // The item code of the one item whose name or information holds Text,
    // the user's choice among several, put into the product field.
    bool SearchItems(const QString& Text);
    void SpeedButton1Click();
    // The line's total from its count and price; a count that is no number,
    // below zero or that would take the line or the bill with its tax to the
    // largest amount is refused with a message and the line keeps the count it
    // had (a line being added goes). False when refused.
    bool RecalcRow(int Row);
    void cxTaxClick();
    void EditCurrentCount(bool FromNumpad);
    void SetCurrentCount(const QString& Text);
    void StepCurrentCount(bool Up);
    void DeleteCurrentRow();
    void StringGrid1DblClick(int Row, int Column);
    void EditDiscount();
    void EditTargetTotal();
    void ShowDiscount();
    void ClearBill();
    void bbCancelClick();
    TfmSales* bbNewSalesClick();
    TfmSales* OpenReturnScreen();
    void ShowSalesCash();

    // F2: pays the bill and, once it is stored, prints its receipt and makes
    // room for the next bill (a screen above the first closes).
    void bbPaymentClick();
    // Stores the bill: the action, its rows and, with priced stock, its
    // entry, in one unit of work together with the undoing of a recalled
    // bill. True when the bill was stored; otherwise nothing of it remains.
    bool PaySales();
    // The checks of a bill before it is paid, with their messages.
    bool CheckBill();
    // F8: brings a paid sale bill back onto the screen to be paid anew.
    void LoadPreviousBill();
    // Undoes the recalled bill, re-read as it now stands, inside the
    // payment's unit of work (nothing is committed here): an earlier day's
    // bill is reversed and cancelled, the same day's is deleted. False when
    // the bill is no longer a paid sale or the undoing fails (the message
    // shown, the unit of work rolled back).
    bool UndoPreviousBill(TStockBatch& Batch);
    // F1: the receipt of the unpaid bill, stored nowhere.
    void PrintCurrentBill();
    // Before a recalled bill is paid again: says what becomes of the stored
    // bill (deleted with its entry the same day, cancelled and its entry
    // reversed on a later day) and asks whether to go on.
    bool ConfirmReplacingPreviousBill(const QDateTime& Now);

    // The bill's lines (the grid's rows after its title row): a count of 1
    // is an empty bill.
    int RowCount() const;
    // A cell by the bill's row numbering (1 is the first line).
    QString Cell(int Row, int Column) const;
    void SetCell(int Row, int Column, const QString& Text);
    // The Gregorian expiry date kept with a line; invalid when none.
    QDate ExpiryOf(int Row) const;
    void SetExpiry(int Row, const QDate& Date);
    // The grid's selected bill row (0 when none).
    int SelectedRow() const;
    void SelectRow(int Row);

    int ScreenNo = 1;
    int StockID = 0;
    int ActionID = 2;
    int BatchID = 0;
    int BillNo = 0;
    bool PreviousBill = false;
    int PrevBatchID = 0;
    int PrevEntryID = 0;
    QString PrevBillText;   // the recalled bill's number as the user asked for it
    QDateTime PrevBatchTime;
    double PrevPayed = 0;   // what the recalled bill took in: its net and its tax
    int CurrentRow = 0;
    double RealTotal = 0;
    double Discount = 0;
    double Net = 0;
    double TaxRate = 0;
    double Tax = 0;
    double Required = 0;
    double Payed = 0;
    int TaxAccountID = 0;
    int GroupID = -1;
    bool ReturnMode = false;

    QLabel* laTotal;
    QLabel* laRealTotal;
    QLabel* laDiscount;
    QLabel* laTaxLabel;
    QLabel* laTax;
    QLabel* laTaxPercent;
    QLabel* laPayed;
    QLabel* laRemaining;
    QLabel* laBillNum;
    QLabel* laCurrency;
    QLabel* laPreviousBill;
    QLabel* laWithdraw;
    QLineEdit* edItemCode;
    QPushButton* bbAddProduct;
    QToolButton* SpeedButton1;
    QCheckBox* cxTax;
    QTableWidget* StringGrid1;
    QToolButton* sbPrint;
    QPushButton* bbPayment;
    QToolButton* sbItemsNum;
    QToolButton* sbDeleteItem;
    QPushButton* bbNewSales;
    QToolButton* sbChangeTotal;
    QToolButton* sbChangeTotal1;
    QToolButton* sbWithdraw;
    QPushButton* bbCancel;
    QToolButton* sbClose;
    QTimer* Timer1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Timer1Timer();
    void AddFoundProduct(const QString& Code, bool MaySearch);
    void AfterGridKey(int Key, bool Handled);
    // Set while the program itself writes cells.
    bool m_filling = false;
};

// Sums the lines into RealTotal and works out the net, the tax and the
// amount due, exactly in smallest units; with ShowTotal the amount due is
// shown. RealTotal. The counts, the discount and the rate are taken only
// where the bill stays below the largest amount; should a figure be beyond
// it all the same, the fields and labels keep what they showed.
double CalcSalesTotals(TfmSales& Screen, bool ShowTotal);
// The discount in per cent that makes RealTotal come to Target.
double DiscountFromTotal(double Target, double RealTotal);
// Posts the lines and the title of the bill's entry: DueAccountID takes the
// amount due, NetAccountID the net, the tax account the tax while the tax box
// is ticked; a return turns every side over. Each line reads Title + Label +
// the bill number. Stops at the first line that cannot be posted (rolled
// back, the reason in the data module's LastError). No commit.
bool PostSalesEntry(TfmSales& Screen, const QString& Label, int NetAccountID, int DueAccountID,
                    const QString& Title, int& EntryID);
// The roll-paper receipt of the bill on the screen, printed when the
// settings say so and previewed with Preview. Paid -1 stands for the total.
void PrintSalesReceipt(TfmSales& Screen, int BillNo, bool Preview, double Paid);

// The point-of-sale screen opened last from the main window.
extern QPointer<TfmSales> fmSales;
