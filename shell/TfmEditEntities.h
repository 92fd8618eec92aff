#pragma once

#include "WidgetDeclarations.h"

#include <QDialog>
#include <QString>

// The database-connection dialog: the database (a server and the path on it,
// or a local file) and the database login that every application user shares.
// Saving tries the connection; the database goes into the local settings at
// once, the login into the saved-credentials file only when the connection
// opened. Created by the login form for each use and freed after it.
//
// The password box is never filled from the saved-credentials file. Left
// empty, it stands for the saved password only while the server and database
// texts are those the dialog was loaded with; another server needs the
// password typed.
class TfmEditEntities : public QDialog
{
    Q_OBJECT
public:
    explicit TfmEditEntities(QWidget* parent = nullptr);
    ~TfmEditEntities() override;

    // Fills the dialog from a connection text ("host:path" or a local path)
    // and from the saved-credentials file, when it exists.
    void LoadSettings(const QString& ConnectionText);

    // The connection text built by the last save (at most 255 bytes); read by
    // the login form after the dialog closed with OK.
    QString Database;

    // The first maxBytes bytes of the text's UTF-8 form, never cutting a
    // character in two.
    static QString LeftBytes(const QString& text, int maxBytes = 255);

    QLineEdit* edServer;
    QLineEdit* edDatabase;
    QPushButton* bbBrowse;
    QLineEdit* edFirebirdUser;
    QLineEdit* edPassword;
    QPushButton* bbSave;
    QPushButton* bbCancel;
    // Shown while a server database is to be reached as SYSDBA: every user of
    // the program can read the saved login back.
    QLabel* laSysdbaWarning;

    // Event handlers.
    void bbBrowseClick();
    void bbSaveClick();

private:
    void updateSysdbaWarning();

    // What LoadSettings found, to decide whether an empty password box may
    // stand for the saved password.
    QString m_loadedServer;
    QString m_loadedDatabase;
    QString m_savedPassword;
    bool m_hasSavedPassword = false;
};
