#pragma once

#include <QDate>
#include <QDateTime>
#include <QFrame>

#include "Hijri.h"

class QComboBox;
class QDateEdit;
class QSpinBox;

enum TCalenderType {
    ctHejriCalen = 0,     // the three Hijri editors are shown
    ctGregorianCalen = 1  // the Gregorian date edit is shown
};

// The date control of the forms. In the Hijri mode it shows a day editor, a
// month list and a year editor; in the Gregorian mode a plain date edit. It
// always hands out and takes an ordinary date. SetDate fills both views; the
// mode only decides which view is shown and read.
class THejriDatePicker : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QDateTime Date READ GetDate WRITE SetDate)
    Q_PROPERTY(int CalenderType READ GetCalenderType WRITE SetCalenderTypeValue)

public:
    explicit THejriDatePicker(QWidget* Owner = nullptr);

    // The day shown by the visible view, at midnight.
    QDateTime GetDate() const;
    void SetDate(const QDateTime& Value);
    void SetDate(const QDate& Value);

    TCalenderType CalenderType() const { return FCalenderType; }
    void SetCalenderType(TCalenderType Value);

    QSpinBox* YearEdit;
    QComboBox* MonthCombo;
    QSpinBox* DayEdit;
    QDateEdit* DateEdit;

    static constexpr int HijriWidth = 210;
    static constexpr int GregorianWidth = 125;
    static constexpr int ControlHeight = 30;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int GetCalenderType() const { return FCalenderType; }
    void SetCalenderTypeValue(int Value);
    void UpdateDayRange();
    void LayoutChildren();

    TCalenderType FCalenderType = ctHejriCalen;
};
