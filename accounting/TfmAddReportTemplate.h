#pragma once

#include <QDialog>

// One report template.
// One instance lives in fmAddReportTemplate from start-up until the program ends.
class TfmAddReportTemplate : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAddReportTemplate(QWidget* parent = nullptr);
    ~TfmAddReportTemplate() override;
};

extern TfmAddReportTemplate* fmAddReportTemplate;
