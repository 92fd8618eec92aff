/*
 * Builds groups of widgets for entering a past date and reads the check box group back as a date
 * and time. Parent owns the widgets, and the reference parameters only hand their pointers back.
 * The position of an item in the hour list is the hour itself.
 */
#include "EntryDateFields.h"

#include "THejriDatePicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

namespace {

// "١٢ ص", "١ ص" ... "١١ ص", "١٢ م", "١ م" ... "١١ م": the hours of a day.
QStringList hourItems()
{
    auto arabic = [](int n) {
        QString s = QString::number(n);
        // Maps by distance from '0': '7' becomes U+0667.
        for (QChar& c : s)
            c = QChar(0x0660 + (c.unicode() - '0'));
        return s;
    };
    QStringList items;
    // The order gives index 0 to midnight and 12 to noon; index 13 reads one in the afternoon.
    for (const QString& half : {QStringLiteral("ص"), QStringLiteral("م")})
        for (int h = 0; h < 12; ++h)
            items << arabic(h == 0 ? 12 : h) + QLatin1Char(' ') + half;
    return items;
}

} // namespace

void oldDateFields(QWidget* Parent, QCheckBox*& Box, THejriDatePicker*& Day, QComboBox*& Hour)
{
    Box = new QCheckBox(QStringLiteral("تاريخ قديم"), Parent);
    Box->setObjectName(QStringLiteral("cxOldDate"));
    Day = new THejriDatePicker(Parent);
    Day->setObjectName(QStringLiteral("deFromDate"));
    Day->SetFieldName(Box->text());
    Hour = new QComboBox(Parent);
    Hour->setObjectName(QStringLiteral("cbTime"));
    Hour->addItems(hourItems());
}

void showOldDate(const QCheckBox* Box, THejriDatePicker* Day, QComboBox* Hour)
{
    // Nothing here connects the box, so the caller runs this at the start and after each toggle.
    Day->setVisible(Box->isChecked());
    Hour->setVisible(Box->isChecked());
}

std::optional<QDateTime> oldDateTime(const QCheckBox* Box, const THejriDatePicker* Day, const QComboBox* Hour)
{
    if (!Box->isChecked())
        return std::nullopt;
    return QDateTime(Day->GetDate().date(), QTime(Hour->currentIndex(), 0));
}

void nowOrEarlierFields(QWidget* Parent, QRadioButton*& Now, QRadioButton*& Earlier, THejriDatePicker*& Day)
{
    // Radio buttons with the same parent exclude each other, so choosing one clears the other.
    Now = new QRadioButton(QStringLiteral("اﻵن"), Parent);
    Now->setObjectName(QStringLiteral("rbNow"));
    Now->setChecked(true);
    Earlier = new QRadioButton(QStringLiteral("تاريخ سابق"), Parent);
    Earlier->setObjectName(QStringLiteral("rbOld"));
    Day = new THejriDatePicker(Parent);
    Day->setObjectName(QStringLiteral("deOldDate"));
    Day->SetFieldName(Earlier->text());
}
