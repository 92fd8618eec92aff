#pragma once

#include <QString>

#include <optional>

// A number exactly as it was typed: Digits x 10^-Scale. The instalment
// dialog adds what the user typed as decimals, so that 10.1 three times is
// 30.3 and 33.3333333333333 three times is not 100.
struct TypedDecimal
{
    __int128 Digits = 0;
    int Scale = 0;

    // "12", "-0.5", "1.25E3", ".5"; blanks around it are ignored, digits and
    // the decimal point may be written the Arabic way ("١٢٫٥",
    // ArabicDigitsToLatin). Nothing for any other text or for a number too
    // long to hold.
    static std::optional<TypedDecimal> Read(const QString& Text);
    // The same number at the given scale (Digits in units of 10^-Scale);
    // nothing when it has digits finer than that or cannot be held.
    std::optional<TypedDecimal> AtScale(int NewScale) const;
    // The sum; nothing when it cannot be held.
    static std::optional<TypedDecimal> Sum(const TypedDecimal& A, const TypedDecimal& B);
    bool operator==(const TypedDecimal& Other) const;
    // The number written without an exponent or trailing zeros ("99.9999999999999").
    QString ToString() const;
    double ToDouble() const;
};
