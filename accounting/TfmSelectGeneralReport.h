#pragma once

#include <QDialog>

// The report parameters dialog.
// One instance lives in fmSelectGeneralReport from start-up until the program ends.
class TfmSelectGeneralReport : public QDialog
{
    Q_OBJECT
public:
    explicit TfmSelectGeneralReport(QWidget* parent = nullptr);
    ~TfmSelectGeneralReport() override;
};

extern TfmSelectGeneralReport* fmSelectGeneralReport;
