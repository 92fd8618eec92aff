#pragma once

class QWidget;

// A panel laid over the other children of its parent -- an editor over a
// module's page, or over the whole module window -- owns the keys while it
// stands there: the children it covers are disabled, so that neither Tab nor
// a key's shortcut reaches a control the user cannot see, and the panel
// takes the focus. Once it is hidden, closed or gone, what it disabled is
// enabled again and the focus goes back to where it was before. Of several
// panels over one parent, the one raised last stands over the others, which
// it covers too. The focus goes to the control the panel gave it (also
// while hidden), else to the first control Tab reaches in it.
//
// Call once Panel has its parent; it may be shown before or after.
void CoverParent(QWidget* Panel);
