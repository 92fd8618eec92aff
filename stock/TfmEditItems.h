#pragma once

#include <QWidget>

// The items and units editor.
// One instance lives in fmEditItems from start-up until the program ends.
class TfmEditItems : public QWidget
{
    Q_OBJECT
public:
    explicit TfmEditItems(QWidget* parent = nullptr);
    ~TfmEditItems() override;
};

extern TfmEditItems* fmEditItems;
