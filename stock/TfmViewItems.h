#pragma once

#include <QDialog>

// The items list and item browser.
// One instance lives in fmViewItems from start-up until the program ends.
class TfmViewItems : public QDialog
{
    Q_OBJECT
public:
    explicit TfmViewItems(QWidget* parent = nullptr);
    ~TfmViewItems() override;
};

extern TfmViewItems* fmViewItems;
