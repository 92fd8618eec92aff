#pragma once

#include <QDialog>

// The multi-line entry editor.
// One instance lives in fmMultiEntry from start-up until the program ends.
class TfmMultiEntry : public QDialog
{
    Q_OBJECT
public:
    explicit TfmMultiEntry(QWidget* parent = nullptr);
    ~TfmMultiEntry() override;
};

extern TfmMultiEntry* fmMultiEntry;
