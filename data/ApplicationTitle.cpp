/*
 * Holds the title in one function-local static, empty until set is called.
 */
#include "ApplicationTitle.h"

namespace {
QString& title()
{
    static QString t;
    return t;
}
}

namespace ApplicationTitle {
QString get() { return title(); }
void set(const QString& t) { title() = t; }
}
