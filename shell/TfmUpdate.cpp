#include "TfmUpdate.h"

TfmUpdate* fmUpdate = nullptr;

TfmUpdate::TfmUpdate(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("تحديث النسخة"));
}

TfmUpdate::~TfmUpdate()
{
    if (fmUpdate == this)
        fmUpdate = nullptr;
}
