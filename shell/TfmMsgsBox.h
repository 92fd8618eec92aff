#pragma once

#include <QDialog>

// The messages box.
// One instance lives in fmMsgsBox from start-up until the program ends.
class TfmMsgsBox : public QDialog
{
    Q_OBJECT
public:
    explicit TfmMsgsBox(QWidget* parent = nullptr);
    ~TfmMsgsBox() override;
};

extern TfmMsgsBox* fmMsgsBox;
