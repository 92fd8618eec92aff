#pragma once

#include <QDialog>

// The single-date dialog.
// One instance lives in fmSelectDay from start-up until the program ends.
class TfmSelectDay : public QDialog
{
    Q_OBJECT
public:
    explicit TfmSelectDay(QWidget* parent = nullptr);
    ~TfmSelectDay() override;
};

extern TfmSelectDay* fmSelectDay;
