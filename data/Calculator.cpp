/*
 * Evaluates typed arithmetic with the four operators and no brackets. TryEvaluateExpression splits
 * the text in one pass, folds "*" and "/" into terms, then combines the terms from left to right;
 * EvaluateExpression wraps it and turns failure into 0. ReadAmountText adds stricter rules for
 * amounts and sorts the result by sign. Both use CountOperands to tell an expression from a single
 * number.
 */
#include "Calculator.h"

#include "Formatting.h"
#include "NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

bool isOperator(QChar c)
{
    return c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('*') || c == QLatin1Char('/');
}

bool isOperandChar(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
}

bool isMultiplicative(QChar c)
{
    return c == QLatin1Char('*') || c == QLatin1Char('/');
}

} // namespace

// Counts operators and adds one, except that text without an operator gives 0, not 1: "1+2" gives
// 2, "12" gives 0. The qMin keeps the added one within int.
int CountOperands(const QString& S)
{
    const auto ops = std::count_if(S.cbegin(), S.cend(), isOperator);
    return ops == 0 ? 0 : int(qMin<qsizetype>(ops, std::numeric_limits<int>::max() - 1)) + 1;
}

// N counts from 1. For "12+3" and N = 2 the first round reads "12" and steps over "+", the second
// reads "3". Past the last operand the run is empty.
double GetOperand(const QString& S, int N)
{
    qsizetype pos = 0;
    QStringView run;
    for (int k = 1; k <= N; ++k) {
        const qsizetype start = pos;
        while (pos < S.size() && isOperandChar(S.at(pos)))
            ++pos;
        run = QStringView(S).mid(start, pos - start);
        if (pos < S.size())
            ++pos;   // the character that ended the run
    }
    return StrToFloat(run.toString());
}

QChar GetOperator(const QString& S, int N)
{
    int k = 0;
    for (QChar c : S) {
        if (isOperator(c) && ++k == N)
            return c;
    }
    return QChar(0);
}

double ApplyOperator(QChar Op, double A, double B)
{
    switch (Op.unicode()) {
    case '+':
        return A + B;
    case '-':
        return A - B;
    case '*':
        return A * B;
    case '/':
        return A / B;
    default:
        return 0;
    }
}

double EvaluateExpression(const QString& S)
{
    double v = 0;
    return TryEvaluateExpression(S, v) ? v : 0;
}

bool TryEvaluateExpression(const QString& S, double& Value)
{
    QString t = S;
    t.remove(QLatin1Char(','));

    if (CountOperands(t) == 0)
        return TryStrToFloat(t.trimmed(), Value);

    // Split into operands and the operators between them in one pass; any
    // other character makes the whole expression invalid.
    std::vector<double> values;
    std::vector<QChar> ops;
    qsizetype start = 0;
    // Goes one step past the end so that the last operand is closed too. This leaves one more
    // value than operators, which the values[k + 1] below depends on.
    for (qsizetype i = 0; i <= t.size(); ++i) {
        if (i < t.size() && isOperandChar(t.at(i)))
            continue;
        if (i < t.size() && !isOperator(t.at(i)))
            return false;
        double v = 0;
        // A sign is not part of an operand here, so "-5" and "2*-3" fail on the empty text beside
        // the minus.
        if (!TryStrToFloat(t.mid(start, i - start), v))
            return false;   // empty or malformed operand
        values.push_back(v);
        if (i < t.size())
            ops.push_back(t.at(i));
        start = i + 1;
    }

    // First pass: chains joined by "*" and "/" become one value each.
    std::vector<double> terms;
    std::vector<QChar> addOps;
    // "2+3*4-6/2" gives the terms 2, 12 and 3 with "+" and "-" between them, and the second pass
    // makes 11.
    double term = values[0];
    for (size_t k = 0; k < ops.size(); ++k) {
        if (isMultiplicative(ops[k])) {
            term = ApplyOperator(ops[k], term, values[k + 1]);
            if (!std::isfinite(term))
                return false;   // division by zero or overflow
        } else {
            terms.push_back(term);
            addOps.push_back(ops[k]);
            term = values[k + 1];
        }
    }
    terms.push_back(term);

    // Second pass: the terms from left to right with "+" and "-".
    double result = terms[0];
    for (size_t k = 0; k < addOps.size(); ++k) {
        result = ApplyOperator(addOps[k], result, terms[k + 1]);
        if (!std::isfinite(result))
            return false;
    }
    Value = result;
    return true;
}

AmountTextKind ReadAmountText(const QString& S, double& Value)
{
    const QString t = ArabicDigitsToLatin(S).trimmed();
    double v = 0;
    // A leading minus counts as an operator, so "-5" takes the second branch and is read as "0-5";
    // likewise "-2*3" becomes "0-2*3", which is -6.
    if (CountOperands(t) == 0) {
        // A plain number: no thousands separator, no sign.
        if (t.contains(QLatin1Char(',')) || !TryStrToAmount(t, v))
            return AmountTextKind::Invalid;
    } else if (!TryEvaluateExpression(t.startsWith(QLatin1Char('-')) ? QLatin1Char('0') + t : t, v)) {
        // A leading minus belongs to the first operand.
        return AmountTextKind::Invalid;
    }
    // Reached only on success, so Value keeps its old content when the text is Invalid.
    Value = v;
    return v < 0 ? AmountTextKind::Negative : AmountTextKind::Valid;
}
