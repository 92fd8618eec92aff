#include "WindowPolish.h"

#include "ShownTextDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHeaderView>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QWidget>

#include <typeinfo>

namespace {

// The delegates Qt gives a view or a combo box's list by default.
bool isStandardDelegate(const QAbstractItemDelegate* Delegate)
{
    if (!Delegate)
        return false;
    // A delegate of a window's own without Q_OBJECT (the entry grids') answers
    // QStyledItemDelegate's class name too: only that very type is Qt's.
    if (typeid(*Delegate) == typeid(QStyledItemDelegate))
        return true;
    const QByteArray name = Delegate->metaObject()->className();
    return name == "QComboBoxDelegate" || name == "QComboMenuDelegate";
}

QWidget* anchorOf(QWidget* Window)
{
    if (QWidget* parent = Window->parentWidget(); parent && parent->window()->isVisible())
        return parent->window();
    if (QWidget* active = QApplication::activeWindow(); active && active != Window && active->isVisible())
        return active;
    QWidget* largest = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == Window || !w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            continue;
        if (!largest || w->width() * w->height() > largest->width() * largest->height())
            largest = w;
    }
    return largest;
}

// Fits the titles of a header that shows, and again whenever its titles
// change (a window names a column after the settings).
void watchTitles(QHeaderView* Header)
{
    WindowPolish::FitColumnTitles(Header);
    QAbstractItemModel* model = Header->model();
    if (!model || Header->property("titlesWatched").value<QObject*>() == model)
        return;
    Header->setProperty("titlesWatched", QVariant::fromValue<QObject*>(model));
    QObject::connect(model, &QAbstractItemModel::headerDataChanged, Header, [Header, model] {
        if (Header->model() == model && Header->isVisible())
            WindowPolish::FitColumnTitles(Header);
    });
}

} // namespace

void WindowPolish::Install()
{
    static WindowPolish* installed = nullptr;
    if (installed || !qApp)
        return;
    installed = new WindowPolish(qApp);
    qApp->installEventFilter(installed);
}

void WindowPolish::Place(QWidget* Window)
{
    const Qt::WindowType type = Window->windowType();
    if (!Window->isWindow() || (type != Qt::Dialog && type != Qt::Window))
        return;
    // Placed by the program itself, or filling the screen.
    if (Window->testAttribute(Qt::WA_Moved) || (Window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    QWidget* anchor = anchorOf(Window);
    if (!anchor)
        return;
    QRect frame = Window->frameGeometry();
    frame.moveCenter(anchor->frameGeometry().center());
    if (QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        frame.moveRight(std::min(frame.right(), area.right()));
        frame.moveBottom(std::min(frame.bottom(), area.bottom()));
        frame.moveLeft(std::max(frame.left(), area.left()));
        frame.moveTop(std::max(frame.top(), area.top()));
    }
    Window->move(frame.topLeft());
    // Centred again each time it shows. A dialog would place itself once
    // more when it sees its show event unless it counts as moved; it counts
    // so only until the show is through.
    if (qobject_cast<QDialog*>(Window))
        QMetaObject::invokeMethod(
            Window, [Window] { Window->setAttribute(Qt::WA_Moved, false); }, Qt::QueuedConnection);
    else
        Window->setAttribute(Qt::WA_Moved, false);
}

void WindowPolish::FitColumnTitles(QHeaderView* Header)
{
    if (Header->orientation() != Qt::Horizontal)
        return;
    for (int section = 0; section < Header->count(); ++section) {
        const QHeaderView::ResizeMode mode = Header->sectionResizeMode(section);
        if (Header->isSectionHidden(section) || Header->sectionSize(section) == 0
            || (mode != QHeaderView::Interactive && mode != QHeaderView::Fixed))
            continue;
        const int need = Header->sectionSizeHint(section);
        if (Header->sectionSize(section) < need)
            Header->resizeSection(section, need);
    }
}

bool WindowPolish::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::Show && Watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(Watched);
        if (w->isWindow())
            Place(w);
        else if (auto* header = qobject_cast<QHeaderView*>(w))
            watchTitles(header);
    } else if (Event->type() == QEvent::Polish) {
        if (auto* view = qobject_cast<QAbstractItemView*>(Watched); view && isStandardDelegate(view->itemDelegate()))
            ShowCodesInOrder(view);
        if (auto* header = qobject_cast<QHeaderView*>(Watched); header && header->orientation() == Qt::Horizontal)
            connect(header, &QHeaderView::sectionCountChanged, header, [header] {
                if (header->isVisible())
                    FitColumnTitles(header);
            });
    }
    return QObject::eventFilter(Watched, Event);
}
