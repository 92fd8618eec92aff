#pragma once

#include "WidgetDeclarations.h"

#include <QDateTime>
#include <QDialog>

// The single-date dialog.
// One instance lives in fmSelectDay from start-up until the program ends.
// Callers call SetDay, show it modally and read SelectedDate after OK.
class TfmSelectDay : public QDialog
{
    Q_OBJECT
public:
    explicit TfmSelectDay(QWidget* parent = nullptr);
    ~TfmSelectDay() override;

    // Presets the day and gives the picker the calendar of the settings.
    void SetDay(const QDateTime& Date);

    QDateTime SelectedDate;

    QLabel* laDay;
    THejriDatePicker* deDay;
    QPushButton* bbSelect;
    QPushButton* bbCancel;

private:
    void FormCreate();
    void bbSelectClick();
};

extern TfmSelectDay* fmSelectDay;
