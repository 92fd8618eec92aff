#pragma once

#include "UpdateServer.h"

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;
class THTTPDownload;

// The update dialog. One instance lives in fmUpdate from start-up until the
// program ends.
//
// CheckForUpdate reads the version file of this major version from the
// update server (UpdateServer.h), a manifest that counts only when its
// signature verifies against the build's public key, and, when it offers a
// release newer than this one, shows the dialog. Its download button, usable
// by a system administrator only, fetches the release archive on a worker
// thread (THTTPDownload), no longer than the manifest's size; the archive is
// kept only when its size and SHA-256 digest are the manifest's. Then the
// external updater beside the executable is started with the archive's name
// and the executable's file name, and the program ends.
class TfmUpdate : public QDialog
{
    Q_OBJECT
public:
    explicit TfmUpdate(QWidget* parent = nullptr);
    ~TfmUpdate() override;

    // The platform name and the external updater's file name.
    static const QString TargetName;
    static const QString UpdaterName;

    // The whole check; the main window's and the about box's update links
    // call it. The version words come from the background window when it
    // exists (otherwise those of the last SetVersion stay).
    void CheckForUpdate();
    void SetVersion(quint16 Major, quint16 Minor, quint16 Build);
    // Reads the version file and its signature: true when both were read and
    // the signed manifest understood, with ZipName, VersionText
    // ("major.minor.build" of the newest release) and NewAvailable; false
    // with ErrorText otherwise.
    bool GetUpdateInfo(QString& ZipName, QString& VersionText, QString& ErrorText, bool& NewAvailable);

    void bbDownloadClick();
    void StartDownload();
    void DownloadDone();
    // Cancel: a running download is abandoned before the dialog closes.
    void reject() override;

    // Ends the program once the updater runs: closes the background window.
    // Tests replace it.
    static std::function<void()> Terminate;

    QLabel* stVersion;
    QLabel* stNewVersion;
    QLabel* stTarget;
    QPushButton* bbDownload;
    QPushButton* bbCancel;
    QLabel* laWait;

    quint16 VersionMajor = 0;
    quint16 VersionMinor = 0;
    quint16 VersionBuild = 0;
    QString ZipName;                      // the archive's name of the last check
    // The signed manifest of the newer release the last check offered;
    // invalid when it offered none.
    ReleaseManifest Manifest;
    THTTPDownload* Download = nullptr;    // the download of the last start, owned

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormActivate();
    bool verifyAndPlace(const QString& TempFile, QString& ArchivePath, QString& Error);
    // Stops the download of the last start, if any, and deletes what it
    // saved but nobody took.
    void abandonDownload();
};

extern TfmUpdate* fmUpdate;
