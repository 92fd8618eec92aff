#pragma once

#include <QString>
#include <stdexcept>

// Conversion of typed number text to numbers. Numbers are always read with
// "." as the decimal point, whatever the user's locale.

// A text that is not a number. what() is the UTF-8 form of message().
class EConvertError : public std::runtime_error
{
public:
    explicit EConvertError(const QString& Message)
        : std::runtime_error(Message.toStdString()), m_message(Message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A floating-point number: optional blanks, an optional sign, digits with at
// most one ".", at least one digit, an optional exponent (e or E, optional
// sign, digits), optional blanks. Nothing else: no thousands separators, no
// "inf" or "nan". False when the text is not such a number or its value does
// not fit a double (Value is then left as it was).
bool TryStrToFloat(const QString& S, double& Value);
// The same; throws EConvertError instead of returning false.
double StrToFloat(const QString& S);

// An amount typed in TryStrToFloat's form: its decimal digits rounded half
// away from zero to the smallest unit of the amount precision
// (PostingAmountDecimals), then the nearest double ("2000000000000.005" gives
// 2000000000000.01, never the .00 that the double of the text rounds to). A
// number beyond 64-bit units keeps the double of its text, for the limit to
// refuse. False (Value untouched) as TryStrToFloat.
bool TryStrToAmount(const QString& S, double& Value);
// The same; throws EConvertError instead of returning false.
double StrToAmount(const QString& S);

// A whole decimal number in the range of a 32-bit integer: optional blanks, an
// optional sign, digits, optional blanks. Throws EConvertError otherwise.
int StrToInt(const QString& S);

// What a message that refuses a typed number asks for instead: a plain
// number ("اكتب رقماً بلا فواصل مثل 1250.50").
QString NumberExpectedText();

// The shortest general text of a double with up to 15 significant digits:
// "1550", "0.25", "-3.5"; very large or very small values in exponent form
// ("1E20", "1.5E-6").
QString FloatToStr(double Value);
