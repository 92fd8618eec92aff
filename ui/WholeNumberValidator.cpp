#include "WholeNumberValidator.h"

#include "Formatting.h"

#include <QLocale>

WholeNumberValidator::WholeNumberValidator(int Bottom, int Top, QObject* Parent)
    : QIntValidator(Bottom, Top, Parent)
{
    QLocale plain = QLocale::c();
    plain.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    setLocale(plain);
}

QValidator::State WholeNumberValidator::validate(QString& Input, int& Pos) const
{
    QString latin = ArabicDigitsToLatin(Input);
    return QIntValidator::validate(latin, Pos);
}

QVariant WholeNumberValidator::valueOf(const QString& Text)
{
    // A sign typed on its own (the validator lets "+" stand while the digits
    // follow) is no number yet: it holds nothing, as an empty field does,
    // rather than a zero the user never typed.
    bool number = false;
    const int value = ArabicDigitsToLatin(Text).trimmed().toInt(&number);
    return number ? QVariant(value) : QVariant();
}
