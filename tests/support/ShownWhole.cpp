/*
 * Measures whether widgets show their texts whole, in two ways. The cell, field and label checks
 * compare the width a text needs with the width it has, and report both numbers on failure. The
 * drawn-text functions render a widget onto a RecordingDevice, whose TextRecorder keeps text runs
 * instead of pixels, and join the runs that start inside the wanted area from left to right.
 * Header titles go through both: first the width, then the letters actually drawn.
 */
#include "ShownWhole.h"

#include "FormatOptions.h"
#include "Money.h"
#include "PostingOptions.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextItem>

#include <algorithm>
#include <vector>

namespace {

// A paint engine that draws nothing and keeps the texts it is given, with
// where they stand on the device.
class TextRecorder : public QPaintEngine
{
public:
    struct Run
    {
        // The start of the run on its baseline, in device coordinates.
        QPointF at;
        QString text;
    };

    // Claiming all features keeps QPainter from emulating any of them, so that texts reach
    // drawTextItem() as texts.
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& State) override
    {
        // The transform is passed on only when it changes, so the last one has to be kept for the
        // texts that follow.
        if (State.state() & QPaintEngine::DirtyTransform)
            m_transform = State.transform();
    }
    void drawTextItem(const QPointF& At, const QTextItem& Item) override
    {
        runs.push_back({m_transform.map(At), Item.text()});
    }
    // Pictures and shapes are dropped. Both the integer and the floating-point forms are
    // overridden, so that none falls back to the base class's conversions.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawPoints(const QPointF*, int) override {}
    Type type() const override { return QPaintEngine::User; }

    std::vector<Run> runs;

private:
    QTransform m_transform;
};

// The target that render() paints on: it has a size and a resolution of 96 dots per inch but no
// pixels, and hands out the one recorder it owns. The recorder is mutable because paintEngine() is
// const.
class RecordingDevice : public QPaintDevice
{
public:
    explicit RecordingDevice(QSize Size) : m_size(Size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    std::vector<TextRecorder::Run>& runs() { return m_engine.runs; }

protected:
    int metric(PaintDeviceMetric Metric) const override
    {
        switch (Metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            // Pixels to millimetres at 96 dots per inch, 25.4 / 96 kept in integers: 960 pixels
            // give 254 mm, and 96 give 25 with the fraction cut.
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // A ratio of 1 in the fixed-point scale that Qt uses for this metric.
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    mutable TextRecorder m_engine;
};

// Joins the runs in the order they stand on the device, not the order they were drawn: "B" at x 40
// and "A" at x 10 give "AB". Runs of a right-to-left text therefore come out with the last-read
// one first.
QString joinedLeftToRight(std::vector<TextRecorder::Run> Runs, const QRect& Area)
{
    Runs.erase(std::remove_if(Runs.begin(), Runs.end(),
                              [&](const TextRecorder::Run& r) {
                                  // A run is judged by its starting point alone, with a pixel of
                                  // slack at the left, right and bottom; one that starts inside
                                  // counts with its full text.
                                  return r.text.trimmed().isEmpty() || r.at.x() < Area.left() - 1
                                         || r.at.x() > Area.right() + 1 || r.at.y() < Area.top()
                                         || r.at.y() > Area.bottom() + 1;
                              }),
               Runs.end());
    // Stable, so runs at the same x keep their drawing order.
    std::stable_sort(Runs.begin(), Runs.end(),
                     [](const TextRecorder::Run& a, const TextRecorder::Run& b) { return a.at.x() < b.at.x(); });
    QString text;
    for (const TextRecorder::Run& r : Runs)
        text += r.text;
    return text;
}

// The letters of a text, without its blanks, in an order of their own: what
// a text drawn in pieces and one laid out in order have in common.
QString lettersOf(const QString& Text)
{
    // "Net Total" and "Total Net" both become "NTaelott", while an elided title loses letters and
    // gains the ellipsis, and so differs.
    QString letters = Text;
    letters.remove(QRegularExpression(QStringLiteral("\\s")));
    std::sort(letters.begin(), letters.end());
    return letters;
}

} // namespace

QString largestAmountText()
{
    // One unit inside the limit for the posting decimals, and negative. The units are counted in
    // the posting decimals, the text is written with those of the format options.
    const int unitDecimals = PostingAmountDecimals();
    return Money::FormatUnits(-(Money::UnitLimit(unitDecimals) - 1), unitDecimals,
                              CurrentFormatOptions().AmountDecimals);
}

::testing::AssertionResult cellShowsWhole(const QAbstractItemView* View, int Row, int Column)
{
    const QModelIndex index = View->model()->index(Row, Column);
    // An empty or absent cell fails, so that the check cannot pass for want of a text.
    if (!index.isValid() || index.data().toString().isEmpty())
        return ::testing::AssertionFailure() << "the cell " << Row << ", " << Column << " holds no text";
    QStyleOptionViewItem option;
    option.initFrom(View);
    // initFrom() has put in the view's own rectangle; it is emptied so that the size hint is not
    // tied to it.
    option.rect = QRect();
    option.font = View->font();
    option.fontMetrics = View->fontMetrics();
    option.widget = View;
    const QAbstractItemDelegate* delegate = View->itemDelegateForIndex(index);
    // The width the delegate itself asks for, so whatever room it adds around the text counts too.
    const int need = delegate->sizeHint(option, index).width();
    const int has = View->visualRect(index).width();
    if (has >= need)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "column " << Column << " is " << has << " wide, its text \""
                                         << index.data().toString().toStdString() << "\" needs " << need;
}

::testing::AssertionResult fieldShowsWhole(QLineEdit* Edit)
{
    // The cursor is moved to both ends of the text to measure, then put back where it was.
    const int was = Edit->cursorPosition();
    Edit->setCursorPosition(0);
    const int start = Edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    Edit->setCursorPosition(int(Edit->text().size()));
    const int end = Edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    Edit->setCursorPosition(was);
    // In a right-to-left text the start lies to the right of the end, hence the absolute value.
    const int travelled = std::abs(end - start);
    const int advance = Edit->fontMetrics().horizontalAdvance(Edit->text());
    // One pixel is allowed for rounding: a cursor that travels 119 pixels passes for a text of
    // 120, one that travels 118 does not.
    if (travelled + 1 >= advance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Edit->objectName().toStdString() << " shows " << travelled << " of the "
                                         << advance << " pixels of \"" << Edit->text().toStdString() << "\" ("
                                         << Edit->width() << " wide)";
}

::testing::AssertionResult labelShowsWhole(const QLabel* Label)
{
    // The text is measured as a single line, against the contents less the label's margin on both
    // sides: 100 pixels with a margin of 4 leave 92.
    const int advance = Label->fontMetrics().horizontalAdvance(Label->text());
    const int room = Label->contentsRect().width() - 2 * Label->margin();
    if (room >= advance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << Label->text().toStdString() << "\" needs " << advance
                                         << " pixels and has " << room;
}

::testing::AssertionResult titlesShowWhole(const QHeaderView* Header)
{
    const int margin = Header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, Header);
    auto* header = const_cast<QHeaderView*>(Header);
    for (int section = 0; section < Header->count(); ++section) {
        // Sections that take no room have no title to show.
        if (Header->isSectionHidden(section) || Header->sectionSize(section) == 0)
            continue;
        const QString title = Header->model()->headerData(section, Header->orientation()).toString();
        // The style's margin stands on both sides: a title of 60 pixels with a margin of 4 needs
        // 68.
        const int need = Header->fontMetrics().horizontalAdvance(title) + 2 * margin;
        if (Header->sectionSize(section) < need)
            return ::testing::AssertionFailure() << "the title \"" << title.toStdString() << "\" needs " << need
                                                 << " pixels and has " << Header->sectionSize(section);
        // As it is drawn: every letter, none elided.
        const QRect room(Header->sectionViewportPosition(section), 0, Header->sectionSize(section), Header->height());
        const QString drawn = drawnText(header->viewport(), room);
        // Only the letters are compared, because the runs are joined in their order on the screen,
        // which need not be the reading order.
        if (lettersOf(drawn) != lettersOf(title))
            return ::testing::AssertionFailure() << "the title \"" << title.toStdString() << "\" is drawn as \""
                                                 << drawn.toStdString() << "\" in " << Header->sectionSize(section)
                                                 << " pixels";
    }
    return ::testing::AssertionSuccess();
}

// Returns what the widget paints inside Area, given in the widget's own coordinates; an empty Area
// means the whole widget.
QString drawnText(QWidget* Widget, QRect Area)
{
    if (Area.isEmpty())
        Area = Widget->rect();
    // The device is as large as the widget, and the area is drawn at its own top left, not at 0,
    // 0: a cell at x 200 has its text recorded from there on, and the same Area can pick it out.
    RecordingDevice device(Widget->size());
    // Drawn where it stands on the widget.
    Widget->render(&device, Area.topLeft(), QRegion(Area), QWidget::DrawChildren);
    return joinedLeftToRight(device.runs(), Area);
}

QString drawnCellText(QAbstractItemView* View, int Row, int Column)
{
    // visualRect() is in the viewport's coordinates, so the viewport is what gets rendered. The
    // cell needs a non-empty rectangle, since drawnText() takes an empty one for the whole widget.
    const QRect cell = View->visualRect(View->model()->index(Row, Column));
    return drawnText(View->viewport(), cell);
}
