#include "TfmAddAccount.h"

TfmAddAccount* fmAddAccount = nullptr;

TfmAddAccount::TfmAddAccount(QWidget* parent)
    : QDialog(parent)
{
}

TfmAddAccount::~TfmAddAccount()
{
    if (fmAddAccount == this)
        fmAddAccount = nullptr;
}
