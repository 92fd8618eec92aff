#include "TfmEntryForm.h"

TfmEntryForm* fmEntryForm = nullptr;

TfmEntryForm::TfmEntryForm(QWidget* parent)
    : QDialog(parent)
{
}

TfmEntryForm::~TfmEntryForm()
{
    if (fmEntryForm == this)
        fmEntryForm = nullptr;
}
