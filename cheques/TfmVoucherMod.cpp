/*
 * Lists vouchers in a table and lets the user filter, add, print and delete them. The constructor
 * only builds the widgets; Init() must run before the window is of use, because it makes the
 * TVoucher object that reads and deletes, and the print form. Each refresh goes through
 * bbSearchClick(), which is called by Init(), by showing the window, by the filters, by a new
 * voucher's signal and after a deletion. Printing and deletion take their voucher from the hidden
 * id column of the selected row, so the table is also the link between the list and those actions.
 */
#include "TfmVoucherMod.h"

#include "AmountWidth.h"
#include "Formatting.h"
#include "ModulePageBar.h"
#include "Money.h"
#include "PlainLabel.h"
#include "PostingOptions.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "TSecurityClass.h"
#include "TUser.h"
#include "TdmData.h"
#include "TfmAccountsTree.h"
#include "TfmMain.h"
#include "TfmNewCashVoucher.h"
#include "TfmVoucherReport.h"
#include "UsageReport.h"
#include "PickerKey.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The key under which this module reports its errors and its use.
const QString ModuleKey = QStringLiteral("voucher");

// The parent given here owns the button, so the raw pointers kept in the class are not deleted by
// hand.
QPushButton* button(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

TfmVoucherMod::TfmVoucherMod(QWidget* parent)
    : QWidget(parent)
{
    // close() therefore destroys the window, and with it the TVoucher object and the print form
    // held by unique_ptr.
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
}

// Defined here and not in the header, where TfmVoucherReport is only declared: unique_ptr needs
// the complete type to delete it.
TfmVoucherMod::~TfmVoucherMod() = default;

void TfmVoucherMod::buildWindow()
{
    setObjectName(QStringLiteral("fmVoucherMod"));
    setWindowTitle(QStringLiteral("السندات"));
    setLayoutDirection(Qt::RightToLeft);

    SpeedButton1 = moduleCloseButton(this, QStringLiteral("SpeedButton1"));
    laTitle = plainLabel(this, QStringLiteral("laTitle"), QStringLiteral("السندات"));
    QFont titleFont = laTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    laTitle->setFont(titleFont);

    auto* gbNew = new QGroupBox(QStringLiteral("سند جديد"), this);
    gbNew->setObjectName(QStringLiteral("gbNew"));
    bbNewReceipt = button(gbNew, QStringLiteral("bbNewReceipt"), QStringLiteral("سند قبض"));
    bbPayment = button(gbNew, QStringLiteral("bbPayment"), QStringLiteral("سند دفع"));
    auto* newLayout = new QHBoxLayout(gbNew);
    newLayout->addWidget(bbNewReceipt);
    newLayout->addWidget(bbPayment);

    auto* gbSearch = new QGroupBox(QStringLiteral("بحث"), this);
    gbSearch->setObjectName(QStringLiteral("gbSearch"));
    bbSearch = button(gbSearch, QStringLiteral("bbSearch"), QStringLiteral("بحث"));
    cxAccount = new QCheckBox(QStringLiteral("حساب"), gbSearch);
    cxAccount->setObjectName(QStringLiteral("cxAccount"));
    bbSelectAccount = button(gbSearch, QStringLiteral("bbSelectAccount"), QStringLiteral("..."));
    bbSelectAccount->setFixedWidth(30);
    laAccount = plainLabel(gbSearch, QStringLiteral("laAccount"));
    cbType = new QComboBox(gbSearch);
    cbType->setObjectName(QStringLiteral("cbType"));
    // GetTypeFilter() decodes the choice by its position, so a change of this order must be made
    // there too.
    cbType->addItems({QStringLiteral("الكل"), QStringLiteral("سندات إستلام"), QStringLiteral("سندات صرف")});
    cbType->setCurrentIndex(0);
    auto* searchLayout = new QHBoxLayout(gbSearch);
    searchLayout->addWidget(cbType);
    searchLayout->addWidget(cxAccount);
    searchLayout->addWidget(bbSelectAccount);
    searchLayout->addWidget(laAccount, 1);
    searchLayout->addWidget(bbSearch);
    // The account box starts unchecked and cxAccountClick() runs only when it is toggled, so the
    // first state is set by hand.
    bbSelectAccount->hide();
    laAccount->hide();

    sgVouchers = new QTableWidget(0, ColumnCount, this);
    sgVouchers->setObjectName(QStringLiteral("sgVouchers"));
    // The captions follow the order of the Column enum.
    sgVouchers->setHorizontalHeaderLabels({QStringLiteral("VoucherID"), QStringLiteral("رقم السند"),
                                           QStringLiteral("النوع"), QStringLiteral("العميل"),
                                           QStringLiteral("التفاصيل"), QStringLiteral("القيمة"),
                                           QStringLiteral("التاريخ")});
    // Hidden but still filled: selectedVoucherID() reads the id from it. The visible number in the
    // next column is another value, v.ID, and does not identify the row for printing or deletion.
    sgVouchers->setColumnHidden(ColVoucherID, true);
    sgVouchers->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgVouchers->setSelectionMode(QAbstractItemView::SingleSelection);
    sgVouchers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgVouchers->verticalHeader()->hide();
    sgVouchers->horizontalHeader()->setSectionResizeMode(ColDetails, QHeaderView::Stretch);
    AmountColumns(sgVouchers, {ColAmount});

    bbReport = button(this, QStringLiteral("bbReport"), QStringLiteral("تقرير"));
    bbDelete = button(this, QStringLiteral("bbDelete"), QStringLiteral("حذف"));

    auto* top = new QHBoxLayout;
    top->addWidget(laTitle);
    top->addWidget(gbNew);
    top->addWidget(gbSearch, 1);
    top->addWidget(SpeedButton1, 0, Qt::AlignTop);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(bbReport);
    bottom->addWidget(bbDelete);
    bottom->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(sgVouchers, 1);
    outer->addLayout(bottom);

    connect(SpeedButton1, &QToolButton::clicked, this, [this] { close(); });
    connect(bbNewReceipt, &QPushButton::clicked, this, [this] { bbNewReceiptClick(); });
    connect(bbPayment, &QPushButton::clicked, this, [this] { bbPaymentClick(); });
    connect(bbSearch, &QPushButton::clicked, this, [this] { bbSearchClick(); });
    connect(cxAccount, &QCheckBox::toggled, this, [this] { cxAccountClick(); });
    connect(bbSelectAccount, &QPushButton::clicked, this, [this] { bbSelectAccountClick(); });
    OpenPickerByKey(cxAccount, bbSelectAccount);
    // The activated signal comes only from a choice by the user, so setting the index in code does
    // not start a query.
    connect(cbType, qOverload<int>(&QComboBox::activated), this, [this] { bbSearchClick(); });
    connect(bbReport, &QPushButton::clicked, this, [this] { bbReportClick(); });
    connect(bbDelete, &QPushButton::clicked, this, [this] { bbDeleteClick(); });
    connect(sgVouchers, &QTableWidget::cellDoubleClicked, this, [this] { bbReportClick(); });
}

// The order matters: bbSearchClick() returns at once while Voucher is null, so the object is made
// before the first listing.
void TfmVoucherMod::Init()
{
    fmVoucherReport = std::make_unique<TfmVoucherReport>();
    AccountFilter = -1;
    Voucher = std::make_unique<TVoucher>(dmData->IBConnection1, dmData->SQLTransaction1);
    // Without a main window or its rights object the answer is false and the writing buttons stay
    // hidden. Hiding is not the only guard: newVoucher() and bbDeleteClick() ask for the right
    // again.
    const bool mayWrite = fmMain && fmMain->Security && fmMain->Security->CanUseVoucher();
    bbNewReceipt->setVisible(mayWrite);
    bbPayment->setVisible(mayWrite);
    bbDelete->setVisible(mayWrite);
    bbSearchClick();
    RecordActivity(ModuleKey);
}

// Reads the list afresh when the window is shown. A show before Init() has no voucher object yet
// and is passed over.
void TfmVoucherMod::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    if (Voucher)
        bbSearchClick();
}

// Maps the position in cbType to the filter of the queries: 1 (receipts) gives 0, 2 (payments)
// gives 1, and "all" at position 0, or no choice at all, gives 2.
int TfmVoucherMod::GetTypeFilter() const
{
    switch (cbType->currentIndex()) {
    case 1:
        return 0;
    case 2:
        return 1;
    default:
        return 2;
    }
}

// ---- The list ----

void TfmVoucherMod::bbSearchClick()
{
    if (!Voucher)
        return;
    dmData->Commit();
    TVouchers vouchers;
    // Both are needed: the box may be checked before an account was picked, when AccountFilter is
    // still -1, and then the general list is shown. Unchecking keeps AccountFilter, so checking
    // the box again brings the same account back at the next search.
    if (cxAccount->isChecked() && AccountFilter != -1) {
        if (!Voucher->GetAccountVouchers(AccountFilter, GetTypeFilter(), vouchers))
            vouchers.clear();
    } else if (!Voucher->GetVouchers(fmMain ? fmMain->UserID : 0, vouchers, GetTypeFilter())) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء قراءة السندات"), Voucher->GetLastError());
        // The table is then emptied below instead of keeping rows that no longer match the
        // filters.
        vouchers.clear();
    }
    const int decimals = PostingAmountDecimals();
    // Deletes the old cells but keeps the headers; the row count then follows the result, down to
    // zero rows.
    sgVouchers->clearContents();
    sgVouchers->setRowCount(int(vouchers.size()));
    for (int row = 0; row < vouchers.size(); ++row) {
        const TVoucherInfo& v = vouchers.at(row);
        // Type first, then method. Whatever is not vtReceipt is worded as a payment, and whatever
        // is not vmCash as a cheque.
        const QString kind = (v.VoucherType == vtReceipt ? QStringLiteral("إستلام") : QStringLiteral("صرف"))
                             + (v.Method == vmCash ? QStringLiteral(" نقدي") : QStringLiteral(" شيك"));
        // In the order of the Column enum, since the loop below uses the position as the column
        // number. A new column needs its place in the enum, in the header captions and here.
        const QString cells[ColumnCount] = {
            QString::number(v.VoucherID),
            QString::number(v.ID),
            kind,
            v.AccountName,
            v.Details,
            Money::FormatAmountUnits(Money::StoredUnits(v.Amount, decimals), decimals).trimmed(),
            FormatDate(v.VoucherDate),
        };
        for (int column = 0; column < ColumnCount; ++column)
            sgVouchers->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
}

// Tests the row and its cell before reading, as the current row is -1 when nothing is selected,
// for example after the list came back empty.
int TfmVoucherMod::selectedVoucherID() const
{
    const int row = sgVouchers->currentRow();
    if (row < 0 || row >= sgVouchers->rowCount() || !sgVouchers->item(row, ColVoucherID))
        return -1;
    return sgVouchers->item(row, ColVoucherID)->text().toInt();
}

void TfmVoucherMod::cxAccountClick()
{
    laAccount->setVisible(cxAccount->isChecked());
    bbSelectAccount->setVisible(cxAccount->isChecked());
}

void TfmVoucherMod::bbSelectAccountClick()
{
    if (!fmAccountsTree)
        return;
    fmAccountsTree->ShowTree(QStringLiteral("اختيار حساب عميل"), -1, true, false, 1, false);
    // Cancelling leaves the previous account, its label and the list as they were.
    if (fmAccountsTree->exec() != QDialog::Accepted)
        return;
    laAccount->setText(fmAccountsTree->SelectedText);
    AccountFilter = fmAccountsTree->SelectedAccountID;
    bbSearchClick();
}

// ---- New vouchers ----

TfmNewCashVoucher* TfmVoucherMod::newVoucher(TVoucherType VoucherType)
{
    // Asked before the dialog is made, so a refused user leaves nothing to free.
    if (!HasRight(this, {&TSecurityClass::CanUseVoucher}))
        return nullptr;
    // Without a parent the dialog is not destroyed together with this window, and a half-entered
    // voucher survives closing the module.
    auto* dialog = new TfmNewCashVoucher();
    if (!dialog->ShowNew(vmCash, VoucherType)) {
        // The dialog frees itself on closing, but one that was never shown is never closed, so it
        // is deleted here.
        delete dialog;
        return nullptr;
    }
    // The list shows the new voucher; the dialog may outlive the window.
    QPointer<TfmVoucherMod> window(this);
    connect(dialog, &TfmNewCashVoucher::voucherInserted, this, [window] {
        if (window)
            window->bbSearchClick();
    });
    // Returns at once, without waiting for the user. The pointer handed back is valid only until
    // the dialog is closed.
    dialog->show();
    return dialog;
}

TfmNewCashVoucher* TfmVoucherMod::bbNewReceiptClick()
{
    return newVoucher(vtReceipt);
}

TfmNewCashVoucher* TfmVoucherMod::bbPaymentClick()
{
    return newVoucher(vtPayment);
}

// ---- Deleting and printing ----

void TfmVoucherMod::bbDeleteClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseVoucher}))
        return;
    const int voucherID = selectedVoucherID();
    if (voucherID == -1 || !Voucher)
        return;
    TVoucherInfo info;
    // The voucher is read again because the row may be out of date; if it cannot be read, the list
    // is refreshed as well. The checks below use this fresh record, not the cells.
    if (!Voucher->GetVoucher(voucherID, info)) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("تعذر الحذف"), Voucher->GetLastError());
        bbSearchClick();
        return;
    }
    const int hours = fmMain ? fmMain->AllowedHours : 0;
    // The age is measured by the server's time, not the workstation's clock. With 24 allowed hours
    // and a server time of Tuesday 10:00, a voucher entered on Monday at 09:59 is refused and one
    // entered at 10:00 still passes. The widening to qint64 keeps the product with 3600 from
    // overflowing int.
    if (info.InsertionTime < dmData->GetServerTime().addSecs(-qint64(hours) * 3600)) {
        prompts().message(this, windowTitle(),
                          QStringLiteral("لا يُمكن حذف سند مضى على إدخاله أكثر من ") + QString::number(hours)
                              + QStringLiteral(" ساعة"),
                          Prompts::Icon::Warning);
        return;
    }
    // Only the user who entered the voucher may delete it. Without a main window the current user
    // is unknown, so the deletion is refused.
    if (!fmMain || info.UserID != fmMain->UserID) {
        TUser users(dmData->IBConnection1, dmData->SQLTransaction1);
        TUserInfo author;
        users.GetUser(info.UserID, author);
        prompts().message(this, windowTitle(),
                          QStringLiteral("هذا السند لايمكن حذفه إلا بواسطة المستخدم: ") + QLatin1Char('\n')
                              + author.Login,
                          Prompts::Icon::Warning);
        return;
    }
    // Asked last, so the user confirms only a deletion that has passed the checks above.
    if (!prompts().question(this, windowTitle(), QStringLiteral("هل أنت متأكد من حذف السند: ") + info.Details))
        return;
    if (!Voucher->DeleteVoucher(voucherID))
        TfmMain::ShowError(ModuleKey, QStringLiteral("تعذر الحذف"), Voucher->GetLastError());
    // Runs after a failed deletion too, so the list shows what is really stored.
    bbSearchClick();
}

// Serves both the button and a double click on a row; with no row selected it does nothing.
void TfmVoucherMod::bbReportClick()
{
    const int voucherID = selectedVoucherID();
    if (voucherID == -1 || !fmVoucherReport)
        return;
    fmVoucherReport->ShowVoucher(voucherID);
}
