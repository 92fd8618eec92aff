#pragma once

#include "TGroup.h"
#include "TTrans.h"
#include "WidgetDeclarations.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>

// What the journal-entry editors share: the posting group of the user (a
// user without one cannot open an editor: showing it ends with Cancel at
// once), the manual voucher number's box, the back-dating controls and the
// reading of an entry that an editor modifies or copies.
class EntryEditorDialog : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;

    int exec() override;
    void open() override;

protected:
    // One line of a loaded entry.
    struct EntryLine
    {
        int AccountID = 0;
        double Debit = 0;
        double Credit = 0;
        QString Details;
    };

    // CheckEntryGroups for the logged-in user on the editor's group caption
    // and box.
    void checkGroups(QWidget* GroupLabel, QComboBox* GroupCombo);
    // The group to post in: the single one or that of the chosen row; -1.
    int groupID(const QComboBox* GroupCombo) const;
    // The last rules: a modified entry of a group the user may not post in,
    // and a posting without a group. False (shown) when one fails.
    bool checkPostingGroup(bool Modify, const QComboBox* GroupCombo);

    // The manual voucher number's box and caption, shown only when the
    // voucher numbers are not automatic.
    static void setupManualID(QLabel* Caption, QLineEdit* Box);
    // Not back-dated: the box unchecked, today's date in the calendar of the
    // settings.
    static void resetDate(QCheckBox* OldDate, THejriDatePicker* Date);
    // Back-dated to Time's day and hour.
    static void setBackDate(QCheckBox* OldDate, THejriDatePicker* Date, QComboBox* Hours, const QDateTime& Time);

    // Reads the entry's title and lines (in the order written) after a commit
    // of the shared transaction, and takes its group: chosen in the box when
    // the user may post in it; unless NewFromOld, an entry of another group
    // is marked so that it cannot be modified. False when it has no title.
    bool readEntry(int EntryID, bool NewFromOld, QComboBox* GroupCombo, TTransTitleInfo& Info,
                   QList<EntryLine>& Lines);
    // readEntry for a grid editor: the title and the manual number go to
    // their boxes, Num and Time take the entry's voucher number and time;
    // all four stay as they are when the entry has no title.
    bool readEntry(int EntryID, bool NewFromOld, QComboBox* GroupCombo, QLineEdit* Title, QLineEdit* ManualID,
                   int& Num, QDateTime& Time, QList<EntryLine>& Lines);

    // Called when an editor refused to show for want of a posting group.
    virtual void refusedToShow() {}

    bool FSingleGroup = false;
    int FGroupID = -1;
    TGroups FGroups;
    bool FHasGroups = true;
    bool FForeignGroup = false;
};
