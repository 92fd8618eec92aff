#pragma once

#include <QWidget>

// The groups editor.
// One instance lives in fmEditGroups from start-up until the program ends.
class TfmEditGroups : public QWidget
{
    Q_OBJECT
public:
    explicit TfmEditGroups(QWidget* parent = nullptr);
    ~TfmEditGroups() override;
};

extern TfmEditGroups* fmEditGroups;
