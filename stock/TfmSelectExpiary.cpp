#include "TfmSelectExpiary.h"

TfmSelectExpiary* fmSelectExpiary = nullptr;

TfmSelectExpiary::TfmSelectExpiary(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("إختيار تاريخ النهاية"));
}

TfmSelectExpiary::~TfmSelectExpiary()
{
    if (fmSelectExpiary == this)
        fmSelectExpiary = nullptr;
}
