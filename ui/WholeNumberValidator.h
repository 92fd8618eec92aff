#pragma once

#include <QIntValidator>
#include <QVariant>

// The validator of a line edit that takes a whole number: Arabic-Indic
// digits are checked as the shared routine reads them (ArabicDigitsToLatin),
// so that they can be typed; the field keeps the text as typed, and whoever
// reads it reads it through the same routine.
class WholeNumberValidator : public QIntValidator
{
    Q_OBJECT
public:
    WholeNumberValidator(int Bottom, int Top, QObject* Parent);

    QValidator::State validate(QString& Input, int& Pos) const override;

    // The number a field with this validator holds, as a value to store:
    // null while the field holds no number (empty, or a sign alone).
    static QVariant valueOf(const QString& Text);
};
