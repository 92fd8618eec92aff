#pragma once

// The administrator connection (dmData->ibcSuper) of the user and role
// windows.

// Attaches ibcSuper when it is not attached yet, with the database name and
// the saved database login that the login gave it. Throws FbError when it
// cannot attach.
void OpenAdminConnection();

// Makes the administrator transaction start afresh before a unit of work of
// these windows. They leave nothing pending in stSuperTrans between saves,
// so all it can hold is a snapshot from before changes that the main
// connection has committed since (a new password, a new user); writing a row
// changed after that snapshot would be refused as an update conflict. The
// commit closes the data sets open on the transaction, as the commit at the
// end of every save does.
void RefreshAdminTransaction();
