// Documents and the yearly attachments databases, on the embedded engine and
// on the test server: files stored in the database of the year they are
// added, read back from the database named in their row, pictures, links,
// and names of attachments databases that are refused.

#include "TdmData.h"

#include "AppTest.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "LocalHttpServer.h"
#include "PostingOptions.h"
#include "TAttachment.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using testdb::exec;
using testdb::scalar;

// Runs its tests once on the embedded engine and once on the test server. What the data module
// writes waits in its shared transaction until dmData->Commit(), while conn has a transaction of
// its own and serves to prepare rows and to check what was really committed. Both sides must
// therefore commit before one can count on seeing the other's rows.
class DocumentsTest : public AppTest, public ::testing::WithParamInterface<TestDatabase::Mode>
{
protected:
    void SetUp() override
    {
        // Without a server the Server half is skipped. A non-zero ZELKAF_REQUIRE_SERVER adds a
        // failure first, and gtest lets a failure outweigh a skip, so such a run cannot pass
        // without having tested the server.
        if (GetParam() == TestDatabase::Mode::Server && !TestDatabase::serverAvailable()) {
            if (qEnvironmentVariableIntValue("ZELKAF_REQUIRE_SERVER"))
                ADD_FAILURE() << "server tests required but ZELKAF_TEST_SERVER is not set";
            GTEST_SKIP() << "no test server";
        }
        db = std::make_unique<TestDatabase>(GetParam());
        connection = db->connect();
        conn = connection.get();
        connectData();
        // Stored with the added documents; the row checks expect this 7 in UserID.
        CurrentPostingOptions().UserID = 7;
        // Collects messages as "module|title|detail" so that a test can count them and match their
        // start. The lambda writes to this fixture, which is why TearDown takes it away again.
        dmData->onShowError = [this](const QString& module, const QString& title, const QString& detail, bool) {
            shown << module + QLatin1Char('|') + title + QLatin1Char('|') + detail;
        };
        // The settings' base name: a plain path beside the main database.
        baseName = db->folder() + QStringLiteral("/accAttachments");
        // Captures the fixture, not the text, so a test switches the base name just by assigning
        // baseName.
        dmData->onAttachmentBaseName = [this] { return baseName; };
        scratch = std::make_unique<QTemporaryDir>();
    }

    void TearDown() override
    {
        // gtest calls TearDown even after SetUp has skipped, and by then the data module may not
        // have been connected, hence the null check. The callback goes before the base class tears
        // down, so a late message cannot reach this fixture.
        if (dmData)
            dmData->onShowError = nullptr;
        AppTest::TearDown();
    }

    // Writes a source file into scratch, apart from the database folder, and returns its path. The
    // file is closed on return, so its bytes are on disk before AddDocument reads them.
    QString file(const QString& name, const QByteArray& contents)
    {
        const QString path = scratch->path() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
        return path;
    }

    // Adds a document as if it were the given time, whose year picks the attachments database. The
    // group is 10, and the folder -1 ends up as NULL in the row. Returns the new DocumentID, or -1
    // if AddDocument finds no file.
    int addAt(const QDateTime& time, const QString& path, const QString& title = QStringLiteral("scan"))
    {
        dmData->documentClockForTest = [time] { return time; };
        const int id = dmData->AddDocument(title, path, 10, -1);
        dmData->documentClockForTest = nullptr;
        return id;
    }

    // The document's bytes as the program reads them back.
    std::optional<QByteArray> contentsOf(int documentID)
    {
        // Reads the whole row because its columns decide where the bytes come from: older
        // documents hold them in Contents, newer ones name a yearly database. An empty optional
        // means that no bytes were found.
        FbQuery row(dmData->IBConnection1, dmData->SQLTransaction1);
        row.setSql(QStringLiteral("select * from Documents where DocumentID = :ID"));
        row.setParam(QStringLiteral("ID"), documentID);
        row.open();
        return dmData->OpenDocumentContents(row);
    }

    QStringList committed(const QString& sql)
    {
        // Ending conn's transaction first makes the query run in a new one, so an older view
        // cannot hide rows committed since. The second commit leaves no read open behind the
        // check.
        conn->transaction()->commit();
        const QStringList r = testdb::rows(conn, sql);
        conn->transaction()->commit();
        return r;
    }

    // A document added under the current base name is refused as one on
    // another server than the main database's.
    void expectOtherServerRefused()
    {
        try {
            addAt(QDateTime(QDate(2024, 4, 1), QTime(9, 0)), file(QStringLiteral("r.txt"), "secret"));
            ADD_FAILURE() << "stored";
        } catch (const FbError& e) {
            // The message is compared, not just the type, because a failed connection attempt
            // could raise an FbError too and would then pass for a refusal.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("بادئة إسم قاعدة بيانات الوثائق")))
                << e.message().toStdString();
        }
    }

    static QByteArray png()
    {
        // The sides differ, 3 by 2, so the size check after reading back would also notice swapped
        // dimensions.
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // The year and extension are added to this: ".../accAttachments" becomes
    // "accAttachments_2024.fdb" for a document added in 2024.
    QString baseName;
    QStringList shown;
    // Made in SetUp and deleted from disk together with the fixture.
    std::unique_ptr<QTemporaryDir> scratch;
};

TEST_P(DocumentsTest, DocumentsOfTwoYearsLandInTwoDatabasesAndReadBack)
{
    const QByteArray december("bytes of the last day");
    const QByteArray january = png();
    // The two times lie only 40 seconds apart but on either side of New Year, so it must be the
    // calendar year that separates the databases.
    const int first = addAt(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 30)), file(QStringLiteral("dec.pdf"), december));
    const int second = addAt(QDateTime(QDate(2024, 1, 1), QTime(0, 0, 10)), file(QStringLiteral("Jan.PNG"), january),
                             QStringLiteral("صورة"));
    ASSERT_GT(first, 0) << dmData->LastError.toStdString();
    ASSERT_GT(second, first);
    dmData->Commit();

    EXPECT_TRUE(QFile::exists(db->folder() + QStringLiteral("/accAttachments_2023.fdb")));
    EXPECT_TRUE(QFile::exists(db->folder() + QStringLiteral("/accAttachments_2024.fdb")));
    const QStringList rows = committed(QStringLiteral(
        "select DocumentID, Title, FileName, AttachmentDatabase, GroupID, FolderID, UserID, "
        "extract(year from InsertTime), Contents from Documents order by DocumentID"));
    ASSERT_EQ(rows.size(), 2);
    // FileName keeps the bare name without its folder, and AttachmentDatabase holds no path
    // either. Contents is NULL because the bytes went to the yearly database.
    EXPECT_EQ(rows[0], QStringLiteral("%1|scan|dec.pdf|accAttachments_2023.fdb|10|NULL|7|2023|NULL").arg(first));
    EXPECT_EQ(rows[1], QStringLiteral("%1|صورة|Jan.PNG|accAttachments_2024.fdb|10|NULL|7|2024|NULL").arg(second));

    EXPECT_EQ(contentsOf(first), december);
    EXPECT_EQ(contentsOf(second), january);

    // Pictures are read back from their yearly database; other files are not
    // pictures.
    QImage picture;
    // The upper-case ending of "Jan.PNG" counts as a picture too. A PDF or an unknown DocumentID
    // gives false instead of an exception.
    EXPECT_TRUE(dmData->LoadDocumentPicture(second, picture));
    EXPECT_EQ(picture.size(), QSize(3, 2));
    EXPECT_FALSE(dmData->LoadDocumentPicture(first, picture));
    EXPECT_FALSE(dmData->LoadDocumentPicture(second + 100, picture));
}

TEST_P(DocumentsTest, AMissingFileStoresNothingAndOlderDocumentsReadInline)
{
    dmData->LastError.clear();
    // A missing file and an empty path are both answered with -1, not with an exception. The
    // folder listing below shows that no yearly database was created on the way.
    EXPECT_EQ(dmData->AddDocument(QStringLiteral("t"), scratch->path() + QStringLiteral("/none.pdf"), 10, -1), -1);
    EXPECT_EQ(dmData->LastError, QStringLiteral("الملف غير موجود"));
    EXPECT_EQ(dmData->AddDocument(QStringLiteral("t"), QString(), 10, -1), -1);
    dmData->Commit();
    EXPECT_TRUE(committed(QStringLiteral("select DocumentID from Documents")).isEmpty());
    EXPECT_TRUE(QDir(db->folder()).entryList({QStringLiteral("accAttachments*")}).isEmpty());

    // A document of an older release keeps its bytes in its row; a GIF is no
    // picture here.
    exec(conn, QStringLiteral("insert into Documents (DocumentID, Title, FileName, Contents) values (50, 'old', 'a.gif', :C)"),
         {{QStringLiteral("C"), QByteArray("GIF89a...")}});
    exec(conn, QStringLiteral("insert into Documents (DocumentID, Title, FileName, Contents) values (51, 'old', 'b.jpeg', :C)"),
         {{QStringLiteral("C"), png()}});
    // The rows were inserted through conn, so conn commits them first; then dmData ends its own
    // transaction, so that its next read starts in a new one.
    conn->transaction()->commit();
    dmData->Commit();
    EXPECT_EQ(contentsOf(50), QByteArray("GIF89a..."));
    QImage picture;
    // The bytes of document 50 were just read without trouble, so this false comes from the kind
    // of file and not from missing contents.
    EXPECT_FALSE(dmData->LoadDocumentPicture(50, picture));
    EXPECT_TRUE(dmData->LoadDocumentPicture(51, picture));
}

TEST_P(DocumentsTest, StoredDatabaseNamesAreBareFileNamesAndOnlyBuiltNamesAreCreated)
{
    const int id = addAt(QDateTime(QDate(2024, 3, 1), QTime(9, 0)), file(QStringLiteral("a.txt"), "abc"));
    ASSERT_GT(id, 0);
    dmData->Commit();
    // Kept so that the row can be pointed back to its real attachment at the end of the test.
    const int attachmentID = scalar(conn, QStringLiteral("select AttachmentID from Documents")).toInt();
    conn->transaction()->commit();

    // Each of these is more than a bare file name: a parent folder, an absolute path, a host, a
    // backslash, or ".." alone.
    for (const QString& name : {QStringLiteral("../accAttachments_2024.fdb"), QStringLiteral("/tmp/accAttachments_2024.fdb"),
                                QStringLiteral("localhost:accAttachments_2024.fdb"), QStringLiteral("sub\\x.fdb"),
                                QStringLiteral("..")}) {
        SCOPED_TRACE(name.toStdString());
        // Written by plain SQL because the data module refuses to store such a name, as the second
        // half of the loop shows. This way the check on reading is tested by itself.
        exec(conn, QStringLiteral("update Documents set AttachmentDatabase = :N"), {{QStringLiteral("N"), name}});
        conn->transaction()->commit();
        dmData->Commit();
        EXPECT_THROW(contentsOf(id), FbError);

        // The data module does not store such a name either.
        shown.clear();
        EXPECT_FALSE(dmData->SetDocumentAttachment(id, name, attachmentID));
        // SetDocumentAttachment does not throw here: it returns false and reports exactly one
        // message through onShowError.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("documents|تعذر تعديل الملف|")));
    }
    // The loop's last direct update is still there, so the refused calls changed nothing in the
    // row.
    EXPECT_EQ(committed(QStringLiteral("select AttachmentDatabase from Documents")),
              QStringList{QStringLiteral("..")});

    // A bare name that the program did not build is opened, never created.
    exec(conn, QStringLiteral("update Documents set AttachmentDatabase = 'other.fdb'"));
    conn->transaction()->commit();
    dmData->Commit();
    // The name is a proper bare file name, so it passes the name check, and the failure comes from
    // opening a database that does not exist.
    EXPECT_THROW(contentsOf(id), FbError);
    EXPECT_FALSE(QFile::exists(db->folder() + QStringLiteral("/other.fdb")));

    // Its own name works again, and a year whose file was removed is made
    // anew, empty: the document then has no bytes.
    EXPECT_TRUE(dmData->SetDocumentAttachment(id, QStringLiteral("accAttachments_2024.fdb"), attachmentID));
    EXPECT_EQ(contentsOf(id), QByteArray("abc"));
    ASSERT_TRUE(QFile::remove(db->folder() + QStringLiteral("/accAttachments_2024.fdb")));
    // This name follows the built pattern, so the missing file is created again. The new database
    // has no attachment with the stored id, which gives an empty optional where other.fdb gave an
    // exception.
    EXPECT_EQ(contentsOf(id), std::nullopt);
    EXPECT_TRUE(QFile::exists(db->folder() + QStringLiteral("/accAttachments_2024.fdb")));
}

TEST_P(DocumentsTest, LinksTitlesAndDeletion)
{
    const int doc = addAt(QDateTime(QDate(2024, 5, 5), QTime(8, 0)), file(QStringLiteral("l.txt"), "link me"));
    ASSERT_GT(doc, 0);
    EXPECT_FALSE(dmData->HasEntryDocuments(3));
    EXPECT_EQ(dmData->GetEntryDocumentID(3), 0);
    EXPECT_FALSE(dmData->IsDocumentLinked(doc));

    // One document is linked to three kinds of owner under different ids, 3, 4 and 5. A method
    // that looked in the wrong link table would then give a wrong answer below.
    EXPECT_TRUE(dmData->LinkEntryDocument(3, doc));
    EXPECT_TRUE(dmData->LinkChequeDocument(4, doc));
    EXPECT_TRUE(dmData->LinkBatchDocument(5, doc));
    EXPECT_TRUE(dmData->HasEntryDocuments(3));
    EXPECT_TRUE(dmData->HasChequeDocuments(4));
    EXPECT_TRUE(dmData->HasBatchDocuments(5));
    // Id 4 belongs to the cheque, so it must not count as a stock action.
    EXPECT_FALSE(dmData->HasBatchDocuments(4));
    EXPECT_EQ(dmData->GetEntryDocumentID(3), doc);
    EXPECT_EQ(dmData->GetChequeDocumentID(4), doc);
    EXPECT_EQ(dmData->GetBatchDocumentID(5), doc);
    EXPECT_TRUE(dmData->IsDocumentLinked(doc));

    EXPECT_TRUE(dmData->SetDocumentTitle(doc, QStringLiteral("عقد")));
    EXPECT_EQ(dmData->GetDocumentTitle(doc), QStringLiteral("عقد"));
    // An unknown document has an empty title; asking for it is no error.
    EXPECT_EQ(dmData->GetDocumentTitle(doc + 1), QString());
    EXPECT_TRUE(dmData->UnlinkEntryDocuments(3));
    EXPECT_FALSE(dmData->HasEntryDocuments(3));
    EXPECT_TRUE(dmData->IsDocumentLinked(doc));   // the cheque still links it
    dmData->Commit();

    // Deleting the row leaves the bytes in the attachments database.
    const QString database = scalar(conn, QStringLiteral("select AttachmentDatabase from Documents")).toString();
    conn->transaction()->commit();
    EXPECT_TRUE(dmData->DeleteDocument(doc));
    dmData->Commit();
    EXPECT_TRUE(committed(QStringLiteral("select DocumentID from Documents")).isEmpty());
    // The row that named the database is gone, so the bytes are fetched directly, with the name
    // read before the deletion. Id 1 is the first attachment stored in that new yearly database.
    TAttachment attachment(dmData->ibAttachments, dmData->transAttachments, baseName);
    // Has to come before LoadAttachment, which connects with the login copied here.
    dmData->CopyLoginToAttachments();
    EXPECT_EQ(attachment.LoadAttachment(1, database), QByteArray("link me"));
}

TEST_P(DocumentsTest, ALinkOrAChangeOfAMissingDocumentIsRefusedAndRollsBack)
{
    const int doc = addAt(QDateTime(QDate(2024, 5, 5), QTime(8, 0)), file(QStringLiteral("r.txt"), "refuse"));
    ASSERT_GT(doc, 0);
    dmData->Commit();
    using Link = bool (TdmData::*)(int, int);
    // Member pointers let one loop drive the three link methods. The first three rows pair a
    // usable owner id with a document that does not exist; the last three pair the existing
    // document with an owner id of 0 or below. The expected error names the number at fault.
    const struct {
        const char* name;
        Link link;
        int ownerID;
        int documentID;
        QString error;
    } cases[] = {
        {"entry, missing document", &TdmData::LinkEntryDocument, 3, doc + 1,
         QStringLiteral("المستند غير موجود: %1").arg(doc + 1)},
        {"cheque, missing document", &TdmData::LinkChequeDocument, 4, -1, QStringLiteral("المستند غير موجود: -1")},
        {"stock action, missing document", &TdmData::LinkBatchDocument, 5, 0, QStringLiteral("المستند غير موجود: 0")},
        {"entry id 0", &TdmData::LinkEntryDocument, 0, doc, QStringLiteral("رقم غير صالح لربط المستند: 0")},
        {"cheque id -1", &TdmData::LinkChequeDocument, -1, doc, QStringLiteral("رقم غير صالح لربط المستند: -1")},
        {"stock action id -7", &TdmData::LinkBatchDocument, -7, doc, QStringLiteral("رقم غير صالح لربط المستند: -7")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Something of the caller's unit of work waits in the shared transaction.
        FbQuery pending(dmData->IBConnection1, dmData->SQLTransaction1);
        pending.setSql(QStringLiteral("insert into Messages (MsgText) values ('pending')"));
        pending.execSql();
        EXPECT_FALSE((dmData->*c.link)(c.ownerID, c.documentID));
        EXPECT_EQ(dmData->LastError, c.error);
        // This commit is what gives the check its force: if the refused link had not rolled back,
        // the pending message would now become permanent and the next line would find it.
        dmData->Commit();
        EXPECT_TRUE(committed(QStringLiteral("select MsgText from Messages")).isEmpty());
        // No link row may remain in any of the three tables, whichever method was called.
        for (const char* table : {"TransDocuments", "ChequeDocuments", "StockBatchDocuments"})
            EXPECT_TRUE(committed(QStringLiteral("select DocumentID from %1").arg(QLatin1String(table))).isEmpty());
    }

    // A new title or attachment for a document that is not there, or its
    // deletion (another user deleted it first).
    const QString missing = QStringLiteral("المستند غير موجود: %1").arg(doc + 1);
    // Wrapped in std::function because lambdas have different types and could not share an array
    // otherwise. The id doc + 1 is free, as doc is the only document in the table.
    const std::function<bool()> changes[] = {
        [&] { return dmData->SetDocumentTitle(doc + 1, QStringLiteral("x")); },
        [&] { return dmData->SetDocumentAttachment(doc + 1, QStringLiteral("accAttachments_2024.fdb"), 1); },
        [&] { return dmData->DeleteDocument(doc + 1); },
    };
    for (const auto& change : changes) {
        FbQuery pending(dmData->IBConnection1, dmData->SQLTransaction1);
        pending.setSql(QStringLiteral("insert into Messages (MsgText) values ('pending')"));
        pending.execSql();
        EXPECT_FALSE(change());
        EXPECT_EQ(dmData->LastError, missing);
        dmData->Commit();
        EXPECT_TRUE(committed(QStringLiteral("select MsgText from Messages")).isEmpty());
    }
    // The existing document outlives all the refused calls, since it was committed before the
    // first of them.
    EXPECT_EQ(committed(QStringLiteral("select DocumentID from Documents")), QStringList{QString::number(doc)});
}

TEST_P(DocumentsTest, AFailedStoreRollsBackWhatWasPending)
{
    // Something of the caller's unit of work waits in the shared transaction.
    FbQuery pending(dmData->IBConnection1, dmData->SQLTransaction1);
    // Shares the transaction that AddDocument uses, so a rollback there must take this row along.
    // Unlike the refused links above, a failed store reaches the caller as an exception.
    pending.setSql(QStringLiteral("insert into Messages (MsgText) values ('pending')"));
    pending.execSql();
    // A title longer than the column is refused by the database.
    EXPECT_THROW(addAt(QDateTime(QDate(2024, 2, 2), QTime(8, 0)), file(QStringLiteral("x.txt"), "x"),
                       QString(201, QLatin1Char('t'))),
                 FbError);
    dmData->Commit();
    EXPECT_TRUE(committed(QStringLiteral("select MsgText from Messages")).isEmpty());
    EXPECT_TRUE(committed(QStringLiteral("select DocumentID from Documents")).isEmpty());
}

// The attachments are opened with the main database's login: a base name
// that names any other server is refused before a connection is tried.
TEST_P(DocumentsTest, ABaseNameOnAnotherServerIsRefusedAndNothingReachesIt)
{
    // Serves here only to count connections. A count of 0 at the end shows that the names were
    // turned down on their text or address, before a login could be sent.
    LocalHttpServer other;
    const QString port = QString::number(other.port());
    const QString folder = db->folder();
    // On the server test, the first is the main server's host on another
    // port: another server.
    const QStringList refused{
        QStringLiteral("127.0.0.1/%1:%2/accAttachments").arg(port, folder),
        QStringLiteral("inet://127.0.0.1:%1/%2/accAttachments").arg(port, folder),
        QStringLiteral("LOCALHOST:%1/accAttachments").arg(folder),
        // Read by the client library as host "e", not as a drive letter.
        QStringLiteral("e:%1/accAttachments").arg(folder),
    };
    const QString mainName = dmData->IBConnection1->databaseName();
    // The part before the first colon, meaning the host with its port if one is given. It is used
    // only in Server mode, where the database name starts with a server.
    const QString mainServer = mainName.left(mainName.indexOf(QLatin1Char(':')));
    for (const QString& name : refused) {
        SCOPED_TRACE(name.toStdString());
        baseName = name;
        expectOtherServerRefused();
    }
    EXPECT_EQ(other.connectionCount(), 0);
    dmData->Commit();
    EXPECT_TRUE(committed(QStringLiteral("select DocumentID from Documents")).isEmpty());

    // The main database's own server, written in other letters or by
    // another name of the same address, is the same.
    if (GetParam() == TestDatabase::Mode::Server) {
        // Swaps the address for the host name or the other way round and leaves a port behind it
        // in place. Both spellings are nine characters long, which is why the same length serves
        // both replacements.
        QString otherName = mainServer;
        if (otherName.startsWith(QLatin1String("127.0.0.1")))
            otherName.replace(0, 9, QStringLiteral("localhost"));
        else if (otherName.startsWith(QLatin1String("localhost"), Qt::CaseInsensitive))
            otherName.replace(0, 9, QStringLiteral("127.0.0.1"));
        for (const QString& server : {mainServer.toUpper(), otherName}) {
            SCOPED_TRACE(server.toStdString());
            baseName = server + QLatin1Char(':') + folder + QStringLiteral("/accAttachments");
            const int id = addAt(QDateTime(QDate(2024, 4, 1), QTime(9, 0)), file(QStringLiteral("k.txt"), "kept"));
            ASSERT_GT(id, 0);
            dmData->Commit();
            // Reading back matters as well as storing, because the server is also compared when
            // the document is opened by the name in its row.
            EXPECT_EQ(contentsOf(id), QByteArray("kept"));
        }
    }
}

// A listener on another address of this machine, on the main server's port,
// as a local user could start one: it takes each connection, counts it and
// closes it at once.
class LoopbackListener
{
public:
    // Port 0 lets the system pick a free port, which getsockname then reads back. The thread
    // starts last, and only on a listening socket, so m_port is settled before serve runs.
    // Failures do not throw; the caller has to ask listening().
    LoopbackListener(const char* Address, quint16 Port)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(Port);
        ::inet_pton(AF_INET, Address, &address.sin_addr);
        m_listening = m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
                      && ::listen(m_socket, 8) == 0;
        socklen_t size = sizeof address;
        if (m_listening && ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
        if (m_listening)
            m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackListener()
    {
        // The order counts: raise the flag, wait for the thread, then close the socket. Closing it
        // earlier would let serve poll a descriptor that is gone or already belongs to something
        // else.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_socket >= 0)
            ::close(m_socket);
    }
    bool listening() const { return m_listening; }
    quint16 port() const { return m_port; }
    int connections() const { return m_connections; }

private:
    void serve()
    {
        while (!m_stop) {
            // Waits at most 20 ms at a time so that m_stop is noticed soon. A plain blocking
            // accept would not return without a client, and the destructor would hang in join.
            pollfd p{m_socket, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int c = ::accept(m_socket, nullptr, nullptr);
            if (c >= 0) {
                ++m_connections;
                ::close(c);
            }
        }
    }

    int m_socket = -1;
    bool m_listening = false;
    quint16 m_port = 0;
    // The flag and the counter are atomic because the test's thread and the serving thread use
    // them at the same time.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

// The database login goes to the main database's server alone: on the test
// server, its own address under other spellings stores the document there,
// while 127.0.0.2 on the same port, where anyone may listen, is refused
// before a connection is tried. A local main database sends it nowhere.
TEST_P(DocumentsTest, TheLoginGoesOnlyToTheMainServersOwnAddressAndPort)
{
    const bool server = GetParam() == TestDatabase::Mode::Server;
    // Given as host/port, which the next line and the listener's port take apart at the slash.
    const QString mainServer = FbConnection::serverOf(dmData->IBConnection1->databaseName());
    const QString host = mainServer.section(QLatin1Char('/'), 0, 0);
    if (server) {
        ASSERT_TRUE(host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost")) << host.toStdString();
    }
    // Takes the main server's port number on the neighbouring address, so that the address alone
    // tells the two apart. In embedded mode there is no such port, and 0 asks for a free one.
    LoopbackListener intruder("127.0.0.2", server ? quint16(mainServer.section(QLatin1Char('/'), 1).toUInt()) : 0);
    ASSERT_TRUE(intruder.listening());
    const QString port = QString::number(intruder.port());
    const QString folder = db->folder();

    const struct {
        QString base;
        bool same;
    } cases[] = {
        {QStringLiteral("127.0.0.2/%1:%2/accAttachments").arg(port, folder), false},
        {QStringLiteral("inet://127.0.0.2:%1/%2/accAttachments").arg(port, folder), false},
        {QStringLiteral("2130706434/%1:%2/accAttachments").arg(port, folder), false},
        {QStringLiteral("127.1/%1:%2/accAttachments").arg(port, folder), true},
        {QStringLiteral("2130706433/%1:%2/accAttachments").arg(port, folder), true},
        {QStringLiteral("inet://127.0.0.1:%1/%2/accAttachments").arg(port, folder), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base.toStdString());
        baseName = c.base;
        // With an embedded main database even the rows marked same are refused, because a local
        // database has no server that the base name could match.
        if (c.same && server) {
            const int id = addAt(QDateTime(QDate(2024, 4, 1), QTime(9, 0)), file(QStringLiteral("k.txt"), "kept"));
            ASSERT_GT(id, 0) << dmData->LastError.toStdString();
            dmData->Commit();
            EXPECT_EQ(contentsOf(id), QByteArray("kept"));
            continue;
        }
        expectOtherServerRefused();
        dmData->Commit();
    }
    // Must stay 0 after all six names: a refusal that came only after connecting would show up
    // here.
    EXPECT_EQ(intruder.connections(), 0);
    // On the server the three rows marked same have each stored one document; embedded, none has.
    EXPECT_EQ(committed(QStringLiteral("select count(*) from Documents")),
              QStringList{server ? QStringLiteral("3") : QStringLiteral("0")});
}

TEST(AttachmentServersTest, ServersAreComparedByTheirAddressesAndPorts)
{
    // A missing port means the default one, the same as the service name gds_db, so "127.1:" does
    // not match port 3161. Ports are read as decimal, making 03161 equal to 3161, while an address
    // part with a leading zero is octal: 0177 is 64 + 56 + 7 = 127. A base name without a server
    // is accepted beside a local or a remote main database.
    const struct {
        const char* base;
        const char* main;
        bool same;
    } cases[] = {
        {"localhost/3161:/srv/att", "127.0.0.1/3161:/db/main.fdb", true},
        {"LOCALHOST:/srv/att", "127.0.0.1/gds_db:/db/main.fdb", true},
        {"127.0.0.1/3162:/srv/att", "localhost/3161:/db/main.fdb", false},
        {"e:/srv/att", "/db/main.fdb", false},
        {"e:/srv/att", "localhost:/db/main.fdb", false},
        {"no-such-host.invalid:/srv/att", "localhost:/db/main.fdb", false},
        {"/srv/att", "localhost:/db/main.fdb", true},
        {"att", "/db/main.fdb", true},
        // Another address of this machine is another server, whoever listens
        // there; the resolver's other spellings of the main server's address
        // are that address.
        {"127.0.0.2/3161:/srv/att", "127.0.0.1/3161:/db/main.fdb", false},
        {"127.0.0.2/3161:/srv/att", "localhost/3161:/db/main.fdb", false},
        {"inet://127.0.0.2:3161/srv/att", "127.0.0.1/3161:/db/main.fdb", false},
        {"2130706434/3161:/srv/att", "127.0.0.1/3161:/db/main.fdb", false},
        {"0177.0.0.2/3161:/srv/att", "127.0.0.1/3161:/db/main.fdb", false},
        {"127.0.0.2:/srv/att", "localhost:/db/main.fdb", false},
        {"127.1/3161:/srv/att", "127.0.0.1/3161:/db/main.fdb", true},
        {"2130706433/3161:/srv/att", "localhost/3161:/db/main.fdb", true},
        {"127.1:/srv/att", "127.0.0.1/3161:/db/main.fdb", false},
        {"inet://127.0.0.1:3161/srv/att", "localhost/3161:/db/main.fdb", true},
        {"inet://LocalHost/srv/att", "127.0.0.1:/db/main.fdb", true},
        {"inet4://localhost:3161/srv/att", "127.0.0.1/3161:/db/main.fdb", true},
        {"127.0.0.1/03161:/srv/att", "127.0.0.1/3161:/db/main.fdb", true},
        // Over IPv6 "localhost" is ::1, never 127.0.0.1.
        {"inet6://localhost:3161/srv/att", "127.0.0.1/3161:/db/main.fdb", false},
        {"inet6://localhost:3161/srv/att", "inet4://localhost:3161/db/main.fdb", false},
        // A main database on 127.0.0.2 is that server's.
        {"127.0.0.2/3161:/srv/att", "inet://127.0.0.2:3161/db/main.fdb", true},
        {"localhost/3161:/srv/att", "inet://127.0.0.2:3161/db/main.fdb", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " beside " + c.main);
        QString error;
        EXPECT_EQ(TAttachment::IsOnMainServer(QString::fromLatin1(c.base), QString::fromLatin1(c.main), error), c.same);
        // The error text is filled exactly when the answer is no, so a caller can rely on either
        // one.
        EXPECT_EQ(error.isEmpty(), c.same);
    }
}

// A server that takes the connection and never answers is given up on
// within seconds, and the failure reaches the caller.
TEST_P(DocumentsTest, AnAttachmentsServerThatDoesNotAnswerIsGivenUpOn)
{
    if (GetParam() == TestDatabase::Mode::Server)
        GTEST_SKIP() << "the engine of the main database plays no part";
    LocalHttpServer silent;
    const QString mainName = dmData->IBConnection1->databaseName();
    // Closed before its name changes, so that the old connection cannot go on serving under the
    // new name.
    dmData->IBConnection1->close();
    dmData->IBConnection1->setDatabaseName(
        QStringLiteral("127.0.0.1/%1:%2/main.fdb").arg(silent.port()).arg(db->folder()));
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(addAt(QDateTime(QDate(2024, 4, 1), QTime(9, 0)), file(QStringLiteral("s.txt"), "s")), FbError);
    // The limit of 15 seconds is wide enough for a slow machine, yet fails a call that goes on
    // waiting for an answer.
    EXPECT_LT(clock.elapsed(), 15000);
    // At least one connection must have arrived; otherwise the exception could have come from a
    // refused name and would say nothing about waiting.
    EXPECT_GE(silent.connectionCount(), 1);
    // Put back so that teardown finds the connection with the name it started with.
    dmData->IBConnection1->setDatabaseName(mainName);
}

INSTANTIATE_TEST_SUITE_P(Modes, DocumentsTest,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const ::testing::TestParamInfo<TestDatabase::Mode>& info) {
                             // Gives the two runs readable names in place of index numbers. gtest
                             // accepts only letters, digits and underscores here.
                             return info.param == TestDatabase::Mode::Embedded ? "Embedded" : "Server";
                         });

} // namespace
