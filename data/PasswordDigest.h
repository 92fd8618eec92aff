#pragma once

#include <QString>

// The stored form of an application user's password.
//
// New and changed passwords are stored as a salted, slow digest that names
// its own method and cost:
//
//     pbkdf2-sha256$<iterations>$<salt, base64>$<digest, base64>
//
// PBKDF2-HMAC-SHA256 over the UTF-8 bytes of the password, with 16 random
// bytes of salt per digest and a 32-byte result. A digest is checked with the
// iteration count it names, so that raising the cost later keeps older
// digests working.
//
// Databases of earlier versions hold the MD5 digest of the password (32
// lower-case hexadecimal digits); such a digest still matches, and the login
// replaces it by the new form.
namespace PasswordDigest {

// The cost of a new digest.
constexpr int Iterations = 200000;

// The width of Users.Password that a digest needs.
constexpr int StoredWidth = 128;

// A new digest with a fresh random salt. Throws std::runtime_error when the
// system cannot give random bytes or compute the digest.
QString make(const QString& Password);

// True when Stored is a digest of Password in either form. An empty, damaged
// or unknown form never matches.
bool matches(const QString& Stored, const QString& Password);

// True when Stored is in the current form at the current cost (nothing to
// renew).
bool isCurrent(const QString& Stored);

// The MD5 form of earlier versions: 32 lower-case hexadecimal digits.
QString legacy(const QString& Password);

} // namespace PasswordDigest
