/*
 * Looks for a single group first, sets the visibility of label and box from the answer, and reads
 * the full list only when that lookup gives false or throws.
 */
#include "CheckEntryGroups.h"

#include "Prompts.h"
#include "TdmData.h"

#include <QComboBox>
#include <QWidget>

bool CheckEntryGroups(int UserID, QWidget* GroupLabel, QComboBox* GroupCombo, bool& SingleGroup,
                      TGroups& Groups, int& GroupID)
{
    bool result = true;
    TGroup group(dmData->IBConnection1, dmData->SQLTransaction1);

    // A group query that fails counts as no group at all.
    try {
        SingleGroup = group.GetSingleEntryGroup(UserID, GroupID);
    } catch (const std::exception&) {
        SingleGroup = false;
    }

    // Either widget may be null; the lookup and the warning work without them.
    if (GroupCombo)
        GroupCombo->setVisible(!SingleGroup);
    if (GroupLabel)
        GroupLabel->setVisible(!SingleGroup);

    if (!SingleGroup) {
        QStringList names;
        try {
            group.FillEntryList(Groups, UserID, names);
        } catch (const std::exception&) {
            // A partly filled list is dropped, so that Groups and the box stay in step and the
            // check below warns.
            Groups.clear();
            names.clear();
        }
        if (GroupCombo) {
            GroupCombo->clear();
            GroupCombo->addItems(names);
        }
        if (Groups.isEmpty()) {
            prompts().message(GroupCombo ? GroupCombo->window() : nullptr,
                              QStringLiteral("تحذير"),
                              TGroup::NoEntryGroupText,
                              Prompts::Icon::Warning);
            result = false;
        } else if (GroupCombo) {
            // The selection is not copied into GroupID here.
            GroupCombo->setCurrentIndex(0);
        }
    }
    return result;
}
