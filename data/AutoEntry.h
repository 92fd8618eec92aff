#pragma once

#include <QDateTime>
#include <QString>

// The entry a module posts for one amount moved from one account to another
// (a voucher, a cheque, a paid instalment, a procedure's item), through the
// data module's posting protocol (TdmData: AddTrans, AddTransTitle,
// CheckEntry) on the number EntryID the caller drew.
namespace AutoEntry {

// The entry type of the entries the modules post by themselves.
constexpr int AutomaticEntryType = 2;

// Where the title is written: after the two lines, or before them (the
// voucher number is then drawn before the lines are tried).
enum class TitlePlace { AfterLines, BeforeLines };

struct Transfer {
    int EntryID = -1;
    int GroupID = -1;
    int DebitAccID = -1;
    int CreditAccID = -1;
    double Amount = 0;
    QString LineText;                 // each line's details
    QString Title;                    // the entry's title
    QDateTime LineDate;               // invalid: the server's time
    TitlePlace Place = TitlePlace::AfterLines;
};

// Debit line, credit line and title (in the order Place says), each of
// Amount, then the entry check, committed when Commit. False at the first
// step that fails: the shared transaction is rolled back and the text is in
// dmData->LastError.
bool PostTransfer(const Transfer& Entry, bool Commit);

} // namespace AutoEntry
