#pragma once

#include <QByteArray>
#include <QString>
#include <array>

class FbConnection;

// The saved-credentials file beside the executable (".conn"): the database
// user name and password, joined by one backslash, in a scrambled block of
// 4097 bytes. This is obfuscation, not encryption: anyone with the program
// can read it back. The file is readable and writable by its owner only.

constexpr int ConnBlockSize = 4097;
using ConnBlock = std::array<unsigned char, ConnBlockSize>;

// The key text of this build (16 printable ASCII characters, a build setting).
QByteArray ConnKeyText();

bool HasConnFile();
// Throws std::runtime_error when the file cannot be written or the text does
// not fit the block's length byte (more than 255 bytes).
void WriteConnFile(const QString& text);
// Throws std::runtime_error when the file cannot be read.
QString ReadConnFile();
void ScrambleConnText(const QByteArray& keyText, const QString& text, ConnBlock& block);
QString UnscrambleConnText(const QByteArray& keyText, ConnBlock& block, int bytesHeld = ConnBlockSize);
// Sets the connection's user name and password from the file; false (and the
// connection untouched) when there is no file.
bool LoadConnCredentials(FbConnection* connection);
// "user\password" split at the first backslash; no backslash: empty user.
void SplitConnText(const QString& text, QString& user, QString& password);
