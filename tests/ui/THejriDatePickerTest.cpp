#include "THejriDatePicker.h"

#include "DatePickerInput.h"

#include "ScriptedPrompts.h"
#include "ShownWhole.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <optional>

// Readable dates in failure messages.
static void PrintTo(const QDate& d, std::ostream* os)
{
    *os << d.toString(Qt::ISODate).toStdString();
}
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
static void PrintTo(const QDateTime& d, std::ostream* os)
{
    *os << d.toString(Qt::ISODate).toStdString();
}

namespace {

const QStringList MonthNames = {
    QStringLiteral("محرم"),
    QStringLiteral("صفر"),
    QStringLiteral("ربيع أول"),
    QStringLiteral("ربيع ثاني"),
    QStringLiteral("جمادى اﻷول"),
    QStringLiteral("جمادى اﻵخر"),
    QStringLiteral("رجب"),
    QStringLiteral("شعبان"),
    QStringLiteral("رمضان"),
    QStringLiteral("شوال"),
    QStringLiteral("ذي القعدة"),
    QStringLiteral("ذي الحجة"),
};

QDateTime midnight(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

class THejriDatePickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        picker = std::make_unique<THejriDatePicker>();
        picker->show();
    }
    std::unique_ptr<THejriDatePicker> picker;
};

} // namespace

TEST_F(THejriDatePickerTest, StartsInHijriModeOnToday)
{
    THejriDatePicker& p = *picker;
    EXPECT_EQ(p.CalenderType(), ctHejriCalen);
    EXPECT_EQ(p.size(), QSize(210, 30));
    EXPECT_TRUE(p.YearEdit->isVisible());
    EXPECT_TRUE(p.MonthCombo->isVisible());
    EXPECT_TRUE(p.DayEdit->isVisible());
    EXPECT_FALSE(p.DateEdit->isVisible());
    EXPECT_EQ(p.frameShape(), QFrame::NoFrame);

    ASSERT_EQ(p.MonthCombo->count(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(p.MonthCombo->itemText(i), MonthNames[i]) << i;
    EXPECT_FALSE(p.MonthCombo->isEditable());
    EXPECT_EQ(p.YearEdit->minimum(), 1);
    EXPECT_EQ(p.YearEdit->maximum(), 12000);

    const QDate today = QDate::currentDate();
    EXPECT_EQ(p.GetDate(), QDateTime(today, QTime(0, 0)));
    EXPECT_EQ(p.DateEdit->date(), today);
    quint16 y, m, d;
    ToHijri(today, y, m, d);
    EXPECT_EQ(p.DayEdit->maximum(), HijriDaysInMonth(y, m));
}

TEST_F(THejriDatePickerTest, SetDateFillsBothViews)
{
    THejriDatePicker& p = *picker;
    p.SetDate(QDateTime(QDate(2020, 1, 1), QTime(14, 5)));
    EXPECT_EQ(p.YearEdit->value(), 1441);
    EXPECT_EQ(p.MonthCombo->currentText(), MonthNames[4]);
    EXPECT_EQ(p.DayEdit->value(), 5);
    EXPECT_EQ(p.GetDate(), midnight(2020, 1, 1));
    EXPECT_EQ(p.property("Date").toDateTime(), midnight(2020, 1, 1));

    p.SetCalenderType(ctGregorianCalen);
    EXPECT_EQ(p.DateEdit->date(), QDate(2020, 1, 1));
    EXPECT_EQ(p.GetDate(), midnight(2020, 1, 1));
}

// Hijri day, month and year typed and chosen in the editors, read back as
// an ordinary date.
TEST_F(THejriDatePickerTest, HijriEditorsGiveTheGregorianDay)
{
    struct Row { int year, month, day; QDate expected; };
    const Row rows[] = {
        {1441, 5, 5, QDate(2020, 1, 1)},
        {1441, 5, 6, QDate(2020, 1, 2)},
        {1317, 8, 27, QDate(1899, 12, 30)},
    };
    THejriDatePicker& p = *picker;
    p.SetDate(QDate(2010, 6, 15));
    for (const Row& r : rows) {
        enterHijriDate(&p, r.year, r.month, r.day);
        EXPECT_EQ(p.YearEdit->value(), r.year);
        EXPECT_EQ(p.MonthCombo->currentIndex(), r.month - 1);
        EXPECT_EQ(p.DayEdit->value(), r.day);
        EXPECT_EQ(p.GetDate(), QDateTime(r.expected, QTime(0, 0))) << r.year << "-" << r.month << "-" << r.day;
    }
}

// The day editor's maximum follows the month: in 1441 the months have 29 and
// 30 days by turns, starting with 29; a 30 shown in a month of 29 days is cut.
TEST_F(THejriDatePickerTest, DayRangeFollowsTheMonth)
{
    THejriDatePicker& p = *picker;
    typeIntoSpin(p.YearEdit, QStringLiteral("1441"));
    for (int month = 1; month <= 12; ++month) {
        chooseFromList(p.MonthCombo, 1);   // Safar of 1441 has 30 days
        typeIntoSpin(p.DayEdit, QStringLiteral("30"));
        ASSERT_EQ(p.DayEdit->value(), 30);
        chooseFromList(p.MonthCombo, month - 1);
        const int expected = month % 2 == 1 ? 29 : 30;
        EXPECT_EQ(p.DayEdit->maximum(), expected) << month;
        EXPECT_EQ(p.DayEdit->value(), expected) << month;
    }
}

TEST_F(THejriDatePickerTest, ChangingTheYearCutsDayThirty)
{
    THejriDatePicker& p = *picker;
    // A year whose Safar has 29 days, while Safar of 1441 has 30.
    int shortYear = 0;
    for (int y = 1442; y < 1460 && !shortYear; ++y)
        if (HijriDaysInMonth(quint16(y), 2) == 29)
            shortYear = y;
    ASSERT_NE(shortYear, 0);

    enterHijriDate(&p, 1441, 2, 30);
    ASSERT_EQ(p.DayEdit->value(), 30);
    typeIntoSpin(p.YearEdit, QString::number(shortYear));
    EXPECT_EQ(p.DayEdit->maximum(), 29);
    EXPECT_EQ(p.DayEdit->value(), 29);
    EXPECT_EQ(p.GetDate().date(), FromHijri(quint16(shortYear), 2, 29));
}

TEST_F(THejriDatePickerTest, GregorianModeReadsTheDateEdit)
{
    THejriDatePicker& p = *picker;
    p.SetCalenderType(ctGregorianCalen);
    EXPECT_EQ(p.size(), QSize(125, 30));
    EXPECT_TRUE(p.DateEdit->isVisible());
    EXPECT_FALSE(p.YearEdit->isVisible());
    EXPECT_FALSE(p.MonthCombo->isVisible());
    EXPECT_FALSE(p.DayEdit->isVisible());
    EXPECT_EQ(p.DateEdit->displayFormat(), QStringLiteral("dd/MM/yyyy"));

    typeDate(p.DateEdit, QStringLiteral("15032021"));
    EXPECT_EQ(p.DateEdit->date(), QDate(2021, 3, 15));
    EXPECT_EQ(p.GetDate(), midnight(2021, 3, 15));
    QTest::keyClick(p.DateEdit, Qt::Key_Return);
    EXPECT_EQ(p.DateEdit->text(), QStringLiteral("15/03/2021"));   // read: shown day, month, year

    p.SetCalenderType(ctHejriCalen);
    EXPECT_EQ(p.size(), QSize(210, 30));
    EXPECT_FALSE(p.DateEdit->isVisible());
    EXPECT_TRUE(p.DayEdit->isVisible());
}

// Switching the mode copies nothing: each mode reads its own view, and only
// SetDate brings the two views together.
TEST_F(THejriDatePickerTest, ModeSwitchKeepsEachView)
{
    THejriDatePicker& p = *picker;
    p.SetDate(QDate(2015, 7, 1));
    enterHijriDate(&p, 1441, 5, 5);
    EXPECT_EQ(p.GetDate(), midnight(2020, 1, 1));
    p.SetCalenderType(ctGregorianCalen);
    EXPECT_EQ(p.GetDate(), midnight(2015, 7, 1));

    typeDate(p.DateEdit, QStringLiteral("02012020"));
    EXPECT_EQ(p.GetDate(), midnight(2020, 1, 2));
    p.SetCalenderType(ctHejriCalen);
    EXPECT_EQ(p.GetDate(), midnight(2020, 1, 1));

    p.SetDate(QDate(2020, 1, 2));
    EXPECT_EQ(p.GetDate(), midnight(2020, 1, 2));
    p.SetCalenderType(ctGregorianCalen);
    EXPECT_EQ(p.GetDate(), midnight(2020, 1, 2));
}

// Every day of 2000 to 2030 shown in the Hijri editors reads back unchanged,
// so the day editor's range never cuts a day that SetDate puts in.
TEST_F(THejriDatePickerTest, HijriRoundTripOverThirtyYears)
{
    THejriDatePicker& p = *picker;
    p.SetDate(QDate(1999, 12, 31));
    int failures = 0;
    for (QDate d(2000, 1, 1); d <= QDate(2030, 12, 31) && failures < 5; d = d.addDays(1)) {
        p.SetDate(d);
        if (p.GetDate() != QDateTime(d, QTime(0, 0))) {
            ++failures;
            ADD_FAILURE() << d.toString(Qt::ISODate).toStdString() << " read back as "
                          << p.GetDate().toString(Qt::ISODate).toStdString();
        }
    }
}

// The published properties that form descriptions store.
TEST_F(THejriDatePickerTest, PropertiesSetTheModeAndDate)
{
    THejriDatePicker& p = *picker;
    ASSERT_TRUE(p.setProperty("CalenderType", int(ctGregorianCalen)));
    EXPECT_EQ(p.CalenderType(), ctGregorianCalen);
    EXPECT_EQ(p.property("CalenderType").toInt(), int(ctGregorianCalen));
    ASSERT_TRUE(p.setProperty("Date", QDateTime(QDate(2024, 2, 29), QTime(9, 30))));
    EXPECT_EQ(p.GetDate(), midnight(2024, 2, 29));
    ASSERT_TRUE(p.setProperty("CalenderType", int(ctHejriCalen)));
    EXPECT_EQ(p.GetDate(), midnight(2024, 2, 29));
}

TEST_F(THejriDatePickerTest, ChildrenLayout)
{
    THejriDatePicker& p = *picker;
    EXPECT_EQ(p.DayEdit->geometry().left(), 0);
    EXPECT_EQ(p.DayEdit->width(), 45);
    EXPECT_EQ(p.MonthCombo->geometry().left(), 44);
    EXPECT_EQ(p.MonthCombo->width(), 105);
    EXPECT_EQ(p.YearEdit->geometry().left(), 149);
    EXPECT_EQ(p.YearEdit->width(), 60);
    for (QWidget* w : {static_cast<QWidget*>(p.DayEdit), static_cast<QWidget*>(p.MonthCombo),
                       static_cast<QWidget*>(p.YearEdit)}) {
        EXPECT_EQ(w->geometry().top(), 1);
        EXPECT_LE(w->geometry().bottom(), 29);
    }

    // The date edit lies wholly inside the control, against the edge where
    // the text starts.
    p.SetCalenderType(ctGregorianCalen);
    p.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(p.DateEdit->width(), 120);
    EXPECT_EQ(p.DateEdit->geometry().right(), p.width() - 1);
    p.setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(p.DateEdit->geometry().left(), 0);
    p.resize(300, 60);
    EXPECT_EQ(p.size(), QSize(125, 30));
}

// ---- dates typed as users type them ----

namespace {

// A window as the forms hold a picker: its label (the picker's buddy)
// before it, another field after it.
class TypedDateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("شيك جديد"));
        window->setLayoutDirection(Qt::RightToLeft);
        auto* layout = new QVBoxLayout(window.get());
        label = new QLabel(QStringLiteral("تاريخ الاستحقاق"), window.get());
        picker = new THejriDatePicker(window.get());
        label->setBuddy(picker);
        next = new QLineEdit(window.get());
        layout->addWidget(label);
        layout->addWidget(picker);
        layout->addWidget(next);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // The editor a date is typed into in the picker's mode.
    QWidget* editor() const
    {
        return picker->CalenderType() == ctGregorianCalen ? static_cast<QWidget*>(picker->DateEdit)
                                                           : static_cast<QWidget*>(picker->DayEdit);
    }

    std::unique_ptr<QWidget> window;
    QLabel* label = nullptr;
    THejriDatePicker* picker = nullptr;
    QLineEdit* next = nullptr;
};

struct TypedRow {
    const char* text;
    std::optional<QDate> expected;   // nothing: refused
};

} // namespace

// Day, month and year as typed, with or without leading zeros, "/", "-" or
// "." between them, Arabic-Indic digits too; read on Enter or as the editor
// is left by Tab. A text that is no date is refused naming the field, and
// the picker keeps the date it held, shown again in the editor.
TEST_F(TypedDateTest, TypedDatesAreReadAsTypedOrRefusedInBothCalendars)
{
    ScopedScriptedPrompts prompts;
    const QDate held(2010, 6, 15);
    const TypedRow gregorian[] = {
        {"31/03/2027", QDate(2027, 3, 31)},
        {"05/03/2027", QDate(2027, 3, 5)},
        {"5/3/2027", QDate(2027, 3, 5)},
        {"5-3-2027", QDate(2027, 3, 5)},
        {"5.3.2027", QDate(2027, 3, 5)},
        {" 5 / 3 / 2027 ", QDate(2027, 3, 5)},
        {"٣١/٠٣/٢٠٢٧", QDate(2027, 3, 31)},
        {"٥-٣-٢٠٢٧", QDate(2027, 3, 5)},
        {"31032027", QDate(2027, 3, 31)},
        {"29/2/2024", QDate(2024, 2, 29)},
        {"29/2/2027", std::nullopt},
        {"31/04/2027", std::nullopt},
        {"0/3/2027", std::nullopt},
        {"5/13/2027", std::nullopt},
        {"5/3/27", std::nullopt},      // a year is read as typed: 27 is no year of the field
        {"3 1/3/2027", std::nullopt},  // a blank inside a number does not join its digits
        {"31/0 3/2027", std::nullopt},
        {"3103 2027", std::nullopt},
        {"5/3", std::nullopt},
        {"5/3/2027/1", std::nullopt},
        {"5/3-2027", std::nullopt},
        {"5032027", std::nullopt},
        {"2027-03-05", std::nullopt},  // year first is not the field's order
        {"abc", std::nullopt},
    };
    // Hijri, typed into the day editor. Muharram 1441 has 29 days, Safar 30.
    const TypedRow hijri[] = {
        {"5/5/1441", QDate(2020, 1, 1)},
        {"05-05-1441", QDate(2020, 1, 1)},
        {"6.5.1441", QDate(2020, 1, 2)},
        {"٥/٥/١٤٤١", QDate(2020, 1, 1)},
        {"05051441", QDate(2020, 1, 1)},
        {"27/8/1317", QDate(1899, 12, 30)},
        {"30/2/1441", FromHijri(1441, 2, 30)},
        {"30/1/1441", std::nullopt},
        {"5/9/48", std::nullopt},       // two digits are no year of the field, as in the Gregorian one
        {"5/9/0048", std::nullopt},
        {" 5 / 9 / 1448 ", FromHijri(1448, 9, 5)},
        {"1 5/5/1441", std::nullopt},   // nor the 15th
        {"5/5/14 41", std::nullopt},
        {"5/13/1441", std::nullopt},
        {"0/5/1441", std::nullopt},
        {"5/5", std::nullopt},
        {"31", std::nullopt},
        {"x", std::nullopt},
    };
    for (const bool hijriMode : {false, true}) {
        picker->SetCalenderType(hijriMode ? ctHejriCalen : ctGregorianCalen);
        int row = 0;
        for (const TypedRow& r : hijriMode ? std::vector<TypedRow>(std::begin(hijri), std::end(hijri))
                                           : std::vector<TypedRow>(std::begin(gregorian), std::end(gregorian))) {
            const QString text = QString::fromUtf8(r.text);
            const bool byEnter = row++ % 2 == 0;
            SCOPED_TRACE(QStringLiteral("%1 %2 by %3").arg(hijriMode ? "hijri" : "gregorian", text,
                                                          byEnter ? "Enter" : "Tab").toStdString());
            picker->SetDate(held);
            prompts->clear();
            typeIntoDateEditor(editor(), text);
            if (byEnter) {
                QTest::keyPress(editor(), Qt::Key_Return);
                QTest::keyRelease(editor(), Qt::Key_Return);
            } else {
                QWidget* left = editor();
                QTest::keyClick(left, Qt::Key_Tab);
                EXPECT_FALSE(left->hasFocus());
            }
            const QDate expected = r.expected.value_or(held);
            EXPECT_EQ(picker->GetDate(), QDateTime(expected, QTime(0, 0)));
            if (r.expected) {
                EXPECT_TRUE(prompts->messages().empty()) << prompts->lastText().toStdString();
            } else {
                ASSERT_EQ(prompts->messages().size(), 1u);
                EXPECT_EQ(prompts->messages()[0].text, notADateText(QStringLiteral("تاريخ الاستحقاق"), text.trimmed(), hijriMode));
                EXPECT_EQ(prompts->messages()[0].caption, QStringLiteral("شيك جديد"));
            }
            // The editors show the date held: day, month, year.
            if (hijriMode) {
                quint16 y, m, d;
                ToHijri(expected, y, m, d);
                EXPECT_EQ(picker->DayEdit->text(), QString::number(d));
                EXPECT_EQ(picker->MonthCombo->currentIndex(), m - 1);
                EXPECT_EQ(picker->YearEdit->text(), QString::number(y));
            } else {
                EXPECT_EQ(picker->DateEdit->text(), expected.toString(QStringLiteral("dd/MM/yyyy")));
            }
        }
    }
}

// A refused text brings back the date held before the typing began, not a
// date the typing passed through on the way ("3" of "31", "31/03/2027" of
// "31/03/20271"); the year editor refuses what is no year the same way.
TEST_F(TypedDateTest, ARefusalKeepsTheDateHeldBeforeTheTyping)
{
    ScopedScriptedPrompts prompts;
    picker->SetDate(QDate(2010, 6, 15));
    picker->SetCalenderType(ctGregorianCalen);
    typeIntoDateEditor(picker->DateEdit, QStringLiteral("31/03/20271"));
    QTest::keyClick(picker->DateEdit, Qt::Key_Return);
    EXPECT_EQ(picker->GetDate(), midnight(2010, 6, 15));
    EXPECT_EQ(prompts->messages().size(), 1u);

    picker->SetCalenderType(ctHejriCalen);
    quint16 y, m, d;
    ToHijri(QDate(2010, 6, 15), y, m, d);
    for (QWidget* edit : {static_cast<QWidget*>(picker->DayEdit), static_cast<QWidget*>(picker->YearEdit)}) {
        prompts->clear();
        typeIntoDateEditor(edit, edit == picker->DayEdit ? QStringLiteral("31") : QStringLiteral("12001"));
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(picker->GetDate(), midnight(2010, 6, 15));
        EXPECT_EQ(picker->DayEdit->value(), d);
        EXPECT_EQ(picker->YearEdit->value(), y);
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_TRUE(prompts->messages()[0].text.contains(QStringLiteral("تاريخ الاستحقاق")));
    }

    // The user turns to another window half-way: no message over it, and
    // the day typed on the way ("3" of "31") is not kept.
    prompts->clear();
    typeIntoDateEditor(picker->DayEdit, QStringLiteral("31"));
    ASSERT_EQ(picker->DayEdit->value(), 3);
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    EXPECT_FALSE(picker->DayEdit->hasFocus());
    EXPECT_EQ(picker->GetDate(), midnight(2010, 6, 15));
    EXPECT_TRUE(prompts->messages().empty());
}

// The arrow keys step the part of the date the cursor stands in.
TEST_F(TypedDateTest, ArrowKeysStepThePartUnderTheCursor)
{
    ScopedScriptedPrompts prompts;
    picker->SetCalenderType(ctGregorianCalen);
    picker->SetDate(QDate(2027, 3, 5));
    typeIntoDateEditor(picker->DateEdit, QStringLiteral("7/3/2027"));
    QTest::keyClick(picker->DateEdit, Qt::Key_End);
    QTest::keyClick(picker->DateEdit, Qt::Key_Up);
    EXPECT_EQ(picker->GetDate(), midnight(2028, 3, 7));
    EXPECT_EQ(picker->DateEdit->text(), QStringLiteral("07/03/2028"));
    QTest::keyClick(picker->DateEdit, Qt::Key_Home);
    QTest::keyClick(picker->DateEdit, Qt::Key_Down);
    EXPECT_EQ(picker->GetDate(), midnight(2028, 3, 6));
    // A text that is no date is not stepped; Enter refuses it.
    typeIntoDateEditor(picker->DateEdit, QStringLiteral("7/3/"));
    QTest::keyClick(picker->DateEdit, Qt::Key_Up);
    EXPECT_EQ(picker->GetDate(), midnight(2028, 3, 6));
    EXPECT_TRUE(prompts->messages().empty());
    QTest::keyClick(picker->DateEdit, Qt::Key_Return);
    EXPECT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(picker->GetDate(), midnight(2028, 3, 6));
}

// A whole Hijri date typed into the day editor shows whole while it is
// typed, the editor growing over the month list; once the date is read the
// editor is back in its place and shows the day.
TEST_F(TypedDateTest, AWholeHijriDateTypedIntoTheDayShowsWhole)
{
    ScopedScriptedPrompts prompts;
    picker->SetCalenderType(ctHejriCalen);
    auto* line = picker->DayEdit->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    for (const char* typed : {"15/9/1448", "٢٩-١٢-١٤٤٧"}) {
        SCOPED_TRACE(typed);
        typeIntoDateEditor(picker->DayEdit, QString::fromUtf8(typed));
        ASSERT_EQ(line->text(), QString::fromUtf8(typed));
        // What the editor draws is all that was typed, within the picker.
        const QString drawn = drawnText(picker->DayEdit).remove(QLatin1Char(' '));
        if (line->text().at(0).unicode() < 128) {
            EXPECT_EQ(drawn.toStdString(), typed);
        }
        EXPECT_GE(line->width(), line->fontMetrics().horizontalAdvance(line->text())) << drawn.toStdString();
        EXPECT_LE(picker->DayEdit->geometry().right(), picker->width() - 1);
        QTest::keyClick(picker->DayEdit, Qt::Key_Return);
        EXPECT_EQ(picker->DayEdit->geometry(), QRect(0, 1, 45, 28));
        EXPECT_TRUE(fieldShowsWhole(line));
    }
    EXPECT_EQ(picker->GetDate().date(), calendarDay(true, 1447, 12, 29));
    EXPECT_TRUE(prompts->messages().empty()) << prompts->lastText().toStdString();
}
