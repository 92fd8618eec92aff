#include "TfmEditGroups.h"

TfmEditGroups* fmEditGroups = nullptr;

TfmEditGroups::TfmEditGroups(QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("تعديل المجموعات"));
}

TfmEditGroups::~TfmEditGroups()
{
    if (fmEditGroups == this)
        fmEditGroups = nullptr;
}
