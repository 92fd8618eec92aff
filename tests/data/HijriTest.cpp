/*
 * Checks the conversion between Gregorian dates and Hijri year, month and day both ways, on known
 * dates and over a run of consecutive days, together with month lengths, month ends and the
 * reading of Hijri text. The tests mostly go through hijri(), which gathers the three
 * out-parameters into one value that can be compared and printed. The test that switches the
 * global format options to Hijri works from a saved copy and writes it back at its end.
 */
#include "FormatOptions.h"
#include "Formatting.h"
#include "Hijri.h"
#include "NumberText.h"

#include <gtest/gtest.h>

namespace {

struct HijriDay {
    int year, month, day;
    bool operator==(const HijriDay&) const = default;
};

HijriDay hijri(const QDate& date)
{
    quint16 y = 0, m = 0, d = 0;
    GregorianToHijri(date, y, m, d);
    return {y, m, d};
}

// Prints a day year first, as 1441-5-5, the reverse of the day-first text that StrToHijriDate
// reads.
std::ostream& operator<<(std::ostream& os, const HijriDay& h)
{
    return os << h.year << '-' << h.month << '-' << h.day;
}

// Compared whole with the message of the EConvertError, so a rewording in the parser has to be
// repeated here.
const QString UnknownSeparator = QStringLiteral("فاصلة التاريخ الهجري غير معروفة");

} // namespace

TEST(HijriTest, EpochIsTheSeventeenthOfJuly622PlusAHalf)
{
    EXPECT_EQ(DateToDayNumber(QDate(1899, 12, 30)), 0);
    EXPECT_EQ(DateToDayNumber(QDate(2020, 1, 1)), 43831);
    EXPECT_EQ(DayNumberToDate(43831), QDate(2020, 1, 1));
    EXPECT_DOUBLE_EQ(HijriEpoch, double(DateToDayNumber(QDate(622, 7, 17))) + 0.5);
}

TEST(HijriTest, GregorianToHijriKnownDays)
{
    const std::pair<QDate, HijriDay> cases[] = {
        {QDate(1899, 12, 30), {1317, 8, 27}},
        {QDate(2020, 1, 1), {1441, 5, 5}},
        {QDate(2020, 1, 2), {1441, 5, 6}},
        {QDate(2000, 1, 1), {1420, 9, 24}},
    };
    for (const auto& [date, expected] : cases)
        EXPECT_EQ(hijri(date), expected) << date.toString(Qt::ISODate).toStdString();

    quint16 y = 0, m = 0, d = 0;
    ToHijri(QDate(2020, 1, 1), y, m, d);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((HijriDay{y, m, d}), (HijriDay{1441, 5, 5}));
}

TEST(HijriTest, EveryDayOf2000To2030RoundTripsAndFollowsTheDayBefore)
{
    // Starting from the day before the range lets the first pass of the loop check its step as
    // well.
    HijriDay prev = hijri(QDate(1999, 12, 31));
    for (QDate d(2000, 1, 1); d <= QDate(2030, 12, 31); d = d.addDays(1)) {
        const HijriDay h = hijri(d);
        ASSERT_EQ(FromHijri(h.year, h.month, h.day), d) << h;
        ASSERT_TRUE(h.month >= 1 && h.month <= 12 && h.day >= 1 && h.day <= HijriDaysInMonth(h.year, h.month)) << h;
        const bool nextDay = h.year == prev.year && h.month == prev.month && h.day == prev.day + 1;
        const bool nextMonth = h.day == 1
            && ((h.year == prev.year && h.month == prev.month + 1)
                || (h.year == prev.year + 1 && h.month == 1 && prev.month == 12));
        ASSERT_TRUE(nextDay || nextMonth) << prev << " then " << h;
        // A first of the month alone would not show days dropped before it: the previous day must
        // also have been the last of its month, 29 or 30.
        if (nextMonth) {
            ASSERT_EQ(prev.day, HijriDaysInMonth(prev.year, prev.month)) << prev;
        }
        prev = h;
    }
}

TEST(HijriTest, MonthLengthsAndMonthEnd)
{
    // Odd months have 29 days in this year and even ones 30, which makes 6 × 29 + 6 × 30 = 354
    // days.
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(HijriDaysInMonth(1441, m), m % 2 ? 29 : 30) << m;

    // 5-5-1441 lies in a month of 29 days: its end is 29-5-1441, and the day
    // after is the first of the next month.
    const QDate end = EndOfHijriMonth(QDate(2020, 1, 1));
    EXPECT_EQ(end, FromHijri(1441, 5, 29));
    EXPECT_EQ(hijri(end), (HijriDay{1441, 5, 29}));
    EXPECT_EQ(hijri(end.addDays(1)), (HijriDay{1441, 6, 1}));
    EXPECT_EQ(EndOfHijriMonth(end), end);
}

TEST(HijriTest, StrToHijriDateReadsWhatTheHijriSettingWrites)
{
    for (const char* text : {"5-5-1441", "5/5/1441", "5 . 5 . 1441", " 05-05-1441 ", "5-5-+1441"})
        EXPECT_EQ(StrToHijriDate(QString::fromLatin1(text)), QDate(2020, 1, 1)) << text;

    const FormatOptions saved = CurrentFormatOptions();
    SetHijriMode(true);
    for (QDate d(2019, 1, 1); d <= QDate(2021, 12, 31); d = d.addDays(1))
        ASSERT_EQ(StrToHijriDate(FormatDate(d)), d) << FormatDate(d).toStdString();
    CurrentFormatOptions() = saved;
}

TEST(HijriTest, StrToHijriDateRejectsBadText)
{
    try {
        StrToHijriDate(QStringLiteral("5_5_1441"));
        FAIL() << "no error for a text without a separator";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), UnknownSeparator);
    }
    EXPECT_THROW(StrToHijriDate(QString()), EConvertError);
    // "-" wins over "/": the day part is then "5/5".
    for (const char* text : {"5/5-1441", "5-x-1441", "5-5", "5-5-", "-5-1441", "5-5-1441-1", "5.5.14.41", "5-5-99999999999"})
        EXPECT_THROW(StrToHijriDate(QString::fromLatin1(text)), EConvertError) << text;
}
