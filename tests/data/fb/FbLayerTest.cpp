/*
 * Exercises a Firebird access layer: named parameters, connection names, values of many column
 * types, errors, transactions, and row edits that a query caches until applyUpdates. The FbLayer
 * tests run on an embedded and on a server database with a T_TYPES table made in SetUp, while
 * FbEditing takes its connection from DbTest and adds a small T_ED table. An edit travels in
 * steps: setFieldValue changes the current row, post puts it in the cache, applyUpdates runs the
 * SQL, and the transaction's commit makes it visible to others. Queries on one connection share
 * its transaction, so a commit or rollback closes their open data sets. Several tests therefore
 * check results through a second connection, which sees committed rows only.
 */
#include "FbConnection.h"
#include "FbError.h"
#include "FbLibrary.h"
#include "FbQuery.h"
#include "FbSqlParams.h"
#include "FbTransaction.h"
#include "TestDatabase.h"

#include "AppTest.h"

#include <cerrno>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using testdb::exec;

// ------------------------------------------------------------ parameter text

TEST(FbSqlParams, RewritesNamesAndSkipsLiteralsQuotesAndComments)
{
    // The names are expected in upper case, in order of appearance, with one entry per marker and
    // not per distinct name: ":X ... :X" gives X twice, so that every "?" has its own entry.
    struct Case { const char* in; const char* out; QStringList names; };
    // A colon inside single quotes, double quotes or either kind of comment starts no parameter,
    // and neither does the double colon of a cast. The doubled quote in 'it''s :x' must not end
    // the literal, or :x would be taken for a parameter. The comment after "--" ends at the line
    // break, so :a on the next line counts again.
    const Case cases[] = {
        {"select * from T where A = :A and B = :b", "select * from T where A = ? and B = ?", {"A", "B"}},
        {"update T set X = :X where X = :X", "update T set X = ? where X = ?", {"X", "X"}},
        {"select ':NotAParam' from T where A=:A", "select ':NotAParam' from T where A=?", {"A"}},
        {"select 'it''s :x' from T", "select 'it''s :x' from T", {}},
        {"select \"Col:Name\" from T where A = :p1", "select \"Col:Name\" from T where A = ?", {"P1"}},
        {"select 1 -- :c\nfrom T where A = :a", "select 1 -- :c\nfrom T where A = ?", {"A"}},
        {"select /* :c */ 1 from T where A=:OLD_A", "select /* :c */ 1 from T where A=?", {"OLD_A"}},
        {"select a::int from T", "select a::int from T", {}},
        {"select x from T where y = :ArabicName_2", "select x from T where y = ?", {"ARABICNAME_2"}},
    };
    for (const Case& c : cases) {
        const FbParsedSql p = fbRewriteParams(QString::fromUtf8(c.in));
        EXPECT_EQ(p.sql.toStdString(), std::string(c.out)) << c.in;
        EXPECT_EQ(p.names, c.names) << c.in;
    }
    // A marker of the caller's own, from the name, in the same places only.
    const FbParsedSql p = fbRewriteParams(QStringLiteral("select ':x', \"y:z\" from T where A = :a -- :b\nand B = :c"),
                                          [](const QString& Name) { return QStringLiteral(":\"%1_0\"").arg(Name); });
    // The callback receives the name already in upper case: "a" comes in as A and its marker
    // becomes :"A_0". The :b in the comment stays as written and is missing from the names too.
    EXPECT_EQ(p.sql, QStringLiteral("select ':x', \"y:z\" from T where A = :\"A_0\" -- :b\nand B = :\"C_0\""));
    EXPECT_EQ(p.names, (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
}

TEST(FbConnectionNames, RemoteOrEmbedded)
{
    EXPECT_TRUE(FbConnection::isRemoteName("localhost:/var/db/main.fdb"));
    // The slash before the colon separates host and port here, so a slash ahead of the colon does
    // not by itself make a name local.
    EXPECT_TRUE(FbConnection::isRemoteName("server/3051:/data/x.fdb"));
    // Two colons: the first ends the host, the second belongs to the drive letter of the path on
    // that host.
    EXPECT_TRUE(FbConnection::isRemoteName("10.0.0.5:C:\\db\\x.fdb"));
    EXPECT_FALSE(FbConnection::isRemoteName("/var/db/main.fdb"));
    EXPECT_FALSE(FbConnection::isRemoteName("main.fdb"));
    // The client library here reads a one-letter prefix as a host, not as
    // a drive letter.
    EXPECT_TRUE(FbConnection::isRemoteName("C:\\db\\main.fdb"));
    EXPECT_TRUE(FbConnection::isRemoteName("e:/srv/att"));
    // With no port in the name, serverOf fills in 3050, Firebird's usual port, so names with and
    // without it can be compared.
    EXPECT_EQ(FbConnection::serverOf("e:/srv/att"), QStringLiteral("e/3050"));
    // A name that starts with a slash is a local path, even with a colon further on.
    EXPECT_FALSE(FbConnection::isRemoteName("/tmp/odd:name.fdb"));
}

// ------------------------------------------------------------ on a database

class FbLayer : public ::testing::TestWithParam<TestDatabase::Mode>
{
protected:
    void SetUp() override
    {
        // Without a server the test is skipped, unless the environment variable holds a non-zero
        // number; then it fails, so a run that must cover the server cannot pass by skipping. Both
        // FAIL and GTEST_SKIP return from here with db and c1 still null, and the test body is
        // then not run.
        if (GetParam() == TestDatabase::Mode::Server && !TestDatabase::serverAvailable()) {
            if (qEnvironmentVariableIntValue("ZELKAF_REQUIRE_SERVER"))
                FAIL() << "server tests required but ZELKAF_TEST_SERVER is not set";
            GTEST_SKIP() << "no Firebird server configured for tests";
        }
        db = std::make_unique<TestDatabase>(GetParam());
        c1 = db->connect();
        c1->executeImmediate(QStringLiteral(
            "create table T_TYPES (ID integer not null primary key, S smallint, I integer, B bigint, "
            "D double precision, F float, N numeric(15,2), N4 numeric(18,4), DT date, TM time, TS timestamp, "
            "C char(10), V varchar(40), BT blob sub_type text, BB blob sub_type binary, BO boolean)"));
        c1->executeImmediate(QStringLiteral("create sequence T_GEN"));
        // Firebird makes a new table usable for statements once its creation is committed; the
        // commit also shows it to the second connections that tests open.
        c1->transaction()->commit();
    }

    // Members are destroyed in reverse order, so c1, declared after db, is closed before the test
    // database goes away.
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<FbConnection> c1;
};

// Each TEST_P runs once per mode, with the mode's name at the end of the test's name. The names
// must be plain letters, digits or underscores for gtest to accept them.
INSTANTIATE_TEST_SUITE_P(Modes, FbLayer,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const auto& info) {
                             return info.param == TestDatabase::Mode::Embedded ? std::string("Embedded")
                                                                               : std::string("Server");
                         });

TEST_P(FbLayer, EveryParameterTypeRoundTrips)
{
    // Three megabytes and 17 bytes, so the last piece of a blob written in round pieces is a short
    // one. As 131 is odd, the pattern goes through all 256 byte values (7, 138, 13, ...), zero
    // included, and a value cut at a zero byte would show.
    QByteArray binary(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 131 + 7) & 0xff);
    const QString arabic = QStringLiteral("حساب الصندوق «الرئيسي» ١٢٣");
    // More than the 32,765 bytes a text parameter carries, so this value tests the way of long
    // texts into a blob column.
    const QString longText = QString(70000, QChar(0x0628));   // 140 kB of UTF-8
    const QDateTime ts(QDate(2026, 2, 28), QTime(23, 59, 58, 123));

    FbQuery ins(c1.get());
    ins.setSql(QStringLiteral(
        "insert into T_TYPES (ID, S, I, B, D, F, N, N4, DT, TM, TS, C, V, BT, BB, BO) values "
        "(:ID, :S, :I, :B, :D, :F, :N, :N4, :DT, :TM, :TS, :C, :V, :BT, :BB, :BO)"));
    // Set in lower case although the SQL says :ID; names are matched without regard to case.
    ins.setParam("id", 1);
    // The lowest smallint, and below it the highest integer: a conversion through a narrower type
    // would change them.
    ins.setParam("S", -32768);
    ins.setParam("I", 2147483647);
    // This is 2^53 + 1, the first whole number a double cannot hold. Passed through a double it
    // would come back as 9007199254740992.
    ins.setParam("B", Q_INT64_C(9007199254740993));
    ins.setParam("D", 0.1 + 0.2);
    ins.setParam("F", 1.5);
    ins.setParam("N", 1234567.89);
    // The smallest step of numeric(18,4), kept by Firebird as the integer -1 with four decimals. A
    // lost sign, a wrong scale or a cut to zero would show here.
    ins.setParam("N4", -0.0001);
    // Day zero of Firebird's date count, stored as the number 0, which must not be read back as an
    // empty date.
    ins.setParam("DT", QDate(1858, 11, 17));
    ins.setParam("TM", QTime(13, 45, 30, 500));
    ins.setParam("TS", ts);
    ins.setParam("C", QStringLiteral("ab"));
    ins.setParam("V", arabic);
    ins.setParam("BT", longText);
    ins.setParam("BB", binary);
    ins.setParam("BO", true);
    ins.execSql();
    EXPECT_EQ(ins.rowsAffected(), 1);

    // The SQL stays while the values are dropped. A parameter that is not set again is sent as
    // NULL, not with the value of the row before.
    ins.clearParams();
    ins.setParam("ID", 2);   // every other value NULL
    ins.execSql();
    c1->transaction()->commit();

    // Reading through another connection proves that the values come from the database and not
    // from anything c1 keeps.
    auto c2 = db->connect();
    FbQuery q(c2.get());
    q.setSql(QStringLiteral("select * from T_TYPES order by ID"));
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.field("s").asInteger(), -32768);
    EXPECT_EQ(q.field("I").asInteger(), 2147483647);
    EXPECT_EQ(q.field("B").asInt64(), Q_INT64_C(9007199254740993));
    EXPECT_DOUBLE_EQ(q.field("D").asDouble(), 0.1 + 0.2);
    EXPECT_DOUBLE_EQ(q.field("F").asDouble(), 1.5);
    EXPECT_DOUBLE_EQ(q.field("N").asDouble(), 1234567.89);
    EXPECT_DOUBLE_EQ(q.field("N4").asDouble(), -0.0001);
    EXPECT_EQ(q.field("DT").asDate(), QDate(1858, 11, 17));
    EXPECT_EQ(q.field("TM").value().toTime(), QTime(13, 45, 30, 500));
    EXPECT_EQ(q.field("TS").asDateTime(), ts);
    // A char(10) column is padded with blanks by the server; asString gives the text without them.
    EXPECT_EQ(q.field("C").asString(), QStringLiteral("ab"));
    EXPECT_EQ(q.field("V").asString(), arabic);
    EXPECT_EQ(q.field("BT").asString(), longText);
    EXPECT_EQ(q.field("BB").asBlob(), binary);
    EXPECT_TRUE(q.field("BO").asBoolean());
    q.next();
    // Starts at 1 because column 0 is ID, the one value set for the second row.
    for (int i = 1; i < q.fieldCount(); ++i)
        EXPECT_TRUE(q.field(i).isNull()) << q.fieldName(i).toStdString();

    // Values given as text reach numeric and date parameters too.
    FbQuery sel(c2.get());
    // The where clause does the checking: the row is found only if each text was turned into
    // exactly the stored number and date.
    sel.setSql(QStringLiteral("select ID from T_TYPES where N = :N and DT = :DT and V = :V"));
    sel.setParam("N", QStringLiteral("1234567.89"));
    sel.setParam("DT", QStringLiteral("1858-11-17"));
    sel.setParam("V", arabic);
    sel.open();
    ASSERT_EQ(sel.recordCount(), 1);
    EXPECT_EQ(sel.field("ID").asInteger(), 1);
}

TEST_P(FbLayer, RepeatedNamesLongTextsAndLocate)
{
    FbQuery ins(c1.get());
    // :ID stands twice but is set once, and the one value has to fill both places: ID 2 stores I =
    // 20.
    ins.setSql(QStringLiteral("insert into T_TYPES (ID, I, V) values (:ID, :ID * 10, :V)"));
    const QStringList names = {QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("جيم")};
    for (int i = 0; i < names.size(); ++i) {
        ins.setParam("ID", i + 1);
        ins.setParam("V", names[i]);
        ins.execSql();
    }
    FbQuery q(c1.get());
    // A value longer than the column is refused by the server's own check,
    // told as the field and its characters.
    ins.setParam("ID", 9);
    // 41 letters of two UTF-8 bytes each make 82 bytes. The message must count letters, 41 against
    // 40, and not bytes.
    ins.setParam("V", QString(41, QChar(0x062C)));
    try {
        ins.execSql();
        FAIL() << "a value longer than its column was stored";
    } catch (const FbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("نص «V» أطول من المسموح به: 41 حرفاً، والحد الأقصى 40 حرفاً"));
    }
    q.setSql(QStringLiteral("select ID, I as Tenfold, V from T_TYPES order by ID"));
    q.open();
    // The refused row 9 left nothing behind, and the failed statement did not undo the three rows
    // before it. They are not committed yet; q sees them because it shares c1's transaction.
    ASSERT_EQ(q.recordCount(), 3);
    // Open stands on the first row: not at the end.
    EXPECT_FALSE(q.eof());
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.field("tenfold").asInteger(), 10);
    // Lookup by name ignores case and uses the alias, not the column's own name I. Positions count
    // from 0.
    EXPECT_EQ(q.fieldIndex("TENFOLD"), 1);
    // An unknown name gives -1 from fieldIndex but an error from field, so a caller that is unsure
    // of a column asks for the index first.
    EXPECT_EQ(q.fieldIndex("missing"), -1);
    EXPECT_THROW(q.field("missing"), FbError);

    // The third argument makes the comparison ignore case; without it "BETA" does not match
    // "beta".
    EXPECT_TRUE(q.locate("V", QStringLiteral("BETA"), true));
    EXPECT_EQ(q.field("ID").asInteger(), 2);
    EXPECT_FALSE(q.locate("V", QStringLiteral("BETA")));
    EXPECT_EQ(q.field("ID").asInteger(), 2);   // a failed locate keeps the row
    EXPECT_TRUE(q.locate("ID", 3));
    EXPECT_EQ(q.field("V").asString(), QStringLiteral("جيم"));
    // The fourth argument accepts a match on the beginning of the value. The cursor stood on the
    // third row and the match is the first, so the search is not limited to the rows after the
    // cursor.
    EXPECT_TRUE(q.locate("V", QStringLiteral("al"), true, true));
    EXPECT_EQ(q.recNo(), 0);

    int seen = 0;
    for (q.first(); !q.eof(); q.next())
        ++seen;
    EXPECT_EQ(seen, 3);

    // Opened again after a walk to the end, or on no rows at all.
    q.open();
    EXPECT_FALSE(q.eof());
    seen = 0;
    for (; !q.eof(); q.next())
        ++seen;
    EXPECT_EQ(seen, 3);
    // The SQL is replaced while q is still open. With no rows the new result is at its end at
    // once, so a loop over it does not run.
    q.setSql(QStringLiteral("select ID from T_TYPES where ID < 0"));
    q.open();
    EXPECT_TRUE(q.eof());
}

// Texts around and beyond the most a text parameter carries (32,765 bytes),
// in one-byte and two-byte letters: each is stored whole or refused with an
// error, never cut; the layer's own refusal names the parameter.
TEST_P(FbLayer, LongTextsAreStoredWholeOrRefusedNeverCut)
{
    // Three kinds of limit: U is bound by its characters, N by its bytes since character set NONE
    // counts a byte as a character, and the blob takes any length used here.
    c1->executeImmediate(QStringLiteral(
        "create table T_LONG (ID integer not null primary key, U varchar(4000), "
        "N varchar(32765) character set NONE, BT blob sub_type text)"));
    c1->transaction()->commit();
    struct Column {
        const char* name;
        qsizetype maxBytes;   // -1: no limit
        qsizetype maxChars;
    };
    const Column columns[] = {{"U", 16000, 4000}, {"N", 32765, 32765}, {"BT", -1, -1}};
    // 32765 is the last length that fits a text parameter in one-byte letters, 32766 the first
    // that does not. 65535 is the highest 16-bit length, and 65636 cut to 16 bits would pass for
    // 100.
    const int lengths[] = {32765, 32766, 40000, 65535, 65636, 1000000};
    int id = 0;
    for (const QChar letter : {QChar(u'x'), QChar(u'\u0628')}) {
        for (const int length : lengths) {
            const QString text(length, letter);
            const qsizetype bytes = text.toUtf8().size();
            for (const Column& column : columns) {
                ++id;
                SCOPED_TRACE(QStringLiteral("%1 x U+%2 into %3")
                                 .arg(length).arg(letter.unicode(), 4, 16, QLatin1Char('0'))
                                 .arg(QLatin1String(column.name)).toStdString());
                // Both limits must hold. 32765 times "x" fits N but not U (32765 is over 16000
                // bytes); the same count of two-byte letters is 65530 bytes and fits neither. The
                // blob, with -1, fits each time.
                const bool fits = column.maxBytes < 0 || (bytes <= column.maxBytes && length <= column.maxChars);
                FbQuery ins(c1.get());
                ins.setSql(QStringLiteral("insert into T_LONG (ID, %1) values (:ID, :LongText)")
                               .arg(QLatin1String(column.name)));
                ins.setParam("ID", id);
                ins.setParam("LongText", text);
                QString error;
                try {
                    ins.execSql();
                } catch (const FbError& e) {
                    error = e.message();
                }
                // Commits after a refusal too: the failed statement wrote nothing, and the check
                // below then reads in a new transaction.
                c1->transaction()->commit();
                EXPECT_EQ(error.isEmpty(), fits) << error.left(300).toStdString();
                // A text of at most 32,765 bytes can still be too long for its column; then the
                // refusal may come from the server, so the parameter's name is demanded only above
                // that size.
                if (!fits && bytes > 32765) {
                    EXPECT_TRUE(error.contains(QStringLiteral("LONGTEXT"))) << error.toStdString();
                }

                FbQuery back(c1.get());
                back.setSql(QStringLiteral("select %1 from T_LONG where ID = :ID").arg(QLatin1String(column.name)));
                back.setParam("ID", id);
                back.open();
                if (fits) {
                    ASSERT_EQ(back.recordCount(), 1);
                    const QString stored = back.field(0).asString();
                    EXPECT_EQ(stored.size(), text.size());
                    // Compared inside EXPECT_TRUE so that a failure does not print up to a million
                    // letters; the sizes above tell how much is missing.
                    EXPECT_TRUE(stored == text);
                } else {
                    EXPECT_EQ(back.recordCount(), 0) << "a refused text left a row";
                }
                back.close();
            }
        }
    }
    c1->transaction()->commit();
}

// Parameters are found by name however they are set: in another order, in
// another case, after a clear, and a text changed between rows is bound anew.
TEST_P(FbLayer, ParametersBindByNameInAnyOrderAndTextsAsTheyAreNow)
{
    FbQuery ins(c1.get());
    ins.setSql(QStringLiteral("insert into T_TYPES (ID, I, V) values (:ID, :I, :V)"));
    QString text = QStringLiteral("first");
    // The closures hold ins and text by reference, so each step starts from the values the step
    // before left behind. The order of the list is part of the test.
    struct Step {
        std::function<void()> set;
        const char* stored;   // "ID|I|V"
    };
    const Step steps[] = {
        {[&] { ins.setParam("ID", 1); ins.setParam("I", 10); ins.setParam("V", text); }, "1|10|first"},
        {[&] { ins.setParam("v", text); ins.setParam("i", 20); ins.setParam("id", 2); }, "2|20|first"},
        {[&] { text[0] = QLatin1Char('F'); ins.setParam("ID", 3); ins.setParam("V", text); }, "3|20|First"},
        {[&] { ins.clearParams(); ins.setParam("Id", 4); }, "4|NULL|NULL"},
        {[&] { ins.setParam("V", QStringLiteral("\u0628")); ins.setParam("ID", 5); }, "5|NULL|\u0628"},
    };
    for (const Step& step : steps) {
        step.set();
        ins.execSql();
    }
    FbQuery q(c1.get(), QStringLiteral("select ID, I, V from T_TYPES order by ID"));
    q.open();
    QStringList stored;
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        // NULL is written as a word so that it cannot be confused with an empty text.
        for (int i = 0; i < 3; ++i)
            cells << (q.field(i).isNull() ? QStringLiteral("NULL") : q.field(i).asString());
        stored << cells.join(QLatin1Char('|'));
    }
    QStringList expected;
    for (const Step& step : steps)
        expected << QString::fromUtf8(step.stored);
    EXPECT_EQ(stored, expected);
}

TEST_P(FbLayer, SecondConnectionFailsAtOnceOnALockedRow)
{
    FbQuery ins(c1.get());
    ins.setSql(QStringLiteral("insert into T_TYPES (ID, I) values (1, 0)"));
    ins.execSql();
    // The row must be committed first: c2 could not see it otherwise, and its update would find no
    // row instead of a conflict.
    c1->transaction()->commit();

    auto c2 = db->connect();
    FbQuery u1(c1.get()), u2(c2.get());
    u1.setSql(QStringLiteral("update T_TYPES set I = 1 where ID = 1"));
    u2.setSql(QStringLiteral("update T_TYPES set I = 2 where ID = 1"));
    u1.execSql();   // c1 holds the row
    try {
        // The error has to come at once. Both connections are used from this one thread, so a wait
        // for c1 to commit would never end.
        u2.execSql();
        FAIL() << "the second update did not conflict";
    } catch (const FbError& e) {
        EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
        // 40001 is the standard SQLSTATE for a transaction that failed because of a concurrent
        // one.
        EXPECT_EQ(e.sqlState(), QStringLiteral("40001"));
        EXPECT_TRUE(e.message().contains('\n')) << "every status line is kept";
        EXPECT_TRUE(e.message().contains(QStringLiteral("update conflicts with concurrent update")))
            << e.message().toStdString();
    }
    // Ends c2's transaction so that the check below starts a new one after c1's commit, and sees I
    // = 1 whatever the isolation level.
    c2->transaction()->rollback();
    c1->transaction()->commit();
    FbQuery check(c2.get(), QStringLiteral("select I from T_TYPES where ID = 1"));
    check.open();
    EXPECT_EQ(check.field("I").asInteger(), 1);
}

TEST_P(FbLayer, CommitAndRollbackCloseOpenDataSetsAndGeneratorsSurviveRollback)
{
    FbQuery a(c1.get(), QStringLiteral("select * from T_TYPES"));
    // Each run of this select moves the sequence on by one, so opening b is itself the step that
    // the rollback must not take back.
    FbQuery b(c1.get(), QStringLiteral("select GEN_ID(T_GEN, 1) as G from RDB$Database"));
    a.open();
    b.open();
    const qint64 first = b.field("G").asInt64();
    int closedSignals = 0;
    // Connected to a alone: one rollback must give exactly one signal, although b is closed by it
    // as well.
    QObject::connect(&a, &FbQuery::closed, [&] { ++closedSignals; });
    EXPECT_TRUE(a.isOpen());
    c1->transaction()->rollback();
    EXPECT_FALSE(a.isOpen());
    EXPECT_FALSE(b.isOpen());
    EXPECT_EQ(closedSignals, 1);
    EXPECT_FALSE(c1->transaction()->isActive());

    b.open();   // starts a new transaction
    EXPECT_TRUE(c1->transaction()->isActive());
    // If the first open drew n, this one draws n + 1 and not n again, because Firebird sequences
    // stand outside transactions.
    EXPECT_EQ(b.field("G").asInt64(), first + 1) << "a rolled-back generator step is not given back";
    a.open();
    c1->transaction()->commitRetaining();
    EXPECT_TRUE(a.isOpen()) << "commit keeping the transaction open keeps data sets";
    c1->transaction()->commit();
    EXPECT_FALSE(a.isOpen());
    EXPECT_FALSE(b.isOpen());
}

TEST_P(FbLayer, ErrorsCarryEveryStatusLine)
{
    FbQuery q(c1.get(), QStringLiteral("insert into T_TYPES (ID) values (1)"));
    // The first run succeeds; the second repeats the key in the same transaction, so no commit is
    // needed for the duplicate to be found.
    q.execSql();
    try {
        q.execSql();
        FAIL() << "duplicate key accepted";
    } catch (const FbError& e) {
        const QStringList lines = e.message().split('\n');
        EXPECT_GE(lines.size(), 2);
        EXPECT_TRUE(e.message().contains(QStringLiteral("PRIMARY or UNIQUE KEY"))) << e.message().toStdString();
        // 23000 is the standard SQLSTATE for a broken integrity constraint. With iscCode it lets
        // callers tell errors apart without reading the words.
        EXPECT_EQ(e.sqlState(), QStringLiteral("23000"));
        EXPECT_NE(e.iscCode(), 0);
    }
    // The faulty SQL is accepted when the query is made; the error comes from open.
    FbQuery bad(c1.get(), QStringLiteral("select nothing from nowhere"));
    EXPECT_THROW(bad.open(), FbError);

    // A missing database is told as such on a server as well (which passes
    // the system's words rather than its code).
    FbConnection absent;
    const QString name = db->databaseName();
    // Only the part after the last slash is replaced, so a server prefix and the folder stay:
    // "host:/dir/a.fdb" becomes "host:/dir/absent.fdb". With no slash, lastIndexOf gives -1 and
    // the name is just "absent.fdb".
    absent.setDatabaseName(name.left(name.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("absent.fdb"));
    // The same user and password as the real database, so that a refused login cannot take the
    // place of the missing file error.
    absent.setUserName(db->userName());
    absent.setPassword(db->password());
    try {
        absent.open();
        FAIL() << "opened a missing file";
    } catch (const FbError& e) {
        EXPECT_TRUE(e.isMissingFile()) << e.message().toStdString();
    }
}

TEST(FbLayerEmbedded, OpeningAMissingFileSaysSo)
{
    QTemporaryDir dir;
    FbConnection c;
    c.setDatabaseName(dir.path() + QStringLiteral("/absent.fdb"));
    c.setUserName(QStringLiteral("SYSDBA"));
    try {
        c.open();
        FAIL() << "opened a missing file";
    } catch (const FbError& e) {
        const QStringList lines = e.message().split('\n');
        // An ASSERT and not an EXPECT: lines[2] below must exist before it is read.
        ASSERT_GE(lines.size(), 3) << e.message().toStdString();
        EXPECT_TRUE(lines[2].contains(QStringLiteral("No such file or directory"))) << e.message().toStdString();
        // Told by the codes, whatever language the words are in.
        EXPECT_EQ(e.osError(), ENOENT);
        EXPECT_TRUE(e.isMissingFile());
        // Both the words and the system code are changed here, since on a server the words alone
        // may tell of a missing file. With "x" and EACCES nothing is left that says so.
        EXPECT_FALSE(FbError(e.message().replace(QStringLiteral("No such file or directory"), QStringLiteral("x")),
                             e.iscCode(), e.sqlState(), e.sqlCode(), EACCES)
                         .isMissingFile());
        // The reverse case: words that say nothing to a search for the English text, but the
        // original codes, still count as a missing file.
        EXPECT_TRUE(FbError(QStringLiteral("لا يوجد ملف"), e.iscCode(), e.sqlState(), e.sqlCode(), e.osError())
                        .isMissingFile());
    }
    EXPECT_FALSE(c.isOpen());
}

TEST(FbLayerEmbedded, CreatesDatabasesInUtf8)
{
    QTemporaryDir dir;
    FbConnection c;
    c.setDatabaseName(dir.path() + QStringLiteral("/new.fdb"));
    c.setUserName(QStringLiteral("SYSDBA"));
    // Leaves the connection open on the new database; the query below runs without a call to open.
    c.createDatabase();
    // The system column is padded with blanks, hence the trim.
    FbQuery q(&c, QStringLiteral("select trim(RDB$CHARACTER_SET_NAME) as CS from RDB$DATABASE"));
    q.open();
    EXPECT_EQ(q.field("CS").asString(), QStringLiteral("UTF8"));
    // The query is closed before its database is dropped through the same connection. Dropping
    // also removes the file, as the last check shows.
    q.close();
    c.dropDatabase();
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/new.fdb")));
}

TEST(FbLayerEmbedded, WithoutTheLibraryEveryCallFailsClearly)
{
    // The loaded library is static state shared by the whole process. It has to be let go first,
    // so that load really tries the absent name.
    FbLibrary::resetForTest();
    EXPECT_FALSE(FbLibrary::load(QStringLiteral("libfbclient-absent.so.9")));
    EXPECT_FALSE(FbLibrary::isLoaded());
    EXPECT_FALSE(FbLibrary::errorText().isEmpty());
    FbConnection c;
    c.setDatabaseName(QStringLiteral("/tmp/whatever.fdb"));
    try {
        c.open();
        FAIL() << "a connection opened without the client library";
    } catch (const FbError& e) {
        // The error names the file that load was given, so the reason of the failed load is kept
        // and told by the later open.
        EXPECT_TRUE(e.message().contains(QStringLiteral("libfbclient-absent.so.9"))) << e.message().toStdString();
    }
    FbQuery q(&c, QStringLiteral("select 1 from RDB$Database"));
    EXPECT_THROW(q.open(), FbError);
    // Loads the usual library again, since later tests in the same process need it.
    EXPECT_TRUE(FbLibrary::load());   // and back
    EXPECT_TRUE(FbLibrary::isLoaded());
}

// ------------------------------------------------------------ editing

class FbEditing : public DbTest
{
protected:
    void SetUp() override
    {
        // The base class goes first: it provides conn and db, which the lines below use.
        DbTest::SetUp();
        conn->executeImmediate(QStringLiteral("create table T_ED (ID integer not null primary key, NAME varchar(30))"));
        conn->transaction()->commit();
        FbQuery ins(conn, QStringLiteral("insert into T_ED values (:ID, :NAME)"));
        for (int i = 1; i <= 3; ++i) {
            ins.setParam("ID", i);
            ins.setParam("NAME", QStringLiteral("n%1").arg(i));
            ins.execSql();
        }
        // Committed so that committedRows, on its own connection, sees 1:n1, 2:n2 and 3:n3 as the
        // starting rows.
        conn->transaction()->commit();
        q = std::make_unique<FbQuery>(conn);
        q->setSql(QStringLiteral("select ID, NAME from T_ED order by ID"));
        q->setInsertSql(QStringLiteral("insert into T_ED (ID, NAME) values (:ID, :NAME)"));
        // :ID binds the row's present value and :OLD_ID the one the database is known to hold.
        // Changing key 2 to 20 thus runs "set ID = 20 where ID = 2"; with :ID in the where clause
        // it would look for row 20 and find none.
        q->setUpdateSql(QStringLiteral("update T_ED set ID = :ID, NAME = :NAME where ID = :OLD_ID"));
        q->setDeleteSql(QStringLiteral("delete from T_ED where ID = :OLD_ID"));
        q->open();
    }

    // The query goes before the connection it runs on.
    void TearDown() override
    {
        q.reset();
        DbTest::TearDown();
    }

    // Opens a new connection on every call, so that nothing uncommitted in conn's transaction
    // shows and no older transaction hides a recent commit. Rows come as "ID:NAME", in order of
    // ID.
    QStringList committedRows()
    {
        auto other = db->connect();
        FbQuery r(other.get(), QStringLiteral("select ID, NAME from T_ED order by ID"));
        r.open();
        QStringList out;
        for (r.first(); !r.eof(); r.next())
            out << QStringLiteral("%1:%2").arg(r.field("ID").asInteger()).arg(r.field("NAME").asString());
        return out;
    }

    std::unique_ptr<FbQuery> q;
};

TEST_F(FbEditing, AppliesInsertsUpdatesAndDeletesInOrder)
{
    // Record numbers count from 0, so this is the row with ID 2.
    q->setRecNo(1);
    q->edit();
    q->setFieldValue("ID", 20);   // key changed: the update finds the row by its old key
    q->setFieldValue("NAME", QStringLiteral("عشرون"));
    q->post();
    q->append();
    q->setFieldValue("ID", 4);
    q->setFieldValue("NAME", QStringLiteral("n4"));
    q->post();
    q->first();
    q->deleteRow();
    // Three fetched rows, one appended and one deleted: the count follows the cache, not the
    // table.
    EXPECT_EQ(q->recordCount(), 3);
    EXPECT_TRUE(q->hasPendingUpdates());
    EXPECT_EQ(committedRows(), QStringList({"1:n1", "2:n2", "3:n3"})) << "nothing written before applyUpdates";

    q->applyUpdates();
    EXPECT_FALSE(q->hasPendingUpdates());
    // applyUpdates runs the statements but does not commit them; without this line the other
    // connection would still see the old rows.
    conn->transaction()->commit();
    EXPECT_EQ(committedRows(), QStringList({"3:n3", "4:n4", "20:عشرون"}));
}

TEST_F(FbEditing, AFailedApplyKeepsEveryEditPendingForARetry)
{
    q->append();
    q->setFieldValue("ID", 5);
    q->setFieldValue("NAME", QStringLiteral("n5"));
    q->post();
    q->append();
    q->setFieldValue("ID", 1);   // duplicate key
    q->setFieldValue("NAME", QStringLiteral("dup"));
    q->post();
    // The insert of 5 runs before the duplicate key fails. Both edits still stay pending, because
    // the caller may roll back and lose the one already run.
    EXPECT_THROW(q->applyUpdates(), FbError);
    EXPECT_TRUE(q->hasPendingUpdates());
    conn->transaction()->rollback();   // what the caller does: undo what already ran
    EXPECT_FALSE(q->isOpen()) << "rollback closes the data set";
    EXPECT_EQ(committedRows(), QStringList({"1:n1", "2:n2", "3:n3"}));
}

TEST_F(FbEditing, RetryAfterCorrectionWritesEverything)
{
    q->append();
    q->setFieldValue("ID", 1);
    q->setFieldValue("NAME", QStringLiteral("dup"));
    q->post();
    EXPECT_THROW(q->applyUpdates(), FbError);
    // correct the row in the cache and try again (the transaction is still open)
    q->last();
    // No edit() before it: setFieldValue on a row that is only being viewed starts the edit
    // itself.
    q->setFieldValue("ID", 9);
    q->post();
    q->applyUpdates();
    conn->transaction()->commit();
    EXPECT_EQ(committedRows(), QStringList({"1:n1", "2:n2", "3:n3", "9:dup"}));
}

// A retry in the same transaction after a failed apply writes only what the
// failed apply did not write; rows edited again after they were written are
// written from what the database holds now.
TEST_F(FbEditing, ARetryDoesNotWriteAgainTheRowsAlreadyWritten)
{
    // Pending, in order: (an update of row 2 to ID 20,) an insert of 5, an
    // insert of a duplicate key that fails.
    struct Case {
        const char* name;
        bool update;
        // Returns void because ASSERT_TRUE needs that. A failed ASSERT leaves the closure only,
        // not the whole test.
        std::function<void(FbQuery&)> afterFailure;   // besides correcting the duplicate
        QStringList expected;
    };
    const Case cases[] = {
        {"nothing else", false, [](FbQuery&) {}, {"1:n1", "2:n2", "3:n3", "5:n5", "9:dup"}},
        {"the written insert edited again", false,
         [](FbQuery& r) {
             // Row 5 is already in the table, so this edit must go out as an update from 5 to 6. A
             // second insert would leave both 5 and 6.
             ASSERT_TRUE(r.locate("ID", 5));
             r.setFieldValue("ID", 6);
             r.setFieldValue("NAME", QStringLiteral("six"));
             r.post();
         },
         {"1:n1", "2:n2", "3:n3", "6:six", "9:dup"}},
        {"the written insert deleted", false,
         [](FbQuery& r) {
             // Dropping the row from the cache is not enough: it was written by the failed apply,
             // so a delete of ID 5 has to run.
             ASSERT_TRUE(r.locate("ID", 5));
             r.deleteRow();
         },
         {"1:n1", "2:n2", "3:n3", "9:dup"}},
        {"the written update edited again", true,
         [](FbQuery& r) {
             // The row was fetched as 2 and written as 20. The retry must look for 20, since
             // "where ID = 2" would no longer find it.
             ASSERT_TRUE(r.locate("ID", 20));
             r.setFieldValue("ID", 21);
             r.setFieldValue("NAME", QStringLiteral("again"));
             r.post();
         },
         {"1:n1", "3:n3", "5:n5", "9:dup", "21:again"}},
        {"the written update deleted", true,
         [](FbQuery& r) {
             ASSERT_TRUE(r.locate("ID", 20));
             r.deleteRow();
         },
         {"1:n1", "3:n3", "5:n5", "9:dup"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The commit at the end of the previous case closed the data set, so each case opens it
        // anew.
        q->open();
        if (c.update) {
            ASSERT_TRUE(q->locate("ID", 2));
            q->setFieldValue("ID", 20);
            q->post();
        }
        q->append();
        q->setFieldValue("ID", 5);
        q->setFieldValue("NAME", QStringLiteral("n5"));
        q->post();
        q->append();
        q->setFieldValue("ID", 1);   // duplicate key: the apply fails here
        q->setFieldValue("NAME", QStringLiteral("dup"));
        q->post();
        EXPECT_THROW(q->applyUpdates(), FbError);
        EXPECT_TRUE(q->hasPendingUpdates());
        c.afterFailure(*q);
        // Found by name, because ID 1 belongs to the fetched row n1 as well.
        ASSERT_TRUE(q->locate("NAME", QStringLiteral("dup")));
        q->setFieldValue("ID", 9);
        q->post();
        ASSERT_NO_THROW(q->applyUpdates());
        EXPECT_FALSE(q->hasPendingUpdates());
        conn->transaction()->commit();
        EXPECT_EQ(committedRows(), c.expected);

        // Back to the three rows for the next case.
        exec(conn, QStringLiteral("delete from T_ED"));
        exec(conn, QStringLiteral("insert into T_ED values (1, 'n1')"));
        exec(conn, QStringLiteral("insert into T_ED values (2, 'n2')"));
        exec(conn, QStringLiteral("insert into T_ED values (3, 'n3')"));
        conn->transaction()->commit();
    }
}

// Another connection deletes a row while this one keeps it in its cache: an
// update or a delete of it finds nothing, which is an error, not a success.
TEST_F(FbEditing, AnUpdateOrDeleteOfARowDeletedMeanwhileFailsAndKeepsTheEdits)
{
    for (const bool deleting : {false, true}) {
        SCOPED_TRACE(deleting ? "delete" : "update");
        q->open();
        // Taken before the commit, which closes the data set and with it the rows.
        const FbQuery::Cache fetched = q->saveCache();
        conn->transaction()->commit();   // as any commit of the shared transaction does

        auto other = db->connect();
        exec(other.get(), QStringLiteral("delete from T_ED where ID = 2"));
        other->transaction()->commit();

        // Brings back the rows as they were fetched, so row 2 is still in the cache although the
        // table has lost it.
        q->restoreCache(fetched);   // the window keeps its rows
        // An unrelated edit: if its insert ran before the failure, the rollback must take it back,
        // and no 7 may be among the committed rows.
        q->append();
        q->setFieldValue("ID", 7);
        q->setFieldValue("NAME", QStringLiteral("n7"));
        q->post();
        ASSERT_TRUE(q->locate("ID", 2));
        if (deleting) {
            q->deleteRow();
        } else {
            q->setFieldValue("NAME", QStringLiteral("changed"));
            q->post();
        }
        try {
            q->applyUpdates();
            FAIL() << "a statement that found no row counted as written";
        } catch (const FbError& e) {
            // Compared with the shared text and with its literal wording, so a change of the words
            // is noticed too.
            EXPECT_EQ(e.message(), FbQuery::RowChangedText());
            EXPECT_EQ(e.message(), QStringLiteral("تم تعديل السجل أو حذفه في هذه الأثناء"));
        }
        EXPECT_TRUE(q->hasPendingUpdates());
        // Also closes q, so the next round can open it on the restored rows.
        conn->transaction()->rollback();
        EXPECT_EQ(committedRows(), QStringList({"1:n1", "3:n3"}));

        exec(conn, QStringLiteral("insert into T_ED values (2, 'n2')"));
        conn->transaction()->commit();
    }
}

// Connection, transaction and query can go in any order; a query without a
// connection says so when it is used.
TEST_F(FbEditing, QueriesOutliveTheirConnectionAndSaySoWhenUsed)
{
    // A query may be made and given its SQL with no connection; the error waits until it is opened
    // or run. Closing it unopened is allowed.
    FbQuery orphan(nullptr);
    orphan.setSql(QStringLiteral("select 1 from RDB$Database"));
    try {
        orphan.open();
        FAIL() << "a query without a connection ran";
    } catch (const FbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("الاستعلام غير مرتبط باتصال بقاعدة البيانات"));
    }
    EXPECT_THROW(orphan.execSql(), FbError);
    orphan.close();

    auto other = db->connect();
    auto kept = std::make_unique<FbQuery>(other.get(), QStringLiteral("select ID, NAME from T_ED"));
    kept->setUpdateSql(QStringLiteral("update T_ED set NAME = :NAME where ID = :OLD_ID"));
    kept->open();
    kept->setFieldValue("NAME", QStringLiteral("pending"));
    kept->post();
    const FbQuery::Cache copy = kept->saveCache();
    // The query must learn that its connection is going: it closes, and its connection and
    // transaction pointers become null instead of pointing at freed objects.
    other.reset();   // the connection (and its transaction) first
    EXPECT_FALSE(kept->isOpen());
    EXPECT_EQ(kept->connection(), nullptr);
    EXPECT_EQ(kept->transaction(), nullptr);
    try {
        kept->open();
        FAIL() << "a query whose connection is gone ran";
    } catch (const FbError& e) {
        // A different text from the one above: a connection that was lost is told apart from one
        // that was never given.
        EXPECT_EQ(e.message(), QStringLiteral("اتصال الاستعلام بقاعدة البيانات لم يعد موجوداً"));
    }
    EXPECT_THROW(kept->restoreCache(copy), FbError);
    // The posted edit went when the data set closed, and the refused restore did not bring it
    // back.
    EXPECT_FALSE(kept->hasPendingUpdates());
    kept.reset();   // then the query

    // The other way round: the query first, then its connection.
    auto last = db->connect();
    {
        // The inner block destroys q2 while it is open. The commit after it closes open data sets,
        // so the transaction must no longer know of q2 by then.
        FbQuery q2(last.get(), QStringLiteral("select ID from T_ED"));
        q2.open();
        EXPECT_EQ(q2.recordCount(), 3);
    }
    last->transaction()->commit();
    last.reset();
}

TEST_F(FbEditing, CancelUpdatesRestoresTheFetchedRows)
{
    // One edit, one delete and one insert are made pending, so cancelUpdates has to undo all three
    // kinds.
    q->first();
    q->setFieldValue("NAME", QStringLiteral("changed"));
    q->post();
    q->last();
    q->deleteRow();
    q->append();
    q->setFieldValue("ID", 7);
    q->post();
    q->cancelUpdates();
    EXPECT_FALSE(q->hasPendingUpdates());
    ASSERT_EQ(q->recordCount(), 3);
    QStringList names;
    for (q->first(); !q->eof(); q->next())
        names << q->field("NAME").asString();
    // Sorted because the test asks for the same rows back, not for their order.
    names.sort();
    EXPECT_EQ(names, QStringList({"n1", "n2", "n3"}));
}

TEST_F(FbEditing, CalculatedFieldsReadTheirRow)
{
    FbQuery calc(conn);
    calc.setSql(QStringLiteral("select ID, NAME from T_ED order by ID"));
    // The function reads r's current row and adds a column after those of the select, here as the
    // third.
    calc.addCalculatedField(QStringLiteral("Twice"), [](const FbQuery& r) {
        return QVariant(r.field("ID").asInteger() * 2);
    });
    calc.open();
    EXPECT_EQ(calc.fieldCount(), 3);
    calc.setRecNo(2);
    EXPECT_EQ(calc.field("twice").asInteger(), 6);
    // Row 0 has ID 1 and gives 2, though the cursor stands on row 2. The function must therefore
    // see row 0 while it runs, and the cursor must be back afterwards.
    EXPECT_EQ(calc.valueAt(0, calc.fieldIndex("Twice")).toInt(), 2);
    EXPECT_EQ(calc.recNo(), 2) << "reading another row's value does not move the cursor";
    // A calculated field has no value of its own to change, so setting it is an error.
    EXPECT_THROW(calc.setFieldValue("Twice", 1), FbError);
}

TEST_F(FbEditing, ACalculatedFieldThatThrowsLeavesTheCursorWhereItWas)
{
    FbQuery calc(conn);
    calc.setSql(QStringLiteral("select ID, NAME from T_ED order by ID"));
    calc.addCalculatedField(QStringLiteral("Checked"), [](const FbQuery& r) {
        if (r.field("ID").asInteger() == 1)
            throw FbError(QStringLiteral("bad row"));
        return QVariant(r.field("NAME").asString());
    });
    // Does not throw although row 0 would: the values are worked out when they are read, not on
    // open.
    calc.open();
    const int col = calc.fieldIndex("Checked");
    calc.setRecNo(2);
    // Leaves an unposted edit on row 2. The failing read below visits row 0 and must return with
    // both the position and the Edit state as they were.
    calc.setFieldValue("NAME", QStringLiteral("being edited"));

    EXPECT_THROW(calc.valueAt(0, col), FbError);
    EXPECT_EQ(calc.recNo(), 2);
    EXPECT_EQ(calc.state(), FbQuery::State::Edit);
    calc.cancel();

    // The search meets row 0 first, where the function throws. The error reaches the caller
    // instead of counting as "not found", and the cursor stays on row 2.
    EXPECT_THROW(calc.locate(QStringLiteral("Checked"), QStringLiteral("nowhere")), FbError);
    EXPECT_EQ(calc.recNo(), 2);
    // cancel() dropped "being edited", so the fetched name is back.
    EXPECT_EQ(calc.field("NAME").asString(), QStringLiteral("n3"));
}

TEST_F(FbEditing, OriginalValuesRefuseAColumnOutOfBounds)
{
    q->first();
    // Nothing has been edited, so the original and the current value are the same.
    EXPECT_EQ(q->originalValueAt(0, 0).toInt(), q->field("ID").asInteger());
    EXPECT_THROW(q->originalValueAt(0, -1), FbError);
    EXPECT_THROW(q->originalValueAt(0, q->fieldCount()), FbError);
    // A row past the end gives a null value, whereas a column out of bounds throws; recordCount()
    // is the first row number past the end.
    EXPECT_TRUE(q->originalValueAt(q->recordCount(), 0).isNull());
}
