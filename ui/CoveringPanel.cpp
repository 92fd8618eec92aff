#include "CoveringPanel.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace {

// One per covered parent, its child: the panels over it and what the one
// standing has disabled.
class CoverWatch : public QObject
{
public:
    explicit CoverWatch(QWidget* Host)
        : QObject(Host), host(Host)
    {
        setObjectName(QStringLiteral("coverWatch"));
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
        // Shown or hidden itself (not with its parent), or raised.
        switch (Event->type()) {
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::ZOrderChange:
            if (Watched->parent() == host)
                update();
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

    void enableAgain()
    {
        for (const QPointer<QWidget>& w : std::as_const(disabled))
            if (w)
                w->setEnabled(true);
        disabled.clear();
    }

    static bool mayFocus(QWidget* Panel, QWidget* W)
    {
        return W && Panel->isAncestorOf(W) && W->isEnabled() && W->isVisibleTo(Panel);
    }

    static void focusInto(QWidget* Panel)
    {
        // The control the panel chose itself, when it has the focus or was
        // given it while the panel was hidden.
        if (mayFocus(Panel, QApplication::focusWidget()))
            return;
        if (QWidget* own = Panel->focusWidget(); mayFocus(Panel, own)) {
            own->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Otherwise the first control of the panel that Tab would reach.
        for (QWidget* w = Panel->nextInFocusChain(); w && w != Panel; w = w->nextInFocusChain()) {
            if (mayFocus(Panel, w) && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::TabFocusReason);
                return;
            }
        }
        Panel->setFocus(Qt::OtherFocusReason);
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
        }
        enableAgain();
        current = top;
        covering = top != nullptr;
        if (!top) {
            if (focusBefore && focusBefore->isEnabled() && focusBefore->isVisible())
                focusBefore->setFocus(Qt::OtherFocusReason);
            focusBefore = nullptr;
            return;
        }
        // The panel first takes the focus, so that none is left in what it
        // covers.
        focusInto(top);
        for (QObject* child : host->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (w && w != top && !w->isWindow() && w->isEnabled()) {
                w->setEnabled(false);
                disabled.append(w);
            }
        }
    }

    QWidget* host;
    QList<QPointer<QWidget>> panels;
    QList<QPointer<QWidget>> disabled;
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
