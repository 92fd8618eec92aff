/*
 * Turns the size of a view's content into its minimum width or height. Grid widths follow the
 * header's signals, while row and memo heights are worked out once per call, so a later font or
 * row height change needs another call.
 */
#include "ContentRoom.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QStyle>
#include <QTableView>

int ColumnsWidth(const QTableView* View, int StretchRoom)
{
    const QHeaderView* header = View->horizontalHeader();
    int width = 0;
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section))
            continue;
        // A stretched section's size follows the view, so counting it would feed the view's own
        // width back into its minimum. Sections of 100 and 80 with a StretchRoom of 120 give 300.
        width += header->sectionResizeMode(section) == QHeaderView::Stretch ? StretchRoom : header->sectionSize(section);
    }
    // isHidden() is false for a header merely not shown yet, so this measures correctly before the
    // window opens.
    if (!View->verticalHeader()->isHidden())
        width += View->verticalHeader()->sizeHint().width();
    return width + 2 * View->frameWidth() + View->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, View);
}

void ShowColumnsWhole(QTableView* View, int StretchRoom)
{
    const auto fit = [View, StretchRoom] { View->setMinimumWidth(ColumnsWidth(View, StretchRoom)); };
    QObject::connect(View->horizontalHeader(), &QHeaderView::sectionResized, View, fit);
    QObject::connect(View->horizontalHeader(), &QHeaderView::sectionCountChanged, View, fit);
    fit();
}

void ShowRowsWhole(QTableView* View, int Rows)
{
    const QHeaderView* header = View->horizontalHeader();
    const int titles = header->isHidden() ? 0 : header->sizeHint().height();
    View->setMinimumHeight(titles + Rows * View->verticalHeader()->defaultSectionSize() + 2 * View->frameWidth()
                           + View->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, View));
}

void ShowTextLines(QPlainTextEdit* Memo, int Lines)
{
    const QMargins margins = Memo->contentsMargins();
    Memo->setMinimumHeight(Lines * Memo->fontMetrics().lineSpacing()
                           + qCeil(2 * Memo->document()->documentMargin()) + margins.top() + margins.bottom());
    // A maximum below the new minimum would contradict it; the cap is lifted altogether, not
    // raised to match.
    if (Memo->maximumHeight() < Memo->minimumHeight())
        Memo->setMaximumHeight(QWIDGETSIZE_MAX);
}
