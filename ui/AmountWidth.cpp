#include "AmountWidth.h"

#include "FormatOptions.h"
#include "LeftToRightColumn.h"
#include "Money.h"
#include "PostingOptions.h"
#include "ReadingOrder.h"
#include "ShownTextDelegate.h"

#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeView>

#include <functional>
#include <typeinfo>

namespace {

// Blank room a line box keeps beside its text, each side, and the width of
// its cursor and of the overhang of a glyph at the text's ends.
constexpr int LineMargin = 2;
constexpr int CursorRoom = 1;
constexpr int Overhang = 2;

QHeaderView* columnsHeader(QAbstractItemView* View)
{
    if (auto* table = qobject_cast<QTableView*>(View))
        return table->horizontalHeader();
    if (auto* tree = qobject_cast<QTreeView*>(View))
        return tree->header();
    return nullptr;
}

// Delegates that draw a cell as Qt does, with the window setting nothing of
// its own: a column under one of them reads left to right through a
// delegate of its own.
bool drawsPlainly(const QAbstractItemDelegate* Delegate)
{
    if (!Delegate)
        return true;
    if (const auto* shown = qobject_cast<const ShownTextDelegate*>(Delegate))
        return shown->kind() == ShownTextDelegate::Kind::Text;
    // By its type, not its class name: a delegate of its own without Q_OBJECT
    // (the entry grids') still answers QStyledItemDelegate's name.
    return typeid(*Delegate) == typeid(QStyledItemDelegate);
}

// Calls a fit whenever its widget may have been laid out afresh: when it
// shows, or its font or style changes.
class Refit : public QObject
{
public:
    Refit(QWidget* Watched, std::function<void()> Fit) : QObject(Watched), m_fit(std::move(Fit))
    {
        Watched->installEventFilter(this);
        m_fit();
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == parent()
            && (Event->type() == QEvent::Show || Event->type() == QEvent::FontChange
                || Event->type() == QEvent::StyleChange))
            m_fit();
        return QObject::eventFilter(Watched, Event);
    }

private:
    std::function<void()> m_fit;
};

// Widens the amount columns of View that are narrower than an amount needs.
void fitColumns(QAbstractItemView* View, const QList<int>& Columns)
{
    QHeaderView* header = columnsHeader(View);
    if (!header)
        return;
    const int need = AmountCellWidth(View);
    for (int column : Columns) {
        if (column < 0 || column >= header->count())
            continue;
        const QHeaderView::ResizeMode mode = header->sectionResizeMode(column);
        if ((mode == QHeaderView::Interactive || mode == QHeaderView::Fixed) && header->sectionSize(column) < need)
            header->resizeSection(column, need);
    }
}

} // namespace

QString WidestAmountText()
{
    const int unitDecimals = PostingAmountDecimals();
    return Money::FormatUnits(-(Money::UnitLimit(unitDecimals) - 1), unitDecimals,
                              CurrentFormatOptions().AmountDecimals);
}

int AmountCellWidth(const QAbstractItemView* View)
{
    QStyleOptionViewItem option;
    option.initFrom(View);
    option.rect = QRect();
    option.font = View->font();
    option.fontMetrics = View->fontMetrics();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = WidestAmountText();
    int width = View->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), View).width();
    // A grid line takes the last pixel of its column.
    if (const auto* table = qobject_cast<const QTableView*>(View); table && table->showGrid())
        width += 1;
    return width + Overhang;
}

int AmountFieldWidth(const QLineEdit* Edit)
{
    QStyleOptionFrame option;
    option.initFrom(Edit);
    option.rect = QRect();
    option.lineWidth = Edit->hasFrame() ? Edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, Edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (Edit->isReadOnly())
        option.state |= QStyle::State_ReadOnly;
    const QMargins text = Edit->textMargins();
    const QMargins contents = Edit->contentsMargins();
    const int inner = Edit->fontMetrics().horizontalAdvance(WidestAmountText()) + 2 * LineMargin + CursorRoom
                      + 2 * Overhang + text.left() + text.right() + contents.left() + contents.right();
    return Edit->style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, Edit->sizeHint().height()), Edit)
        .width();
}

void AmountColumns(QAbstractItemView* View, std::initializer_list<int> Columns)
{
    const bool plainView = drawsPlainly(View->itemDelegate());
    for (int column : Columns)
        if (plainView && !View->itemDelegateForColumn(column))
            LeftToRightColumn(View, column);
    const QList<int> columns(Columns);
    const auto fit = [View, columns] { fitColumns(View, columns); };
    if (QHeaderView* header = columnsHeader(View))
        QObject::connect(header, &QHeaderView::sectionCountChanged, View, fit);
    new Refit(View, fit);
}

void AmountField(QLineEdit* Edit)
{
    ReadLeftToRight(Edit);
    new Refit(Edit, [Edit] {
        const int need = AmountFieldWidth(Edit);
        if (Edit->minimumWidth() < need)
            Edit->setMinimumWidth(need);
        if (Edit->maximumWidth() < need)
            Edit->setMaximumWidth(need);
    });
}
