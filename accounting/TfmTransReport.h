#pragma once

#include <QWidget>

// The printed journal entry.
// One instance lives in fmTransReport from start-up until the program ends.
class TfmTransReport : public QWidget
{
    Q_OBJECT
public:
    explicit TfmTransReport(QWidget* parent = nullptr);
    ~TfmTransReport() override;
};

extern TfmTransReport* fmTransReport;
