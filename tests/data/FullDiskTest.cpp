// A full disk loses nothing: the settings file, the saved credentials, the
// usage marks and any file written in pieces are replaced whole or not at
// all, and the failure is reported as one. Each on a real full tmpfs where
// one can be mounted, and through the file-writing routine's seam everywhere.

#include "AppPaths.h"
#include "ConnFile.h"
#include "FullDisk.h"
#include "IniFile.h"
#include "SafeFile.h"
#include "UsageReport.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/time.h>

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class FullDiskTest : public ::testing::TestWithParam<FullDisk::Kind>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        disk = std::make_unique<FullDisk>(GetParam(), dir.path() + QStringLiteral("/disk"));
        if (!disk->available())
            GTEST_SKIP() << disk->why().toStdString();
        AppPaths::setForTest(disk->folder());
    }

    void TearDown() override
    {
        AppPaths::setForTest(QString());
        disk.reset();
    }

    QTemporaryDir dir;
    std::unique_ptr<FullDisk> disk;
};

} // namespace

TEST_P(FullDiskTest, SettingsCredentialsAndUsageMarksKeepTheirOldFilesAndSayWhy)
{
    {
        IniFile ini(AppPaths::iniFile());
        ini.setValue(QStringLiteral("Settings"), QStringLiteral("Database"), QStringLiteral("/data/books.fdb"));
        ini.setValue(QStringLiteral("Settings"), QStringLiteral("embedded"), 1);
        ASSERT_TRUE(ini.save());
    }
    WriteConnFile(QStringLiteral("sysdba\\old"));
    const QByteArray oldIni = bytesOf(AppPaths::iniFile());
    const QByteArray oldConn = bytesOf(AppPaths::connFile());
    const QStringList files = disk->entries();
    ASSERT_EQ(files.size(), 2);

    // Some bytes still fit: each write gets part way before the disk is full.
    disk->fill(10);

    IniFile ini(AppPaths::iniFile());
    ini.setValue(QStringLiteral("Settings"), QStringLiteral("User"), QStringLiteral("clerk"));
    EXPECT_FALSE(ini.save());
    EXPECT_TRUE(ini.errorString().startsWith(AppPaths::iniFile() + QStringLiteral(": "))) << ini.errorString().toStdString();
    EXPECT_TRUE(ini.failureText().contains(ini.errorString()));
    EXPECT_EQ(bytesOf(AppPaths::iniFile()), oldIni);
    // The next start still knows its database.
    EXPECT_EQ(IniFile(AppPaths::iniFile()).readString(QStringLiteral("Settings"), QStringLiteral("Database")),
              QStringLiteral("/data/books.fdb"));

    try {
        WriteConnFile(QStringLiteral("sysdba\\new-password"));
        ADD_FAILURE() << "the credentials were written on a full disk";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(AppPaths::connFile())) << e.what();
    }
    EXPECT_EQ(bytesOf(AppPaths::connFile()), oldConn);
    EXPECT_EQ(ReadConnFile(), QStringLiteral("sysdba\\old"));

    EXPECT_FALSE(MarkReportedToday(QStringLiteral("accounting")));
    EXPECT_EQ(bytesOf(AppPaths::iniFile()), oldIni);

    // A file written in many pieces (an export) fails as a whole, and a
    // file of that name is kept.
    const QString csv = disk->path(QStringLiteral("ledger.csv"));
    {
        SafeFile file(csv);
        ASSERT_TRUE(file.open());
        bool all = true;
        for (int i = 0; i < 20000 && all; ++i)
            all = file.write(QByteArrayLiteral("1,2,3,4,5,6,7,8,9,10\n")) == 21;
        EXPECT_FALSE(all && file.commit());
        EXPECT_TRUE(file.errorString().startsWith(csv + QStringLiteral(": "))) << file.errorString().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(csv));
    EXPECT_EQ(disk->entries(), files) << "nothing half-written is left beside them";

    // With room again, every one of them is written whole.
    disk->makeRoom();
    EXPECT_TRUE(ini.save()) << ini.errorString().toStdString();
    EXPECT_EQ(IniFile(AppPaths::iniFile()).readString(QStringLiteral("Settings"), QStringLiteral("User")),
              QStringLiteral("clerk"));
    EXPECT_EQ(IniFile(AppPaths::iniFile()).readString(QStringLiteral("Settings"), QStringLiteral("Database")),
              QStringLiteral("/data/books.fdb"));
    WriteConnFile(QStringLiteral("sysdba\\new-password"));
    EXPECT_EQ(ReadConnFile(), QStringLiteral("sysdba\\new-password"));
    EXPECT_EQ(disk->entries(), files);
}

// The file written keeps the permissions of the one it replaces: settings
// that only their owner may read stay so.
TEST(SafeFileTest, AReplacedFileKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zelkaf.ini"));
    IniFile ini(path);
    ini.setValue(QStringLiteral("Settings"), QStringLiteral("User"), QStringLiteral("boss"));
    ASSERT_TRUE(ini.save());
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    ini.setValue(QStringLiteral("Settings"), QStringLiteral("User"), QStringLiteral("clerk"));
    ASSERT_TRUE(ini.save());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(IniFile(path).readString(QStringLiteral("Settings"), QStringLiteral("User")), QStringLiteral("clerk"));
}

// A write killed part way leaves its new file beside the target; the next
// write of that file that is replaced whole removes it, but not the new file
// of a write that is still going on, nor the new files of other files.
TEST(SafeFileTest, TheNextWriteRemovesWhatAKilledWriteLeftBeside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zelkaf.ini"));
    const auto put = [&dir](const QString& name, qint64 age) {
        const QString file = dir.filePath(name);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("cut short");
        f.close();
        const timeval times[2] = {{::time(nullptr) - age, 0}, {::time(nullptr) - age, 0}};
        EXPECT_EQ(::utimes(QFile::encodeName(file).constData(), times), 0);
    };
    put(QStringLiteral(".zelkaf.ini.9a8b7c.new"), 3600);
    put(QStringLiteral(".zelkaf.ini.1d2e.new"), 0);
    put(QStringLiteral(".zelkaf.conn.5f6a.new"), 3600);
    ASSERT_TRUE(SafeFile::writeWhole(path, "[Settings]\n"));
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, QStringList({QStringLiteral(".zelkaf.conn.5f6a.new"), QStringLiteral(".zelkaf.ini.1d2e.new"),
                                 QStringLiteral("zelkaf.ini")}));
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDiskTest, ::testing::ValuesIn(FullDisk::kinds()),
                         [](const ::testing::TestParamInfo<FullDisk::Kind>& info) {
                             return info.param == FullDisk::Kind::Tmpfs ? std::string("Tmpfs")
                                                                        : std::string("Injected");
                         });
