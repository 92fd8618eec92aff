/*
 * Holds the one set of posting options and rounds amounts to the precision of the format settings
 * by way of whole units.
 */
#include "PostingOptions.h"

#include "FormatOptions.h"
#include "Money.h"

#include <algorithm>
#include <cmath>

PostingOptions& CurrentPostingOptions()
{
    static PostingOptions options;
    return options;
}

int PostingAmountDecimals()
{
    // A setting of 0 still gives 2; a setting of 3 gives 3.
    return std::max(2, CurrentFormatOptions().AmountDecimals);
}

double AmountUnits(double Amount, int Decimals)
{
    const std::optional<qint64> units = Money::DecimalUnits(Amount, Decimals);
    if (units)
        return double(*units);
    // Far beyond any amount the journal holds: the nearest whole number.
    return std::round(Amount * std::pow(10.0, Decimals));
}

double RoundAmount(double Value)
{
    // At two decimals 0.285 becomes 29 units and then 0.29.
    const int decimals = PostingAmountDecimals();
    return AmountUnits(Value, decimals) / std::pow(10.0, decimals);
}
