#pragma once

#include <QDialog>

// The item picker.
// One instance lives in fmSelectItem from start-up until the program ends.
class TfmSelectItem : public QDialog
{
    Q_OBJECT
public:
    explicit TfmSelectItem(QWidget* parent = nullptr);
    ~TfmSelectItem() override;
};

extern TfmSelectItem* fmSelectItem;
