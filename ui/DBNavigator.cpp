/*
 * Turns presses on a row of tool buttons into calls on an FbQuery and greys out the buttons its
 * state does not allow. The constructor builds the buttons in enum order, and setDataSet() ties
 * the query's signals to updateButtons(). A press runs through BtnClick(), which calls the
 * matching query method, updates the enabled states and then emits clicked() or, after an
 * exception, failed(). Icons are painted in the palette's text colour, so a change of palette or
 * layout direction draws them again.
 */
#include "DBNavigator.h"

#include "FbError.h"
#include "FbQuery.h"
#include "Prompts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

// Indexed by the Button value, so the order must follow the enum. An entry too many does not
// compile, but one too few leaves a null pointer at the end.
const char* const Hints[DBNavigator::ButtonCount] = {
    "الأول", "السابق", "التالي", "الأخير", "إضافة", "حذف", "تعديل", "اعتماد", "إلغاء", "تحديث",
};

// The button's picture, drawn for left to right; the moving buttons are
// mirrored in a right-to-left window, so that "first" points to the start.
QIcon drawIcon(DBNavigator::Button b, const QColor& color, bool mirrored)
{
    // The canvas is twice the 16 by 16 size the buttons show, so a coordinate of 8 here lies 4
    // pixels in on the button.
    const int s = 32;
    QPixmap pm(s, s);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (mirrored) {
        // A point x becomes 32 - x: the bar of nbFirst at 8 lands at 24. Scaling before
        // translating would give -32 - x, outside the pixmap.
        p.translate(s, 0);
        p.scale(-1, 1);
    }
    QPen pen(color, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(color);
    auto triangle = [&](qreal tipX, qreal baseX) {
        p.drawPolygon(QPolygonF{QPointF(baseX, 7), QPointF(tipX, 16), QPointF(baseX, 25)});
    };
    switch (b) {
    case DBNavigator::nbFirst:
        p.drawLine(QPointF(8, 7), QPointF(8, 25));
        triangle(12, 24);
        break;
    case DBNavigator::nbPrior:
        triangle(10, 22);
        break;
    case DBNavigator::nbNext:
        triangle(22, 10);
        break;
    case DBNavigator::nbLast:
        p.drawLine(QPointF(24, 7), QPointF(24, 25));
        triangle(20, 8);
        break;
    case DBNavigator::nbInsert:
        p.drawLine(QPointF(16, 7), QPointF(16, 25));
        p.drawLine(QPointF(7, 16), QPointF(25, 16));
        break;
    case DBNavigator::nbDelete:
        p.drawLine(QPointF(7, 16), QPointF(25, 16));
        break;
    case DBNavigator::nbEdit:
        p.drawPolygon(QPolygonF{QPointF(16, 8), QPointF(26, 24), QPointF(6, 24)});
        break;
    case DBNavigator::nbPost:
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF{QPointF(6, 17), QPointF(13, 24), QPointF(26, 9)});
        break;
    case DBNavigator::nbCancel:
        p.drawLine(QPointF(8, 8), QPointF(24, 24));
        p.drawLine(QPointF(24, 8), QPointF(8, 24));
        break;
    case DBNavigator::nbRefresh: {
        p.setBrush(Qt::NoBrush);
        // Angles are sixteenths of a degree, counter-clockwise from three o'clock. The arc starts
        // at the top and runs over the left to the right side, leaving the upper right quarter
        // open for the arrowhead.
        p.drawArc(QRectF(7, 7, 18, 18), 90 * 16, 270 * 16);
        p.setBrush(color);
        p.setPen(QPen(color, 1));
        p.drawPolygon(QPolygonF{QPointF(14, 3), QPointF(21, 7), QPointF(14, 11)});
        break;
    }
    }
    return QIcon(pm);
}

// Holds because the four moving buttons come first in the enum; one added after nbLast would not
// be mirrored.
bool isMoving(DBNavigator::Button b)
{
    return b <= DBNavigator::nbLast;
}

} // namespace

DBNavigator::DBNavigator(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (int i = 0; i < ButtonCount; ++i) {
        const Button b = Button(i);
        auto* button = new QToolButton(this);
        button->setToolTip(QString::fromUtf8(Hints[i]));
        button->setAccessibleName(button->toolTip());
        button->setAutoRaise(false);
        button->setIconSize(QSize(16, 16));
        // Without focus a press leaves the keyboard in the field or cell being edited.
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumSize(28, 26);
        connect(button, &QToolButton::clicked, this, [this, b] { BtnClick(b); });
        layout->addWidget(button);
        m_buttons[i] = button;
    }
    layout->addStretch(1);
    updateIcons();
    updateButtons();
}

void DBNavigator::setDataSet(FbQuery* dataSet)
{
    // Otherwise the previous query would go on calling updateButtons(), and setting the same query
    // twice would connect it twice.
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (dataSet) {
        const auto update = [this] { updateButtons(); };
        connect(dataSet, &FbQuery::opened, this, update);
        connect(dataSet, &FbQuery::closed, this, update);
        connect(dataSet, &FbQuery::rowsReset, this, update);
        connect(dataSet, &FbQuery::rowChanged, this, update);
        connect(dataSet, &FbQuery::rowInserted, this, update);
        connect(dataSet, &FbQuery::rowRemoved, this, update);
        connect(dataSet, &FbQuery::currentRowChanged, this, update);
        // The QPointer is already null when destroyed() is emitted, so this update disables the
        // whole row.
        connect(dataSet, &QObject::destroyed, this, update);
    }
    updateButtons();
}

void DBNavigator::setVisibleButtons(const QList<Button>& buttons)
{
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i]->setVisible(buttons.contains(Button(i)));
}

void DBNavigator::BtnClick(Button b)
{
    FbQuery* q = m_dataSet;
    // Checked here too, since BtnClick() is public and can be called whatever the buttons show.
    // Neither signal is emitted in this case.
    if (!q || !q->isOpen())
        return;
    try {
        switch (b) {
        case nbFirst:
            q->first();
            break;
        case nbPrior:
            q->prior();
            break;
        case nbNext:
            q->next();
            break;
        case nbLast:
            q->last();
            break;
        case nbInsert:
            q->append();
            break;
        case nbDelete:
            // An empty data set or a refused question leaves the switch without deleting, and
            // clicked() is still emitted.
            if (q->recordCount() == 0)
                break;
            if (ConfirmDelete
                && !prompts().question(window(), QStringLiteral("حذف"),
                                       QStringLiteral("هل تريد حذف السجل؟")))
                break;
            q->deleteRow();
            break;
        case nbEdit:
            q->edit();
            break;
        case nbPost:
            q->post();
            break;
        case nbCancel:
            q->cancel();
            break;
        case nbRefresh:
            q->refresh();
            break;
        }
    } catch (const std::exception& e) {
        // The exception must end here, as Qt does not support throwing through its event loop. The
        // buttons are updated first, so a listener that opens a message box already sees the
        // current state.
        updateButtons();
        emit failed(QString::fromUtf8(e.what()));
        return;
    }
    updateButtons();
    emit clicked(b);
}

void DBNavigator::updateButtons()
{
    FbQuery* q = m_dataSet;
    const bool active = q && q->isOpen();
    const bool editing = active
        && (q->state() == FbQuery::State::Edit || q->state() == FbQuery::State::Insert);
    const int rows = active ? q->recordCount() : 0;
    const int row = active ? q->recNo() : -1;
    // Not initialised, so a button added to the enum needs its own assignment below.
    bool on[ButtonCount];
    on[nbFirst] = on[nbPrior] = active && row > 0;
    // With 5 rows, row 4 fails 4 < 4 and both buttons go off. An open set without rows has rows -
    // 1 equal to -1, which no row is below.
    on[nbNext] = on[nbLast] = active && row >= 0 && row < rows - 1;
    // Inserting, deleting and editing each need their own statement, so a query without them can
    // only be browsed.
    on[nbInsert] = active && !q->insertSql().isEmpty();
    on[nbDelete] = active && rows > 0 && !q->deleteSql().isEmpty();
    on[nbEdit] = active && rows > 0 && !editing && !q->updateSql().isEmpty();
    on[nbPost] = on[nbCancel] = editing;
    // A refresh reads the rows again and would drop edits not yet applied.
    on[nbRefresh] = active && !editing && !q->hasPendingUpdates();
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i]->setEnabled(on[i]);
}

void DBNavigator::updateIcons()
{
    const QColor color = palette().color(QPalette::ButtonText);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i]->setIcon(drawIcon(Button(i), color, rtl && isMoving(Button(i))));
}

void DBNavigator::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::PaletteChange)
        updateIcons();
    QWidget::changeEvent(event);
}
