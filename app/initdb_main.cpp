// zelkaf-initdb: creates a new main database from the schema, with a first
// administrator, and optionally writes the program's local settings (ini and
// saved credentials) so that the program opens on the login form of it.
//
//   zelkaf-initdb [--demo] [--admin LOGIN] [--db-user USER]
//                 [--write-settings PROGRAM_FOLDER] [--title TEXT] DATABASE
//
// The administrator's password is read from the environment variable
// ZELKAF_ADMIN_PASSWORD, the database password from ZELKAF_DB_PASSWORD; they
// never appear on the command line.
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
    QCommandLineOption dbUser(QStringLiteral("db-user"), QStringLiteral("database login (owner)"),
                              QStringLiteral("user"), QStringLiteral("SYSDBA"));
    QCommandLineOption settings(QStringLiteral("write-settings"),
                                QStringLiteral("write the ini and saved-credentials files of the program in this folder"),
                                QStringLiteral("folder"));
    QCommandLineOption title(QStringLiteral("title"),
                             QStringLiteral("organisation title for the ini file (and the demo settings)"),
                             QStringLiteral("text"));
    p.addOptions({demo, admin, dbUser, settings, title});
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
    try {
        DatabaseCreator::create(o);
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
            WriteConnFile(o.dbUser + QLatin1Char('\\') + o.dbPassword);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zelkaf-initdb: %s\n", e.what());
            return 1;
        }
    }
    std::printf("created %s\n", database.toLocal8Bit().constData());
    return 0;
}
