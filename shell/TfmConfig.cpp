/*
 * Shows the program's settings and saves them to two stores: row 1 of table Config, whose column
 * ParamList packs further settings as key=value entries, and the ini file. LoadConfig fills the
 * boxes from both and passes values on to fields and global options such as OpenDate and the Hijri
 * mode. bbSaveClick checks the boxes, writes Config on a second connection, commits, writes the
 * ini file and loads again. The rights from saveRights decide which pages are enabled and which
 * values are written; the rest keep what is stored.
 */
#include "TfmConfig.h"
#include "AccountHolders.h"
#include "TdmDataShared.h"

#include "ErrorText.h"
#include "NumberSpinBox.h"
#include "PostingOptions.h"

#include "ApplicationTitle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "AppPaths.h"
#include "ConfigParams.h"
#include "FbConnection.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "IniFile.h"
#include "NumberText.h"
#include "ParamList.h"
#include "PlainLabel.h"
#include "Prompts.h"
#include "ReadingOrder.h"
#include "RightCheck.h"
#include "TSecurityClass.h"
#include "TAccount.h"
#include "TAttachment.h"
#include "TdmData.h"
#include "TfmAccountsTree.h"
#include "TfmMain.h"
#include "TfmSelectDay.h"
#include "TextLimit.h"
#include "PickerKey.h"

#include <QLocale>
#include <cmath>

#include <exception>
#include <stdexcept>

TfmConfig* fmConfig = nullptr;

namespace {

// Section of the ini file that holds the keys this dialog reads and writes.
const QString Settings = QStringLiteral("Settings");

// What a parameter list without a key reads as.
const ConfigParams Defaults;
// These copies must stand below Defaults: objects of one source file are initialised in the order
// of their definition, so a copy placed above it would read members that are not built yet.
const QString DefaultNumName = Defaults.NumName;
const QString DefaultEntryIDName = Defaults.EntryIDName;
const int DefaultAllowedHours = Defaults.AllowedHours;
const int DefaultDaysLimit = Defaults.DaysLimit;
const int DefaultPrecision = Defaults.Precision;
const int DefaultResetBillIDLimit = Defaults.ResetBillIDLimit;

// Lengths of the columns of table Config behind the boxes, and of an
// account code; the tax rate is one entry of the parameter list.
constexpr int TitleLength = 200;
constexpr int UnitNameLength = 50;
constexpr int DescriptionLength = 1000;
constexpr int CodeLength = 50;
constexpr int TaxLength = 20;

// Index of the reset rule that stops at a limit.
constexpr int ResetAtLimit = 4;

// Boolean keys of the ini file: "1" is true, anything else false.
bool readIniBool(const IniFile& ini, const QString& key)
{
    // Looks at the first character, so a text such as "1 " still reads as true and an empty one as
    // false.
    return ini.readString(Settings, key).startsWith(QLatin1Char('1'));
}

QString boolText(bool value)
{
    // The form that readIniBool reads back; LoadConfig looks for the "0" in the case of
    // DisplayZero.
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Hands the widget back with its own type, so that buildForm can create a widget, name it and
// assign it to its member in one statement.
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Collects the problems of one LoadConfig.
struct LoadProblems
{
    QStringList lines;

    void add(const QString& key, const QString& text)
    {
        // A problem tied to a key reads "Precision: ..."; one with an empty key, such as a failed
        // query, stands without a prefix.
        lines.append(key.isEmpty() ? text : key + QStringLiteral(": ") + text);
    }
};

// The integer under key; def when absent. A value that is present but not a
// whole number is reported and gives def.
int paramInteger(const ParamList& params, const QString& key, int def, LoadProblems& problems)
{
    if (!params.contains(key))
        return def;
    // The conversion error is caught here, entry by entry, so that one bad value does not end the
    // loading of the settings after it.
    try {
        return StrToInt(params.value(key));
    } catch (const EConvertError& e) {
        problems.add(key, e.message());
        return def;
    }
}

// A list choice: the integer under key when it names one of count items;
// current when the key is absent; anything else is reported and gives def.
int paramChoice(const ParamList& params, const QString& key, int count, int current, int def,
                LoadProblems& problems)
{
    if (!params.contains(key))
        return current;
    int v = -1;
    try {
        v = StrToInt(params.value(key));
    } catch (const EConvertError& e) {
        problems.add(key, e.message());
        return def;
    }
    // With the five reset rules (count 5) the values 0 to 4 pass, while 5 or -1 go on to the
    // report. An index outside the list would leave the combo box with nothing selected.
    if (v >= 0 && v < count)
        return v;
    problems.add(key, QStringLiteral("\"%1\" is not a valid choice").arg(params.value(key)));
    return def;
}

// Who may save what: the general and documents pages (among them the entry
// lock, the open date, the attachments base name and the database switch)
// need "sysadm"; each module's page needs the administer right of its module
// or "sysadm". A value of a page the user may not save keeps what is stored.
struct SaveRights
{
    bool General = false;
    bool Accounting = false;
    bool Cheques = false;
    bool Stock = false;

    bool any() const { return General || Accounting || Cheques || Stock; }
};

SaveRights saveRights()
{
    SaveRights r;
    const TSecurityClass* s = fmMain != nullptr ? fmMain->Security : nullptr;
    // Without a main window or its security object the four rights stay false: LoadConfig then
    // disables the pages and the save button, and a save is refused.
    if (s == nullptr)
        return r;
    r.General = s->IsSysAdm();
    r.Accounting = r.General || s->IsAccAdm();
    r.Cheques = r.General || s->IsChqAdm();
    // The page holds settings of stock and of sales, so the administer right of either module
    // opens it.
    r.Stock = r.General || s->IsStkAdm() || s->IsSalAdm();
    return r;
}

// The page each key of the parameter list belongs to.
bool mayWriteParam(const QString& Key, const SaveRights& Rights)
{
    // A key in neither list falls to the general right. A new key shown on the accounting or stock
    // page therefore has to be added here as well, or its page's administrator could edit the box
    // while the save keeps the old value.
    static const QStringList accounting = {QStringLiteral("AllowedHours"), QStringLiteral("TransNumType"),
                                           QStringLiteral("EntryIDVisible"), QStringLiteral("NumName"),
                                           QStringLiteral("EntryIDName")};
    static const QStringList stock = {QStringLiteral("PurchaseAccountID"), QStringLiteral("SalesStockID"),
                                      QStringLiteral("Tax"), QStringLiteral("TaxAccountID"),
                                      QStringLiteral("PricedStock"), QStringLiteral("ResetBillID"),
                                      QStringLiteral("ResetBillIDLimit")};
    if (accounting.contains(Key, Qt::CaseInsensitive))
        return Rights.Accounting;
    if (stock.contains(Key, Qt::CaseInsensitive))
        return Rights.Stock;
    return Rights.General;   // Precision, DaysLimit, Calender, AttachmentBaseName
}

// A failure of the save that is not a database error.
class SaveError : public std::runtime_error
{
public:
    // std::runtime_error carries bytes, so the text travels as UTF-8 until bbSaveClick shows it
    // through ExceptionText.
    explicit SaveError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

} // namespace

TfmConfig::TfmConfig(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmConfig"));
    setWindowTitle(QStringLiteral("إعدادات النظام"));
    setLayoutDirection(Qt::RightToLeft);
    buildForm();
}

TfmConfig::~TfmConfig()
{
    if (fmConfig == this)
        fmConfig = nullptr;
}

// Builds the five pages, connects the signals and puts in the defaults. A page is created without
// a parent and belongs to PageControl1 from its addTab on. The handlers called at the end need
// their widgets to exist, so new boxes go above those calls.
void TfmConfig::buildForm()
{
    PageControl1 = named(new QTabWidget(this), "PageControl1");

    // General
    tsMain = named(new QWidget, "tsMain");
    edTitle = named(new QLineEdit(tsMain), "edTitle");
    edUnit = named(new QLineEdit(tsMain), "edUnit");
    edUnit->setMaxLength(4);
    edUnitName = named(new QLineEdit(tsMain), "edUnitName");
    meDescription = named(new QPlainTextEdit(tsMain), "meDescription");
    meDescription->setFixedHeight(70);
    cxEnabled = named(new QCheckBox(QStringLiteral("سماحية اﻹدخال والتعديل"), tsMain), "cxEnabled");
    cbDatabaseType = named(new QComboBox(tsMain), "cbDatabaseType");
    // The position is the stored value: saveSettings writes the index, 0 for client/server and 1
    // for embedded, so the order of the two items must stay.
    cbDatabaseType->addItems({ClientServerTitle(), EmbeddedTitle()});
    sePrecision = named(new NumberSpinBox(tsMain), "sePrecision");
    sePrecision->setRange(0, 10);
    seDaydsLimit = named(new NumberSpinBox(tsMain), "seDaydsLimit");
    seDaydsLimit->setRange(0, 365);
    edOpenDate = named(new QLineEdit(tsMain), "edOpenDate");
    // The date is changed through bbOpenDate, whose handler refuses future days and asks for
    // confirmation. What gets saved is the field OpenDate, not the text of this box.
    edOpenDate->setReadOnly(true);
    bbOpenDate = named(new QPushButton(QStringLiteral("تعديل"), tsMain), "bbOpenDate");
    cbCalendar = named(new QComboBox(tsMain), "cbCalendar");
    // Index 0 is the Gregorian calendar and index 1 the Hijri one; IsHijri relies on that order,
    // and the index is what the list stores.
    cbCalendar->addItems({QStringLiteral("التاريخ الميلادي"), QStringLiteral("التاريخ الهجري")});
    imLogo = named(new QLabel(tsMain), "imLogo");
    imLogo->setFixedSize(120, 80);
    imLogo->setFrameShape(QFrame::StyledPanel);
    imLogo->setAlignment(Qt::AlignCenter);
    // LoadLogo and bbLogoClick scale the picture themselves and keep its proportions; scaled
    // contents would stretch it to the label's shape.
    imLogo->setScaledContents(false);
    bbLogo = named(new QPushButton(QStringLiteral("اختيار"), tsMain), "bbLogo");
    cxAlwaysDisplayZero = named(new QCheckBox(QStringLiteral("إظهار الفاصلة في حال عدم وجود كسر عشري"), tsMain), "cxAlwaysDisplayZero");

    auto* openDateRow = new QHBoxLayout;
    openDateRow->addWidget(edOpenDate, 1);
    openDateRow->addWidget(bbOpenDate);
    auto* logoRow = new QHBoxLayout;
    logoRow->addWidget(imLogo);
    logoRow->addWidget(bbLogo, 0, Qt::AlignBottom);
    logoRow->addStretch(1);

    // No box takes more than its column of table Config stores.
    edTitle->setMaxLength(TitleLength);
    edUnitName->setMaxLength(UnitNameLength);
    // QPlainTextEdit has no maximum length of its own as QLineEdit does, hence the helper.
    LimitPlainText(meDescription, DescriptionLength);

    auto* mainForm = new QFormLayout(tsMain);
    mainForm->addRow(plainLabel(QStringLiteral("إسم المؤسسة"), tsMain), edTitle);
    // Kept on the box as a property, so that the label here and the message of bbSaveClick about
    // an empty box use the same words.
    edUnit->setProperty("caption", QStringLiteral("إختصار الوحدة النقدية"));
    edUnitName->setProperty("caption", QStringLiteral("إسم الوحدة النقدية"));
    mainForm->addRow(plainLabel(edUnit->property("caption").toString(), tsMain), edUnit);
    mainForm->addRow(plainLabel(edUnitName->property("caption").toString(), tsMain), edUnitName);
    mainForm->addRow(plainLabel(QStringLiteral("معلومات إضافية"), tsMain), meDescription);
    mainForm->addRow(QString(), cxEnabled);
    mainForm->addRow(plainLabel(QStringLiteral("نوع قاعدة البيانات"), tsMain), cbDatabaseType);
    mainForm->addRow(plainLabel(QStringLiteral("دقة الفاصلة العشرية"), tsMain), sePrecision);
    mainForm->addRow(plainLabel(QStringLiteral("سماحية إدخال معاملات بتاريخ قديم إلى"), tsMain), seDaydsLimit);
    mainForm->addRow(plainLabel(QStringLiteral("تاريخ بداية اﻹدخال"), tsMain), openDateRow);
    mainForm->addRow(plainLabel(QStringLiteral("التاريخ"), tsMain), cbCalendar);
    mainForm->addRow(plainLabel(QStringLiteral("الشعار"), tsMain), logoRow);
    mainForm->addRow(QString(), cxAlwaysDisplayZero);

    // Accounting
    tsAccounting = named(new QWidget, "tsAccounting");
    seAllowedHours = named(new NumberSpinBox(tsAccounting), "seAllowedHours");
    seAllowedHours->setRange(0, 99999999);
    cxAutoReport = named(new QCheckBox(QStringLiteral("إظهار التقرير بعد إدراج قيد"), tsAccounting), "cxAutoReport");
    cbTransNumType = named(new QComboBox(tsAccounting), "cbTransNumType");
    // Index 0 numbers automatically, index 1 lets the user type the number; the index is stored as
    // TransNumType.
    cbTransNumType->addItems({QStringLiteral("تلقائي"), QStringLiteral("يدوي")});
    edNumName = named(new QLineEdit(tsAccounting), "edNumName");
    cxEntryIDVisible = named(new QCheckBox(QStringLiteral("إظهار الرقم الثاني"), tsAccounting), "cxEntryIDVisible");
    // Held in a member because cxEntryIDVisibleChange hides the label together with its box.
    laEntryIDLabel = named(plainLabel(QStringLiteral("تسمية الرقم الثاني"), tsAccounting), "laEntryIDLabel");
    edEntryIDName = named(new QLineEdit(tsAccounting), "edEntryIDName");

    auto* accForm = new QFormLayout(tsAccounting);
    accForm->addRow(plainLabel(QStringLiteral("الوقت المسموح لحذف القيد"), tsAccounting), seAllowedHours);
    accForm->addRow(QString(), cxAutoReport);
    accForm->addRow(plainLabel(QStringLiteral("نوع الرقم اﻷول"), tsAccounting), cbTransNumType);
    accForm->addRow(plainLabel(QStringLiteral("تسمية الرقم اﻷول"), tsAccounting), edNumName);
    accForm->addRow(QString(), cxEntryIDVisible);
    accForm->addRow(laEntryIDLabel, edEntryIDName);

    // Account boxes take account codes, typed or chosen in the chart of
    // accounts through the button beside them.
    auto accountRow = [](QLineEdit* edit, QPushButton* button) {
        button->setFixedWidth(30);
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(button);
        return row;
    };

    // Cheques
    tsCheques = named(new QWidget, "tsCheques");
    edRecChequesAccID = named(new QLineEdit(tsCheques), "edRecChequesAccID");
    bbRecCheques = named(new QPushButton(QStringLiteral("..."), tsCheques), "bbRecCheques");
    edOrigChequesAccID = named(new QLineEdit(tsCheques), "edOrigChequesAccID");
    bbOrigCheques = named(new QPushButton(QStringLiteral("..."), tsCheques), "bbOrigCheques");
    auto* chqForm = new QFormLayout(tsCheques);
    chqForm->addRow(plainLabel(QStringLiteral("حساب الشيكات تحت التحصيل"), tsCheques), accountRow(edRecChequesAccID, bbRecCheques));
    chqForm->addRow(plainLabel(QStringLiteral("حساب الشيكات الصادرة"), tsCheques), accountRow(edOrigChequesAccID, bbOrigCheques));

    // Stock
    tsStock = named(new QWidget, "tsStock");
    edPrinterPort = named(new QLineEdit(tsStock), "edPrinterPort");
    cxAutoPrintBill = named(new QCheckBox(QStringLiteral("طباعة الفاتورة تلقائياً"), tsStock), "cxAutoPrintBill");
    edTax = named(new QLineEdit(tsStock), "edTax");
    edTaxAccountID = named(new QLineEdit(tsStock), "edTaxAccountID");
    bbSelectTaxAccount = named(new QPushButton(QStringLiteral("..."), tsStock), "bbSelectTaxAccount");
    // The sales, cash and purchases accounts sit in a frame of their own, so that
    // cbStockTypeChange can show or hide the three rows in one step.
    paStockAccounts = named(new QFrame(tsStock), "paStockAccounts");
    edSalesAccountID = named(new QLineEdit(paStockAccounts), "edSalesAccountID");
    bbSelectSales = named(new QPushButton(QStringLiteral("..."), paStockAccounts), "bbSelectSales");
    edCashAccountID = named(new QLineEdit(paStockAccounts), "edCashAccountID");
    bSelectCash = named(new QPushButton(QStringLiteral("..."), paStockAccounts), "bSelectCash");
    edPurchAccountID = named(new QLineEdit(paStockAccounts), "edPurchAccountID");
    bbSelectPurch = named(new QPushButton(QStringLiteral("..."), paStockAccounts), "bbSelectPurch");
    edSalesStockID = named(new QLineEdit(tsStock), "edSalesStockID");
    cbStockType = named(new QComboBox(tsStock), "cbStockType");
    // Index 0, stock with accounts, is saved as PricedStock true, and index 1, stock without
    // accounts, as false.
    cbStockType->addItems({QStringLiteral("نظام مخازن مع حسابات"), QStringLiteral("نظام مخازن بدون حسابات")});
    cbResetBillID = named(new QComboBox(tsStock), "cbResetBillID");
    // The index is stored as ResetBillID. The last item has to stay at index ResetAtLimit (4),
    // because cbResetBillIDChange shows the limit box for that index.
    cbResetBillID->addItems({QStringLiteral("كل عام"), QStringLiteral("كل شهر"), QStringLiteral("كل اسبوع"), QStringLiteral("كل يوم"), QStringLiteral("عند الوصول إلى")});
    seBillLimit = named(new NumberSpinBox(tsStock), "seBillLimit");
    seBillLimit->setRange(0, 10000000);
    cxAutoDisplayBill = named(new QCheckBox(QStringLiteral("إظهار الفاتورة بعد المبيعات"), tsStock), "cxAutoDisplayBill");

    // Account boxes hold codes (Accounts.Code); the tax box a percentage.
    const std::pair<QLineEdit*, QString> captions[] = {
        {edRecChequesAccID, QStringLiteral("حساب الشيكات تحت التحصيل")},
        {edOrigChequesAccID, QStringLiteral("حساب الشيكات الصادرة")},
        {edSalesAccountID, QStringLiteral("حساب المبيعات")},
        {edCashAccountID, QStringLiteral("حساب الخزنة (الكاش)")},
        {edPurchAccountID, QStringLiteral("حساب المشتروات")},
        {edTaxAccountID, QStringLiteral("حساب الضريبة")},
        {edTax, QStringLiteral("ضريبة المبيعات والمشتروات")},
    };
    // CheckEntries puts the caption before its reason when it refuses a box, so a box that is
    // checked there needs an entry in this table. The tax box takes 20 characters, the six account
    // boxes 50.
    for (const auto& [edit, caption] : captions) {
        edit->setProperty("caption", caption);
        edit->setMaxLength(edit == edTax ? TaxLength : CodeLength);
    }

    auto* stockAccForm = new QFormLayout(paStockAccounts);
    stockAccForm->setContentsMargins(0, 0, 0, 0);
    stockAccForm->addRow(plainLabel(QStringLiteral("حساب المبيعات"), paStockAccounts), accountRow(edSalesAccountID, bbSelectSales));
    stockAccForm->addRow(plainLabel(QStringLiteral("حساب الخزنة (الكاش)"), paStockAccounts), accountRow(edCashAccountID, bSelectCash));
    stockAccForm->addRow(plainLabel(QStringLiteral("حساب المشتروات"), paStockAccounts), accountRow(edPurchAccountID, bbSelectPurch));

    auto* resetRow = new QHBoxLayout;
    resetRow->addWidget(cbResetBillID, 1);
    resetRow->addWidget(seBillLimit);

    auto* stockForm = new QFormLayout(tsStock);
    stockForm->addRow(plainLabel(QStringLiteral("منفذ طابعة الإيصالات"), tsStock), edPrinterPort);
    stockForm->addRow(QString(), cxAutoPrintBill);
    stockForm->addRow(plainLabel(QStringLiteral("ضريبة المبيعات والمشتروات"), tsStock), edTax);
    stockForm->addRow(plainLabel(QStringLiteral("حساب الضريبة"), tsStock), accountRow(edTaxAccountID, bbSelectTaxAccount));
    stockForm->addRow(paStockAccounts);
    stockForm->addRow(plainLabel(QStringLiteral("رقم مخزن البيع المباشر"), tsStock), edSalesStockID);
    stockForm->addRow(QString(), cbStockType);
    stockForm->addRow(plainLabel(QStringLiteral("تصفير رقم الفاتورة"), tsStock), resetRow);
    stockForm->addRow(QString(), cxAutoDisplayBill);

    // The labels of the accounts panel line up with those around it.
    int labelWidth = 0;
    // findChildren also searches inside paStockAccounts, so the labels of the inner form are
    // measured with those of the page. The widest one sets the width: hints of 90, 140 and 120
    // give 140 to the three labels. This has to come after the rows have been added, since labels
    // created later would not be found.
    const auto stockLabels = tsStock->findChildren<QLabel*>();
    for (QLabel* label : stockLabels)
        labelWidth = qMax(labelWidth, label->sizeHint().width());
    for (QLabel* label : stockLabels)
        label->setMinimumWidth(labelWidth);

    // Documents
    TabSheet1 = named(new QWidget, "TabSheet1");
    edAttachmentBaseName = named(new QLineEdit(TabSheet1), "edAttachmentBaseName");
    ReadLeftToRight(edAttachmentBaseName);
    auto* docForm = new QFormLayout(TabSheet1);
    // The caption on two lines. Qt loses the first letter of a right-to-left
    // line that ends in a blank before its line break, so the blank, which
    // shows nothing, is left out.
    laAttachmentBaseName = named(plainLabel(QStringLiteral("بادئة إسم\nقاعدة بيانات الوثائق"), TabSheet1),
                                 "laAttachmentBaseName");
    docForm->addRow(laAttachmentBaseName, edAttachmentBaseName);

    PageControl1->addTab(tsMain, QStringLiteral("عام"));
    PageControl1->addTab(tsAccounting, QStringLiteral("الحسابات"));
    PageControl1->addTab(tsCheques, QStringLiteral("الشيكات"));
    PageControl1->addTab(tsStock, QStringLiteral("المخازن"));
    PageControl1->addTab(TabSheet1, QStringLiteral("الوثائق"));

    bbSave = named(new QPushButton(QStringLiteral("حفظ"), this), "bbSave");
    bbSave->setDefault(true);
    bbCancel = named(new QPushButton(QStringLiteral("إغلاق"), this), "bbCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbSave);
    buttons->addWidget(bbCancel);
    buttons->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(PageControl1, 1);
    outer->addLayout(buttons);
    resize(560, 560);

    connect(bbSave, &QPushButton::clicked, this, [this] { bbSaveClick(); });
    connect(bbCancel, &QPushButton::clicked, this, [this] { bbCancelClick(); });
    connect(bbOpenDate, &QPushButton::clicked, this, [this] { bbOpenDateClick(); });
    connect(bbLogo, &QPushButton::clicked, this, [this] { bbLogoClick(); });
    connect(cbResetBillID, &QComboBox::currentIndexChanged, this, [this] { cbResetBillIDChange(); });
    connect(cbStockType, &QComboBox::currentIndexChanged, this, [this] { cbStockTypeChange(); });
    connect(cxEntryIDVisible, &QCheckBox::toggled, this, [this] { cxEntryIDVisibleChange(); });
    const std::pair<QPushButton*, std::pair<QLineEdit*, QString>> pickers[] = {
        {bbRecCheques, {edRecChequesAccID, QStringLiteral("اختيار حساب شيكات تحت التحصيل (واردة)")}},
        {bbOrigCheques, {edOrigChequesAccID, QStringLiteral("اختيار حساب شيكات صادرة")}},
        {bbSelectSales, {edSalesAccountID, QStringLiteral("اختيار حساب المبيعات")}},
        {bSelectCash, {edCashAccountID, QStringLiteral("اختيار حساب الخزنة")}},
        {bbSelectPurch, {edPurchAccountID, QStringLiteral("اختيار حساب المشتروات")}},
        {bbSelectTaxAccount, {edTaxAccountID, QStringLiteral("اختيار حساب الضريبة")}},
    };
    for (const auto& [button, target] : pickers) {
        // The lambda below copies edit and caption. It must not capture target, which refers into
        // the local array pickers and is gone once buildForm returns.
        QLineEdit* edit = target.first;
        const QString caption = target.second;
        connect(button, &QPushButton::clicked, this, [this, edit, caption] { SelectAccount(edit, caption); });
        OpenPickerByKey(edit, button);
    }

    // Until a Config row is read the boxes show the defaults of the
    // parameter list, so that a first save stores sensible values.
    cxEnabled->setChecked(true);
    // These values go in after the signals are connected, so a box that changes already runs its
    // handler; the widgets those handlers touch exist by now.
    seAllowedHours->setValue(DefaultAllowedHours);
    seDaydsLimit->setValue(DefaultDaysLimit);
    sePrecision->setValue(DefaultPrecision);
    seBillLimit->setValue(DefaultResetBillIDLimit);
    cxEntryIDVisible->setChecked(true);
    edNumName->setText(DefaultNumName);
    edEntryIDName->setText(DefaultEntryIDName);

    // Called by hand because a box that already has its value sends no signal: cbResetBillID still
    // stands at index 0 here, and without this call the limit box would stay visible beside a rule
    // that has no limit.
    cbResetBillIDChange();
    cbStockTypeChange();
    cxEntryIDVisibleChange();
}

bool TfmConfig::IsHijri() const
{
    // Calendar is set by LoadConfig, so a new choice in cbCalendar counts here once it has been
    // saved and loaded again.
    return Calendar == 1;
}

bool TfmConfig::AlwaysDisplayZero() const
{
    // Reads the box itself, unlike IsHijri, and so follows a tick that has not been saved yet.
    // LoadConfig therefore sets the box before it passes this result to SetAlwaysDisplayZero.
    return cxAlwaysDisplayZero->isChecked();
}

// The first day of the previous year by the server's clock: a server date in March 2024 gives 1
// January 2023, 00:00. It stands in when the Config row has no OpenDate.
QDateTime TfmConfig::DefaultOpenDate()
{
    const QDateTime now = dmData->GetServerTime();
    return QDateTime(QDate(now.date().year() - 1, 1, 1), QTime(0, 0));
}

void TfmConfig::SetTabVisible(QWidget* Tab, bool Visible)
{
    // indexOf gives -1 for a widget that is not a page, and then nothing happens. A hidden page
    // keeps its boxes: LoadConfig still fills them and saveSettings still reads them.
    const int index = PageControl1->indexOf(Tab);
    if (index >= 0)
        PageControl1->setTabVisible(index, Visible);
}

// Shows the stored picture in Image. The column is looked up in the system tables first, because a
// select that names a missing column fails as a whole. Where it is missing it is added and the
// method returns, as a new column holds no picture yet. The work runs on the shared query
// sqGeneral, so a result open there is closed.
void TfmConfig::LoadLogo(QLabel* Image)
{
    FbQuery* q = dmData->sqGeneral;
    q->close();
    q->clearParams();
    q->setSql(QStringLiteral("select rdb$Field_name from RDB$RELATION_FIELDS "
                             "where Trim(rdb$field_name) = :FieldName and Trim(rdb$relation_Name) = :TableName"));
    // Firebird keeps unquoted names in upper case, hence LOGO and CONFIG. The Trim in the query
    // removes the blanks that pad the names in the system tables.
    q->setParam(QStringLiteral("FieldName"), QStringLiteral("LOGO"));
    q->setParam(QStringLiteral("TableName"), QStringLiteral("CONFIG"));
    q->open();
    const bool hasLogo = !q->isEmpty();
    q->close();
    if (!hasLogo) {
        // Databases of older releases lack the column.
        try {
            q->clearParams();
            q->setSql(QStringLiteral("ALTER TABLE CONFIG ADD Logo BLOB"));
            q->execSql();
            // A change to a table takes effect in Firebird with the commit; until then statements
            // cannot rely on the new column.
            dmData->Commit();
        } catch (const std::exception& e) {
            // The failure is shown here and not passed on, so LoadConfig goes on to the settings
            // and does not count it among its problems.
            prompts().message(this, ApplicationTitle::get(),
                              QStringLiteral("خطأ أثناء إضافة الحقل Logo\n") + ExceptionText(e));
        }
        return;
    }

    q->clearParams();
    q->setSql(QStringLiteral("select Logo from Config where ID = 1"));
    q->open();
    if (!q->isEmpty()) {
        const QByteArray bytes = q->field(QStringLiteral("Logo")).asBlob();
        // No bytes, or bytes that Qt cannot read as a picture, leave the label as it was. With a
        // null Image nothing is shown, but the check for the column above has still been made.
        if (!bytes.isEmpty() && Image) {
            QPixmap picture;
            if (picture.loadFromData(bytes))
                Image->setPixmap(picture.scaled(Image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
    }
    q->close();
}

// Stores the bytes of the file as they are, not the scaled picture, so that LoadLogo can scale
// them to whatever label it is given. The row with ID 1 has to exist, since an update creates
// none. Unlike saveSettings it uses the shared connection and commits at once; a file that cannot
// be opened raises SaveError before the database is touched.
void TfmConfig::SaveLogo(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw SaveError(file.errorString());
    const QByteArray bytes = file.readAll();
    FbQuery* q = dmData->sqGeneral;
    q->close();
    q->clearParams();
    q->setSql(QStringLiteral("update Config set Logo = :Logo where ID = 1"));
    q->setParam(QStringLiteral("Logo"), bytes);
    q->execSql();
    dmData->Commit();
}

// Fills the boxes and fields from the logo, the Config row and the ini file, in that order, then
// applies the rights to the pages. Bad values are collected and replaced by their defaults instead
// of ending the load, so false means that something was wrong, not that nothing was loaded.
bool TfmConfig::LoadConfig()
{
    LoadProblems problems;

    // Opened before the database part, which may derive the attachments name from the Database key
    // of this file.
    const IniFile ini(AppPaths::iniFile());

    // In a try block of its own, so that a logo that cannot be read does not keep the settings
    // from loading.
    try {
        LoadLogo(imLogo);
    } catch (const std::exception& e) {
        problems.add(QString(), ExceptionText(e));
    }

    try {
        // Ends the shared transaction, so that the query below starts from a new snapshot.
        // saveSettings commits on another connection and then calls this method; an older snapshot
        // would still show the values from before the save.
        dmData->Commit();

        FbQuery* q = dmData->sqGeneral;
        q->close();
        q->clearParams();
        q->setSql(QStringLiteral("select * from Config"));
        q->open();
        // Without a Config row the boxes keep what buildForm put there; the ini values and the
        // rights further down are applied all the same.
        if (!q->isEmpty()) {
            auto text = [q](const char* column) { return q->field(QString::fromLatin1(column)).asString(); };
            edTitle->setText(text("Title"));
            edUnit->setText(text("Unit"));
            edUnitName->setText(text("UnitName"));
            meDescription->setPlainText(text("Description"));
            cxEnabled->setChecked(q->field(QStringLiteral("Enabled")).asInteger() != 0);

            // Null is tested separately because asDateTime returns a date and does not tell
            // whether one was stored. The values are copied into locals here since the row cannot
            // be read after q->close().
            const bool openDateEmpty = q->field(QStringLiteral("OpenDate")).isNull();
            const QDateTime stored = q->field(QStringLiteral("OpenDate")).asDateTime();
            const int origCheques = q->field(QStringLiteral("OrigChequesAccID")).asInteger();
            const int recCheques = q->field(QStringLiteral("RecChequesAccID")).asInteger();
            const int sales = q->field(QStringLiteral("SalesAccountID")).asInteger();
            const int cash = q->field(QStringLiteral("CashAccountID")).asInteger();
            const ParamList params = ParamList::fromCommaText(text("ParamList"));
            q->close();

            TAccount account(dmData->IBConnection1, dmData->SQLTransaction1);
            // No account (-1, or nothing stored) shows an empty box.
            const auto accountCode = [&account](int accountID) {
                return accountID > 0 ? account.GetAccountCode(accountID) : QString();
            };

            OpenDate = openDateEmpty ? DefaultOpenDate() : stored;
            CurrentPostingOptions().OpenDate = OpenDate;   // what the posting routines refuse before
            edOpenDate->setText(FormatDate(OpenDate));

            edOrigChequesAccID->setText(accountCode(origCheques));
            edRecChequesAccID->setText(accountCode(recCheques));
            edSalesAccountID->setText(accountCode(sales));
            edCashAccountID->setText(accountCode(cash));

            // The two account ids that a saved list always holds.
            for (auto [key, edit] : {std::pair{QStringLiteral("PurchaseAccountID"), edPurchAccountID},
                                     std::pair{QStringLiteral("TaxAccountID"), edTaxAccountID}}) {
                // Emptied before the conversion: if that fails, the box stays empty and does not
                // keep the code of an earlier load.
                edit->clear();
                try {
                    edit->setText(accountCode(StrToInt(params.value(key))));
                } catch (const EConvertError& e) {
                    problems.add(key, e.message());
                }
            }
            edSalesStockID->setText(params.value(QStringLiteral("SalesStockID")));
            edTax->setText(params.value(QStringLiteral("Tax")));

            seAllowedHours->setValue(paramInteger(params, QStringLiteral("AllowedHours"), DefaultAllowedHours, problems));
            seDaydsLimit->setValue(paramInteger(params, QStringLiteral("DaysLimit"), DefaultDaysLimit, problems));
            sePrecision->setValue(paramInteger(params, QStringLiteral("Precision"), DefaultPrecision, problems));
            // An absent key gives 0, automatic numbering. ResetBillID and Calender below pass the
            // current index instead, so their boxes stay as they are when the key is absent.
            cbTransNumType->setCurrentIndex(paramChoice(params, QStringLiteral("TransNumType"),
                                                        cbTransNumType->count(), 0, 0, problems));
            // An absent key counts as ticked; a stored value other than "1" clears the tick.
            cxEntryIDVisible->setChecked(!params.contains(QStringLiteral("EntryIDVisible"))
                                         || params.value(QStringLiteral("EntryIDVisible")) == QLatin1String("1"));

            ResetBillIDLimit = paramInteger(params, QStringLiteral("ResetBillIDLimit"), DefaultResetBillIDLimit, problems);
            cbResetBillID->setCurrentIndex(paramChoice(params, QStringLiteral("ResetBillID"), cbResetBillID->count(),
                                                       cbResetBillID->currentIndex(), 0, problems));

            if (params.contains(QStringLiteral("AttachmentBaseName")))
                edAttachmentBaseName->setText(params.value(QStringLiteral("AttachmentBaseName")));
            // Covers a blank name in the list as well as an absent key with an empty box: the name
            // is then derived from the database named in the ini file.
            if (edAttachmentBaseName->text().trimmed().isEmpty()) {
                QString database = ini.readString(Settings, QStringLiteral("Database"));
                const qsizetype colon = database.indexOf(QLatin1Char(':'));
                if (colon >= 0)
                    database = database.mid(colon + 1);
                edAttachmentBaseName->setText(GetAttachmentsBaseName(database));
            }

            seBillLimit->setValue(ResetBillIDLimit);
            ResetBillID = cbResetBillID->currentIndex();
            cbResetBillIDChange();

            cbCalendar->setCurrentIndex(paramChoice(params, QStringLiteral("Calender"), cbCalendar->count(),
                                                    cbCalendar->currentIndex(), 0, problems));
            // Has to come before the next line, because IsHijri reads this field and not the box.
            Calendar = cbCalendar->currentIndex() == 0 ? 0 : 1;
            SetHijriMode(IsHijri());

            // Like ResetBillID, ResetBillIDLimit and Calendar, this field takes the loaded state,
            // so an edit in the box does not reach it before the save has reloaded the settings.
            EntryIDVisible = cxEntryIDVisible->isChecked();

            // An absent key counts as stock with accounts, index 0. The handler is called directly
            // below because an unchanged index sends no signal.
            const bool priced = !params.contains(QStringLiteral("PricedStock"))
                || params.value(QStringLiteral("PricedStock")) == QLatin1String("1");
            cbStockType->setCurrentIndex(priced ? 0 : 1);
            cbStockTypeChange();

            // The test is for the key and not for an empty text: a name that was saved empty stays
            // empty, and a missing key brings the default.
            edNumName->setText(params.contains(QStringLiteral("NumName")) ? params.value(QStringLiteral("NumName"))
                                                                          : DefaultNumName);
            edEntryIDName->setText(params.contains(QStringLiteral("EntryIDName"))
                                       ? params.value(QStringLiteral("EntryIDName"))
                                       : DefaultEntryIDName);
        }
        q->close();
    } catch (const std::exception& e) {
        // The failure may have come while the row was still open, and the query is shared, so it
        // is closed on this path too.
        dmData->sqGeneral->close();
        problems.add(QString(), ExceptionText(e));
    }

    // From here on the values come from the ini file, outside the try block, so they are set even
    // when the database part failed.
    cxAutoPrintBill->setChecked(readIniBool(ini, QStringLiteral("AutoPrintBill")));
    cxAutoReport->setChecked(readIniBool(ini, QStringLiteral("AutoReport")));
    edPrinterPort->setText(ini.readString(Settings, QStringLiteral("PrinterPort")));
    AutoDisplayBill = readIniBool(ini, QStringLiteral("AutoDisplayBill"));
    cxAutoDisplayBill->setChecked(AutoDisplayBill);
    // Whole amounts show their decimals unless the option was saved off.
    cxAlwaysDisplayZero->setChecked(!ini.readString(Settings, QStringLiteral("DisplayZero")).startsWith(QLatin1Char('0')));
    // A missing key gives 0, client/server, and so does a number other than 1.
    cbDatabaseType->setCurrentIndex(ini.readInteger(Settings, QStringLiteral("embedded"), 0) == 1 ? 1 : 0);
    SetAlwaysDisplayZero(AlwaysDisplayZero());

    // The pages the user may not save are shown but cannot be changed.
    const SaveRights rights = saveRights();
    tsMain->setEnabled(rights.General);
    TabSheet1->setEnabled(rights.General);
    tsAccounting->setEnabled(rights.Accounting);
    tsCheques->setEnabled(rights.Cheques);
    tsStock->setEnabled(rights.Stock);
    // One right is enough to save: saveSettings writes the pages the user may change and keeps the
    // stored values of the others.
    bbSave->setEnabled(rights.any());

    if (problems.lines.isEmpty())
        return true;
    // Set on failure alone. After a successful load LastError still holds its earlier text, so the
    // result has to be tested first.
    LastError = problems.lines.join(QLatin1Char('\n'));
    return false;
}

// Goes from the rights over the required boxes and CheckEntries to saveSettings, and closes the
// window once the save has gone through. A refusal or a failure leaves it open, so the user can
// correct the entry and try again.
void TfmConfig::bbSaveClick()
{
    const SaveRights rights = saveRights();
    if (!rights.any()) {
        prompts().message(this, ApplicationTitle::get(), QString::fromUtf8(NoRightText), Prompts::Icon::Warning);
        return;
    }
    // The required boxes that are empty are named, and the first one gets the
    // focus.
    QStringList missing;
    QLineEdit* first = nullptr;
    for (QLineEdit* edit : {edUnit, edUnitName}) {
        // Both boxes are on the general page. For a user without that right the page is disabled
        // and the stored values are kept, so an empty box there must not block the save of another
        // page.
        if (!rights.General || !edit->text().trimmed().isEmpty())
            continue;
        missing << edit->property("caption").toString();
        if (!first)
            first = edit;
    }
    if (first) {
        prompts().message(this, ApplicationTitle::get(),
                          QStringLiteral("لابد من ملىء كل الخانات المطلوبة: ") + missing.join(QStringLiteral("، ")));
        PageControl1->setCurrentWidget(tsMain);
        first->setFocus();
        return;
    }
    if (!CheckEntries())
        return;
    try {
        saveSettings();
    } catch (const std::exception& e) {
        // The rollback can fail itself, for instance when the second connection could not be
        // opened; its error is dropped so that the message shows the first cause. A failure of the
        // ini file or of the reload arrives here too, after saveSettings has committed the Config
        // row, which then stays changed.
        try {
            dmData->stSuperTrans->rollback();
        } catch (...) {
        }
        LastError = ExceptionText(e);
        prompts().message(this, ApplicationTitle::get(), QStringLiteral("حدث خطأ إثناء حفظ اﻹعدادات: ") + LastError,
                          Prompts::Icon::Critical);
        return;
    }
    accept();
}

// Checks the tax rate first and then the six account boxes, and stops at the first one it refuses.
// It changes neither the boxes nor the database, so it can run before any transaction of the save
// is open.
bool TfmConfig::CheckEntries()
{
    const auto refuse = [this](QLineEdit* edit, const QString& reason) {
        prompts().message(this, ApplicationTitle::get(), edit->property("caption").toString() + QStringLiteral(": ") + reason);
        // Climbs from the box to the widget that is a page of the tab control. edSalesAccountID
        // needs two steps: paStockAccounts is no page (index -1), its parent tsStock is. The page
        // has to come to the front before the box can take the focus.
        for (QWidget* tab = edit->parentWidget(); tab; tab = tab->parentWidget()) {
            if (PageControl1->indexOf(tab) >= 0) {
                PageControl1->setCurrentWidget(tab);
                break;
            }
        }
        edit->setFocus();
        edit->selectAll();
        return false;
    };

    // The rate is a plain number with a "." decimal (5, 12.5), empty when none.
    const QString tax = ArabicDigitsToLatin(edTax->text()).trimmed();
    // Arabic digits have been turned into Latin ones above, the same way saveSettings converts
    // them for storing, so the text checked has the digits that are stored.
    if (!tax.isEmpty()) {
        bool ok = false;
        // The C locale expects "." whatever the language of the system. 12.5 passes; -3 converts
        // but is refused for its sign. The isfinite test is needed because the conversion also
        // accepts words such as "nan" and "inf".
        const double rate = QLocale::c().toDouble(tax, &ok);
        if (!ok || !std::isfinite(rate) || rate < 0)
            return refuse(edTax, QStringLiteral("نسبة الضريبة لابد أن تكون رقماً موجباً مثل 5 أو 12.5، وليس \"") + tax
                                     + QStringLiteral("\""));
    }

    // An account box is empty or holds the code of an enabled account: a code
    // that names none would be stored as "no account" without a word.
    TAccount account(dmData->IBConnection1, dmData->SQLTransaction1);
    for (QLineEdit* edit : {edRecChequesAccID, edOrigChequesAccID, edSalesAccountID, edCashAccountID, edPurchAccountID,
                            edTaxAccountID}) {
        const QString code = edit->text();
        if (code.trimmed().isEmpty())
            continue;
        // The same call with the same arguments as in saveSettings, so a code that passes here is
        // looked up there by the same rule.
        if (account.GetAccountIDByCode(code, true, false) == -1)
            return refuse(edit, QStringLiteral("لا يوجد حساب مفعّل بالرمز \"") + code + QStringLiteral("\""));
    }
    return true;
}

// Writes the Config row in one transaction of the second connection, then the ini file, then loads
// everything again. Failures raise, and bbSaveClick rolls back and shows them. The file comes
// after the commit, so a database save that fails leaves it untouched, and LoadConfig comes last
// because it reads both stores.
void TfmConfig::saveSettings()
{
    // Checked again here, whatever the window let the user do.
    const SaveRights rights = saveRights();
    if (!rights.any())
        throw SaveError(QString::fromUtf8(NoRightText));

    // The attachments follow the main database's login, which goes to no
    // other server.
    QString refusal;
    // Tested before the second connection is opened, so a refusal leaves nothing to undo; refusal
    // then holds the text for the user.
    if (!TAttachment::IsOnMainServer(edAttachmentBaseName->text(), dmData->IBConnection1->databaseName(), refusal))
        throw SaveError(refusal);
    dmData->OpenSuperConnection();
    FbQuery* q = dmData->sqGeneralConn2;
    q->close();
    q->clearParams();
    q->setSql(QStringLiteral("select * from Config where ID = 1"));
    q->open();
    const bool exists = !q->isEmpty();
    // What is stored stays for the pages the user may not save.
    QVariantMap stored;
    // This list has to name the columns that column() sets below. A name missing here would give
    // an empty value there, and a user without the right for that page would wipe out what is
    // stored. The values are taken before the query is closed and used again.
    for (const char* column : {"Title", "Unit", "UnitName", "Description", "RecChequesAccID", "OrigChequesAccID",
                               "Enabled", "SalesAccountID", "CashAccountID", "OpenDate"})
        stored.insert(QString::fromLatin1(column), exists ? q->field(QString::fromLatin1(column)).value() : QVariant());
    const ParamList storedParams =
        ParamList::fromCommaText(exists ? q->field(QStringLiteral("ParamList")).asString() : QString());
    q->close();
    // The row is created first, so that the one update below serves a new database and an existing
    // one. Both statements belong to the same transaction; a rollback also removes the new row.
    if (!exists) {
        q->setSql(QStringLiteral("insert into Config (ID) values (1)"));
        q->execSql();
    }

    // An empty number is saved as 1. It goes into the box too, so that the window and the stored
    // list agree.
    if (edSalesStockID->text().isEmpty())
        edSalesStockID->setText(QStringLiteral("1"));

    // Codes are compared exactly, among enabled accounts; no match gives -1,
    // and so does an empty box: no account, never the account a code such as
    // "0" would name.
    TAccount account(dmData->IBConnection1, dmData->SQLTransaction1);
    const auto accountIDByCode = [&account](const QString& code) {
        return code.trimmed().isEmpty() ? -1 : account.GetAccountIDByCode(code, true, false);
    };

    // Gathers the values of the whole window regardless of rights; the loop over the entries below
    // decides which of them reach the stored list.
    ConfigParams params;
    params.PurchaseAccountID = accountIDByCode(edPurchAccountID->text());
    // Stored in ASCII digits, as the program reads them back.
    params.SalesStockID = ArabicDigitsToLatin(edSalesStockID->text());
    params.Tax = ArabicDigitsToLatin(edTax->text());
    params.TaxAccountID = accountIDByCode(edTaxAccountID->text());
    params.AllowedHours = seAllowedHours->value();
    params.Precision = sePrecision->value();
    params.TransNumType = cbTransNumType->currentIndex();
    params.PricedStock = cbStockType->currentIndex() == 0;
    params.EntryIDVisible = cxEntryIDVisible->isChecked();
    params.DaysLimit = seDaydsLimit->value();
    params.NumName = edNumName->text();
    params.EntryIDName = edEntryIDName->text();
    params.ResetBillID = cbResetBillID->currentIndex();
    params.ResetBillIDLimit = seBillLimit->value();
    params.Calender = cbCalendar->currentIndex();
    params.AttachmentBaseName = edAttachmentBaseName->text();

    q->setSql(QStringLiteral(
        "update Config set Title = :Title, Unit = :Unit, UnitName = :UnitName, "
        "Description = :Description, RecChequesAccID = :RecChequesAccID, "
        "OrigChequesAccID = :OrigChequesAccID, Enabled = :Enabled, SalesAccountID = :SalesAccountID, "
        "CashAccountID = :CashAccountID, OpenDate = :OpenDate, ParamList = :ParamList where ID = 1"));
    // Sets one parameter of the update: the window's value when the user may save its page,
    // otherwise the value read at the start. The name serves both as the parameter of the
    // statement and as the key in stored.
    const auto column = [&](const char* name, bool mayWrite, const QVariant& value) {
        q->setParam(QString::fromLatin1(name), mayWrite ? value : stored.value(QString::fromLatin1(name)));
    };
    column("Title", rights.General, edTitle->text());
    column("Unit", rights.General, edUnit->text());
    column("UnitName", rights.General, edUnitName->text());
    column("Description", rights.General, meDescription->toPlainText());
    // accountIDByCode gives -1 for an empty box, which is no account id, so the account columns
    // get their value through AccountOrNull.
    column("RecChequesAccID", rights.Cheques, AccountHolders::AccountOrNull(accountIDByCode(edRecChequesAccID->text())));
    column("OrigChequesAccID", rights.Cheques,
           AccountHolders::AccountOrNull(accountIDByCode(edOrigChequesAccID->text())));
    // True is written as -1; LoadConfig ticks the box for a value other than 0.
    column("Enabled", rights.General, cxEnabled->isChecked() ? -1 : 0);
    column("SalesAccountID", rights.Stock, AccountHolders::AccountOrNull(accountIDByCode(edSalesAccountID->text())));
    column("CashAccountID", rights.Stock, AccountHolders::AccountOrNull(accountIDByCode(edCashAccountID->text())));
    // Taken from the field, because the box holds text formatted for display. An invalid date is
    // written as null, and the next load then shows DefaultOpenDate().
    column("OpenDate", rights.General, OpenDate.isValid() ? QVariant(OpenDate) : QVariant());
    // Every key is written, in its order; a key the user may not save keeps
    // its stored value, or the value a new installation starts from.
    const ParamList defaults = ConfigParams().toParamList();
    const ParamList fromWindow = params.toParamList();
    ParamList saved;
    for (const QString& entry : fromWindow.entries()) {
        // Cuts at the first "=", so NumName=a=b still gives the key NumName. For a user with the
        // accounting right alone, AllowedHours=48 is taken over from the window, while Tax keeps
        // its stored value, or the default if the stored list has no such key.
        const QString key = entry.section(QLatin1Char('='), 0, 0);
        if (mayWriteParam(key, rights))
            saved.add(entry);
        else
            saved.add(key, storedParams.contains(key) ? storedParams.value(key) : defaults.value(key));
    }
    q->setParam(QStringLiteral("ParamList"), saved.commaText());
    q->execSql();
    // The list's two accounts again in their own columns, where the keys
    // hold them (a database whose login has not added the columns yet has
    // none to write).
    if (TdmDataShared::fieldExists(q, QStringLiteral("TaxAccountID"), QStringLiteral("Config"))) {
        // Worked out from the text just stored and not from params, so that columns and list name
        // the same accounts even when the stock keys were kept from the stored list.
        const AccountHolders::SettingsAccounts accounts = AccountHolders::SettingsAccountsOf(saved.commaText());
        q->close();
        q->clearParams();
        // An account the list names that is no longer there (an older
        // release's data, kept for a page this user may not save) is none,
        // as the login's copy takes it.
        q->setSql(QStringLiteral("update Config set "
                                 "PurchaseAccountID = (select a.AccountID from Accounts a where a.AccountID = :Purchase), "
                                 "TaxAccountID = (select a.AccountID from Accounts a where a.AccountID = :Tax) "
                                 "where ID = 1"));
        q->setParam(QStringLiteral("Purchase"), accounts.Purchase);
        q->setParam(QStringLiteral("Tax"), accounts.Tax);
        q->execSql();
    }
    // Has to come before LoadConfig, which reads through the other connection and does not see
    // changes that are not committed.
    dmData->stSuperTrans->commit();

    IniFile ini(AppPaths::iniFile());
    // The file follows the same rights as the row: a key of a page the user may not save is not
    // set here.
    if (rights.Stock) {
        AutoDisplayBill = cxAutoDisplayBill->isChecked();
        ini.setValue(Settings, QStringLiteral("PrinterPort"), edPrinterPort->text());
        ini.setValue(Settings, QStringLiteral("AutoPrintBill"), boolText(cxAutoPrintBill->isChecked()));
        ini.setValue(Settings, QStringLiteral("AutoDisplayBill"), boolText(AutoDisplayBill));
    }
    if (rights.Accounting)
        ini.setValue(Settings, QStringLiteral("AutoReport"), boolText(cxAutoReport->isChecked()));
    if (rights.General) {
        ini.setValue(Settings, QStringLiteral("Embedded"), cbDatabaseType->currentIndex());
        ini.setValue(Settings, QStringLiteral("DisplayZero"), boolText(cxAlwaysDisplayZero->isChecked()));
    }
    // A file that cannot be written (a full disk) stays as it was; the box
    // says why.
    if (!ini.save())
        throw SaveError(ini.failureText());

    // Brings the fields, the posting options and the calendar mode in line with what was stored. A
    // problem found now is reported as a failed save, although both stores have been written.
    if (!LoadConfig())
        throw SaveError(LastError);
}

void TfmConfig::bbCancelClick()
{
    // Nothing is set back here; edits stay in the boxes, and a newly chosen day in OpenDate, until
    // LoadConfig runs again.
    reject();
}

// Chooses the day before which entries are refused, proposing the first of the server's current
// month. The choice goes into the field OpenDate and is stored by the save; CurrentPostingOptions
// takes it over in the reload that follows.
void TfmConfig::bbOpenDateClick()
{
    const QDateTime now = dmData->GetServerTime();
    fmSelectDay->SetDay(QDateTime(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0)));
    if (fmSelectDay->exec() != QDialog::Accepted)
        return;
    const QDateTime chosen = fmSelectDay->SelectedDate;
    // Measured against the server's clock, not the one of this computer. Today at 00:00 is not
    // later than now and passes; tomorrow at 00:00 is refused.
    if (now < chosen) {
        prompts().message(this, ApplicationTitle::get(), QStringLiteral("لا يُمكن اختيار تاريخ  مستقبلي"));
        return;
    }
    if (!prompts().question(this, QStringLiteral("تحذير"), QStringLiteral("هذه العملية سوف تمنع إدخال معاملات أقدم من هذا التاريخ، هل أنت متأكد")))
        return;
    OpenDate = chosen;
    edOpenDate->setText(FormatDate(OpenDate));
}

void TfmConfig::bbLogoClick()
{
    // The logo is stored at once: it is part of the general page.
    if (!HasRight(this, {&TSecurityClass::IsSysAdm}))
        return;
    // The filter offers the formats that the Qt installation can read: png and jpg, for example,
    // give "*.png *.jpg".
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    const QString fileName = prompts().openFile(this, QString(), QString(),
                                                QStringLiteral("صور (%1)").arg(patterns.join(QLatin1Char(' '))));
    if (fileName.isEmpty())
        return;
    QPixmap picture(fileName);
    imLogo->setPixmap(picture.scaled(imLogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Committed at once, so leaving the dialog with the cancel button does not bring the former
    // logo back.
    SaveLogo(fileName);
    // The main window has a logo label of its own size, so the picture is scaled again from the
    // full one and not from the copy made for this dialog.
    if (fmMain && fmMain->imLogo) {
        fmMain->imLogo->setPixmap(
            picture.scaled(fmMain->imLogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

// Puts the code of the chosen account into Edit, not its id, because CheckEntries and saveSettings
// look accounts up by code. A cancelled choice, or a missing accounts window, leaves the box as it
// is.
void TfmConfig::SelectAccount(QLineEdit* Edit, const QString& Caption)
{
    if (!fmAccountsTree)
        return;
    fmAccountsTree->ShowTree(Caption, -1, true, true, -1, false);
    if (fmAccountsTree->exec() == QDialog::Accepted)
        Edit->setText(fmAccountsTree->SelectedCode);
}

void TfmConfig::cbResetBillIDChange()
{
    const bool atLimit = cbResetBillID->currentIndex() == ResetAtLimit;
    // Hiding the box does not clear it: saveSettings stores the limit whatever the rule, so the
    // number is there again when the user returns to the rule with a limit.
    seBillLimit->setVisible(atLimit);
    seBillLimit->setEnabled(atLimit);
}

void TfmConfig::cbStockTypeChange()
{
    // Hidden account boxes keep their codes, and CheckEntries and saveSettings go on reading them,
    // so switching the stock type back and forth loses no account.
    paStockAccounts->setVisible(cbStockType->currentIndex() == 0);
}

void TfmConfig::cxEntryIDVisibleChange()
{
    // Label and box change together so that neither stands alone in its row; the name is kept and
    // saved while it is hidden.
    const bool visible = cxEntryIDVisible->isChecked();
    laEntryIDLabel->setVisible(visible);
    edEntryIDName->setVisible(visible);
}
