#include "TfmMultiEntry.h"

TfmMultiEntry* fmMultiEntry = nullptr;

TfmMultiEntry::TfmMultiEntry(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("إدخال قيد متعدد"));
}

TfmMultiEntry::~TfmMultiEntry()
{
    if (fmMultiEntry == this)
        fmMultiEntry = nullptr;
}
