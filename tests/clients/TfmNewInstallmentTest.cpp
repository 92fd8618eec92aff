// The new-plan window driven as a user drives it: the total, the parts and
// their schedule, the grid's amounts, saving.

#include "InstallmentsFixture.h"
#include "ApplicationTitle.h"
#include "Formatting.h"
#include "Hijri.h"
#include "RightCheck.h"
#include "TfmConfig.h"
#include "THejriDatePicker.h"
#include "TfmNewInstallment.h"
#include "UserInput.h"
#include "DatePickerInput.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

// Builds instalment plans through the window's own fields and buttons, then compares the schedule
// grid, the prompts and the stored rows. A test usually calls open(), then schedule(), which fills
// the grid, then perhaps edits cells with setAmount(), and finally clicks the apply button. That
// click asks for confirmation, so the answer is handed to prompts beforehand. The tests share one
// window pointer that follows the latest window, and the calendar mode is global state that the
// Hijri tests switch on and put back.
class TfmNewInstallmentTest : public InstallmentsFixture
{
protected:
    // Points at the newest window and does not delete the one before. A test that needs the
    // earlier window gone deletes it itself, as the loop over typed dates does.
    TfmNewInstallment* open(int clientID = ClientID)
    {
        window = new TfmNewInstallment();
        window->SetupNewInstallment(clientID);
        window->show();
        return window;
    }

    // Types the plan and builds its schedule.
    void schedule(const QString& total, int parts, const QDate& from, const QString& title = QStringLiteral("سيارة"))
    {
        // The fields are filled before the click because the schedule is worked out from what they
        // hold at that moment. Wrong input leaves a prompt and no rows.
        typeText(window->edTotalValue, total);
        window->seParts->setValue(parts);
        window->deFromDate->SetDate(from);
        typeText(window->edTitle, title);
        window->bbInstallments->click();
    }

    // Needs an item in each cell of the column, as it reads them unchecked. With no rows it
    // returns an empty list.
    QStringList column(int col)
    {
        QStringList r;
        for (int row = 0; row < window->StringGrid1->rowCount(); ++row)
            r.append(window->StringGrid1->item(row, col)->text());
        return r;
    }

    void setAmount(int row, const QString& text)
    {
        // Changing the item's text makes the table signal a change just as a typed edit would,
        // which is how the running total in laTotal follows.
        window->StringGrid1->item(row, TfmNewInstallment::colAmount)->setText(text);
    }

    int plans() { return committed("select count(*) from Installments").value(0).toInt(); }

    void TearDown() override
    {
        // Deleted ahead of the base fixture's teardown. If the window has already destroyed itself
        // the pointer is null and this does nothing.
        delete window.data();
        InstallmentsFixture::TearDown();
    }

    QPointer<TfmNewInstallment> window;
};

TEST_F(TfmNewInstallmentTest, MonthlyPartsKeepTheirDayOrTheMonthsLastAndTheSavedPlanHasThem)
{
    open();
    EXPECT_EQ(window->laClientName->text(), QStringLiteral("Client one"));
    EXPECT_FALSE(window->gbDays->isVisible());
    // From 31 January 2024 the parts fall on 31, 29, 31 and 30. March is back on the 31st, so a
    // short month does not pull the later parts down to its own last day.
    schedule(QStringLiteral("100"), 4, QDate(2024, 1, 31));
    EXPECT_EQ(column(TfmNewInstallment::colNumber), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(column(TfmNewInstallment::colDate),
              (QStringList{"2024-01-31", "2024-02-29", "2024-03-31", "2024-04-30"}));
    EXPECT_EQ(column(TfmNewInstallment::colAmount), (QStringList{"25", "25", "25", "25"}));
    window->StringGrid1->item(1, TfmNewInstallment::colComment)->setText(QStringLiteral("second"));

    // Set before the click, since the question is asked while the click is still being handled.
    prompts->answerQuestion(true);
    window->bbApply->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم إعتماد التقسيط بنجاح"));
    // The null test comes first, so a window already destroyed is not touched. One that has closed
    // but still awaits deletion passes by being hidden.
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    EXPECT_EQ(committed("select ClientID, Number, TotalValue, Title, UserID from Installments"),
              QStringList{QStringLiteral("1|4|100|سيارة|500")});
    // Ordering by ID gives the parts in schedule order. The comment typed in grid row 1 must turn
    // up in the second part and leave the others empty.
    EXPECT_EQ(committed("select DueDate, PartValue, StateID, DebitAccID, CreditAccID, EntryID, Comments "
                        "from InstallmentParts order by ID"),
              (QStringList{QStringLiteral("2024-01-31 00:00:00|25|0|2|NULL|0|"),
                           QStringLiteral("2024-02-29 00:00:00|25|0|2|NULL|0|second"),
                           QStringLiteral("2024-03-31 00:00:00|25|0|2|NULL|0|"),
                           QStringLiteral("2024-04-30 00:00:00|25|0|2|NULL|0|")}));
}

TEST_F(TfmNewInstallmentTest, PartsAreWholeUnitsThatAddUpToTheTotal)
{
    open();
    // What does not divide is spread one unit at a time over the first parts.
    schedule(QStringLiteral("100"), 3, QDate(2024, 6, 1));
    // In units of 0.01, 100 is 10000, which gives 3333 to each part with 1 left over, so the first
    // part gets 33.34.
    EXPECT_EQ(column(TfmNewInstallment::colAmount), (QStringList{"33.34", "33.33", "33.33"}));
    EXPECT_TRUE(window->CheckPartsTotal());
    EXPECT_EQ(window->laTotal->text(), QStringLiteral("100"));
    // A part typed finer than the unit is refused, even where the sum holds.
    setAmount(0, QStringLiteral("33.335"));
    // 33.335 + 33.335 + 33.33 is exactly 100, so the sum is right and the refusal can come from
    // the precision of the parts alone.
    setAmount(1, QStringLiteral("33.335"));
    EXPECT_EQ(window->laTotal->text(), QStringLiteral("100"));
    window->bbApply->click();
    // The message counts parts from 1, so grid row 0 is part 1.
    EXPECT_EQ(prompts->lastText(), QStringLiteral("القسط رقم 1: القيمة أدق من أصغر وحدة للعملة (0.01)"));
    // Captioned with the program's title, not its file name.
    EXPECT_EQ(prompts->recorded().back().caption, ApplicationTitle::get());
    EXPECT_FALSE(ApplicationTitle::get().isEmpty());
    EXPECT_EQ(plans(), 0);
    // A part one unit short is refused; a cell that is not a number leaves
    // the sum as it was.
    setAmount(0, QStringLiteral("33.33"));
    setAmount(1, QStringLiteral("33.33"));
    // Three times 33.33 is 99.99, one unit short of the total.
    EXPECT_EQ(window->laTotal->text(), QStringLiteral("99.99"));
    window->bbApply->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("مجموع قيمة التقسيط غير صحيحة"));
    setAmount(0, QStringLiteral("abc"));
    EXPECT_EQ(window->laTotal->text(), QStringLiteral("99.99"));
    EXPECT_FALSE(window->CheckPartsTotal());
    // The trailing zero does not make the amount finer than 0.01, so 33.340 counts as 33.34 and
    // the sum is 100 again.
    setAmount(0, QStringLiteral("33.340"));
    EXPECT_EQ(window->laTotal->text(), QStringLiteral("100"));
    prompts->answerQuestion(true);
    window->bbApply->click();
    EXPECT_EQ(plans(), 1);

    // The stored text holds the plan's total and the sum of its parts, read back from the
    // database, so a rounding difference between the two would show.
    struct SplitCase { QString total; int parts; QStringList amounts; QString stored; };
    // For 1250 in 16 parts, 125000 units give 7812 each with 8 left over: eight parts of 78.13
    // make 625.04, eight of 78.12 make 624.96, together 1250. The last case types its total in
    // Arabic digits.
    const SplitCase splits[] = {
        {QStringLiteral("1250"), 16,
         {"78.13", "78.13", "78.13", "78.13", "78.13", "78.13", "78.13", "78.13", "78.12", "78.12", "78.12", "78.12",
          "78.12", "78.12", "78.12", "78.12"},
         QStringLiteral("1250|1250")},
        {QStringLiteral("1000"), 3, {"333.34", "333.33", "333.33"}, QStringLiteral("1000|1000")},
        // 30.3 in three parts of 10.1, whose doubles do not add up to 30.3.
        {QStringLiteral("30.3"), 3, {"10.1", "10.1", "10.1"}, QStringLiteral("30.3|30.3")},
        {QStringLiteral("١٠٠"), 4, {"25", "25", "25", "25"}, QStringLiteral("100|100")},
    };
    for (const SplitCase& c : splits) {
        SCOPED_TRACE(c.total.toStdString());
        open();
        schedule(c.total, c.parts, QDate(2024, 6, 1));
        EXPECT_EQ(column(TfmNewInstallment::colAmount), c.amounts);
        prompts->answerQuestion(true);
        window->bbApply->click();
        EXPECT_EQ(prompts->lastText(), QStringLiteral("تم إعتماد التقسيط بنجاح"));
        // Plans from earlier rounds are still in the table, so the highest ID picks the one just
        // saved.
        EXPECT_EQ(committed("select first 1 i.TotalValue, (select sum(PartValue) from InstallmentParts p where "
                            "p.InstallmentID = i.InstallmentID) from Installments i order by InstallmentID desc"),
                  QStringList{c.stored});
    }

    // A total finer than the unit, or too small for so many parts, builds
    // nothing.
    open();
    // These run with five parts. 0.04 is four units, too few to give each of five parts at least
    // one.
    const std::pair<QString, QString> refused[] = {
        {QStringLiteral("1250.005"), QStringLiteral("القيمة أدق من أصغر وحدة للعملة (0.01)")},
        {QStringLiteral("0.04"), QStringLiteral("القيمة الكلية أقل من أن تقسم على 5 أقساط")},
        {QStringLiteral("0"), QStringLiteral("لابد أن تكون القيمة أكبر من صفر")},
    };
    for (const auto& [total, message] : refused) {
        // Emptied before each try, so the message read afterwards belongs to this total and not to
        // the one before.
        prompts->clear();
        schedule(total, 5, QDate(2024, 6, 1));
        EXPECT_EQ(prompts->lastText(), message) << total.toStdString();
        EXPECT_EQ(window->StringGrid1->rowCount(), 0) << total.toStdString();
    }
}

// Amounts written the Arabic way, digits and decimal point, are read in the
// total and in the parts; a part that is no number is named with what to
// type instead. The grid shows more than a handful of parts at once.
TEST_F(TfmNewInstallmentTest, AmountsTypedTheArabicWayAreReadAndAPartThatIsNoNumberIsNamed)
{
    open();
    const QTableWidget* grid = window->StringGrid1;
    // The visible area must have room for at least five rows of the default height.
    EXPECT_GE(grid->viewport()->height(), 5 * grid->verticalHeader()->defaultSectionSize());
    // The total is 300.3 with the Arabic decimal sign, and a third of it is 100.1.
    schedule(QStringLiteral("٣٠٠٫٣"), 3, QDate(2024, 6, 1));
    EXPECT_EQ(column(TfmNewInstallment::colAmount), (QStringList{"100.1", "100.1", "100.1"}));
    setAmount(0, QStringLiteral("7,5"));
    window->bbApply->click();
    // The comma is refused rather than guessed at as a decimal point or a thousands separator.
    // U+2066 and U+2069 isolate the typed text so that it keeps its left-to-right order inside the
    // Arabic sentence.
    EXPECT_EQ(prompts->lastText(), QStringLiteral("القسط رقم 1: القيمة المدخلة في خانة \"المبلغ\" ليست رقماً: "
                                                  "\u20667,5\u2069، اكتب رقماً بلا فواصل مثل 1250.50"));
    setAmount(0, QStringLiteral("١٠٠٫٢"));
    setAmount(1, QStringLiteral("١٠٠"));
    // 100.2 + 100 + 100.1 is 300.3, with two amounts in Arabic digits and the third as the
    // schedule wrote it.
    EXPECT_TRUE(window->CheckPartsTotal());
    prompts->answerQuestion(true);
    window->bbApply->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم إعتماد التقسيط بنجاح"));
    EXPECT_EQ(committed("select p.PartValue from InstallmentParts p order by p.ID"),
              (QStringList{"100.2", "100", "100.1"}));
}

// The number of parts typed the Arabic way into its spin box is read.
TEST_F(TfmNewInstallmentTest, TheNumberOfPartsTypedTheArabicWayIsRead)
{
    open();
    // Keystrokes go where the focus is, so typing waits until the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    typeText(window->edTotalValue, QStringLiteral("120"));
    typeIntoSpinBox(window->seParts, QStringLiteral("١٢"));
    EXPECT_EQ(window->seParts->value(), 12);
    typeText(window->edTitle, QStringLiteral("سيارة"));
    QTest::mouseClick(window->bbInstallments, Qt::LeftButton);
    EXPECT_EQ(window->StringGrid1->rowCount(), 12);
    // 120 over 12 parts is 10. Index 11 is the last row, and value() gives an empty string instead
    // of failing if the row is missing.
    EXPECT_EQ(column(TfmNewInstallment::colAmount).value(11), QStringLiteral("10"));
}

TEST_F(TfmNewInstallmentTest, PartsEverySoManyDaysAndTheDaysWord)
{
    open();
    window->rbByDays->click();
    EXPECT_TRUE(window->gbDays->isVisible());
    struct WordCase { int days; const char* word; };
    // The values sit on both sides of the plural's range: 3 and 10 take the plural word, while 2
    // and 11 take the singular.
    for (const WordCase& c : {WordCase{2, "يوم"}, WordCase{3, "أيام"}, WordCase{10, "أيام"}, WordCase{11, "يوم"}}) {
        window->seDays->setValue(c.days);
        EXPECT_EQ(window->laDaysTitle->text(), QString::fromUtf8(c.word)) << c.days;
    }
    window->seDays->setValue(7);
    schedule(QStringLiteral("60"), 3, QDate(2024, 6, 1));   // a Saturday
    // The first part is due on the start day itself, and the later ones follow at 7 and 14 days.
    EXPECT_EQ(column(TfmNewInstallment::colDate), (QStringList{"2024-06-01", "2024-06-08", "2024-06-15"}));
    window->rbByMonths->click();
    EXPECT_FALSE(window->gbDays->isVisible());
}

TEST_F(TfmNewInstallmentTest, WrongInputIsRefusedWithItsMessage)
{
    open();
    struct InputCase { const char* name; QString total; QString title; QString message; };
    // Each case has one thing wrong, so its message can come from that field alone. The number
    // case already has two letters as its title, which is accepted.
    for (const InputCase& c :
         {InputCase{"no total", QString(), QStringLiteral("سيارة"), QStringLiteral("لابد من كتابة القيمة الكلية لمجموع التقسيط")},
          InputCase{"one letter", QStringLiteral("100"), QStringLiteral("س"), QStringLiteral("لابد من كتابة تفاصيل")},
          InputCase{"not a number", QStringLiteral("1o0"), QStringLiteral("سي"), QStringLiteral("الرقم غير صحيح: اكتب رقماً بلا فواصل مثل 1250.50")}}) {
        SCOPED_TRACE(c.name);
        prompts->clear();
        // Clears the grid, so that a count of zero after the click shows that the refused input
        // built no rows.
        window->StringGrid1->setRowCount(0);
        typeText(window->edTotalValue, c.total);
        typeText(window->edTitle, c.title);
        window->bbInstallments->click();
        EXPECT_EQ(prompts->lastText(), c.message);
        EXPECT_EQ(window->StringGrid1->rowCount(), 0);
    }
    // Two letters are details enough.
    prompts->clear();
    typeText(window->edTotalValue, QStringLiteral("100"));
    window->bbInstallments->click();
    EXPECT_TRUE(prompts->recorded().empty());
    // The title still holds the two letters of the last case. The number of parts was not set in
    // this test, so five is the window's own starting value.
    EXPECT_EQ(window->StringGrid1->rowCount(), 5);
}

TEST_F(TfmNewInstallmentTest, APlanThatCannotBeInsertedStopsAndLeavesNothing)
{
    open();
    // A total the ledger cannot hold: the store refuses the plan.
    schedule(QStringLiteral("1e20"), 2, QDate(2024, 6, 1));
    // The window's own check passes, so the failure that follows comes from storing the plan and
    // not from validation.
    EXPECT_TRUE(window->CheckPartsTotal());
    prompts->answerQuestion(true);
    window->bbApply->click();
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("حدثت مشكلة أثناء التقسيط"));
    EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().contains(QStringLiteral("InsertNewInstallment: ")));
    EXPECT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    // The schedule stays in the grid after the failure, so what the user entered is not lost.
    EXPECT_EQ(window->StringGrid1->rowCount(), 2);
    // Commits whatever the failed save may have left pending, so the zero counts below show that
    // it was undone.
    dmData->Commit();
    EXPECT_EQ(plans(), 0);
    EXPECT_EQ(committed("select count(*) from InstallmentParts").value(0).toInt(), 0);
}

TEST_F(TfmNewInstallmentTest, AUserWithoutTheRightIsRefusedOnSaving)
{
    login(ReaderID, QStringLiteral("Reader"), QStringLiteral("readers"));
    open();
    // Opening the window and building a schedule work without the right; the refusal comes at the
    // apply button.
    schedule(QStringLiteral("100"), 4, QDate(2024, 6, 1));
    window->bbApply->click();
    EXPECT_EQ(prompts->lastText(), QString::fromUtf8(NoRightText));
    EXPECT_EQ(plans(), 0);
}

TEST_F(TfmNewInstallmentTest, HijriMonthlyPartsKeepTheDayEvenPastAShortMonth)
{
    // The setting and the global mode are switched together, before the window opens, so that it
    // is built for the Hijri calendar.
    fmConfig->Calendar = 1;
    SetHijriMode(true);
    // A 30-day Hijri month followed by a 29-day one.
    quint16 year = 1445;
    quint16 month = 1;
    // Stops at the first month of 30 days followed by one of 29, so the starting day 30 exists in
    // the first month and not in the second.
    while (!(HijriDaysInMonth(year, month) == 30 && HijriDaysInMonth(year, month + 1) == 29))
        ++month;
    ASSERT_LT(month, 11);
    open();
    schedule(QStringLiteral("90"), 3, FromHijri(year, month, 30));
    // Day 30 of the short month is the first day of the month after it, and
    // the parts after it keep that day.
    const QList<QDate> due{FromHijri(year, month, 30), FromHijri(year, month + 2, 1), FromHijri(year, month + 3, 1)};
    // FromHijri() carries day 30 of a 29-day month over to day 1 of the next, which is why the
    // second part falls there.
    EXPECT_EQ(due[1], FromHijri(year, month + 1, 30));
    QStringList shown;
    for (const QDate& d : due)
        shown.append(FormatDate(d));
    EXPECT_EQ(column(TfmNewInstallment::colDate), shown);

    prompts->answerQuestion(true);
    window->bbApply->click();
    QStringList stored;
    // The grid shows dates in the user's calendar, but the table holds the Gregorian day at
    // midnight, so the expected text is built from the QDate itself.
    for (const QDate& d : due)
        stored.append(d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"));
    EXPECT_EQ(committed("select DueDate from InstallmentParts order by ID"), stored);
    // The mode is not tied to the window, so it would otherwise stay on for tests that expect
    // Gregorian dates.
    SetHijriMode(false);
}

// The first day typed into the plan's field and the schedule asked for at
// once, by a click on its button, starts on the day typed, in the calendar
// of the settings, whatever the separator, leading zeros or digits. A text
// that is no date is refused naming the field, and no schedule is made.
TEST_F(TfmNewInstallmentTest, TheFirstDayTypedIsTheFirstPartsDayOrIsRefusedInEitherCalendar)
{
    struct Row { bool hijri; const char* typed; int year, month, day; };   // year 0: refused
    // Dates are read day first: 5/3/2027 is 5 March, and 5/13/2027 is refused for its month 13
    // instead of being read the other way round. 2027 is not a leap year, so it has no 29
    // February, and no Hijri month reaches day 31.
    const Row rows[] = {
        {false, "5/3/2027", 2027, 3, 5},   {false, "٠٥-٠٣-٢٠٢٧", 2027, 3, 5}, {false, "31.1.2027", 2027, 1, 31},
        {false, "5/13/2027", 0, 0, 0},     {false, "29/2/2027", 0, 0, 0},      {true, "5/3/1449", 1449, 3, 5},
        {true, "٥.٣.١٤٤٩", 1449, 3, 5},    {true, "05-12-1449", 1449, 12, 5},  {true, "5/13/1449", 0, 0, 0},
        {true, "31/1/1449", 0, 0, 0},
    };
    for (const Row& r : rows) {
        const QString typed = QString::fromUtf8(r.typed);
        SCOPED_TRACE(r.typed);
        fmConfig->Calendar = r.hijri ? 1 : 0;
        SetHijriMode(r.hijri);
        prompts->clear();
        open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        typeText(window->edTotalValue, QStringLiteral("100"));
        typeText(window->edTitle, QStringLiteral("سيارة"));
        THejriDatePicker* picker = window->deFromDate;
        // The picker has a different editor for each calendar. The casts give both branches of the
        // conditional the same pointer type.
        typeIntoDateEditor(r.hijri ? static_cast<QWidget*>(picker->DayEdit) : static_cast<QWidget*>(picker->DateEdit),
                           typed);
        // Clicked straight after typing, with no step in between to finish the edit, so the typed
        // text must be taken up by the click itself.
        QTest::mouseClick(window->bbInstallments, Qt::LeftButton);
        if (r.year != 0) {
            const QDate first = calendarDay(r.hijri, r.year, r.month, r.day);
            EXPECT_TRUE(prompts->recorded().empty()) << prompts->lastText().toStdString();
            ASSERT_EQ(window->StringGrid1->rowCount(), 5);
            EXPECT_EQ(column(TfmNewInstallment::colDate).value(0), FormatDate(first));
        } else {
            // Exactly one message: the bad date is reported once, with no second complaint from
            // building the schedule.
            ASSERT_EQ(prompts->messages().size(), 1u);
            EXPECT_EQ(prompts->lastText(),
                      notADateText(QStringLiteral("إبتداءً من يوم"), typed, r.hijri));
            EXPECT_EQ(window->StringGrid1->rowCount(), 0);
        }
        // A refused window stays open, so it is removed here before the next row switches the
        // calendar and opens its own.
        delete window.data();
    }
    SetHijriMode(false);
}
