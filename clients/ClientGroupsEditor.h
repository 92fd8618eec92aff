#pragma once

#include <functional>

class TfmEditTable;

// Sets a new table editor up on the client groups, as the clients and the
// procedures windows show them: only client administrators save, and the
// number, name and main account branch columns carry their titles.
void SetupClientGroupsEditor(TfmEditTable* Editor);

// The main account branch is picked in the chart: a click on its cell, or
// the picker's key in the grid while that cell is the current one, runs
// Pick; the column's title says so.
void OpenBranchPickerByKey(TfmEditTable* Editor, std::function<void()> Pick);
// Whether Column of the editor's grid is the main account branch.
bool IsBranchColumn(TfmEditTable* Editor, int Column);
