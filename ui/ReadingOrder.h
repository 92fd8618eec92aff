#pragma once

class QStyleOptionViewItem;
class QWidget;

// Amounts, sums typed into amount fields, account and cheque numbers, codes
// and paths read left to right. Laid out right to left, "100-1" shows as
// "1-100", "-50" as "50-" and a path's leading "/" stands at its end.

// Field (a line box, a label, or an editable combo box's line) shows and
// takes its text left to right, whatever its first letter (a line box and a
// label otherwise follow the direction of the text's first letter, and a
// path of Arabic folder names reads backwards). Its alignment is kept, taken
// left to right: a leading one puts the text at the left edge, where a line
// of digits stood already.
void ReadLeftToRight(QWidget* Field);

// The same for a grid cell, in a delegate's initStyleOption: the cell reads
// left to right and keeps the side where the grid's other cells start (the
// right edge of a right-to-left grid).
void ReadLeftToRight(QStyleOptionViewItem* Option);
