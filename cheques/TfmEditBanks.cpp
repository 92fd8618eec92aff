#include "TfmEditBanks.h"

TfmEditBanks* fmEditBanks = nullptr;

TfmEditBanks::TfmEditBanks(QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("البنوك"));
}

TfmEditBanks::~TfmEditBanks()
{
    if (fmEditBanks == this)
        fmEditBanks = nullptr;
}
