/*
 * Runs a backup or restore service with its output in a log, and supplies what surrounds such a
 * run: splitting connection texts, naming the attachments backup, telling whether the server is
 * this computer, and wording failures. The run itself only passes exceptions on. The three failure
 * functions turn an exception into a sentence by way of one shared classification, which searches
 * the error's text, and each picks its own words for the cause. A replaceable test function, kept
 * in one static object, can override the computer check.
 */
#include "ServiceLog.h"

#include "ErrorText.h"
#include "FbError.h"
#include "FbQuery.h"
#include "TAttachment.h"
#include "TFirebirdServices.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>

namespace ServiceLog {

// Memo, Action and Close are set here for the caller, with Dialog as their parent. The memo's
// stretch of 1 gives it the spare height, while the button row keeps its own.
void addLogAndButtons(QWidget* Dialog, QVBoxLayout* Layout, QPlainTextEdit*& Memo,
                      QPushButton*& Action, const QString& ActionName, const QString& ActionText,
                      QPushButton*& Close, const QString& CloseText)
{
    Memo = new QPlainTextEdit(Dialog);
    Memo->setObjectName(QStringLiteral("Memo1"));
    Memo->setReadOnly(true);
    Memo->setLayoutDirection(Qt::LeftToRight);
    Layout->addWidget(Memo, 1);

    auto* buttons = new QHBoxLayout;
    Action = new QPushButton(ActionText, Dialog);
    Action->setObjectName(ActionName);
    Close = new QPushButton(CloseText, Dialog);
    Close->setObjectName(QStringLiteral("BitBtn1"));
    buttons->addStretch(1);
    buttons->addWidget(Action);
    buttons->addWidget(Close);
    Layout->addLayout(buttons);
}

void setColour(QPlainTextEdit* Memo, const QColor& Colour)
{
    QPalette pal = Memo->palette();
    pal.setColor(QPalette::Text, Colour);
    Memo->setPalette(pal);
}

namespace {

bool plainAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

// A server that runs under a locale of another character set than UTF-8
// refuses a file name it cannot write in its own characters, in words that
// do not say so ("Invalid connection string", "Bad international
// character"): the log says it plainly.
void explainRefusedName(const TFirebirdServices& Services, const QString& Error, QPlainTextEdit* Memo)
{
    const bool nameRefused = Error.contains(QLatin1String("335544972")) || Error.contains(QLatin1String("335544382"));
    // The hint needs both signs: one of the two error codes in the text, and a backup or database
    // name with a character beyond ASCII. A refused name in plain Latin letters has some other
    // cause and gets no hint.
    if (!nameRefused || (plainAscii(Services.BackupFile()) && plainAscii(Services.DatabaseName())))
        return;
    Memo->appendPlainText(QStringLiteral("لم يقبل المخدم اسم الملف لأنه يحوي أحرفاً عربية: يجب أن يعمل المخدم "
                                         "بترميز UTF-8، أو اختر اسماً بأحرف لاتينية"));
}

} // namespace

int run(TFirebirdServices& Services, int Action, QPlainTextEdit* Memo, const QString& AttachedLine)
{
    int lines = 0;
    try {
        Services.Attach();
        if (!AttachedLine.isEmpty())
            Memo->appendPlainText(AttachedLine);
        Services.StartService(Action);
        QString line;
        // Empty lines are neither logged nor counted, so the result can be smaller than the number
        // of lines fetched.
        while (Services.GetNextLine(line)) {
            if (line.isEmpty())
                continue;   // the service waited for its input
            Memo->appendPlainText(line);
            ++lines;
            // Lets the log repaint during the loop but holds back clicks and keys, so the user
            // cannot press a button of the window while lines are being handled.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    } catch (const EFBServiceError& e) {
        explainRefusedName(Services, e.message(), Memo);
        // A second exception from Detach is swallowed in its own handler, so the throw below still
        // passes on the service error.
        try {
            Services.Detach();
        } catch (...) {
            // The first failure is the one to show.
        }
        throw;
    } catch (...) {
        try {
            Services.Detach();
        } catch (...) {
        }
        throw;
    }
    // This Detach stands outside the try block: if it fails after a complete run, its error goes
    // to the caller.
    Services.Detach();
    return lines;
}

void SplitDatabase(const QString& DatabaseName, QString& Host, QString& Database)
{
    const QString text = DatabaseName.trimmed();
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // "C:\data\a.fdb" has its colon at 1 and stays whole, with localhost as host.
    // "srv/3051:/data/a.fdb" has it at 8 and gives host "srv/3051", port included, and database
    // "/data/a.fdb".
    if (colon < 2) {
        Host = QStringLiteral("localhost");
        Database = text;
        return;
    }
    Host = text.left(colon).trimmed();
    Database = text.mid(colon + 1).trimmed();
}

QString AttachmentsBackupFile(const QString& MainBackup, const QString& AttachmentDatabase)
{
    // The index just after the last slash of either kind; with no slash, -1 + 1 gives 0, the start
    // of the name.
    const qsizetype folder = std::max(MainBackup.lastIndexOf(QLatin1Char('/')),
                                      MainBackup.lastIndexOf(QLatin1Char('\\'))) + 1;
    qsizetype point = MainBackup.lastIndexOf(QLatin1Char('.'));
    // A point before the file name belongs to a folder. In "/srv.d/acc" folder is 7 and the point
    // is at 4, so the name has no extension and the suffix goes at the end. A name without a
    // point, at -1, ends here too.
    if (point < folder)
        point = MainBackup.size();
    QString stem = AttachmentDatabase;
    const qsizetype stemPoint = stem.lastIndexOf(QLatin1Char('.'));
    // A name whose only point is its first character is kept whole, since cutting there would
    // leave nothing.
    if (stemPoint > 0)
        stem.truncate(stemPoint);
    return MainBackup.left(point) + QLatin1Char('-') + stem + MainBackup.mid(point);
}

QStringList AttachmentDatabases(FbQuery& Query)
{
    QStringList names;
    Query.setSql(QStringLiteral(
        "select distinct AttachmentDatabase from Documents where AttachmentDatabase is not null"));
    Query.open();
    for (Query.first(); !Query.eof(); Query.next()) {
        const QString name = Query.field(0).asString().trimmed();
        if (TAttachment::IsBareFileName(name))
            names << name;
    }
    Query.close();
    return names;
}

namespace {

std::function<bool(const QString&)>& thisComputerForTest()
{
    // Returned by reference, so the setter and ServerIsThisComputer work on the same object.
    static std::function<bool(const QString&)> decide;
    return decide;
}

bool isThisComputersAddress(const QHostAddress& Address)
{
    if (Address.isLoopback())
        return true;
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    for (const QHostAddress& a : own)
        if (a.isEqual(Address, QHostAddress::TolerantConversion))
            return true;
    return false;
}

// A text that is already the program's own sentence to the user.
bool startsInArabic(const QString& Text)
{
    // The first character that is not a space decides. A text that opens with a digit, a quotation
    // mark or a Latin letter counts as not Arabic, and so does an empty one.
    for (const QChar c : Text) {
        if (c.isSpace())
            continue;
        const char16_t u = c.unicode();
        return (u >= 0x0600 && u <= 0x06FF) || (u >= 0xFB50 && u <= 0xFEFF);
    }
    return false;
}

// Where the words are the engine's, names in isolates of their own keep
// their slashes in order inside the Arabic sentence.
QString isolated(const QString& Name)
{
    // U+2066 opens a left-to-right isolate and U+2069 closes it.
    return QChar(0x2066) + Name + QChar(0x2069);
}

enum class Cause { DiskFull, ConnectionLost, CannotOpenBackup, NoAccess, Login, Other };

// The order of the tests matters, because one text can hold several of these phrases. "cannot open
// backup file x: No such file or directory" must give CannotOpenBackup, so that test comes before
// the general file errors. The operating system's error number is asked first, as it does not
// depend on wording.
Cause causeOf(const std::exception& e)
{
    const QString text = ExceptionText(e);
    const auto has = [&text](const char* Words) { return text.contains(QLatin1String(Words), Qt::CaseInsensitive); };
    if (const auto* fb = dynamic_cast<const FbError*>(&e); fb && fb->osError() == ENOSPC)
        return Cause::DiskFull;
    if (has("free disk space exhausted") || has("No space left on device") || has("disk full"))
        return Cause::DiskFull;
    if (has("Error reading data from the connection") || has("Error writing data to the connection")
        || has("connection lost") || has("Connection shutdown") || has("Unable to complete network request")
        || has("connection reset"))
        return Cause::ConnectionLost;
    if (has("user name and password"))
        return Cause::Login;
    if (has("cannot open backup file") || has("can't open backup file"))
        return Cause::CannotOpenBackup;
    if (has("Error while trying to create file") || has("Error while trying to open file")
        || has("Permission denied") || has("No such file or directory"))
        return Cause::NoAccess;
    return Cause::Other;
}

const QString ConnectionLostText = QStringLiteral(
    "انقطع الاتصال بمخدم قاعدة البيانات أثناء العملية، وقد يكون المخدم قد توقف. تأكد من عمل المخدم ثم أعد المحاولة");
const QString LoginText = QStringLiteral("رفض المخدم إسم المستخدم أو كلمة المرور");

} // namespace

bool ServerIsThisComputer(const QString& Host)
{
    // Drops the port: "srv/3051" becomes "srv". The test function below also receives the host in
    // this form.
    const QString host = Host.trimmed().section(QLatin1Char('/'), 0, 0).trimmed();
    if (thisComputerForTest())
        return thisComputerForTest()(host);
    if (host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QString bare = host;
    // An IPv6 address may stand in brackets, which QHostAddress does not parse.
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
        bare = bare.mid(1, bare.size() - 2);
    const QHostAddress literal(bare);
    // An address written out is decided here, without a name lookup.
    if (!literal.isNull())
        return isThisComputersAddress(literal);
    if (bare.compare(QHostInfo::localHostName(), Qt::CaseInsensitive) == 0)
        return true;
    // A name of this computer that only the resolver knows.
    const QHostInfo info = QHostInfo::fromName(bare);
    // The lookup blocks until the resolver answers. A failed one gives an empty list, and the host
    // then counts as another computer.
    for (const QHostAddress& a : info.addresses())
        if (isThisComputersAddress(a))
            return true;
    return false;
}

void setThisComputerForTest(std::function<bool(const QString&)> Decide)
{
    thisComputerForTest() = std::move(Decide);
}

bool IsWholePath(const QString& File)
{
    const QString f = File.trimmed();
    if (f.startsWith(QLatin1Char('/')) || f.startsWith(QLatin1Char('\\')))
        return true;
    // The size test comes first because at() needs a valid index. "C:\a.bkp" passes; "C:a.bkp"
    // does not, being relative to the drive's current folder. The limit of 0x80 is needed since
    // isLetter also accepts Arabic letters.
    return f.size() >= 3 && f.at(0).isLetter() && f.at(0).unicode() < 0x80 && f.at(1) == QLatin1Char(':')
           && (f.at(2) == QLatin1Char('\\') || f.at(2) == QLatin1Char('/'));
}

QString BackupFailureText(const std::exception& e, const QString& File)
{
    const QString text = ExceptionText(e);
    if (startsInArabic(text))
        return text;
    QString sentence;
    switch (causeOf(e)) {
    case Cause::DiskFull:
        sentence = QStringLiteral("لا توجد مساحة كافية على القرص لكتابة النسخة اﻹحتياطية:\n%1\n"
                                  "النسخة السابقة بهذا اﻹسم لم تتغير. وفّر مساحة أو اختر مكاناً آخر")
                       .arg(isolated(File));
        break;
    case Cause::ConnectionLost:
        sentence = ConnectionLostText;
        break;
    case Cause::Login:
        sentence = LoginText;
        break;
    case Cause::CannotOpenBackup:
    case Cause::NoAccess:
        sentence = QStringLiteral("تعذر إنشاء ملف النسخة اﻹحتياطية:\n%1\nالمجلد غير موجود أو لا يسمح "
                                  "بالكتابة فيه")
                       .arg(isolated(File));
        break;
    case Cause::Other:
        sentence = QStringLiteral("تعذر نسخ قاعدة البيانات إلى الملف:\n%1").arg(isolated(File));
        break;
    }
    return ExplainedText(sentence, e);
}

QString RestoreFailureText(const std::exception& e, const QString& Backup, bool BackupIsThere)
{
    const QString text = ExceptionText(e);
    if (startsInArabic(text))
        return text;
    // Asked before the cause is worked out, so a database in use gets its own text and is not
    // reported as a damaged backup.
    if (IsHeldByAnotherCopy(e))
        return OpenFailureText(e);
    QString sentence;
    Cause cause = causeOf(e);
    // A backup cut within its header makes the engine ask for the next
    // file and then report a file as missing: the database it did not get
    // to create.
    if (BackupIsThere && (cause == Cause::CannotOpenBackup || cause == Cause::NoAccess))
        cause = Cause::Other;
    switch (cause) {
    case Cause::DiskFull:
        sentence = QStringLiteral("لا توجد مساحة كافية على القرص لإسترجاع النسخة اﻹحتياطية:\n%1").arg(isolated(Backup));
        break;
    case Cause::ConnectionLost:
        sentence = ConnectionLostText;
        break;
    case Cause::Login:
        sentence = LoginText;
        break;
    case Cause::CannotOpenBackup:
        // Reached only when BackupIsThere is false, as is the next case; otherwise both causes
        // were changed to Other above.
        sentence = QStringLiteral("تعذر فتح ملف النسخة اﻹحتياطية، الملف غير موجود أو لا يسمح بقراءته:\n%1")
                       .arg(isolated(Backup));
        break;
    case Cause::NoAccess:
        sentence = QStringLiteral("تعذر على المخدم فتح ملف أو إنشاؤه (إسم الملف في التفاصيل): غير موجود أو لا "
                                  "يسمح بالوصول إليه");
        break;
    // Any failure that causeOf does not recognise ends here too, so the engine's text added below
    // matters for telling them apart.
    case Cause::Other:
        sentence = QStringLiteral("النسخة اﻹحتياطية تالفة أو غير مكتملة أو ليست نسخة إحتياطية لقاعدة "
                                  "بيانات:\n%1")
                       .arg(isolated(Backup));
        break;
    }
    return ExplainedText(sentence, e);
}

QString ConnectFailureText(const std::exception& e, const QString& Database)
{
    const QString text = ExceptionText(e);
    if (startsInArabic(text))
        return text;
    if (IsHeldByAnotherCopy(e))
        return OpenFailureText(e);
    switch (causeOf(e)) {
    case Cause::Login:
        return ExplainedText(LoginText, e);
    case Cause::ConnectionLost:
        return ExplainedText(ConnectionLostText, e);
    // Disk, file access and unrecognised causes share one general sentence here that names the
    // database.
    default:
        return ExplainedText(QStringLiteral("تعذر الإتصال بقاعدة البيانات على المخدم:\n%1").arg(isolated(Database)), e);
    }
}

} // namespace ServiceLog
