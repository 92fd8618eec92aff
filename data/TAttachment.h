#pragma once

#include "TDataClass.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

class QIODevice;

// Record class over the yearly attachments databases: the bytes of attached
// files live in one Firebird database per calendar year, beside the main
// database (table Attachments with generator AttachmentIDGen).
//
// The file of a year is the name part of the base name, "_", the four-digit
// year and ".fdb", in the base name's directory; when the main database is
// on a server ("host:path") and that name names none, the main database's
// server is put in front. Constructed on the attachments connection and its
// transaction for one operation; the connection is opened when a statement
// needs it and closed again by OpenDatabase and LoadAttachment.
//
// The attachments database stays on the main database's server: a base
// name that names a server ("host:path", "host/port:path", and "e:/path",
// which the client library reads as host "e") other than the main
// database's is refused (FbError), so that the main login is never sent
// elsewhere; so is one naming a server while the main database is local.
// Servers are compared by the addresses their names resolve to, with the
// port: "localhost/3161" and "127.0.0.1/3161" are one server,
// "127.0.0.2/3161" another.
//
// A stored database name is a bare file name: one holding "/", "\", ":" or
// ".." is refused (FbError). A database is created only under a name this
// class builds itself (see IsBuiltName).
class TAttachment : public TDataClass
{
public:
    TAttachment(FbConnection* Connection, FbTransaction* Transaction, const QString& BaseName);
    ~TAttachment() override;

    QString BaseName;

    QString GetBaseName() const { return BaseName; }
    // The file name (without directory) of the year's database.
    QString YearFileName(int Year) const;
    // True for a file name of the form YearFileName makes from this base name.
    bool IsBuiltName(const QString& FileName) const;
    // True for a non-empty name without "/", "\", ":" or "..".
    static bool IsBareFileName(const QString& FileName);
    // True when BaseName names no server, or the server of MainDatabase;
    // otherwise false with Error saying why. A name is read as the client
    // library reads it ("e:/srv" names host "e").
    static bool IsOnMainServer(const QString& BaseName, const QString& MainDatabase, QString& Error);
    // True when the database names A and B ("host:path", "host/port:path",
    // "inet://host:port/path", ...) name one server: written alike, or
    // resolving to a common address and port (an "inet4://" or "inet6://"
    // name to addresses of its family only). Every other address of this
    // machine is another server: 127.0.0.2 is not 127.0.0.1. A name that
    // resolves to nothing is only the same as itself.
    static bool SameServer(const QString& DatabaseA, const QString& DatabaseB);

    // OpenDatabase with the file of the year of Date.
    void OpenYearDatabase(QString& DatabaseName, const QDateTime& Date);
    // Points the connection at FileName in the base name's directory (on the
    // main database's server) and makes sure the database exists: a missing
    // one is created with its table when IsBuiltName(FileName); otherwise the
    // failure surfaces at the next statement. Leaves the connection closed.
    // DatabaseName := the name given to the connection.
    void OpenDatabase(QString& DatabaseName, const QString& FileName);
    // The generator and the table, committed.
    void CreateSchema();

    // The bytes of the attachment stored in FileName; none when there is no
    // such row. Closes the connection. Errors pass to the caller.
    std::optional<QByteArray> LoadAttachment(int AttachmentID, const QString& FileName);
    // Stores the whole of Stream as a new attachment in the database the
    // connection points at and commits; the new id, or -1 with LastError when
    // no id could be had. Errors of the insert pass to the caller.
    int AddAttachment(QIODevice& Stream);
    // Replaces the bytes of an attachment and commits.
    void UpdateAttachment(int AttachmentID, QIODevice& Stream);

private:
    void ensureOpen();
    QString directoryPart() const;
    QString namePart() const;
};
