#pragma once

#include <QObject>

class QHeaderView;
class QWidget;

// What the program does to every window and list it shows, installed once
// on the application object:
// - a dialog or a separate window that the program did not place itself
//   opens centred on the window it was opened from (its parent's window,
//   else the active window, else the largest window standing), never at the
//   screen's corner, and within the screen;
// - lists, grids and the drop-down lists of combo boxes that show their
//   texts with the standard delegate show account codes in the order they
//   are written (ShowCodesInOrder);
// - the column titles of grids are never cut: a column the window sized
//   narrower than its title is widened to it (FitColumnTitles) when the grid
//   shows and whenever its titles or columns change.
class WindowPolish : public QObject
{
    Q_OBJECT
public:
    static void Install();

    // Centres Window as its showing does.
    static void Place(QWidget* Window);
    // Widens each visible column of Header that is sized by the window or the
    // user (not stretched, not fitted to its cells) and narrower than its
    // title. A column kept at no width stays so.
    static void FitColumnTitles(QHeaderView* Header);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    using QObject::QObject;
};
