/*
 * Plays the end of a drag onto the accounts tree by sending its viewport three events in a row.
 */
#include "ChartInput.h"

#include "TfmAccountsTree.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeView>

void dropMovedNode(TfmAccountsTree* Tree, const QPoint& Pos)
{
    QWidget* viewport = Tree->TreeView1->viewport();
    QMimeData mime;
    mime.setData(QString::fromLatin1(TfmAccountsTree::NodeMimeType), QByteArray("1"));
    // QApplication remembers the drag's target from the enter event and passes the move and the
    // drop to it, so the enter must come first.
    QDragEnterEvent enter(Pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(Pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(Pos), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
}
