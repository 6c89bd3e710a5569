/*
 * Converts file names between raw bytes and UTF-16 without loss, and tests, shows and numbers such
 * names. DecodeInto asks ValidSequence at each non-ASCII position and turns what it refuses into
 * escapes one byte at a time; Decode wraps it with an allocation. Encode reverses this, and
 * IsEscapedByte gives Encode, Display and IsSingleName the same notion of an escape. Numbered uses
 * Encode to measure its candidates. The functions keep no state between calls.
 */
#include "filesystem/NativeName.h"

namespace NativeName {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool IsEscapedByte(char16_t c)
{
    // Of the ASCII bytes only the backslash has an escape, so U+DC41 stands for no byte and Encode
    // refuses it.
    return c == kEscapeBase + '\\' || (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF);
}

// Length of the valid UTF-8 sequence at p, or 0 when it is not one.
int ValidSequence(const unsigned char* p, const unsigned char* end, char32_t* cp)
{
    const unsigned char b = p[0];
    int len;
    char32_t value;
    char32_t min;
    // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 upwards would pass U+10FFFF, so no
    // range takes them.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2, value = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, value = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, value = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop, which would otherwise read past the end of a name cut off inside a
    // character.
    if (end - p < len)
        return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        value = (value << 6) | (p[i] & 0x3F);
    }
    // Overlong forms and encoded surrogates must fail here to keep the mapping reversible: ED B2
    // 80 would give U+DC80, which Encode writes as the single byte 80.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *cp = value;
    return len;
}

}  // namespace

qsizetype DecodeInto(const char* bytes, qsizetype size, char16_t* out)
{
    char16_t* const start = out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const auto* end = p + size;
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            *out++ = b == '\\' ? char16_t(kEscapeBase + b) : char16_t(b);
            ++p;
            continue;
        }
        char32_t cp = 0;
        if (const int len = ValidSequence(p, end, &cp)) {
            if (QChar::requiresSurrogates(cp)) {
                *out++ = QChar::highSurrogate(cp);
                *out++ = QChar::lowSurrogate(cp);
            } else {
                *out++ = char16_t(cp);
            }
            p += len;
        } else {
            *out++ = char16_t(kEscapeBase + b);
            // Only one byte is skipped, since the next may start a valid character: E2 41 becomes
            // U+DCE2 and "A".
            ++p;
        }
    }
    return out - start;
}

QString Decode(const char* bytes, qsizetype size)
{
    if (size <= 0)
        return QString();
    // A name never takes more UTF-16 units than it has bytes, so one
    // allocation holds it.
    QString result(size, Qt::Uninitialized);
    result.truncate(DecodeInto(bytes, size, reinterpret_cast<char16_t*>(result.data())));
    return result;
}

bool Encode(const QString& name, QByteArray* bytes)
{
    // At most three bytes for each UTF-16 unit; the buffer is cut to size at
    // the end and keeps its capacity for the next name.
    const qsizetype n = name.size();
    // A surrogate pair takes four bytes for two units, so three per unit covers it too.
    bytes->resize(3 * n);
    char* out = bytes->data();
    char* const start = out;
    const char16_t* s = reinterpret_cast<const char16_t*>(name.constData());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            *out++ = char(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            // Pairs are matched before escapes because a low half can look like one: U+1F480 is
            // D83D DC80, and must give F0 9F 92 80, not a bare 80.
            const char32_t cp = QChar::surrogateToUcs4(c, s[i + 1]);
            ++i;
            *out++ = char(0xF0 | (cp >> 18));
            *out++ = char(0x80 | ((cp >> 12) & 0x3F));
            *out++ = char(0x80 | ((cp >> 6) & 0x3F));
            *out++ = char(0x80 | (cp & 0x3F));
        } else if (IsEscapedByte(c)) {
            *out++ = char(c - kEscapeBase);
        } else if (QChar::isSurrogate(c)) {
            bytes->clear();
            return false;
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    bytes->truncate(out - start);
    return true;
}

QString Display(const QString& text)
{
    // Different bytes become the same U+FFFD, so the result cannot serve as a name again.
    QString result = text;
    for (QChar& c : result) {
        if (c.unicode() == kEscapeBase + '\\')
            c = QLatin1Char('\\');
        else if (IsEscapedByte(c.unicode()))
            c = QChar(QChar::ReplacementCharacter);
    }
    return result;
}

bool IsSingleName(const QString& name)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(name.constData());
    const qsizetype n = name.size();
    if (n == 0 || (s[0] == '.' && (n == 1 || (n == 2 && s[1] == '.'))))
        return false;  // empty, "." or ".."
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        // A plain backslash would split the item path; the escaped one, U+DC5C, passes.
        if (c == '/' || c == '\\' || c == 0)
            return false;
        // Only what Encode takes: a surrogate pair, or a lone one that
        // stands for a byte.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1]))
            ++i;
        else if (QChar::isSurrogate(c) && !IsEscapedByte(c))
            return false;
    }
    return true;
}

QString Numbered(const QString& name, int n)
{
    // Counted in encoded bytes, not UTF-16 units.
    constexpr qsizetype kMaxBytes = 255;
    qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)  // none, or only the leading dot of a hidden name
        dot = name.size();
    QString stem = name.left(dot);
    const QString tail = QStringLiteral(" (%1)").arg(n) + name.mid(dot);
    QByteArray bytes;
    for (;;) {
        const QString candidate = stem + tail;
        // An empty stem ends the loop even if the tail alone is too long, and a name that Encode
        // refuses comes back uncut.
        if (stem.isEmpty() || !Encode(candidate, &bytes) || bytes.size() <= kMaxBytes)
            return candidate;
        // A character at a time, a surrogate pair whole.
        qsizetype cut = stem.size() - 1;
        if (cut > 0 && stem.at(cut).isLowSurrogate() && stem.at(cut - 1).isHighSurrogate())
            --cut;
        stem.truncate(cut);
    }
}

}  // namespace NativeName
