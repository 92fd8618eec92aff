#include "DatePickerInput.h"

#include "THejriDatePicker.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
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

void typeDate(QDateEdit* Edit, const QString& Digits)
{
    Edit->setFocus();
    Edit->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(Edit, Digits);
}

void enterHijriDate(THejriDatePicker* Picker, int Year, int Month, int Day)
{
    typeIntoSpin(Picker->YearEdit, QString::number(Year));
    chooseFromList(Picker->MonthCombo, Month - 1);
    typeIntoSpin(Picker->DayEdit, QString::number(Day));
}
