#include "TfmDiscoverExpiary.h"

TfmDiscoverExpiary* fmDiscoverExpiary = nullptr;

TfmDiscoverExpiary::TfmDiscoverExpiary(QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("إنتهاء الصلاحية"));
}

TfmDiscoverExpiary::~TfmDiscoverExpiary()
{
    if (fmDiscoverExpiary == this)
        fmDiscoverExpiary = nullptr;
}
