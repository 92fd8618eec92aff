#pragma once

// A table written as a CSV file: a UTF-8 text, lines ended by a line feed.
// Line 1 holds every field name between double quotes, each followed by a
// comma; then one such line per row with each value's plain text (nothing
// between the quotes for NULL; a quote inside a value doubled): amounts with
// the amount decimals in fixed notation, and a text that a spreadsheet would
// run as a formula behind an apostrophe.

#include <QString>

#include <functional>
#include <optional>

class QWidget;
namespace rpt { class TableRowSource; }

// The name a CSV export writes to: FileName with ".csv" appended when it has
// no extension. When that appended name is a file that exists (the file
// dialog only saw the name without it), the user is asked before it is
// replaced; False when the answer is no.
bool CsvFileName(QWidget* Parent, QString& FileName);

// Writes Source from its current row to its end (leaving it at its end) to
// Path + FileName, ".csv" appended when FileName has no extension. False,
// with no file, when Source is already at its end; False with the reason in
// ErrorText when the file cannot be written (what was written stays). Title
// is not written.
//
// Exact, when given, names the amount cells that the table holds only as
// doubles: for a row and column index it gives the cell's smallest units at
// PostingAmountDecimals, which are written instead of the table's value, or
// nothing for a cell written as it is.
using ExactUnits = std::function<std::optional<qint64>(int Row, int Column)>;
bool ExportToCSV(rpt::TableRowSource& Source, const QString& Path, const QString& FileName, const QString& Title,
                 QString& ErrorText, const ExactUnits& Exact = {});
