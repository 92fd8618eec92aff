#pragma once

class QWidget;

// A panel laid over the other children of its parent -- an editor over a
// module's page, or over the whole module window -- owns the keys while it
// stands there: it takes the focus, and the focus that comes to a control it
// covers (Tab from the panel's last control, or a call of the program's own)
// goes into the panel instead, so that no key reaches a control the user
// cannot see. The covered controls keep their own state. Once the panel is
// hidden, closed or gone, the focus goes back to where it was before. Of
// several panels over one parent, the one raised last stands over the
// others, which it covers too. The focus goes to the control the panel gave
// it (also while hidden), else to the first control Tab reaches in it.
//
// Call once Panel has its parent; it may be shown before or after.
void CoverParent(QWidget* Panel);
