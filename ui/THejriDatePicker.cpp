#include "THejriDatePicker.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QSpinBox>
#include <QStringList>

namespace {

const QStringList& HijriMonthNames()
{
    static const QStringList names = {
        QStringLiteral("محرم"),
        QStringLiteral("صفر"),
        QStringLiteral("ربيع أول"),
        QStringLiteral("ربيع ثاني"),
        QStringLiteral("جمادى اﻷول"),
        QStringLiteral("جمادى اﻵخر"),
        QStringLiteral("رجب"),
        QStringLiteral("شعبان"),
        QStringLiteral("رمضان"),
        QStringLiteral("شوال"),
        QStringLiteral("ذي القعدة"),
        QStringLiteral("ذي الحجة"),
    };
    return names;
}

// Layout of the children, in pixels.
constexpr int ChildTop = 1;
constexpr int ChildHeight = 28;
constexpr int DayLeft = 0;
constexpr int DayWidth = 45;
constexpr int MonthLeft = 44;
constexpr int MonthWidth = 105;
constexpr int YearLeft = THejriDatePicker::HijriWidth - 61;
constexpr int YearWidth = 60;
constexpr int DateEditWidth = 120;

} // namespace

THejriDatePicker::THejriDatePicker(QWidget* Owner)
    : QFrame(Owner)
{
    setFrameShape(QFrame::NoFrame);

    DayEdit = new QSpinBox(this);
    DayEdit->setObjectName(QStringLiteral("DayEdit"));
    DayEdit->setGeometry(DayLeft, ChildTop, DayWidth, ChildHeight);
    DayEdit->setRange(1, 30);

    MonthCombo = new QComboBox(this);
    MonthCombo->setObjectName(QStringLiteral("MonthCombo"));
    MonthCombo->setEditable(false);
    MonthCombo->setGeometry(MonthLeft, ChildTop, MonthWidth, ChildHeight);
    MonthCombo->addItems(HijriMonthNames());

    YearEdit = new QSpinBox(this);
    YearEdit->setObjectName(QStringLiteral("YearEdit"));
    YearEdit->setGeometry(YearLeft, ChildTop, YearWidth, ChildHeight);
    YearEdit->setRange(1, 12000);

    DateEdit = new QDateEdit(this);
    DateEdit->setObjectName(QStringLiteral("DateEdit"));
    // A date is a number: it reads day, month, year from left to right, in
    // the same order as the Hijri editors, whatever the form's direction.
    // (Right to left, the edit would reverse the order of its parts; the
    // direction must be set before the format.)
    DateEdit->setLayoutDirection(Qt::LeftToRight);
    DateEdit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DateEdit->setGeometry(0, ChildTop, DateEditWidth, ChildHeight);
    DateEdit->hide();

    connect(YearEdit, &QSpinBox::valueChanged, this, [this] { UpdateDayRange(); });
    connect(MonthCombo, &QComboBox::currentIndexChanged, this, [this] { UpdateDayRange(); });

    FCalenderType = ctHejriCalen;
    setFixedSize(HijriWidth, ControlHeight);

    const QDate today = QDate::currentDate();
    DateEdit->setDate(today);
    quint16 year = 0, month = 0, day = 0;
    ToHijri(today, year, month, day);
    YearEdit->setValue(year);
    DayEdit->setMaximum(HijriDaysInMonth(year, month));
    DayEdit->setValue(day);
    MonthCombo->setCurrentIndex(month - 1);

    LayoutChildren();
}

void THejriDatePicker::SetCalenderType(TCalenderType Value)
{
    FCalenderType = Value;
    const bool hijri = Value == ctHejriCalen;
    YearEdit->setVisible(hijri);
    MonthCombo->setVisible(hijri);
    DayEdit->setVisible(hijri);
    DateEdit->setVisible(!hijri);
    setFixedSize(hijri ? HijriWidth : GregorianWidth, ControlHeight);
    LayoutChildren();
}

void THejriDatePicker::SetCalenderTypeValue(int Value)
{
    SetCalenderType(Value == ctGregorianCalen ? ctGregorianCalen : ctHejriCalen);
}

QDateTime THejriDatePicker::GetDate() const
{
    QDate day;
    if (FCalenderType == ctGregorianCalen)
        day = DateEdit->date();
    else
        day = FromHijri(static_cast<quint16>(YearEdit->value()),
                        static_cast<quint16>(MonthCombo->currentIndex() + 1),
                        static_cast<quint16>(DayEdit->value()));
    return QDateTime(day, QTime(0, 0));
}

void THejriDatePicker::SetDate(const QDateTime& Value)
{
    SetDate(Value.date());
}

void THejriDatePicker::SetDate(const QDate& Value)
{
    quint16 year = 0, month = 0, day = 0;
    ToHijri(Value, year, month, day);
    YearEdit->setValue(year);
    DayEdit->setMaximum(HijriDaysInMonth(year, month));
    DayEdit->setValue(day);
    MonthCombo->setCurrentIndex(month - 1);
    DateEdit->setDate(Value);
}

void THejriDatePicker::UpdateDayRange()
{
    // The spin box cuts a day beyond the new maximum down to it.
    DayEdit->setMaximum(HijriDaysInMonth(static_cast<quint16>(YearEdit->value()),
                                         static_cast<quint16>(MonthCombo->currentIndex() + 1)));
}

void THejriDatePicker::LayoutChildren()
{
    const int width = FCalenderType == ctGregorianCalen ? GregorianWidth : HijriWidth;
    // Right to left, the date edit keeps to the control's right edge.
    const int left = layoutDirection() == Qt::LeftToRight ? 0 : width - DateEditWidth;
    DateEdit->setGeometry(left, ChildTop, DateEditWidth, ChildHeight);
    if (size() != QSize(width, ControlHeight))
        setFixedSize(width, ControlHeight);
}

void THejriDatePicker::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    LayoutChildren();
}

void THejriDatePicker::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        LayoutChildren();
}
