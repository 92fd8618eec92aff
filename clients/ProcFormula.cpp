/*
 * Checks and works out the formulas of a procedure's items and adds up the resulting cells. parse
 * splits a formula into kind, factor and list; readList checks the list's numbers, and sumList
 * adds the cells they name. FormulaRefusal and Evaluate share parse and readList, so both read a
 * formula the same way. Evaluate writes each result back into Cells as text, where later formulas
 * read it, while TotalUnits adds in whole hundredths to keep the total exact.
 */
#include "ProcFormula.h"

#include "Formatting.h"
#include "Money.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace ProcFormula {

std::optional<double> CellNumber(const QString& Cell)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(ArabicDigitsToLatin(Cell).trimmed(), &ok);
    // A text can parse to infinity or NaN; refusing both here keeps them out of every sum.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString CellText(double Value)
{
    // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 is written as 0.3.
    QString text = QLocale::c().toString(Value, 'g', 15);
    return text;
}

namespace {

QString notWhole(const QString& Text)
{
    return QStringLiteral("'%1' ليس رقماً صحيحاً").arg(Text);
}

QString notNumber(const QString& Text)
{
    return QStringLiteral("'%1' ليس رقماً صالحاً").arg(Text);
}

// A formula taken apart: its kind, and for a percentage its factor's text,
// and the text of its list.
enum class Kind { Nothing, Typed, Percent, Sum, NoList };
struct Parts
{
    Kind kind = Kind::Nothing;
    QString factor;
    QString list;
};

// The percent sign is looked for first, so a text with both "%" and "sum" is a percentage. The
// last character is taken as the closing bracket: "10%(1,-2)" gives the factor "10" and the list
// "1,-2", and "sum(1,2)" gives the list "1,2".
Parts parse(const QString& F)
{
    Parts parts;
    if (F == QStringLiteral("#")) {
        parts.kind = Kind::Typed;
        return parts;
    }
    if (F.isEmpty())
        return parts;
    const qsizetype percent = F.indexOf(QLatin1Char('%'));
    if (percent >= 0) {
        parts.kind = Kind::Percent;
        parts.factor = F.left(percent);
        // After "%(" up to the last character.
        parts.list = F.mid(percent + 2, std::max<qsizetype>(0, F.size() - percent - 3));
    } else if (F.toLower().contains(QStringLiteral("sum"))) {
        const qsizetype open = F.indexOf(QLatin1Char('('));
        if (open < 0) {
            parts.kind = Kind::NoList;
            return parts;
        }
        parts.kind = Kind::Sum;
        parts.list = F.mid(open + 1, std::max<qsizetype>(0, F.size() - open - 2));
    }
    return parts;
}

// The item numbers of a list: each a whole number naming one of Count
// items, negative to subtract. False with Error. The numbers are read in 64
// bits and compared before any sign is dropped.
bool readList(const QString& List, qsizetype Count, QList<qint64>& Items, QString& Error)
{
    Items.clear();
    // An empty list still splits into one empty element, so "sum()" is refused as not a whole
    // number. With three items, 3 and -3 pass while 0 and 4 do not.
    for (const QString& element : List.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 n = ArabicDigitsToLatin(element).toLongLong(&ok);
        if (!ok) {
            Error = notWhole(element);
            return false;
        }
        if (n == 0 || n > Count || n < -qint64(Count)) {
            // The number as typed, without its sign.
            QString shown = QString::number(n);
            if (shown.startsWith(QLatin1Char('-')))
                shown.remove(0, 1);
            Error = QStringLiteral("لا يوجد إجراء رقم %1").arg(shown);
            return false;
        }
        Items.append(n);
    }
    return true;
}

// S of a list of item numbers over Cells; False with Error.
bool sumList(const QString& List, const QStringList& Cells, double& Sum, QString& Error)
{
    Sum = 0;
    QList<qint64> items;
    if (!readList(List, Cells.size(), items, Error))
        return false;
    for (const qint64 n : items) {
        // Item n sits at index n - 1, its sign aside: -2 reads Cells[1], and its value is
        // subtracted below.
        const QString cell = Cells[qsizetype(n > 0 ? n : -n) - 1].trimmed();
        if (cell.isEmpty())
            continue;
        const std::optional<double> value = CellNumber(cell);
        if (!value) {
            Error = notNumber(cell);
            return false;
        }
        Sum += n > 0 ? *value : -*value;
    }
    return true;
}

// A computed value the cells can hold: a finite amount.
bool amountResult(double Value, int Item, QString& Error)
{
    // Two decimals, as in TotalUnits, which converts the same cells to hundredths.
    if (std::isfinite(Value) && Money::AmountToUnits(Value, 2))
        return true;
    Error = QStringLiteral("ناتج صيغة اﻹجراء رقم %1 ليس مبلغاً يمكن حسابه").arg(Item);
    return false;
}

} // namespace

QString FormulaRefusal(const QString& Formula, int ItemCount)
{
    // Evaluate expects formulas without blanks, so the formula is judged here in the form in which
    // it will be computed.
    const QString f = QString(Formula).remove(QLatin1Char(' '));
    const Parts parts = parse(f);
    QString error;
    QList<qint64> items;
    switch (parts.kind) {
    case Kind::Typed:
        return QString();
    case Kind::Nothing:
    case Kind::NoList:
        return QStringLiteral("الصيغة لابد أن تكون # أو sum(...) أو نسبة مثل 10%(...)");
    case Kind::Percent:
        if (!CellNumber(parts.factor))
            return notNumber(parts.factor);
        break;
    case Kind::Sum:
        break;
    }
    if (!readList(parts.list, std::max(ItemCount, 0), items, error))
        return error;
    return QString();
}

bool Evaluate(const QStringList& Formulas, QStringList& Cells, QString& Error)
{
    // A formula sees the cells as they stand at its turn: an earlier item's result is already
    // there, while a later item still holds its old text. With 200 and 50 in the first two cells,
    // "10%(1,-2)" computes 10 x 150 / 100 and writes "15".
    for (int i = 0; i < Formulas.size() && i < Cells.size(); ++i) {
        const Parts parts = parse(Formulas[i]);
        double value = 0;
        if (parts.kind == Kind::Percent) {
            const std::optional<double> factor = CellNumber(parts.factor);
            if (!factor) {
                Error = notNumber(parts.factor);
                return false;
            }
            double sum = 0;
            if (!sumList(parts.list, Cells, sum, Error))
                return false;
            value = *factor * sum / 100.0;
        } else if (parts.kind == Kind::Sum) {
            if (!sumList(parts.list, Cells, value, Error))
                return false;
        } else if (parts.kind == Kind::NoList) {
            Error = notWhole(Formulas[i]);
            return false;
        } else {
            // A typed item, or a text that is no formula, leaves its cell untouched.
            continue;
        }
        if (!amountResult(value, i + 1, Error))
            return false;
        Cells[i] = CellText(value);
    }
    return true;
}

std::optional<qint64> TotalUnits(const QStringList& Cells, const QList<bool>& Counted)
{
    qint64 total = 0;
    for (int i = 0; i < Cells.size(); ++i) {
        // When Counted is given but shorter than Cells, the cells past its end are not counted.
        if (!Counted.isEmpty() && (i >= Counted.size() || !Counted[i]))
            continue;
        const QString cell = Cells[i].trimmed();
        if (cell.isEmpty())
            continue;
        const std::optional<double> value = CellNumber(cell);
        if (!value)
            return std::nullopt;
        const std::optional<qint64> units = Money::AmountToUnits(*value, 2);
        if (!units)
            return std::nullopt;
        try {
            // A total too large for 64 bits gives nothing, just like a cell that is not a number,
            // instead of an exception.
            Money::Add(total, *units);
        } catch (const Money::Overflow&) {
            return std::nullopt;
        }
    }
    return total;
}

QString FormatTotal(qint64 Units)
{
    return Money::FormatUnits(Units, 2, 2, true).trimmed();
}

} // namespace ProcFormula
