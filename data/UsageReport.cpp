/*
 * Decides whether a module's use is to be reported, settles the client id and version, and hands
 * the report to TActivityThread::Launch; it also builds the JSON document and does the HTTP
 * exchange. RecordActivity and RecordErrorActivity both go through recordActivity and differ in
 * Force and in where the id may come from. The settings file holds the on/off switch, the last day
 * per module and a fallback id. Version and host override live in unguarded globals, so
 * SetUsageVersion has to run before the first report, or the version goes out as 0.0.0.
 */
#include "UsageReport.h"

#include "AppPaths.h"
#include "FbConnection.h"
#include "HttpRequest.h"
#include "IniFile.h"
#include "TActivityThread.h"
#include "TdmData.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRandomGenerator>
#include <exception>

#ifndef ZELKAF_USAGE_HOST
#define ZELKAF_USAGE_HOST ""
#endif

namespace {

const QString SettingsSection = QStringLiteral("settings");
const QString ActivitySection = QStringLiteral("activity");
const QString StatsKey = QStringLiteral("stats");
const QString ClientIDKey = QStringLiteral("clientid");
const QString UsagePath = QStringLiteral("/zelkaf/count.php");

constexpr int RequestTimeout = 20000;   // ms without progress

quint16 g_versionMajor = 0;
quint16 g_versionMinor = 0;
quint16 g_versionBuild = 0;

// A flag of its own, because an empty override also counts: it makes UsageServerURL return nothing
// even in a build that names a host.
bool g_hostOverridden = false;
QString g_hostOverride;

QString todayText()
{
    return QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
}

// A JSON string literal, quotes included.
QByteArray jsonString(const QString& text)
{
    // QJsonDocument writes only arrays and objects at the top level, so the text is wrapped in an
    // array and the two brackets are cut off: a"b becomes ["a\"b"] and then "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The error dialog's client id: nothing here may wait on a database that is
// not already attached, write to one, or show anything.
QString clientIDWithoutWaiting()
{
    QString id;
    if (dmData && dmData->IBConnection1->isOpen()) {
        try {
            id = dmData->ReadConfigClientID();
        } catch (...) {
            // A failed read is treated like a missing id, so the ini's id is tried next.
            id.clear();
        }
    }
    if (id.trimmed().isEmpty())
        id = ReadIniClientID();
    return id;
}

// StoreWhenMissing may create an id and write it to Config; WithoutWaiting only reads, and accepts
// an empty result.
enum class IdSource { StoreWhenMissing, WithoutWaiting };

void recordActivity(const QString& Module, const QJsonObject& Details, bool Force, IdSource source)
{
    // Checked before anything else, so a build without a host touches neither the settings file
    // nor the database.
    const QString url = UsageServerURL();
    if (url.isEmpty())
        return;
    if (!Force && IsReportedToday(Module))
        return;
    // Stands before the day is marked: a module opened while reports are off can still be reported
    // later that day once they are on. Force does not get past this check.
    if (!IsStatsEnabled())
        return;
    // The day counts as reported even when the report then fails. A day
    // that cannot be noted (a full disk) leaves the file as it was and is
    // reported again at the next opening: nothing for the user to do.
    MarkReportedToday(Module);

    QString clientID;
    if (source == IdSource::WithoutWaiting) {
        clientID = clientIDWithoutWaiting();
    } else {
        clientID = GetClientID();
        if (clientID.trimmed().isEmpty()) {
            // The returned id is not used, because Config.ClientID takes a new value only while it
            // is NULL; if another session filled it meanwhile, that value counts.
            NewClientID();
            // What was stored is what is sent.
            clientID = GetClientID();
        }
    }

    TActivityThread::Launch(Module, Details, clientID, UsageVersionText(), url);
}

} // namespace

void RecordActivity(const QString& Module, const QJsonObject& Details, bool Force)
{
    recordActivity(Module, Details, Force, IdSource::StoreWhenMissing);
}

void RecordErrorActivity(const QString& Module, const QJsonObject& Details)
{
    recordActivity(Module, Details, true, IdSource::WithoutWaiting);
}

bool IsStatsEnabled()
{
    const IniFile ini(AppPaths::iniFile());
    const QString value = ini.readString(SettingsSection, StatsKey);
    if (value.isEmpty())
        return true;
    // Any other text, such as "0" or "yes", switches reports off.
    return value == QLatin1String("1") || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

bool IsReportedToday(const QString& Module)
{
    const IniFile ini(AppPaths::iniFile());
    const QString stored = ini.readString(ActivitySection, Module);
    // Compares text, not dates: a day stored under another locale's short format does not match,
    // and the module counts as not yet reported.
    return !stored.isEmpty() && stored == todayText();
}

bool MarkReportedToday(const QString& Module)
{
    IniFile ini(AppPaths::iniFile());
    ini.setValue(ActivitySection, Module, todayText());
    return ini.save();
}

QString ReadIniClientID()
{
    const IniFile ini(AppPaths::iniFile());
    return ini.readString(SettingsSection, ClientIDKey);
}

QString GetClientID()
{
    QString id = dmData ? dmData->GetConfigClientID() : QString();
    if (id.isEmpty()) {
        id = ReadIniClientID();
        // A blank ini id is returned but not copied: once in Config.ClientID it would keep
        // NewClientID from storing a real one.
        if (!id.trimmed().isEmpty() && dmData)
            dmData->SetConfigClientID(id);
    }
    return id;
}

QString NewClientID()
{
    const QString id = MakeClientID();
    if (dmData)
        dmData->SetConfigClientID(id);
    return id;
}

QString MakeClientID()
{
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 day = QDate(1899, 12, 30).daysTo(now.date());
    const int random = int(QRandomGenerator::global()->bounded(100));
    // On 1 January 2020 at 14:05 the day number is 43831, hexadecimal AB37; with random number 7
    // the id is AB37-1405-7, as the last part is not padded.
    return QString::number(day, 16).toUpper().rightJustified(4, QLatin1Char('0')) + QLatin1Char('-')
           + now.time().toString(QStringLiteral("hhmm")) + QLatin1Char('-') + QString::number(random);
}

QByteArray ActivityDocument(const QString& ClientID, const QString& Version, const QString& Module,
                            const QJsonObject& Details)
{
    const QString subdetails =
        QString::fromUtf8(QJsonDocument(Details).toJson(QJsonDocument::Compact));
    // Put together by hand because QJsonObject sorts its keys, which would lose the member order.
    // Details is encoded twice: {"n":1} arrives as the string "{\"n\":1}".
    QByteArray doc;
    doc += "{\"clientid\":" + jsonString(ClientID);
    doc += ",\"version\":" + jsonString(Version);
    doc += ",\"module\":" + jsonString(Module);
    doc += ",\"subdetails\":" + jsonString(subdetails);
    doc += '}';
    return doc;
}

bool HttpPostJson(const QString& URL, const QByteArray& Body, QString& Response, const QString& Method)
{
    try {
        const HttpReply reply = HttpRequest(Method.toLatin1(), URL, Body, ActivityContentType, RequestTimeout);
        // An HTTP status means the exchange completed, whatever the number.
        if (reply.Completed) {
            const QString text = QString::fromUtf8(reply.Body);
            if (text.trimmed().isEmpty())
                return false;
            Response = text;
            return true;
        }
        Response = QString::number(reply.Error) + QLatin1Char(' ') + reply.ErrorText;
        return false;
    } catch (const std::exception& e) {
        Response = QStringLiteral("Error in request : ") + QString::fromUtf8(e.what());
        return false;
    }
}

void SetUsageVersion(quint16 Major, quint16 Minor, quint16 Build)
{
    g_versionMajor = Major;
    g_versionMinor = Minor;
    g_versionBuild = Build;
}

QString UsageVersionText()
{
    return QString::asprintf("%d.%d.%d", int(g_versionMajor), int(g_versionMinor), int(g_versionBuild));
}

QString UsageServerURL()
{
    const QString host = (g_hostOverridden ? g_hostOverride : QString::fromUtf8(ZELKAF_USAGE_HOST)).trimmed();
    if (host.isEmpty())
        return QString();
    return QStringLiteral("http://") + host + UsagePath;
}

void SetUsageServerHostForTest(const QString& Host)
{
    g_hostOverridden = true;
    g_hostOverride = Host;
}

void ResetUsageServerHostForTest()
{
    g_hostOverridden = false;
    g_hostOverride.clear();
}
