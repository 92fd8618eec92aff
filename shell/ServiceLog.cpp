#include "ServiceLog.h"

#include "FbQuery.h"
#include "TAttachment.h"
#include "TFirebirdServices.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ServiceLog {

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
        while (Services.GetNextLine(line)) {
            if (line.isEmpty())
                continue;   // the service waited for its input
            Memo->appendPlainText(line);
            ++lines;
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    } catch (const EFBServiceError& e) {
        explainRefusedName(Services, e.message(), Memo);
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
    Services.Detach();
    return lines;
}

void SplitDatabase(const QString& DatabaseName, QString& Host, QString& Database)
{
    const QString text = DatabaseName.trimmed();
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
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
    const qsizetype folder = std::max(MainBackup.lastIndexOf(QLatin1Char('/')),
                                      MainBackup.lastIndexOf(QLatin1Char('\\'))) + 1;
    qsizetype point = MainBackup.lastIndexOf(QLatin1Char('.'));
    if (point < folder)
        point = MainBackup.size();
    QString stem = AttachmentDatabase;
    const qsizetype stemPoint = stem.lastIndexOf(QLatin1Char('.'));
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

} // namespace ServiceLog
