#pragma once

class QPlainTextEdit;
class QTableView;

// Room for what windows show, so that nothing is cut: grids that show their
// columns and rows, memos that show their lines.

// The width at which View shows each of its visible columns whole, side by
// side, without scrolling sideways: the columns at their present widths (a
// stretched one at StretchRoom), the row titles, the frame and a vertical
// scroll bar's room.
int ColumnsWidth(const QTableView* View, int StretchRoom);

// View is never narrower than ColumnsWidth, again whenever a column changes
// its width: a window opens wide enough for its grid's columns.
void ShowColumnsWhole(QTableView* View, int StretchRoom);

// View is never lower than its column titles, Rows rows of the default
// height, its frame and a horizontal scroll bar's room.
void ShowRowsWhole(QTableView* View, int Rows);

// Memo is never lower than Lines lines of its text: notes are read and
// written a few lines at a time, not through a box of a line or two with
// scroll arrows.
void ShowTextLines(QPlainTextEdit* Memo, int Lines);
