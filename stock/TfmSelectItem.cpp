#include "TfmSelectItem.h"

TfmSelectItem* fmSelectItem = nullptr;

TfmSelectItem::TfmSelectItem(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("إختيار صنف"));
}

TfmSelectItem::~TfmSelectItem()
{
    if (fmSelectItem == this)
        fmSelectItem = nullptr;
}
