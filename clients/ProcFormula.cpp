#include "ProcFormula.h"

#include "Money.h"

#include <QLocale>

#include <cmath>
#include <cstdlib>

namespace ProcFormula {

std::optional<double> CellNumber(const QString& Cell)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(Cell.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString CellText(double Value)
{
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

// S of a list of item numbers over Cells; False with Error.
bool sumList(const QString& List, const QStringList& Cells, double& Sum, QString& Error)
{
    Sum = 0;
    for (const QString& element : List.split(QLatin1Char(','))) {
        bool ok = false;
        const int n = element.toInt(&ok);
        if (!ok) {
            Error = notWhole(element);
            return false;
        }
        const int item = std::abs(n);
        if (item < 1 || item > Cells.size()) {
            Error = QStringLiteral("لا يوجد إجراء رقم %1").arg(item);
            return false;
        }
        const QString cell = Cells[item - 1].trimmed();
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

} // namespace

bool Evaluate(const QStringList& Formulas, QStringList& Cells, QString& Error)
{
    for (int i = 0; i < Formulas.size() && i < Cells.size(); ++i) {
        const QString& f = Formulas[i];
        if (f == QStringLiteral("#") || f.isEmpty())
            continue;
        const qsizetype percent = f.indexOf(QLatin1Char('%'));
        if (percent >= 0) {
            const QString p = f.left(percent);
            const std::optional<double> factor = CellNumber(p);
            if (!factor) {
                Error = notNumber(p);
                return false;
            }
            // After "%(" up to the last character.
            const QString list = f.mid(percent + 2, f.size() - percent - 3);
            double sum = 0;
            if (!sumList(list, Cells, sum, Error))
                return false;
            Cells[i] = CellText(*factor * sum / 100.0);
        } else if (f.toLower().contains(QStringLiteral("sum"))) {
            const qsizetype open = f.indexOf(QLatin1Char('('));
            if (open < 0) {
                Error = notWhole(f);
                return false;
            }
            const QString list = f.mid(open + 1, f.size() - open - 2);
            double sum = 0;
            if (!sumList(list, Cells, sum, Error))
                return false;
            Cells[i] = CellText(sum);
        }
    }
    return true;
}

std::optional<qint64> TotalUnits(const QStringList& Cells, const QList<bool>& Counted)
{
    qint64 total = 0;
    for (int i = 0; i < Cells.size(); ++i) {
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
