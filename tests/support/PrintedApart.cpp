/*
 * Checks a laid-out report page by page in two passes. The first turns each non-blank text into a
 * Placed span and reports unwrapped texts wider than their item; the second compares the page's
 * spans in pairs and reports those on one line that stand too close. Faults from all pages are
 * gathered before the result is given, so a single failure lists them together.
 */
#include "PrintedApart.h"

#include "ReportRenderer.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

// Where a text stands on its line: from Left to Right (mm on the page),
// Top to Bottom its item's.
struct Placed
{
    double Left = 0;
    double Right = 0;
    double Top = 0;
    double Bottom = 0;
    QString Name;
    QString Text;
};

QString describe(const Placed& P)
{
    return P.Name + QStringLiteral(" \"") + P.Text + QLatin1Char('"');
}

} // namespace

::testing::AssertionResult printsWholeAndApart(const rpt::LaidOutDocument& Document)
{
    QStringList faults;
    for (int page = 0; page < Document.PageCount(); ++page) {
        const rpt::LaidOutPage laid = Document.Pages.at(page);
        std::vector<Placed> texts;
        for (const rpt::Primitive& p : laid.Items) {
            if (p.Kind != rpt::Primitive::Text || p.String.trimmed().isEmpty())
                continue;
            Placed placed;
            placed.Top = p.RectMm.top();
            placed.Bottom = p.RectMm.bottom();
            placed.Name = p.ItemName;
            placed.Text = p.String;
            // A text that really wraps takes the whole width of its item; a word-wrapped one short
            // enough for a single line is placed by its alignment below.
            if (p.WordWrap && rpt::TextWidthMm(p.String, p.Font) > p.RectMm.width()) {
                placed.Left = p.RectMm.left();
                placed.Right = p.RectMm.right();
            } else {
                // One line, wrapped or not.
                const double need = rpt::TextWidthMm(p.String.trimmed(), p.Font);
                // An excess of up to 0.01 mm passes. A text reported here is still placed at its
                // full width, so it can also be reported against its neighbour.
                if (!p.WordWrap && need > p.RectMm.width() + 0.01)
                    faults << QStringLiteral("page %1: %2 needs %3 mm in %4 mm")
                                  .arg(page + 1)
                                  .arg(describe(placed))
                                  .arg(need, 0, 'f', 1)
                                  .arg(p.RectMm.width(), 0, 'f', 1);
                const Qt::Alignment horizontal = p.Alignment & Qt::AlignHorizontal_Mask;
                // In an item from 10 to 50 mm, a text of 20 mm stands at 10 to 30 when
                // left-aligned, 20 to 40 when centred and 30 to 50 otherwise.
                if (horizontal & Qt::AlignLeft)
                    placed.Left = p.RectMm.left();
                else if (horizontal & Qt::AlignHCenter)
                    placed.Left = p.RectMm.center().x() - need / 2;
                else
                    placed.Left = p.RectMm.right() - need;
                placed.Right = placed.Left + need;
            }
            texts.push_back(placed);
        }
        // Texts share a line when their items overlap by more than a hair
        // from top to bottom.
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t j = i + 1; j < texts.size(); ++j) {
                const Placed& a = texts[i];
                const Placed& b = texts[j];
                // Items from 10 to 15 and from 14.6 to 20 mm share 0.4 mm, which still counts as
                // two lines.
                const double shared = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
                if (shared <= 0.5)
                    continue;
                // A text that starts with a colon carries on the phrase of
                // the text it follows ("تقرير الحسابات" ": ميزان المراجعة").
                if (a.Text.startsWith(QLatin1Char(':')) || b.Text.startsWith(QLatin1Char(':')))
                    continue;
                // The later start less the earlier end: spans 10 to 30 and 30.2 to 50 give 0.2, a
                // fault, and overlapping spans give a negative gap.
                const double gap = std::max(a.Left, b.Left) - std::min(a.Right, b.Right);
                if (gap < LeastGapMm)
                    faults << QStringLiteral("page %1: %2 and %3 stand %4 mm apart")
                                  .arg(page + 1)
                                  .arg(describe(a), describe(b))
                                  .arg(gap, 0, 'f', 2);
            }
    }
    if (faults.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << faults.join(QLatin1Char('\n')).toStdString();
}
