/*
 * Turns a total into a schedule of parts and stores it as a client's instalment plan.
 * SetupNewInstallment has to run before the window is used: it loads the client and proposes the
 * first due date. bbInstallmentsClick splits the total into the grid, where amounts, dates and
 * comments can still be changed, and CheckPartsTotal keeps the sum in step with the edits.
 * bbApplyClick reads the grid back, not the controls that produced it, checks it against the total
 * and writes the plan and its parts, rolling back on failure. Amounts are handled as exact
 * decimals until they are stored.
 */
#include "TfmNewInstallment.h"

#include "AmountWidth.h"
#include "ApplicationTitle.h"
#include "ColumnLengths.h"
#include "ContentRoom.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "Hijri.h"
#include "NumberRefusal.h"
#include "NumberSpinBox.h"
#include "NumberText.h"
#include "PlainLabel.h"
#include "ReadOnlyCell.h"
#include "Prompts.h"
#include "ReadingOrder.h"
#include "RightCheck.h"
#include "TClient.h"
#include "THejriDatePicker.h"
#include "TInstallment.h"
#include "TSecurityClass.h"
#include "TextLimit.h"
#include "TfmConfig.h"
#include "TfmMain.h"
#include "TfmSelectDay.h"
#include "TdmData.h"
#include "PostingOptions.h"
#include "TypedDecimal.h"
#include "ErrorText.h"
#include "PickerKey.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

const QString ModuleKey = QStringLiteral("clients");
const QString SaveErrorTitle = QStringLiteral("حدثت مشكلة أثناء التقسيط");
// The parts of a plan the grid shows without scrolling.
constexpr int PlanRowsShown = 5;

// The total as the user typed it, Arabic-Indic digits read as ASCII.
QString totalText(const QLineEdit* Edit)
{
    return ArabicDigitsToLatin(Edit->text().trimmed());
}

// A typed amount in whole units of the currency: nothing when it is not a
// number or is finer than the unit.
std::optional<TypedDecimal> inUnits(const QString& Text)
{
    const std::optional<TypedDecimal> typed = TypedDecimal::Read(Text);
    if (!typed)
        return std::nullopt;
    // With two decimals, "10.5" becomes 1050 units, while "10.505" does not fit and gives nothing.
    return typed->AtScale(PostingAmountDecimals());
}

// The day after Date's month by the rule of monthly parts: the same day of
// the next month as the first part's day D0, or that month's last day.
QDate nextGregorianMonth(const QDate& Date, int D0)
{
    // Going through the first of the month keeps addMonths from cutting the day. D0 is the first
    // part's day, not Date's, so a short month does not shift the later ones: 31 January, 28
    // February, 31 March.
    const QDate first = QDate(Date.year(), Date.month(), 1).addMonths(1);
    return QDate(first.year(), first.month(), std::min(D0, first.daysInMonth()));
}

QDate nextHijriMonth(const QDate& Date)
{
    quint16 y = 0, m = 0, d = 0;
    ToHijri(Date, y, m, d);
    // The day after the month's end supplies the next year and month, so the step from month 12 to
    // month 1 of the following year needs no case of its own. The day number is Date's.
    const QDate next = EndOfHijriMonth(Date).addDays(1);
    quint16 ny = 0, nm = 0, nd = 0;
    ToHijri(next, ny, nm, nd);
    return FromHijri(ny, nm, d);
}

} // namespace

TfmNewInstallment::TfmNewInstallment(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
}

TfmNewInstallment::~TfmNewInstallment()
{
    // Client is not a QObject child of the window, so Qt does not free it; the window owns it and
    // deletes it here and when SetupNewInstallment replaces it.
    delete Client;
}

void TfmNewInstallment::buildWindow()
{
    setObjectName(QStringLiteral("fmNewInstallment"));
    setLayoutDirection(Qt::RightToLeft);

    Label1 = plainLabel(this, QStringLiteral("Label1"), QStringLiteral("تقسيط مطلوبات للعميل"));
    QFont heading = Label1->font();
    heading.setBold(true);
    heading.setPointSize(heading.pointSize() + 3);
    Label1->setFont(heading);
    laClientName = plainLabel(this, QStringLiteral("laClientName"));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("X"));
    SpeedButton1->setToolTip(QStringLiteral("إغلاق"));

    edTotalValue = new QLineEdit(this);
    edTotalValue->setObjectName(QStringLiteral("edTotalValue"));
    AmountField(edTotalValue);
    laCurrency = plainLabel(this, QStringLiteral("laCurrency"));
    seParts = new NumberSpinBox(this);
    seParts->setObjectName(QStringLiteral("seParts"));
    // The minimum of 1 also protects the division by the number of parts in bbInstallmentsClick.
    seParts->setRange(1, 100000);
    seParts->setValue(5);
    rbByMonths = new QRadioButton(QStringLiteral("تقسيط شهري"), this);
    rbByMonths->setObjectName(QStringLiteral("rbByMonths"));
    rbByMonths->setChecked(true);
    rbByDays = new QRadioButton(QStringLiteral("تقسيط بالأيام"), this);
    rbByDays->setObjectName(QStringLiteral("rbByDays"));
    gbDays = new QGroupBox(this);
    gbDays->setObjectName(QStringLiteral("gbDays"));
    seDays = new NumberSpinBox(gbDays);
    seDays->setObjectName(QStringLiteral("seDays"));
    // At least one day, so that each part falls later than the one before.
    seDays->setRange(1, 100000);
    seDays->setValue(7);
    laDaysTitle = plainLabel(gbDays, QStringLiteral("laDaysTitle"), QStringLiteral("أيام"));
    auto* days = new QHBoxLayout(gbDays);
    days->addWidget(plainLabel(QStringLiteral("كل"), gbDays));
    days->addWidget(seDays);
    days->addWidget(laDaysTitle);
    days->addStretch(1);
    // Matches the monthly choice ticked above; kindChange shows the box when the user switches to
    // days.
    gbDays->hide();
    deFromDate = new THejriDatePicker(this);
    deFromDate->setObjectName(QStringLiteral("deFromDate"));
    bbInstallments = new QPushButton(QStringLiteral("تقسيط"), this);
    bbInstallments->setObjectName(QStringLiteral("bbInstallments"));

    StringGrid1 = new QTableWidget(0, 4, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setLayoutDirection(Qt::RightToLeft);
    StringGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("رقم القسط"), QStringLiteral("التاريخ"), QStringLiteral("المبلغ"), QStringLiteral("تعليق")});
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setColumnWidth(colNumber, 100);
    StringGrid1->setColumnWidth(colDate, 200);
    StringGrid1->setColumnWidth(colAmount, 150);
    StringGrid1->setColumnWidth(colComment, 260);
    LimitColumnText(StringGrid1, colComment, ColumnLengths::InstallmentComment);
    AmountColumns(StringGrid1, {colAmount});
    // A plan shows a good part of its schedule at once.
    ShowRowsWhole(StringGrid1, PlanRowsShown);
    // The filter lets Return in the grid refresh the total; see eventFilter.
    StringGrid1->installEventFilter(this);
    laTotal = plainLabel(this, QStringLiteral("laTotal"));
    ReadLeftToRight(laTotal);
    edTitle = new QLineEdit(this);
    edTitle->setObjectName(QStringLiteral("edTitle"));
    edTitle->setMaxLength(ColumnLengths::InstallmentTitle);
    bbApply = new QPushButton(QStringLiteral("إعتماد"), this);
    bbApply->setObjectName(QStringLiteral("bbApply"));

    auto* top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(laClientName, 1);
    top->addWidget(SpeedButton1);

    // Three rows, so that the schedule below keeps the height of the page
    // that the plan covers: the total and the number of parts, the kind of
    // schedule, the first day.
    auto* form = new QGridLayout;
    form->addWidget(plainLabel(QStringLiteral("جملة قيمة التقسيط"), this), 0, 0);
    form->addWidget(edTotalValue, 0, 1);
    form->addWidget(laCurrency, 0, 2);
    form->addWidget(plainLabel(QStringLiteral("عدد اﻷقساط"), this), 0, 3);
    form->addWidget(seParts, 0, 4);
    form->addWidget(rbByMonths, 1, 0);
    form->addWidget(rbByDays, 1, 1);
    form->addWidget(gbDays, 1, 3, 1, 2);
    QLabel* fromDay = plainLabel(QStringLiteral("إبتداءً من يوم"), this);
    fromDay->setBuddy(deFromDate);
    form->addWidget(fromDay, 2, 0);
    form->addWidget(deFromDate, 2, 1);
    form->addWidget(bbInstallments, 2, 3);
    form->setColumnStretch(5, 1);

    auto* totals = new QHBoxLayout;
    totals->addWidget(plainLabel(QStringLiteral("المجموع"), this));
    totals->addWidget(laTotal);
    totals->addStretch(1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(plainLabel(QStringLiteral("التفصيل"), this));
    bottom->addWidget(edTitle, 1);
    bottom->addWidget(bbApply);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addLayout(form);
    outer->addWidget(StringGrid1, 1);
    outer->addLayout(totals);
    outer->addLayout(bottom);

    connect(SpeedButton1, &QToolButton::clicked, this, &QWidget::close);
    connect(bbInstallments, &QPushButton::clicked, this, [this] { bbInstallmentsClick(); });
    connect(bbApply, &QPushButton::clicked, this, [this] { bbApplyClick(); });
    // One connection covers both buttons: radio buttons with the same parent exclude each other,
    // so rbByDays toggles whichever of the two is picked.
    connect(rbByDays, &QRadioButton::toggled, this, [this] { kindChange(); });
    connect(seDays, &QSpinBox::valueChanged, this, [this] { seDaysChange(); });
    // Return leads from the total to the title, and from the title to building the schedule. It
    // does not store the plan.
    connect(edTotalValue, &QLineEdit::returnPressed, this, [this] {
        if (!edTotalValue->text().isEmpty())
            edTitle->setFocus();
    });
    connect(edTitle, &QLineEdit::returnPressed, this, [this] {
        if (!edTitle->text().isEmpty())
            bbInstallmentsClick();
    });
    connect(StringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Only amounts affect the sum. Dates and comments raise the same signal and are passed
        // over.
        if (item->column() == colAmount)
            CheckPartsTotal();
    });
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { gridDoubleClick(row, column); });
    // Gives the keyboard the same day picker as a double click on the date.
    OpenCellPickerByKey(StringGrid1, {colDate}, QStringLiteral("اختيار يوم"),
                        [this](int Row, int Column) { gridDoubleClick(Row, Column); });
}

bool TfmNewInstallment::hijri() const
{
    // Without a configuration window the calendar is Gregorian.
    return fmConfig && fmConfig->IsHijri();
}

// Ties the window to a client and may be called again, as the previous TClient is deleted first.
// If the client cannot be read, only the name label is left unfilled here; bbApplyClick reads the
// client again and refuses then.
void TfmNewInstallment::SetupNewInstallment(int AClientID)
{
    ClientID = AClientID;
    deFromDate->SetCalenderType(hijri() ? ctHejriCalen : ctGregorianCalen);
    delete Client;
    Client = new TClient(dmData->IBConnection1, dmData->SQLTransaction1);
    TClientInfo info;
    if (Client->GetClientInfo(ClientID, info))
        laClientName->setText(info.ClientName);
    laCurrency->setText(fmMain ? fmMain->CurrencyUnit : QString());
    // The first part falls due on the first day of next month.
    const QDate today = QDate::currentDate();
    // One day past the end of the current month, in the calendar in use: any day in January gives
    // 1 February.
    const QDate first = hijri() ? EndOfHijriMonth(today).addDays(1)
                                : QDate(today.year(), today.month(), today.daysInMonth()).addDays(1);
    deFromDate->SetDate(first);
}

void TfmNewInstallment::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    edTotalValue->setFocus();
}

bool TfmNewInstallment::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == StringGrid1 && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        // Key_Enter is the keypad's key. The event still goes on to the base class, so the grid
        // handles the key as usual, and the result of the check is not needed because only the
        // label is refreshed.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            CheckPartsTotal();
    }
    return QWidget::eventFilter(Watched, Event);
}

void TfmNewInstallment::kindChange()
{
    gbDays->setVisible(rbByDays->isChecked());
}

void TfmNewInstallment::seDaysChange()
{
    const int days = seDays->value();
    // Arabic uses the plural for 3 to 10 and the singular word otherwise: 7 shows "أيام", 2 and 11
    // show "يوم".
    laDaysTitle->setText(days < 3 || days > 10 ? QStringLiteral("يوم") : QStringLiteral("أيام"));
}

// Shows the first refusal and returns False, or True without a message. The order matters: the
// value is known to be a number and to fit whole units before its Digits are compared with zero.
// The title is measured in UTF-8 bytes and needs more than two, so one Arabic letter (two bytes)
// is refused and two are accepted, while Latin text needs three letters.
bool TfmNewInstallment::ValidateInstallmentInput()
{
    QString refusal;
    if (totalText(edTotalValue).isEmpty())
        refusal = QStringLiteral("لابد من كتابة القيمة الكلية لمجموع التقسيط");
    else if (edTitle->text().trimmed().toUtf8().size() <= 2)
        refusal = QStringLiteral("لابد من كتابة تفاصيل");
    else if (!TypedDecimal::Read(totalText(edTotalValue)))
        refusal = QStringLiteral("الرقم غير صحيح: ") + NumberExpectedText();
    else if (!inUnits(totalText(edTotalValue)))
        refusal = TInstallment::FinerThanUnitText();
    else if (inUnits(totalText(edTotalValue))->Digits <= 0)
        refusal = QStringLiteral("لابد أن تكون القيمة أكبر من صفر");
    if (refusal.isEmpty())
        return true;
    Prompts::instance().message(this, ApplicationTitle::get(), refusal);
    return false;
}

void TfmNewInstallment::bbInstallmentsClick()
{
    // A refusal here leaves an earlier schedule in the grid untouched.
    if (!AcceptTypedDates(this) || !ValidateInstallmentInput())
        return;
    // Whole units: where the total does not divide, the first parts take one
    // unit more, so that the parts add up to the total exactly.
    const int n = seParts->value();
    // The value can be taken without a test because ValidateInstallmentInput has just read the
    // same text.
    const TypedDecimal total = *inUnits(totalText(edTotalValue));
    // With fewer units than parts some parts would be zero: 3 units cannot be spread over 5 parts.
    if (total.Digits < n) {
        Prompts::instance().message(this, ApplicationTitle::get(),
                                    QStringLiteral("القيمة الكلية أقل من أن تقسم على %1 أقساط").arg(n));
        return;
    }
    // Without the blocker each amount written would raise itemChanged and run CheckPartsTotal on a
    // half-filled grid.
    const QSignalBlocker block(StringGrid1);
    // Going through zero rows drops the old cells, and with them earlier corrections and comments.
    StringGrid1->setRowCount(0);
    TypedDecimal part = total;
    // For 100.00 in 3 parts with two decimals: 10000 / 3 gives 3333 units and a remainder of 1, so
    // the parts are 33.34, 33.33 and 33.33.
    part.Digits = total.Digits / n;
    const __int128 larger = total.Digits % n;
    QDate date = deFromDate->GetDate().date();
    // Kept before the loop moves the date, as the day that monthly Gregorian parts return to.
    const int d0 = date.day();
    StringGrid1->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        StringGrid1->setItem(i, colNumber, ReadOnlyCell(QString::number(i + 1)));
        StringGrid1->setItem(i, colDate, ReadOnlyCell(FormatDate(date)));
        TypedDecimal value = part;
        value.Digits += i < larger ? 1 : 0;
        StringGrid1->setItem(i, colAmount, new QTableWidgetItem(value.ToString()));
        StringGrid1->setItem(i, colComment, new QTableWidgetItem(QString()));
        // The date moves on after the row is written, so the first part falls on the chosen day
        // itself. A schedule by days counts the same in both calendars.
        if (rbByDays->isChecked())
            date = date.addDays(seDays->value());
        else if (hijri())
            date = nextHijriMonth(date);
        else
            date = nextGregorianMonth(date, d0);
    }
    // Set by hand because the blocked signals did not run CheckPartsTotal.
    laTotal->setText(edTotalValue->text());
}

// Adds up the amount column, shows the sum and tells whether it equals the typed total. An amount
// that is not a number, or a sum that cannot be formed, returns False early and leaves the label
// at its last value. The comparison is between exact decimals, so no rounding tolerance is
// involved.
bool TfmNewInstallment::CheckPartsTotal()
{
    TypedDecimal sum;
    for (int row = 0; row < StringGrid1->rowCount(); ++row) {
        const QTableWidgetItem* cell = StringGrid1->item(row, colAmount);
        const std::optional<TypedDecimal> amount = TypedDecimal::Read(cell ? cell->text() : QString());
        if (!amount)
            return false;
        const std::optional<TypedDecimal> next = TypedDecimal::Sum(sum, *amount);
        if (!next)
            return false;
        sum = *next;
    }
    laTotal->setText(sum.ToString());
    const std::optional<TypedDecimal> total = TypedDecimal::Read(totalText(edTotalValue));
    return total && sum == *total;
}

QDateTime TfmNewInstallment::readDateCell(int Row) const
{
    // The row must have its date cell; bbInstallmentsClick creates one for each row. The text is
    // read back by the rule of the calendar in use.
    const QString text = StringGrid1->item(Row, colDate)->text();
    const QDate day = hijri() ? StrToHijriDate(text) : QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return QDateTime(day, QTime(0, 0));
}

void TfmNewInstallment::gridDoubleClick(int Row, int Column)
{
    if (Column != colDate || Row < 0 || !fmSelectDay)
        return;
    QDateTime day;
    try {
        day = readDateCell(Row);
    } catch (const std::exception&) {
        // A date that cannot be read still opens the picker, on today.
        day = QDateTime(QDate::currentDate(), QTime(0, 0));
    }
    fmSelectDay->SetDay(day);
    // Cancelling keeps the old date. A new date changes this part alone; the parts after it are
    // not moved.
    if (fmSelectDay->exec() == QDialog::Accepted)
        StringGrid1->item(Row, colDate)->setText(FormatDate(fmSelectDay->SelectedDate));
}

// Checks everything, asks for confirmation and then writes the plan and its parts. All the checks
// come before the first insert, so a refused input touches no data.
void TfmNewInstallment::bbApplyClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseClient}))
        return;
    // Checked again because the total and the title can be edited after the schedule was made.
    if (!ValidateInstallmentInput())
        return;
    // CheckPartsTotal would only answer False for a bad amount. This pass names the part, counted
    // from 1, and says whether it is no number or finer than the unit.
    for (int row = 0; row < StringGrid1->rowCount(); ++row) {
        const QTableWidgetItem* cell = StringGrid1->item(row, colAmount);
        const QString text = cell ? cell->text() : QString();
        if (!TypedDecimal::Read(text)) {
            Prompts::instance().message(this, ApplicationTitle::get(),
                                        QStringLiteral("القسط رقم %1: ").arg(row + 1)
                                            + NotANumberText(StringGrid1->horizontalHeaderItem(colAmount)->text(), text));
            return;
        }
        if (!inUnits(text)) {
            Prompts::instance().message(this, ApplicationTitle::get(),
                                        QStringLiteral("القسط رقم %1: ").arg(row + 1) + TInstallment::FinerThanUnitText());
            return;
        }
    }
    // An empty grid gets the same message as a wrong sum. The sum is compared with the total as it
    // is typed now, not with the one that was split.
    if (StringGrid1->rowCount() == 0 || !CheckPartsTotal()) {
        Prompts::instance().message(this, ApplicationTitle::get(), QStringLiteral("مجموع قيمة التقسيط غير صحيحة"));
        return;
    }
    if (!Prompts::instance().question(this, QStringLiteral("تقسيط"), QStringLiteral("هل تمت مراجعة المُدخلات")))
        return;

    auto failed = [this](const QString& Detail) {
        // Rolled back before the error dialog, so the transaction is not held open while the user
        // reads it.
        dmData->SQLTransaction1->rollbackQuietly();
        TfmMain::ShowError(ModuleKey, SaveErrorTitle, Detail);
    };
    try {
        // Read again at this point because the client may have changed or gone while the window
        // was open, and each part takes the client's AccountID from here.
        TClientInfo client;
        if (!Client || !Client->GetClientInfo(ClientID, client)) {
            failed(Client && !Client->GetLastError().isEmpty() ? Client->GetLastError()
                                                               : QStringLiteral("العميل غير موجود"));
            return;
        }
        TInstallmentInfo plan;
        plan.ClientID = ClientID;
        plan.TotalValue = TypedDecimal::Read(totalText(edTotalValue))->ToDouble();
        // The number of rows in the grid, not seParts, which may have been changed since the
        // schedule was built.
        plan.Number = StringGrid1->rowCount();
        plan.Title = edTitle->text();
        plan.UserID = fmMain ? fmMain->UserID : -1;
        TInstallment installment(dmData->IBConnection1, dmData->SQLTransaction1);
        // The plan goes in first because each part carries its id; -1 means that it was not
        // stored.
        const int id = installment.InsertNewInstallment(plan);
        if (id == -1) {
            failed(installment.GetLastError());
            return;
        }
        for (int row = 0; row < StringGrid1->rowCount(); ++row) {
            TInstallmentPart part;
            part.InstallmentID = id;
            part.DueDate = readDateCell(row);
            // Each amount was read successfully in the checks above, so it can be taken without a
            // test.
            part.PartValue = TypedDecimal::Read(StringGrid1->item(row, colAmount)->text())->ToDouble();
            part.EntryID = 0;
            part.DebitAccID = client.AccountID;
            part.CreditAccID = -1;
            part.Comments = StringGrid1->item(row, colComment) ? StringGrid1->item(row, colComment)->text() : QString();
            if (!installment.InsertInstallmentPart(part)) {
                failed(installment.GetLastError());
                return;
            }
        }
        // Comes after the last part, as the check concerns the whole plan. If it fails, the plan
        // and its parts are rolled back together.
        if (!installment.CheckInstallmentTotal(id)) {
            failed(installment.GetLastError());
            return;
        }
    } catch (const std::exception& e) {
        // An exception takes the same way out as a refused insert: rollback, message, and the
        // window stays open with the grid as it was.
        failed(ExceptionText(e));
        return;
    }
    Prompts::instance().message(this, ApplicationTitle::get(), QStringLiteral("تم إعتماد التقسيط بنجاح"));
    close();
}
