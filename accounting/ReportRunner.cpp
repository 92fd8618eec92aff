#include "TfmAccountingMod.h"

void TfmAccountingMod::RunReport(const QString&, const QString&, const QString&, TReportProperties)
{
}
