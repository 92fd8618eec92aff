#pragma once

#include <QDialog>

// One entry template.
// One instance lives in fmAddEntryForm from start-up until the program ends.
class TfmAddEntryForm : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAddEntryForm(QWidget* parent = nullptr);
    ~TfmAddEntryForm() override;
};

extern TfmAddEntryForm* fmAddEntryForm;
