#pragma once

#include <QDialog>

// The template entry dialog.
// One instance lives in fmEntryForm from start-up until the program ends.
class TfmEntryForm : public QDialog
{
    Q_OBJECT
public:
    explicit TfmEntryForm(QWidget* parent = nullptr);
    ~TfmEntryForm() override;
};

extern TfmEntryForm* fmEntryForm;
