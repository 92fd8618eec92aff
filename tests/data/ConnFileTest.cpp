#include "AppPaths.h"
#include "ConnFile.h"
#include "FbConnection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

class ConnFileTest : public ::testing::Test
{
protected:
    void SetUp() override { AppPaths::setForTest(dir.path()); }
    void TearDown() override { AppPaths::setForTest(QString()); }

    QByteArray rawFile() const
    {
        QFile f(AppPaths::connFile());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    void writeRaw(const QByteArray& bytes) const
    {
        QFile f(AppPaths::connFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QTemporaryDir dir;
};

TEST_F(ConnFileTest, RoundTripsTextsOfEveryLengthInAFileOfExactly4097OwnerOnlyBytes)
{
    const QString texts[] = {
        QStringLiteral("SYSDBA\\masterke1"),          // 16 bytes
        QString(127, QLatin1Char('u')) + QLatin1Char('\\') + QString(127, QLatin1Char('p')),   // 255 bytes
        QStringLiteral("مدير\\كلمة\\سر"),             // UTF-8, a backslash inside the password
        QString(),
    };
    for (const QString& t : texts) {
        WriteConnFile(t);
        EXPECT_TRUE(HasConnFile());
        EXPECT_EQ(ReadConnFile(), t);
        const QByteArray raw = rawFile();
        EXPECT_EQ(raw.size(), ConnBlockSize);
        if (!t.isEmpty()) {
            EXPECT_FALSE(raw.contains(t.toUtf8())) << "the text is not stored as it is";
        }
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(AppPaths::connFile()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // An empty text unscrambles to a block of zero bytes.
    ConnBlock block;
    const QByteArray raw = rawFile();
    std::copy(raw.begin(), raw.end(), block.begin());
    UnscrambleConnText(ConnKeyText(), block);
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](unsigned char b) { return b == 0; }));
}

TEST_F(ConnFileTest, RefusesATextLongerThanItsLengthByte)
{
    WriteConnFile(QStringLiteral("a\\b"));
    EXPECT_THROW(WriteConnFile(QString(256, QLatin1Char('x'))), std::runtime_error);
    EXPECT_EQ(ReadConnFile(), QStringLiteral("a\\b")) << "a refused text leaves the old file";
}

namespace {

// While it lives, no file of the process may grow past Bytes: a write that
// would is cut short, as on a full disk (the signal it raises is ignored).
// Root is bound by it too, unlike a folder's permissions.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t Bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = Bytes;
        ok = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    bool ok = false;

private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};

} // namespace

TEST_F(ConnFileTest, AWriteThatCannotCompleteKeepsTheOldFileAndAGoodOneReplacesItWhole)
{
    WriteConnFile(QStringLiteral("old\\password"));
    const QByteArray old = rawFile();
    ASSERT_EQ(old.size(), ConnBlockSize);
    const QStringList onlyTheFile{QFileInfo(AppPaths::connFile()).fileName()};

    {
        FileSizeLimit limit(ConnBlockSize / 2);
        ASSERT_TRUE(limit.ok);
        EXPECT_THROW(WriteConnFile(QStringLiteral("new\\password")), std::runtime_error);
    }
    EXPECT_EQ(rawFile(), old) << "the old file is kept byte for byte";
    EXPECT_EQ(ReadConnFile(), QStringLiteral("old\\password"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), onlyTheFile)
        << "no temporary file is left behind";

    // A reader that has the old file open goes on reading it whole: the new
    // file is put in its place, not written over it.
    QFile reader(AppPaths::connFile());
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    WriteConnFile(QStringLiteral("new\\password"));
    EXPECT_EQ(reader.readAll(), old);
    EXPECT_EQ(ReadConnFile(), QStringLiteral("new\\password"));
    EXPECT_EQ(rawFile().size(), ConnBlockSize);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(AppPaths::connFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), onlyTheFile);
}

TEST_F(ConnFileTest, ShortAndLongFilesAreReadAsFarAsTheyGo)
{
    // A longer file: only its first 4097 bytes count.
    WriteConnFile(QStringLiteral("user\\pass"));
    QByteArray raw = rawFile();
    writeRaw(raw + QByteArray(5000 - ConnBlockSize, 'z'));
    EXPECT_EQ(ReadConnFile(), QStringLiteral("user\\pass"));

    // A 10-byte file whose length byte unscrambles to 200: the 9 bytes that follow.
    ConnBlock block;
    block.fill(0);
    block[0] = 200;
    for (int i = 1; i < 10; ++i)
        block[size_t(i)] = static_cast<unsigned char>('a' + i);
    ConnBlock scrambled = block;
    UnscrambleConnText(ConnKeyText(), scrambled);   // the same operation scrambles
    writeRaw(QByteArray(reinterpret_cast<const char*>(scrambled.data()), 10));
    EXPECT_EQ(ReadConnFile(), QStringLiteral("bcdefghij"));

    writeRaw(QByteArray());
    EXPECT_EQ(ReadConnFile(), QString());
}

TEST_F(ConnFileTest, LoadCredentialsSplitsAtTheFirstBackslashAndLeavesTheConnectionAloneWithoutAFile)
{
    FbConnection c;
    c.setUserName(QStringLiteral("before"));
    c.setPassword(QStringLiteral("secret"));
    EXPECT_FALSE(HasConnFile());
    EXPECT_FALSE(LoadConnCredentials(&c));
    EXPECT_EQ(c.userName(), QStringLiteral("before"));
    EXPECT_EQ(c.password(), QStringLiteral("secret"));

    WriteConnFile(QStringLiteral("SYSDBA\\pa\\ss"));
    EXPECT_TRUE(LoadConnCredentials(&c));
    EXPECT_EQ(c.userName(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(c.password(), QStringLiteral("pa\\ss"));

    WriteConnFile(QStringLiteral("no-backslash"));
    EXPECT_TRUE(LoadConnCredentials(&c));
    EXPECT_EQ(c.userName(), QString());
    EXPECT_EQ(c.password(), QStringLiteral("no-backslash"));
}

// The stored format cannot drift: a fixed key and text give fixed bytes, as
// worked out apart from the program (MT19937 seeded by init_genrand with the
// sum of the key's bytes times its first byte plus 2, each 32-bit output
// times 255 shifted right by 32 XORed onto the block).
TEST(ConnFileFormat, AFixedKeyAndTextGiveKnownBytes)
{
    const QByteArray key("ABCDEFGHIJKLMNOP");   // seed 75402
    const QString text = QStringLiteral("SYSDBA\\كلمة");
    ConnBlock block;
    ScrambleConnText(key, text, block);
    const QByteArray bytes(reinterpret_cast<const char*>(block.data()), int(block.size()));
    EXPECT_EQ(bytes.left(24).toHex().toStdString(), "9472e9a3454c481929061b0b947569e8ab44a51ee1375aa8");
    EXPECT_EQ(bytes.right(8).toHex().toStdString(), "e0da36923b64a4af");
    EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString(),
              "4dc7de6d0ad379bd1cccda6b0c147076eae11189a3b0058b5dee15c44a7b05ff");
    EXPECT_EQ(UnscrambleConnText(key, block), text);
}
