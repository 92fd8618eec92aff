#pragma once

#include "WidgetDeclarations.h"

#include <QDate>
#include <QDialog>
#include <QString>

// The backup dialog. One instance lives in fmBackupDatabase from start-up
// until the program ends; the main window's backup button fills it (Setup)
// and shows it modally.
//
// A backup first repairs old journal data and runs the schema pass on the
// main connection, then has the service manager of the database's server
// write the backup file on that server, with the server's progress in the
// log. The main connection stays open afterwards.
class TfmBackupDatabase : public QDialog
{
    Q_OBJECT
public:
    explicit TfmBackupDatabase(QWidget* parent = nullptr);
    ~TfmBackupDatabase() override;

    // Clears the log, shows DatabaseName and proposes the default backup
    // name. The user name and password are not used: the backup runs under
    // the main connection's login.
    void Setup(const QString& DatabaseName, const QString& UserName, const QString& Password);
    void bbBackupClick();

    // The database's file name without directory, host and extension, "-"
    // and the short name of the weekday of Day that the program installed
    // (the English one before that, acc-Mon): a week of backups rotates over
    // seven names.
    static QString DefaultBackupName(const QString& DatabaseName, const QDate& Day);
    // A connection text as host and database: "localhost" and the whole text
    // when its first colon stands at the first or second character (a drive
    // letter) or there is none.
    static void SplitDatabase(const QString& DatabaseName, QString& Host, QString& Database);
    // A database named without a path: an alias that the server resolves.
    static bool IsAlias(const QString& Database);
    // The file sent to the server: ".bkp" appended to a name without a point;
    // for a database given as an alias, the name placed in the directory of
    // ServerFileName (the database file as the server reports it).
    static QString BackupTarget(const QString& FileName, const QString& Database,
                                const QString& ServerFileName);

    // File as a whole path on the engine that writes it: a name without a
    // folder lands in the working folder of this program for the embedded
    // engine (which runs in it), beside the database (ServerFileName, its
    // file as the server names it) for a server.
    static QString WholeBackupPath(const QString& File, bool Remote, const QString& ServerFileName);

    QLabel* laDatabase;
    QLineEdit* edBackup;
    QPlainTextEdit* Memo1;
    QPushButton* bbBackup;
    QPushButton* BitBtn1;

private:
    void log(const QString& Line);
    // One backup through the service manager into File; the number of lines
    // the server wrote. Failures raise.
    // FilesHere: the engine writes on this computer's disk.
    int backupOne(const QString& Host, bool Remote, bool FilesHere, const QString& Database, const QString& File);
    // The attachments databases beside MainFile, one backup each; a failure
    // is written to the log by name and gives false.
    bool backupAttachments(const QString& Host, bool Remote, bool FilesHere, const QString& MainFile);
    // What killed backups of File left beside it (their hidden aside files),
    // once nothing has written them for a while.
    void removeLeftovers(const QString& File);
    // The size the service said it wrote, in the log from block FromBlock
    // on; -1 when it did not say.
    qint64 bytesWritten(int FromBlock) const;
    // The journal's lines without their entry's title that do not balance,
    // each entry with its sums in the log; the administrator is asked
    // whether to remove them, which happens in one unit of work.
    void removeLinesWithoutTitle();
};

extern TfmBackupDatabase* fmBackupDatabase;
