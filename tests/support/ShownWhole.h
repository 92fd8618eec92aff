#pragma once

// Checks that a window shows a text whole and in its order, read off the
// geometry the window has and the way it draws, never off the means the
// window uses to get there.

#include <QRect>
#include <QString>

#include <gtest/gtest.h>

class QAbstractItemView;
class QHeaderView;
class QLabel;
class QLineEdit;
class QTableView;
class QWidget;

// The widest amount the program accepts at the current settings, as an
// amount is written: the largest below the bound where a double still holds
// every cent, negative ("-70,368,744,177,663.99" at two decimals).
QString largestAmountText();

// The cell is as wide as its own delegate asks to show its text on one line.
::testing::AssertionResult cellShowsWhole(const QAbstractItemView* View, int Row, int Column);
// The line box shows all of its text at once: the cursor travels the text's
// whole advance from its start to its end.
::testing::AssertionResult fieldShowsWhole(QLineEdit* Edit);
// The label's room holds its text's horizontal advance.
::testing::AssertionResult labelShowsWhole(const QLabel* Label);
// Every visible, sized column of the header holds its title's advance and
// the header's margins.
::testing::AssertionResult titlesShowWhole(const QHeaderView* Header);

// The texts Widget draws inside Area (its whole rect when empty), taken
// from left to right as they stand: what a reader sees, in the order the
// eye meets it. Runs laid out right to left (Arabic) come reversed; numbers,
// codes and paths come as they should read.
QString drawnText(QWidget* Widget, QRect Area = QRect());
// The same for one cell of a view.
QString drawnCellText(QAbstractItemView* View, int Row, int Column);
