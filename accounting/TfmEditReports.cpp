#include "TfmEditReports.h"

TfmEditReports* fmEditReports = nullptr;

TfmEditReports::TfmEditReports(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("إعداد قوالب التقارير"));
}

TfmEditReports::~TfmEditReports()
{
    if (fmEditReports == this)
        fmEditReports = nullptr;
}
