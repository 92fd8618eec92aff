#pragma once

#include <QDialog>

// The update dialog.
// One instance lives in fmUpdate from start-up until the program ends.
class TfmUpdate : public QDialog
{
    Q_OBJECT
public:
    explicit TfmUpdate(QWidget* parent = nullptr);
    ~TfmUpdate() override;
};

extern TfmUpdate* fmUpdate;
