#include "CoveringPanel.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace {

// One per covered parent, its child: the panels over it, the one that
// stands, and where the focus was before one stood.
class CoverWatch : public QObject
{
public:
    explicit CoverWatch(QWidget* Host)
        : QObject(Host), host(Host)
    {
        setObjectName(QStringLiteral("coverWatch"));
    }

    ~CoverWatch() override
    {
        if (covering)
            qApp->removeEventFilter(this);
    }

    static CoverWatch* of(QWidget* Host)
    {
        if (auto* watch = Host->findChild<CoverWatch*>(QStringLiteral("coverWatch"), Qt::FindDirectChildrenOnly))
            return watch;
        return new CoverWatch(Host);
    }

    void add(QWidget* Panel)
    {
        if (!panels.contains(Panel)) {
            panels.append(Panel);
            Panel->installEventFilter(this);
            connect(Panel, &QObject::destroyed, this, [this] { update(); });
        }
        update();
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        switch (Event->type()) {
        // Shown or hidden itself (not with its parent), or raised.
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::ZOrderChange:
            if (Watched->parent() == host)
                update();
            break;
        // While a panel stands, the focus that comes to a control under it
        // (Tab from the panel's last control, or the program's own call)
        // goes into the panel instead.
        case QEvent::FocusIn:
            if (covering && current && Watched->isWidgetType()) {
                auto* w = static_cast<QWidget*>(Watched);
                if (w != current && host->isAncestorOf(w) && !current->isAncestorOf(w)) {
                    focusInto(current, static_cast<QFocusEvent*>(Event)->reason() != Qt::BacktabFocusReason);
                    return true;
                }
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    // The panel that stands: the last in the parent's stacking order (a
    // raised child goes to the end of its list) that is not hidden.
    QWidget* standing() const
    {
        QWidget* top = nullptr;
        for (QObject* child : host->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (w && !w->isHidden() && panels.contains(w))
                top = w;
        }
        return top;
    }

    static bool mayFocus(QWidget* Panel, QWidget* W)
    {
        return W && Panel->isAncestorOf(W) && W->isEnabled() && W->isVisibleTo(Panel);
    }

    // The first (or last) control of Panel that Tab reaches.
    static QWidget* tabEnd(QWidget* Panel, bool First)
    {
        QWidget* found = nullptr;
        for (QWidget* w = Panel->nextInFocusChain(); w && w != Panel; w = w->nextInFocusChain()) {
            if (mayFocus(Panel, w) && (w->focusPolicy() & Qt::TabFocus)) {
                found = w;
                if (First)
                    break;
            }
        }
        return found;
    }

    static void focusInto(QWidget* Panel, bool First)
    {
        if (QWidget* w = tabEnd(Panel, First))
            w->setFocus(First ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        else
            Panel->setFocus(Qt::OtherFocusReason);
    }

    // When a panel comes to stand: the control it chose itself, when it has
    // the focus or was given it while the panel was hidden; else its first.
    static void focusStanding(QWidget* Panel)
    {
        if (mayFocus(Panel, QApplication::focusWidget()))
            return;
        if (QWidget* own = Panel->focusWidget(); mayFocus(Panel, own)) {
            own->setFocus(Qt::OtherFocusReason);
            return;
        }
        focusInto(Panel, true);
    }

    void update()
    {
        QWidget* top = standing();
        if (top ? top == current : !covering)
            return;
        if (!covering) {
            // Where the focus was before anything covered the parent.
            QWidget* focus = QApplication::focusWidget();
            if (!focus && host->window())
                focus = host->window()->focusWidget();
            focusBefore = focus && host->window()->isAncestorOf(focus) ? focus : nullptr;
            qApp->installEventFilter(this);
        }
        current = top;
        covering = top != nullptr;
        if (top) {
            focusStanding(top);
            return;
        }
        qApp->removeEventFilter(this);
        if (focusBefore && focusBefore->isEnabled() && focusBefore->isVisible())
            focusBefore->setFocus(Qt::OtherFocusReason);
        focusBefore = nullptr;
    }

    QWidget* host;
    QList<QPointer<QWidget>> panels;
    QPointer<QWidget> current;
    bool covering = false;
    QPointer<QWidget> focusBefore;
};

} // namespace

void CoverParent(QWidget* Panel)
{
    if (QWidget* host = Panel->parentWidget())
        CoverWatch::of(host)->add(Panel);
}
