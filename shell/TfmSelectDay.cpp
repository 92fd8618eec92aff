#include "TfmSelectDay.h"

TfmSelectDay* fmSelectDay = nullptr;

TfmSelectDay::TfmSelectDay(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("إختيار يوم"));
}

TfmSelectDay::~TfmSelectDay()
{
    if (fmSelectDay == this)
        fmSelectDay = nullptr;
}
