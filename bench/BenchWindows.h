#pragma once

// The program's shared data module and windows for the benchmarks that drive
// windows, as after a login of the administrator.

#include "BenchSupport.h"

#include <QApplication>

#include <memory>

#include "Formatting.h"
#include "PostingOptions.h"
#include "TfmConfig.h"
#include "TfmErrorDlg.h"
#include "TfmMain.h"

namespace bench {

// The application of a program that drives windows: offscreen unless a
// platform is set, right to left; then the library's own options and the
// Firebird client (start). Null when the program cannot go on.
inline std::unique_ptr<QApplication> startWithWindows(int& argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = std::make_unique<QApplication>(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    if (!start(argc, argv))
        return nullptr;
    return app;
}

// The whole of the main() of a program that drives windows: the application
// (startWithWindows), its benchmarks registered by Register, the run with its
// table and figures through a Reporter, then the session held closed while
// the application still stands. 1 when the program cannot start.
template <class Reporter, class Session, class Register>
int runWithWindows(int& argc, char** argv, SessionHolder<Session>& Held, Register registerAll)
{
    const auto app = startWithWindows(argc, argv);
    if (!app)
        return 1;
    registerAll();
    Reporter reporter;
    run(reporter);
    Held.reset();
    return 0;
}

// dmData on the database at Path (both connections, the main one open),
// its errors printed.
inline void openDataModule(const QString& Path)
{
    dmData = new TdmData();
    for (FbConnection* c : {dmData->IBConnection1, dmData->ibcSuper}) {
        c->setDatabaseName(Path);
        c->setUserName(Owner);
    }
    dmData->IBConnection1->open();
    printErrors(*dmData);
}

// The administrator's user id and role, read through dmData.
inline int adminUser(QString& Role)
{
    FbQuery q(dmData->IBConnection1);
    q.setSql(QStringLiteral("select UserID, Role from Users where Login = 'admin'"));
    q.open();
    const int userID = q.field(0).asInteger();
    Role = q.field(1).asString();
    q.close();
    return userID;
}

// The error window, the settings window and the main window of the login.
inline void openWindows(int UserID, const QString& Role)
{
    fmErrorDlg = new TfmErrorDlg();
    TfmErrorDlg::Mode = TfmErrorDlg::ShowMode::Open;
    fmConfig = new TfmConfig();
    fmMain = new TfmMain(nullptr, QStringLiteral("admin"), QString(), UserID, Role);
    // Who posts, as the login sets it: the privacy of what the windows post
    // is asked of him.
    CurrentPostingOptions().LoginName = QStringLiteral("admin");
    CurrentPostingOptions().UserID = UserID;
}

// dmData on the database at Path and the windows of the administrator's
// login, with the organisation's title, its currency and two decimals.
inline void openAsAdministrator(const QString& Path)
{
    openDataModule(Path);
    QString role;
    const int userID = adminUser(role);
    dmData->Commit();
    openWindows(userID, role);
    fmMain->Title = QStringLiteral("المؤسسة");
    fmMain->CurrencyUnit = QStringLiteral("JD");
    fmMain->CurrencyName = QStringLiteral("دينار");
    fmMain->Precision = QStringLiteral("2");
    SetAmountPrecision(QStringLiteral("2"));
}

// Closes what openWindows and openDataModule made.
inline void closeWindows()
{
    delete fmMain;
    fmMain = nullptr;
    TfmMain::UninstallAppException();
    delete fmConfig;
    fmConfig = nullptr;
    delete fmErrorDlg;
    fmErrorDlg = nullptr;
    delete dmData;
    dmData = nullptr;
}

} // namespace bench
