#pragma once

#include "TGroup.h"

class QComboBox;
class QWidget;

// The posting group of a journal entry or document. With exactly one group of
// the user that allows postings, GroupID is that group, SingleGroup is true
// and the group label and box are hidden. Otherwise both are shown, the box
// lists the user's posting groups (Groups holds their records at the same
// positions) and its first item is selected; when there is none (or the
// groups cannot be read) the user is warned and the result is false.
bool CheckEntryGroups(int UserID, QWidget* GroupLabel, QComboBox* GroupCombo, bool& SingleGroup,
                      TGroups& Groups, int& GroupID);
