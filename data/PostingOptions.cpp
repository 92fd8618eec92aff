#include "PostingOptions.h"

#include "FormatOptions.h"

#include <algorithm>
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

double RoundAmount(double Value)
{
    const double scale = std::pow(10.0, PostingAmountDecimals());
    return std::round(Value * scale) / scale;
}
