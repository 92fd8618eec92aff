/*
 * Holds the one FormatOptions instance, made with its defaults on first use.
 */
#include "FormatOptions.h"

FormatOptions& CurrentFormatOptions()
{
    static FormatOptions options;
    return options;
}
