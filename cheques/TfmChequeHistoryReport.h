#pragma once

#include <QWidget>

// The printed history of one cheque.
// One instance lives in fmChequeHistoryReport from start-up until the program ends.
class TfmChequeHistoryReport : public QWidget
{
    Q_OBJECT
public:
    explicit TfmChequeHistoryReport(QWidget* parent = nullptr);
    ~TfmChequeHistoryReport() override;
};

extern TfmChequeHistoryReport* fmChequeHistoryReport;
