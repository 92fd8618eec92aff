#include "TfmSelectDay.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "ExecPicker.h"
#include "FormatOptions.h"
#include "SelectButtons.h"
#include "THejriDatePicker.h"

TfmSelectDay* fmSelectDay = nullptr;

TfmSelectDay::TfmSelectDay(QWidget* parent)
    : QDialog(parent)
{
    // A picker: the focus goes back to where it was when it closes.
    giveFocusBack(this);
    setObjectName(QStringLiteral("fmSelectDay"));
    setWindowTitle(QStringLiteral("إختيار يوم"));
    setLayoutDirection(Qt::RightToLeft);

    laDay = new QLabel(QStringLiteral("اليوم"), this);
    laDay->setObjectName(QStringLiteral("laDay"));
    laDay->setTextFormat(Qt::PlainText);
    deDay = new THejriDatePicker(this);
    deDay->setObjectName(QStringLiteral("deDay"));
    laDay->setBuddy(deDay);   // names the field when a typed day is refused

    auto* fields = new QGridLayout;
    fields->addWidget(laDay, 0, 0);
    fields->addWidget(deDay, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    fields->setColumnStretch(1, 1);
    AddSelectButtons(this, fields, bbSelect, bbCancel);

    connect(bbSelect, &QPushButton::clicked, this, [this] { bbSelectClick(); });

    FormCreate();
}

TfmSelectDay::~TfmSelectDay()
{
    if (fmSelectDay == this)
        fmSelectDay = nullptr;
}

void TfmSelectDay::FormCreate()
{
    deDay->SetDate(QDate::currentDate());
}

void TfmSelectDay::SetDay(const QDateTime& Date)
{
    deDay->SetDate(Date);
    // The calendar chosen in the settings; the settings window keeps the
    // formatting options in step with it.
    deDay->SetCalenderType(CurrentFormatOptions().HijriMode ? ctHejriCalen : ctGregorianCalen);
}

void TfmSelectDay::bbSelectClick()
{
    if (!deDay->AcceptTyped())
        return;
    SelectedDate = deDay->GetDate();
    accept();
}
