/*
 * Base class behaviour for dialogs that edit journal entries: it decides whether the user may open
 * one, finds the group to post in, and loads a stored entry. checkGroups fills the group fields
 * that exec, open, groupID, checkPostingGroup and readEntry depend on, so it must run before them.
 * readEntry in turn sets the foreign-group mark that checkPostingGroup later passes on.
 */
#include "EntryEditorDialog.h"

#include "CheckEntryGroups.h"
#include "EntryEditing.h"
#include "FbQuery.h"
#include "THejriDatePicker.h"
#include "TAccount.h"
#include "TdmData.h"
#include "TfmConfig.h"
#include "TfmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>

int EntryEditorDialog::exec()
{
    // FHasGroups starts as true, so an editor that never ran checkGroups is not refused here.
    if (!FHasGroups) {
        setResult(QDialog::Rejected);
        refusedToShow();
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

void EntryEditorDialog::open()
{
    if (!FHasGroups) {
        setResult(QDialog::Rejected);
        // open() returns no result, so a refusal is reported through the signals a caller would
        // get from a closed dialog, although nothing was shown.
        emit finished(QDialog::Rejected);
        emit rejected();
        refusedToShow();
        return;
    }
    QDialog::open();
}

void EntryEditorDialog::checkGroups(QWidget* GroupLabel, QComboBox* GroupCombo)
{
    FHasGroups = CheckEntryGroups(fmMain ? fmMain->UserID : 0, GroupLabel, GroupCombo, FSingleGroup, FGroups,
                                  FGroupID);
    // Forgets the mark left by an entry loaded earlier.
    FForeignGroup = false;
}

int EntryEditorDialog::groupID(const QComboBox* GroupCombo) const
{
    return EntryEditing::ChosenGroup(FSingleGroup, FGroupID, FGroups, GroupCombo);
}

bool EntryEditorDialog::checkPostingGroup(bool Modify, const QComboBox* GroupCombo)
{
    return EntryEditing::CheckPostingGroup(this, Modify, FForeignGroup, groupID(GroupCombo));
}

void EntryEditorDialog::setupManualID(QLabel* Caption, QLineEdit* Box)
{
    const bool manual = fmMain && !fmMain->AutoTransNum;
    Caption->setText(fmMain ? fmMain->NumName : QString());
    Caption->setVisible(manual);
    Box->setVisible(manual);
}

void EntryEditorDialog::resetDate(QCheckBox* OldDate, THejriDatePicker* Date)
{
    OldDate->setChecked(false);
    Date->SetCalenderType(fmConfig && fmConfig->IsHijri() ? ctHejriCalen : ctGregorianCalen);
    Date->SetDate(QDate::currentDate());
}

void EntryEditorDialog::setBackDate(QCheckBox* OldDate, THejriDatePicker* Date, QComboBox* Hours,
                                    const QDateTime& Time)
{
    OldDate->setChecked(true);
    Date->SetDate(Time.date());
    // The row index serves as the hour: a Time of 14:35 selects row 14, and the minutes are
    // dropped.
    Hours->setCurrentIndex(Time.time().hour());
}

bool EntryEditorDialog::readEntry(int EntryID, bool NewFromOld, QComboBox* GroupCombo, TTransTitleInfo& Info,
                                  QList<EntryLine>& Lines)
{
    if (fmMain && fmMain->Accounts)
        fmMain->Accounts->Commit();
    TTrans trans(dmData->IBConnection1, dmData->SQLTransaction1);
    const bool found = trans.GetTransTitle(EntryID, Info);
    if (found) {
        // A copy is posted as a new entry, so the group of its source never marks it as foreign.
        // When no title is found, the mark keeps its earlier value.
        FForeignGroup = !NewFromOld && !EntryEditing::IsPostingGroup(FSingleGroup, FGroupID, FGroups, Info.GroupID);
        if (!FSingleGroup)
            EntryEditing::SelectGroup(FGroups, GroupCombo, Info.GroupID);
    }
    // This query object belongs to dmData, not to the dialog, so old parameters are cleared before
    // use and it is closed again afterwards.
    FbQuery* q = dmData->sqGeneral;
    q->close();
    q->clearParams();
    q->setSql(QStringLiteral("select AccountID, Debit, Credit, Details from Trans where EntryID = :EntryID "
                             "order by TransID"));
    q->setParam(QStringLiteral("EntryID"), EntryID);
    q->open();
    Lines.clear();
    // The select's column order must match the member order of EntryLine, since each line is built
    // by position.
    for (q->first(); !q->eof(); q->next())
        Lines.append({q->field(0).asInteger(), q->field(1).asDouble(), q->field(2).asDouble(), q->field(3).asString()});
    q->close();
    return found;
}

bool EntryEditorDialog::readEntry(int EntryID, bool NewFromOld, QComboBox* GroupCombo, QLineEdit* Title,
                                  QLineEdit* ManualID, int& Num, QDateTime& Time, QList<EntryLine>& Lines)
{
    TTransTitleInfo info;
    // Lines has already been replaced at this point, even when the result is false.
    if (!readEntry(EntryID, NewFromOld, GroupCombo, info, Lines))
        return false;
    Num = info.Num;
    Title->setText(info.Title);
    ManualID->setText(info.ManualID);
    Time = info.TransTime;
    return true;
}
