#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The values of a procedure's items as the execution window holds them: one
// text per item (item n is Cells[n - 1]), numbers with "." as the decimal
// sign.
namespace ProcFormula {

// The number in a value cell (trimmed; digits and the decimal point may be
// written the Arabic way); nothing when it is not a number.
std::optional<double> CellNumber(const QString& Cell);
// A value in general number format, as the cells show it.
QString CellText(double Value);

// Evaluates the items' formulas (blanks already removed) once, first to last:
// "#" is typed by the user; "P%(list)" writes P x S / 100 and "sum(list)"
// writes S, where S adds the cells of the listed items (a negative number
// subtracts; an empty cell counts nothing); any other text computes nothing.
// Values are computed in double precision; a result that is not a finite
// amount is an error. The first error stops the walk, keeps what was
// written, and gives the error's text in Error.
bool Evaluate(const QStringList& Formulas, QStringList& Cells, QString& Error);

// Why a formula of a procedure with ItemCount items can never be worked out;
// empty when it can: "#", or a sum or a percentage whose factor is a number
// and whose list names only items 1 to ItemCount (negated or not).
QString FormulaRefusal(const QString& Formula, int ItemCount);

// The exact total, in hundredths, of the cells that Counted marks (all when
// Counted is empty); empty cells count nothing. Nothing when a counted cell
// is not a number.
std::optional<qint64> TotalUnits(const QStringList& Cells, const QList<bool>& Counted = {});

// Units of hundredths as "%3.2n" writes them: thousands separators and two
// decimals.
QString FormatTotal(qint64 Units);

} // namespace ProcFormula
