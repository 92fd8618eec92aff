#pragma once

#include <QPoint>

class TfmAccountsTree;

// Drops the node that the chart's move command took at Pos (the tree's
// viewport coordinates), as a platform delivers the end of a drag: enter,
// move, drop. The offscreen platform ends a drag at once, so the drop comes
// after the command.
void dropMovedNode(TfmAccountsTree* Tree, const QPoint& Pos);
