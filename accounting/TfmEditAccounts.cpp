#include "TfmEditAccounts.h"

TfmEditAccounts* fmEditAccounts = nullptr;

TfmEditAccounts::TfmEditAccounts(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("تعديل وإضافة الحسابات"));
}

TfmEditAccounts::~TfmEditAccounts()
{
    if (fmEditAccounts == this)
        fmEditAccounts = nullptr;
}
