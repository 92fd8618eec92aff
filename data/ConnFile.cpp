/*
 * Keeps one login text on disk and hands it to a connection as user name and password. Writing
 * packs the text into a fixed-size block behind a length byte and mixes the block with a number
 * stream drawn from the build's key; reading runs the same stream over the block again and cuts
 * the text out by its length. Both ways must therefore use the same key and the same steps.
 */
#include "ConnFile.h"

#include "AppPaths.h"
#include "FbConnection.h"
#include "SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <random>
#include <stdexcept>

#ifndef ZELKAF_CONN_KEY
#error "ZELKAF_CONN_KEY must be set by the build"
#endif

namespace {

const QString ReadFailure = QStringLiteral("تعذرت قراءة ملف بيانات الدخول المحفوظة: %1");
const QString WriteFailure = QStringLiteral("تعذرت كتابة ملف بيانات الدخول المحفوظة: %1");

// The arithmetic is unsigned and wraps at 32 bits, so a key gives the same seed on every platform.
// "AB" gives (65 + 66) * 65 + 2 = 8517.
quint32 seedOf(const QByteArray& key)
{
    quint32 sum = 0;
    for (char c : key)
        sum += quint32(quint8(c));
    const quint32 first = key.isEmpty() ? 0u : quint32(quint8(key[0]));
    return sum * first + 2u;
}

// Applying this twice with one key restores the block, because XOR undoes itself. The standard
// fixes the output of mt19937, and the scaling is spelled out here (results 0 to 254), so files
// stay readable across standard libraries; changing either step makes existing files unreadable.
void scramble(const QByteArray& key, ConnBlock& block)
{
    std::mt19937 gen(seedOf(key));
    for (unsigned char& b : block)
        b ^= static_cast<unsigned char>((quint64(gen()) * 255u) >> 32);
}

} // namespace

QByteArray ConnKeyText()
{
    static_assert(sizeof(ZELKAF_CONN_KEY) == 17, "the credentials key must be 16 characters");
    return QByteArray(ZELKAF_CONN_KEY);
}

bool HasConnFile()
{
    return QFileInfo::exists(AppPaths::connFile());
}

void ScrambleConnText(const QByteArray& keyText, const QString& text, ConnBlock& block)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > 255)
        throw std::runtime_error("the saved credentials are longer than 255 bytes");
    block.fill(0);
    block[0] = static_cast<unsigned char>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), block.begin() + 1);
    scramble(keyText, block);
}

// Works in place, so the caller's block holds plain text afterwards. The length byte is capped by
// what was really read: with length 7 but only 5 bytes held, 4 bytes of text are returned, and
// with 0 bytes held the text is empty.
QString UnscrambleConnText(const QByteArray& keyText, ConnBlock& block, int bytesHeld)
{
    scramble(keyText, block);
    const int len = block[0];
    const int available = std::max(0, std::min(len, bytesHeld - 1));
    return QString::fromUtf8(reinterpret_cast<const char*>(block.data() + 1), available);
}

void WriteConnFile(const QString& text)
{
    ConnBlock block;
    ScrambleConnText(ConnKeyText(), text, block);
    // Written whole beside the file under a temporary name, then renamed
    // over it: a failure leaves the old file as it was. Only its owner may
    // read it; a link standing in its place is replaced, not followed.
    QString error;
    if (!SafeFile::writeWhole(AppPaths::connFile(),
                              QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size())),
                              &error, 0600, false))
        throw std::runtime_error(WriteFailure.arg(error).toStdString());
}

QString ReadConnFile()
{
    QFile f(AppPaths::connFile());
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(ReadFailure.arg(f.fileName()).toStdString());
    ConnBlock block;
    block.fill(0);
    const qint64 got = f.read(reinterpret_cast<char*>(block.data()), ConnBlockSize);
    if (got < 0)
        throw std::runtime_error(ReadFailure.arg(f.fileName()).toStdString());
    return UnscrambleConnText(ConnKeyText(), block, int(got));
}

void SplitConnText(const QString& text, QString& user, QString& password)
{
    const int slash = text.indexOf(QLatin1Char('\\'));
    if (slash < 0) {
        user.clear();
        password = text;
    } else {
        user = text.left(slash);
        password = text.mid(slash + 1);
    }
}

// The file is read and split before the connection is touched, so a read error leaves its old
// login in place.
bool LoadConnCredentials(FbConnection* connection)
{
    if (!HasConnFile())
        return false;
    QString user, password;
    SplitConnText(ReadConnFile(), user, password);
    connection->setUserName(user);
    connection->setPassword(password);
    return true;
}
