#pragma once

#include "WidgetDeclarations.h"

#include <QDialog>
#include <QStringList>

// The restore dialog. One instance lives in fmRestoreDatabase from start-up
// until the program ends; the login form's restore link shows it modally.
//
// It needs no login: the service manager of the server named in the dialog
// restores a backup file on that server into a database there, replacing an
// existing one, under the server account typed into the dialog. Once the
// backup has proven whole the user confirms every file that is replaced: the
// database and the attachments databases that follow it; on an embedded
// installation, whose engine checks no password, the typed password must be
// the saved database password.
class TfmRestoreDatabase : public QDialog
{
    Q_OBJECT
public:
    explicit TfmRestoreDatabase(QWidget* parent = nullptr);
    ~TfmRestoreDatabase() override;

    void bbRestoreClick();

    QLineEdit* edHost;
    QLineEdit* edDatabase;
    QLineEdit* edUser;
    QLineEdit* edPassword;
    QLineEdit* edBackup;
    QPlainTextEdit* Memo1;
    QPushButton* bbRestore;
    QPushButton* BitBtn1;

private:
    // The question before a restore, naming the database and the
    // attachments databases it replaces, and before it the attachments
    // databases that cannot be restored (Missing: their backups).
    bool confirmed(const QStringList& Attachments, const QStringList& Missing);
};

extern TfmRestoreDatabase* fmRestoreDatabase;
