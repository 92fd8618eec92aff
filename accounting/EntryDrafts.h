#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Drafts of the grid editors: text files of one value per line (".mlt" for
// the multi-line editor, ".vlt" for the vertical one). A draft is outside
// input: it is read whole and checked before anything of it reaches the
// window, and a malformed one is refused with a message.
namespace EntryDrafts {

// The name proposed for a new draft: "Draft_" followed by the date and hour
// written with Pattern ("yyy_mm_dd_HH") by Format, and the extension.
QString ProposedName(const QString& Extension, const QString& DateAndHour);
// Asks where to save (the prompts' save dialog; an existing file is only
// replaced after the dialog's question) and writes the lines. False when
// cancelled or when the file cannot be written (shown).
bool Save(QWidget* Parent, const QString& Extension, const QString& Proposed, const QStringList& Lines);
// Asks for a draft and reads its lines. False when cancelled or unreadable
// (shown).
bool Load(QWidget* Parent, const QString& Extension, QStringList& Lines);

// Load, then Apply on the lines; a draft that Apply refuses (False, with
// the reason in its text) is shown and changes nothing.
void LoadInto(QWidget* Parent, const QString& Extension,
              const std::function<bool(const QStringList& Lines, QString& Error)>& Apply);
// "TRUE" or "FALSE".
QString BooleanText(bool Value);
// The caption of an account the user may see; empty for -1, an unknown or a
// hidden account.
QString AccountCaption(int AccountID);

// A draft's lines read in order. Each reader throws a DraftError naming the
// line when the line is missing or is not what is expected.
struct DraftError
{
    QString Message;
};

class Reader
{
public:
    explicit Reader(const QStringList& Lines);
    QString text();
    bool boolean();
    int integer();
    // A count of items of LinesPerItem lines each that the rest of the file
    // holds.
    int count(int LinesPerItem);
    // An amount line: empty for a blank one, otherwise the formatted amount.
    QString amount();

private:
    [[noreturn]] void fail(qsizetype Line) const;
    QStringList m_lines;
    qsizetype m_next = 0;
};

// The message shown for a refused draft.
QString ErrorText(const DraftError& Error);

} // namespace EntryDrafts
