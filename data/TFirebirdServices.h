#pragma once

#include "FbServices.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <string>

// An error of the service manager or of its client: the server's number and
// message, or a refusal of this client (changing a setting while attached,
// starting while detached, a text too long for a parameter block).
class EFBServiceError : public std::exception
{
public:
    explicit EFBServiceError(const QString& message);
    const char* what() const noexcept override { return m_utf8.c_str(); }
    QString message() const { return m_message; }

private:
    QString m_message;
    std::string m_utf8;
};

// A small client of the service manager of a database server (or of the
// embedded engine): it attaches, starts one backup or one restore of a
// database to or from a backup file that lives on the server, hands the
// server's verbose output back line by line and detaches.
//
// The calling order: set Verbose and the texts; Attach; Backup or Restore;
// GetNextLine until it answers false; Detach (also after a failure);
// destroy. Every failure of the server raises EFBServiceError, the line
// query's included, so that output that ends in an error never looks like a
// finished service. The object stays usable after a failure.
class TFirebirdServices
{
public:
    static constexpr int ActionBackup = 1;    // isc_action_svc_backup
    static constexpr int ActionRestore = 2;   // isc_action_svc_restore

    TFirebirdServices();
    ~TFirebirdServices();   // detaches; a failure there is dropped
    TFirebirdServices(const TFirebirdServices&) = delete;
    TFirebirdServices& operator=(const TFirebirdServices&) = delete;

    // The texts may change freely while detached; while attached only the
    // password may, and another value of the others raises.
    QString BackupFile() const { return m_backupFile; }
    QString DatabaseName() const { return m_databaseName; }
    QString HostName() const { return m_hostName; }
    QString UserName() const { return m_userName; }
    QString Password() const { return m_password; }
    void SetBackupFile(const QString& Value);
    void SetDatabaseName(const QString& Value);
    void SetHostName(const QString& Value);
    void SetUserName(const QString& Value);
    void SetPassword(const QString& Value);

    // Ask for the server's progress lines (on after creation).
    bool Verbose = true;
    // An empty host or "localhost" (in any case, blanks around it ignored)
    // names this computer. Normally that attaches to "service_mgr", which the
    // embedded engine serves and which trusts the user name; with
    // LocalServer set it attaches to "localhost:service_mgr", so that the
    // server on this computer runs the service and checks the password.
    bool LocalServer = false;
    // A restore replaces an existing database (on after creation). Off, it
    // creates a new one and the server refuses a name that exists.
    bool Replace = true;

    bool IsAttached() const { return ServiceHandle != 0; }
    // Raises when already attached or when the server refuses; true otherwise.
    bool Attach();
    // True at once when detached; raises when the server refuses.
    bool Detach();
    // Start a backup of DatabaseName into BackupFile, or a restore of
    // BackupFile into DatabaseName (replacing an existing database while
    // Replace is on). They return once the server has accepted the request.
    void Backup();
    void Restore();
    void StartService(int Action);
    // Raises "Cannot start <ActionName> process, as service is not attached!"
    // when detached.
    void CheckAttached(const QString& ActionName) const;
    // The next line of the service's output; false when there is none left
    // (the server answers an empty line). A failed query raises.
    bool GetNextLine(QString& Line);

    // What Attach and StartService send.
    QString ServiceName() const;
    QByteArray AttachBlock() const;
    QByteArray StartBlock(int Action) const;

private:
    [[noreturn]] void RaiseServiceError() const;

    QString m_backupFile;
    QString m_databaseName;
    QString m_hostName;
    QString m_password;
    QString m_userName;
    FbServices::Handle ServiceHandle = 0;
    // The service asked for input at the last query (GetNextLine).
    bool StdinWanted = false;
    FbServiceStatus StatusVector;
};
