/*
 * Runs a point-of-sale window: product codes and keys become the lines of a bill, which is
 * totalled, stored, posted and printed when it is paid. The grid holds the bill itself, as plain
 * text; RecalcRow accepts a line's count and writes its total, and CalcSalesTotals derives the
 * bill's figures from those totals. figuresOf tries a change before it is taken, so the bill stays
 * under the largest amount. Init has to run before a screen is used, since it sets the group, the
 * tax rate and the mode. PaySales gathers the user's answers first and then writes within one unit
 * of work.
 */
#include "TfmSales.h"

#include "AmountWidth.h"
#include "ContentRoom.h"
#include "ErrorText.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "Money.h"
#include "MoneyProduct.h"
#include "NumberRefusal.h"
#include "NumberText.h"
#include "PostingAccounts.h"
#include "PostingOptions.h"
#include "Prompts.h"
#include "ReadingOrder.h"
#include "SaleAmounts.h"
#include "RightCheck.h"
#include "ShownTextDelegate.h"
#include "TGroup.h"
#include "TSecurityClass.h"
#include "TTrans.h"
#include "TdmData.h"
#include "TdmStock.h"
#include "TfmConfig.h"
#include "TfmMain.h"
#include "TfmReceipt.h"
#include "TfmSalesCash.h"
#include "TfmSalesCashReport.h"
#include "TfmSelectExpiary.h"
#include "TfmSelectItem.h"
#include "TfmViewItems.h"
#include "UsageReport.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString DesignedCaption = QStringLiteral("شاشة المبيعات");
const QString NotFoundText = QStringLiteral("رقم الُمنتج غير موجود");
const QString BillCaption = QStringLiteral("الفاتورة");
const QString ClearQuestion = QStringLiteral("سوف يتم مسح المحتويات الحالية، هل أنت متأكد");
const QString PaidCaption = QStringLiteral("المدفوع");
const QString PaidPrompt = QStringLiteral("المبلغ المدفوع");
const QString SaleTitle = QStringLiteral("مبيعات مباشرة");
const QString SaleLabel = QStringLiteral("، فاتورة # ");
const QString ReturnTitle = QStringLiteral("ارجاع مبيعات");
const QString ReturnLabel = QStringLiteral(", ايصال # ");
const QString SalesModule = QStringLiteral("sales");
const QString EntryErrorTitle = QStringLiteral("خطأ أثناء إدراج القيد المحاسبي");
// What a failure of the bill's own rows is shown under (the engine's text is
// its detail).
const QString BillErrorTitle = QStringLiteral("حدث خطأ أثناء حفظ الفاتورة");
const QString BillNotReachedText = QStringLiteral("تعذر الوصول للفاتورة رقم ");
const QString NotASaleText = QStringLiteral("هذه الفاتورة ليست فاتورة مبيعات");
const QString NotPaidText = QStringLiteral("هذه الفاتورة ملغية أو غير مدفوعة");
const QString NoSalesStoreText =
    QStringLiteral("رقم مخزن البيع المباشر %1 المحدد في إعدادات النظام، صفحة المخازن، لا يطابق مخزناً موجوداً");

// A plain decimal number, as the grid and the input boxes write them, with
// every digit it has.
QString plain(double Value)
{
    return SaleAmounts::CellText(Value);
}

// The count a line was last accepted with: a count typed that cannot stand
// gives way to it.
constexpr int KeptCountRole = Qt::UserRole + 1;

// A cell's text read as a number (written the Arabic way too); false when it
// is none.
bool readNumber(const QString& Text, double& Value)
{
    return TryStrToFloat(ArabicDigitsToLatin(Text).trimmed(), Value);
}

// The captions of the number fields, as the screen shows them.
const QString CountField = QStringLiteral("العدد");
const QString NegativeCountText = QStringLiteral("لا بد أن يكون العدد صفراً أو أكثر");
const QString PriceField = QStringLiteral("السعر");
const QString TotalField = QStringLiteral("السعر الكلي");
const QString DiscountField = QStringLiteral("نسبة التخفيض");
const QString BillValueField = QStringLiteral("قيمة الفاتورة");

// A grid cell's or an input box's text that is no number: said in a message
// that names the field.
void notANumber(QWidget* Screen, const QString& Field, const QString& Text)
{
    RefuseNotANumber(Screen, Field, Text);
}

// The two escapes are Unicode's left-to-right isolate and its end mark: they keep the date's parts
// in order inside the right-to-left sentence.
const QString BadExpiryText = QStringLiteral("تاريخ اﻹنتهاء غير صالح: \u2066%1\u2069");

// Whatever the unit of work of a bill has written goes.
void rollBack()
{
    dmData->SQLTransaction1->rollbackQuietly();
}

bool pricedStock()
{
    return fmMain && fmMain->PricedStock;
}

// Money is added and subtracted as whole smallest units, so that binary fractions cannot creep
// into a sum; with two decimals 12.34 is 1234 units. amount() is the way back and reads the same
// decimals setting.
qint64 unitsOf(double Amount)
{
    return Money::StoredUnits(Amount, PostingAmountDecimals());
}

double amount(qint64 Units)
{
    return Money::UnitsToAmount(Units, PostingAmountDecimals());
}

// The figures of a bill in exact units.
struct Figures
{
    // Real is the sum of the line totals, Net that sum less the discount, Tax the tax on Net, and
    // Required is Net plus Tax. Lines of 200.00 with 10 % off and 5 % tax give 20000, 18000, 900
    // and 18900 units at two decimals.
    qint64 Real = 0;
    qint64 Net = 0;
    qint64 Tax = 0;
    qint64 Required = 0;
};

// The bill's figures from its lines' totals, each rounded once: the net (the
// lines' sum less the discount), then the tax on the net (the rate as the
// settings keep it, a float). A line Row may be given with the total it
// would have (RowTotal). Nothing when a line holds no total or a figure
// would reach the largest amount.
std::optional<Figures> figuresOf(const TfmSales& Screen, double Discount, double TaxRate, int Row = 0,
                                 qint64 RowTotal = 0)
{
    qint64 sum = 0;
    for (int row = 1; row < Screen.RowCount(); ++row) {
        // RowTotal stands in for the cell of line Row, so a caller can test a total before writing
        // it. Lines count from 1, so the default Row of 0 matches none and the cells are read as
        // they are.
        const std::optional<qint64> total =
            row == Row ? std::optional<qint64>(RowTotal) : SaleAmounts::CellUnits(Screen.Cell(row, TfmSales::ColTotal));
        // A line whose total is still blank ends the sum here, as does a sum too large for 64
        // bits, which the builtin reports instead of wrapping round.
        if (!SaleAmounts::Held(total) || __builtin_add_overflow(sum, *total, &sum))
            return std::nullopt;
    }
    const std::optional<qint64> net = SaleAmounts::Held(sum) ? Money::LessPercentUnits(sum, Discount) : std::nullopt;
    const std::optional<qint64> tax =
        SaleAmounts::Held(net) ? Money::PercentOfUnits(*net, TaxRate, Money::FloatDigits) : std::nullopt;
    // A net that could not be held has already left the tax empty, so this test covers both before
    // either is dereferenced.
    if (!SaleAmounts::Held(tax) || !SaleAmounts::Held(*net + *tax))
        return std::nullopt;
    return Figures{sum, *net, *tax, *net + *tax};
}

void refuseLimit(QWidget* Screen)
{
    prompts().message(Screen, QString(), SaleAmounts::LimitText(), Prompts::Icon::Warning);
}

// The button takes no focus, so a click leaves the cursor in the product field and the next code
// typed lands there.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const QString& hint = QString())
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QPushButton* pushButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    // Plain text shows the label as written: the key hint "<-" or a caption from the settings is
    // not tried as markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

// The window deletes itself when it is closed; a QPointer turns null at that moment where a plain
// pointer would dangle.
QPointer<TfmSales> fmSales;

// The percentage that brings RealTotal down to Target: 200 to 180 gives 10, and a target of 220
// gives -10, a surcharge. RealTotal must not be zero; both callers test for that before they call.
double DiscountFromTotal(double Target, double RealTotal)
{
    return (RealTotal - Target) * 100.0 / RealTotal;
}

// Brings the public figures and their labels into line with the total cells, so it has to follow a
// change of a line, the discount or the tax rate. ShowTotal false leaves the large amount on the
// screen alone while the fields are still renewed. When the figures cannot be had, fields and
// labels keep their former values; PaySales therefore asks figuresOf itself before it relies on
// them.
double CalcSalesTotals(TfmSales& Screen, bool ShowTotal)
{
    // Every line's count, the discount and the rate were taken only where
    // the bill stays below the largest amount: the figures are there.
    const std::optional<Figures> f = figuresOf(Screen, Screen.Discount, Screen.TaxRate);
    if (!f)
        return Screen.RealTotal;
    const int decimals = PostingAmountDecimals();
    Screen.RealTotal = amount(f->Real);
    Screen.laRealTotal->setText(Money::FormatAmountUnits(f->Real, decimals).trimmed());
    Screen.Net = amount(f->Net);
    Screen.Tax = amount(f->Tax);
    Screen.Required = amount(f->Required);
    if (ShowTotal)
        Screen.laTotal->setText(Money::FormatAmountUnits(f->Required, decimals));
    return Screen.RealTotal;
}

TfmSales::TfmSales(QWidget* AOwner, int ScreenNo_, int StockID_)
    : QWidget(AOwner, Qt::Window), ScreenNo(ScreenNo_), StockID(StockID_)
{
    setObjectName(QStringLiteral("fmSales"));
    // Screens opened from another screen have no parent to free them, so closing does it. A plain
    // pointer to one is not to be used after its close.
    setAttribute(Qt::WA_DeleteOnClose);
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(ScreenNo > 1 ? QStringLiteral("شاشة المبيعات # ") + QString::number(ScreenNo) : DesignedCaption);

    auto* outer = new QVBoxLayout(this);

    // The amount due, large, with the banners and the last bill.
    auto* top = new QHBoxLayout;
    laTotal = label(this, "laTotal", QStringLiteral("0"));
    QFont big = laTotal->font();
    big.setPointSize(28);
    big.setBold(true);
    laTotal->setFont(big);
    laCurrency = label(this, "laCurrency", QString());
    laPreviousBill = label(this, "laPreviousBill", QStringLiteral("فاتورة سابقة"));
    laWithdraw = label(this, "laWithdraw", QStringLiteral("مرتجع مبيعات"));
    for (QLabel* banner : {laPreviousBill, laWithdraw}) {
        banner->setStyleSheet(QStringLiteral("background-color: yellow; padding: 4px;"));
        banner->hide();
    }
    laBillNum = label(this, "laBillNum", QString());
    top->addWidget(laTotal);
    top->addWidget(laCurrency);
    top->addStretch();
    top->addWidget(laPreviousBill);
    top->addWidget(laWithdraw);
    top->addWidget(label(this, "lbBillNum", QStringLiteral("رقم آخر فاتورة")));
    top->addWidget(laBillNum);
    outer->addLayout(top);

    // The figures of the bill.
    auto* figures = new QHBoxLayout;
    laRealTotal = label(this, "laRealTotal", QStringLiteral("0"));
    laDiscount = label(this, "laDiscount", QStringLiteral("0"));
    laTaxLabel = label(this, "laTaxLabel", QStringLiteral("الضريبة"));
    laTax = label(this, "laTax", QString());
    laTaxPercent = label(this, "laTaxPercent", QStringLiteral("%"));
    laPayed = label(this, "laPayed", QStringLiteral("0"));
    laRemaining = label(this, "laRemaining", QStringLiteral("0"));
    // The figures read left to right: a remainder below zero is "-5.00".
    for (QLabel* figure : {laTotal, laRealTotal, laDiscount, laPayed, laRemaining})
        ReadLeftToRight(figure);
    figures->addWidget(label(this, "lbRealTotal", QStringLiteral("المجموع")));
    figures->addWidget(laRealTotal);
    figures->addWidget(label(this, "lbDiscount", QStringLiteral("التخفيض")));
    figures->addWidget(laDiscount);
    figures->addWidget(label(this, "lbDiscountPercent", QStringLiteral("%")));
    figures->addWidget(laTaxLabel);
    figures->addWidget(laTax);
    figures->addWidget(laTaxPercent);
    figures->addWidget(label(this, "lbPayed", QStringLiteral("المدفوع")));
    figures->addWidget(laPayed);
    figures->addWidget(label(this, "lbRemaining", QStringLiteral("المتبقي")));
    figures->addWidget(laRemaining);
    figures->addStretch();
    outer->addLayout(figures);

    // The product field.
    auto* entry = new QHBoxLayout;
    entry->addWidget(label(this, "lbItemCode", QStringLiteral("رقم المنتج")));
    edItemCode = new QLineEdit(this);
    edItemCode->setObjectName(QStringLiteral("edItemCode"));
    entry->addWidget(edItemCode, 1);
    bbAddProduct = pushButton(this, "bbAddProduct", QStringLiteral("إضافة"));
    entry->addWidget(bbAddProduct);
    SpeedButton1 = toolButton(this, "SpeedButton1", QStringLiteral("..."));
    entry->addWidget(SpeedButton1);
    cxTax = new QCheckBox(QStringLiteral("ضريبة المبيعات"), this);
    cxTax->setObjectName(QStringLiteral("cxTax"));
    cxTax->setFocusPolicy(Qt::NoFocus);
    entry->addWidget(cxTax);
    outer->addLayout(entry);

    // The hints of the keys that have no button.
    auto* hints = new QHBoxLayout;
    const QList<QPair<QString, QString>> keys = {
        {QStringLiteral("F5"), QStringLiteral("شاشة")},    {QStringLiteral("F6"), QStringLiteral("التخفيض")},
        {QStringLiteral("F12"), QStringLiteral("تهيئة")},  {QStringLiteral("F11"), QStringLiteral("تقرير")},
        {QStringLiteral("->"), QStringLiteral("زيادة عدد")}, {QStringLiteral("<-"), QStringLiteral("تقليل عدد")}};
    // Each key stands close beside its hint and well apart from the next
    // pair, so that "->" reads with "زيادة عدد" (Right adds one) and "<-"
    // with "تقليل عدد", not with the hint that happens to stand beside it.
    hints->setSpacing(0);
    for (const auto& k : keys) {
        auto* pair = new QHBoxLayout;
        pair->setSpacing(4);
        pair->addWidget(label(this, "", k.first));
        pair->addWidget(label(this, "", k.second));
        hints->addLayout(pair);
        hints->addSpacing(24);
    }
    hints->addStretch();
    outer->addLayout(hints);

    StringGrid1 = new QTableWidget(0, ColumnCount, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("رقم الصنف"), QStringLiteral("رقم الوحدة"),
                                            QStringLiteral("إسم الصنف"), QStringLiteral("السعر"),
                                            QStringLiteral("العدد"), QStringLiteral("السعر الكلي"),
                                            QStringLiteral("تاريخ الإنتهاء")});
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                 | QAbstractItemView::AnyKeyPressed);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The cells keep the plain numbers the screen reads; they show formatted.
    ShowAmounts(StringGrid1, {ColPrice, ColTotal});
    ShowQuantities(StringGrid1, {ColCount});
    StringGrid1->setColumnWidth(ColItemID, 100);
    // The unit's id is hidden but identifies the line: a product added again is matched by it, and
    // payment books the stock under it.
    StringGrid1->setColumnHidden(ColUnitID, true);
    StringGrid1->setColumnWidth(ColUnitName, 200);
    StringGrid1->setColumnWidth(ColTotal, 120);
    StringGrid1->setColumnWidth(ColExpiry, 130);
    AmountColumns(StringGrid1, {ColPrice, ColTotal});
    // The screen opens wide enough for every column of the bill.
    ShowColumnsWhole(StringGrid1, 0);
    outer->addWidget(StringGrid1, 1);

    auto* buttons = new QHBoxLayout;
    sbPrint = toolButton(this, "sbPrint", QStringLiteral("F1 طباعة"));
    bbPayment = pushButton(this, "bbPayment", QStringLiteral("F2 سداد"));
    sbItemsNum = toolButton(this, "sbItemsNum", QStringLiteral("F3 عدد"), QStringLiteral("إدخال عدد الصنف الحالي"));
    sbDeleteItem = toolButton(this, "sbDeleteItem", QStringLiteral("F4 حذف"), QStringLiteral("حذف الصنف الحالي"));
    bbNewSales = pushButton(this, "bbNewSales", QStringLiteral("شاشة مبيعات أخرى"));
    sbChangeTotal = toolButton(this, "sbChangeTotal", QStringLiteral("F7 المطلوب"), QStringLiteral("تخفيض قيمة المطلوب"));
    sbChangeTotal1 = toolButton(this, "sbChangeTotal1", QStringLiteral("F8 فاتورة سابقة"));
    sbWithdraw = toolButton(this, "sbWithdraw", QStringLiteral("F9 مرتجع"));
    bbCancel = pushButton(this, "bbCancel", QStringLiteral("إلغاء"));
    sbClose = toolButton(this, "sbClose", QStringLiteral("X"), QStringLiteral("إغلاق"));
    for (QWidget* w : std::initializer_list<QWidget*>{sbPrint, bbPayment, sbItemsNum, sbDeleteItem, bbNewSales,
                                                      sbChangeTotal, sbChangeTotal1, sbWithdraw, bbCancel, sbClose})
        buttons->addWidget(w);
    outer->addLayout(buttons);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Started by Init on a visible screen: ten seconds after a bill was reset, Timer1Timer zeroes
    // the figures still on show, unless a new line has come in by then.
    Timer1->setInterval(10000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TfmSales::Timer1Timer);

    connect(bbAddProduct, &QPushButton::clicked, this, &TfmSales::bbAddProductClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfmSales::SpeedButton1Click);
    // The product field acts on the keys of its key map alone: the item
    // browser opens from its button only, not by the pickers' key.
    connect(cxTax, &QCheckBox::clicked, this, &TfmSales::cxTaxClick);
    connect(sbItemsNum, &QToolButton::clicked, this, [this] { EditCurrentCount(false); });
    connect(sbDeleteItem, &QToolButton::clicked, this, &TfmSales::DeleteCurrentRow);
    connect(bbNewSales, &QPushButton::clicked, this, &TfmSales::bbNewSalesClick);
    connect(sbChangeTotal, &QToolButton::clicked, this, &TfmSales::EditTargetTotal);
    connect(sbWithdraw, &QToolButton::clicked, this, &TfmSales::OpenReturnScreen);
    connect(bbCancel, &QPushButton::clicked, this, &TfmSales::bbCancelClick);
    connect(sbClose, &QToolButton::clicked, this, &QWidget::close);
    // Escape does what the cancel button does: it empties the bill without a question and closes a
    // second or later screen.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &TfmSales::bbCancelClick);
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { StringGrid1DblClick(row + 1, column); });
    // A count typed into its cell: the line follows it.
    connect(StringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Writes made by the program set m_filling. Without this test RecalcRow, which itself
        // writes to the count's cell, would be called again from its own change. A count that was
        // blanked out is passed over and leaves the line's total as it was.
        if (m_filling || item->column() != ColCount || item->text().trimmed().isEmpty())
            return;
        RecalcRow(item->row() + 1);
    });
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        // An emptied grid reports row -1, which is ignored here; Init, DeleteCurrentRow and
        // RecalcRow set CurrentRow themselves after they remove lines.
        if (row >= 0)
            CurrentRow = row + 1;
    });

    connect(sbPrint, &QToolButton::clicked, this, &TfmSales::PrintCurrentBill);
    connect(bbPayment, &QPushButton::clicked, this, &TfmSales::bbPaymentClick);
    connect(sbChangeTotal1, &QToolButton::clicked, this, &TfmSales::LoadPreviousBill);

    edItemCode->installEventFilter(this);
    StringGrid1->installEventFilter(this);
}

TfmSales::~TfmSales() = default;

// Rows are counted with the header as row 0, so the lines run from 1 to RowCount() - 1 and an
// empty bill has a RowCount of 1. The table widget counts from 0 without its header, hence the - 1
// and + 1 wherever a row passes between the two.
int TfmSales::RowCount() const
{
    return StringGrid1->rowCount() + 1;
}

// A cell that was not written yet, or a row outside the table, reads as an empty text.
QString TfmSales::Cell(int Row, int Column) const
{
    const QTableWidgetItem* item = StringGrid1->item(Row - 1, Column);
    return item ? item->text() : QString();
}

// Writes a cell without setting off the recalculation that a typed count does, so a caller that
// changes a count or a price has to see to the line's total itself. The cell's item is made on its
// first write, and the count is the one column left open to typing.
void TfmSales::SetCell(int Row, int Column, const QString& Text)
{
    const QScopedValueRollback<bool> filling(m_filling, true);
    QTableWidgetItem* item = StringGrid1->item(Row - 1, Column);
    if (!item) {
        item = new QTableWidgetItem;
        if (Column != ColCount)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        StringGrid1->setItem(Row - 1, Column, item);
    }
    item->setText(Text);
}

QDate TfmSales::ExpiryOf(int Row) const
{
    const QTableWidgetItem* item = StringGrid1->item(Row - 1, ColExpiry);
    return item ? item->data(Qt::UserRole).toDate() : QDate();
}

// The date itself is kept beside the text, under Qt::UserRole, and ExpiryOf reads it from there
// without parsing the cell. SetCell comes first because it creates the item that setData needs. An
// invalid date blanks the cell.
void TfmSales::SetExpiry(int Row, const QDate& Date)
{
    // SetCell sets and restores the same flag; restoring gives back the value found, so the flag
    // stays on here until setData is done.
    const QScopedValueRollback<bool> filling(m_filling, true);
    SetCell(Row, ColExpiry, Date.isValid() ? FormatDate(Date) : QString());
    StringGrid1->item(Row - 1, ColExpiry)->setData(Qt::UserRole, Date);
}

int TfmSales::SelectedRow() const
{
    const int row = StringGrid1->currentRow();
    return row < 0 ? 0 : row + 1;
}

// The count's column becomes the current one, so a number typed in the grid goes into the count.
// CurrentRow is set by hand as well, since the table sends no signal when that cell was current
// already.
void TfmSales::SelectRow(int Row)
{
    if (Row < 1 || Row >= RowCount())
        return;
    // The whole row is selected with its current cell.
    StringGrid1->setCurrentCell(Row - 1, ColCount);
    CurrentRow = Row;
}

// Starts an empty bill, as a return when ReturnMode_ is true and as a sale otherwise, and forgets
// a recalled bill without touching it in the store. The paid amount and the remainder of the last
// bill stay on show for the cashier; the timer clears them later. A screen that is not visible yet
// skips the focus and the timer, so it can be prepared before show().
void TfmSales::Init(bool ReturnMode_)
{
    // The next printed sales totals are made afresh.
    delete fmSalesCashReport;
    fmSalesCashReport = nullptr;

    ReturnMode = ReturnMode_;
    laWithdraw->setVisible(ReturnMode);
    bbNewSales->setVisible(!ReturnMode);
    PreviousBill = false;
    laPreviousBill->hide();

    ActionID = StockAction::Sale;
    TaxAccountID = fmMain ? fmMain->TaxAccountID : 0;
    TaxRate = fmMain ? fmMain->TaxRate : 0;

    StringGrid1->setRowCount(0);
    CurrentRow = 0;
    laCurrency->setText(fmMain ? fmMain->CurrencyUnit : QString());
    edItemCode->clear();

    if (isVisible()) {
        edItemCode->setFocus();
        Timer1->start();
    }

    const double rate = fmMain ? fmMain->TaxRate : 0;
    if (rate == 0) {
        for (QWidget* w : std::initializer_list<QWidget*>{laTax, cxTax, laTaxLabel, laTaxPercent})
            w->hide();
        cxTax->setChecked(false);
    } else {
        laTax->setText(FormatQuantity(rate));
        cxTax->setChecked(true);
        // setChecked does not emit clicked, so the handler is called by hand to set TaxRate and
        // show the tax labels. The grid was emptied above, so a former bill cannot make it refuse
        // the tax.
        cxTaxClick();
        cxTax->show();
    }

    Discount = 0;
    GroupID = -1;
    const int userID = fmMain ? fmMain->UserID : 0;
    TGroup group(dmData->IBConnection1, dmData->SQLTransaction1);
    int single = -1;
    // The stored bill and its entry are filed under this group: the user's single entry group when
    // there is one, otherwise the first of the groups listed.
    if (group.GetSingleEntryGroup(userID, single)) {
        GroupID = single;
    } else {
        TGroups groups;
        if (group.GetEntryGroups(userID, groups) && !groups.isEmpty())
            GroupID = groups.first().GroupID;
    }
    // The close waits for the event loop because callers still use the window after Init returns:
    // bbNewSalesClick moves and shows it.
    if (GroupID == -1) {
        // No group may take the bill: the point of sale is not for this user.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }

    int lastBill = 0;
    try {
        if (dmStock && fmMain && dmStock->LastBillIDOfUser(fmMain->UserInfo.UserID, lastBill))
            RecordActivity(QStringLiteral("sales"), QJsonObject{{QStringLiteral("LastBillID"), lastBill}});
    } catch (const std::exception&) {
        // The usage report is no reason to refuse a screen.
    }
}

void TfmSales::Timer1Timer()
{
    // Lines may have been added since the timer was started; then the figures belong to the new
    // bill and stay.
    if (RowCount() <= 1) {
        for (QLabel* l : {laTotal, laRealTotal, laDiscount, laRemaining, laPayed})
            l->setText(QStringLiteral("0"));
        Discount = 0;
    }
    // Focus is moved within the active window alone, so a screen in the background does not
    // disturb the one being worked in.
    if (isActiveWindow() && !edItemCode->hasFocus())
        edItemCode->setFocus();
    Timer1->stop();
}

// Carries out a key of the key map. The result does not tell whether the key did anything: F5, F6,
// F7, Up and Down act and still return false. It steers AfterGridKey, where true sends the focus
// to the product field except after a deletion, and false may recalculate the current count.
bool TfmSales::SalesKeyDown(int Key)
{
    switch (Key) {
    case Qt::Key_F1:
        PrintCurrentBill();
        return true;
    case Qt::Key_F2:
        bbPaymentClick();
        return true;
    case Qt::Key_F8:
        LoadPreviousBill();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        bbAddProductClick();
        return true;
    case Qt::Key_F3:
        EditCurrentCount(false);
        return true;
    case Qt::Key_Asterisk:
        EditCurrentCount(true);
        return true;
    case Qt::Key_F4:
    case Qt::Key_Delete:
        DeleteCurrentRow();
        return true;
    case Qt::Key_F5:
        bbNewSalesClick();
        return false;
    case Qt::Key_F6:
        EditDiscount();
        return false;
    case Qt::Key_F7:
        EditTargetTotal();
        return false;
    case Qt::Key_F9:
        OpenReturnScreen();
        return true;
    case Qt::Key_F11:
        ShowSalesCash();
        return true;
    case Qt::Key_F12:
        ClearBill();
        return true;
    case Qt::Key_Up:
        if (CurrentRow > 1)
            SelectRow(CurrentRow - 1);
        edItemCode->setFocus();
        return false;
    case Qt::Key_Down:
        if (CurrentRow < RowCount() - 1)
            SelectRow(CurrentRow + 1);
        edItemCode->setFocus();
        return false;
    case Qt::Key_Right:
        StepCurrentCount(true);
        return true;
    case Qt::Key_Left:
        StepCurrentCount(false);
        return true;
    default:
        return false;
    }
}

// Sees the keys of the product field and of the grid before they do, so the key map works the same
// from both. Returning true swallows the event. A key outside the map goes on to its widget, and
// its release in the grid lets AfterGridKey pick up the count.
bool TfmSales::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != edItemCode && watched != StringGrid1)
        return QWidget::eventFilter(watched, event);
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const int code = key->key();
    // The numpad's star only; the other star is typed.
    const bool star = code == Qt::Key_Asterisk && (key->modifiers() & Qt::KeypadModifier);
    const bool mapped = star
                        || QList<int>{Qt::Key_Tab,  Qt::Key_Return, Qt::Key_Enter, Qt::Key_F1,  Qt::Key_F2,
                                      Qt::Key_F3,   Qt::Key_F4,     Qt::Key_Delete, Qt::Key_F5, Qt::Key_F6,
                                      Qt::Key_F7,   Qt::Key_F8,     Qt::Key_F9,     Qt::Key_F11, Qt::Key_F12,
                                      Qt::Key_Up,   Qt::Key_Down,   Qt::Key_Right,  Qt::Key_Left}
                               .contains(code);
    if (event->type() == QEvent::KeyRelease) {
        // A mapped key has acted on its press; its release does nothing,
        // also when it was pressed in another field or window.
        if (mapped)
            return true;
        if (watched == StringGrid1 && !key->isAutoRepeat())
            AfterGridKey(code, false);
        return QWidget::eventFilter(watched, event);
    }
    if (!mapped)
        return QWidget::eventFilter(watched, event);
    // Mapped keys act as they are pressed, once however long they are held,
    // so that the key typed next finds the field or line they leave; their
    // press does not move the focus (Tab), the grid's cursor or the field's
    // caret.
    if (key->isAutoRepeat())
        return true;
    const bool handled = SalesKeyDown(code);
    // The key may have closed this screen, as a payment does on a second one; a hidden screen gets
    // no focus or recalculation.
    if (watched == StringGrid1 && !this->isHidden())
        AfterGridKey(code, handled);
    return true;
}

void TfmSales::AfterGridKey(int Key, bool Handled)
{
    if (Handled) {
        // After a deletion the focus stays in the grid, so several lines can be deleted one after
        // another.
        if (Key != Qt::Key_F4 && Key != Qt::Key_Delete)
            edItemCode->setFocus();
        return;
    }
    // Typing a count: the row follows it.
    const int row = SelectedRow();
    if (StringGrid1->currentColumn() == ColCount && row > 0 && !Cell(row, ColCount).trimmed().isEmpty()) {
        RecalcRow(row);
        edItemCode->setFocus();
    }
}

void TfmSales::bbAddProductClick()
{
    AddFoundProduct(edItemCode->text(), true);
    edItemCode->setFocus();
}

// Looks the code up and either raises the count of the line with the same unit or appends a line.
// A lookup that throws is treated like an unknown code. An unknown code opens the item search
// once: the chosen code comes back through edItemCode and is tried again with MaySearch false,
// which stops a second search from opening. A blank code that finds nothing is ignored without a
// message.
void TfmSales::AddFoundProduct(const QString& Code, bool MaySearch)
{
    int itemID = 0, unitID = 0, unitCount = 0, minCount = 0, expiryDays = 0;
    QString itemName, location, info, unitName, unitLocation;
    double unitPrice = 0, salesPrice = 0;
    bool hasExpiry = false;
    bool found = false;
    try {
        found = dmStock && dmStock->FindItemByCode(Code.trimmed(), itemID, itemName, location, info, unitID, unitName,
                                                   unitLocation, unitPrice, salesPrice, unitCount, minCount,
                                                   hasExpiry, expiryDays);
    } catch (const std::exception&) {
        found = false;
    }
    if (!found) {
        if (Code.trimmed().isEmpty())
            return;
        if (MaySearch && SearchItems(Code)) {
            AddFoundProduct(edItemCode->text(), false);
            return;
        }
        prompts().message(this, QString(), NotFoundText);
        edItemCode->clear();
        return;
    }

    int row = 0;
    for (int r = 1; r < RowCount(); ++r) {
        // Lines are matched by unit and not by item, so a product sold in two units keeps two
        // lines with their own prices.
        if (Cell(r, ColUnitID) == QString::number(unitID)) {
            row = r;
            break;
        }
    }
    if (row > 0) {
        double count = 0;
        readNumber(Cell(row, ColCount), count);
        // The fraction is dropped before one is added: 2.5 becomes 3.
        SetCell(row, ColCount, QString::number(std::trunc(count) + 1, 'f', 0));
    } else {
        // The line is provisional until RecalcRow accepts it: its total is blank and its count has
        // no kept value, which tells RecalcRow to remove the line on a refusal instead of
        // restoring a count.
        StringGrid1->setRowCount(StringGrid1->rowCount() + 1);
        row = RowCount() - 1;
        SetCell(row, ColItemID, QString::number(itemID));
        SetCell(row, ColUnitID, QString::number(unitID));
        SetCell(row, ColUnitName, unitName);
        SetCell(row, ColPrice, plain(salesPrice));
        SetCell(row, ColCount, QStringLiteral("1"));
        SetCell(row, ColTotal, QString());
        SetExpiry(row, QDate());
    }
    // A line that would take the bill to the largest amount is not taken.
    if (!RecalcRow(row)) {
        edItemCode->clear();
        return;
    }
    SelectRow(row);
    CalcSalesTotals(*this, true);

    if (hasExpiry) {
        // The earliest lot that is not about to run out of date.
        TDateArray dates;
        TIntegerArray counts;
        const QDateTime after(QDate(1899, 12, 30).addDays(expiryDays - 2), QTime(0, 0));
        // The line has been accepted by now, so a failed lookup or an item without a fitting lot
        // leaves it in the bill with its date unchanged. A double click on the date's column lets
        // the user choose one.
        try {
            if (dmStock->GetExpiryDates(itemID, StockID, dates, counts, after) && !dates.isEmpty()
                && dates.first().isValid())
                SetExpiry(row, dates.first());
        } catch (const std::exception&) {
        }
    }
    edItemCode->clear();
}

bool TfmSales::SearchItems(const QString& Text)
{
    TfmSelectItem picker(this);
    const QString code = picker.SearchItem(Text);
    if (code.isEmpty())
        return false;
    edItemCode->setText(code);
    return true;
}

void TfmSales::SpeedButton1Click()
{
    TfmViewItems browser(this);
    browser.ResetList();
    if (browser.exec() != QDialog::Accepted || browser.SelectedCode.isEmpty())
        return;
    edItemCode->setText(browser.SelectedCode);
    bbAddProductClick();
}

// Accepts or refuses the count now in the line's cell. The line's total is worked out from count
// and price, and figuresOf tries the whole bill with it before anything is written: a count of 3
// at 2.50 gives 7.50. On success the total is stored and the count becomes the one to fall back
// on. After false the line may be gone, so the caller must not go on using Row.
bool TfmSales::RecalcRow(int Row)
{
    if (Row < 1 || Row >= RowCount())
        return false;
    const QString count = Cell(Row, ColCount);
    double value = 0;
    const bool isNumber = readNumber(count, value);
    // Worked out for a readable count alone; the chain of refusals tests that first, so the total
    // is dereferenced in the last test only after Held has passed it.
    const std::optional<qint64> total = isNumber ? SaleAmounts::LineUnits(count, Cell(Row, ColPrice)) : std::nullopt;
    QString refusal;
    if (!isNumber)
        refusal = NotANumberText(CountField, count);
    else if (value < 0)
        refusal = NegativeCountText;
    else if (!SaleAmounts::Held(total) || !figuresOf(*this, Discount, TaxRate, Row, *total))
        refusal = SaleAmounts::LimitText();
    if (!refusal.isEmpty()) {
        // The line goes back to the count it had; a line being added goes.
        const QString kept = StringGrid1->item(Row - 1, ColCount)->data(KeptCountRole).toString();
        if (kept.isEmpty()) {
            StringGrid1->removeRow(Row - 1);
            // The rows below have moved up, so the current row is read from the grid again.
            CurrentRow = SelectedRow();
        } else {
            SetCell(Row, ColCount, kept);
        }
        // The bill is consistent again before the message opens, because events go on being
        // handled while the user reads it.
        CalcSalesTotals(*this, true);
        prompts().message(this, QString(), refusal, Prompts::Icon::Warning);
        return false;
    }
    SetCell(Row, ColTotal, SaleAmounts::UnitsText(*total));
    {
        // Storing data under a role of its own still counts as a change of the item; without the
        // flag this would start RecalcRow again.
        const QScopedValueRollback<bool> filling(m_filling, true);
        StringGrid1->item(Row - 1, ColCount)->setData(KeptCountRole, count);
    }
    CalcSalesTotals(*this, true);
    return true;
}

// Serves the check box and Init alike. The figures go by TaxRate and not by the box, so both have
// to change together; after a refusal both are off, and the tax labels follow the box.
void TfmSales::cxTaxClick()
{
    TaxRate = cxTax->isChecked() && fmMain ? fmMain->TaxRate : 0;
    if (!figuresOf(*this, Discount, TaxRate)) {
        // The tax would take the bill to the largest amount: it stays off.
        cxTax->setChecked(false);
        TaxRate = 0;
        refuseLimit(this);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{laTax, laTaxLabel, laTaxPercent})
        w->setVisible(cxTax->isChecked());
    CalcSalesTotals(*this, true);
    if (isVisible())
        edItemCode->setFocus();
}

void TfmSales::EditCurrentCount(bool FromNumpad)
{
    // CurrentRow can still hold a number when no line is selected, so the grid's own selection
    // decides whether there is a count to edit.
    if (SelectedRow() <= 0)
        return;
    if (FromNumpad)
        edItemCode->clear();
    QString text = Cell(CurrentRow, ColCount);
    if (!prompts().inputText(this, QStringLiteral("عدد"), QStringLiteral("الصنف: ") + Cell(CurrentRow, ColUnitName),
                             text))
        return;
    SetCurrentCount(text);
}

// The text goes into the cell unchecked, and RecalcRow then judges it; a refused one gives way to
// the count accepted before.
void TfmSales::SetCurrentCount(const QString& Text)
{
    SetCell(CurrentRow, ColCount, Text);
    RecalcRow(CurrentRow);
}

// Counts move in whole steps after the fraction is dropped: 2.5 goes up to 3 and down to 1. A
// count of 1 does not go lower this way; taking the line out is left to DeleteCurrentRow.
void TfmSales::StepCurrentCount(bool Up)
{
    if (CurrentRow < 1 || CurrentRow >= RowCount())
        return;
    double value = 0;
    if (!readNumber(Cell(CurrentRow, ColCount), value)) {
        notANumber(this, CountField, Cell(CurrentRow, ColCount));
        return;
    }
    qint64 count = qint64(std::trunc(value));
    if (Up)
        ++count;
    else if (count > 1)
        --count;
    SetCell(CurrentRow, ColCount, QString::number(count));
    RecalcRow(CurrentRow);
}

void TfmSales::DeleteCurrentRow()
{
    if (RowCount() <= 1 || CurrentRow < 1 || CurrentRow >= RowCount())
        return;
    StringGrid1->removeRow(CurrentRow - 1);
    CalcSalesTotals(*this, true);
    // Removing a row moves the table's current cell, so CurrentRow is taken from the grid
    // afterwards. It is 0 when no line is left.
    CurrentRow = SelectedRow();
    if (RowCount() <= 1) {
        // The discount goes with the last line, so that it does not carry over to the next bill
        // entered on this screen.
        laDiscount->setText(QStringLiteral("0"));
        Discount = 0;
    }
}

// A double click on the name moves the line to the item's next unit, and one on the date opens the
// choice of lots; the other columns do nothing here. A lookup that fails leaves the line as it is.
void TfmSales::StringGrid1DblClick(int Row, int Column)
{
    if (Row < 1 || Row >= RowCount())
        return;
    const int itemID = Cell(Row, ColItemID).toInt();
    if (Column == ColUnitName) {
        QStringList units;
        try {
            // Without its units the line stays as it is.
            if (!dmStock || !dmStock->GetItemUnits(itemID, units) || units.isEmpty())
                return;
        } catch (const std::exception&) {
            return;
        }
        // The unit after the line's own, in table order, round to the first.
        int at = -1;
        for (int i = 0; i < units.size(); ++i) {
            // The comma is part of the comparison, so that unit 12 does not match a row that
            // begins with "123,".
            if (units[i].startsWith(Cell(Row, ColUnitID) + QLatin1Char(','))) {
                at = i;
                break;
            }
        }
        // With three units the one at position 2 is followed by position 0; a unit that is no
        // longer listed also starts again at 0. The parts used below are the id at 0, the price at
        // 2 and the name from 3 on.
        const QStringList next = units[(at < 0 || at + 1 >= units.size()) ? 0 : at + 1].split(QLatin1Char(','));
        double price = 0;
        if (next.size() < 4 || !readNumber(next[2], price))
            return;
        double count = 0;
        readNumber(Cell(Row, ColCount), count);
        const QString wholeCount = QString::number(std::trunc(count), 'f', 0);
        const std::optional<qint64> total = SaleAmounts::LineUnits(wholeCount, plain(price));
        // A unit whose line would take the bill to the largest amount is not
        // taken.
        if (!SaleAmounts::Held(total) || *total < 0 || !figuresOf(*this, Discount, TaxRate, Row, *total)) {
            refuseLimit(this);
            return;
        }
        // The new unit has passed the tests by now, so id, name, price and total change together
        // or not at all. The name is joined again because it may hold commas of its own.
        SetCell(Row, ColUnitID, next[0]);
        SetCell(Row, ColUnitName, next.mid(3).join(QLatin1Char(',')));
        SetCell(Row, ColPrice, plain(price));
        SetCell(Row, ColTotal, SaleAmounts::UnitsText(*total));
        CalcSalesTotals(*this, true);
    } else if (Column == ColExpiry) {
        QString code, name, location, info;
        int minCount = 0, expiryDays = 0;
        bool hasExpiry = false;
        try {
            if (!dmStock || !dmStock->GetItem(itemID, code, name, location, info, minCount, hasExpiry, expiryDays)
                || !hasExpiry)
                return;
        } catch (const std::exception&) {
            return;
        }
        TfmSelectExpiary picker(this);
        const QDate today = dmData->GetServerTime().date();
        picker.Prepare(Cell(Row, ColUnitName), itemID, StockID,
                       QDateTime(today.addDays(-expiryDays - 2), QTime(0, 0)));
        if (picker.exec() != QDialog::Accepted)
            return;
        SetExpiry(Row, picker.SelectedDate);
    }
}

// Takes a discount in percent, starting from the one shown. The new value is tried against the
// whole bill before it replaces Discount, so a refused one leaves both the label and the figures
// alone.
void TfmSales::EditDiscount()
{
    QString text = laDiscount->text();
    if (!prompts().inputText(this, BillCaption, QStringLiteral("نسبة التخفيض"), text))
        return;
    double value = 0;
    if (!readNumber(text, value)) {
        notANumber(this, DiscountField, text);
        return;
    }
    if (!figuresOf(*this, value, TaxRate)) {
        refuseLimit(this);
        return;
    }
    laDiscount->setText(text);
    Discount = value;
    CalcSalesTotals(*this, true);
}

void TfmSales::EditTargetTotal()
{
    QString text = plain(Required);
    if (!prompts().inputText(this, BillCaption, QStringLiteral("تغيير قيمة الفاتورة"), text))
        return;
    // Renews RealTotal before it is used as the divisor, and leaves the large amount on show until
    // the new discount is in.
    CalcSalesTotals(*this, false);
    double target = 0;
    if (!readNumber(text, target)) {
        notANumber(this, BillValueField, text);
        return;
    }
    // An empty bill, or one whose lines come to nothing, has no percentage to work out: the
    // division would be by zero.
    if (RealTotal != 0) {
        const double discount = DiscountFromTotal(target, RealTotal);
        if (!figuresOf(*this, discount, TaxRate)) {
            refuseLimit(this);
            return;
        }
        // The percentage is kept with the digits it has, because a rounded one could miss the
        // target: 300 brought to 200 needs 33.333... %. ShowDiscount formats the label alone.
        Discount = discount;
        ShowDiscount();
    }
    CalcSalesTotals(*this, true);
}

void TfmSales::ShowDiscount()
{
    laDiscount->setText(FormatAmount(Discount));
}

// The question comes up while a line is selected. Init(false) then also ends the return mode and
// lets go of a recalled bill, which stays stored as it was.
void TfmSales::ClearBill()
{
    if (SelectedRow() != 0
        && !prompts().question(this, QStringLiteral("تهيئة"), ClearQuestion))
        return;
    Init(false);
    laTotal->setText(QStringLiteral("0"));
}

// Drops the bill without a question. A recalled bill loses nothing by it, since the stored one is
// not touched before PaySales.
void TfmSales::bbCancelClick()
{
    Discount = 0;
    laDiscount->setText(QStringLiteral("0"));
    Init(false);
    laTotal->setText(QStringLiteral("0"));
    laRealTotal->setText(QStringLiteral("0"));
    if (ScreenNo > 1)
        close();
}

// Init comes before show(), so the new screen starts with neither focus nor timer set by it. The
// offset grows with the number of the screen that opens it: screen 1 places the next at 50, 20 and
// screen 2 at 100, 40. The pointer returned is good until that window is closed.
TfmSales* TfmSales::bbNewSalesClick()
{
    auto* screen = new TfmSales(nullptr, ScreenNo + 1, StockID);
    screen->Init(false);
    screen->move(ScreenNo * 50, ScreenNo * 20);
    screen->show();
    return screen;
}

TfmSales* TfmSales::OpenReturnScreen()
{
    auto* screen = new TfmSales(nullptr, ScreenNo + 1, StockID);
    screen->Init(true);
    screen->setWindowTitle(QStringLiteral("إرجاع بضاعة"));
    screen->move(ScreenNo * 50, ScreenNo * 20);
    screen->show();
    return screen;
}

void TfmSales::ShowSalesCash()
{
    auto* window = new TfmSalesCash;
    window->Prepare();
    window->show();
}

// The totals report outlives the further screens and is dropped with the first one; a new bill
// started by Init drops it too.
void TfmSales::closeEvent(QCloseEvent* event)
{
    if (ScreenNo == 1) {
        delete fmSalesCashReport;
        fmSalesCashReport = nullptr;
    }
    QWidget::closeEvent(event);
}

// ------------------------------------------------------------- payment

bool PostSalesEntry(TfmSales& Screen, const QString& Label, int NetAccountID, int DueAccountID,
                    const QString& Title, int& EntryID)
{
    const QString details = Title + Label + QString::number(Screen.BillNo);
    // A sale debits the due account with Required and credits the sales account with Net and the
    // tax account with Tax; a return swaps the sides. The entry balances because Required is Net
    // plus Tax: 189.00 against 180.00 and 9.00.
    const bool back = Screen.ReturnMode;
    // AddTrans takes the credit first, then the debit.
    auto line = [&](int AccountID, double Amount, bool Debit) {
        if (back)
            Debit = !Debit;
        return dmData->AddTrans(AccountID, EntryID, 2, details, Debit ? 0 : Amount, Debit ? Amount : 0, QDateTime());
    };
    // A line that is refused ends the posting at once. What was written before it is left to the
    // caller, who rolls back and shows dmData->LastError.
    if (!line(DueAccountID, Screen.Required, true) || !line(NetAccountID, Screen.Net, false))
        return false;
    if (Screen.cxTax->isChecked() && Screen.Tax != 0 && !line(fmMain->TaxAccountID, Screen.Tax, false))
        return false;
    return dmData->AddTransTitle(EntryID, Screen.GroupID, details, 2, 0, Screen.Required, QDateTime(), QString());
}

void PrintSalesReceipt(TfmSales& Screen, int BillNo, bool Preview, double Paid)
{
    TfmReceipt receipt;
    // A Paid of -1 means that no amount was given; the receipt then shows the lines' sum as paid.
    if (Paid == -1)
        Paid = Screen.RealTotal;
    SetupReceipt(receipt, BillNo, Screen.RealTotal, Screen.Discount, Screen.TaxRate, Screen.Required, Paid);
    for (int row = 1; row < Screen.RowCount(); ++row) {
        double price = 0, count = 0, total = 0;
        for (auto [column, value] : {std::pair{TfmSales::ColPrice, &price}, std::pair{TfmSales::ColCount, &count},
                                     std::pair{TfmSales::ColTotal, &total}}) {
            // One unreadable cell gives up the whole receipt. Nothing has been printed by then, as
            // ShowReceipt runs after the last line is added.
            if (!readNumber(Screen.Cell(row, column), *value)) {
                notANumber(&Screen, column == TfmSales::ColPrice   ? PriceField
                                    : column == TfmSales::ColCount ? CountField
                                                                   : TotalField,
                           Screen.Cell(row, column));
                return;
            }
        }
        AddReceiptItem(receipt, Screen.Cell(row, TfmSales::ColUnitName), price, count, total);
    }
    // Printing depends on the setting alone, while the preview is the caller's choice, so one call
    // may do both or neither.
    ShowReceipt(receipt, fmMain && fmMain->AutoPrintBill, Preview);
}

// The receipt has to come before Init, since it is written from the grid's lines and the discount
// that the reset clears. BillNo and Payed were set by PaySales just before. A failed or abandoned
// payment leaves the bill on the screen as it was entered.
void TfmSales::bbPaymentClick()
{
    if (!PaySales())
        return;
    PrintSalesReceipt(*this, BillNo, fmConfig && fmConfig->AutoDisplayBill, Payed);
    laDiscount->setText(QStringLiteral("0"));
    Discount = 0;
    Init(false);
    if (ScreenNo >= 2)
        close();
}

// Reads Required, so CalcSalesTotals must have run since the last change. A bill that comes to
// zero passes; one below zero does not.
bool TfmSales::CheckBill()
{
    if (RowCount() <= 1) {
        prompts().message(this, QString(), QStringLiteral("لابد من إضافة أصناف"), Prompts::Icon::Warning);
        return false;
    }
    if (Required < 0) {
        prompts().message(this, QString(), QStringLiteral("لايمكن إدخال قيمة سالبة"));
        return false;
    }
    return true;
}

// Stores the bill. Rights, settings, accounts and figures are checked first, then the user
// confirms and gives the paid amount, and only after that does writing begin. An answer of no or a
// cancelled box up to then has changed nothing in the store. Inside the unit of work the order is:
// undo the recalled bill, draw the entry's number, add the batch, post the entry, add the stock
// lines. True means that bbPaymentClick may print.
bool TfmSales::PaySales()
{
    if (!HasRight(this, {&TSecurityClass::CanUseSal}))
        return false;
    const bool priced = pricedStock();
    // A store id of 0 means that none is set. The store and the accounts matter only with priced
    // stock; otherwise the bill gets no accounting entry.
    if (priced && StockID == 0) {
        prompts().message(this, QString(), QStringLiteral("لابد من إدخال رقم مخزن البيع المباشر في اﻹعدادات"));
        return false;
    }
    if (priced && TaxRate != 0 && TaxAccountID == 0) {
        prompts().message(this, QString(), QStringLiteral("لابد من إدخال رقم حساب ضريبة المبيعات والمشتروات"));
        return false;
    }
    // The store and the accounts of the entry, before a number is drawn.
    if (priced) {
        QString storeName;
        int storePurchases = 0, storeSales = 0;
        if (!dmStock->GetStock(StockID, storeName, storePurchases, storeSales)) {
            prompts().message(this, QString(), NoSalesStoreText.arg(StockID), Prompts::Icon::Warning);
            return false;
        }
        QList<PostingAccounts::Need> needs{PostingAccounts::Sales()};
        needs << (PostingAccounts::CurrentCashBox() != -1 ? PostingAccounts::CashBox() : PostingAccounts::Cash());
        if (TaxRate != 0) {
            PostingAccounts::Need tax = PostingAccounts::Tax();
            tax.AccountID = TaxAccountID;
            needs << tax;
        }
        if (!PostingAccounts::Check(this, needs))
            return false;
    }
    // CalcSalesTotals would silently keep older figures here, and the bill would be stored with
    // them. An empty bill is let through because CheckBill has its own message for it.
    if (RowCount() > 1 && !figuresOf(*this, Discount, TaxRate)) {
        refuseLimit(this);
        return false;
    }
    CalcSalesTotals(*this, false);
    if (!CheckBill())
        return false;

    // One server time stamps the batch and its stock lines, so they agree with each other whatever
    // the clock of this machine says.
    QDateTime billTime;
    try {
        billTime = dmData->GetServerTime();
    } catch (const std::exception& e) {
        TfmMain::ShowError(SalesModule, BillErrorTitle, ExceptionText(e));
        return false;
    }

    if (PreviousBill && !ConfirmReplacingPreviousBill(billTime))
        return false;

    QString text = plain(Required);
    if (!prompts().inputText(this, PaidCaption, PaidPrompt, text))
        return false;
    double paid = 0;
    if (!readNumber(text, paid)) {
        notANumber(this, PaidPrompt, text);
        return false;
    }
    Payed = paid;
    laPayed->setText(FormatAmount(Payed));
    // The remainder is worked out in whole units: 200.00 paid on 189.00 leaves 11.00. A smaller
    // payment is taken too and shows as a remainder below zero.
    laRemaining->setText(FormatAmount(amount(unitsOf(Payed) - unitsOf(Required))));

    try {
        // The recalled bill is undone in the same unit of work as the new
        // one is stored: either both are committed or neither.
        if (PreviousBill) {
            TStockBatch previous;
            // A failed undo has already rolled back and told the user. PreviousBill stays set on a
            // failure, so the next payment tries to replace the same bill again.
            if (!UndoPreviousBill(previous))
                return false;
        }

        // The number is drawn before the batch is added because the batch stores it. It stays 0
        // without priced stock, and UndoPreviousBill takes an EntryID above 0 as the sign that
        // there is an entry to undo.
        int entryID = 0;
        if (priced) {
            entryID = dmData->GetNewEntryID();
            if (entryID == -1) {
                rollBack();
                TfmMain::ShowError(SalesModule, EntryErrorTitle, dmData->LastError);
                return false;
            }
        }

        const QString title = ReturnMode ? ReturnTitle : SaleTitle;
        const QString label = ReturnMode ? ReturnLabel : SaleLabel;
        ActionID = ReturnMode ? StockAction::Return : StockAction::Sale;
        // A user's own cash account comes first, and -1 means that the user has none; the general
        // cash account serves then.
        const int cashID = fmMain->UserInfo.CashAccID != -1 ? fmMain->UserInfo.CashAccID : fmMain->CashAccountID;

        int batchID = 0;
        // The batch is read back at once because its bill number is known only from the stored
        // row.
        TStockBatch stored;
        if (!dmStock->AddBatch(title, billTime, StockID, ActionID, StockState::Applied, RealTotal, Net, cashID,
                               fmMain->SalesAccountID, Tax, TaxAccountID, entryID, QString(), GroupID, batchID)
            || !dmStock->LoadBatch(batchID, stored)) {
            rollBack();
            TfmMain::ShowError(SalesModule, BillErrorTitle, dmStock->LastError);
            return false;
        }
        BatchID = batchID;
        laBillNum->setText(QString::number(stored.BillID));
        // A batch without a bill number goes by its batch id. This has to be settled before the
        // entry is posted, as PostSalesEntry writes BillNo into the entry's text.
        BillNo = stored.BillID < 1 ? BatchID : stored.BillID;

        if (priced) {
            bool posted = false;
            try {
                posted = PostSalesEntry(*this, label, fmMain->SalesAccountID, cashID, title, entryID);
            } catch (const std::exception& e) {
                rollBack();
                prompts().message(this, QString(),
                                  QStringLiteral("حدث خطأ أثناء إدراج قيد اليومية\n") + ExceptionText(e));
                return false;
            }
            if (!posted) {
                rollBack();
                TfmMain::ShowError(SalesModule, EntryErrorTitle, dmData->LastError);
                return false;
            }
        }

        for (int row = 1; row < RowCount(); ++row) {
            double count = 0, total = 0;
            // Holds the first reason against the line, from its cells or from the store. One
            // refused line rolls back the whole unit of work, including the lines added before it,
            // the entry and the undoing of a recalled bill.
            QString refusal;
            const std::optional<qint64> totalUnits = SaleAmounts::CellUnits(Cell(row, ColTotal));
            if (!readNumber(Cell(row, ColCount), count))
                refusal = NotANumberText(CountField, Cell(row, ColCount));
            else if (!totalUnits)
                refusal = NotANumberText(TotalField, Cell(row, ColTotal));
            else if (!Cell(row, ColExpiry).trimmed().isEmpty() && !ExpiryOf(row).isValid())
                refusal = BadExpiryText.arg(Cell(row, ColExpiry));
            if (totalUnits)
                total = amount(*totalUnits);
            if (refusal.isEmpty()
                && !dmStock->AddStockTrans(ActionID, BatchID, Cell(row, ColUnitID).toInt(), ExpiryOf(row),
                                           double(float(count)), billTime, total))
                refusal = dmStock->LastError;
            if (!refusal.isEmpty()) {
                rollBack();
                TfmMain::ShowError(SalesModule, BillErrorTitle, refusal);
                return false;
            }
        }

        if (priced) {
            if (!dmData->CheckEntry(entryID, true)) {
                TfmMain::ShowError(SalesModule, EntryErrorTitle, dmData->LastError);
                return false;
            }
        } else {
            dmData->Commit();
        }
    } catch (const std::exception& e) {
        rollBack();
        TfmMain::ShowError(SalesModule, BillErrorTitle, ExceptionText(e));
        return false;
    }

    // Only now is the recalled bill gone: from here on the bill is new.
    PreviousBill = false;
    laPreviousBill->hide();
    return true;
}

// Takes the recalled bill back within the caller's unit of work and does not commit. On the day it
// was made, its entry and its batch are deleted; on a later day the entry is reversed and the
// batch marked as cancelled, so both stay on record. The batch is touched only if its entry was
// undone without failure. On false everything is rolled back and the user has been told why.
bool TfmSales::UndoPreviousBill(TStockBatch& Batch)
{
    // The recalled bill as it stands now: another cashier may have undone it
    // since it was recalled.
    if (!dmStock->LoadBatch(PrevBatchID, Batch)) {
        rollBack();
        prompts().message(this, QString(), BillNotReachedText + PrevBillText + QStringLiteral("\n") + dmStock->LastError);
        return false;
    }
    if (Batch.ActionID != StockAction::Sale) {
        rollBack();
        prompts().message(this, QString(), NotASaleText);
        return false;
    }
    if (Batch.StateID != StockState::Applied) {
        rollBack();
        prompts().message(this, QString(), NotPaidText);
        return false;
    }

    // Its entry is undone whenever it has one, whatever the setting is now.
    QString failure;
    if (IsDifferentDay(Batch.BatchTime, dmData->GetServerTime())) {
        if (Batch.EntryID > 0) {
            TTrans trans(dmData->IBConnection1, dmData->SQLTransaction1);
            TTransTitleInfo info;
            if (!trans.GetTransTitle(Batch.EntryID, info)
                || !trans.ReverseEntry(Batch.EntryID, QStringLiteral("عكس: ") + info.Title, false))
                failure = trans.LastError;
        }
        if (failure.isEmpty()
            && !dmStock->SetBatchState(Batch.BatchID, StockState::Cancelled, Batch.DebitAccID, Batch.CreditAccID,
                                       Batch.EntryID))
            failure = dmStock->LastError;
    } else {
        if (Batch.EntryID > 0 && !dmData->DeleteEntry(Batch.EntryID))
            failure = dmData->LastError;
        if (failure.isEmpty() && !dmStock->DeleteBatch(Batch.BatchID, false))
            failure = dmStock->LastError;
    }
    if (!failure.isEmpty()) {
        rollBack();
        TfmMain::ShowError(SalesModule, BillErrorTitle, failure);
        return false;
    }
    return true;
}

// Brings a paid sale back to the screen as the start of a new bill. The stored bill is only read
// here; it is replaced when the new one is paid. The lookup and its checks come before Init, so a
// number that cannot be used leaves the bill on the screen untouched.
void TfmSales::LoadPreviousBill()
{
    if (!HasRight(this, {&TSecurityClass::CanUseSal}))
        return;
    QString text;
    if (!prompts().inputText(this, QStringLiteral("فاتورة"),
                             QStringLiteral("الرجاء إدخال رقم الفاتورة\n(إضغط إدخال بدون كتابة رقم لإظهار آخر فاتورة)"),
                             text))
        return;
    TStockBatch batch;
    TStockTransactions rows;
    try {
        dmData->Commit();
        text = text.trimmed();
        // An empty answer asks for the user's last bill; when there is none, -1 is looked up
        // instead.
        int billID = -1;
        if (text.isEmpty()) {
            if (!dmStock->LastBillIDOfUser(fmMain->UserInfo.UserID, billID))
                billID = -1;
            text = QString::number(billID);
        } else {
            bool ok = false;
            billID = ArabicDigitsToLatin(text).toInt(&ok);
            if (!ok) {
                notANumber(this, QStringLiteral("رقم الفاتورة"), text);
                return;
            }
        }
        if (!dmStock->LoadBatchByBill(billID, batch)) {
            prompts().message(this, QString(), BillNotReachedText + text + QStringLiteral("\n") + dmStock->LastError);
            return;
        }
        if (batch.ActionID != StockAction::Sale) {
            prompts().message(this, QString(), NotASaleText);
            return;
        }
        if (batch.StateID != StockState::Applied) {
            prompts().message(this, QString(), NotPaidText);
            return;
        }
        if (!dmStock->LoadBatchTrans(batch.BatchID, rows)) {
            prompts().message(this, QString(), BillNotReachedText + text + QStringLiteral(":") + dmStock->LastError);
            return;
        }
    } catch (const std::exception& e) {
        TfmMain::AppException(ExceptionText(e));
        return;
    }

    Init(false);
    laPreviousBill->setText(QStringLiteral("فاتورة سابقة رقم ") + text);
    laPreviousBill->show();
    // Set after Init, which clears the flag and would otherwise make the payment forget which bill
    // it replaces.
    PreviousBill = true;
    PrevBatchID = batch.BatchID;
    PrevEntryID = batch.EntryID;
    PrevBillText = text;
    PrevBatchTime = batch.BatchTime;
    // PaySales stores the net and the tax apart, so the two are added to get what the customer was
    // charged: 180.00 and 9.00 give 189.00.
    PrevPayed = amount(unitsOf(batch.Payed) + unitsOf(batch.Tax));
    // Today's prices; the expiry dates are chosen anew.
    for (const TStockTrans& t : rows) {
        StringGrid1->setRowCount(StringGrid1->rowCount() + 1);
        const int row = RowCount() - 1;
        SetCell(row, ColItemID, QString::number(t.ItemID));
        SetCell(row, ColUnitID, QString::number(t.UnitID));
        SetCell(row, ColUnitName, t.UnitName);
        SetCell(row, ColPrice, plain(t.SalesPrice));
        SetCell(row, ColCount, plain(t.ItemsCount));
        SetCell(row, ColTotal, QString());
        SetExpiry(row, QDate());
        // Each line is accepted before the next is appended, because figuresOf finds no figures
        // while another line's total is blank. A line that is refused is removed again.
        RecalcRow(row);
    }
    // The stored amounts are turned back into a percentage, so the same rate applies to today's
    // prices: 180 paid of 200 is 10 %. A stored total of zero gives no discount and avoids the
    // division. It is set after the lines, which were therefore tried without a discount.
    Discount = batch.TotalCost == 0 ? 0 : DiscountFromTotal(batch.Payed, batch.TotalCost);
    CalcSalesTotals(*this, true);
    ShowDiscount();
    // What the stored bill took in, and what that leaves against the bill
    // as it stands now at today's prices.
    laPayed->setText(FormatAmount(PrevPayed));
    laRemaining->setText(FormatAmount(amount(unitsOf(PrevPayed) - unitsOf(Required))));
}

// The wording has to follow the two ways of UndoPreviousBill: deletion on the day of the bill,
// cancellation and a reversed entry on another day. The entry is mentioned only when the recalled
// bill has one.
bool TfmSales::ConfirmReplacingPreviousBill(const QDateTime& Now)
{
    const bool sameDay = !IsDifferentDay(PrevBatchTime, Now);
    const bool entry = PrevEntryID > 0;
    QString text = (sameDay ? QStringLiteral("سيتم حذف الفاتورة رقم ") : QStringLiteral("سيتم إلغاء الفاتورة رقم "))
                   + PrevBillText + QStringLiteral(" المدفوعة بمبلغ ") + FormatAmount(PrevPayed).trimmed();
    if (entry)
        text += sameDay ? QStringLiteral(" مع قيدها") : QStringLiteral(" وعكس قيدها");
    text += QStringLiteral(" وتسجيل فاتورة جديدة مكانها برقم جديد، هل تريد المتابعة؟");
    return prompts().question(this, QStringLiteral("فاتورة سابقة"), text);
}

// Shows the bill as it stands without storing it: the number 0 makes SetupReceipt write the
// caption of a preliminary bill and hide the number. The lines stay in the grid, so the bill can
// still be changed or paid afterwards, and PaySales asks for the paid amount anew.
void TfmSales::PrintCurrentBill()
{
    CalcSalesTotals(*this, true);
    QString text = plain(RealTotal);
    if (!prompts().inputText(this, PaidCaption, PaidPrompt, text))
        return;
    double paid = 0;
    if (!readNumber(text, paid)) {
        notANumber(this, PaidPrompt, text);
        return;
    }
    Payed = paid;
    PrintSalesReceipt(*this, 0, true, Payed);
}
