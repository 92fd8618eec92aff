/*
 * Compares numbers, dates and small pieces of text with the exact strings the formatting functions
 * give, and reads typed amounts back into doubles. The functions take the value but not the
 * settings: precision, display of zeros and calendar sit in shared state that the Set functions
 * change. A setting therefore holds for the checks after it until the next call, and the order of
 * lines within a test matters. Most tests run a table of inputs and expected texts through one
 * function, often once for each setting.
 */
#include "FormatOptions.h"
#include "Formatting.h"
#include "NumberText.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// The spaces belong to the expected text: Debit has one in front, Credit one on each side. A
// credit amount therefore ends in a space.
const QString Debit = QStringLiteral(" مدين");
const QString Credit = QStringLiteral(" دائن ");

// Every test starts from the options a fresh program has and leaves them so;
// a German default locale makes any use of the user's locale show.
class FormattingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // CurrentFormatOptions() gives access to the shared object itself, so the copy must be
        // taken before the next line overwrites it.
        saved = CurrentFormatOptions();
        CurrentFormatOptions() = FormatOptions();
        // German writes 1234.5 as 1.234,5, so point and comma would change places in the results.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override
    {
        CurrentFormatOptions() = saved;
        QLocale::setDefault(QLocale::c());
    }

    FormatOptions saved;
};

// Time parts left out are zero, so at(2020, 1, 1) is midnight, in local time.
QDateTime at(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, n, s));
}

} // namespace

TEST_F(FormattingTest, ArabicDigitsToLatinConvertsOnlyArabicIndicDigits)
{
    // one, two, three, point, five, zero
    EXPECT_EQ(ArabicDigitsToLatin(QString::fromUtf8("\u0661\u0662\u0663.\u0665\u0660")), QStringLiteral("123.50"));
    EXPECT_EQ(ArabicDigitsToLatin(QString::fromUtf8("\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669")),
              QStringLiteral("0123456789"));
    // Latin text, Arabic letters, Extended Arabic-Indic digits and characters
    // outside the basic plane pass unchanged and in order.
    const QString mixed = QString::fromUtf8("ab 12 \u0645\u062F\u06F1\u06F2 \U0001F600\u0669");
    // \U takes exactly eight hex digits, so the 9 after 1F600 is a character of its own: the
    // converted U+0669. The emoji before it fills two UTF-16 units in a QString, and both must
    // come through.
    EXPECT_EQ(ArabicDigitsToLatin(mixed), QString::fromUtf8("ab 12 \u0645\u062F\u06F1\u06F2 \U0001F6009"));
    EXPECT_EQ(ArabicDigitsToLatin(QString()), QString());
}

TEST_F(FormattingTest, IsNumberAndParseAmount)
{
    struct Case {
        const char* text;
        bool isNumber;
        bool parses;
        // Compared only where parses is true; the rows that throw carry a 0 that is not looked at.
        double value;
    };
    // Neither result follows from the other. In these rows IsNumber accepts digits and points in
    // any arrangement, so "1.2.3" and "." pass, but no sign, space or comma. ParseAmount drops
    // commas and spaces first, so " 1 234.5 " is read as 1234.5, and ",," comes down to empty
    // text, which counts as 0.
    const Case cases[] = {
        {"", false, true, 0},
        {"\u0661\u0662", true, false, 0},          // Arabic-Indic digits: a number, but not parsed as they are
        {"\u0661\u0662.\u0665", true, false, 0},
        {"\u06F1\u06F2", false, false, 0},        // other digit sets are no digits
        {"12a", false, false, 0},
        {"-1", false, true, -1},
        {".", true, false, 0},
        {"1.2.3", true, false, 0},
        {"1,000", false, true, 1000},
        {"1,234 ", false, true, 1234},
        {" 1 234.5 ", false, true, 1234.5},
        {"12\u06325", false, true, 125},           // the letter zain is dropped
        {"1,234,567.25", false, true, 1234567.25},
        {",,", false, true, 0},
        {"0.5", true, true, 0.5},
        {"abc", false, false, 0},
        {"1.5.", true, false, 0},
        {"1;5", false, false, 0},
        {"inf", false, false, 0},
        {"nan", false, false, 0},
        {"1e999", false, false, 0},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // All rows share the same checks below, so the row's text is added to a failure message to
        // tell which one failed.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsNumber(text), c.isNumber);
        if (c.parses) {
            EXPECT_DOUBLE_EQ(ParseAmount(text), c.value);
        } else {
            // Infinity, NaN and overflow must throw too instead of coming back as a double: 1e999
            // lies far beyond the largest double, about 1.8e308.
            EXPECT_THROW(ParseAmount(text), EConvertError);
        }
    }
    // Converting the digits first is what the entry forms do.
    EXPECT_DOUBLE_EQ(ParseAmount(ArabicDigitsToLatin(QString::fromUtf8("\u0661,\u0662\u0663\u0664.\u0665"))), 1234.5);
}

TEST_F(FormattingTest, FormatAmountWithPrecisionTwo)
{
    SetAmountPrecision(QStringLiteral("2"));
    // Whole amounts show the decimals unless the settings turn that off.
    EXPECT_EQ(FormatAmount(1234), QStringLiteral("1,234.00"));
    EXPECT_EQ(FormatAmount(400), QStringLiteral("400.00"));
    // From here whole amounts lose their decimals and are padded on the left to three characters,
    // the sign included: 7 gets two spaces, -5 gets one and 100 none.
    SetAlwaysDisplayZero(false);
    // Whether an amount is whole is decided before rounding: 999.999 rounds to 1,000.00 and keeps
    // its decimals, while 1234 has none. Likewise -0.001 gives 0.00, not a padded 0, and loses its
    // minus sign because nothing but zeros is left.
    const std::pair<double, const char*> whole[] = {
        {1234, "1,234"},
        {1234.5, "1,234.50"},
        {7, "  7"},
        {0, "  0"},
        {12, " 12"},
        {100, "100"},
        {-5, " -5"},
        {-1234.5, "-1,234.50"},
        {1234567.891, "1,234,567.89"},
        {999.999, "1,000.00"},
        {0.5, "0.50"},
        {-0.001, "0.00"},
        {1e15, "1,000,000,000,000,000"},
    };
    for (const auto& [value, text] : whole)
        EXPECT_EQ(FormatAmount(value), QString::fromLatin1(text)) << value;
    EXPECT_EQ(FormatValue(1234.5), FormatAmount(1234.5));

    SetAlwaysDisplayZero(true);
    const std::pair<double, const char*> always[] = {
        {7, "7.00"},
        {0, "0.00"},
        {1234, "1,234.00"},
        {-20, "-20.00"},
    };
    for (const auto& [value, text] : always)
        EXPECT_EQ(FormatAmount(value), QString::fromLatin1(text)) << value;
}

TEST_F(FormattingTest, PrecisionTextIsClampedAndNeverUsedAsAFormat)
{
    // Whole numbers are brought into the range 0 to 6, so 7 gives 6 and -3 gives 0; text that is
    // no number gives 2. The last row has too many digits for an int and also gives 2, not the
    // upper limit.
    const std::pair<const char*, int> cases[] = {
        {"2", 2}, {"0", 0}, {"6", 6}, {" 4 ", 4}, {"7", 6}, {"99", 6}, {"-3", 0},
        {"", 2}, {"abc", 2}, {"2.5", 2}, {"%s", 2}, {"2%n", 2}, {"99999999999999999999999", 2},
    };
    for (const auto& [text, decimals] : cases)
        EXPECT_EQ(ParsePrecision(QString::fromLatin1(text)), decimals) << text;

    // The stored precision is what the amounts show.
    const double v = 1234.5678;
    SetAmountPrecision(QStringLiteral("99"));
    EXPECT_EQ(FormatAmount(v), QStringLiteral("1,234.567800"));
    SetAmountPrecision(QStringLiteral("-3"));
    EXPECT_EQ(FormatAmount(v), QStringLiteral("1,235"));
    // In a printf format, %s and %n would read and write through arguments that were never passed.
    // Here the text must end up as the fallback of two decimals.
    SetAmountPrecision(QStringLiteral("%s%s%n"));
    EXPECT_EQ(FormatAmount(v), QStringLiteral("1,234.57"));
    SetAmountPrecision(QStringLiteral("3"));
    EXPECT_EQ(FormatAmount(v), QStringLiteral("1,234.568"));
    EXPECT_EQ(CurrentFormatOptions().AmountDecimals, 3);
}

TEST_F(FormattingTest, FormatDebitCreditAddsTheSideWord)
{
    SetAmountPrecision(QStringLiteral("2"));
    // The sign picks the word and is then dropped from the number: below zero is Credit, above
    // zero is Debit, and zero gets no word.
    EXPECT_EQ(FormatDebitCredit(-50), QStringLiteral("50.00") + Credit);
    SetAlwaysDisplayZero(false);
    EXPECT_EQ(FormatDebitCredit(-50), FormatAmount(50) + Credit);
    // The padding of FormatAmount stays in front, so the result is a space, 50 and then Credit
    // with its own spaces.
    EXPECT_EQ(FormatDebitCredit(-50), QStringLiteral(" 50") + Credit);
    EXPECT_EQ(FormatDebitCredit(1234.5), QStringLiteral("1,234.50") + Debit);
    EXPECT_EQ(FormatDebitCredit(0), FormatAmount(0));
    EXPECT_EQ(FormatDebitCredit(0), QStringLiteral("  0"));
    EXPECT_EQ(FormatDebitCredit(-0.25), QStringLiteral("0.25") + Credit);
}

TEST_F(FormattingTest, QuantitiesShowTheDecimalsTheyHaveWhateverTheAmountSettings)
{
    for (bool always : {true, false}) {
        SetAlwaysDisplayZero(always);
        SetAmountPrecision(QStringLiteral("2"));
        // Quantities are rounded to six decimals and trailing zeros are cut. double(1.45f) is
        // about 1.4500000477, which becomes 1.450000 and then 1.45; -0.0000001 rounds to zero and
        // must not show as -0.
        const std::pair<double, const char*> cases[] = {
            {43, "43"}, {0, "0"}, {2.5, "2.5"}, {0.125, "0.125"}, {1000000, "1,000,000"}, {-1234.5, "-1,234.5"},
            {1.0 / 3, "0.333333"}, {0.0000001, "0"}, {-0.0000001, "0"}, {double(1.45f), "1.45"}, {16.5, "16.5"},
        };
        for (const auto& [value, text] : cases)
            EXPECT_EQ(FormatQuantity(value), QString::fromLatin1(text)) << value;
    }
    // Percentages have one decimal even for whole values, although the loop above ends with the
    // display of zeros turned off. 7.25 is exact in binary, so 7.3 shows that a half is rounded up
    // and not to the even digit; double(1.45f) lies just above 1.45 and gives 1.5.
    const std::pair<double, const char*> rates[] = {
        {16, "16.0 %"}, {0, "0.0 %"}, {double(1.45f), "1.5 %"}, {12.345678, "12.3 %"}, {16.5, "16.5 %"},
        {7.25, "7.3 %"}, {-0.04, "0.0 %"}, {1500, "1,500.0 %"}};
    for (const auto& [value, text] : rates)
        EXPECT_EQ(FormatPercent(value), QString::fromLatin1(text)) << value;
}

TEST_F(FormattingTest, DatesInTheGregorianSetting)
{
    // An m right after an hour means minutes, elsewhere the month, so "hh:mm dd.mm" gives 05:06
    // and then 04.03; n is minutes in either place. Upper and lower case count the same, a single
    // letter writes no leading zero, yyy gives four digits, and quoted text is copied without its
    // quotes.
    const std::tuple<const char*, QDateTime, const char*> cases[] = {
        {"yyyy-mm-dd", at(2020, 1, 1, 14, 5), "2020-01-01"},
        {"yyyy-mm-dd hh:nn", at(2020, 1, 1, 14, 5), "2020-01-01 14:05"},
        {"yyyy-mm", at(2020, 1, 1), "2020-01"},
        {"yyy_mm_dd_HH", at(2021, 11, 30, 9), "2021_11_30_09"},
        {"d/m/yy h:n:s", at(2020, 3, 4, 5, 6, 7), "4/3/20 5:6:7"},
        {"hh:mm dd.mm", at(2020, 3, 4, 5, 6), "05:06 04.03"},
        {"'day' dd \"at\" hh", at(2020, 3, 4, 5), "day 04 at 05"},
        {"YYYY-MM-DD", at(2020, 12, 31), "2020-12-31"},
    };
    for (const auto& [fmt, date, text] : cases)
        EXPECT_EQ(FormatDateText(QString::fromLatin1(fmt), date), QString::fromLatin1(text)) << fmt;
    EXPECT_EQ(FormatDate(at(2020, 1, 1, 14, 5)), QStringLiteral("2020-01-01"));
    EXPECT_EQ(FormatDate(QDate(1999, 9, 9)), QStringLiteral("1999-09-09"));
    EXPECT_EQ(FormatDateAndTime(at(2020, 1, 1, 14, 5)), QStringLiteral("2020-01-01 14:05"));
}

// Month and day names come from the program-wide names that the main window
// sets; before that the patterns write numbers.
TEST_F(FormattingTest, MonthAndDayNamesOfTheDatePatterns)
{
    const QDateTime day = at(2024, 3, 1, 9, 7);   // a Friday
    // This and the next check must stay ahead of SetDateNames, as they rely on no names being set.
    EXPECT_EQ(FormatDateTimePattern(QStringLiteral("d mmm yyy"), day), QStringLiteral("1 03 2024"));
    EXPECT_EQ(FormatDateTimePattern(QStringLiteral("ddd"), day), QStringLiteral("01"));

    QStringList months, days;
    for (int m = 1; m <= 12; ++m)
        months << QStringLiteral("M%1").arg(m);
    for (int d = 1; d <= 7; ++d)
        days << QStringLiteral("D%1").arg(d);   // D1 is Sunday
    SetDateNames(months, days, QStringLiteral("dd/mm/yyyy"));
    const std::pair<const char*, const char*> cases[] = {
        {"d mmm yyy", "1 M3 2024"},
        {"mmmm", "M3"},
        {"ddd", "D6"},
        {"dddd d", "D6 1"},
        {"ddddd", "01/03/2024"},
        {"hh:mm", "09:07"},   // minutes after an hour, never a name
        {"mm", "03"},
    };
    for (const auto& [fmt, text] : cases)
        EXPECT_EQ(FormatDateTimePattern(QString::fromLatin1(fmt), day), QString::fromLatin1(text)) << fmt;
    // QDate counts Monday as 1 and Sunday as 7, while the list begins with Sunday. Sunday must
    // wrap round to the first name, and Friday, day 5, takes the sixth, D6.
    EXPECT_EQ(FormatDateTimePattern(QStringLiteral("ddd"), at(2024, 3, 3)), QStringLiteral("D1"));

    // Wrong-sized lists are not taken; a short date pattern naming itself is
    // not taken either.
    SetDateNames({QStringLiteral("x")}, {}, QStringLiteral("ddddd"));
    // The names set earlier do not survive the rejected call: mmm gives 03 and not M3. The short
    // date likewise falls back to year-month-day instead of dd/mm/yyyy. A pattern of ddddd that
    // stood for itself would expand without end.
    EXPECT_EQ(FormatDateTimePattern(QStringLiteral("mmm ddddd"), day), QStringLiteral("03 2024-03-01"));
}

TEST_F(FormattingTest, DatesInTheHijriSetting)
{
    SetHijriMode(true);
    // The Hijri date is written day-month-year without leading zeros, whatever order the pattern
    // asks for.
    EXPECT_EQ(FormatDate(at(2020, 1, 1)), QStringLiteral("5-5-1441"));
    EXPECT_EQ(FormatDate(QDate(2020, 1, 2)), QStringLiteral("6-5-1441"));
    EXPECT_EQ(FormatDateAndTime(at(2020, 1, 1, 14, 5)), QStringLiteral("5-5-1441 14:05"));
    // A pattern without an hour adds nothing; the time part starts at the
    // first h of either case.
    EXPECT_EQ(FormatDateText(QStringLiteral("yyyy-mm"), at(2020, 1, 1, 14, 5)), QStringLiteral("5-5-1441"));
    // Everything before the first h is dropped, so the underscores vanish and HH alone is applied
    // to the time, after one space.
    EXPECT_EQ(FormatDateText(QStringLiteral("yyy_mm_dd_HH"), at(2020, 1, 1, 14, 5)), QStringLiteral("5-5-1441 14"));
    EXPECT_EQ(FormatDateText(QStringLiteral("dd Hh:nn:ss"), at(2020, 1, 1, 8, 5, 9)), QStringLiteral("5-5-1441 08:05:09"));

    SetHijriMode(false);
    EXPECT_EQ(FormatDate(at(2020, 1, 1)), QStringLiteral("2020-01-01"));
}

TEST_F(FormattingTest, SmallTextRoutines)
{
    EXPECT_FALSE(IsDifferentDay(at(2020, 5, 1, 10, 0), at(2020, 5, 1, 23, 59)));
    // One minute apart but across midnight counts as different, while nearly fourteen hours within
    // one day above do not.
    EXPECT_TRUE(IsDifferentDay(at(2020, 5, 1, 23, 59), at(2020, 5, 2, 0, 0)));
    EXPECT_TRUE(IsDifferentDay(at(2020, 5, 1), at(2021, 5, 1)));

    EXPECT_EQ(RemoveTrailingComma(QStringLiteral("1,2,3,")), QStringLiteral("1,2,3"));
    EXPECT_EQ(RemoveTrailingComma(QStringLiteral("1,2")), QStringLiteral("1,2"));
    EXPECT_EQ(RemoveTrailingComma(QString()), QString());
    EXPECT_EQ(RemoveTrailingComma(QStringLiteral(",")), QString());
    EXPECT_EQ(RemoveCommas(QStringLiteral(",1,,2,")), QStringLiteral("12"));

    EXPECT_EQ(GetAttachmentsBaseName(QStringLiteral("/data/acc.fdb")), QStringLiteral("/data/accAttachments"));
    // The dot in the folder name is no file extension, so nothing is cut here; in the next check
    // just the part after the last dot goes and .2020 stays.
    EXPECT_EQ(GetAttachmentsBaseName(QStringLiteral("/data.d/acc")), QStringLiteral("/data.d/accAttachments"));
    EXPECT_EQ(GetAttachmentsBaseName(QStringLiteral("acc.2020.fdb")), QStringLiteral("acc.2020Attachments"));
    EXPECT_EQ(GetPlatformName(), QStringLiteral("Linux64"));
}
