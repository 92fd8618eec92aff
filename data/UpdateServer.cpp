/*
 * Builds the addresses of update files and decides whether downloaded bytes are the release they
 * claim to be. Host and key come from one pair of accessors, which read either the build settings
 * or the test override held in file-level variables. ReadReleaseManifest does not look at the
 * signature, so a caller has to pass the same bytes through VerifyReleaseSignature first. The
 * manifest it fills then judges the archive through Matches.
 */
#include "UpdateServer.h"

#include <QCryptographicHash>
#include <QList>

#include <openssl/evp.h>

#include <memory>

#ifndef ZELKAF_UPDATE_HOST
#define ZELKAF_UPDATE_HOST ""
#endif
#ifndef ZELKAF_UPDATE_PUBLIC_KEY
#define ZELKAF_UPDATE_PUBLIC_KEY ""
#endif

namespace {

const QString UpdatePath = QStringLiteral("/zelkaf/");
constexpr int PublicKeySize = 32;
constexpr int SignatureSize = 64;

// A flag of its own, not a test for empty values, so that a test can also set an empty host or key
// and see a build without updates.
bool g_overridden = false;
QString g_host;
QByteArray g_key;

QString host()
{
    // Trimmed for both sources, so a host of blanks alone counts as none.
    return (g_overridden ? g_host : QString::fromUtf8(ZELKAF_UPDATE_HOST)).trimmed();
}

// The raw public key; empty when the setting is empty or malformed.
QByteArray publicKey()
{
    // The override holds raw bytes, the build setting hexadecimal text; only the latter is
    // decoded.
    if (g_overridden)
        return g_key.size() == PublicKeySize ? g_key : QByteArray();
    const QByteArray hex = QByteArray(ZELKAF_UPDATE_PUBLIC_KEY).trimmed();
    const QByteArray key = QByteArray::fromHex(hex);
    // fromHex skips characters that are not hexadecimal, so the sizes alone prove too little: 63
    // digits and one stray character still decode to 32 bytes. Encoding the key back and comparing
    // catches that.
    if (hex.size() != 2 * PublicKeySize || key.size() != PublicKeySize
        || key.toHex() != hex.toLower())
        return QByteArray();
    return key;
}

struct PKeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

} // namespace

bool UpdatesConfigured()
{
    return !host().isEmpty() && !publicKey().isEmpty();
}

QString UpdateServerURL(const QString& FileName)
{
    const QString h = host();
    if (h.isEmpty())
        return QString();
    return QStringLiteral("http://") + h + UpdatePath + FileName;
}

QString SignatureFileName(const QString& FileName)
{
    return FileName + QStringLiteral(".sig");
}

bool VerifyReleaseSignature(const QByteArray& Data, const QByteArray& Signature, QString& Error)
{
    const QByteArray key = publicKey();
    if (key.isEmpty()) {
        Error = QStringLiteral("لا يوجد مفتاح للتحقق من التوقيع");
        return false;
    }
    if (Signature.size() != SignatureSize) {
        Error = QStringLiteral("حجم التوقيع %1 بايت بدلاً من %2").arg(Signature.size()).arg(SignatureSize);
        return false;
    }
    std::unique_ptr<EVP_PKEY, PKeyFree> pkey(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.constData()), size_t(key.size())));
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // The digest argument stays null because Ed25519 does its own hashing; for the same reason the
    // data goes in whole, in one call, not in pieces.
    if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
        Error = QStringLiteral("تعذر تهيئة التحقق من التوقيع");
        return false;
    }
    const int verified = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(Signature.constData()),
                                          size_t(Signature.size()),
                                          reinterpret_cast<const unsigned char*>(Data.constData()),
                                          size_t(Data.size()));
    // A mismatch gives 0 and other failures may give a negative value, so only 1 counts as
    // verified.
    if (verified != 1) {
        Error = QStringLiteral("التوقيع لا يطابق الملف");
        return false;
    }
    return true;
}

bool ReleaseManifest::Matches(const QByteArray& Data) const
{
    // IsValid comes first so that a manifest never filled matches nothing, and the size is
    // compared before the costlier hash.
    return IsValid() && Data.size() == Size
           && QCryptographicHash::hash(Data, QCryptographicHash::Sha256) == Sha256;
}

bool ReadReleaseManifest(const QByteArray& Text, const QString& ArchiveName, qint64 MinSize,
                         ReleaseManifest& Manifest, QString& Error)
{
    ReleaseManifest m;
    bool haveName = false, haveSize = false, haveHash = false;
    const QList<QByteArray> lines = Text.split('\n');
    // Starts after the version line; a text of one line skips the loop and fails below as
    // incomplete.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype eq = line.indexOf('=');
        // A line without "=" is a key with an empty value, so a bare "size" is reported as an
        // invalid size, not ignored.
        const QByteArray key = eq < 0 ? line : line.left(eq).trimmed().toLower();
        const QByteArray value = eq < 0 ? QByteArray() : line.mid(eq + 1).trimmed();
        bool* seen = key == "name" ? &haveName : key == "size" ? &haveSize : key == "sha256" ? &haveHash : nullptr;
        if (!seen)
            continue;   // fields of later releases
        if (*seen) {
            Error = QStringLiteral("الحقل %1 مكرر في معلومات التحديث").arg(QString::fromLatin1(key));
            return false;
        }
        *seen = true;
        if (key == "name") {
            m.Name = QString::fromUtf8(value);
        } else if (key == "size") {
            bool ok = false;
            m.Size = value.toLongLong(&ok);
            if (!ok || m.Size <= 0) {
                Error = QStringLiteral("حجم النسخة في معلومات التحديث غير صالح: ") + QString::fromUtf8(value);
                return false;
            }
        } else {
            m.Sha256 = QByteArray::fromHex(value);
            if (value.size() != 64 || m.Sha256.size() != 32 || m.Sha256.toHex() != value.toLower()) {
                Error = QStringLiteral("بصمة النسخة في معلومات التحديث غير صالحة");
                return false;
            }
        }
    }
    if (!haveName || !haveSize || !haveHash) {
        Error = QStringLiteral("معلومات التحديث ناقصة: لابد من name و size و sha256");
        return false;
    }
    if (m.Name != ArchiveName) {
        Error = QStringLiteral("معلومات التحديث تخص ملفاً آخر: ") + m.Name;
        return false;
    }
    // The bound itself is refused: with MinSize 1000, a size of 1000 fails and 1001 passes.
    if (m.Size <= MinSize) {
        Error = QStringLiteral("حجم النسخة في معلومات التحديث غير صالح: ") + QString::number(m.Size);
        return false;
    }
    // Assigned only here, so a failed read leaves the caller's manifest as it was.
    Manifest = m;
    return true;
}

void SetUpdateServerForTest(const QString& Host, const QByteArray& PublicKey)
{
    g_overridden = true;
    g_host = Host;
    g_key = PublicKey;
}

void ResetUpdateServerForTest()
{
    g_overridden = false;
    g_host.clear();
    g_key.clear();
}
