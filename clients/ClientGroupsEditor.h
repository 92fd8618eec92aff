#pragma once

class TfmEditTable;

// Sets a new table editor up on the client groups, as the clients and the
// procedures windows show them: only client administrators save, and the
// number, name and main account branch columns carry their titles.
void SetupClientGroupsEditor(TfmEditTable* Editor);
