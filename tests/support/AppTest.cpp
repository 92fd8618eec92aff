/*
 * Fills a test database through plain SQL and brings the program's global windows and data module
 * up and down around a test. The testdb helpers each run a query of their own on the connection
 * passed in and leave the commit to the caller. The fixture methods set the globals dmData,
 * fmErrorDlg, fmConfig and fmMain; connectData has to run before recordsRead, which reads through
 * dmData. TearDown deletes those globals and puts the shared options back to their defaults, so
 * that a login does not reach into the next test.
 */
#include "AppTest.h"

#include "AppPaths.h"
#include "ConnFile.h"
#include "FbQuery.h"
#include "FormatOptions.h"
#include "PostingOptions.h"
#include "TdmData.h"
#include "TfmConfig.h"
#include "TfmErrorDlg.h"
#include "TfmMain.h"

namespace testdb {

namespace {

void bind(FbQuery& q, const QVariantMap& params)
{
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
}

QVariant nullIfZero(int value)
{
    // The null still carries the int type: 0 gives a null int, 5 gives 5.
    return value ? QVariant(value) : QVariant(QMetaType::fromType<int>());
}

} // namespace

void exec(FbConnection* c, const QString& sql, const QVariantMap& params)
{
    FbQuery q(c);
    q.setSql(sql);
    bind(q, params);
    q.execSql();
}

QVariant scalar(FbConnection* c, const QString& sql, const QVariantMap& params)
{
    FbQuery q(c);
    q.setSql(sql);
    bind(q, params);
    q.open();
    // Without a row the caller gets an invalid QVariant, whose toInt() is 0 and whose toString()
    // is empty.
    return q.isEmpty() ? QVariant() : q.field(0).value();
}

QStringList rows(FbConnection* c, const QString& sql, const QVariantMap& params)
{
    FbQuery q(c);
    q.setSql(sql);
    bind(q, params);
    q.open();
    QStringList result;
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        // A row of 1, null and Cash becomes "1|NULL|Cash"; spelling the null out keeps it apart
        // from an empty text.
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << (q.field(i).isNull() ? QStringLiteral("NULL") : q.field(i).asString());
        result << cells.join(QLatin1Char('|'));
    }
    return result;
}

void addAccount(FbConnection* c, int id, int parent, int type, const QString& code, const QString& name,
                int isPrivate, int groupId, int enabled)
{
    // Only the private flag and the group go through nullIfZero; a parent of 0 is stored as 0.
    exec(c,
         QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName, "
                        "IsPrivate, GroupID, Enabled) values (:ID, :Parent, :Type, :Code, :Name, :Priv, :Grp, :En)"),
         {{QStringLiteral("ID"), id},
          {QStringLiteral("Parent"), parent},
          {QStringLiteral("Type"), type},
          {QStringLiteral("Code"), code},
          {QStringLiteral("Name"), name},
          {QStringLiteral("Priv"), nullIfZero(isPrivate)},
          {QStringLiteral("Grp"), nullIfZero(groupId)},
          {QStringLiteral("En"), enabled}});
}

void addNamedAccounts(FbConnection* c, std::initializer_list<int> ids)
{
    for (int id : ids)
        if (scalar(c, QStringLiteral("select count(*) from Accounts where AccountID = :ID"), {{QStringLiteral("ID"), id}})
                .toInt()
            == 0)
            addAccount(c, id, 0, 1, QString::number(id), QString::number(id));
}

void addRole(FbConnection* c, const QString& name, const QString& functions)
{
    exec(c, QStringLiteral("insert into Roles (RoleName, Functions) values (:Name, :Functions)"),
         {{QStringLiteral("Name"), name}, {QStringLiteral("Functions"), functions}});
}

void addUser(FbConnection* c, int id, const QString& login, const QString& fullName, const QString& role)
{
    exec(c, QStringLiteral("insert into Users (UserID, Login, FullName, Role) values (:ID, :Login, :FullName, :Role)"),
         {{QStringLiteral("ID"), id},
          {QStringLiteral("Login"), login},
          {QStringLiteral("FullName"), fullName},
          {QStringLiteral("Role"), role}});
}

void addConfig(FbConnection* c, const QDateTime& openDate, const QString& paramList)
{
    // The ID is fixed at 1, so this is meant to be called once per database.
    exec(c,
         QStringLiteral("insert into Config (ID, Title, Unit, UnitName, Enabled, OpenDate, ParamList) "
                        "values (1, 'Org', 'JD', 'Dinar', -1, :OpenDate, :ParamList)"),
         {{QStringLiteral("OpenDate"), openDate.isValid() ? QVariant(openDate) : QVariant(QMetaType::fromType<QDateTime>())},
          {QStringLiteral("ParamList"), paramList}});
}

} // namespace testdb

void AppTest::execAll(std::initializer_list<const char*> statements)
{
    for (const char* sql : statements)
        testdb::exec(conn, QString::fromUtf8(sql));
}

void AppTest::dropAccountKeys(std::initializer_list<const char*> constraints)
{
    // The data module works in a transaction apart from the one of conn. Both are ended here,
    // because a table still in use by either could block the alter below.
    if (dmData)
        dmData->Commit();
    conn->transaction()->commit();
    for (const char* name : constraints) {
        const QString key = QString::fromLatin1(name);
        // The name is compared exactly with the catalogue, where Firebird keeps unquoted names in
        // upper case. The trim takes off the padding of the fixed-width name column.
        const QString table =
            testdb::scalar(conn, QStringLiteral("select trim(rdb$relation_name) from rdb$relation_constraints "
                                        "where rdb$constraint_name = :N"),
                   {{QStringLiteral("N"), key}})
                .toString();
        // Table and constraint names cannot be bound as parameters, so they are put into the text.
        testdb::exec(conn, QStringLiteral("alter table %1 drop constraint %2").arg(table, key));
        // Firebird carries out a schema change at commit, so each key is really gone before the
        // next one is looked up.
        conn->transaction()->commit();
    }
}

void AppTest::usePrivatePaths()
{
    AppPaths::setForTest(db->folder());
    // Tells TearDown that the program's own paths have to be given back.
    m_paths = true;
}

void AppTest::connectMain(TdmData* d)
{
    // As the login does it: the saved database login beside the program, both
    // connections pointed at the database with it, the main one attached.
    if (!m_paths)
        usePrivatePaths();
    // Written only once the private paths are in force, so that the login lands in the test's
    // folder. The text is user name, backslash, password.
    WriteConnFile(db->userName() + QLatin1Char('\\') + db->password());
    d->SetDatabase(db->databaseName());
    d->IBConnection1->open();
}

void AppTest::connectData()
{
    dmData = new TdmData();
    connectMain(dmData);
}

void AppTest::createSettingsWindows()
{
    fmErrorDlg = new TfmErrorDlg();
    fmConfig = new TfmConfig();
}

void AppTest::loginAs(int userID, const QString& name, const QString& role)
{
    // The old window goes before its successor is built; on the first login the pointer is null
    // and the delete does nothing.
    delete fmMain;
    fmMain = new TfmMain(nullptr, name, QString(), userID, role);
    fmMain->LoginName = name;
    CurrentPostingOptions().LoginName = name;
    CurrentPostingOptions().UserID = userID;
}

qint64 AppTest::recordsRead(const QString& Table)
{
    // Firebird freezes the monitoring tables at their first read in a transaction. Without this
    // commit a second call in the same transaction would return the old figures.
    dmData->Commit();
    FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
    if (Table.isEmpty()) {
        q.setSql(QStringLiteral("select r.MON$RECORD_SEQ_READS + r.MON$RECORD_IDX_READS "
                                "from MON$ATTACHMENTS a join MON$RECORD_STATS r on r.MON$STAT_ID = a.MON$STAT_ID "
                                "where a.MON$ATTACHMENT_ID = current_connection"));
    } else {
        // A table with no statistics row yet leaves the sum null, which coalesce turns into 0.
        // Filtering on current_connection counts the data module's attachment, not that of conn.
        q.setSql(QStringLiteral("select coalesce(sum(r.MON$RECORD_SEQ_READS + r.MON$RECORD_IDX_READS), 0) "
                                "from MON$ATTACHMENTS a join MON$TABLE_STATS t on t.MON$STAT_ID = a.MON$STAT_ID "
                                "join MON$RECORD_STATS r on r.MON$STAT_ID = t.MON$RECORD_STAT_ID "
                                "where a.MON$ATTACHMENT_ID = current_connection and t.MON$TABLE_NAME = :TableName"));
        q.setParam(QStringLiteral("TableName"), Table);
    }
    q.open();
    const qint64 reads = q.field(0).asInt64();
    q.close();
    dmData->Commit();
    return reads;
}

void AppTest::TearDown()
{
    // The globals are deleted whoever created them: the tests' windows may
    // have replaced fmMain.
    delete fmMain;
    // Each global is nulled after its delete, so that later checks and deletes, as in
    // dropAccountKeys and loginAs, do not meet a dangling pointer.
    fmMain = nullptr;
    TfmMain::UninstallAppException();
    delete fmConfig;
    fmConfig = nullptr;
    delete fmErrorDlg;
    fmErrorDlg = nullptr;
    delete dmData;
    dmData = nullptr;
    // What a login or the settings leave in the process-wide state.
    CurrentPostingOptions() = PostingOptions();
    CurrentFormatOptions() = FormatOptions();
    if (m_paths)
        AppPaths::setForTest(QString());
    m_paths = false;
    // The base part comes last, when the data module is already deleted.
    DbTest::TearDown();
}
