/*
 * Totals the goods sold and returned over a range of days and passes the shown figures on to a
 * printed form. The constructor only builds and wires the widgets; Prepare sets both dates and
 * runs the first calculation, so it is called before the window is of use. CalcSalesCash turns the
 * two pickers into FromDate and ToDate, reads four sums through the stock data module and fills
 * the six fields. bbReportClick copies those field texts and the two stored dates, not the
 * pickers, so the printout matches the last calculation even when a date was changed since.
 */
#include "TfmSalesCash.h"

#include "AmountWidth.h"
#include "Formatting.h"
#include "Money.h"
#include "PostingOptions.h"
#include "ReadingOrder.h"
#include "ReportPreview.h"
#include "THejriDatePicker.h"
#include "TdmData.h"
#include "TdmStock.h"
#include "TfmConfig.h"
#include "TfmMain.h"
#include "TfmSalesCashReport.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

const QString ModuleKey = QStringLiteral("sales");
const QString SumFailed = QStringLiteral("خطأ أثناء حساب التقرير");

} // namespace

TfmSalesCash::TfmSalesCash(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmSalesCash"));
    setWindowTitle(QStringLiteral("جملة المبيعات"));
    // Closing frees the window, so nobody may keep a plain pointer to it past close().
    setAttribute(Qt::WA_DeleteOnClose);
    setLayoutDirection(Qt::RightToLeft);

    auto* outer = new QVBoxLayout(this);
    auto* days = new QHBoxLayout;
    deFromDate = new THejriDatePicker(this);
    deFromDate->setObjectName(QStringLiteral("deFromDate"));
    deToDate = new THejriDatePicker(this);
    deToDate->setObjectName(QStringLiteral("deToDate"));
    auto* fromLabel = new QLabel(QStringLiteral("من يوم"), this);
    fromLabel->setBuddy(deFromDate);
    auto* toLabel = new QLabel(QStringLiteral("إلى يوم"), this);
    toLabel->setBuddy(deToDate);
    days->addWidget(fromLabel);
    days->addWidget(deFromDate);
    days->addWidget(toLabel);
    days->addWidget(deToDate);
    outer->addLayout(days);

    auto* grid = new QGridLayout;
    // Makes a read-only field for a figure. The left-to-right direction is set on the field itself
    // because Qt mirrors AlignRight in a right-to-left widget: with the window's direction the
    // figures would stand at the left edge.
    auto field = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setLayoutDirection(Qt::LeftToRight);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    edTotalSales = field("edTotalSales");
    edSalesPrice = field("edSalesPrice");
    edWithdraw = field("edWithdraw");
    edWithdrawPrice = field("edWithdrawPrice");
    edTotalCount = field("edTotalCount");
    edTotalPrice = field("edTotalPrice");
    for (QLineEdit* amount : {edSalesPrice, edWithdrawPrice, edTotalPrice})
        AmountField(amount);
    for (QLineEdit* count : {edTotalSales, edWithdraw, edTotalCount})
        ReadLeftToRight(count);
    grid->addWidget(new QLabel(QStringLiteral("المبلغ"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("جملة المبيعات"), this), 1, 0);
    grid->addWidget(edTotalSales, 1, 1);
    grid->addWidget(edSalesPrice, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("جملة المرتجع"), this), 2, 0);
    grid->addWidget(edWithdraw, 2, 1);
    grid->addWidget(edWithdrawPrice, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("صافي المبيعات"), this), 3, 0);
    grid->addWidget(edTotalCount, 3, 1);
    grid->addWidget(edTotalPrice, 3, 2);
    outer->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    bbRefresh = new QPushButton(QStringLiteral("تحديث"), this);
    bbRefresh->setObjectName(QStringLiteral("bbRefresh"));
    bbReport = new QPushButton(QStringLiteral("تقرير"), this);
    bbReport->setObjectName(QStringLiteral("bbReport"));
    BitBtn2 = new QPushButton(QStringLiteral("إغلاق"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addWidget(bbRefresh);
    buttons->addWidget(bbReport);
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    outer->addLayout(buttons);

    connect(bbRefresh, &QPushButton::clicked, this, &TfmSalesCash::CalcSalesCash);
    connect(bbReport, &QPushButton::clicked, this, &TfmSalesCash::bbReportClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QWidget::close);
    // Unlike a QDialog, a plain QWidget does not close on Escape by itself.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

TfmSalesCash::~TfmSalesCash() = default;

void TfmSalesCash::Prepare()
{
    // Without a settings object the pickers fall back to the Gregorian calendar.
    const TCalenderType calendar = fmConfig && fmConfig->IsHijri() ? ctHejriCalen : ctGregorianCalen;
    deFromDate->SetCalenderType(calendar);
    deToDate->SetCalenderType(calendar);
    // The day is taken from the server's clock, so stations whose own clocks differ still open on
    // the same day.
    const QDate today = dmData->GetServerTime().date();
    deFromDate->SetDate(today);
    deToDate->SetDate(today);
    CalcSalesCash();
}

void TfmSalesCash::CalcSalesCash()
{
    // When the typed dates are not accepted, the range and the figures of the last calculation
    // stay as they are.
    if (!AcceptTypedDates(this))
        return;
    FromDate = QDateTime(deFromDate->GetDate().date(), QTime(0, 0));
    ToDate = QDateTime(deToDate->GetDate().date(), QTime(0, 0));
    // Whole days, both included.
    const QDateTime from = FromDate;
    // The upper bound is the midnight after the last day: for 1 to 3 May the sums run from 1 May
    // 00:00 to 4 May 00:00, which takes in the whole of 3 May. ToDate itself stays on 3 May,
    // because the report prints it as the last day.
    const QDateTime to = ToDate.addDays(1);

    // A sum that cannot be read is reported and counts as 0.
    auto sum = [&](bool (TdmStock::*read)(int, double&, const QDateTime&, const QDateTime&), int action) {
        double value = 0;
        // The missing module is tested first, so nothing is called through a null pointer; the
        // message then has no detail. A failed read returns a plain 0 and not value, which the
        // reader may already have changed. Each failing sum shows its own message, so one
        // calculation can bring up to four.
        if (!dmStock || !(dmStock->*read)(action, value, from, to)) {
            TfmMain::ShowError(ModuleKey, SumFailed, dmStock ? dmStock->LastError : QString());
            return 0.0;
        }
        return value;
    };
    // The reader is passed as a member pointer, so counts and amounts of both actions share the
    // range and the error handling above.
    const double soldCount = sum(&TdmStock::SumItemsCount, StockAction::Sale);
    const double soldAmount = sum(&TdmStock::SumPayed, StockAction::Sale);
    const double returnedCount = sum(&TdmStock::SumItemsCount, StockAction::Return);
    const double returnedAmount = sum(&TdmStock::SumPayed, StockAction::Return);

    const int decimals = PostingAmountDecimals();
    // The net amount is worked out in whole smallest units, since subtracting doubles can leave a
    // stray fraction. With 2 decimals, 100.30 sold and 20.10 returned give 10030 - 2010 = 8020
    // units, which is 80.20. It goes below zero when more was returned than sold in the range.
    const qint64 net = Money::StoredUnits(soldAmount, decimals) - Money::StoredUnits(returnedAmount, decimals);
    edTotalSales->setText(FormatAmount(soldCount));
    edSalesPrice->setText(FormatAmount(soldAmount));
    edWithdraw->setText(FormatAmount(returnedCount));
    edWithdrawPrice->setText(FormatAmount(returnedAmount));
    edTotalCount->setText(FormatAmount(soldCount - returnedCount));
    edTotalPrice->setText(FormatAmount(Money::UnitsToAmount(net, decimals)));
}

void TfmSalesCash::bbReportClick()
{
    // One form serves all these windows, so each value on it is set again for every printout; a
    // value left out here would still show what the previous window put there.
    if (!fmSalesCashReport)
        fmSalesCashReport = new TfmSalesCashReport;
    TfmSalesCashReport& r = *fmSalesCashReport;
    r.SetLogo();
    r.SetText(QStringLiteral("lrDate"), FormatDateAndTime(dmData->GetServerTime()));
    r.SetText(QStringLiteral("rlTitle"), fmMain ? fmMain->Title : QString());
    r.SetText(QStringLiteral("laFromDate"), FormatDate(FromDate));
    r.SetText(QStringLiteral("laToDate"), FormatDate(ToDate));
    r.SetText(QStringLiteral("laAccountant"), fmMain ? fmMain->UserInfo.FullName : QString());
    r.SetText(QStringLiteral("laSalesTotal"), edTotalSales->text());
    r.SetText(QStringLiteral("laSalesPrice"), edSalesPrice->text());
    r.SetText(QStringLiteral("laWitdrawTotal"), edWithdraw->text());
    r.SetText(QStringLiteral("laWithdrawPrice"), edWithdrawPrice->text());
    r.SetText(QStringLiteral("laTotalCount"), edTotalCount->text());
    r.SetText(QStringLiteral("laTotalPrice"), edTotalPrice->text());
    r.SetText(QStringLiteral("laCurrency"), fmMain ? fmMain->CurrencyUnit : QString());
    ReportPreview::Show(r.Prepare(), true, this);
    // This stays the last step: closing schedules the window's deletion, and nothing of it may be
    // used after that.
    close();
}
