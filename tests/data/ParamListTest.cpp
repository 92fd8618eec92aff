/*
 * Writes lists of name=value entries as one line of comma-separated text, reads such text back,
 * and looks values up by name. The first test goes from entries to text and back again, the second
 * from text to entries, and the third queries lists that were themselves read from text. Each test
 * builds its own lists, so none depends on another having run.
 */
#include "ParamList.h"

#include <gtest/gtest.h>

// GoogleTest picks up this overload when it prints a failed comparison. The added quotes make an
// empty string and blanks at either end visible.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

TEST(ParamList, EntriesAreQuotedExactlyWhenTheyHoldABlankAControlCharacterACommaOrAQuote)
{
    struct Case {
        QString entry;
        QString written;
    };
    // A quote inside an entry forces quoting by itself and is doubled: A=x"y has no blank or
    // comma, yet becomes "A=x""y". An equals sign forces nothing, so A=b=c stays plain.
    const Case cases[] = {
        {QStringLiteral("Tax=5.5"), QStringLiteral("Tax=5.5")},
        {QStringLiteral("Tax="), QStringLiteral("Tax=")},
        {QStringLiteral("NumName=رقم"), QStringLiteral("NumName=رقم")},
        {QStringLiteral("NumName=رقم القيد"), QStringLiteral("\"NumName=رقم القيد\"")},
        {QStringLiteral("A=1,2"), QStringLiteral("\"A=1,2\"")},
        {QStringLiteral("A=say \"hi\""), QStringLiteral("\"A=say \"\"hi\"\"\"")},
        {QStringLiteral("A=x\"y"), QStringLiteral("\"A=x\"\"y\"")},
        {QStringLiteral("A=tab\there"), QStringLiteral("\"A=tab\there\"")},
        {QStringLiteral("A=b=c"), QStringLiteral("A=b=c")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        EXPECT_EQ(ParamList::quoteEntry(c.entry), c.written);

        // Each entry also survives between two plain neighbours.
        ParamList list;
        list.add(QStringLiteral("First=1"));
        list.add(c.entry);
        list.add(QStringLiteral("Last=2"));
        EXPECT_EQ(list.commaText(), QStringLiteral("First=1,") + c.written + QStringLiteral(",Last=2"));
        const ParamList back = ParamList::fromCommaText(list.commaText());
        EXPECT_EQ(back.entries(), list.entries());
    }
}

TEST(ParamList, ReadingSplitsOnCommasAndOnBlanksOutsideQuotes)
{
    struct Case {
        QString text;
        QStringList entries;
    };
    // A null text gives no entries at all, not one empty entry.
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("a=1,b=2"), {QStringLiteral("a=1"), QStringLiteral("b=2")}},
        // An unquoted blank separates entries; blanks around entries go.
        {QStringLiteral("  a=1 b=2 , c=3  "), {QStringLiteral("a=1"), QStringLiteral("b=2"), QStringLiteral("c=3")}},
        {QStringLiteral("NumName=رقم القيد"), {QStringLiteral("NumName=رقم"), QStringLiteral("القيد")}},
        {QStringLiteral("\"a=x, y\",b=2"), {QStringLiteral("a=x, y"), QStringLiteral("b=2")}},
        {QStringLiteral("\"a=\"\"q\"\"\""), {QStringLiteral("a=\"q\"")}},
        // Two commas in a row give an empty entry.
        {QStringLiteral("a=1,,b=2"), {QStringLiteral("a=1"), QString(), QStringLiteral("b=2")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ParamList::fromCommaText(c.text).entries(), c.entries);
    }
}

TEST(ParamList, ValuesByNameIgnoreLetterCaseAndSplitAtTheFirstEqualsSign)
{
    // Two names here differ only in letter case; the lookup returns the first of them, so
    // PRECISION gives 3 and not 9.
    const ParamList list = ParamList::fromCommaText(
        QStringLiteral("Precision=3,precision=9,Formula=a=b,Empty=,\"Label=رقم \"\"أ\"\", ب\""));
    EXPECT_EQ(list.value(QStringLiteral("PRECISION")), QStringLiteral("3"));
    EXPECT_EQ(list.value(QStringLiteral("Formula")), QStringLiteral("a=b"));
    EXPECT_TRUE(list.contains(QStringLiteral("empty")));
    // A null and an empty QString compare equal, so value() cannot tell an empty value from a
    // missing name; contains() can.
    EXPECT_EQ(list.value(QStringLiteral("Empty")), QString());
    EXPECT_EQ(list.value(QStringLiteral("Label")), QStringLiteral("رقم \"أ\", ب"));
    EXPECT_FALSE(list.contains(QStringLiteral("Missing")));
    EXPECT_EQ(list.indexOfName(QStringLiteral("Missing")), -1);
    EXPECT_EQ(list.value(QStringLiteral("Missing")), QString());
    // A name is only the text before "=": an entry without one has no name.
    EXPECT_FALSE(ParamList::fromCommaText(QStringLiteral("Precision")).contains(QStringLiteral("Precision")));
}
