#include "TfmAddStockItem.h"

#include "AmountWidth.h"
#include "ColumnLengths.h"
#include "EnterKey.h"
#include "Formatting.h"
#include "Money.h"
#include "MoneyProduct.h"
#include "PostingOptions.h"
#include "SaleAmounts.h"
#include "TfmMain.h"
#include "NumberSpinBox.h"
#include "NumberText.h"
#include "PlainLabel.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "StockRights.h"
#include "TSecurityClass.h"
#include "TdmStock.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

namespace {
const QString Caption = QStringLiteral("إضافة صنف جديد");

// A typed price as a plain number; False when it is not one.
bool readPrice(const QString& Text, double& Price)
{
    const QString t = ArabicDigitsToLatin(Text.trimmed());
    if (!IsNumber(t))
        return false;
    try {
        Price = ParseAmount(t);
    } catch (...) {
        return false;
    }
    return true;
}
// A line box wide enough to show the whole of the longest text it takes
// (MaxLength characters, capitals as wide as 'N'): the text stops at the
// box's end when the limit is reached, instead of scrolling out of sight.
void showWholeText(QLineEdit* Edit)
{
    QStyleOptionFrame option;
    option.initFrom(Edit);
    option.rect = QRect();
    option.lineWidth = Edit->hasFrame() ? Edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, Edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QMargins text = Edit->textMargins();
    const QMargins contents = Edit->contentsMargins();
    // The box's own margin on both sides and room for the cursor.
    constexpr int LineMargin = 2;
    constexpr int CursorRoom = 2;
    const int inner = Edit->fontMetrics().horizontalAdvance(QString(Edit->maxLength(), QLatin1Char('N')))
                      + 2 * LineMargin + CursorRoom + text.left() + text.right() + contents.left() + contents.right();
    const int need =
        Edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, Edit->sizeHint().height()), Edit)
            .width();
    if (Edit->minimumWidth() < need)
        Edit->setMinimumWidth(need);
}

} // namespace

TfmAddStockItem::TfmAddStockItem(QWidget* parent)
    : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Caption);

    edItemCode = new QLineEdit(this);
    edItemCode->setObjectName(QStringLiteral("edItemCode"));
    edItemCode->setMaxLength(ColumnLengths::ItemCode);
    edItemName = new QLineEdit(this);
    edItemName->setObjectName(QStringLiteral("edItemName"));
    // The name is also the first unit's name.
    edItemName->setMaxLength(std::min(ColumnLengths::ItemName, ColumnLengths::UnitName));
    showWholeText(edItemName);
    edInfo = new QLineEdit(this);
    edInfo->setObjectName(QStringLiteral("edInfo"));
    edInfo->setMaxLength(ColumnLengths::ItemInfo);
    seMinCount = new NumberSpinBox(this);
    seMinCount->setObjectName(QStringLiteral("seMinCount"));
    seMinCount->setRange(0, 9999999);
    cbHasExpiary = new QCheckBox(QStringLiteral("له تاريخ انتهاء"), this);
    cbHasExpiary->setObjectName(QStringLiteral("cbHasExpiary"));
    laDays = plainLabel(QStringLiteral("تاريخ اﻹنتهاء باﻷيام"), this);
    seDays = new NumberSpinBox(this);
    seDays->setObjectName(QStringLiteral("seDays"));
    seDays->setRange(0, 1000);
    seDays->setValue(10);
    laDays->hide();
    seDays->hide();
    connect(cbHasExpiary, &QCheckBox::toggled, this, [this](bool on) {
        laDays->setVisible(on);
        seDays->setVisible(on);
    });
    // A barcode scanner ends its input with Enter: it moves on to the name
    // (eventFilter).
    edItemCode->installEventFilter(this);

    gbPrices = new QGroupBox(this);
    edUnitPrice = new QLineEdit(gbPrices);
    edUnitPrice->setObjectName(QStringLiteral("edUnitPrice"));
    edSalesPrice = new QLineEdit(gbPrices);
    edSalesPrice->setObjectName(QStringLiteral("edSalesPrice"));
    AmountField(edUnitPrice);
    AmountField(edSalesPrice);
    auto* prices = new QFormLayout(gbPrices);
    prices->addRow(plainLabel(QStringLiteral("سعر الشراء"), gbPrices), edUnitPrice);
    prices->addRow(plainLabel(QStringLiteral("سعر البيع"), gbPrices), edSalesPrice);

    bbAdd = new QPushButton(QStringLiteral("إضافة"), this);
    bbAdd->setDefault(true);
    bbAdd->setAutoDefault(false);
    bbCancel = new QPushButton(QStringLiteral("إلغاء"), this);
    connect(bbAdd, &QPushButton::clicked, this, &TfmAddStockItem::bbAddClick);
    connect(bbCancel, &QPushButton::clicked, this, &QWidget::close);

    auto* form = new QFormLayout;
    form->addRow(plainLabel(QStringLiteral("كود الصنف Barcode"), this), edItemCode);
    form->addRow(plainLabel(QStringLiteral("إسم الصنف"), this), edItemName);
    form->addRow(plainLabel(QStringLiteral("معلومات إضافية"), this), edInfo);
    form->addRow(plainLabel(QStringLiteral("أقل عدد مسموح به"), this), seMinCount);
    form->addRow(cbHasExpiary);
    form->addRow(laDays, seDays);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbAdd);
    buttons->addWidget(bbCancel);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(gbPrices);
    layout->addLayout(buttons);
}

void TfmAddStockItem::Prepare(bool APricedStock)
{
    PricedStock = APricedStock;
    bbAdd->setEnabled(CanAdministerStock());
    gbPrices->setVisible(PricedStock);
    if (!PricedStock) {
        edUnitPrice->setText(QStringLiteral("0"));
        edSalesPrice->setText(QStringLiteral("0"));
    }
}

void TfmAddStockItem::showEvent(QShowEvent* event)
{
    // The font the box shows its text in is known now.
    showWholeText(edItemName);
    QDialog::showEvent(event);
    edItemCode->setFocus();
}

QString TfmAddStockItem::Validate() const
{
    if (edItemCode->text().trimmed().isEmpty())
        return QStringLiteral("لابد من كتابة كود الصنف");
    if (edItemName->text().trimmed().isEmpty())
        return QStringLiteral("لابد من كتابة إسم الصنف");
    if (PricedStock && edUnitPrice->text().trimmed().isEmpty())
        return QStringLiteral("لابد من إدخال سعر الشراء");
    if (PricedStock && edSalesPrice->text().trimmed().isEmpty())
        return QStringLiteral("لابد من إدخال سعر البيع");
    // A price is a plain number, never counted as 0 when it is not one.
    double price = 0;
    if (!readPrice(edUnitPrice->text(), price))
        return QStringLiteral("سعر الشراء غير صحيح: ") + NumberExpectedText();
    if (!readPrice(edSalesPrice->text(), price))
        return QStringLiteral("سعر البيع غير صحيح: ") + NumberExpectedText();
    // One unit sold, with the tax a sale adds on top of it, stays below the
    // largest amount; a purchase holds its tax.
    const int decimals = PostingAmountDecimals();
    const std::optional<qint64> sales = Money::AmountToUnits(price, decimals);
    const std::optional<qint64> tax =
        sales ? Money::PercentOfUnits(*sales, fmMain ? fmMain->TaxRate : 0, Money::FloatDigits) : std::nullopt;
    if (!tax || !SaleAmounts::Held(*sales + *tax))
        return QStringLiteral("سعر البيع: ") + SaleAmounts::LimitText();
    readPrice(edUnitPrice->text(), price);
    if (!Money::AmountToUnits(price, decimals))
        return QStringLiteral("سعر الشراء: ") + SaleAmounts::LimitText();
    return QString();
}

void TfmAddStockItem::bbAddClick()
{
    if (!HasRight(this, {&TSecurityClass::IsStkAdm}))
        return;
    const QString error = Validate();
    if (!error.isEmpty()) {
        prompts().message(this, Caption, error, Prompts::Icon::Warning);
        return;
    }
    const QString name = edItemName->text().trimmed();
    double unitPrice = 0;
    double salesPrice = 0;
    readPrice(edUnitPrice->text(), unitPrice);
    readPrice(edSalesPrice->text(), salesPrice);
    const bool added = dmStock->AddItem(edItemCode->text().trimmed(), name, name, edInfo->text(), seMinCount->value(),
                                        unitPrice, salesPrice, cbHasExpiary->isChecked(), seDays->value());
    if (added) {
        emit itemAdded(edItemCode->text().trimmed());
        close();
        return;
    }
    const QString last = dmStock->GetLastError();
    if (last.toLower().contains(QStringLiteral("duplicate value")))
        prompts().message(this, Caption, QStringLiteral("كود الصنف موجود مُسبقاً"), Prompts::Icon::Warning);
    else
        prompts().message(this, Caption, last, Prompts::Icon::Warning);
}

bool TfmAddStockItem::eventFilter(QObject* Watched, QEvent* Event)
{
    // Enter in the barcode moves on to the name as it is pressed, so that
    // the name typed (or scanned) before it comes up lands there; it does
    // not press "إضافة".
    if (Watched == edItemCode && isEnterKeyPress(Event)) {
        if (isEnterPress(Event))
            edItemName->setFocus();
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}
