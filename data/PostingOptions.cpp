#include "PostingOptions.h"

#include "FormatOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>

PostingOptions& CurrentPostingOptions()
{
    static PostingOptions options;
    return options;
}

int PostingAmountDecimals()
{
    return std::max(2, CurrentFormatOptions().AmountDecimals);
}

namespace {

// A double cut to fifteen significant digits, which a double always carries:
// what was typed or summed in decimal, without the binary noise behind it.
double fifteenDigits(double Value)
{
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, Value, std::chars_format::general, 15);
    double clean = Value;
    std::from_chars(text, written.ptr, clean);
    return clean;
}

} // namespace

double AmountUnits(double Amount, int Decimals)
{
    // Both the amount and its product with the power of ten carry noise
    // (28.499999999999996 for 0.285 * 100): both are cut.
    return std::round(fifteenDigits(fifteenDigits(Amount) * std::pow(10.0, Decimals)));
}

double RoundAmount(double Value)
{
    const int decimals = PostingAmountDecimals();
    return AmountUnits(Value, decimals) / std::pow(10.0, decimals);
}
