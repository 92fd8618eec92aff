#include "TfmConfig.h"

TfmConfig* fmConfig = nullptr;

TfmConfig::TfmConfig(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("إعدادات النظام"));
}

TfmConfig::~TfmConfig()
{
    if (fmConfig == this)
        fmConfig = nullptr;
}
