#include "TfmSelectDay.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "FormatOptions.h"
#include "THejriDatePicker.h"

TfmSelectDay* fmSelectDay = nullptr;

TfmSelectDay::TfmSelectDay(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSelectDay"));
    setWindowTitle(QStringLiteral("إختيار يوم"));
    setLayoutDirection(Qt::RightToLeft);

    laDay = new QLabel(QStringLiteral("اليوم"), this);
    laDay->setObjectName(QStringLiteral("laDay"));
    laDay->setTextFormat(Qt::PlainText);
    deDay = new THejriDatePicker(this);
    deDay->setObjectName(QStringLiteral("deDay"));

    bbSelect = new QPushButton(QStringLiteral("إختيار"), this);
    bbSelect->setObjectName(QStringLiteral("bbSelect"));
    bbSelect->setDefault(true);
    bbCancel = new QPushButton(QStringLiteral("إلغاء"), this);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));

    auto* fields = new QGridLayout;
    fields->addWidget(laDay, 0, 0);
    fields->addWidget(deDay, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbSelect);
    buttons->addWidget(bbCancel);
    buttons->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(fields);
    outer->addSpacing(8);
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(bbSelect, &QPushButton::clicked, this, [this] { bbSelectClick(); });
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);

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
    SelectedDate = deDay->GetDate();
    accept();
}
