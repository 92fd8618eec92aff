#include "TfmEditEntryForms.h"

TfmEditEntryForms* fmEditEntryForms = nullptr;

TfmEditEntryForms::TfmEditEntryForms(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("إضافة وتعديل قوالب الإدخال"));
}

TfmEditEntryForms::~TfmEditEntryForms()
{
    if (fmEditEntryForms == this)
        fmEditEntryForms = nullptr;
}
