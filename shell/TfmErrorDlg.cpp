#include "TfmErrorDlg.h"

TfmErrorDlg* fmErrorDlg = nullptr;

TfmErrorDlg::TfmErrorDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("خطأ"));
}

TfmErrorDlg::~TfmErrorDlg()
{
    if (fmErrorDlg == this)
        fmErrorDlg = nullptr;
}
