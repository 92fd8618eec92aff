#include "TfmBatchInsert.h"

TfmBatchInsert* fmBatchInsert = nullptr;

TfmBatchInsert::TfmBatchInsert(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("إجراء للمخزن"));
}

TfmBatchInsert::~TfmBatchInsert()
{
    if (fmBatchInsert == this)
        fmBatchInsert = nullptr;
}
