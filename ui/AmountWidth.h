#pragma once

#include <QString>

#include <initializer_list>

class QAbstractItemView;
class QLineEdit;

// Room for the widest amount the program accepts, so that no amount is ever
// shown cut: a right-to-left cell or line box that is too narrow drops the
// leading digits of 70,368,744,177,663.99 without a mark.

// The widest amount text at the current settings: the largest amount below
// Money's bound at the precision of amounts, negative, written as
// FormatAmount writes it with its decimals ("-70,368,744,177,663.99" at two
// decimals).
QString WidestAmountText();

// The width a cell of View needs to show WidestAmountText whole.
int AmountCellWidth(const QAbstractItemView* View);
// The width a line box needs to show WidestAmountText whole.
int AmountFieldWidth(const QLineEdit* Edit);

// The columns of View show amounts: each is kept at least AmountCellWidth
// wide (again whenever the grid is shown, its font changes or its columns
// are made anew; a column the user made wider stays so) and its cells read
// left to right (ReadingOrder.h) unless a delegate of the window's own
// draws them.
void AmountColumns(QAbstractItemView* View, std::initializer_list<int> Columns);

// Edit shows and takes amounts: at least AmountFieldWidth wide (again
// whenever it is shown or its font changes), reading left to right.
void AmountField(QLineEdit* Edit);
