#pragma once

#include <QObject>
#include <QPushButton>

// What the two grid editors (TfmMultiEntry, TfmVerticalEntry) wire alike:
// their command buttons and the browse buttons of the two branches, each
// pressing the handler of its name.
namespace GridEditorParts {

template <class Editor>
void ConnectCommands(Editor* E)
{
    QObject::connect(E->bbInsertEntry, &QPushButton::clicked, E, [E] { E->bbInsertEntryClick(); });
    QObject::connect(E->bbSave, &QPushButton::clicked, E, [E] { E->bbSaveClick(); });
    QObject::connect(E->bbLoad, &QPushButton::clicked, E, [E] { E->bbLoadClick(); });
    QObject::connect(E->bbCancel, &QPushButton::clicked, E, [E] { E->bbCancelClick(); });
    QObject::connect(E->bbBrowseDebitAccount, &QPushButton::clicked, E, [E] { E->bbBrowseDebitAccountClick(); });
    QObject::connect(E->bbBrowseCreditAccount, &QPushButton::clicked, E, [E] { E->bbBrowseCreditAccountClick(); });
}

} // namespace GridEditorParts
