#pragma once

#include <QByteArray>
#include <QString>

// The maker's update server and the trust in what it sends.
//
// The server's host is a build setting (ZELKAF_UPDATE_HOST, "host" or
// "host:port", reached over plain HTTP); a build without one offers no
// update. Because plain HTTP proves nothing, the version file is a signed
// manifest of the release: its first line is the newest "minor.build" of the
// major version, and the lines after it name the archive, its size and its
// SHA-256 digest:
//
//     1.27
//     name=Zelkaf-Linux64-4.zip
//     size=52345678
//     sha256=<64 hexadecimal digits>
//
// Beside the version file <name> the server keeps <name>.sig, the 64-byte
// Ed25519 signature of the version file's bytes, made with the maker's
// private key. The matching public key is a build setting too
// (ZELKAF_UPDATE_PUBLIC_KEY, the 32-byte raw key in 64 hexadecimal digits); a
// build without one offers no update either, since nothing it downloaded
// could be trusted. An archive is kept only when its size and digest are the
// manifest's.

// What the manifest says of the archive.
struct ReleaseManifest
{
    QString Name;
    qint64 Size = 0;
    QByteArray Sha256;   // raw, 32 bytes

    bool IsValid() const { return !Name.isEmpty() && Size > 0 && Sha256.size() == 32; }
    // Data has the manifest's size and digest.
    bool Matches(const QByteArray& Data) const;
};

// Reads the lines after the first of a version file. False, with Error, when
// a field is missing, repeated or malformed, when the archive is not
// ArchiveName, or when its size is not above MinSize.
bool ReadReleaseManifest(const QByteArray& Text, const QString& ArchiveName, qint64 MinSize,
                         ReleaseManifest& Manifest, QString& Error);

// Host and public key are both set.
bool UpdatesConfigured();

// "http://<host>/zelkaf/<FileName>"; empty when the build names no host.
QString UpdateServerURL(const QString& FileName);

// The name of the detached signature of a file of the server.
QString SignatureFileName(const QString& FileName);

// True when Signature is a valid Ed25519 signature of Data under the
// configured public key. False otherwise, with Error saying why (no key, a
// signature of the wrong size, a signature that does not match).
bool VerifyReleaseSignature(const QByteArray& Data, const QByteArray& Signature, QString& Error);

// Tests point the update at a local server ("127.0.0.1:port") and a key of
// their own (32 raw bytes); the reset puts the build settings back.
void SetUpdateServerForTest(const QString& Host, const QByteArray& PublicKey);
void ResetUpdateServerForTest();
