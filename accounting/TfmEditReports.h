#pragma once

#include <QDialog>

// The list of report templates.
// One instance lives in fmEditReports from start-up until the program ends.
class TfmEditReports : public QDialog
{
    Q_OBJECT
public:
    explicit TfmEditReports(QWidget* parent = nullptr);
    ~TfmEditReports() override;
};

extern TfmEditReports* fmEditReports;
