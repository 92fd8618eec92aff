#pragma once

#include <QDate>
#include <QDateTime>
#include <QFrame>
#include <QPointer>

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
//
// A date is typed as day, month and year (ReadTypedGregorianDate and
// ReadTypedHijriDate): into the date edit, or in the Hijri mode into the day
// editor, which then fills all three editors. The focus given to the picker
// goes to that editor, its text selected, so that the keys typed next
// replace the date. What is typed is read when the editor is left or Enter
// is pressed; a text that is no date is refused with a message naming the
// field, and the editor shows again the date the picker holds. Enter that finds a text refused goes no further (it does not
// press a dialog's default button).
class THejriDatePicker : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QDateTime Date READ GetDate WRITE SetDate)
    Q_PROPERTY(int CalenderType READ GetCalenderType WRITE SetCalenderTypeValue)

public:
    explicit THejriDatePicker(QWidget* Owner = nullptr);
    ~THejriDatePicker() override;

    // The day shown by the visible view, at midnight.
    QDateTime GetDate() const;
    void SetDate(const QDateTime& Value);
    void SetDate(const QDate& Value);

    TCalenderType CalenderType() const { return FCalenderType; }
    void SetCalenderType(TCalenderType Value);

    // The field's name in the refusal of a text that is no date: the text of
    // the label whose buddy the picker is, else this name, else "التاريخ".
    QString FieldName() const;
    void SetFieldName(const QString& Name) { m_fieldName = Name; }

    // For a window's command that uses the date (a dialog's OK): true when
    // the picker holds the date its visible editor shows. False when a text
    // typed there is no date (refused now, with the message), or was refused
    // just before because the user left the editor for the button that has
    // the focus now (the one clicked): the command stops then, so that the
    // user sees the date the picker kept before anything is done with it.
    bool AcceptTyped();

    // Called by the picker's own editors: reads what is typed in Editor,
    // false after refusing it (on Enter); reads what Editor was left with:
    // for another control of the window a refusal is said (and, as it is
    // left for a button, counts for AcceptTyped); when the window loses the
    // focus or a menu opens, a text that is no date quietly gives way to the
    // date held before the typing.
    bool ReadTyped(QWidget* Editor, bool Refuse = true);
    void EditorLeft(QWidget* Editor, bool ForAnotherControl);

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

    void refuse(QWidget* Editor, const QString& Text);

    TCalenderType FCalenderType = ctHejriCalen;
    QString m_fieldName;
    // The button the editor was left for when its text was refused.
    QPointer<QWidget> m_refusedFor;
    // Set while the picker is destroyed: its editors are left unread.
    bool m_closing = false;
};

// For a window's command that uses its dates (a dialog's OK, a report's
// run): AcceptTyped of every date picker of Window that shows and can be
// used, one after another; false at the first that refuses, whose
// message has then been shown. Called first, before the command moves the
// focus (by disabling its button, say).
bool AcceptTypedDates(QWidget* Window);
