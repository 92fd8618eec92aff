/*
 * Edits where the database is and which login opens it, and proves both by connecting.
 * LoadSettings splits the stored connection text into server and path and remembers them with the
 * saved password; bbSaveClick joins the boxes again, writes the result to the settings and opens
 * the connection with it. LoadSettings has to run before the user can save, because the save
 * compares the boxes with what was loaded. The dialog closes with OK only when the settings were
 * written, the connection opened and the login was stored; otherwise it stays open with a message.
 */
#include "TfmEditEntities.h"

#include "ApplicationTitle.h"
#include "AppPaths.h"
#include "ColumnLengths.h"
#include "ConnFile.h"
#include "FbConnection.h"
#include "ErrorText.h"
#include "IniFile.h"
#include "Prompts.h"
#include "ReadingOrder.h"
#include "TdmData.h"
#include "PickerKey.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <exception>

namespace {

const QString DialogCaption = QStringLiteral("إعدادات  نظام زلكاف اﻹداري");
const QString ServerLabel = QStringLiteral("مخدم قاعدة البيانات");
const QString DatabaseLabel = QStringLiteral("قاعدة البيانات");
const QString BrowseHint = QStringLiteral("إخيار قاعدة بيانات محلية");
const QString UserLabel = QStringLiteral("إسم الدخول");
const QString PasswordLabel = QStringLiteral("كلمة المرور");
const QString SaveCaption = QStringLiteral("إعتماد");
const QString CancelCaption = QStringLiteral("إلغاء");
// Takes the place of the database's own message when that contains "not defined"; a failure of
// another kind keeps its text.
const QString NotDefinedText = QStringLiteral("إسم الدخول أو كلمةالمرور غير صحيحة");
const QString SysdbaWarningText = QStringLiteral(
    "تحذير: يستطيع كل مستخدم للبرنامج قراءة اسم الدخول المحفوظ وكلمة مروره، وSYSDBA يملك المخدم كله. "
    "استخدم مستخدم قاعدة البيانات الخاص بالبرنامج الذي ينشئه zelkaf-initdb.");
const QString ConnectFailedText = QStringLiteral("تعذر الاتصال بقاعدة البيانات:\n");

const QString SettingsSection = QStringLiteral("Settings");
const QString DatabaseKey = QStringLiteral("Database");
// Only a starting value: LoadSettings replaces it with the saved user when the credentials file
// can be read.
const QString DefaultDbUser = QStringLiteral("sysdba");

QLabel* caption(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

TfmEditEntities::TfmEditEntities(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmEditEntities"));
    setWindowTitle(DialogCaption);
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    edServer = new QLineEdit(this);
    edServer->setObjectName(QStringLiteral("edServer"));
    edDatabase = new QLineEdit(this);
    edDatabase->setObjectName(QStringLiteral("edDatabase"));
    bbBrowse = new QPushButton(QStringLiteral("..."), this);
    bbBrowse->setObjectName(QStringLiteral("bbBrowse"));
    bbBrowse->setToolTip(BrowseHint);
    // Enter has to mean save here. A push button in a QDialog is auto-default unless told
    // otherwise and would take Enter over from bbSave as soon as it got the focus.
    bbBrowse->setAutoDefault(false);
    bbBrowse->setFixedWidth(36);
    edFirebirdUser = new QLineEdit(this);
    edFirebirdUser->setObjectName(QStringLiteral("edFirebirdUser"));
    edFirebirdUser->setText(DefaultDbUser);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setMaxLength(ColumnLengths::Password);
    // Host names, paths and logins read left to right.
    for (QLineEdit* e : {edServer, edDatabase, edFirebirdUser, edPassword})
        ReadLeftToRight(e);

    bbSave = new QPushButton(SaveCaption, this);
    bbSave->setObjectName(QStringLiteral("bbSave"));
    bbSave->setDefault(true);
    bbCancel = new QPushButton(CancelCaption, this);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    bbCancel->setAutoDefault(false);

    laSysdbaWarning = caption(this, SysdbaWarningText);
    laSysdbaWarning->setObjectName(QStringLiteral("laSysdbaWarning"));
    laSysdbaWarning->setWordWrap(true);
    {
        QPalette p = laSysdbaWarning->palette();
        p.setColor(QPalette::WindowText, QColor(150, 0, 0));
        laSysdbaWarning->setPalette(p);
    }

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    grid->addWidget(caption(this, ServerLabel), 0, 0);
    grid->addWidget(edServer, 0, 1, 1, 2);
    grid->addWidget(caption(this, DatabaseLabel), 1, 0);
    grid->addWidget(edDatabase, 1, 1);
    grid->addWidget(bbBrowse, 1, 2);
    grid->addWidget(caption(this, UserLabel), 2, 0);
    grid->addWidget(edFirebirdUser, 2, 1, 1, 2);
    grid->addWidget(caption(this, PasswordLabel), 3, 0);
    grid->addWidget(edPassword, 3, 1, 1, 2);
    grid->addWidget(laSysdbaWarning, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbSave);
    buttons->addWidget(bbCancel);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 12);
    outer->setSpacing(14);
    outer->addLayout(grid);
    outer->addStretch(1);
    outer->addLayout(buttons);

    resize(460, 250);
    // Centres the dialog in the part of the screen that panels leave free. An area of 1920 by 1040
    // has its centre at (959, 519) and the dialog's own is (229, 124), so the window goes to (730,
    // 395).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    connect(bbBrowse, &QPushButton::clicked, this, &TfmEditEntities::bbBrowseClick);
    OpenPickerByKey(edDatabase, bbBrowse);
    connect(bbSave, &QPushButton::clicked, this, &TfmEditEntities::bbSaveClick);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only these two texts decide about the warning; the path and the password have no say in it.
    for (QLineEdit* e : {edServer, edFirebirdUser})
        connect(e, &QLineEdit::textChanged, this, &TfmEditEntities::updateSysdbaWarning);
    // The default user was set before the signals were connected, so the first state has to be
    // worked out by hand; with the server box still empty the warning starts hidden.
    updateSysdbaWarning();
}

// Both conditions must hold: a server is named and the user is sysdba in whatever letter case. "
// SYSDBA " with server "srv" shows the warning; an empty server box means a local file and hides
// it for every user.
void TfmEditEntities::updateSysdbaWarning()
{
    laSysdbaWarning->setVisible(!edServer->text().trimmed().isEmpty()
                                && edFirebirdUser->text().trimmed().compare(QLatin1String("sysdba"),
                                                                            Qt::CaseInsensitive) == 0);
}

TfmEditEntities::~TfmEditEntities() = default;

// Adds whole characters until the next one would pass the limit. Arabic letters take two bytes
// each, so 200 of them cut to 255 bytes give 127 letters: those fill 254 bytes, and one more would
// make 256.
QString TfmEditEntities::LeftBytes(const QString& text, int maxBytes)
{
    if (text.toUtf8().size() <= maxBytes)
        return text;
    QString result;
    int bytes = 0;
    for (int i = 0; i < text.size();) {
        // A surrogate pair is one character of four bytes.
        const int len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString ch = text.mid(i, len);
        const int size = int(ch.toUtf8().size());
        if (bytes + size > maxBytes)
            break;
        result += ch;
        bytes += size;
        i += len;
    }
    return result;
}

void TfmEditEntities::LoadSettings(const QString& ConnectionText)
{
    const QString text = ConnectionText.trimmed();
    // Positions count from 1; no ":" counts as 0. A colon at position 2 or 3
    // belongs to a drive letter or a short path, not to a host name.
    const int colon = text.indexOf(QLatin1Char(':')) + 1;
    if (colon < 4) {
        edDatabase->setText(text);
        edServer->clear();
    } else {
        // The position is one past the index, so left(colon - 1) stops before the colon and
        // mid(colon) starts after it. "srv:/data/a.fdb" has position 4 and gives "srv" and
        // "/data/a.fdb"; "C:\a.fdb" has position 2 and stays whole as a local path.
        edServer->setText(text.left(colon - 1));
        edDatabase->setText(text.mid(colon));
    }
    // Kept trimmed because bbSaveClick compares trimmed texts; a stray space must not count as
    // another server.
    m_loadedServer = edServer->text().trimmed();
    m_loadedDatabase = edDatabase->text().trimmed();

    // Reset before the file is looked at, so that a missing or unreadable file leaves no password
    // from an earlier load.
    m_hasSavedPassword = false;
    m_savedPassword.clear();
    if (HasConnFile()) {
        QString user;
        try {
            SplitConnText(LeftBytes(ReadConnFile()), user, m_savedPassword);
        } catch (const std::exception& e) {
            // The dialog opens without the saved login; saving writes it anew.
            prompts().message(this, ApplicationTitle::get(), QString::fromUtf8(e.what()));
            // The failed call had this member as an output. The flag is still false here, so an
            // empty password box is then sent as an empty password.
            m_savedPassword.clear();
            return;
        }
        m_hasSavedPassword = true;
        edFirebirdUser->setText(user);
        // The saved password stays out of the box (see the class comment).
        edPassword->clear();
    }
}

void TfmEditEntities::bbBrowseClick()
{
    const QString file = prompts().openFile(this, BrowseHint, QFileInfo(edDatabase->text().trimmed()).path(),
                                            QStringLiteral("قاعدة بيانات فيربيرد (*.fdb *.FDB);;كل الملفات (*)"));
    if (file.isEmpty())
        return;
    // The chosen file is local; a server left in the box would be put in front of its path on
    // saving.
    edServer->clear();
    edDatabase->setText(file);
}

void TfmEditEntities::bbSaveClick()
{
    // Builds the form that LoadSettings takes apart: "srv" and "/data/a.fdb" become
    // "srv:/data/a.fdb", while an empty server leaves the path alone without a colon.
    const QString server = edServer->text().trimmed();
    const QString connectionText = server.isEmpty()
                                       ? edDatabase->text()
                                       : server + QLatin1Char(':') + edDatabase->text().trimmed();
    Database = LeftBytes(connectionText);

    // The database goes into the settings whether or not it can be reached.
    // Settings that cannot be written (a full disk) stay as they were, and
    // so does everything else: the dialog stays open with the reason.
    {
        IniFile ini(AppPaths::iniFile());
        ini.setValue(SettingsSection, DatabaseKey, Database);
        if (!ini.save()) {
            prompts().message(this, ApplicationTitle::get(), ini.failureText(), Prompts::Icon::Critical);
            return;
        }
    }

    const QString user = edFirebirdUser->text();
    // If the dialog was loaded with "srv" and the box now says "srv2", an empty password goes out
    // as empty: the saved one is not sent to a host it was not saved for.
    QString password = edPassword->text();
    if (password.isEmpty() && m_hasSavedPassword && server == m_loadedServer
        && edDatabase->text().trimmed() == m_loadedDatabase)
        password = m_savedPassword;

    // This is the connection dmData holds, not one of the dialog's own. It is closed first so that
    // open() below really connects with the new database, user and password.
    FbConnection* connection = dmData->IBConnection1;
    connection->close();
    connection->setDatabaseName(Database);
    connection->setUserName(user);
    connection->setPassword(password);

    QString failure;
    try {
        connection->open();
        // The inner try keeps a failed file write apart from a failed connection: the database was
        // reached, so the message must not claim that connecting failed.
        try {
            WriteConnFile(user + QLatin1Char('\\') + password);
            // accept only hides the dialog and sets its result; the method runs on and still
            // closes the connection.
            accept();
        } catch (const std::runtime_error& e) {
            // The file that cannot be written (a full disk) stays as it was.
            failure = QString::fromUtf8(e.what());
        }
    } catch (const std::exception& e) {
        // The cut bounds the length of the message. The case of another copy holding the database
        // is tested on the exception itself and comes first; the search for "not defined" works on
        // the text.
        failure = LeftBytes(QString::fromUtf8(e.what()));
        // The database's own words go below a sentence that says what failed.
        if (IsHeldByAnotherCopy(e))
            failure = ConnectFailedText + OpenFailureText(e);
        else
            failure = failure.contains(QLatin1String("not defined")) ? NotDefinedText
                                                                     : ConnectFailedText + failure;
    }
    // The connection was opened only as a trial and is closed after success and failure alike. An
    // error while closing is swallowed so that it cannot hide the message below.
    try {
        connection->close();
    } catch (...) {
    }
    if (!failure.isEmpty())
        prompts().message(this, ApplicationTitle::get(), failure);
}
