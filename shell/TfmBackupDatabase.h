#pragma once

#include <QDialog>

// The backup dialog.
// One instance lives in fmBackupDatabase from start-up until the program ends.
class TfmBackupDatabase : public QDialog
{
    Q_OBJECT
public:
    explicit TfmBackupDatabase(QWidget* parent = nullptr);
    ~TfmBackupDatabase() override;
};

extern TfmBackupDatabase* fmBackupDatabase;
