/*
 * Checks how typed number text is turned into values, from whole expressions down to the single
 * operands, operators and conversions beneath them. Expected results sit in tables beside their
 * input, so a new case is one more row. Failure is reported in different ways: EvaluateExpression
 * gives 0, the operand and conversion functions throw EConvertError, and the amount reader returns
 * a kind, which lets a caller tell a bad text from a real 0.
 */
#include "Calculator.h"
#include "NumberText.h"

#include <gtest/gtest.h>

TEST(CalculatorTest, EvaluateExpression)
{
    // Equal operators work from left to right: 100/4/5 is 25/5 = 5, where 4/5 first would give
    // 125. The longest row runs 10/4 = 2.5, 2.5*2 = 5, 1-5 = -4, -4+0.5 = -3.5.
    const std::pair<const char*, double> cases[] = {
        {"1,200+350", 1550},
        {"12.5*4", 50},
        {"2*3*4", 24},
        {"100/4/5", 5},
        {"8/2/2", 2},
        {"7-2*3", 1},
        {"2+3*4", 14},
        {"10-4-3", 3},
        {"2*3+4*5", 26},
        {"1-10/4*2+0.5", -3.5},
        {"1,000,000*2", 2000000},
        {"42", 42},
        {" 42 ", 42},
        {"1,234.5", 1234.5},
        {"0.1+0.2", 0.1 + 0.2},
        // invalid texts give 0
        {"5/0", 0},
        {"0/0", 0},
        {"3+5/0", 0},
        {"-5+3", 0},
        {"5+", 0},
        {"5++3", 0},
        {"5 + 3", 0},
        {"5+3a", 0},
        {"a5+3", 0},
        {"1.2.3+1", 0},
        {".+1", 0},
        {"1e3+1", 0},
        {"abc", 0},
        {"", 0},
        {"+", 0},
        {"(1+2)", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(EvaluateExpression(QString::fromLatin1(text)), value) << text;

    // An overflow anywhere gives 0 as well.
    const QString huge = QString(300, QLatin1Char('9'));
    // Both factors, near 1e300, still fit a double; their product, near 1e600, does not.
    EXPECT_EQ(EvaluateExpression(huge + QStringLiteral("*") + huge), 0);
    // Here the 400-digit operand is itself beyond a double's limit of about 1.8e308.
    EXPECT_EQ(EvaluateExpression(QString(400, QLatin1Char('9')) + QStringLiteral("+1")), 0);
}

TEST(CalculatorTest, OperandsAndOperators)
{
    // A text without an operator counts 0 operands, not 1. Otherwise the count is the operators
    // plus one, so a lone "-" counts 2 although both sides are empty.
    EXPECT_EQ(CountOperands(QStringLiteral("12")), 0);
    EXPECT_EQ(CountOperands(QStringLiteral("12+3")), 2);
    EXPECT_EQ(CountOperands(QStringLiteral("1+2*3")), 3);
    EXPECT_EQ(CountOperands(QStringLiteral("-")), 2);
    EXPECT_EQ(CountOperands(QString()), 0);

    // Positions start at 1; position 0 or one past the last operator gives a null QChar.
    EXPECT_EQ(GetOperator(QStringLiteral("1+2*3"), 1), QLatin1Char('+'));
    EXPECT_EQ(GetOperator(QStringLiteral("1+2*3"), 2), QLatin1Char('*'));
    EXPECT_EQ(GetOperator(QStringLiteral("1+2*3"), 3), QChar(0));
    EXPECT_EQ(GetOperator(QStringLiteral("1+2*3"), 0), QChar(0));

    EXPECT_DOUBLE_EQ(GetOperand(QStringLiteral("12+3.5*4"), 1), 12);
    EXPECT_DOUBLE_EQ(GetOperand(QStringLiteral("12+3.5*4"), 2), 3.5);
    EXPECT_DOUBLE_EQ(GetOperand(QStringLiteral("12+3.5*4"), 3), 4);
    // Each run ends at, and consumes, the first other character.
    EXPECT_DOUBLE_EQ(GetOperand(QStringLiteral("5 + 3"), 1), 5);
    // The space ends run 1, so run 2 is the empty text before the plus, which is no number. The
    // "3" is therefore run 4.
    EXPECT_THROW(GetOperand(QStringLiteral("5 + 3"), 2), EConvertError);
    EXPECT_DOUBLE_EQ(GetOperand(QStringLiteral("5 + 3"), 4), 3);
    EXPECT_THROW(GetOperand(QStringLiteral("12+3"), 3), EConvertError);
    EXPECT_THROW(GetOperand(QStringLiteral("1.2.3+1"), 1), EConvertError);

    EXPECT_EQ(ApplyOperator(QLatin1Char('+'), 6, 3), 9);
    EXPECT_EQ(ApplyOperator(QLatin1Char('-'), 6, 3), 3);
    EXPECT_EQ(ApplyOperator(QLatin1Char('*'), 6, 3), 18);
    EXPECT_EQ(ApplyOperator(QLatin1Char('/'), 6, 3), 2);
    EXPECT_EQ(ApplyOperator(QLatin1Char('x'), 6, 3), 0);
    EXPECT_EQ(ApplyOperator(QChar(0), 6, 3), 0);
}

TEST(CalculatorTest, NumberTextConversions)
{
    const std::pair<const char*, double> good[] = {
        {"0", 0}, {"-1.5", -1.5}, {"+2", 2}, {" 3 ", 3}, {".5", 0.5}, {"5.", 5}, {"1e3", 1000}, {"2.5E-2", 0.025},
    };
    for (const auto& [text, value] : good)
        EXPECT_DOUBLE_EQ(StrToFloat(QString::fromLatin1(text)), value) << text;
    // Text that C's strtod would take, such as "0x10", "inf" and "NaN", must be refused, and so
    // must 1e400, which is out of range.
    for (const char* text : {"", " ", ".", "-", "1,5", "1 5", "1e", "e3", "0x10", "inf", "NaN", "1e400", "1.2.3"})
        EXPECT_THROW(StrToFloat(QString::fromLatin1(text)), EConvertError) << text;

    EXPECT_EQ(StrToInt(QStringLiteral(" -42 ")), -42);
    EXPECT_EQ(StrToInt(QStringLiteral("2147483647")), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so the negated literal
    // would have a wider type.
    EXPECT_EQ(StrToInt(QStringLiteral("-2147483648")), -2147483647 - 1);
    for (const char* text : {"", "+", "2147483648", "1.0", "1e2", "12a"})
        EXPECT_THROW(StrToInt(QString::fromLatin1(text)), EConvertError) << text;

    // The float text that replaces an evaluated amount field.
    const std::pair<double, const char*> texts[] = {
        {1550, "1550"}, {0, "0"}, {-3.5, "-3.5"}, {0.1 + 0.2, "0.3"}, {1e20, "1E20"}, {1.5e-6, "1.5E-6"}, {0.0001, "0.0001"},
    };
    // The sum 0.1 + 0.2 is slightly above 0.3 in binary, so the text must be rounded to come out
    // as "0.3".
    for (const auto& [value, text] : texts)
        EXPECT_EQ(FloatToStr(value), QString::fromLatin1(text)) << value;
}

// An amount typed into an entry dialog keeps its meaning: a sign is a sign,
// and a text that is no amount says so instead of reading as 0.
TEST(CalculatorTest, AmountTextsOfTheEntryDialogs)
{
    struct Case { QString text; AmountTextKind kind; double value; };
    // Unlike EvaluateExpression, this reader takes a leading sign and refuses a thousands comma.
    // The kind follows the result, not the first character: "-50+100" is Valid, "3-10" is
    // Negative.
    const Case cases[] = {
        {QStringLiteral("1250"), AmountTextKind::Valid, 1250},
        {QStringLiteral(" ١٢٥٠.٥ "), AmountTextKind::Valid, 1250.5},
        {QStringLiteral("٥٠٠+٢٥٠"), AmountTextKind::Valid, 750},
        {QStringLiteral("0"), AmountTextKind::Valid, 0},
        {QStringLiteral("-50+100"), AmountTextKind::Valid, 50},
        {QStringLiteral("-50"), AmountTextKind::Negative, -50},
        {QStringLiteral("-2*3"), AmountTextKind::Negative, -6},
        {QStringLiteral("3-10"), AmountTextKind::Negative, -7},
        {QStringLiteral("abc"), AmountTextKind::Invalid, 0},
        {QStringLiteral("12..5"), AmountTextKind::Invalid, 0},
        {QStringLiteral("1,000"), AmountTextKind::Invalid, 0},
        {QStringLiteral(""), AmountTextKind::Invalid, 0},
        {QStringLiteral("5/0"), AmountTextKind::Invalid, 0},
        {QStringLiteral("5+"), AmountTextKind::Invalid, 0},
        {QStringLiteral("--5"), AmountTextKind::Invalid, 0},
    };
    for (const Case& c : cases) {
        double value = 0;
        EXPECT_EQ(ReadAmountText(c.text, value), c.kind) << c.text.toStdString();
        EXPECT_DOUBLE_EQ(value, c.value) << c.text.toStdString();
    }
    // Starts at 7, not 0, to show that a failed call leaves the output as it was.
    double untouched = 7;
    EXPECT_FALSE(TryEvaluateExpression(QStringLiteral("5+x"), untouched));
    EXPECT_EQ(untouched, 7);
    EXPECT_EQ(EvaluateExpression(QStringLiteral("5+x")), 0);
}
