#pragma once

#include <QChar>
#include <QString>

// A small sum typed into an amount field, such as "1200+350*3": operands are
// runs of ASCII digits and points, the operators are "+", "-", "*" and "/";
// "*" and "/" bind tighter than "+" and "-", and each level is worked out
// from left to right. No parentheses, no unary minus, no exponents.

// The value of S (commas are dropped first), or 0 when S is not a valid
// expression: an empty operand (an operator at the start, at the end or two
// in a row), any other character (a blank, a letter), a division by zero or
// an overflow. A text without an operator is read as a plain number (blanks
// around it allowed), 0 when it is not one. Never throws.
double EvaluateExpression(const QString& S);
// The same reading; false (Value untouched) where EvaluateExpression gives 0
// for a text that is no valid expression or number.
bool TryEvaluateExpression(const QString& S, double& Value);

// How an amount typed into an entry dialog reads: a plain decimal number
// (Arabic-Indic digits allowed, no thousands separator; rounded from its
// digits to the smallest unit, as TryStrToAmount) or a sum as above,
// which may start with a minus sign. Value holds the amount unless the text
// is Invalid (no number, a malformed sum, a division by zero, an overflow).
enum class AmountTextKind { Valid, Negative, Invalid };
AmountTextKind ReadAmountText(const QString& S, double& Value);

// The number of operator characters in S plus one, or 0 when S holds none.
int CountOperands(const QString& S);

// The N-th operand of S, counting from 1: the runs of digits and points in
// order, each run ending at (and consuming) the first other character.
// Throws EConvertError (NumberText.h) when that run is empty or not a number.
double GetOperand(const QString& S, int N);

// The N-th operator character of S, or the zero character when S holds fewer.
QChar GetOperator(const QString& S, int N);

// A + B, A - B, A * B or A / B by Op; 0 for any other character. Division by
// zero gives the floating-point infinity or NaN.
double ApplyOperator(QChar Op, double A, double B);
