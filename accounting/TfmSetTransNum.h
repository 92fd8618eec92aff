#pragma once

#include "WidgetDeclarations.h"

#include <QWidget>

// Shows the current value of the voucher-number generator (GenTransNum) and
// sets it: after N the next automatic voucher number is N + 1. Made for one
// use, without an owner, shown without blocking; it frees itself when closed.
class TfmSetTransNum : public QWidget
{
    Q_OBJECT
public:
    explicit TfmSetTransNum(QWidget* parent = nullptr);
    ~TfmSetTransNum() override;

    // Reads the generator without advancing it and shows it.
    void ShowCurrent();
    // Sets the generator to the typed number when it is a whole number of
    // ASCII digits from 0 to 2147483647, commits, and shows the value again;
    // any other text does nothing. When entries of this year already carry
    // numbers above it, it asks first, naming the highest.
    void bbApplyClick();

    QLabel* laNum;
    QLabel* laTransNum;
    QLabel* laChangeTo;
    QLineEdit* edTransNum;
    QPushButton* bbApply;
    QPushButton* bbCancel;

private:
    // The highest voucher number of this year's entries (server's year); 0
    // when none has one.
    int highestNumberThisYear();
};
