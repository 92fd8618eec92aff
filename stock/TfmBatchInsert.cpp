/*
 * Lets a user record one store action, such as a supply, sale, return, withdrawal or transfer,
 * with its item rows, amounts and ledger entry. InitBatchInsert has to run before the dialog is
 * shown, as it fills the lists and the ids behind them. An item code becomes a grid row, RecalcRow
 * settles or refuses its total, and RecalcTotals carries the sum to the amount box and the
 * counterpart label. The grid cells and their data roles are the working state, so code that
 * writes them blocks the grid's signals. On confirmation recordAction validates, gathers, computes
 * and writes through dmStock and dmData, then commits or rolls back.
 */
#include "TfmBatchInsert.h"

#include "AmountWidth.h"
#include "ButtonRow.h"
#include "CheckEntryGroups.h"
#include "ColumnLengths.h"
#include "ContentRoom.h"
#include "EnterKey.h"
#include "EntryDateFields.h"
#include "ErrorText.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "Money.h"
#include "MoneyProduct.h"
#include "NumberRefusal.h"
#include "NumberText.h"
#include "PlainLabel.h"
#include "PostingAccounts.h"
#include "PostingOptions.h"
#include "SaleAmounts.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "ShownTextDelegate.h"
#include "TAccount.h"
#include "TClient.h"
#include "THejriDatePicker.h"
#include "TSecurityClass.h"
#include "TfmAccountsTree.h"
#include "TfmConfig.h"
#include "TfmMain.h"
#include "TfmNewDocument.h"
#include "TfmSelectClient.h"
#include "TfmSelectDay.h"
#include "TfmSelectExpiary.h"
#include "TfmSelectItem.h"
#include "TfmViewItems.h"
#include "TfmTransactions.h"
#include "PickerKey.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

TfmBatchInsert* fmBatchInsert = nullptr;

using StockAction::Return;
using StockAction::Sale;
using StockAction::Supply;
using StockAction::Transfer;
using StockAction::Withdrawal;

namespace {

const QString ModuleKey = QStringLiteral("stock");
const QString WarningCaption = QStringLiteral("تحذير");
const QString ChartText = QStringLiteral("شجرة الحسابات");
const QString ClientText = QStringLiteral("عميل");
const QString ChooseAccountText = QStringLiteral("اختر حساب");
const QString ChooseClientText = QStringLiteral("اختر عميل");
const QString DebitCaption = QStringLiteral("اختيار الحساب المدين (آخذ)");
const QString CreditCaption = QStringLiteral("اختيار الحساب الدائن (مُعطي)");
const QString DayFormat = QStringLiteral("yyyy-MM-dd");
constexpr int ExpiryRole = Qt::UserRole;
// The price cell of a row keeps the sales price of its unit and the text of
// the price the dialog gave it, so that a price nobody typed can follow the
// tax box.
constexpr int SalesPriceRole = Qt::UserRole + 1;
// A price counts as untouched while the cell's text still equals this stored text. The test
// compares texts, not numbers, so typing exactly the given price again leaves the row untouched
// too.
constexpr int GivenPriceRole = Qt::UserRole + 2;
// The price, count and total a row was last accepted with: what was typed
// that cannot stand gives way to them.
constexpr int KeptRole = Qt::UserRole + 3;
const QString PriceField = QStringLiteral("السعر");
const QString CountField = QStringLiteral("العدد");
const QString TotalField = QStringLiteral("السعر الكلي");
const QString NegativeRowText = QStringLiteral("لا بد أن يكون السعر والعدد والسعر الكلي صفراً أو أكثر");
// The least room of the items' names in the grid, in pixels.
constexpr int NameRoom = 160;

int userID()
{
    return fmMain ? fmMain->UserID : 0;
}

// Units made by unitsOf can be turned back by amountOf only at the same precision, so both take it
// from here instead of naming a number of digits themselves.
int decimals()
{
    return PostingAmountDecimals();
}

// A typed or stored number with "." as its point; Arabic-Indic digits are
// read as digits. An amount (Amount) has its decimal digits rounded to the
// smallest unit before they become a double (TryStrToAmount), so that a half
// unit typed rounds as written.
bool readNumber(const QString& Text, double& Value, bool Amount = false)
{
    double v = 0;
    const QString text = ArabicDigitsToLatin(Text).trimmed();
    // Infinity and NaN are refused along with unreadable text, because they would pass through
    // later sums and comparisons without being noticed.
    if (!(Amount ? TryStrToAmount(text, v) : TryStrToFloat(text, v)) || !std::isfinite(v))
        return false;
    // Value is written on success alone, so after a refusal the caller still holds what it started
    // with, such as the 0 that changeUnit gives its two prices.
    Value = v;
    return true;
}

bool readAmount(const QString& Text, double& Value)
{
    return readNumber(Text, Value, true);
}

// An amount as exact units at the amount precision; none when it is no
// amount the ledger takes.
std::optional<qint64> unitsOf(double Amount)
{
    return Money::DecimalUnits(Amount, decimals());
}

double amountOf(qint64 Units)
{
    return Money::UnitsToAmount(Units, decimals());
}

// The text of a cell's number: the shortest form, as the grid writes it.
QString numberText(double Value)
{
    return FloatToStr(Value);
}

// The text of an amount of Units in the same form, every digit of it (an
// amount of 10^13 and more has more than the fifteen digits of numberText).
QString unitsText(qint64 Units)
{
    return Money::ShortUnits(Units, decimals());
}

} // namespace

const QString TfmBatchInsert::NoStockText = QStringLiteral("لابد من إختيار المخزن");
const QString TfmBatchInsert::NoKindText = QStringLiteral("لابد من إختيار نوع اﻹجراء");
const QString TfmBatchInsert::NoTitleText = QStringLiteral("لابد من إدخال تفاصيل اﻹجراء");
const QString TfmBatchInsert::NoAmountText = QStringLiteral("لابد من إدخال قيمة الفاتورة");
const QString TfmBatchInsert::NoRowsText = QStringLiteral("لابد من إضافة أصناف");
const QString TfmBatchInsert::NegativeText = QStringLiteral("لايمكن إدخال قيمة سالبة");
const QString TfmBatchInsert::NoTargetText = QStringLiteral("لابد من إختيار المخزن المحول إليه");
const QString TfmBatchInsert::SameTargetText =
    QStringLiteral("يجب أن يكون المخزن المحول إليه مختلف عن المخزن المصدر");
const QString TfmBatchInsert::NoAccountText = QStringLiteral("لا بد من اختيار حساب أو عميل");
const QString TfmBatchInsert::NotFoundText = QStringLiteral("رقم الُمنتج غير موجود");
const QString TfmBatchInsert::NoClientAccountText = QStringLiteral("هذا العميل ليس لديه حساب");
const QString TfmBatchInsert::NoDocumentText = QStringLiteral("لم يتم إرفاق الملف");
const QString TfmBatchInsert::FailureTitle = QStringLiteral("خطأ أثناء إجراء المخزن");
const QString TfmBatchInsert::BadAmountText =
    QStringLiteral("قيمة الفاتورة غير صحيحة: اكتب رقماً بلا فواصل مثل 1250.50");
// The place takes the row number as a user counts it, so callers pass the grid index plus one:
// index 0 is reported as row 1.
const QString TfmBatchInsert::BadRowText =
    QStringLiteral("في الصف %1 عدد أو سعر غير صحيح: لابد أن يكون العدد أكبر من صفر والسعر الكلي رقماً غير سالب");
const QString TfmBatchInsert::ErrorText = QStringLiteral("Error");
// The places take, in order, the item's name, the level of the store and the wanted quantity, both
// counted in base units.
const QString TfmBatchInsert::AboveLevelText =
    QStringLiteral("المتوفر من الصنف «%1» في هذا المخزن %2 بالوحدة اﻷساسية، والمطلوب %3.\nهل تريد تسجيل اﻹجراء؟");

TfmBatchInsert::TfmBatchInsert(QWidget* parent)
    : QDialog(parent)
{
    buildWindow();
}

TfmBatchInsert::~TfmBatchInsert()
{
    // The global pointer may name a different dialog by now, so it is cleared only when it names
    // this one. Without the reset, users of the pointer would reach a destroyed object.
    if (fmBatchInsert == this)
        fmBatchInsert = nullptr;
}

void TfmBatchInsert::buildWindow()
{
    setObjectName(QStringLiteral("fmBatchInsert"));
    setWindowTitle(QStringLiteral("إجراء للمخزن"));
    setLayoutDirection(Qt::RightToLeft);

    laGroupTitle = plainLabel(this, QStringLiteral("laGroupTitle"), QStringLiteral("المجموعة"));
    cbGroups = new QComboBox(this);
    cbGroups->setObjectName(QStringLiteral("cbGroups"));
    laStock = plainLabel(this, QStringLiteral("laStock"), QStringLiteral("المخزن"));
    cbStock = new QComboBox(this);
    cbStock->setObjectName(QStringLiteral("cbStock"));
    laActionType = plainLabel(this, QStringLiteral("laActionType"), QStringLiteral("نوع اﻹجراء"));
    cbActionType = new QComboBox(this);
    cbActionType->setObjectName(QStringLiteral("cbActionType"));
    laToStock = plainLabel(this, QStringLiteral("laToStock"), QStringLiteral("إلى المخزن"));
    cbToStock = new QComboBox(this);
    cbToStock->setObjectName(QStringLiteral("cbToStock"));
    cxDraftBill = new QCheckBox(QStringLiteral("فاتورة مبدئية"), this);
    cxDraftBill->setObjectName(QStringLiteral("cxDraftBill"));
    laTitle = plainLabel(this, QStringLiteral("laTitle"), QStringLiteral("تفاصيل اﻹجراء"));
    edTitle = new QLineEdit(this);
    edTitle->setObjectName(QStringLiteral("edTitle"));
    edTitle->setMaxLength(ColumnLengths::BatchTitle);

    gbPrice = new QGroupBox(this);
    gbPrice->setObjectName(QStringLiteral("gbPrice"));
    edTotal = new QLineEdit(gbPrice);
    edTotal->setObjectName(QStringLiteral("edTotal"));
    AmountField(edTotal);
    laStaticTotal = plainLabel(gbPrice, QStringLiteral("laStaticTotal"), QStringLiteral("-"));
    laUpper = plainLabel(gbPrice, QStringLiteral("laUpper"), QStringLiteral("المطلوب"));
    laLower = plainLabel(gbPrice, QStringLiteral("laLower"), QStringLiteral("المجموع"));
    laCurrency = plainLabel(gbPrice, QStringLiteral("laCurrency"));
    laCurrency2 = plainLabel(gbPrice, QStringLiteral("laCurrency2"));
    laTaxLabel = plainLabel(gbPrice, QStringLiteral("laTaxLabel"), QStringLiteral("الضريبة"));
    laTax = plainLabel(gbPrice, QStringLiteral("laTax"));
    laTaxPercent = plainLabel(gbPrice, QStringLiteral("laTaxPercent"), QStringLiteral("%"));

    gbAccount = new QGroupBox(QStringLiteral("إختيار الحساب"), this);
    gbAccount->setObjectName(QStringLiteral("gbAccount"));
    cbAccountingType = new QComboBox(gbAccount);
    cbAccountingType->setObjectName(QStringLiteral("cbAccountingType"));
    // The order matters: index 0 means a client and index 1 the chart of accounts.
    // bbSelectAccountClick and cbAccountingTypeChange test for 0, and InitBatchInsert and
    // cbActionTypeChange select 1.
    cbAccountingType->addItems({ClientText, ChartText});
    edAccount = new QLineEdit(gbAccount);
    edAccount->setObjectName(QStringLiteral("edAccount"));
    // The text is only a display of AccountID, which the pickers set. Free typing here would show
    // a name with no account behind it.
    edAccount->setReadOnly(true);
    bbSelectAccount = new QPushButton(QStringLiteral("..."), gbAccount);
    bbSelectAccount->setObjectName(QStringLiteral("bbSelectAccount"));
    bbSelectAccount->setFixedWidth(30);

    GroupBox1 = new QGroupBox(QStringLiteral("اﻷصناف"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    laItemCode = plainLabel(GroupBox1, QStringLiteral("laItemCode"), QStringLiteral("كود الصنف"));
    edItemCode = new QLineEdit(GroupBox1);
    edItemCode->setObjectName(QStringLiteral("edItemCode"));
    edItemCode->setMaxLength(35);
    bbAddProduct = new QPushButton(QStringLiteral("إضافة"), GroupBox1);
    bbAddProduct->setObjectName(QStringLiteral("bbAddProduct"));
    btBrowse = new QPushButton(QStringLiteral(".."), GroupBox1);
    btBrowse->setObjectName(QStringLiteral("btBrowse"));
    btBrowse->setFixedWidth(30);
    StringGrid1 = new QTableWidget(0, ColumnCount, GroupBox1);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("رقم الصنف"), QStringLiteral("رقم الوحدة"),
                                            QStringLiteral("إسم الصنف"), QStringLiteral("السعر"),
                                            QStringLiteral("العدد"), QStringLiteral("السعر الكلي"),
                                            QStringLiteral("تاريخ اﻹنتهاء")});
    // The hidden columns carry the ids as text. The unit id is what AddItemByCode matches rows by
    // and what writeRows stores; the item id serves the unit and expiry choices.
    StringGrid1->setColumnHidden(ColItemID, true);
    StringGrid1->setColumnHidden(ColUnitID, true);
    StringGrid1->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setMinimumHeight(180);
    // Typing or a double click opens only the cells that setCell leaves editable: price, count and
    // total. A double click on a name or an expiry cell is therefore free to change the unit or
    // the day.
    StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                 | QAbstractItemView::AnyKeyPressed);
    // The cells keep the plain numbers typed and read; they show formatted.
    ShowAmounts(StringGrid1, {ColPrice, ColTotal});
    ShowQuantities(StringGrid1, {ColCount});
    AmountColumns(StringGrid1, {ColPrice, ColTotal});
    // The dialog opens wide enough for the item's name, its price, count,
    // total and expiry.
    ShowColumnsWhole(StringGrid1, NameRoom);

    cxTax = new QCheckBox(QStringLiteral("ضريبة المبيعات"), this);
    cxTax->setObjectName(QStringLiteral("cxTax"));
    cxDocument = new QCheckBox(QStringLiteral("إرفاق وثيقة"), this);
    cxDocument->setObjectName(QStringLiteral("cxDocument"));
    // This has to come before the options row is laid out and cxOldDate is connected, because
    // nothing else here gives these three members a widget.
    oldDateFields(this, cxOldDate, deFromDate, cbTime);
    bbDoAction = new QPushButton(QStringLiteral("تم"), this);
    bbDoAction->setObjectName(QStringLiteral("bbDoAction"));
    BitBtn2 = new QPushButton(QStringLiteral("إلغاء"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field would
    // then press one of them, possibly recording the action half-way through the entry.
    for (QPushButton* b : {bbDoAction, BitBtn2, bbAddProduct, btBrowse, bbSelectAccount})
        b->setAutoDefault(false);

    // Layout.
    auto* top = new QGridLayout;
    int row = 0;
    top->addWidget(laGroupTitle, row, 0);
    top->addWidget(cbGroups, row++, 1);
    top->addWidget(laStock, row, 0);
    top->addWidget(cbStock, row++, 1);
    top->addWidget(laActionType, row, 0);
    top->addWidget(cbActionType, row, 1);
    top->addWidget(cxDraftBill, row++, 2);
    top->addWidget(laToStock, row, 0);
    top->addWidget(cbToStock, row++, 1);
    top->addWidget(laTitle, row, 0);
    top->addWidget(edTitle, row++, 1, 1, 2);
    top->setColumnStretch(1, 1);

    auto* price = new QGridLayout(gbPrice);
    // placeAmounts looks up the layout of gbPrice, so it can place the two widgets only after the
    // grid above has been created on that box.
    placeAmounts(false);
    price->addWidget(laUpper, 0, 0);
    price->addWidget(laLower, 1, 0);
    price->addWidget(laCurrency, 0, 2);
    price->addWidget(laCurrency2, 1, 2);
    auto* tax = new QHBoxLayout;
    tax->addWidget(laTaxLabel);
    tax->addWidget(laTax);
    tax->addWidget(laTaxPercent);
    tax->addStretch(1);
    price->addLayout(tax, 2, 0, 1, 3);
    price->setColumnStretch(1, 1);

    auto* account = new QHBoxLayout(gbAccount);
    account->addWidget(cbAccountingType);
    account->addWidget(edAccount, 1);
    account->addWidget(bbSelectAccount);

    auto* items = new QGridLayout(GroupBox1);
    items->addWidget(laItemCode, 0, 0);
    items->addWidget(edItemCode, 0, 1);
    items->addWidget(bbAddProduct, 0, 2);
    items->addWidget(btBrowse, 0, 3);
    items->addWidget(StringGrid1, 1, 0, 1, 4);
    items->setColumnStretch(1, 1);

    auto* options = new QHBoxLayout;
    options->addWidget(cxTax);
    options->addWidget(cxDocument);
    options->addWidget(cxOldDate);
    options->addWidget(deFromDate);
    options->addWidget(cbTime);
    options->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(gbPrice);
    outer->addWidget(gbAccount);
    outer->addWidget(GroupBox1, 1);
    outer->addLayout(options);
    outer->addLayout(centredButtons({bbDoAction, BitBtn2}));

    connect(bbAddProduct, &QPushButton::clicked, this, [this] { bbAddProductClick(); });
    connect(btBrowse, &QPushButton::clicked, this, [this] { btBrowseClick(); });
    connect(bbSelectAccount, &QPushButton::clicked, this, [this] { bbSelectAccountClick(); });
    OpenPickerByKey(edItemCode, btBrowse);
    OpenPickerByKey(edAccount, bbSelectAccount);
    connect(bbDoAction, &QPushButton::clicked, this, [this] { bbDoActionClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    // This signal also fires when code moves the index, which is why InitBatchInsert blocks it
    // while the list is being filled.
    connect(cbActionType, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { cbActionTypeChange(); });
    // activated reports only a choice made by the user. Code that selects the chart with
    // setCurrentIndex therefore does not run the handler, which would throw away the account.
    connect(cbAccountingType, qOverload<int>(&QComboBox::activated), this, [this] { cbAccountingTypeChange(); });
    // clicked is not emitted by setChecked, so cxTaxClick can take its own tick off again without
    // calling itself.
    connect(cxTax, &QCheckBox::clicked, this, [this] { cxTaxClick(); });
    connect(cxOldDate, &QCheckBox::toggled, this, [this] { cxOldDateClick(); });
    // textEdited is emitted for typing but not for setText, so RecalcTotals can fill the box
    // without this handler running for it.
    connect(edTotal, &QLineEdit::textEdited, this, [this] { edTotalKeyUp(); });
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] { StringGrid1DblClick(); });
    // itemChanged fires for writes by code and for setData on any role as well as for typing. The
    // changed item only decides whether to react; StringGrid1KeyUp then works on the current cell.
    // An unblocked write from code would therefore recalculate whichever row happens to be
    // current.
    connect(StringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item && (item->column() == ColPrice || item->column() == ColCount || item->column() == ColTotal))
            StringGrid1KeyUp(0);
    });
    edItemCode->installEventFilter(this);
    edAccount->installEventFilter(this);
    StringGrid1->installEventFilter(this);
}

// The amount box and the counterpart change rows with the kind: for a sale
// or a withdrawal the typed amount is the one asked ("المطلوب", upper row).
void TfmBatchInsert::placeAmounts(bool AmountAbove)
{
    auto* grid = qobject_cast<QGridLayout*>(gbPrice->layout());
    if (!grid)
        return;
    // Both widgets leave the grid before they are placed again, as they trade cells. For a sale
    // the amount box goes to row 0 and the counterpart to row 1; for a supply it is the other way
    // round. On the first call neither is in the grid yet, and removeWidget then does nothing.
    grid->removeWidget(edTotal);
    grid->removeWidget(laStaticTotal);
    grid->addWidget(edTotal, AmountAbove ? 0 : 1, 1);
    grid->addWidget(laStaticTotal, AmountAbove ? 1 : 0, 1);
}

// ---- Preparing ----

bool TfmBatchInsert::InitBatchInsert(bool APriced)
{
    // Whatever an earlier use left behind is cleared from here on, so that the dialog can be
    // opened again for another action without carrying over rows, amounts or an account.
    cxOldDate->setChecked(false);
    const TCalenderType calendar = fmConfig && fmConfig->IsHijri() ? ctHejriCalen : ctGregorianCalen;
    deFromDate->SetCalenderType(calendar);
    deFromDate->SetDate(QDate::currentDate());
    cbTime->setCurrentIndex(12);
    // Called directly because unticking a box that was already unticked emits no toggled signal,
    // and the date fields would then not be brought in line with it.
    cxOldDateClick();

    // -1 stands for no account chosen. ValidateBatch refuses it for each kind except a transfer,
    // which has no counterpart account.
    AccountID = -1;
    TaxAccountID = fmMain ? fmMain->TaxAccountID : 0;
    const float settingsRate = fmMain ? fmMain->TaxRate : 0;
    // The calculations read this member, not the tick box or the settings. It holds the rate in
    // force for this action and becomes 0 when the tax is hidden or unticked.
    TaxRate = settingsRate;
    laTax->setText(FormatQuantity(settingsRate));

    StringGrid1->setRowCount(0);
    cxDraftBill->setChecked(false);
    cxDraftBill->hide();
    const QString currency = fmMain ? fmMain->CurrencyUnit : QString();
    laCurrency->setText(currency);
    laCurrency2->setText(currency);
    edTotal->clear();
    laStaticTotal->setText(QStringLiteral("-"));
    CounterpartAmount = NetAmount = TaxAmount = 0;

    {
        const QSignalBlocker blockStock(cbStock);
        // While the list is being refilled its index and ActionIDs do not match, so
        // cbActionTypeChange must not run in between and read a wrong kind.
        const QSignalBlocker blockKind(cbActionType);
        QStringList stores;
        // Position i in both store boxes belongs to StockIDs[i], as the same list fills the two.
        // Sorting or filtering one box alone would make it yield the wrong store.
        StockIDs.clear();
        dmStock->FillStocks(stores, StockIDs);
        cbStock->clear();
        cbStock->addItems(stores);
        // The first store is preselected, but the target store and the kind stay open, so
        // ValidateBatch makes the user choose them deliberately.
        cbStock->setCurrentIndex(stores.isEmpty() ? -1 : 0);
        cbToStock->clear();
        cbToStock->addItems(stores);
        cbToStock->setCurrentIndex(-1);
        QStringList kinds;
        ActionIDs.clear();
        dmData->FillTableList(QStringLiteral("StockActions"), QStringLiteral("ActionID"),
                              QStringLiteral("ActionName"), kinds, ActionIDs);
        cbActionType->clear();
        cbActionType->addItems(kinds);
        cbActionType->setCurrentIndex(-1);
    }
    laToStock->hide();
    cbToStock->hide();
    gbAccount->show();
    cbAccountingType->setCurrentIndex(1);
    edAccount->setText(ChooseAccountText);

    Priced = APriced;
    // Without prices there is no tax to work out.
    cxTax->setChecked(Priced);
    const bool taxShown = settingsRate != 0 && Priced;
    cxTax->setVisible(taxShown);
    laTax->setVisible(taxShown);
    laTaxLabel->setVisible(taxShown);
    laTaxPercent->setVisible(taxShown);
    // The box stays ticked while it is hidden, so the rate itself has to be cleared; otherwise a
    // tax that nobody sees would enter the amounts.
    if (!taxShown)
        TaxRate = 0;

    gbPrice->setVisible(Priced);
    StringGrid1->setColumnHidden(ColPrice, !Priced);
    StringGrid1->setColumnHidden(ColTotal, !Priced);

    // SingleGroup, Groups and GroupID are read back by CollectBatchParams: with a single group it
    // takes GroupID, otherwise the entry at the index of the combo box.
    return CheckEntryGroups(userID(), laGroupTitle, cbGroups, SingleGroup, Groups, GroupID);
}

// Returns -1 when nothing is chosen or the index has no id behind it, so callers can test for a
// missing kind with a single comparison against 0.
int TfmBatchInsert::ActionKind() const
{
    const int index = cbActionType->currentIndex();
    return index >= 0 && index < ActionIDs.size() ? ActionIDs.at(index) : -1;
}

void TfmBatchInsert::BitBtn2Click()
{
    reject();
}

// ---- The kind, the account and the options ----

void TfmBatchInsert::cbActionTypeChange()
{
    const int kind = ActionKind();
    {
        const QSignalBlocker block(StringGrid1);
        // Rows cannot move to another kind. priceFor picked their prices by kind, the sales price
        // for a sale but the unit price for a supply, and appendRow gives a default expiry only to
        // a supply.
        StringGrid1->setRowCount(0);
    }
    // Clearing the box in code emits no textEdited, so the label and the three amounts are reset
    // by hand in the next lines.
    edTotal->clear();
    laStaticTotal->setText(QStringLiteral("-"));
    CounterpartAmount = NetAmount = TaxAmount = 0;
    const bool transfer = kind == Transfer;
    laToStock->setVisible(transfer);
    cbToStock->setVisible(transfer);
    gbAccount->setVisible(!transfer);
    cxDraftBill->setVisible(kind == Sale && Priced);
    cxDraftBill->setChecked(false);
    // For a sale or a withdrawal the chosen account is debited, otherwise it is credited. The
    // caption has to agree with the sides that ComputeBatchAmounts gives AccountID.
    const bool amountAbove = kind == Sale || kind == Withdrawal;
    placeAmounts(amountAbove);
    gbAccount->setTitle(amountAbove ? DebitCaption : CreditCaption);
    if (kind == Return || kind == Withdrawal) {
        cbAccountingType->setCurrentIndex(1);
        AccountID = fmMain ? fmMain->CashAccountID : -1;
        // A cash account of 0 or less is turned into -1, since ValidateBatch compares with -1
        // alone to find out that no account was chosen.
        if (AccountID <= 0) {
            AccountID = -1;
            edAccount->setText(ChooseAccountText);
        } else {
            edAccount->setText(fmMain && fmMain->Accounts ? fmMain->Accounts->GetAccountTitle(AccountID) : QString());
        }
    }
}

// The text and the id are reset together. Keeping the old id would let an action be recorded on an
// account that the box no longer names.
void TfmBatchInsert::cbAccountingTypeChange()
{
    edAccount->setText(cbAccountingType->currentIndex() == 0 ? ChooseClientText : ChooseAccountText);
    AccountID = -1;
}

void TfmBatchInsert::edAccountClick()
{
    bbSelectAccountClick();
}

void TfmBatchInsert::bbSelectAccountClick()
{
    if (cbAccountingType->currentIndex() == 0) {
        selectClient();
        return;
    }
    if (!fmAccountsTree)
        return;
    fmAccountsTree->ShowTree(gbAccount->title(), -1, true, true, 1, false);
    // A cancelled choice leaves the earlier account and its text in place.
    if (fmAccountsTree->exec() != QDialog::Accepted)
        return;
    edAccount->setText(fmAccountsTree->SelectedText);
    AccountID = fmAccountsTree->SelectedAccountID;
}

void TfmBatchInsert::selectClient()
{
    // The picker lives for this call alone, and each return below frees it. Having the dialog as
    // its parent does no harm, because a deleted QObject removes itself from its parent.
    std::unique_ptr<TfmSelectClient> picker(TfmSelectClient::CreateAll(this));
    if (picker->exec() != QDialog::Accepted || picker->SelectedClientID <= 0)
        return;
    TClient clients(dmData->IBConnection1, dmData->SQLTransaction1);
    TClientInfo client;
    if (!clients.GetClientInfo(picker->SelectedClientID, client))
        return;
    // What is kept is the client's ledger account and not the client, so a client without one
    // cannot be taken. The account chosen before stays.
    if (client.AccountID == -1) {
        prompts().message(this, windowTitle(), NoClientAccountText, Prompts::Icon::Warning);
        return;
    }
    edAccount->setText(picker->SelectedText);
    AccountID = client.AccountID;
}

void TfmBatchInsert::cxTaxClick()
{
    bool ticked = cxTax->isChecked();
    // The new rate has to be in place before the check below, because heldWithTax and returnHeld
    // work the tax out from TaxRate.
    TaxRate = ticked && fmMain ? fmMain->TaxRate : 0;
    if (ticked && (!heldWithTax(gridUnits()) || !returnHeld())) {
        // The tax would take the sale or the return to the largest amount:
        // it stays off.
        cxTax->setChecked(false);
        ticked = false;
        TaxRate = 0;
        prompts().message(this, WarningCaption, SaleAmounts::LimitText(), Prompts::Icon::Warning);
    }
    laTax->setVisible(ticked);
    laTaxLabel->setVisible(ticked);
    laTaxPercent->setVisible(ticked);
    // A return row still at the price the dialog gave it follows the box:
    // with the tax its sale added, or without it. A typed price stays.
    if (ActionKind() == Return) {
        for (int r = 0; r < StringGrid1->rowCount(); ++r) {
            const QTableWidgetItem* price = StringGrid1->item(r, ColPrice);
            if (!price || price->text() != price->data(GivenPriceRole).toString())
                continue;
            const double salesPrice = price->data(SalesPriceRole).toDouble();
            {
                const QSignalBlocker block(StringGrid1);
                // The sales price is passed twice because priceFor looks at nothing else for a
                // return. With a sales price of 100 and a rate of 15 the row goes to 115 when the
                // box is ticked and back to 100 when it is unticked.
                setRowPrice(r, salesPrice, salesPrice);
            }
            RecalcRow(r);
        }
    }
    RecalcTotals(true);
    if (isVisible())
        edItemCode->setFocus();
}

void TfmBatchInsert::cxOldDateClick()
{
    showOldDate(cxOldDate, deFromDate, cbTime);
}

// ---- Rows ----

QString TfmBatchInsert::cellText(int Row, int Col) const
{
    const QTableWidgetItem* item = StringGrid1->item(Row, Col);
    return item ? item->text() : QString();
}

void TfmBatchInsert::setCell(int Row, int Col, const QString& Text)
{
    QTableWidgetItem* item = StringGrid1->item(Row, Col);
    if (!item) {
        // A cell is created on its first write and reused afterwards, so later writes change the
        // text but keep the data roles stored in it. Cells outside price, count and total are made
        // read-only here.
        item = new QTableWidgetItem;
        if (Col != ColPrice && Col != ColCount && Col != ColTotal)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        StringGrid1->setItem(Row, Col, item);
    }
    item->setText(Text);
}

// Reads the stored day and not the text, which may be written in the Hijri calendar. An empty
// result means that the row has no expiry.
std::optional<QDate> TfmBatchInsert::rowExpiry(int Row) const
{
    const QTableWidgetItem* item = StringGrid1->item(Row, ColExpiry);
    if (!item)
        return std::nullopt;
    const QDate day = item->data(ExpiryRole).toDate();
    if (!day.isValid())
        return std::nullopt;
    return day;
}

// The cell keeps the Gregorian day as its data and shows it in the
// settings' calendar.
void TfmBatchInsert::setRowExpiry(int Row, const std::optional<QDate>& Day)
{
    setCell(Row, ColExpiry, Day ? FormatDate(*Day) : QString());
    // This relies on setCell in the line before, which creates the cell if the row has none yet.
    StringGrid1->item(Row, ColExpiry)->setData(ExpiryRole, Day ? QVariant(*Day) : QVariant());
}

// Gives the price a row starts with: the sales price for a sale, the sales price with its tax for
// a return, and the unit price for the other kinds. At two decimals and a rate of 15, a returned
// item sold at 100 is 10000 units plus 1500, so 115. If that cannot be worked out or exceeds the
// limit, the plain sales price is used.
double TfmBatchInsert::priceFor(double UnitPrice, double SalesPrice) const
{
    const int kind = ActionKind();
    if (kind != Return)
        return kind == Sale ? SalesPrice : UnitPrice;
    // A sale adds the tax on top of the sales price, while the amount of a
    // return holds its tax: the return of a sold item is priced with the
    // tax its sale added, exactly in units, so that it takes back what the
    // sale posted.
    const std::optional<qint64> units = unitsOf(SalesPrice);
    if (!units || TaxRate == 0)
        return SalesPrice;
    const std::optional<qint64> tax = Money::PercentOfUnits(*units, TaxRate, Money::FloatDigits);
    if (!tax || !Money::WithinLimit(*units + *tax, decimals()))
        return SalesPrice;
    return amountOf(*units + *tax);
}

void TfmBatchInsert::setRowPrice(int Row, double UnitPrice, double SalesPrice)
{
    // The same text goes into the cell and into GivenPriceRole, which marks the price as
    // untouched. SalesPriceRole keeps the price before tax, so the tax can be worked out afresh at
    // another rate without undoing an earlier one.
    const QString price = SaleAmounts::CellText(priceFor(UnitPrice, SalesPrice));
    setCell(Row, ColPrice, price);
    QTableWidgetItem* item = StringGrid1->item(Row, ColPrice);
    item->setData(SalesPriceRole, SalesPrice);
    item->setData(GivenPriceRole, price);
}

// Adds a row with a count of 1 and no total. The caller has to run RecalcRow next, which fills the
// total and the kept values. Until then the empty KeptRole marks the row as new, and refuseRow
// removes it instead of restoring it.
void TfmBatchInsert::appendRow(int ItemID, int UnitID, const QString& UnitName, double UnitPrice, double SalesPrice,
                               bool HasExpiary,
                               int DefaultExpiaryDays)
{
    const QSignalBlocker block(StringGrid1);
    const int row = StringGrid1->rowCount();
    StringGrid1->insertRow(row);
    setCell(row, ColItemID, QString::number(ItemID));
    setCell(row, ColUnitID, QString::number(UnitID));
    setCell(row, ColName, UnitName);
    setRowPrice(row, UnitPrice, SalesPrice);
    setCell(row, ColCount, QStringLiteral("1"));
    setCell(row, ColTotal, QString());
    // Only a supply proposes an expiry, counted from the server's date with that day as the first.
    // An item of 10 days supplied on 1 March gets 10 March.
    std::optional<QDate> expiry;
    if (ActionKind() == Supply && HasExpiary)
        expiry = dmData->GetServerTime().date().addDays(DefaultExpiaryDays - 1);
    setRowExpiry(row, expiry);
}

// The result tells whether the code was found, not whether the row was accepted. A row that is
// refused has already been reported, so true keeps the caller from going on to search by name.
bool TfmBatchInsert::AddItemByCode(const QString& Code)
{
    int itemID = 0, unitID = 0, unitCount = 0, minCount = 0, days = 0;
    QString itemName, location, info, unitName, unitLocation;
    double unitPrice = 0, salesPrice = 0;
    bool hasExpiary = false;
    if (!dmStock->FindItemByCode(Code.trimmed(), itemID, itemName, location, info, unitID, unitName, unitLocation,
                                 unitPrice, salesPrice, unitCount, minCount, hasExpiary, days))
        return false;
    int row = -1;
    // Rows are matched by unit, so another unit of the same item gets a row of its own. changeUnit
    // can leave two rows with the same unit; as the loop does not stop early, the last of them is
    // raised.
    for (int r = 0; r < StringGrid1->rowCount(); ++r)
        if (cellText(r, ColUnitID) == QString::number(unitID))
            row = r;
    if (row >= 0) {
        double count = 0;
        // Only a whole count is raised by one: 2 becomes 3, while 2.5 or unreadable text is
        // reported and left as it is.
        if (!readNumber(cellText(row, ColCount), count) || count != std::floor(count)) {
            prompts().message(this, WarningCaption, BadRowText.arg(row + 1), Prompts::Icon::Warning);
            return true;
        }
        {
            const QSignalBlocker block(StringGrid1);
            setCell(row, ColCount, numberText(count + 1));
        }
        RecalcRow(row);
    } else {
        appendRow(itemID, unitID, unitName, unitPrice, salesPrice, hasExpiary, days);
        RecalcRow(StringGrid1->rowCount() - 1);
    }
    RecalcTotals(true);
    return true;
}

void TfmBatchInsert::bbAddProductClick()
{
    // The kind comes first because it decides the price and the expiry that a new row receives.
    if (ActionKind() < 0) {
        prompts().message(this, WarningCaption, NoKindText, Prompts::Icon::Warning);
        return;
    }
    const QString code = edItemCode->text().trimmed();
    if (!AddItemByCode(code)) {
        // Not a code: the search finds the item by its name or information.
        const QString found = code.isEmpty() || !fmSelectItem ? QString() : fmSelectItem->SearchItem(code);
        edItemCode->setText(found);
        if (found.isEmpty() || !AddItemByCode(found))
            prompts().message(this, WarningCaption, NotFoundText, Prompts::Icon::Warning);
    }
    // The code stays selected so that the next one scanned or typed replaces it instead of being
    // added to its end.
    edItemCode->selectAll();
    if (isVisible())
        edItemCode->setFocus();
}

void TfmBatchInsert::edItemCodeKeyUp()
{
    bbAddProductClick();
}

void TfmBatchInsert::btBrowseClick()
{
    if (!fmViewItems)
        return;
    fmViewItems->ResetList();
    if (fmViewItems->exec() != QDialog::Accepted || fmViewItems->SelectedCode.isEmpty())
        return;
    edItemCode->setText(fmViewItems->SelectedCode);
    // A browsed item takes the same path as a typed code, so the check for a kind and the merging
    // with an existing row hold for it too.
    bbAddProductClick();
}

// Sums the row totals, with RowTotal standing in for the cell of Row, so that a change can be
// tried before it is written. With totals of 100 and 50 at two decimals, trying 70 for the second
// row gives 17000 units. A total that gives no units, or an overflow, makes the whole sum empty.
std::optional<qint64> TfmBatchInsert::gridUnits(int Row, qint64 RowTotal) const
{
    qint64 total = 0;
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        const std::optional<qint64> units =
            r == Row ? std::optional<qint64>(RowTotal) : SaleAmounts::CellUnits(cellText(r, ColTotal));
        if (!units || __builtin_add_overflow(total, *units, &total))
            return std::nullopt;
    }
    return total;
}

bool TfmBatchInsert::heldWithTax(const std::optional<qint64>& Total) const
{
    // The lines below dereference Total, so they depend on Held turning an empty value away here.
    if (!SaleAmounts::Held(Total))
        return false;
    // Only a sale puts its tax on top of the total. Elsewhere the tax is inside the amount or
    // there is none, so the total itself is all that has to stay within the limit.
    if (ActionKind() != Sale)
        return true;
    const std::optional<qint64> tax = Money::PercentOfUnits(*Total, TaxRate, Money::FloatDigits);
    return tax && SaleAmounts::Held(*Total + *tax);
}

void TfmBatchInsert::keepRow(int Row)
{
    // The three values are kept as one set, so a restored row has a price, count and total that
    // belong together. The caller must hold the grid's signals blocked, as setData reports a
    // change too.
    for (int col : {ColPrice, ColCount, ColTotal})
        if (QTableWidgetItem* item = StringGrid1->item(Row, col))
            item->setData(KeptRole, item->text());
}

// Undoes what cannot stand: a row accepted before goes back to its kept values, and one that was
// never accepted is removed. The totals are put right before the message, so the grid behind the
// prompt is already consistent.
void TfmBatchInsert::refuseRow(int Row, const QString& Refusal)
{
    {
        const QSignalBlocker block(StringGrid1);
        const QTableWidgetItem* price = StringGrid1->item(Row, ColPrice);
        if (!price || price->data(KeptRole).toString().isEmpty()) {
            // A row being added goes.
            StringGrid1->removeRow(Row);
        } else {
            for (int col : {ColPrice, ColCount, ColTotal})
                setCell(Row, col, StringGrid1->item(Row, col)->data(KeptRole).toString());
        }
    }
    RecalcTotals(true);
    prompts().message(this, WarningCaption, Refusal, Prompts::Icon::Warning);
}

// Works out a row's total from its price and count, and writes it only when the whole grid could
// still be recorded. A count of 3 at 12.5 gives 37.5. On a refusal the row may be gone when this
// returns, so callers must not go on using its index without checking.
bool TfmBatchInsert::RecalcRow(int Row)
{
    const QString price = cellText(Row, ColPrice);
    const QString count = cellText(Row, ColCount);
    double p = 0, c = 0;
    QString refusal;
    // The product of the two numbers as written, every digit of them,
    // rounded once.
    const std::optional<qint64> units = SaleAmounts::LineUnits(count, price);
    // The first failure decides the message. A count of 0 passes here but is refused by checkRows
    // when the action is recorded. The limit checks start with the row's own units, so they are
    // dereferenced only after they were found to be held.
    if (!readNumber(price, p))
        refusal = NotANumberText(PriceField, price);
    else if (!readNumber(count, c))
        refusal = NotANumberText(CountField, count);
    else if (p < 0 || c < 0)
        refusal = NegativeRowText;
    else if (!heldWithTax(units) || !heldWithTax(gridUnits(Row, *units)) || !returnHeld(Row, units))
        refusal = SaleAmounts::LimitText();
    if (!refusal.isEmpty()) {
        refuseRow(Row, refusal);
        return false;
    }
    {
        const QSignalBlocker block(StringGrid1);
        setCell(Row, ColTotal, unitsText(*units));
        // The values are kept after the total is written, so the new total belongs to the set that
        // a later refusal restores.
        keepRow(Row);
    }
    RecalcTotals(true);
    return true;
}

bool TfmBatchInsert::returnShares(ReturnShares& Shares, int Row, std::optional<qint64> Net) const
{
    // Collects the rows of a return still at their given price and works out their tax together.
    // At a rate of 15, three rows of 0.11 rounded one by one would carry 0.02 each, 0.06 in all,
    // while the tax on 0.33 rounds to 0.05. Rows and Totals run in parallel. No rows with a true
    // result means there is nothing to share.
    Shares = {};
    if (ActionKind() != Return)
        return true;
    QList<qint64> nets;
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        std::optional<qint64> net;
        if (r == Row && Net) {
            net = Net;
        } else {
            const QTableWidgetItem* price = StringGrid1->item(r, ColPrice);
            // A row whose price was typed is left out, as its total is taken as the user meant it,
            // with the tax inside.
            if (!price || price->text() != price->data(GivenPriceRole).toString())
                continue;
            // The net comes from the stored sales price, since the price in the cell already
            // includes the tax.
            net = SaleAmounts::LineUnits(cellText(r, ColCount),
                                         SaleAmounts::CellText(price->data(SalesPriceRole).toDouble()));
        }
        if (!net || *net < 0)
            continue;
        Shares.Rows.append(r);
        nets.append(*net);
    }
    if (Shares.Rows.isEmpty())
        return true;
    const std::optional<QList<qint64>> shares = Money::SharedPercentUnits(nets, TaxRate, Money::FloatDigits);
    if (!shares)
        return false;
    for (int i = 0; i < nets.size(); ++i)
        Shares.Totals.append(nets[i] + shares->at(i));
    return true;
}

bool TfmBatchInsert::returnHeld(int Row, std::optional<qint64> RowTotal, std::optional<qint64> Net) const
{
    if (ActionKind() != Return)
        return true;
    // The shares follow from SalesPriceRole and the current TaxRate, not from the shown prices.
    // cxTaxClick can therefore ask whether the new rate fits before it has rewritten a single row.
    ReturnShares shares;
    if (!returnShares(shares, Row, Net))
        return false;
    // The grid as it will show: each row at the price given with its share,
    // the others as they stand.
    qint64 total = 0;
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        const qsizetype shared = shares.Rows.indexOf(r);
        std::optional<qint64> units;
        if (shared >= 0)
            units = shares.Totals[shared];
        else
            units = r == Row && RowTotal ? RowTotal : SaleAmounts::CellUnits(cellText(r, ColTotal));
        if (!units)
            continue;   // a row not yet worked out counts when it is
        if (!SaleAmounts::Held(*units) || __builtin_add_overflow(total, *units, &total))
            return false;
    }
    return SaleAmounts::Held(total);
}

void TfmBatchInsert::shareReturnTax()
{
    // RecalcTotals starts with this, because the shares are worked out for the rows together, and
    // a row added, changed or removed can alter the totals of the others.
    ReturnShares shares;
    if (!returnShares(shares) || shares.Rows.isEmpty())
        return;
    const QSignalBlocker block(StringGrid1);
    for (int i = 0; i < shares.Rows.size(); ++i) {
        const int row = shares.Rows[i];
        setCell(row, ColTotal, unitsText(shares.Totals[i]));
        // The kept total follows the shared one. Otherwise a later refusal would bring back a
        // total from before the tax was shared.
        StringGrid1->item(row, ColTotal)->setData(KeptRole, cellText(row, ColTotal));
    }
}

// The amounts of Amount for the chosen kind, in exact units at the amount
// precision: the tax is worked out and rounded once, and the rest follows
// from it. A sale's amount is before tax and the tax comes on top of it; the
// amount of a supply or a return already holds its tax, Amount × rate /
// (100 + rate). The rate is read as it is written (14, 16.5), without the
// noise of its float.
void TfmBatchInsert::splitTax(double Amount)
{
    // With a rate of 15, a sale of 100 gives a tax of 15, a net of 100 and a counterpart of 115. A
    // supply of 115 gives 115 × 15 / 115 = 15 of tax, and 100 for both net and counterpart. A
    // withdrawal or a transfer keeps its amount as the net, with no tax and no counterpart.
    const int kind = ActionKind();
    const std::optional<qint64> amount = unitsOf(Amount);
    std::optional<qint64> tax = 0;
    if (amount && kind == Sale)
        tax = Money::PercentOfUnits(*amount, TaxRate, Money::FloatDigits);
    else if (amount && (kind == Supply || kind == Return))
        tax = Money::ContainedPercentUnits(*amount, TaxRate, Money::FloatDigits);
    // The three amounts are cleared together, so a failed split cannot leave figures of an earlier
    // amount to be read as current.
    if (!amount || !tax) {
        TaxAmount = NetAmount = CounterpartAmount = 0;
        return;
    }
    TaxAmount = amountOf(*tax);
    if (kind == Sale) {
        NetAmount = amountOf(*amount);
        CounterpartAmount = amountOf(Money::Sum(*amount, *tax));
    } else if (kind == Supply || kind == Return) {
        NetAmount = amountOf(Money::Difference(*amount, *tax));
        CounterpartAmount = NetAmount;
    } else {
        TaxAmount = 0;
        NetAmount = amountOf(*amount);
        CounterpartAmount = 0;
    }
}

void TfmBatchInsert::showCounterpart(const QString& AmountText)
{
    const int kind = ActionKind();
    double amount = 0;
    // Kinds without tax have no counterpart to show, and an amount that cannot be read gives none
    // either, so both get a dash. What is recorded does not depend on this display, as
    // ComputeBatchAmounts splits the amount again.
    if ((kind != Sale && kind != Supply && kind != Return) || !readAmount(AmountText, amount)) {
        laStaticTotal->setText(QStringLiteral("-"));
        CounterpartAmount = 0;
        if (kind != Sale && kind != Supply && kind != Return)
            TaxAmount = 0;
        return;
    }
    splitTax(amount);
    laStaticTotal->setText(FormatAmount(CounterpartAmount).trimmed());
}

double TfmBatchInsert::RecalcTotals(bool Show)
{
    shareReturnTax();
    // Every row's figures were taken only where they give a total: should
    // one hold none all the same, the amount box keeps what it showed.
    const std::optional<qint64> units = gridUnits();
    if (!units)
        return 0;
    const qint64 total = *units;
    const double amount = amountOf(total);
    // Without Show the sum is returned and the amount box is left alone, so ComputeBatchAmounts
    // does not overwrite an amount the user typed. With Show the sum replaces that amount, as
    // happens after a row changes.
    if (!Show)
        return amount;
    edTotal->setText(unitsText(total));
    showCounterpart(edTotal->text());
    return amount;
}

// A quick filter on characters, not a full check of the number: 12.5 passes, while -5 and 1,250 do
// not. Text such as 1.2.3 passes as well and is left to readAmount to judge.
bool TfmBatchInsert::IsNumericText(const QString& Text)
{
    const QString t = Text.trimmed();
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (!(c.unicode() >= '0' && c.unicode() <= '9') && c != QLatin1Char('.'))
            return false;
    return true;
}

void TfmBatchInsert::edTotalKeyUp()
{
    if (IsNumericText(edTotal->text()))
        showCounterpart(edTotal->text().trimmed());
}

void TfmBatchInsert::StringGrid1KeyUp(int Key)
{
    // Serves two callers: eventFilter passes the Delete key to remove the current row, and the
    // itemChanged connection passes 0 after a cell was edited. In both cases it is the current
    // cell that counts.
    const int row = StringGrid1->currentRow();
    if (Key == Qt::Key_Delete) {
        // Keys reach the grid itself only while no cell is being edited.
        if (row >= 0) {
            const QSignalBlocker block(StringGrid1);
            // The row goes before the totals are worked out, so that its amount, and its part of a
            // return's shared tax, no longer count.
            StringGrid1->removeRow(row);
            RecalcTotals(true);
        }
        return;
    }
    const int col = StringGrid1->currentColumn();
    if (row < 0 || cellText(row, col).trimmed().isEmpty())
        return;
    if (col == ColPrice || col == ColCount) {
        RecalcRow(row);
    } else if (col == ColTotal) {
        // A typed total gives the price: total ÷ count.
        const QString typed = cellText(row, ColTotal);
        const std::optional<qint64> total = SaleAmounts::CellUnits(typed);
        double count = 0;
        QString refusal;
        // A count of 0 has to be refused here, before the division below. A total of 0 is allowed
        // and gives a price of 0.
        if (!total)
            refusal = NotANumberText(TotalField, typed);
        else if (!readNumber(cellText(row, ColCount), count) || count <= 0 || *total < 0)
            refusal = BadRowText.arg(row + 1);
        else if (!heldWithTax(total) || !heldWithTax(gridUnits(row, *total)))
            refusal = SaleAmounts::LimitText();
        if (!refusal.isEmpty()) {
            refuseRow(row, refusal);
            return;
        }
        {
            const QSignalBlocker block(StringGrid1);
            // The typed total stands and the price is derived, not the reverse: 100 for a count of
            // 3 gives a price of 33.33 and so on, which multiplied back could miss the 100. In a
            // return the derived price usually differs from the given one, and shareReturnTax then
            // leaves the row alone.
            setCell(row, ColPrice, SaleAmounts::CellText(amountOf(*total) / count));
            setCell(row, ColTotal, unitsText(*total));
            keepRow(row);
        }
        RecalcTotals(true);
    }
}

void TfmBatchInsert::StringGrid1DblClick()
{
    const int row = StringGrid1->currentRow();
    if (row < 0)
        return;
    if (StringGrid1->currentColumn() == ColName)
        changeUnit(row);
    else if (StringGrid1->currentColumn() == ColExpiry)
        chooseExpiry(row);
}

void TfmBatchInsert::changeUnit(int Row)
{
    QStringList units;
    if (!dmStock->GetItemUnits(cellText(Row, ColItemID).toInt(), units) || units.isEmpty())
        return;
    // The comma belongs to the search text: without it unit 1 would also match an entry that
    // starts with 12. If the current unit is not in the list, next stays 0 and the first unit is
    // taken.
    const QString prefix = cellText(Row, ColUnitID) + QLatin1Char(',');
    int next = 0;
    for (int i = 0; i < units.size(); ++i)
        if (units.at(i).startsWith(prefix)) {
            // Repeated double clicks walk through the units and wrap around: with three units,
            // index 2 is followed by 0. An item with one unit gets the same unit again, with its
            // price set afresh.
            next = (i + 1) % units.size();
            break;
        }
    // An entry reads as unit id, unit price, sales price and name. The name may contain commas
    // itself, so it is put together again from the fourth part on: "12,5,7,Box, large" gives the
    // name "Box, large".
    const QStringList parts = units.at(next).split(QLatin1Char(','));
    if (parts.size() < 4)
        return;
    double unitPrice = 0, salesPrice = 0;
    readNumber(parts.at(1), unitPrice);
    readNumber(parts.at(2), salesPrice);
    // A unit whose row would take the action to the largest amount is not
    // taken.
    const std::optional<qint64> rowTotal =
        SaleAmounts::LineUnits(cellText(Row, ColCount), SaleAmounts::CellText(priceFor(unitPrice, salesPrice)));
    const std::optional<qint64> net =
        SaleAmounts::LineUnits(cellText(Row, ColCount), SaleAmounts::CellText(salesPrice));
    if (rowTotal
        && (!heldWithTax(rowTotal) || !heldWithTax(gridUnits(Row, *rowTotal)) || !returnHeld(Row, rowTotal, net))) {
        prompts().message(this, WarningCaption, SaleAmounts::LimitText(), Prompts::Icon::Warning);
        return;
    }
    {
        const QSignalBlocker block(StringGrid1);
        setCell(Row, ColUnitID, parts.at(0));
        setCell(Row, ColName, parts.mid(3).join(QLatin1Char(',')));
        setRowPrice(Row, unitPrice, salesPrice);
    }
    RecalcRow(Row);
}

void TfmBatchInsert::chooseExpiry(int Row)
{
    const int kind = ActionKind();
    // Goods coming in may carry any day, so a plain day picker opens, starting from the row's own
    // day or else the server's.
    if (kind == Supply || kind == Return) {
        if (!fmSelectDay)
            return;
        const std::optional<QDate> current = rowExpiry(Row);
        fmSelectDay->SetDay(current ? QDateTime(*current, QTime(0, 0)) : dmData->GetServerTime());
        if (fmSelectDay->exec() == QDialog::Accepted) {
            const QSignalBlocker block(StringGrid1);
            setRowExpiry(Row, fmSelectDay->SelectedDate.date());
        }
        return;
    }
    // Sale, withdrawal and transfer rows take an expiry day that still has
    // stock in the chosen store.
    QString code, name, location, info;
    int minCount = 0, days = 0;
    bool hasExpiary = false;
    const int itemID = cellText(Row, ColItemID).toInt();
    // An item without expiry has no lots to choose from, and the choice depends on the store, so
    // in either case the double click does nothing.
    if (!fmSelectExpiary || cbStock->currentIndex() < 0
        || !dmStock->GetItem(itemID, code, name, location, info, minCount, hasExpiary, days) || !hasExpiary)
        return;
    // Every lot that still has stock is offered, however old.
    const QDateTime before(QDate(1900, 1, 1), QTime(0, 0));
    fmSelectExpiary->Prepare(cellText(Row, ColName), itemID, StockIDs.at(cbStock->currentIndex()), before);
    if (fmSelectExpiary->exec() != QDialog::Accepted)
        return;
    const QSignalBlocker block(StringGrid1);
    const QDate day = fmSelectExpiary->SelectedDate;
    // An invalid day from the picker clears the expiry of the row instead of storing a day that
    // does not exist.
    setRowExpiry(Row, day.isValid() ? std::optional<QDate>(day) : std::nullopt);
}

// ---- Validation ----

bool TfmBatchInsert::checkRows()
{
    // Stricter than the checks made while typing, as a count of 0 is no longer accepted. It stops
    // at the first bad row so that the user gets one message at a time.
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        double count = 0, total = 0;
        bool ok = readNumber(cellText(r, ColCount), count) && count > 0
                  && readAmount(cellText(r, ColTotal), total) && total >= 0 && unitsOf(total).has_value()
                  && !cellText(r, ColUnitID).isEmpty();
        if (!ok) {
            prompts().message(this, windowTitle(), BadRowText.arg(r + 1), Prompts::Icon::Warning);
            return false;
        }
    }
    return true;
}

bool TfmBatchInsert::confirmLevels()
{
    // Only kinds whose direction is negative can run a store short, so the others need no
    // question.
    if (TdmStock::Direction(ActionKind()) >= 0)
        return true;
    const int store = StockIDs.at(cbStock->currentIndex());
    // Each item's rows in base units, in the order the grid first names it.
    QList<int> items;
    // Rows of one item are added up in base units before they are compared with the level. Two
    // boxes of 12 and 5 single pieces make 29, which might exceed the level although neither row
    // does so alone.
    QHash<int, double> wanted;
    QHash<int, QString> names;
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        double count = 0;
        int itemID = 0, unitCount = 0;
        QString name;
        if (!readNumber(cellText(r, ColCount), count)
            || !dmStock->GetUnit(cellText(r, ColUnitID).toInt(), itemID, name, unitCount))
            continue;
        if (!wanted.contains(itemID))
            items.append(itemID);
        wanted[itemID] += count * unitCount;
        names.insert(itemID, name);
    }
    for (int itemID : std::as_const(items)) {
        const int level = dmStock->GetItemStockCount(itemID, store, false, QDate());
        if (wanted.value(itemID) <= level)
            continue;
        // The shortage is a question and not a refusal, but one "no" stops the whole action. The
        // form of arg with three values fills the places in one pass, so an item name that
        // contains "%2" is not filled in itself.
        if (!prompts().question(this, windowTitle(),
                                AboveLevelText.arg(names.value(itemID), QString::number(level),
                                                   numberText(wanted.value(itemID)))))
            return false;
    }
    return true;
}

bool TfmBatchInsert::ValidateBatch()
{
    // Both helpers return false, so a failed check can show its message and leave in one
    // statement. They differ in caption and icon.
    auto warn = [this](const QString& Text) {
        prompts().message(this, WarningCaption, Text, Prompts::Icon::Warning);
        return false;
    };
    auto tell = [this](const QString& Text) {
        prompts().message(this, windowTitle(), Text, Prompts::Icon::Information);
        return false;
    };
    const int kind = ActionKind();
    // This check comes first because the code after it, here and in confirmLevels, recordAction
    // and CollectBatchParams, uses StockIDs.at with this index and does not test the range again.
    if (cbStock->currentIndex() < 0 || cbStock->currentIndex() >= StockIDs.size())
        return warn(NoStockText);
    if (kind < 0)
        return warn(NoKindText);
    if (edTitle->text().trimmed().isEmpty())
        return warn(NoTitleText);
    if (edTotal->text().trimmed().isEmpty())
        return warn(NoAmountText);
    if (StringGrid1->rowCount() == 0)
        return warn(NoRowsText);
    double amount = 0;
    if (!readAmount(edTotal->text(), amount) || !unitsOf(amount))
        return tell(BadAmountText);
    if (amount < 0)
        return tell(NegativeText);
    // A transfer needs a target store where the other kinds need an account. The account must also
    // be visible to the user, even when it was filled in by default and not picked.
    if (kind == Transfer) {
        const int target = cbToStock->currentIndex();
        if (target < 0 || target >= StockIDs.size())
            return tell(NoTargetText);
        if (StockIDs.at(target) == StockIDs.at(cbStock->currentIndex()))
            return tell(SameTargetText);
    } else if (AccountID == -1
               || (fmMain && fmMain->Accounts && !fmMain->Accounts->IsVisibleToUser(AccountID, userID()))) {
        return tell(NoAccountText);
    }
    return checkRows();
}

// ---- Recording ----

bool TfmBatchInsert::CollectBatchParams(bool& DoPost, int& StockDebitAcc, int& StockCreditAcc, int& EntryID,
                                        int& DebitAccID, int& CreditAccID, int& AGroupID, int& DocumentID,
                                        QString& ExtraParam, int& ActionID)
{
    // -1 and 0 are what the batch is stored with when no entry is posted. ComputeBatchAmounts
    // replaces them only for a posted action, apart from the debit account of a preliminary bill.
    DebitAccID = -1;
    CreditAccID = -1;
    EntryID = 0;
    AGroupID = SingleGroup ? GroupID : Groups.value(cbGroups->currentIndex()).GroupID;
    DocumentID = -1;
    if (cxDocument->isChecked()) {
        // The document is asked for before the batch is written, so giving up here needs no
        // undoing of rows. An id of -1 means none, and recordAction links only ids from 0 up.
        DocumentID = fmNewDocument ? fmNewDocument->Execute(edTitle->text(), -1) : -1;
        if (DocumentID < 0) {
            prompts().message(this, windowTitle(), NoDocumentText, Prompts::Icon::Warning);
            return false;
        }
    }
    QString stockName;
    StockDebitAcc = StockCreditAcc = 0;
    if (!dmStock->GetStock(StockIDs.at(cbStock->currentIndex()), stockName, StockDebitAcc, StockCreditAcc)) {
        failAction();
        return false;
    }
    ActionID = ActionKind();
    ExtraParam.clear();
    if (ActionID == Transfer)
        ExtraParam = TdmStock::TransferParam(StockIDs.at(cbToStock->currentIndex()));
    // Actions without prices, preliminary bills and transfers make no ledger entry. recordAction
    // tests the same condition before it checks the accounts, so the two have to be changed
    // together.
    DoPost = Priced && !cxDraftBill->isChecked() && ActionID != Transfer;
    return true;
}

bool TfmBatchInsert::ComputeBatchAmounts(bool DoPost, int StockDebitAcc, int StockCreditAcc, int& EntryID,
                                         int& DebitAccID, int& CreditAccID, double& Tax, double& Payed,
                                         int& StateID, int ActionID, double& TotalCost)
{
    // The cost is the sum of the rows, while the amount paid below comes from the amount box,
    // which the user may have changed. The two can differ, and both are stored.
    TotalCost = RecalcTotals(false);
    double amount = 0;
    if (!readAmount(edTotal->text(), amount))
        return false;
    splitTax(amount);
    const std::optional<qint64> amountUnits = unitsOf(amount);
    if (!amountUnits)
        return false;
    Tax = 0;
    // Payed ends up without tax for each kind, so that PostBatchEntry can add the tax on top. At a
    // rate of 15, a supply typed as 115 gives 100 and 15, and a sale typed as 100 also gives 100
    // and 15.
    switch (ActionID) {
    case Supply:
    case Return:
        Payed = NetAmount;
        Tax = TaxAmount;
        break;
    case Sale:
        Payed = amountOf(*amountUnits);
        Tax = TaxAmount;
        break;
    default:
        Payed = amountOf(*amountUnits);
        break;
    }
    StateID = ActionID == Sale && Priced && cxDraftBill->isChecked() ? 3 : 1;
    // A preliminary bill keeps the account or client it is sold to, which
    // its approval offers to pay it.
    if (StateID == 3)
        DebitAccID = AccountID;
    if (!DoPost)
        return true;
    // Supplies go to the store's first account and sales to its second. A return debits that
    // second account, the one its sale credited, and credits the chosen account, which reverses
    // the sale.
    switch (ActionID) {
    case Supply:
        DebitAccID = StockDebitAcc;
        CreditAccID = AccountID;
        break;
    case Sale:
        DebitAccID = AccountID;
        CreditAccID = StockCreditAcc;
        break;
    case Return:
        DebitAccID = StockCreditAcc;
        CreditAccID = AccountID;
        break;
    case Withdrawal:
        DebitAccID = AccountID;
        CreditAccID = fmMain ? fmMain->PurchaseAccountID : 0;
        break;
    default:
        break;
    }
    // A number is drawn only for an action that is posted; for the others EntryID stays 0.
    EntryID = dmData->GetNewEntryID();
    return true;
}

bool TfmBatchInsert::writeRows(int ActionID, int BatchID, const QDateTime& BatchTime)
{
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        double count = 0, total = 0;
        bool unitOk = false;
        const int unitID = cellText(r, ColUnitID).toInt(&unitOk);
        if (!unitOk || !readNumber(cellText(r, ColCount), count) || !readAmount(cellText(r, ColTotal), total)) {
            // failAction shows LastError, so the reason is left there for the caller instead of
            // being shown here while the transaction is still open.
            dmStock->LastError = BadRowText.arg(r + 1);
            return false;
        }
        if (!dmStock->AddStockTrans(ActionID, BatchID, unitID, rowExpiry(r).value_or(QDate()), count, BatchTime, total))
            return false;
    }
    return true;
}

bool TfmBatchInsert::InsertBatchRows(int ActionID, int BatchID, const QDateTime& BatchTime)
{
    return writeRows(ActionID, BatchID, BatchTime);
}

bool TfmBatchInsert::PostBatchEntry(int EntryID, int DebitAccID, int CreditAccID, int AGroupID, int ActionID,
                                    const QDateTime& BatchTime, double Tax, double Payed)
{
    const QString details = edTitle->text();
    constexpr int Automatic = 2;
    const std::optional<qint64> payedUnits = unitsOf(Payed);
    const std::optional<qint64> taxUnits = unitsOf(Tax);
    if (!payedUnits || !taxUnits)
        return false;
    // The sum is made in whole units and converted once. Adding the two doubles could give a
    // figure that differs slightly from the lines, and the two sides of the entry have to agree.
    const double withTax = amountOf(Money::Sum(*payedUnits, *taxUnits));
    const bool taxLine = *taxUnits != 0 && TaxAccountID != 0;
    // The order is credit, then debit, so in the lines below a zero in the second place means a
    // debit. Swapping the two would reverse the entry.
    auto line = [&](int Account, double Credit, double Debit) {
        return dmData->AddTrans(Account, EntryID, Automatic, details, Credit, Debit, BatchTime);
    };
    bool ok = false;
    // A supply or return of 100 with a tax of 15 debits 100 and 15 and credits 115; a sale debits
    // 115 and credits 100 and 15. Each chain stops at the first line that fails.
    switch (ActionID) {
    case Supply:
    case Return:
        ok = line(DebitAccID, 0, Payed) && (!taxLine || line(TaxAccountID, 0, Tax)) && line(CreditAccID, withTax, 0);
        break;
    case Sale:
        ok = line(DebitAccID, 0, withTax) && line(CreditAccID, Payed, 0) && (!taxLine || line(TaxAccountID, Tax, 0));
        break;
    case Withdrawal:
        ok = line(DebitAccID, 0, Payed) && line(CreditAccID, Payed, 0);
        break;
    default:
        return false;
    }
    if (!ok)
        return false;
    if (!dmData->AddTransTitle(EntryID, AGroupID, details, Automatic, 0, withTax, BatchTime, QString()))
        return false;
    // The check comes last because it needs the finished entry. Its result decides whether
    // recordAction goes on to commit.
    return dmData->CheckEntry(EntryID, false);
}

bool TfmBatchInsert::TransferToStock(int TransferID, const QDateTime& BatchTime)
{
    int supplyID = 0;
    // The receiving side is written before the commit in recordAction, so goods do not leave one
    // store without arriving in the other. The id of the new supply is not needed here.
    return dmStock->AddReceivingSupply(TransferID, BatchTime, supplyID);
}

void TfmBatchInsert::failAction()
{
    // The rollback comes before the message, so the transaction is not held open while the user
    // reads it. The two error texts are joined because either module may have failed; recordAction
    // clears both at its start.
    dmData->SQLTransaction1->rollbackQuietly();
    TfmMain::ShowError(ModuleKey, FailureTitle, dmStock->LastError + dmData->LastError);
}

void TfmBatchInsert::bbDoActionClick()
{
    if (!bbDoAction->isEnabled())
        return;
    if (!AcceptTypedDates(this))
        return;
    // Recording opens prompts that keep handling events, so the button is disabled to stop a
    // second click from starting the action again. It is enabled again after success, refusal and
    // a caught exception alike.
    bbDoAction->setEnabled(false);
    try {
        recordAction();
    } catch (const std::exception& e) {
        bbDoAction->setEnabled(true);
        dmData->SQLTransaction1->rollbackQuietly();
        TfmMain::ShowError(ModuleKey, FailureTitle, ExceptionText(e));
        return;
    }
    bbDoAction->setEnabled(true);
}

void TfmBatchInsert::recordAction()
{
    if (!HasRight(this, {&TSecurityClass::CanUseStk}))
        return;
    if (!ValidateBatch())
        return;
    // The detail of a failure tells of this action only.
    dmStock->LastError.clear();
    dmData->LastError.clear();

    // The accounts the entry will take, named before a document, an action
    // or an entry number is drawn.
    const int kind = ActionKind();
    if (Priced && !cxDraftBill->isChecked() && kind != Transfer) {
        QString storeName;
        int storePurchases = 0, storeSales = 0;
        if (!dmStock->GetStock(StockIDs.at(cbStock->currentIndex()), storeName, storePurchases, storeSales)) {
            failAction();
            return;
        }
        QList<PostingAccounts::Need> needs;
        if (kind == Supply)
            needs << PostingAccounts::StorePurchases(storeName, storePurchases);
        else if (kind == Sale || kind == Return)
            needs << PostingAccounts::StoreSales(storeName, storeSales);
        else if (kind == Withdrawal)
            needs << PostingAccounts::Purchases();
        if (kind != Withdrawal && TaxRate != 0) {
            PostingAccounts::Need tax = PostingAccounts::Tax();
            // The id read when the dialog was prepared is the one PostBatchEntry will use, so that
            // id is checked and not whichever one the helper brought.
            tax.AccountID = TaxAccountID;
            needs << tax;
        }
        if (!PostingAccounts::Check(this, needs))
            return;
    }
    // Goods beyond the store's level are asked about once the action could
    // be recorded at all.
    if (!confirmLevels())
        return;

    const std::optional<QDateTime> oldDate = oldDateTime(cxOldDate, deFromDate, cbTime);
    // One time is taken for the batch, its rows and its entry, so they agree even when the writing
    // takes a while. Without an old date it comes from the server and not from this machine's
    // clock.
    const QDateTime batchTime = oldDate ? *oldDate : dmData->GetServerTime();

    bool doPost = false;
    int stockDebitAcc = 0, stockCreditAcc = 0, entryID = 0, debitAccID = -1, creditAccID = -1, groupID = -1;
    int documentID = -1, actionID = -1;
    QString extraParam;
    if (!CollectBatchParams(doPost, stockDebitAcc, stockCreditAcc, entryID, debitAccID, creditAccID, groupID,
                            documentID, extraParam, actionID))
        return;
    double tax = 0, payed = 0, totalCost = 0;
    int stateID = 1;
    if (!ComputeBatchAmounts(doPost, stockDebitAcc, stockCreditAcc, entryID, debitAccID, creditAccID, tax, payed,
                             stateID, actionID, totalCost)) {
        failAction();
        return;
    }
    int batchID = 0;
    // The batch is written first because the document link, the rows and the receiving supply need
    // its id. Each later step runs only if those before it succeeded, and nothing is committed
    // until the end.
    bool ok = dmStock->AddBatch(edTitle->text(), batchTime, StockIDs.at(cbStock->currentIndex()), actionID, stateID,
                                totalCost, payed, debitAccID, creditAccID, tax, TaxAccountID, entryID, extraParam,
                                groupID, batchID);
    if (ok && documentID >= 0)
        ok = dmData->LinkBatchDocument(batchID, documentID);
    if (ok)
        ok = InsertBatchRows(actionID, batchID, batchTime);
    if (ok && doPost)
        ok = PostBatchEntry(entryID, debitAccID, creditAccID, groupID, actionID, batchTime, tax, payed);
    if (ok && actionID == Transfer)
        ok = TransferToStock(batchID, batchTime);
    if (ok) {
        try {
            dmData->Commit();
        } catch (const std::exception& e) {
            // A failed commit is turned into an ordinary failure, so it gets the same rollback and
            // message as a failed step and the dialog stays open with its rows.
            dmData->LastError = ExceptionText(e);
            ok = false;
        }
    }
    if (!ok) {
        failAction();
        return;
    }
    if (fmTransactions && fmTransactions->isVisible())
        fmTransactions->bbLastClick();
    accept();
}

// ---- Keys ----

bool TfmBatchInsert::eventFilter(QObject* Watched, QEvent* Event)
{
    // Enter in the code box and Delete on the grid act as they are pressed,
    // so that a key typed before they come up finds the code box ready for
    // the next code, or the grid without the row. Enter does not press the
    // default button.
    if (Watched == edItemCode && isEnterKeyPress(Event)) {
        if (isEnterPress(Event))
            edItemCodeKeyUp();
        return true;
    }
    if (Event->type() == QEvent::KeyPress && Watched == StringGrid1) {
        const auto* key = static_cast<QKeyEvent*>(Event);
        if (key->key() == Qt::Key_Delete) {
            // Repeats from a held key are swallowed without acting, so holding Delete removes one
            // row and not the rows that move up after it.
            if (!key->isAutoRepeat())
                StringGrid1KeyUp(Qt::Key_Delete);
            return true;
        }
    } else if (Event->type() == QEvent::MouseButtonRelease && Watched == edAccount) {
        // The box is read-only, so a click on it opens the picker just as the button beside it
        // does. The event still goes on to the base class afterwards.
        edAccountClick();
    }
    return QDialog::eventFilter(Watched, Event);
}
