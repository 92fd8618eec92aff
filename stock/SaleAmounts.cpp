/*
 * Converts between cell text and whole units, leaving the arithmetic to Money. The precision is
 * asked for on each call, so units kept across a change of that setting no longer mean the same
 * amount.
 */
#include "SaleAmounts.h"

#include "Formatting.h"
#include "Money.h"
#include "MoneyProduct.h"
#include "NumberText.h"
#include "PostingOptions.h"

#include <cmath>

namespace SaleAmounts {

namespace {

// Below this magnitude fifteen significant digits hold every unit of an
// amount at two decimals.
constexpr double FifteenDigitsHold = 1e13;

QString cleaned(const QString& Text)
{
    return ArabicDigitsToLatin(Text).trimmed();
}

} // namespace

QString CellText(double Value)
{
    // Infinities and NaN also take the second path.
    if (std::isfinite(Value) && std::fabs(Value) < FifteenDigitsHold)
        return FloatToStr(Value);
    return PlainAmountText(Value);
}

QString UnitsText(qint64 Units)
{
    return Money::ShortUnits(Units, PostingAmountDecimals());
}

std::optional<qint64> CellUnits(const QString& Text)
{
    return Money::TextUnits(cleaned(Text), PostingAmountDecimals());
}

std::optional<qint64> LineUnits(const QString& Count, const QString& Price)
{
    // Rounding the price first would differ: at two decimals 3 × 0.125 is 0.375, so 38 units, not
    // 3 × 13 = 39.
    return Money::TextProductUnits(cleaned(Count), cleaned(Price), PostingAmountDecimals());
}

bool Held(qint64 Units)
{
    return Money::WithinLimit(Units, PostingAmountDecimals());
}

bool Held(const std::optional<qint64>& Units)
{
    // Unreadable text counts as not held, so one test covers both cases.
    return Units && Held(*Units);
}

QString LimitText()
{
    const int decimals = PostingAmountDecimals();
    return QStringLiteral("المبلغ مع الضريبة يبلغ أكبر مبلغ يُحفظ بدقة أو يتجاوزه: لا بد أن يبقى السطر والفاتورة "
                          "أقل من \u2066%1\u2069")
        .arg(Money::FormatUnits(Money::UnitLimit(decimals), decimals, decimals).trimmed());
}

} // namespace SaleAmounts
