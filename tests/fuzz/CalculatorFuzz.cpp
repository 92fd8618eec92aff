// Amount expressions: the evaluator never throws, gives a finite value, lets
// no stray character through, and agrees with the operand and operator
// readers that callers use on their own.
#include "Calculator.h"
#include "NumberText.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void check(bool ok, const char* what, const QString& text)
{
    if (!ok) {
        std::fprintf(stderr, "%s: \"%s\"\n", what, text.toUtf8().constData());
        std::abort();
    }
}

bool isOperator(QChar c)
{
    return c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('*') || c == QLatin1Char('/');
}

bool isExpressionChar(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || isOperator(c);
}

// The same expression worked out through GetOperand and GetOperator: "*" and
// "/" first, then "+" and "-", each from left to right; 0 when an operand
// does not read or the result is not finite.
double reference(const QString& s, int operands)
{
    std::vector<double> terms;
    std::vector<QChar> addOps;
    try {
        double term = GetOperand(s, 1);
        for (int k = 1; k < operands; ++k) {
            const QChar op = GetOperator(s, k);
            const double next = GetOperand(s, k + 1);
            if (op == QLatin1Char('*') || op == QLatin1Char('/')) {
                term = ApplyOperator(op, term, next);
            } else {
                terms.push_back(term);
                addOps.push_back(op);
                term = next;
            }
        }
        terms.push_back(term);
    } catch (const EConvertError&) {
        return 0;
    }
    double result = terms[0];
    for (size_t k = 0; k < addOps.size(); ++k)
        result = ApplyOperator(addOps[k], result, terms[k + 1]);
    return std::isfinite(result) ? result : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const double value = EvaluateExpression(text);
    check(std::isfinite(value), "a value that is not finite", text);
    double tried = 0;
    if (TryEvaluateExpression(text, tried))
        check(tried == value, "the two readings differ", text);
    else
        check(value == 0, "a text that is no expression did not read as 0", text);
    double amount = 0;
    switch (ReadAmountText(text, amount)) {
    case AmountTextKind::Valid:
        check(std::isfinite(amount) && amount >= 0, "a valid amount below 0", text);
        break;
    case AmountTextKind::Negative:
        check(std::isfinite(amount) && amount < 0, "a negative amount not below 0", text);
        break;
    case AmountTextKind::Invalid:
        break;
    }

    QString bare = text;
    bare.remove(QLatin1Char(','));
    const int operands = CountOperands(bare);
    check(operands == CountOperands(text), "commas counted as operators", text);
    if (operands == 0) {
        for (QChar c : bare)
            check(!isOperator(c), "an operator that was not counted", text);
        return 0;
    }
    check(!GetOperator(bare, operands - 1).isNull() && GetOperator(bare, operands).isNull(),
          "operators and operands disagree", text);

    const bool clean = std::all_of(bare.cbegin(), bare.cend(), isExpressionChar);
    if (!clean) {
        check(value == 0, "a stray character was let through", text);
        return 0;
    }
    // The reference walks the text once per operand: keep it short.
    if (operands <= 64)
        check(value == reference(bare, operands), "differs from the operand readers", text);
    return 0;
}
