#include "TfmPass.h"

#include "ColumnLengths.h"
#include "LinkClick.h"
#include "PlainLabel.h"
#include "PostingOptions.h"

#include "ApplicationTitle.h"
#include "AppPaths.h"
#include "ConnFile.h"
#include "PasswordDigest.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "IniFile.h"
#include "Prompts.h"
#include "TdmData.h"
#include "TfmBackground.h"
#include "TfmEditEntities.h"
#include "ErrorText.h"
#include "TfmErrorDlg.h"
#include "TfmMain.h"
#include "TfmRestoreDatabase.h"
#include "TLogClass.h"
#include "TUser.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <limits>
#include <stdexcept>

TfmPass* fmPass = nullptr;

std::function<QDateTime()> TfmPass::LocalClock = [] { return QDateTime::currentDateTime(); };
std::function<QDateTime()> TfmPass::ServerClock = [] { return dmData->GetServerTime(); };
int TfmPass::LoginDelayUnitMs = 1000;

namespace {

const QString LoginCaption = QStringLiteral("دخول");
const QString CancelCaption = QStringLiteral("إلغاء");
const QString SettingsHint = QStringLiteral("إعدادات قاعدة البيانات");
const QString BrowseCaption = QStringLiteral("تغيير");
const QString BrowseHint = QStringLiteral("تغيير قاعدة البيانات");
const QString RestoreCaption = QStringLiteral("إسترجاع");
const QString RestoreHint = QStringLiteral("إسترجاع قاعدة البيانات من نسخة إحتياطية");
const QString UserLabel = QStringLiteral("إسم الدخول");
const QString PasswordLabel = QStringLiteral("كلمة المرور");
const QString DatabaseLabel = QStringLiteral("قاعدة البيانات");
const QString ServerLabel = QStringLiteral("مخدم قاعدة البيانات");
const QString NoDatabaseText = QStringLiteral("لابد من تحديد قاعدة بيانات الوحدة المحاسبية");
const QString NoSuchUserText = QStringLiteral("لاتوجد صلاحية دخول لهذا المستخدم");
const QString WrongPasswordText = QStringLiteral("إسم الدخول أو كلمة المرور غير صحيحة");
const QString ClockTitle = QStringLiteral("إختلاف في الزمن");
const QString SettingsNotSavedTitle = QStringLiteral("تعذر حفظ اﻹعدادات");
const QString ClockDetailServer = QStringLiteral("يوجد إختلاف بين الوقت في مخدم قاعدة البيانات والجهاز الحالي. الرجاء مراجعة الزمن\nالزمن في مخدم قاعدة البيانات: ");
const QString ClockDetailLocal = QStringLiteral("الزمن في الجهاز الحالي هو     : ");
const QString NoUserText = QStringLiteral("هذا المستخدم غير موجود");
const QString NotDefinedText = QStringLiteral("إسم المستخدم أو كلمة المرور غير صحيحة");
const QString FailureTitle = QStringLiteral("تعذر الدخول للمستخدم: ");
const QString RestText = QStringLiteral("تم إيقاف الدخول لهذا المستخدم مؤقتاً بعد عدة محاولات فاشلة، "
                                        "الرجاء المحاولة بعد %1 ثانية");

const QString SettingsSection = QStringLiteral("Settings");
const QString LoginModule = QStringLiteral("login");

// A clock difference above this many minutes is reported.
constexpr double ClockToleranceMinutes = 7.0;

// A failure of one of the login's steps, with the text to show.
class LoginFailure : public std::runtime_error
{
public:
    explicit LoginFailure(const QString& text) : std::runtime_error(text.toUtf8().toStdString()) {}
};

QLabel* linkLabel(QWidget* parent, const QString& name, const QString& text, const QString& hint)
{
    QLabel* l = plainLabel(parent, name, text);
    l->setToolTip(hint);
    l->setCursor(Qt::PointingHandCursor);
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 70, 160));
    l->setPalette(pal);
    return l;
}

// What follows the last path separator of a connection text.
QString fileNamePart(const QString& text)
{
    const int sep = qMax(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
    return text.mid(sep + 1);
}

// "localhost" when the first ":" stands at a position below 3 (counted from
// 1; none counts as 0), else the text before it.
QString serverPart(const QString& text)
{
    const int colon = text.indexOf(QLatin1Char(':')) + 1;
    return colon < 3 ? QStringLiteral("localhost") : text.left(colon - 1);
}

// A small drawing of a database for the settings button.
QPixmap databasePicture()
{
    QPixmap pix(22, 22);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 80, 130), 1.3));
    p.setBrush(QColor(200, 220, 240));
    const QRectF body(4, 4, 14, 14);
    QPainterPath path;
    path.moveTo(body.left(), body.top() + 2.5);
    path.lineTo(body.left(), body.bottom() - 2.5);
    path.arcTo(QRectF(body.left(), body.bottom() - 5, body.width(), 5), 180, 180);
    path.lineTo(body.right(), body.top() + 2.5);
    p.drawPath(path);
    p.drawEllipse(QRectF(body.left(), body.top(), body.width(), 5));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(body.left(), body.top() + 4.5, body.width(), 5), 180 * 16, 180 * 16);
    return pix;
}

// Keeps a child window filling its parent, as the main window fills the
// background window's client panel.
class ClientAlign : public QObject
{
public:
    explicit ClientAlign(QWidget* child) : QObject(child), m_child(child)
    {
        child->parentWidget()->installEventFilter(this);
        child->setGeometry(child->parentWidget()->rect());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched == m_child->parentWidget())
            m_child->setGeometry(m_child->parentWidget()->rect());
        return false;
    }

private:
    QWidget* m_child;
};

void closeQuietly(FbQuery* query)
{
    try {
        query->close();
    } catch (...) {
    }
}

void disconnectQuietly(FbConnection* connection)
{
    try {
        connection->close();
    } catch (...) {
    }
}

} // namespace

TfmPass::TfmPass(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fmPass"));
    resize(644, 485);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    paTitle = plainLabel(this, QStringLiteral("paTitle"));
    paTitle->setAlignment(Qt::AlignCenter);
    paTitle->setWordWrap(true);
    paTitle->setFixedHeight(96);
    paTitle->setAutoFillBackground(true);
    {
        QPalette tp = paTitle->palette();
        tp.setColor(QPalette::Window, QColor(30, 70, 120));
        tp.setColor(QPalette::WindowText, Qt::white);
        paTitle->setPalette(tp);
        QFont f = paTitle->font();
        f.setPointSizeF(f.pointSizeF() * 1.7);
        f.setBold(true);
        paTitle->setFont(f);
    }

    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setMaxLength(ColumnLengths::Password);
    for (QLineEdit* e : {edUser, edPassword})
        e->setFixedWidth(240);

    bbLogin = new QPushButton(LoginCaption, this);
    bbLogin->setObjectName(QStringLiteral("bbLogin"));
    bbLogin->setDefault(true);
    bbCancel = new QPushButton(CancelCaption, this);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    for (QPushButton* b : {bbLogin, bbCancel})
        b->setMinimumWidth(100);

    laEmbedded = plainLabel(this, QStringLiteral("laEmbedded"), EmbeddedTitle());
    laEmbedded->hide();
    {
        QPalette ep = laEmbedded->palette();
        ep.setColor(QPalette::WindowText, QColor(128, 128, 128));
        laEmbedded->setPalette(ep);
    }

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setToolTip(SettingsHint);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setIcon(QIcon(databasePicture()));
    SpeedButton1->setIconSize(QSize(22, 22));
    SpeedButton1->setCursor(Qt::PointingHandCursor);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    gbDatabase = new QGroupBox(this);
    gbDatabase->setObjectName(QStringLiteral("gbDatabase"));
    laDatabase = plainLabel(gbDatabase, QStringLiteral("laDatabase"));
    laServer = plainLabel(gbDatabase, QStringLiteral("laServer"));
    laBrowse = linkLabel(gbDatabase, QStringLiteral("laBrowse"), BrowseCaption, BrowseHint);
    laBrowse1 = linkLabel(gbDatabase, QStringLiteral("laBrowse1"), RestoreCaption, RestoreHint);
    for (QLabel* l : {laBrowse, laBrowse1})
        l->installEventFilter(this);
    {
        auto* g = new QGridLayout(gbDatabase);
        g->setHorizontalSpacing(12);
        g->addWidget(plainLabel(gbDatabase, QString(), DatabaseLabel), 0, 0);
        g->addWidget(laDatabase, 0, 1);
        g->addWidget(laBrowse, 0, 2);
        g->addWidget(plainLabel(gbDatabase, QString(), ServerLabel), 1, 0);
        g->addWidget(laServer, 1, 1);
        g->addWidget(laBrowse1, 1, 2);
        g->setColumnStretch(1, 1);
    }
    gbDatabase->hide();

    // Layout: the title on top, the two boxes and buttons in the middle, the
    // database panel (or the blank panel in its place) below them.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);
    outer->setSpacing(0);
    outer->addWidget(paTitle);
    outer->addStretch(2);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(14);
    form->setVerticalSpacing(12);
    form->addWidget(plainLabel(this, QString(), UserLabel), 0, 0);
    form->addWidget(edUser, 0, 1);
    form->addWidget(plainLabel(this, QString(), PasswordLabel), 1, 0);
    form->addWidget(edPassword, 1, 1);
    auto* formRow = new QHBoxLayout;
    formRow->addStretch(1);
    formRow->addLayout(form);
    formRow->addStretch(1);
    outer->addLayout(formRow);
    outer->addSpacing(22);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbLogin);
    buttons->addSpacing(12);
    buttons->addWidget(bbCancel);
    buttons->addStretch(1);
    outer->addLayout(buttons);
    outer->addStretch(2);

    auto* databaseArea = new QGridLayout;
    databaseArea->setContentsMargins(40, 0, 40, 0);
    databaseArea->addWidget(Panel1, 0, 0);
    databaseArea->addWidget(gbDatabase, 0, 0);
    databaseArea->setRowMinimumHeight(0, 84);
    outer->addLayout(databaseArea);
    outer->addStretch(1);

    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(10, 0, 10, 0);
    foot->addWidget(SpeedButton1);
    foot->addStretch(1);
    foot->addWidget(laEmbedded);
    outer->addLayout(foot);

    tmLoginDelay = new QTimer(this);
    tmLoginDelay->setObjectName(QStringLiteral("tmLoginDelay"));
    tmLoginDelay->setSingleShot(true);
    // Never back before the rest that the audit log counts has passed.
    tmLoginDelay->setTimerType(Qt::PreciseTimer);
    connect(tmLoginDelay, &QTimer::timeout, this, [this] { bbLogin->setEnabled(true); });

    connect(bbLogin, &QPushButton::clicked, this, &TfmPass::bbLoginClick);
    connect(bbCancel, &QPushButton::clicked, this, &TfmPass::bbCancelClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfmPass::SpeedButton1Click);

    FormCreate();
}

TfmPass::~TfmPass()
{
    delete m_dialog.data();
    if (fmPass == this)
        fmPass = nullptr;
}

void TfmPass::FormCreate()
{
    LoadLoginSettings();
}

void TfmPass::LoadLoginSettings()
{
    QString user;
    {
        const IniFile ini(AppPaths::iniFile());
        Database = ini.readString(SettingsSection, QStringLiteral("Database"));
        paTitle->setText(ini.readString(SettingsSection, QStringLiteral("Title")));
        Embedded = ini.readInteger(SettingsSection, QStringLiteral("embedded"), 0) == 1;
        user = ini.readString(SettingsSection, QStringLiteral("User"));
    }
    laEmbedded->setVisible(Embedded);
    if (fmBackground)
        fmBackground->laEmbedded->setVisible(Embedded);
    laDatabase->setText(fileNamePart(Database));
    laServer->setText(serverPart(Database));
    edUser->setText(user);

    if (Database.isEmpty() || !HasConnFile())
        runConnectionDialog();
}

void TfmPass::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TfmPass::FormShow()
{
    if (edUser->text().isEmpty())
        edUser->setFocus();
    else if (edPassword->isVisible())
        edPassword->setFocus();
}

void TfmPass::SpeedButton1Click()
{
    Panel1->setVisible(Panel1->isHidden());
    gbDatabase->setVisible(Panel1->isHidden());
}

void TfmPass::laBrowseClick()
{
    runConnectionDialog();
}

void TfmPass::laBrowse1Click()
{
    if (fmRestoreDatabase)
        fmRestoreDatabase->exec();
}

void TfmPass::bbCancelClick()
{
    if (fmBackground)
        fmBackground->close();
}

void TfmPass::runConnectionDialog(const std::function<void()>& then)
{
    if (m_dialog)
        return;   // already open
    auto* dialog = new TfmEditEntities(nullptr);
    m_dialog = dialog;
    dialog->LoadSettings(TfmEditEntities::LeftBytes(Database));
    // The program waits for the dialog; tests (which show the error dialog
    // without waiting) drive it while it stands open.
    if (TfmErrorDlg::Mode == TfmErrorDlg::ShowMode::Exec) {
        const int result = dialog->exec();
        connectionDialogClosed(dialog, result, then);
    } else {
        connect(dialog, &QDialog::finished, this,
                [this, dialog, then](int result) { connectionDialogClosed(dialog, result, then); });
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
    }
}

void TfmPass::connectionDialogClosed(TfmEditEntities* dialog, int result, const std::function<void()>& then)
{
    const QString database = dialog->Database;
    m_dialog = nullptr;
    dialog->disconnect(this);
    dialog->hide();
    dialog->deleteLater();
    if (result == QDialog::Accepted) {
        Database = database;
        LoadLoginSettings();
    }
    if (then)
        then();
}

void TfmPass::keyPressEvent(QKeyEvent* event)
{
    // The login button is the form's default button; a focused button
    // answers Enter itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        if (focused && focused != bbLogin)
            focused->click();
        else
            bbLoginClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TfmPass::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == laBrowse || watched == laBrowse1) && isLinkClick(watched, event)) {
        if (watched == laBrowse)
            laBrowseClick();
        else
            laBrowse1Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfmPass::bbLoginClick()
{
    // Enter reaches here too while the button rests.
    if (tmLoginDelay->isActive())
        return;
    if (Database.isEmpty()) {
        prompts().message(this, ApplicationTitle::get(), NoDatabaseText, Prompts::Icon::Information);
        runConnectionDialog([this] { LoadLoginSettings(); });
        return;
    }

    const QString Login = edUser->text();
    const QString Password = edPassword->text();
    QString failure;
    bool held = false;
    try {
        login(Login, Password);
        return;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        // Another copy of the program has the embedded database: said so,
        // not left to the engine's words, which read like a wrong password.
        held = IsHeldByAnotherCopy(e);
        if (held)
            failure = OpenFailureText(e);
    }

    // A failed attempt leaves nothing behind: no half-built main window, no
    // exception handler installed by it, no pending audit row (closing the
    // connection rolls back the shared transaction). The next attempt starts
    // afresh.
    if (fmMain) {
        delete fmMain;
        fmMain = nullptr;
    }
    TfmMain::UninstallAppException();
    closeQuietly(dmData->sqGeneral);
    disconnectQuietly(dmData->IBConnection1);

    if (!held && Embedded && failure.contains(QLatin1String("USERS")))
        failure = NoUserText;
    if (!held && failure.contains(QLatin1String("are not defined")))
        failure = NotDefinedText;
    if (fmErrorDlg)
        fmErrorDlg->ShowError(LoginModule, FailureTitle + Login, failure, false);
}

void TfmPass::login(const QString& Login, const QString& Password)
{
    FbConnection* connection = dmData->IBConnection1;
    FbQuery* sqGeneral = dmData->sqGeneral;

    // 1. Both connections on the configured database with the saved login.
    dmData->SetDatabase(Database);

    // 2, 3. The user's row, found trimmed and without regard to letter case.
    connection->open();

    // The rest after failed logins holds whichever form the attempt comes
    // from: while the audit log's recent failures of this login ask for it,
    // nothing is checked, not even a known login.
    const qint64 rest = remainingRest(Login);
    if (rest > 0) {
        disconnectQuietly(connection);
        restLoginButton(rest);
        prompts().message(this, ApplicationTitle::get(), RestText.arg((rest + 999) / 1000),
                          Prompts::Icon::Warning);
        return;
    }
    sqGeneral->close();
    sqGeneral->clearParams();
    sqGeneral->setSql(QStringLiteral("select * from users where Lower(Trim(Login)) = :Login"));
    sqGeneral->setParam(QStringLiteral("Login"), TUser::LowerLogin(Login.trimmed()));
    sqGeneral->open();

    // 4. An unknown login is no error: a plain message, and the form stays.
    if (sqGeneral->isEmpty()) {
        closeQuietly(sqGeneral);
        loginFailed(Login.trimmed(), -1);
        disconnectQuietly(connection);
        prompts().message(this, ApplicationTitle::get(), NoSuchUserText);
        return;
    }

    // 5. From here on the login is the one stored, whatever was typed.
    const int UserID = sqGeneral->field(QStringLiteral("UserID")).asInteger();
    const QString Role = sqGeneral->field(QStringLiteral("Role")).asString();
    const QString StoredLogin = sqGeneral->field(QStringLiteral("Login")).asString().trimmed();
    const int passwordColumn = sqGeneral->fieldIndex(QStringLiteral("Password"));
    const bool hasDigest = passwordColumn >= 0 && !sqGeneral->field(passwordColumn).asString().isEmpty();
    sqGeneral->close();

    // 6, 7. The password.
    bool accepted = false;
    if (hasDigest) {
        accepted = dmData->CheckPassword(StoredLogin, Password);
    } else if (connection->isRemote()) {
        // A user without a stored digest: the database server checks the
        // name and password once, then the digest is stored.
        connection->close();
        connection->setUserName(StoredLogin);
        connection->setPassword(Password);
        connection->setRole(Role);
        try {
            connection->open();   // a refusal ends the login
        } catch (...) {
            LoadConnCredentials(connection);
            loginFailed(StoredLogin, UserID);
            throw;
        }
        connection->close();
        LoadConnCredentials(connection);   // the role stays the user's
        connection->open();
        TfmMain::SchemaUpgrade(StoredLogin);
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral("update users set password = :password where userID = :UserID"));
        sqGeneral->setParam(QStringLiteral("password"), PasswordDigest::make(Password));
        sqGeneral->setParam(QStringLiteral("UserID"), UserID);
        sqGeneral->execSql();
        dmData->Commit();
        accepted = true;
    }
    // The embedded engine checks no password at all, so a user without a
    // digest cannot log in there until an administrator sets the password.
    if (!accepted) {
        loginFailed(StoredLogin, UserID);
        throw LoginFailure(WrongPasswordText);
    }
    FailedLogins = 0;

    // 8. The next start shows this login name. A file that cannot be
    // written (a full disk) stays as it was; the login goes on, warned.
    {
        IniFile ini(AppPaths::iniFile());
        if (!ini.valueExists(SettingsSection, QStringLiteral("User"))
            || ini.readString(SettingsSection, QStringLiteral("User")) != StoredLogin.trimmed()) {
            ini.setValue(SettingsSection, QStringLiteral("User"), StoredLogin);
            if (!ini.save() && fmErrorDlg)
                fmErrorDlg->ShowError(LoginModule, SettingsNotSavedTitle, ini.failureText(), true);
        }
    }

    // 9. Reattach under the saved database login. The database layer does
    // not reconnect by itself, so the connection stays open from here on for
    // the main window and the modules.
    connection->close();
    connection->open();

    // 10. A clock far from the server's is reported; the login goes on.
    checkClock();

    // 11, 12. The main window; a failure from here on frees it again.
    fmMain = new TfmMain(nullptr, StoredLogin, QString(), UserID, Role);
    fmMain->LoginName = StoredLogin;
    // Who posts: every journal line and entry title records it.
    CurrentPostingOptions().LoginName = StoredLogin;
    CurrentPostingOptions().UserID = fmMain->UserID;

    // 13. It fills the background window's client panel.
    if (fmBackground) {
        fmMain->setParent(fmBackground->Panel2);
        new ClientAlign(fmMain);
    }

    // A digest of an earlier form is replaced now that the password is known
    // and the schema upgrade has widened its column; when that cannot be
    // done the old digest keeps working.
    dmData->RenewPasswordDigest(UserID, Password);

    // 14, 15. The audit row, made permanent at once.
    if (fmMain->Log)
        fmMain->Log->AddLog(QStringLiteral("Login"), StoredLogin, UserID);
    dmData->Commit();

    // 16, 17.
    if (fmBackground)
        fmBackground->showMaximized();
    fmMain->raise();
    fmMain->show();
    hide();
    if (fmBackground) {
        fmBackground->laDatabase->setText(Database);
        fmBackground->laUser->setText(StoredLogin);
        fmBackground->laDatabase->show();
        fmBackground->laUser->show();
    }

    // 18.
    sqGeneral->close();
}

void TfmPass::loginFailed(const QString& Event, int UserID)
{
    FbConnection* connection = dmData->IBConnection1;
    try {
        if (!connection->isOpen())
            connection->open();
        TLogClass log(connection, dmData->SQLTransaction1);
        if (log.AddLog(QStringLiteral("LoginFailed"), Event, UserID))
            dmData->Commit();
    } catch (...) {
        dmData->SQLTransaction1->rollbackQuietly();
    }
    // The count outlives the form: the audit log's recent failures of this
    // login since its last success count too, so that starting the program
    // again does not buy new attempts.
    FailedLogins = qMax(FailedLogins + 1, recentFailures(Event).Count);
    if (FailedLogins >= 3)
        restLoginButton(RestMs(FailedLogins));
}

qint64 TfmPass::RestMs(int Failures)
{
    if (Failures < 3)
        return 0;
    return qint64(LoginDelayUnitMs) * (qint64(1) << qMin(Failures - 3, 6));
}

void TfmPass::restLoginButton(qint64 Ms)
{
    bbLogin->setEnabled(false);
    tmLoginDelay->start(int(qMin<qint64>(Ms, std::numeric_limits<int>::max())));
}

qint64 TfmPass::remainingRest(const QString& Login)
{
    const Failures recent = recentFailures(Login);
    FailedLogins = qMax(FailedLogins, recent.Count);
    if (recent.Count < 3)
        return 0;
    return qMax<qint64>(0, RestMs(recent.Count) - recent.SinceLastMs);
}

TfmPass::Failures TfmPass::recentFailures(const QString& Login)
{
    Failures result;
    FbConnection* connection = dmData->IBConnection1;
    try {
        if (!connection->isOpen())
            return result;
        // Both times are the server's: the rows take its clock.
        FbQuery q(connection, dmData->SQLTransaction1);
        q.setSql(QStringLiteral(
            "select count(*), datediff(millisecond from max(f.LogTime) to current_timestamp) "
            "from Log f where f.LogType = 'LoginFailed' and lower(trim(f.Event)) = :Login "
            "and f.LogTime > dateadd(minute, :Minutes, current_timestamp) "
            "and not exists (select 1 from Log s where s.LogType = 'Login' and lower(trim(s.Event)) = :Login "
            "and s.LogTime >= f.LogTime)"));
        q.setParam(QStringLiteral("Login"), TUser::LowerLogin(Login.trimmed()));
        q.setParam(QStringLiteral("Minutes"), -FailureMemoryMinutes);
        q.open();
        if (!q.isEmpty()) {
            result.Count = q.field(0).asInteger();
            result.SinceLastMs = q.field(1).isNull() ? 0 : q.field(1).asInt64();
        }
        q.close();
        dmData->Commit();
        return result;
    } catch (...) {
        dmData->SQLTransaction1->rollbackQuietly();
        return Failures();
    }
}

void TfmPass::checkClock()
{
    const QDateTime server = ServerClock();
    const QDateTime local = LocalClock();
    const double minutes = double(qAbs(local.msecsTo(server))) / 60000.0;
    if (minutes <= ClockToleranceMinutes)
        return;
    if (fmErrorDlg)
        fmErrorDlg->ShowError(LoginModule, ClockTitle,
                              ClockDetailServer + FormatDateAndTime(server) + QLatin1Char('\n')
                                  + ClockDetailLocal + FormatDateAndTime(local),
                              true);
}
