#pragma once

#include "WidgetDeclarations.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class TfmEditEntities;

// The login form. The background window creates it inside its client panel at
// start-up; it stays there, hidden after a successful login, until the program
// ends. It shows the organisation title and the configured database, checks a
// login name and password against table Users and, on success, creates the
// main window in the same panel.
class TfmPass : public QWidget
{
    Q_OBJECT
public:
    explicit TfmPass(QWidget* parent = nullptr);
    ~TfmPass() override;

    // The connection text of the local settings: "host:path" or a local path.
    QString Database;
    // The local settings select the embedded server.
    bool Embedded = false;

    // Clocks of the login's time check: the local computer's and the database
    // server's (by default dmData's GetServerTime). Tests replace them.
    static std::function<QDateTime()> LocalClock;
    static std::function<QDateTime()> ServerClock;

    // After the third failed login in a row the login button rests before
    // the next attempt: this many milliseconds after the third failure,
    // twice as long after each further one (up to 64 times). Tests shorten it.
    // The rest is counted from the last failure in the audit log, and every
    // attempt is held to it, a new form's first one too.
    static int LoginDelayUnitMs;
    // The rest after Failures failed logins in a row, in milliseconds.
    static qint64 RestMs(int Failures);
    // Failed logins (unknown login, wrong password) since the last success:
    // on this form, or of the login just tried within the last
    // FailureMemoryMinutes as the audit log holds them, whichever is more.
    int FailedLogins = 0;
    static constexpr int FailureMemoryMinutes = 15;

    // Event handlers.
    void FormCreate();
    // Fills the form from the local settings; opens the connection dialog
    // while the database or the saved credentials are missing.
    void LoadLoginSettings();
    void FormShow();
    void SpeedButton1Click();
    // The database-connection dialog; an OK reloads the settings.
    void laBrowseClick();
    // The restore dialog.
    void laBrowse1Click();
    // Closes the background window, which ends the program.
    void bbCancelClick();
    // The login.
    void bbLoginClick();

    QLabel* paTitle;          // the organisation title
    QLineEdit* edUser;
    QLineEdit* edPassword;
    QPushButton* bbLogin;
    QPushButton* bbCancel;
    QLabel* laEmbedded;
    QToolButton* SpeedButton1;
    QFrame* Panel1;           // stands in the place of gbDatabase while that is hidden
    QGroupBox* gbDatabase;
    QLabel* laDatabase;       // file name of the database
    QLabel* laServer;
    QLabel* laBrowse;         // link: the connection dialog
    QLabel* laBrowse1;        // link: the restore dialog
    QTimer* tmLoginDelay;     // runs while the login button rests after failures

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the connection dialog. An OK takes its connection text and runs
    // LoadLoginSettings; afterwards, whatever the result, then() runs.
    void runConnectionDialog(const std::function<void()>& then = {});
    void connectionDialogClosed(TfmEditEntities* dialog, int result, const std::function<void()>& then);

    // The steps of the login after the empty-database check; a failure
    // throws, with the text that the error dialog shows.
    void login(const QString& Login, const QString& Password);
    void checkClock();
    // Writes a failed attempt to the audit log (best effort: a database that
    // cannot take it does not change the answer), counts it and, from the
    // third on, lets the login button rest.
    void loginFailed(const QString& Event, int UserID);
    // The audit log's failed logins of Login (compared as the login query
    // compares it) within FailureMemoryMinutes and after its last success,
    // and how long ago the last of them was, by the server's clock.
    struct Failures
    {
        int Count = 0;
        qint64 SinceLastMs = 0;
    };
    Failures recentFailures(const QString& Login);
    // What is left of the rest that Login's recent failures ask for; 0 when
    // an attempt may be made.
    qint64 remainingRest(const QString& Login);
    // The login button rests for Ms milliseconds.
    void restLoginButton(qint64 Ms);

    QPointer<TfmEditEntities> m_dialog;   // the connection dialog while it is open
};

extern TfmPass* fmPass;
