/*
 * Makes password digests and checks passwords against them. Making one draws a random salt, runs
 * PBKDF2 and joins method, count, salt and digest with "$"; checking takes count and salt out of
 * the stored text, computes the digest again and compares. A stored MD5 text is recognised by its
 * shape first and takes its own path. Whether a digest is current is judged from the stored text
 * alone, without the password.
 */
#include "PasswordDigest.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace PasswordDigest {

namespace {

const QString Method = QStringLiteral("pbkdf2-sha256");
constexpr int SaltBytes = 16;
// Part of the stored format: parse refuses any other length, so after a change here the PBKDF2
// digests already stored would no longer match.
constexpr int DigestBytes = 32;
// A stored count above this is refused rather than run: a damaged row must
// not make the login form spin for minutes.
constexpr int MaxIterations = 10000000;

QByteArray pbkdf2(const QByteArray& Password, const QByteArray& Salt, int Count)
{
    QByteArray out(DigestBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(Password.constData(), int(Password.size()),
                          reinterpret_cast<const unsigned char*>(Salt.constData()), int(Salt.size()), Count,
                          EVP_sha256(), int(out.size()), reinterpret_cast<unsigned char*>(out.data()))
        != 1)
        throw std::runtime_error("the password digest cannot be computed");
    return out;
}

// The sizes must agree first, because CRYPTO_memcmp reads the same number of bytes from both. Its
// running time does not depend on where they differ.
bool sameBytes(const QByteArray& A, const QByteArray& B)
{
    return A.size() == B.size() && CRYPTO_memcmp(A.constData(), B.constData(), size_t(A.size())) == 0;
}

// Cannot be confused with the newer form, which holds "$". Upper-case digits are refused, since
// legacy writes lower case.
bool isLegacy(const QString& Stored)
{
    if (Stored.size() != 32)
        return false;
    for (QChar c : Stored) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

struct Parsed {
    int iterations = 0;
    QByteArray salt;
    QByteArray digest;
};

// P may be partly filled when the result is false, so use it only after true.
bool parse(const QString& Stored, Parsed& P)
{
    const QStringList parts = Stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != Method)
        return false;
    bool ok = false;
    P.iterations = parts[1].toInt(&ok);
    if (!ok || P.iterations < 1 || P.iterations > MaxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto digest = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !digest || salt.decoded.isEmpty() || digest.decoded.size() != DigestBytes)
        return false;
    P.salt = salt.decoded;
    P.digest = digest.decoded;
    return true;
}

} // namespace

QString make(const QString& Password)
{
    QByteArray salt(SaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), int(salt.size())) != 1)
        throw std::runtime_error("no random bytes for the password digest");
    const QByteArray digest = pbkdf2(Password.toUtf8(), salt, Iterations);
    // Neither the method name nor base64 holds a "$", so parse gets exactly four parts back. The
    // lengths are 13 + 6 + 24 + 44 and three separators, 90 characters in all, within StoredWidth.
    return Method + QLatin1Char('$') + QString::number(Iterations) + QLatin1Char('$')
           + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(digest.toBase64());
}

bool matches(const QString& Stored, const QString& Password)
{
    if (isLegacy(Stored))
        return sameBytes(Stored.toLatin1(), legacy(Password).toLatin1());
    Parsed p;
    if (!parse(Stored, p))
        return false;
    try {
        return sameBytes(pbkdf2(Password.toUtf8(), p.salt, p.iterations), p.digest);
    } catch (const std::exception&) {
        return false;
    }
}

bool isCurrent(const QString& Stored)
{
    Parsed p;
    // A higher count or a longer salt than today's also passes; an MD5 digest fails in parse.
    return parse(Stored, p) && p.iterations >= Iterations && p.salt.size() >= SaltBytes;
}

QString legacy(const QString& Password)
{
    return QString::fromLatin1(QCryptographicHash::hash(Password.toUtf8(), QCryptographicHash::Md5).toHex());
}

} // namespace PasswordDigest
