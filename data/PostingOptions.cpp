#include "PostingOptions.h"

#include "FormatOptions.h"

#include <QByteArray>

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

double AmountUnits(double Total, int Decimals)
{
    const double clean = QByteArray::number(Total, 'g', 15).toDouble();
    return std::round(clean * std::pow(10.0, Decimals));
}

double RoundAmount(double Value)
{
    const int decimals = PostingAmountDecimals();
    return AmountUnits(Value, decimals) / std::pow(10.0, decimals);
}
