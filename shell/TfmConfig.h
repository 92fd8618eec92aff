#pragma once

#include <QDialog>

// The settings window.
// One instance lives in fmConfig from start-up until the program ends.
class TfmConfig : public QDialog
{
    Q_OBJECT
public:
    explicit TfmConfig(QWidget* parent = nullptr);
    ~TfmConfig() override;
};

extern TfmConfig* fmConfig;
