#include "NumberSpinBox.h"

#include "Formatting.h"

#include <QLocale>

NumberSpinBox::NumberSpinBox(QWidget* Parent)
    : QSpinBox(Parent)
{
    QLocale plain = QLocale::c();
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    setLocale(plain);
}

QValidator::State NumberSpinBox::validate(QString& Input, int& Pos) const
{
    // The digits keep their places: the text keeps its length and the cursor
    // its position.
    QString latin = ArabicDigitsToLatin(Input);
    return QSpinBox::validate(latin, Pos);
}

int NumberSpinBox::valueFromText(const QString& Text) const
{
    return QSpinBox::valueFromText(ArabicDigitsToLatin(Text));
}
