#pragma once

#include <QObject>

class QWidget;

// What the program does to every window and list it shows, installed once
// on the application object:
// - a dialog or a separate window that the program did not place itself
//   opens centred on the window it was opened from (its parent's window,
//   else the active window, else the largest window standing), never at the
//   screen's corner, and within the screen;
// - lists, grids and the drop-down lists of combo boxes that show their
//   texts with the standard delegate show account codes in the order they
//   are written (ShowCodesInOrder).
class WindowPolish : public QObject
{
    Q_OBJECT
public:
    static void Install();

    // Centres Window as its showing does.
    static void Place(QWidget* Window);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    using QObject::QObject;
};
