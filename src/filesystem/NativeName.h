#pragma once

#include <QByteArray>
#include <QString>

// Linux file names are bytes; inside the program they are UTF-16 item texts
// joined by backslashes. A byte that is not part of valid UTF-8, and a
// backslash byte (which would split an item path), travel as the lone
// surrogate U+DC00 + byte. Valid UTF-8 never decodes to a lone surrogate, so
// every name read from disk maps back to exactly the same bytes.
namespace NativeName {

QString Decode(const char* bytes, qsizetype size);
// Decodes into a buffer of at least `size` units; returns the units written.
qsizetype DecodeInto(const char* bytes, qsizetype size, char16_t* out);
inline QString Decode(const QByteArray& bytes) { return Decode(bytes.constData(), bytes.size()); }

// False when the text holds a lone surrogate that no name decodes to.
bool Encode(const QString& name, QByteArray* bytes);

// The form shown to people: an escaped backslash as "\", other escaped bytes
// as U+FFFD.
QString Display(const QString& text);

// True when the text names exactly one entry of a folder.
bool IsSingleName(const QString& name);

// The name with " (n)" before its last extension ("IMG_0001 (2).JPG"), or at
// its end when it has none; its stem gives way so that the native name fits
// in the 255 bytes that file systems allow.
QString Numbered(const QString& name, int n);

}  // namespace NativeName
