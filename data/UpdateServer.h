#pragma once

#include <QByteArray>
#include <QString>

// The maker's update server and the trust in what it sends.
//
// The server's host is a build setting (ZELKAF_UPDATE_HOST, "host" or
// "host:port", reached over plain HTTP); a build without one offers no
// update. Because plain HTTP proves nothing, every release archive is signed:
// beside the archive <name> the server keeps <name>.sig, the 64-byte Ed25519
// signature of the archive's bytes, made with the maker's private key. The
// matching public key is a build setting too (ZELKAF_UPDATE_PUBLIC_KEY, the
// 32-byte raw key in 64 hexadecimal digits); a build without one offers no
// update either, since nothing it downloaded could be trusted.

// Host and public key are both set.
bool UpdatesConfigured();

// "http://<host>/zelkaf/<FileName>"; empty when the build names no host.
QString UpdateServerURL(const QString& FileName);

// The name of the detached signature of an archive.
QString SignatureFileName(const QString& ArchiveName);

// True when Signature is a valid Ed25519 signature of Data under the
// configured public key. False otherwise, with Error saying why (no key, a
// signature of the wrong size, a signature that does not match).
bool VerifyReleaseSignature(const QByteArray& Data, const QByteArray& Signature, QString& Error);

// Tests point the update at a local server ("127.0.0.1:port") and a key of
// their own (32 raw bytes); the reset puts the build settings back.
void SetUpdateServerForTest(const QString& Host, const QByteArray& PublicKey);
void ResetUpdateServerForTest();
