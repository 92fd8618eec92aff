#pragma once

#include <QSpinBox>

// The spin box of a whole number a user types (a count, a number of parts
// or days, a year): Arabic-Indic digits are read as the shared routine reads
// them (ArabicDigitsToLatin) before the box checks and parses the text, and
// the number reads the same whatever the user's locale ("0" to "9", no
// thousands separators). What is no number within the range is not taken.
class NumberSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit NumberSpinBox(QWidget* Parent = nullptr);

protected:
    QValidator::State validate(QString& Input, int& Pos) const override;
    int valueFromText(const QString& Text) const override;
};
