#pragma once

#include "WidgetDeclarations.h"

#include <QDateTime>

#include <optional>

// The date choices of the entry dialogs, made with the object names by which
// tests find them.

// "تاريخ قديم": a box that, ticked, records at a day and an hour of the
// user's instead of the server's time. The hour list holds the 24 hours of a
// day in Arabic-Indic digits (١٢ ص ... ١١ م); its index is the hour.
void oldDateFields(QWidget* Parent, QCheckBox*& Box, THejriDatePicker*& Day, QComboBox*& Hour);
// The day and the hour stand only while the box is ticked.
void showOldDate(const QCheckBox* Box, THejriDatePicker* Day, QComboBox* Hour);
// The chosen day at the chosen hour; none while the box is not ticked.
std::optional<QDateTime> oldDateTime(const QCheckBox* Box, const THejriDatePicker* Day, const QComboBox* Hour);

// "اﻵن" (checked) or "تاريخ سابق" with the picker of the earlier day.
void nowOrEarlierFields(QWidget* Parent, QRadioButton*& Now, QRadioButton*& Earlier, THejriDatePicker*& Day);
