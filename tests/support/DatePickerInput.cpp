/*
 * Turns test calls into key presses and mouse clicks, so that the widgets' own input handling runs
 * and not a setter. The Hijri entry is put together from the spin box and list helpers, and the
 * last two functions supply the warning text and the date a test expects.
 */
#include "DatePickerInput.h"

#include "Hijri.h"
#include "THejriDatePicker.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

void typeIntoSpin(QAbstractSpinBox* Edit, const QString& Text)
{
    Edit->setFocus();
    QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Edit, Text);
}

void chooseFromList(QComboBox* Combo, int Index)
{
    Combo->showPopup();
    QAbstractItemView* view = Combo->view();
    const QModelIndex item = view->model()->index(Index, 0);
    // An entry outside the visible part of the list would have its centre outside the viewport,
    // and the click would miss it.
    view->scrollTo(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
}

void typeDate(QDateEdit* Edit, const QString& Text)
{
    Edit->setFocus();
    QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Edit, Text);
}

void enterHijriDate(THejriDatePicker* Picker, int Year, int Month, int Day)
{
    typeIntoSpin(Picker->YearEdit, QString::number(Year));
    // Months count from 1 and list rows from 0: month 9 is row 8.
    chooseFromList(Picker->MonthCombo, Month - 1);
    typeIntoSpin(Picker->DayEdit, QString::number(Day));
}

void typeIntoDateEditor(QWidget* Editor, const QString& Text)
{
    auto* line = Editor->findChild<QLineEdit*>();
    QWidget* target = line ? static_cast<QWidget*>(line) : Editor;
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, target->height() / 2));
    QTest::keyClick(Editor, Qt::Key_A, Qt::ControlModifier);
    for (const QChar ch : Text) {
        // Printable ASCII goes as a plain key; other characters, such as an Arabic-Indic digit,
        // have no such key and travel as the event's text.
        if (ch.unicode() >= 32 && ch.unicode() < 127)
            QTest::keyClick(Editor, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, Editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

void typeIntoSpinBox(QAbstractSpinBox* Box, const QString& Text)
{
    typeIntoDateEditor(Box, Text);
}

QString notADateText(const QString& Field, const QString& Text, bool Hijri)
{
    return QStringLiteral("القيمة المدخلة في خانة \"%1\" ليست تاريخاً صحيحاً: \u2066%2\u2069\n"
                          "اكتب اليوم ثم الشهر ثم السنة، مثل \u2066%3\u2069")
        .arg(Field, Text, Hijri ? QStringLiteral("5/9/1448") : QStringLiteral("31/03/2027"));
}

QDate calendarDay(bool Hijri, int Year, int Month, int Day)
{
    return Hijri ? FromHijri(quint16(Year), quint16(Month), quint16(Day)) : QDate(Year, Month, Day);
}
