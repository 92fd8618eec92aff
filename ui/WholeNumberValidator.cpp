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
    const QString digits = ArabicDigitsToLatin(Text).trimmed();
    return digits.isEmpty() ? QVariant() : QVariant(digits.toInt());
}
