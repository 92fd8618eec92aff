#pragma once

#include <QWidget>

class QFrame;
class QLabel;

// The background window: the program's frame for the whole run. Its client
// panel hosts first the login form and then the main window; the status strip
// at its foot shows the version, the database, the user and the embedded mark.
// Closing it ends the program.
class TfmBackground : public QWidget
{
    Q_OBJECT
public:
    explicit TfmBackground(QWidget* parent = nullptr);
    ~TfmBackground() override;

    // Creates the login form inside Panel2, a little above and to the left of
    // the centre, and shows it.
    void ShowLogin();

    // The status strip.
    QFrame* Panel1;
    QLabel* laVersion;
    QLabel* laDatabase;
    QLabel* laUser;
    QLabel* laEmbedded;
    QLabel* imNarf;
    // The client panel and its background picture.
    QFrame* Panel2;
    QLabel* Image1;

    // The program's version, set at start-up; read by the update check and
    // the usage reports.
    quint16 VersionMajor = 0;
    quint16 VersionMinor = 0;
    quint16 VersionBuild = 0;

    // The maker's web site opened by the logo; empty when the build set none.
    static QString makerWebSite();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Keeps the login form where ShowLogin puts it when the window grows
    // (it is maximised after it shows) or shrinks.
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeLogin();

    void imNarfClick();
};

extern TfmBackground* fmBackground;
