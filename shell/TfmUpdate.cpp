/*
 * Asks the update server for a newer release within the running major version and, if the user
 * agrees, downloads its archive and hands it to the updater program. CheckForUpdate drives the
 * check: GetUpdateInfo fetches the version file and its signature, and only a verified, newer
 * release is kept in Manifest, which the download button needs. The download runs on its own
 * thread and reports back through DownloadDone, which checks size and digest, renames the file
 * into place, starts the updater and ends the program. Download is the one transfer at a time;
 * abandonDownload is where it is stopped and deleted.
 */
#include "TfmUpdate.h"

#include "AppPaths.h"
#include "ErrorText.h"
#include "Formatting.h"
#include "HttpRequest.h"
#include "NumberText.h"
#include "PlainLabel.h"
#include "Prompts.h"
#include "THTTPDownload.h"
#include "TfmBackground.h"
#include "TSecurityClass.h"
#include "TfmMain.h"
#include "UpdateServer.h"
#include "UsageReport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>

TfmUpdate* fmUpdate = nullptr;

// Part of every file name asked for on the server, through baseName, so changing it changes which
// releases are found.
const QString TfmUpdate::TargetName = QStringLiteral("Linux64");
const QString TfmUpdate::UpdaterName = QStringLiteral("NarfUpdater");

// A replaceable hook, called last in DownloadDone. The default looks at fmBackground when it is
// called, not when it is set up, so a main window created later is still the one closed.
std::function<void()> TfmUpdate::Terminate = [] {
    if (fmBackground)
        fmBackground->close();
    else
        QCoreApplication::quit();
};

namespace {

const QString UpdateModule = QStringLiteral("update");
const QString NoAccessText = QStringLiteral("تعذر الوصول لمعلومات التحديث");
const QString ReadErrorText = QStringLiteral("حدث خطأ أثناء الوصول لمعلومات التحديث");
const QString NoNewVersionText = QStringLiteral("لا توجد نُسخة جديدة");
const QString CheckErrorTitle = QStringLiteral("خطأ أثناء التحديث");
const QString NotFoundTitle = QStringLiteral("النسخة الجديدة غير موجودة\n الرجاء المحاولة في وقت لاحق");
const QString DownloadErrorTitle = QStringLiteral("تعذر تحميل النسخةالجديدة");
const QString BadSignatureText = QStringLiteral("تعذر التحقق من صحة النسخة الجديدة: ");
const QString UpdaterErrorText = QStringLiteral("تعذر تشغيل برنامج التحديث: ");
const QString DoneCaption = QStringLiteral("تم التحميل");
const QString SignatureMissingText = QStringLiteral("تعذر قراءة توقيع معلومات التحديث: ");
const QString SysAdmOnlyText = QStringLiteral("تحديث النسخة من صلاحيات مدير النظام فقط");
// %1 takes the size that was read, %2 the size the manifest names.
const QString SizeMismatchText = QStringLiteral("حجم النسخة المحملة %1 بايت بدلاً من %2 بايت");
const QString DigestMismatchText = QStringLiteral("بصمة النسخة المحملة لا تطابق معلومات التحديث");

// The version file's first line may take this long in all.
constexpr int VersionFileDeadline = 1000;   // ms
// The version file and its signature are a few lines; no more is read.
constexpr qint64 VersionFileLimit = 64 * 1024;

QString versionText(int Major, int Minor, int Build)
{
    return QString::asprintf("%d.%d.%d", Major, Minor, Build);
}

// Major 5 gives "Zelkaf-Linux64-5", the name of the version file; the archive adds ".zip". Because
// the major number is part of the name, a check never offers a release of another major version.
QString baseName(quint16 Major)
{
    return QStringLiteral("Zelkaf-") + TfmUpdate::TargetName + QLatin1Char('-') + QString::number(Major);
}

// Starting an update replaces the program for every user of this computer.
bool mayStartUpdate()
{
    // The answer is no while the main form or its Security object does not exist. It is asked
    // again at the click and after a download, since the button's state alone is not the
    // permission.
    return fmMain && fmMain->Security && fmMain->Security->IsSysAdm();
}

} // namespace

TfmUpdate::TfmUpdate(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmUpdate"));
    setWindowTitle(QStringLiteral("تحديث النسخة"));
    setLayoutDirection(Qt::RightToLeft);
    resize(380, 200);

    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    stVersion = plainLabel(this, QStringLiteral("stVersion"));
    stNewVersion = plainLabel(this, QStringLiteral("stNewVersion"));
    stTarget = plainLabel(this, QStringLiteral("stTarget"));
    form->addRow(QStringLiteral("رقم النسخة الحالية"), stVersion);
    form->addRow(QStringLiteral("رقم النُسخة الجديدة"), stNewVersion);
    form->addRow(QStringLiteral("نوع النسخة"), stTarget);
    outer->addLayout(form);

    laWait = plainLabel(this, QStringLiteral("laWait"), QStringLiteral("الرجاء اﻹنتظار"));
    laWait->setAlignment(Qt::AlignCenter);
    laWait->hide();
    outer->addWidget(laWait);
    outer->addStretch(1);

    auto* buttons = new QHBoxLayout;
    bbDownload = new QPushButton(QStringLiteral("تحديث"), this);
    bbDownload->setObjectName(QStringLiteral("bbDownload"));
    bbDownload->setEnabled(false);
    bbCancel = new QPushButton(QStringLiteral("إلغاء"), this);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    buttons->addStretch(1);
    buttons->addWidget(bbDownload);
    buttons->addWidget(bbCancel);
    outer->addLayout(buttons);

    connect(bbDownload, &QPushButton::clicked, this, &TfmUpdate::bbDownloadClick);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

TfmUpdate::~TfmUpdate()
{
    // A QThread must not be destroyed while it runs, so the thread is stopped before the dialog
    // goes.
    abandonDownload();
    if (fmUpdate == this)
        fmUpdate = nullptr;
}

// Leaves Download null and no temporary file behind, whether the thread is still running or has
// long finished. A finished download stays allocated until this is called by the next start, a
// cancel or the destructor.
void TfmUpdate::abandonDownload()
{
    if (!Download)
        return;
    Download->disconnect(this);
    // This only sets a flag that the thread has to look at; wait() then blocks the interface until
    // the thread has ended. TempFile is read only after that, when the thread can no longer change
    // it.
    Download->requestInterruption();
    Download->wait();
    if (!Download->TempFile.isEmpty())
        QFile::remove(Download->TempFile);
    delete Download;
    Download = nullptr;
}

void TfmUpdate::reject()
{
    // Cancel and closing the dialog stop a download that is running: it
    // keeps nothing and starts nothing.
    abandonDownload();
    laWait->hide();
    QDialog::reject();
}

void TfmUpdate::FormCreate()
{
    stTarget->setText(PlatformTitle());
}

void TfmUpdate::FormActivate()
{
    stVersion->setText(versionText(VersionMajor, VersionMinor, VersionBuild));
}

// SetVersion changes only the numbers, so the label is filled again at every show.
void TfmUpdate::showEvent(QShowEvent* event)
{
    FormActivate();
    QDialog::showEvent(event);
}

void TfmUpdate::SetVersion(quint16 Major, quint16 Minor, quint16 Build)
{
    VersionMajor = Major;
    VersionMinor = Minor;
    VersionBuild = Build;
}

void TfmUpdate::CheckForUpdate()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets pending repaints through before the requests hold up this thread; clicks and keys stay
    // queued, so they cannot start a second check from here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (fmBackground)
        SetVersion(fmBackground->VersionMajor, fmBackground->VersionMinor, fmBackground->VersionBuild);

    QString zip, version, error;
    bool newAvailable = false;
    const bool read = GetUpdateInfo(zip, version, error, newAvailable);
    QApplication::restoreOverrideCursor();
    // True means the server's information was read, not that there is something to install;
    // newAvailable tells that.
    if (read) {
        RecordActivity(UpdateModule, QJsonObject(), false);
        if (newAvailable)
            exec();
        else
            prompts().message(this, windowTitle(), NoNewVersionText, Prompts::Icon::Information);
    } else {
        TfmMain::ShowError(UpdateModule, CheckErrorTitle, error, false);
    }
}

// Returns false with ErrorText set when the version file or its signature cannot be fetched, read
// or verified. On true, the output texts and the member ZipName are set even if nothing is newer,
// but Manifest stays invalid in that case.
bool TfmUpdate::GetUpdateInfo(QString& ZipName, QString& VersionText, QString& ErrorText, bool& NewAvailable)
{
    // Nothing of an earlier check may be downloaded once this one has begun.
    Manifest = ReleaseManifest();
    NewAvailable = false;
    bbDownload->setEnabled(false);

    const QString base = baseName(VersionMajor);
    const QString archiveName = base + QStringLiteral(".zip");
    const HttpReply reply = HttpRequest("GET", UpdateServerURL(base), QByteArray(), QByteArray(), 0,
                                        VersionFileDeadline, VersionFileLimit);
    if (!reply.Completed) {
        ErrorText = NoAccessText;
        return false;
    }
    // These come from the file before its signature is checked, so they are only held in locals
    // and compared after the manifest has proven valid.
    int newMinor = 0;
    int newBuild = 0;
    try {
        // A status such as 404 still counts as completed; testing it first keeps the text of an
        // error page from being parsed as a version.
        if (!reply.IsSuccess())
            throw EConvertError(QStringLiteral("HTTP %1 %2").arg(reply.Status).arg(QString::fromUtf8(reply.Reason)));
        const QString text = QString::fromUtf8(reply.Body);
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
        const QString line = (lineEnd < 0 ? text : text.left(lineEnd)).trimmed();
        // The first line holds minor and build: "3.120" gives minor 3 and build 120. The major
        // number is the one asked for.
        const qsizetype point = line.indexOf(QLatin1Char('.'));
        newMinor = StrToInt(point < 0 ? QString() : line.left(point));
        newBuild = StrToInt(point < 0 ? line : line.mid(point + 1));
    } catch (const std::exception& e) {
        ErrorText = ReadErrorText + QLatin1Char('\n') + ExceptionText(e);
        return false;
    }

    // The version file counts only with the maker's signature: it names the
    // archive and its size and digest, which the download is held to.
    const HttpReply signature = HttpRequest("GET", UpdateServerURL(SignatureFileName(base)), QByteArray(),
                                            QByteArray(), 0, VersionFileDeadline, VersionFileLimit);
    if (!signature.Completed) {
        ErrorText = NoAccessText;
        return false;
    }
    QString problem;
    ReleaseManifest manifest;
    // The manifest is parsed only once the signature fits, and from the same raw bytes that were
    // verified, not from the decoded text. A failure in any of these steps leaves the manifest
    // invalid, and the test below reports the problem.
    if (!signature.IsSuccess())
        problem = SignatureMissingText
                  + QStringLiteral("HTTP %1 %2").arg(signature.Status).arg(QString::fromUtf8(signature.Reason));
    else if (VerifyReleaseSignature(reply.Body, signature.Body, problem))
        ReadReleaseManifest(reply.Body, archiveName, THTTPDownload::ErrorTextLimit, manifest, problem);
    if (!manifest.IsValid()) {
        ErrorText = ReadErrorText + QLatin1Char('\n') + problem;
        return false;
    }

    // The build decides only between equal minors. With 3.118 running, 3.120 and 4.1 are newer,
    // while 2.500 is not.
    NewAvailable = newMinor > VersionMinor || (newMinor == VersionMinor && newBuild > VersionBuild);
    if (NewAvailable)
        Manifest = manifest;
    bbDownload->setEnabled(NewAvailable && mayStartUpdate());
    VersionText = versionText(VersionMajor, newMinor, newBuild);
    ZipName = archiveName;
    // The parameter hides the member of the same name; StartDownload reads the member.
    this->ZipName = ZipName;
    stNewVersion->setText(VersionText);
    return true;
}

void TfmUpdate::bbDownloadClick()
{
    if (!mayStartUpdate()) {
        prompts().message(this, windowTitle(), SysAdmOnlyText, Prompts::Icon::Warning);
        return;
    }
    if (!Manifest.IsValid())
        return;   // no newer release was offered by the last check
    // Keeps a second click from restarting the running download; DownloadDone turns the button on
    // again.
    bbDownload->setEnabled(false);
    laWait->show();
    QJsonObject details;
    details.insert(QStringLiteral("action"), QStringLiteral("Downloading"));
    details.insert(QStringLiteral("version"), stNewVersion->text());
    RecordActivity(UpdateModule, details, true);
    StartDownload();
}

void TfmUpdate::StartDownload()
{
    abandonDownload();
    Download = new THTTPDownload(ZipName, UpdateServerURL(ZipName), AppPaths::folder(), Manifest);
    // Queued, so DownloadDone runs on the dialog's thread, where it may touch widgets.
    connect(Download, &QThread::finished, this, &TfmUpdate::DownloadDone, Qt::QueuedConnection);
    Download->start();
}

// Reads the whole file once and checks size and digest on the same bytes. On false the temporary
// file is still there, and the caller removes it.
bool TfmUpdate::verifyAndPlace(const QString& TempFile, QString& ArchivePath, QString& Error)
{
    QFile file(TempFile);
    if (!file.open(QIODevice::ReadOnly)) {
        Error = file.errorString();
        return false;
    }
    const QByteArray data = file.readAll();
    file.close();
    const ReleaseManifest& expected = Download->Expected;
    // A read that stops short also ends here, as fewer bytes than the manifest names.
    if (data.size() != expected.Size) {
        Error = SizeMismatchText.arg(data.size()).arg(expected.Size);
        return false;
    }
    if (!expected.Matches(data)) {
        Error = DigestMismatchText;
        return false;
    }
    ArchivePath = AppPaths::folder() + QLatin1Char('/') + Download->ZipName;
    // One rename puts the checked archive in the place of an older one: the
    // name holds one of them, whole, at every moment.
    if (::rename(QFile::encodeName(TempFile).constData(), QFile::encodeName(ArchivePath).constData()) != 0) {
        // One call with three arguments keeps a "%1" inside a path from being taken as a
        // placeholder. The rename itself fails across file systems, so the temporary file has to
        // be on the one that holds the program folder.
        Error = QStringLiteral("cannot rename %1 to %2: %3").arg(TempFile, ArchivePath, qt_error_string(errno));
        return false;
    }
    return true;
}

void TfmUpdate::DownloadDone()
{
    // A call already queued when abandonDownload disconnected can still arrive; the null pointer
    // ends it here.
    if (!Download)
        return;
    // finished() comes from the thread just before it ends: wait for that.
    Download->wait();
    // Allows another try after a failure: Manifest is still set, and StartDownload discards this
    // finished attempt first.
    bbDownload->setEnabled(mayStartUpdate());
    if (!Download->Success) {
        if (Download->Message.toLower().contains(QLatin1String("not found")))
            TfmMain::ShowError(UpdateModule, NotFoundTitle, QString(), false);
        else
            TfmMain::ShowError(UpdateModule, DownloadErrorTitle, Download->Message, false);
        return;
    }

    // Nothing downloaded is kept, let alone started, before it has been
    // found to be the archive the signed manifest describes.
    QString archive;
    QString error;
    if (!verifyAndPlace(Download->TempFile, archive, error)) {
        QFile::remove(Download->TempFile);
        TfmMain::ShowError(UpdateModule, DownloadErrorTitle, BadSignatureText + error, false);
        return;
    }

    const QString folder = AppPaths::folder();
    QDir::setCurrent(folder);
    const QString updater = folder + QLatin1Char('/') + UpdaterName;
    // The archive goes as a bare name, which fits the working directory set below.
    const QStringList arguments{Download->ZipName, AppPaths::baseName()};
    QProcess launcher;
    launcher.setProgram(updater);
    launcher.setArguments(arguments);
    launcher.setWorkingDirectory(folder);
    // Detached, the updater outlives this program. The program ends only after a successful start;
    // otherwise it keeps running and the error is shown.
    if (!launcher.startDetached()) {
        TfmMain::ShowError(UpdateModule, DownloadErrorTitle, UpdaterErrorText + updater, false);
        return;
    }
    setWindowTitle(DoneCaption);
    accept();
    if (Terminate)
        Terminate();
}
