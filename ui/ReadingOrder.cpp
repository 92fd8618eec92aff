#include "ReadingOrder.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionViewItem>

namespace {

// Alignment that puts a text laid out left to right on the side where it
// stood when it was laid out in Direction: the start of a right-to-left line
// is its right edge.
Qt::Alignment keptSide(Qt::Alignment Alignment, Qt::LayoutDirection Direction)
{
    if (Direction != Qt::RightToLeft || (Alignment & Qt::AlignAbsolute))
        return Alignment;
    const Qt::Alignment vertical = Alignment & Qt::AlignVertical_Mask;
    const Qt::Alignment horizontal = Alignment & Qt::AlignHorizontal_Mask;
    if (horizontal & (Qt::AlignHCenter | Qt::AlignJustify))
        return Alignment;
    if (horizontal & Qt::AlignRight)
        return vertical | Qt::AlignLeft | Qt::AlignAbsolute;
    return vertical | Qt::AlignRight | Qt::AlignAbsolute;
}

// A label lays its plain text out in the direction of the text's first
// letter, whatever its own direction: a path of Arabic folder names starts
// at the right with its "/" at the far end. This paints such a label's text
// left to right instead, as the label would paint it otherwise.
class LeftToRightLabel : public QObject
{
public:
    explicit LeftToRightLabel(QLabel* Label) : QObject(Label) { Label->installEventFilter(this); }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        auto* label = qobject_cast<QLabel*>(Watched);
        if (!label || Event->type() != QEvent::Paint || label->text().isEmpty() || !label->pixmap().isNull()
            || label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            return QObject::eventFilter(Watched, Event);
        QPainter painter(label);
        QStyle* style = label->style();
        if (label->frameShape() != QFrame::NoFrame) {
            QStyleOptionFrame frame;
            frame.initFrom(label);
            frame.rect = label->frameRect();
            frame.frameShape = label->frameShape();
            frame.lineWidth = label->lineWidth();
            frame.midLineWidth = label->midLineWidth();
            if (label->frameShadow() == QFrame::Sunken)
                frame.state |= QStyle::State_Sunken;
            else if (label->frameShadow() == QFrame::Raised)
                frame.state |= QStyle::State_Raised;
            style->drawControl(QStyle::CE_ShapedFrame, &frame, &painter, label);
        }
        const Qt::Alignment alignment = QStyle::visualAlignment(Qt::LeftToRight, label->alignment());
        QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                    -label->margin());
        int indent = label->indent();
        if (indent < 0 && label->frameWidth() > 0)
            indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
        if (indent > 0) {
            if (alignment & Qt::AlignLeft)
                room.setLeft(room.left() + indent);
            else if (alignment & Qt::AlignRight)
                room.setRight(room.right() - indent);
        }
        int flags = int(alignment) | Qt::TextForceLeftToRight;
        if (label->wordWrap())
            flags |= Qt::TextWordWrap;
        style->drawItemText(&painter, room, flags, label->palette(), label->isEnabled(), label->text(),
                            label->foregroundRole());
        return true;
    }
};

} // namespace

void ReadLeftToRight(QWidget* Field)
{
    if (auto* combo = qobject_cast<QComboBox*>(Field)) {
        // The box keeps its button where the window has it; only the typed
        // line reads left to right.
        if (combo->lineEdit())
            ReadLeftToRight(combo->lineEdit());
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(Field)) {
        // A line box lays its text out in the direction of the text's first
        // letter unless it is told a direction, as the key that sets the
        // writing direction tells it.
        QKeyEvent direction(QEvent::KeyPress, Qt::Key_Direction_L, Qt::NoModifier);
        QCoreApplication::sendEvent(line, &direction);
    } else if (auto* label = qobject_cast<QLabel*>(Field)) {
        new LeftToRightLabel(label);
    }
    Field->setLayoutDirection(Qt::LeftToRight);
}

void ReadLeftToRight(QStyleOptionViewItem* Option)
{
    Option->displayAlignment = keptSide(Option->displayAlignment, Option->direction);
    Option->direction = Qt::LeftToRight;
}
