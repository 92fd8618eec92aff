#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Usage reports: at most once a day per module, and every time an error is
// shown or an update download starts, the program posts a small JSON document
// to the maker's usage server: the installation's client id, the program's
// version, the module and the module's details. Each report runs on a worker
// of its own (TActivityThread); the user sees nothing of it and a failed
// report is dropped.
//
// Ini file (AppPaths::iniFile()): [settings] stats (default on) switches every
// report off; [settings] clientid is the installation's id when the Config row
// holds none; [activity] <module> is the day of that module's last report, in
// the locale's short date form.
//
// The usage server's host is a build setting (ZELKAF_USAGE_HOST); a build
// without one sends nothing and writes nothing.
//
// Everything here except HttpPostJson runs on the user-interface thread.

// Reports the use of Module with its details (an empty object when there are
// none). Unless Force, at most one report a day per module. The client id is
// resolved here, before the worker starts: it may be created and stored in
// Config.ClientID (TdmData::SetConfigClientID, which commits only a short
// transaction of its own on the administrator connection). A failure to read
// the stored id is shown through TdmData::onShowMessage.
void RecordActivity(const QString& Module, const QJsonObject& Details = QJsonObject(),
                    bool Force = false);

// The error dialog's report: forced, and it never blocks nor shows anything.
// It neither connects to a database nor writes to one: it takes the stored
// client id only while the main connection is open, else the ini's id, else
// it sends an empty id.
void RecordErrorActivity(const QString& Module, const QJsonObject& Details);

// [settings] stats: absent or empty is on; otherwise on for "1" or "true".
bool IsStatsEnabled();
// [activity] <Module> holds today's date.
bool IsReportedToday(const QString& Module);
// Writes today's date as [activity] <Module>; false when the settings file
// cannot be written (it then stays as it was).
bool MarkReportedToday(const QString& Module);
// [settings] clientid, empty when absent.
QString ReadIniClientID();

// The stored client id: Config.ClientID; when that is empty, the ini's id,
// which is then copied into Config.ClientID.
QString GetClientID();
// Makes a new client id, stores it in Config.ClientID (kept only while that
// is NULL) and returns the new id.
QString NewClientID();
// A new client id: today's day number (day 0 = 30 December 1899) as four or
// more upper-case hexadecimal digits, "-", the time as hhmm, "-", a random
// number from 0 to 99. For example AB37-1405-42.
QString MakeClientID();

// The report document: the string members "clientid", "version", "module"
// and "subdetails" (Details written out as JSON text), in that order.
QByteArray ActivityDocument(const QString& ClientID, const QString& Version,
                            const QString& Module, const QJsonObject& Details);

// The content type of a report.
inline constexpr const char* ActivityContentType = "application/json;  charset=UTF-8";

// One HTTP request with a JSON body and a 20-second time-out, waiting in a
// local event loop: call it on a worker thread only. True when an answer came
// whose body is not blank (Response is then that body). False otherwise, with
// Response holding the error's number and text. A request on a thread whose
// interruption is requested is abandoned.
bool HttpPostJson(const QString& URL, const QByteArray& Body, QString& Response,
                  const QString& Method = QStringLiteral("POST"));

// The program's version words, set at start-up from the background window.
void SetUsageVersion(quint16 Major, quint16 Minor, quint16 Build);
// The version words written as "%d.%d.%d".
QString UsageVersionText();

// The usage server's URL ("http://<host>/zelkaf/count.php"); empty when the
// build names no host.
QString UsageServerURL();
// Tests point the reports at a local server ("127.0.0.1:port"); the reset puts
// the build setting back.
void SetUsageServerHostForTest(const QString& Host);
void ResetUsageServerHostForTest();
