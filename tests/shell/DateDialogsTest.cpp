#include "TfmDateDialog.h"
#include "TfmSelAccounts.h"
#include "TfmSelectDay.h"
#include "TfmSelectGeneralReport.h"
#include "TodayDefault.h"

#include "DatePickerInput.h"
#include "Formatting.h"
#include "Hijri.h"
#include "PickerKey.h"
#include "ScriptedPrompts.h"
#include "THejriDatePicker.h"
#include "UserInput.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

static void PrintTo(const QDateTime& d, std::ostream* os)
{
    *os << d.toString(Qt::ISODate).toStdString();
}
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

QDateTime midnight(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// The calendar of the settings, put back to Gregorian after each test.
class DateDialogsTest : public ::testing::Test
{
protected:
    void TearDown() override { SetHijriMode(false); }
};

void expectMode(THejriDatePicker* p, TCalenderType mode)
{
    EXPECT_EQ(p->CalenderType(), mode);
    const bool hijri = mode == ctHejriCalen;
    EXPECT_EQ(p->width(), hijri ? 210 : 125);
    EXPECT_EQ(p->DayEdit->isVisibleTo(p), hijri);
    EXPECT_EQ(p->MonthCombo->isVisibleTo(p), hijri);
    EXPECT_EQ(p->YearEdit->isVisibleTo(p), hijri);
    EXPECT_EQ(p->DateEdit->isVisibleTo(p), !hijri);
}

} // namespace

TEST_F(DateDialogsTest, PeriodDialogTexts)
{
    TfmDateDialog dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("إختيار فترة زمنية"));
    EXPECT_EQ(dlg.laFromDate->text(), QStringLiteral("من التاريخ"));
    EXPECT_EQ(dlg.laToDate->text(), QStringLiteral("إلى التاريخ"));
    EXPECT_EQ(dlg.laAccount->text(), QStringLiteral("الحساب"));
    EXPECT_EQ(dlg.bbBrowse->text(), QStringLiteral("..."));
    // The hint names the key that opens the picker from the account box.
    EXPECT_EQ(dlg.bbBrowse->toolTip(), PickerHint(QStringLiteral("إستعراض قواعد البيانات")));
    EXPECT_EQ(dlg.bbSelect->text(), QStringLiteral("إختيار"));
    EXPECT_EQ(dlg.bbCancel->text(), QStringLiteral("إلغاء"));
    EXPECT_TRUE(dlg.bbSelect->isDefault());
    for (QLabel* l : {dlg.laFromDate, dlg.laToDate, dlg.laAccount})
        EXPECT_EQ(l->textFormat(), Qt::PlainText);

    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    EXPECT_EQ(dlg.deFromDate->GetDate(), today);
    EXPECT_EQ(dlg.deToDate->GetDate(), today);
}

TEST_F(DateDialogsTest, SingleDayDialogTexts)
{
    TfmSelectDay dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("إختيار يوم"));
    EXPECT_EQ(dlg.laDay->text(), QStringLiteral("اليوم"));
    EXPECT_EQ(dlg.laDay->textFormat(), Qt::PlainText);
    EXPECT_EQ(dlg.bbSelect->text(), QStringLiteral("إختيار"));
    EXPECT_EQ(dlg.bbCancel->text(), QStringLiteral("إلغاء"));
    EXPECT_TRUE(dlg.bbSelect->isDefault());
    EXPECT_EQ(dlg.deDay->GetDate(), QDateTime(QDate::currentDate(), QTime(0, 0)));
}

// Prepare shows the account part only when asked and gives both pickers the
// calendar of the settings, whatever they showed before.
TEST_F(DateDialogsTest, PrepareFollowsTheSettings)
{
    TfmDateDialog dlg;
    struct Row { bool hijri; bool showAccount; };
    for (const Row r : {Row{false, false}, Row{true, false}, Row{false, true}, Row{true, true}, Row{false, false}}) {
        SCOPED_TRACE(testing::Message() << "hijri " << r.hijri << " account " << r.showAccount);
        SetHijriMode(r.hijri);
        dlg.Prepare(r.showAccount);
        dlg.open();
        const TCalenderType mode = r.hijri ? ctHejriCalen : ctGregorianCalen;
        expectMode(dlg.deFromDate, mode);
        expectMode(dlg.deToDate, mode);
        EXPECT_EQ(dlg.laAccount->isVisible(), r.showAccount);
        EXPECT_EQ(dlg.cbAccounts->isVisible(), r.showAccount);
        EXPECT_EQ(dlg.bbBrowse->isVisible(), r.showAccount);
        // The dialog grows and shrinks with its pickers.
        EXPECT_GE(dlg.width(), dlg.deFromDate->width());
        EXPECT_TRUE(dlg.rect().contains(dlg.deToDate->geometry()));
        dlg.reject();
    }
}

// A period chosen in the Hijri editors or in the date edits comes back after
// OK; Cancel gives the rejected result.
TEST_F(DateDialogsTest, PeriodDialogReturnsTheChosenDays)
{
    TfmDateDialog dlg;

    SetHijriMode(true);
    dlg.Prepare(false);
    dlg.open();
    enterHijriDate(dlg.deFromDate, 1441, 5, 5);
    enterHijriDate(dlg.deToDate, 1441, 5, 6);
    QSignalSpy finished(&dlg, &QDialog::finished);
    QTest::mouseClick(dlg.bbSelect, Qt::LeftButton);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.deFromDate->GetDate(), midnight(2020, 1, 1));
    EXPECT_EQ(dlg.deToDate->GetDate(), midnight(2020, 1, 2));

    SetHijriMode(false);
    dlg.Prepare(false);
    dlg.open();
    typeDate(dlg.deFromDate->DateEdit, QStringLiteral("01032021"));
    typeDate(dlg.deToDate->DateEdit, QStringLiteral("31032021"));
    QTest::mouseClick(dlg.bbSelect, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.deFromDate->GetDate(), midnight(2021, 3, 1));
    EXPECT_EQ(dlg.deToDate->GetDate(), midnight(2021, 3, 31));

    dlg.open();
    QTest::mouseClick(dlg.bbCancel, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
}

// Shown modally as the callers do; the test's timer presses Enter, which
// is the default button's OK.
TEST_F(DateDialogsTest, PeriodDialogModalEnterIsOk)
{
    TfmDateDialog dlg;
    dlg.Prepare(false);
    bool pressed = false;
    QTimer::singleShot(0, &dlg, [&] {
        typeDate(dlg.deFromDate->DateEdit, QStringLiteral("05062022"));
        QTest::keyClick(&dlg, Qt::Key_Return);
        pressed = true;
    });
    // Safety net: never leave a modal loop running.
    QTimer::singleShot(5000, &dlg, [&] { dlg.done(-1); });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(dlg.deFromDate->GetDate(), midnight(2022, 6, 5));
}

TEST_F(DateDialogsTest, SingleDayDialogReturnsTheDay)
{
    TfmSelectDay dlg;

    // Hijri setting: the preset day stands in the Hijri editors; the user
    // moves it on by one day.
    SetHijriMode(true);
    dlg.SetDay(QDateTime(QDate(2020, 1, 1), QTime(14, 5)));
    expectMode(dlg.deDay, ctHejriCalen);
    EXPECT_EQ(dlg.deDay->YearEdit->value(), 1441);
    EXPECT_EQ(dlg.deDay->MonthCombo->currentIndex(), 4);
    EXPECT_EQ(dlg.deDay->DayEdit->value(), 5);
    dlg.open();
    typeIntoSpin(dlg.deDay->DayEdit, QStringLiteral("6"));
    QTest::mouseClick(dlg.bbSelect, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.SelectedDate, midnight(2020, 1, 2));

    // Cancel leaves the last selection alone.
    dlg.SetDay(QDateTime(QDate(2023, 8, 9), QTime(8, 0)));
    dlg.open();
    QTest::mouseClick(dlg.bbCancel, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dlg.SelectedDate, midnight(2020, 1, 2));

    // Gregorian setting: the date edit shows the preset day.
    SetHijriMode(false);
    dlg.SetDay(QDateTime(QDate(2023, 8, 9), QTime(8, 0)));
    expectMode(dlg.deDay, ctGregorianCalen);
    EXPECT_EQ(dlg.deDay->DateEdit->date(), QDate(2023, 8, 9));
    dlg.open();
    QTest::mouseClick(dlg.bbSelect, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.SelectedDate, midnight(2023, 8, 9));
}

// The period dialogs live from start-up to exit. One opened on a later day
// with its dates as they were preset shows the new day (the day before for
// the balances' end date); a date the user chose stays.
TEST_F(DateDialogsTest, PeriodDefaultsMoveOnWithTheDay)
{
    QDate today(2026, 3, 4);
    TodayDefault::Today = [&today] { return today; };
    TfmDateDialog period;
    TfmSelectGeneralReport general;
    TfmSelAccounts balances;
    const auto opened = [](QDialog& d) {
        d.show();
        d.hide();
    };
    const auto day = [](THejriDatePicker* p) { return p->GetDate().date(); };
    for (QDialog* d : {static_cast<QDialog*>(&period), static_cast<QDialog*>(&general), static_cast<QDialog*>(&balances)})
        opened(*d);
    EXPECT_EQ(day(period.deFromDate), today);
    EXPECT_EQ(day(general.deToDate), today);
    EXPECT_EQ(day(balances.deToDate), today.addDays(-1));

    today = QDate(2026, 3, 5);
    period.deFromDate->SetDate(QDate(2026, 1, 1));
    for (QDialog* d : {static_cast<QDialog*>(&period), static_cast<QDialog*>(&general), static_cast<QDialog*>(&balances)})
        opened(*d);
    EXPECT_EQ(day(period.deFromDate), QDate(2026, 1, 1)) << "chosen by the user";
    EXPECT_EQ(day(period.deToDate), today);
    EXPECT_EQ(day(general.deFromDate), today);
    EXPECT_EQ(day(general.deToDate), today);
    EXPECT_EQ(day(balances.deToDate), today.addDays(-1));
    TodayDefault::Today = [] { return QDate::currentDate(); };
}


// A day typed into the single-day dialog is the day selected, in both
// calendars, by Enter (the next key pressed before Enter is let go). A text
// that is no day is refused naming the field, and the dialog waits: by
// Enter, and by a click on its select button, which leaves the field first.
TEST_F(DateDialogsTest, SingleDayDialogTakesTheDayTypedOrWaits)
{
    ScopedScriptedPrompts prompts;
    TfmSelectDay dlg;
    const QDateTime preset(QDate(2023, 8, 9), QTime(8, 0));

    struct Row { bool hijri; const char* text; QDate expected; };
    for (const Row& r : {Row{false, "5/3/2027", QDate(2027, 3, 5)}, Row{false, "٣١-٠٣-٢٠٢٧", QDate(2027, 3, 31)},
                         Row{true, "6/5/1441", QDate(2020, 1, 2)}, Row{true, "٥.٥.١٤٤١", QDate(2020, 1, 1)}}) {
        SCOPED_TRACE(r.text);
        SetHijriMode(r.hijri);
        dlg.SetDay(preset);
        dlg.open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        QWidget* editor = r.hijri ? static_cast<QWidget*>(dlg.deDay->DayEdit) : static_cast<QWidget*>(dlg.deDay->DateEdit);
        typeIntoDateEditor(editor, QString::fromUtf8(r.text));
        QTest::keyPress(editor, Qt::Key_Return);
        QTest::keyPress(QApplication::focusWidget() ? QApplication::focusWidget() : &dlg, Qt::Key_Tab);
        QTest::keyRelease(editor, Qt::Key_Return);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.SelectedDate, QDateTime(r.expected, QTime(0, 0)));
        EXPECT_TRUE(prompts->messages().empty()) << prompts->lastText().toStdString();
    }

    for (const bool hijri : {false, true}) {
        SCOPED_TRACE(hijri);
        SetHijriMode(hijri);
        dlg.SetDay(preset);
        dlg.setResult(0);
        const QDateTime before = dlg.SelectedDate;
        dlg.open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        QWidget* editor = hijri ? static_cast<QWidget*>(dlg.deDay->DayEdit) : static_cast<QWidget*>(dlg.deDay->DateEdit);
        const QString bad = hijri ? QStringLiteral("30/1/1441") : QStringLiteral("31/02/2027");

        prompts->clear();
        typeIntoDateEditor(editor, bad);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_TRUE(dlg.isVisible());
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_EQ(prompts->lastText(), notADateText(QStringLiteral("اليوم"), bad, hijri));
        EXPECT_EQ(prompts->messages()[0].caption, QStringLiteral("إختيار يوم"));

        prompts->clear();
        typeIntoDateEditor(editor, bad);
        QTest::mouseClick(dlg.bbSelect, Qt::LeftButton);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(prompts->messages().size(), 1u);
        EXPECT_EQ(dlg.SelectedDate, before);
        EXPECT_EQ(dlg.deDay->GetDate(), QDateTime(preset.date(), QTime(0, 0)));
        // Seen, the day kept is taken by the next click.
        QTest::mouseClick(dlg.bbSelect, Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.SelectedDate, QDateTime(preset.date(), QTime(0, 0)));
    }
}

// The period dialog names the field whose text is no date and waits.
TEST_F(DateDialogsTest, PeriodDialogNamesTheFieldOfARefusedDate)
{
    ScopedScriptedPrompts prompts;
    TfmDateDialog dlg;
    dlg.Prepare(false);
    dlg.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    typeIntoDateEditor(dlg.deFromDate->DateEdit, QStringLiteral("1/3/2021"));
    typeIntoDateEditor(dlg.deToDate->DateEdit, QStringLiteral("31/3/21"));
    QTest::mouseClick(dlg.bbSelect, Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->lastText(), notADateText(QStringLiteral("إلى التاريخ"), QStringLiteral("31/3/21"), false));
    typeIntoDateEditor(dlg.deToDate->DateEdit, QStringLiteral("31-3-2021"));
    QTest::keyClick(dlg.deToDate->DateEdit, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.deFromDate->GetDate(), midnight(2021, 3, 1));
    EXPECT_EQ(dlg.deToDate->GetDate(), midnight(2021, 3, 31));
}

// The general report's dialog takes the period typed and confirmed at once:
// by Enter, which presses its default button, and by a click on it. A text
// that is no date stops it with the field named.
TEST_F(DateDialogsTest, GeneralReportTakesThePeriodTypedAndConfirmedAtOnce)
{
    ScopedScriptedPrompts prompts;
    TfmSelectGeneralReport dlg;
    for (const bool hijri : {false, true}) {
        SCOPED_TRACE(hijri);
        for (THejriDatePicker* p : {dlg.deFromDate, dlg.deToDate})
            p->SetCalenderType(hijri ? ctHejriCalen : ctGregorianCalen);
        const auto editor = [hijri](THejriDatePicker* p) {
            return hijri ? static_cast<QWidget*>(p->DayEdit) : static_cast<QWidget*>(p->DateEdit);
        };
        const auto day = [hijri](int y, int m, int d) { return QDateTime(calendarDay(hijri, y, m, d), QTime(0, 0)); };
        const QString from = hijri ? QStringLiteral("١/٣/١٤٤٨") : QStringLiteral("١/٣/٢٠٢٧");
        const QString to = hijri ? QStringLiteral("29.3.1448") : QStringLiteral("31.3.2027");
        const int year = hijri ? 1448 : 2027;

        prompts->clear();
        dlg.open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        typeIntoDateEditor(editor(dlg.deFromDate), from);
        typeIntoDateEditor(editor(dlg.deToDate), to);
        typeAhead(QStringLiteral("\n"));
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.deFromDate->GetDate(), day(year, 3, 1));
        EXPECT_EQ(dlg.deToDate->GetDate(), day(year, 3, hijri ? 29 : 31));

        dlg.setResult(0);
        dlg.open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        typeIntoDateEditor(editor(dlg.deToDate), hijri ? QStringLiteral("5/4/1448") : QStringLiteral("30/4/2027"));
        QTest::mouseClick(dlg.bbSelect, Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.deToDate->GetDate(), day(year, 4, hijri ? 5 : 30));
        EXPECT_TRUE(prompts->messages().empty()) << prompts->lastText().toStdString();

        dlg.setResult(0);
        dlg.open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        const QString bad = hijri ? QStringLiteral("5/13/1448") : QStringLiteral("31/4/2027");
        typeIntoDateEditor(editor(dlg.deToDate), bad);
        QTest::mouseClick(dlg.bbSelect, Qt::LeftButton);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), 0);
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_EQ(prompts->lastText(), notADateText(QStringLiteral("إلى"), bad, hijri));
        dlg.reject();
    }
}
