#include "TfmAddTrans.h"

TfmAddTrans* fmAddTrans = nullptr;

TfmAddTrans::TfmAddTrans(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("إدراج قيد محاسبي"));
}

TfmAddTrans::~TfmAddTrans()
{
    if (fmAddTrans == this)
        fmAddTrans = nullptr;
}
