// Procedure formulas: the evaluator never reads outside its cells or meets
// undefined behaviour, whatever numbers a formula names; a walk that succeeds
// leaves an amount in every cell a formula computed and the other cells as
// they were; an error always says why. One input line is one item: its
// formula, a tab, then the text its value cell starts with.
#include "ProcFormula.h"

#include "Money.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char* what, const QString& text)
{
    if (!ok) {
        std::fprintf(stderr, "%s: \"%s\"\n", what, text.toUtf8().constData());
        std::abort();
    }
}

// A formula that writes its cell when the walk reaches it.
bool computes(const QString& Formula)
{
    return Formula != QStringLiteral("#")
           && (Formula.contains(QLatin1Char('%')) || Formula.toLower().contains(QStringLiteral("sum")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList formulas, cells;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        formulas.append(tab < 0 ? line : line.left(tab));
        cells.append(tab < 0 ? QString() : line.mid(tab + 1));
        if (formulas.size() == 64)
            break;
    }
    const QStringList before = cells;
    QString error;
    const bool ok = ProcFormula::Evaluate(formulas, cells, error);
    check(cells.size() == before.size(), "the cells changed in number", text);
    if (!ok) {
        check(!error.isEmpty(), "an error without a text", text);
    } else {
        for (qsizetype i = 0; i < formulas.size(); ++i) {
            if (!computes(formulas[i])) {
                check(cells[i] == before[i], "a cell changed that no formula computes", text);
                continue;
            }
            const std::optional<double> value = ProcFormula::CellNumber(cells[i]);
            check(value && Money::AmountToUnits(*value, 2).has_value(), "a computed cell holds no amount", text);
        }
    }
    ProcFormula::TotalUnits(cells);
    // The check made when a procedure is saved: never crashes either, and
    // accepts what the evaluator reads as typed by the user.
    for (const QString& f : formulas)
        ProcFormula::FormulaRefusal(f, int(formulas.size()));
    check(ProcFormula::FormulaRefusal(QStringLiteral("#"), 0).isEmpty(), "\"#\" refused", text);
    return 0;
}
