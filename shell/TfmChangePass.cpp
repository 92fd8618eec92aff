#include "TfmChangePass.h"

TfmChangePass* fmChangePass = nullptr;

TfmChangePass::TfmChangePass(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("تغيير كلمة المرور"));
}

TfmChangePass::~TfmChangePass()
{
    if (fmChangePass == this)
        fmChangePass = nullptr;
}
