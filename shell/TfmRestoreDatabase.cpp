#include "TfmRestoreDatabase.h"

TfmRestoreDatabase* fmRestoreDatabase = nullptr;

TfmRestoreDatabase::TfmRestoreDatabase(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("إسترجاع نسخة إحتياطية لقاعدة بيانات"));
}

TfmRestoreDatabase::~TfmRestoreDatabase()
{
    if (fmRestoreDatabase == this)
        fmRestoreDatabase = nullptr;
}
