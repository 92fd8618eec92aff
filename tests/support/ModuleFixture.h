#pragma once

// What the module tests' small ledgers share: the program's windows and data
// module on a fresh database of the fixture's engine, a user logged in on the
// ledger's open date, committed rows read back from the test's own
// connection, and scripted answers to the program's questions.

#include "AppTest.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "PostingOptions.h"
#include "ScriptedPrompts.h"
#include "TdmData.h"
#include "TfmConfig.h"
#include "TfmErrorDlg.h"
#include "TfmMain.h"

#include <QDateTime>
#include <QStringList>

class ModuleFixture : public AppTest
{
protected:
    const QDateTime OpenDate = QDateTime(QDate(2024, 1, 1), QTime(0, 0));

    // The engine of the test's database.
    virtual TestDatabase::Mode mode() const { return TestDatabase::Mode::Embedded; }

    // A fresh database of mode(), with the program's files in the test's
    // folder; conn stays null where a server test is skipped.
    void SetUp() override
    {
        ZELKAF_SKIP_WITHOUT_SERVER(mode());
        openDatabase(mode());
        usePrivatePaths();
    }

    // The settings row open on OpenDate committed, and the data module and
    // the settings windows as the program makes them before the login.
    void startOnOpenDate()
    {
        testdb::addConfig(conn, OpenDate);
        conn->transaction()->commit();
        connectData();
        createSettingsWindows();
    }

    // The user logged in, the posting options and the settings open on
    // OpenDate, and the error window the login may have shown closed.
    void loginOnOpenDate(int userID, const QString& name, const QString& role)
    {
        loginAs(userID, name, role);
        CurrentPostingOptions().OpenDate = OpenDate;
        fmConfig->OpenDate = OpenDate;
        fmErrorDlg->close();
    }

    // Committed rows, read from the test's own connection.
    QStringList committed(const QString& sql, const QVariantMap& params = {})
    {
        if (conn->transaction()->isActive())
            conn->transaction()->commit();
        const QStringList r = testdb::rows(conn, sql, params);
        conn->transaction()->commit();
        return r;
    }
    QStringList committed(const char* sql) { return committed(QString::fromUtf8(sql)); }

    ScopedScriptedPrompts prompts;
};
