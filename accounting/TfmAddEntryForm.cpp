#include "TfmAddEntryForm.h"

TfmAddEntryForm* fmAddEntryForm = nullptr;

TfmAddEntryForm::TfmAddEntryForm(QWidget* parent)
    : QDialog(parent)
{
}

TfmAddEntryForm::~TfmAddEntryForm()
{
    if (fmAddEntryForm == this)
        fmAddEntryForm = nullptr;
}
