#include "DatePickerInput.h"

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
        if (ch.unicode() >= 32 && ch.unicode() < 127)
            QTest::keyClick(Editor, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, Editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}
