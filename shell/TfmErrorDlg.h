#pragma once

#include <QDialog>

// The shared error dialog: title and detail of a failure, copy and close.
// One instance lives in fmErrorDlg from start-up until the program ends.
class TfmErrorDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TfmErrorDlg(QWidget* parent = nullptr);
    ~TfmErrorDlg() override;
};

extern TfmErrorDlg* fmErrorDlg;
