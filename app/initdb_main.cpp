// zelkaf-initdb: creates a new main database from the schema, with a first
// administrator, and optionally writes the program's local settings (ini and
// saved credentials) so that the program opens on the login form of it.
//
//   zelkaf-initdb [--demo] [--admin LOGIN] [--db-user USER] [--app-user NAME]
//                 [--write-settings PROGRAM_FOLDER] [--title TEXT] DATABASE
//
// The administrator's password is read from the environment variable
// ZELKAF_ADMIN_PASSWORD, the database password from ZELKAF_DB_PASSWORD; they
// never appear on the command line.
//
// On a server database the database login given is the server
// administrator's: it only makes the program's own database user (random
// password), which creates and owns the database; that user's login is the
// one written to the saved-credentials file.
#include "AppPaths.h"
#include "ConnFile.h"
#include "DatabaseCreator.h"
#include "FbConnection.h"
#include "FbError.h"
#include "FbLibrary.h"
#include "IniFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Creates a new main database for zelkaf."));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("database"), QStringLiteral("plain path (embedded) or host:path"));
    QCommandLineOption demo(QStringLiteral("demo"),
                            QStringLiteral("add a small demo chart of accounts and settings ready for entries"));
    QCommandLineOption admin(QStringLiteral("admin"), QStringLiteral("login of the first administrator"),
                             QStringLiteral("login"), QStringLiteral("admin"));
    QCommandLineOption dbUser(QStringLiteral("db-user"),
                              QStringLiteral("database login: the owner of an embedded database; on a server, an "
                                             "administrator who makes the program's own database user"),
                              QStringLiteral("user"), QStringLiteral("SYSDBA"));
    QCommandLineOption appUser(QStringLiteral("app-user"),
                               QStringLiteral("server only: name of the program's own database user to make "
                                              "(default ZELKAF_ and eight random letters and digits)"),
                               QStringLiteral("name"));
    QCommandLineOption settings(QStringLiteral("write-settings"),
                                QStringLiteral("write the ini and saved-credentials files of the program in this folder"),
                                QStringLiteral("folder"));
    QCommandLineOption title(QStringLiteral("title"),
                             QStringLiteral("organisation title for the ini file (and the demo settings)"),
                             QStringLiteral("text"));
    p.addOptions({demo, admin, dbUser, appUser, settings, title});
    p.process(app);

    if (p.positionalArguments().size() != 1) {
        std::fprintf(stderr, "zelkaf-initdb: give exactly one database\n");
        return 2;
    }
    QString database = p.positionalArguments().first();
    if (!FbConnection::isRemoteName(database))
        database = QFileInfo(database).absoluteFilePath();

    const QString adminPassword = qEnvironmentVariable("ZELKAF_ADMIN_PASSWORD");
    if (adminPassword.isEmpty()) {
        std::fprintf(stderr, "zelkaf-initdb: set ZELKAF_ADMIN_PASSWORD to the administrator's password\n");
        return 2;
    }
    if (!FbLibrary::load()) {
        std::fprintf(stderr, "zelkaf-initdb: %s\n", FbLibrary::errorText().toLocal8Bit().constData());
        return 1;
    }

    NewDatabaseOptions o;
    o.databaseName = database;
    o.dbUser = p.value(dbUser);
    o.dbPassword = qEnvironmentVariable("ZELKAF_DB_PASSWORD");
    o.adminLogin = p.value(admin);
    o.adminPassword = adminPassword;
    o.demoChart = p.isSet(demo);
    o.organisationTitle = p.value(title);
    o.appUser = p.value(appUser);
    DatabaseLogin saved;
    try {
        saved = DatabaseCreator::create(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelkaf-initdb: %s\n", e.what());
        return 1;
    }

    if (p.isSet(settings)) {
        AppPaths::setForTest(QDir(p.value(settings)).absolutePath(), QStringLiteral("zelkaf"));
        IniFile ini(AppPaths::iniFile());
        ini.setValue(QStringLiteral("Settings"), QStringLiteral("Database"), database);
        ini.setValue(QStringLiteral("Settings"), QStringLiteral("Embedded"),
                     FbConnection::isRemoteName(database) ? 0 : 1);
        if (p.isSet(title))
            ini.setValue(QStringLiteral("Settings"), QStringLiteral("Title"), p.value(title));
        ini.setValue(QStringLiteral("Settings"), QStringLiteral("User"), o.adminLogin);
        if (!ini.save()) {
            std::fprintf(stderr, "zelkaf-initdb: cannot write %s\n", ini.fileName().toLocal8Bit().constData());
            return 1;
        }
        try {
            WriteConnFile(saved.user + QLatin1Char('\\') + saved.password);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zelkaf-initdb: %s\n", e.what());
            return 1;
        }
    }
    std::printf("created %s\n", database.toLocal8Bit().constData());
    if (FbConnection::isRemoteName(database)) {
        if (p.isSet(settings))
            std::printf("database login of the program: %s (its password is in the saved-credentials file)\n",
                        saved.user.toLocal8Bit().constData());
        else
            std::printf("database login of the program: %s, password %s (written nowhere: type it in the "
                        "program's connection dialog)\n",
                        saved.user.toLocal8Bit().constData(), saved.password.toLocal8Bit().constData());
    }
    return 0;
}
