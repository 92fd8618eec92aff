#pragma once

#include <QDialog>

// The list of entry templates.
// One instance lives in fmEditEntryForms from start-up until the program ends.
class TfmEditEntryForms : public QDialog
{
    Q_OBJECT
public:
    explicit TfmEditEntryForms(QWidget* parent = nullptr);
    ~TfmEditEntryForms() override;
};

extern TfmEditEntryForms* fmEditEntryForms;
