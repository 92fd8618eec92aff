#pragma once

#include <QWidget>

// The printed cheque list.
// One instance lives in fmChequesReport from start-up until the program ends.
class TfmChequesReport : public QWidget
{
    Q_OBJECT
public:
    explicit TfmChequesReport(QWidget* parent = nullptr);
    ~TfmChequesReport() override;
};

extern TfmChequesReport* fmChequesReport;
