#include "PostingOptions.h"

#include "FormatOptions.h"

#include <algorithm>

PostingOptions& CurrentPostingOptions()
{
    static PostingOptions options;
    return options;
}

int PostingAmountDecimals()
{
    return std::max(2, CurrentFormatOptions().AmountDecimals);
}
