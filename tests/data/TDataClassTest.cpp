// The record base class: the next value of a generator, and what a failure
// leaves in the last-error text.

#include "TDataClass.h"

#include "AppTest.h"
#include "FbConnection.h"
#include "FbTransaction.h"

namespace {

using TDataClassTest = DbTest;

} // namespace

TEST_F(TDataClassTest, GetNewIDStepsAGeneratorAndReportsAMissingOneWithTheDatabaseMessage)
{
    TDataClass data(conn, conn->transaction());
    const int current = testdb::scalar(conn, QStringLiteral("select gen_id(FOLDER_FOLDERID_GEN, 0) from rdb$database")).toInt();
    EXPECT_EQ(data.GetNewID(QStringLiteral("FOLDER_FOLDERID_GEN")), current + 1);
    EXPECT_EQ(data.GetNewID(QStringLiteral("folder_folderid_gen")), current + 2);   // names without regard to case
    // Generators stand outside transactions: a rollback gives nothing back.
    conn->transaction()->rollback();
    EXPECT_EQ(data.GetNewID(QStringLiteral("FOLDER_FOLDERID_GEN")), current + 3);

    // A generator that does not exist: -1 and the database's own words.
    EXPECT_EQ(data.GetNewID(QStringLiteral("NO_SUCH_GEN")), -1);
    EXPECT_TRUE(data.LastError.contains(QStringLiteral("NO_SUCH_GEN"))) << data.LastError.toStdString();
    const QString missing = data.LastError;
    // A success does not clear it.
    EXPECT_EQ(data.GetNewID(QStringLiteral("FOLDER_FOLDERID_GEN")), current + 4);
    EXPECT_EQ(data.LastError, missing);

    // A name that is no identifier never reaches a statement.
    for (const char* bad : {"", "1GEN", "GEN, 1) from rdb$database union select 7", "GEN;", "GEN X"}) {
        data.LastError.clear();
        EXPECT_EQ(data.GetNewID(QString::fromLatin1(bad)), -1) << bad;
        EXPECT_FALSE(data.LastError.isEmpty()) << bad;
    }
    EXPECT_EQ(data.GetNewID(QStringLiteral("FOLDER_FOLDERID_GEN")), current + 5);

    // Without an attachment: -1 with the layer's message.
    FbConnection closed;
    closed.setDatabaseName(db->databaseName());
    TDataClass offline(&closed, closed.transaction());
    EXPECT_EQ(offline.GetNewID(QStringLiteral("FOLDER_FOLDERID_GEN")), -1);
    EXPECT_FALSE(offline.LastError.isEmpty());
}
