#include "TfmBackupDatabase.h"

TfmBackupDatabase* fmBackupDatabase = nullptr;

TfmBackupDatabase::TfmBackupDatabase(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("نسخ إحتياطي لقاعدة البيانات"));
}

TfmBackupDatabase::~TfmBackupDatabase()
{
    if (fmBackupDatabase == this)
        fmBackupDatabase = nullptr;
}
