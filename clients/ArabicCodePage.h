#pragma once

#include <QByteArray>
#include <QString>

// Text in the Arabic code page of Windows (1256), the single-byte encoding of
// files written by older Arabic programs; bytes below 0x80 are ASCII.
QString FromArabicCodePage(const QByteArray& Bytes);
