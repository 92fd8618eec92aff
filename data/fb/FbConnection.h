#pragma once

#include <QObject>
#include <QString>

namespace Firebird { class IAttachment; }
class FbTransaction;
class FbQuery;

// A database attachment: "host:path" (or "host/port:path") goes to a server,
// a plain path to the embedded engine. Texts travel as UTF-8.
class FbConnection : public QObject
{
    Q_OBJECT
public:
    explicit FbConnection(QObject* parent = nullptr);
    ~FbConnection() override;

    void setDatabaseName(const QString& name) { m_databaseName = name; }
    QString databaseName() const { return m_databaseName; }
    void setUserName(const QString& user) { m_userName = user; }
    QString userName() const { return m_userName; }
    void setPassword(const QString& password) { m_password = password; }
    QString password() const { return m_password; }
    void setRole(const QString& role) { m_role = role; }
    QString role() const { return m_role; }
    // How long an attach or create may wait for the server to answer, in
    // seconds; 0 leaves it to the client library (minutes).
    void setConnectTimeout(int seconds) { m_connectTimeout = seconds; }
    int connectTimeout() const { return m_connectTimeout; }

    // True when the database name names a server ("host:path"), as the
    // client library reads it on this platform (a one-letter host included).
    bool isRemote() const { return isRemoteName(m_databaseName); }
    static bool isRemoteName(const QString& databaseName);
    // The server a database name points at, as "host/port" in lower case
    // (the default port written as 3050); empty for a local name.
    static QString serverOf(const QString& databaseName);

    void open();                 // throws FbError
    void close();                // rolls back pending work, detaches
    bool isOpen() const { return m_att != nullptr; }

    // Creates the database named by databaseName() with DEFAULT CHARACTER SET
    // UTF8 and leaves the connection open on it.
    void createDatabase(int pageSize = 8192);
    // Drops the open database (the connection is closed afterwards).
    void dropDatabase();

    // The one transaction of this connection.
    FbTransaction* transaction() const { return m_transaction; }

    // Executes SQL exactly as given (DDL, SET GENERATOR ...), without parameter
    // rewriting, in the connection's transaction.
    void executeImmediate(const QString& sql);

    Firebird::IAttachment* handle() const;   // throws when not open

    // Statement cache hooks used by FbQuery: prepared statements are bound to
    // the attachment and must be freed before it goes.
    void registerQuery(FbQuery* q);
    void unregisterQuery(FbQuery* q);

signals:
    void closing();

private:
    QString m_databaseName, m_userName, m_password, m_role;
    int m_connectTimeout = 0;
    Firebird::IAttachment* m_att = nullptr;
    FbTransaction* m_transaction;
    QList<FbQuery*> m_queries;

    // Before the attachment goes: tells the listeners, abandons the pending
    // work and releases every statement of the connection's queries.
    void releaseStatements();
};
