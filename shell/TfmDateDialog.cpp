#include "TfmDateDialog.h"

TfmDateDialog* fmDateDialog = nullptr;

TfmDateDialog::TfmDateDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("إختيار فترة زمنية"));
}

TfmDateDialog::~TfmDateDialog()
{
    if (fmDateDialog == this)
        fmDateDialog = nullptr;
}
