#pragma once

#include <QDialog>

// The restore dialog.
// One instance lives in fmRestoreDatabase from start-up until the program ends.
class TfmRestoreDatabase : public QDialog
{
    Q_OBJECT
public:
    explicit TfmRestoreDatabase(QWidget* parent = nullptr);
    ~TfmRestoreDatabase() override;
};

extern TfmRestoreDatabase* fmRestoreDatabase;
