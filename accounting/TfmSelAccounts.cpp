#include "TfmSelAccounts.h"

TfmSelAccounts* fmSelAccounts = nullptr;

TfmSelAccounts::TfmSelAccounts(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("تقرير الحسابات"));
}

TfmSelAccounts::~TfmSelAccounts()
{
    if (fmSelAccounts == this)
        fmSelAccounts = nullptr;
}
