/*
 * Saves and loads drafts as UTF-8 text with one value per line, and reads the loaded lines back as
 * typed values. Load only splits the text; the check of each value happens in Reader, which moves
 * forward one line per read and so must be asked in the order the lines were saved. A bad line
 * ends the reading with a DraftError. LoadInto does not catch it, so Apply has to turn it into its
 * error text and should change the window only after the last read has succeeded.
 */
#include "EntryDrafts.h"

#include "ApplicationTitle.h"
#include "Formatting.h"
#include "NumberText.h"
#include "Prompts.h"
#include "SafeFile.h"
#include "TAccount.h"
#include "TfmMain.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace EntryDrafts {

namespace {

const QString BadDraftText = QStringLiteral("ملف المُدخلات غير صالح، السطر: ");
const QString ReadErrorText = QStringLiteral("تعذر قراءة الملف: ");
const QString WriteErrorText = QStringLiteral("تعذر حفظ الملف: ");
// A draft is a few lines per row; anything far larger is not one.
constexpr qint64 MaxDraftBytes = 64 * 1024 * 1024;

void show(QWidget* Parent, const QString& Text)
{
    prompts().message(Parent, ApplicationTitle::get(), Text, Prompts::Icon::Warning);
}

QString filter(const QString& Extension)
{
    return QStringLiteral("*") + Extension;
}

} // namespace

QString ProposedName(const QString& Extension, const QString& DateAndHour)
{
    return QStringLiteral("Draft_") + DateAndHour + Extension;
}

bool Save(QWidget* Parent, const QString& Extension, const QString& Proposed, const QStringList& Lines)
{
    QString path = prompts().saveFile(Parent, QString(), Proposed, filter(Extension));
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += Extension;
    QByteArray bytes;
    for (const QString& line : Lines)
        bytes += line.toUtf8() + '\n';
    // Whole or not at all: a draft saved over an older one on a full disk
    // leaves the older one as it was.
    QString error;
    if (!SafeFile::writeWhole(path, bytes, &error)) {
        show(Parent, WriteErrorText + path + QLatin1Char('\n') + error);
        return false;
    }
    return true;
}

bool Load(QWidget* Parent, const QString& Extension, QStringList& Lines)
{
    const QString path = prompts().openFile(Parent, QString(), QString(), filter(Extension));
    if (path.isEmpty())
        return false;
    QFile file(path);
    // The size is tested before readAll, so an oversized file is refused without being loaded into
    // memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxDraftBytes) {
        show(Parent, ReadErrorText + path);
        return false;
    }
    const QString text = QString::fromUtf8(file.readAll());
    // Save ends each line with a line feed, so the split gives one empty line more than was saved:
    // "a\nb\n" becomes "a", "b" and "".
    Lines = text.split(QLatin1Char('\n'));
    for (QString& line : Lines) {
        // Accepts files whose lines end in CR LF, as after editing in another program.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return true;
}

void LoadInto(QWidget* Parent, const QString& Extension,
              const std::function<bool(const QStringList& Lines, QString& Error)>& Apply)
{
    QStringList lines;
    if (!Load(Parent, Extension, lines))
        return;
    QString error;
    if (!Apply(lines, error))
        show(Parent, error);
}

QString BooleanText(bool Value)
{
    return Value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

QString AccountCaption(int AccountID)
{
    if (AccountID == -1 || !fmMain || !fmMain->Accounts)
        return QString();
    // A hidden account gives the same empty text as no account, so a draft that names its id does
    // not reveal its code or name.
    if (!fmMain->Accounts->IsVisibleToUser(AccountID, fmMain->UserID))
        return QString();
    return QLatin1Char('[') + fmMain->Accounts->GetAccountCode(AccountID) + QStringLiteral("] ")
           + fmMain->Accounts->GetAccountName(AccountID);
}

Reader::Reader(const QStringList& Lines)
    : m_lines(Lines)
{
}

void Reader::fail(qsizetype Line) const
{
    // Line counts from 0 and the message from 1. Past the end of the draft it names the line after
    // the last one.
    throw DraftError{BadDraftText + QString::number(Line + 1)};
}

QString Reader::text()
{
    if (m_next >= m_lines.size())
        fail(m_next);
    return m_lines.at(m_next++);
}

bool Reader::boolean()
{
    // Kept before text() moves on, so that the error names the line just read and not the next.
    const qsizetype line = m_next;
    const QString value = text().trimmed();
    if (value.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        return false;
    fail(line);
}

int Reader::integer()
{
    const qsizetype line = m_next;
    // The pattern allows up to ten digits, more than an int can hold: 9999999999 matches, but
    // toInt then clears ok and the line is refused. A line that does not match leaves ok False as
    // well.
    static const QRegularExpression whole(QStringLiteral("^\\s*-?[0-9]{1,10}\\s*$"));
    const QString value = text();
    bool ok = false;
    const int result = whole.match(value).hasMatch() ? value.trimmed().toInt(&ok) : 0;
    if (!ok)
        fail(line);
    return result;
}

int Reader::count(int LinesPerItem)
{
    const qsizetype line = m_next;
    const int n = integer();
    // m_next already stands after the count line. A count of 3 with 4 lines per item needs 12 more
    // lines; the product is taken in 64 bits, so a huge count cannot overflow and pass.
    if (n < 0 || qint64(n) * LinesPerItem > m_lines.size() - m_next)
        fail(line);
    return n;
}

QString Reader::amount()
{
    const qsizetype line = m_next;
    const QString value = text();
    if (value.trimmed().isEmpty())
        return QString();
    try {
        // Parsing and formatting again gives the amount in the program's own form, whatever form
        // the draft held.
        return FormatValue(ParseAmount(value));
    } catch (const EConvertError&) {
        fail(line);
    }
}

QString ErrorText(const DraftError& Error)
{
    return Error.Message;
}

} // namespace EntryDrafts
