#pragma once

#include <QDialog>

// The choice of the editor that modifies an entry.
// One instance lives in fmSelectEditor from start-up until the program ends.
class TfmSelectEditor : public QDialog
{
    Q_OBJECT
public:
    explicit TfmSelectEditor(QWidget* parent = nullptr);
    ~TfmSelectEditor() override;
};

extern TfmSelectEditor* fmSelectEditor;
