#include "TfmPayBill.h"

TfmPayBill* fmPayBill = nullptr;

TfmPayBill::TfmPayBill(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("دفع فاتورة"));
}

TfmPayBill::~TfmPayBill()
{
    if (fmPayBill == this)
        fmPayBill = nullptr;
}
