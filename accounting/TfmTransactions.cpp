#include "TfmTransactions.h"

TfmTransactions* fmTransactions = nullptr;

TfmTransactions::TfmTransactions(QWidget* parent)
    : QWidget(parent)
{
}

TfmTransactions::~TfmTransactions()
{
    if (fmTransactions == this)
        fmTransactions = nullptr;
}

void TfmTransactions::LoadPage(int)
{
}

void TfmTransactions::bbLastClick(QObject*)
{
}
