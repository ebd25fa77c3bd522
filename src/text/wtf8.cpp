/*
 * Converts between UTF-16 and generalized UTF-8, in which an unpaired surrogate is kept as a
 * three-byte sequence of its own. On the way to bytes, append() and fromUtf16Bytes() join a high
 * surrogate and the low one after it into four bytes, and write every other unit as it stands. On
 * the way back, toQString() and appendUtf16() go through decodeOne(), which never reads past the
 * end, and emitUtf16(), which splits code points above U+FFFF back into pairs. One checker,
 * isValid(), backs both validity tests; they differ only in whether ED A0..BF, the surrogates, is
 * allowed. Runs of ASCII are skipped eight or sixteen bytes at a time.
 */
#include "text/wtf8.h"

#include <algorithm>
#include <cstring>

namespace {

// memcpy lets p be unaligned. The caller must make sure 8 bytes remain; the word is ASCII when no
// byte has its top bit set.
inline bool allAscii8(const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return (w & 0x8080808080808080ULL) == 0;
}

// Decodes one sequence of generalized UTF-8 starting at p (p < end) into a
// code point; unpaired surrogates come back as themselves.
inline char32_t decodeOne(const unsigned char*& p, const unsigned char* end) {
    // The lead byte alone picks the length: anything below 0xE0, a stray 0x80..0xBF included, is
    // read as a two-byte lead. A sequence cut by the end keeps the bits it has. For example, C3 A9
    // gives (0x03 << 6) | 0x29 = 0xE9.
    unsigned char b = *p++;
    if (b < 0x80) return b;
    if (b < 0xE0) {
        char32_t c = (b & 0x1F) << 6;
        if (p < end) c |= (*p++ & 0x3F);
        return c;
    }
    if (b < 0xF0) {
        char32_t c = (b & 0x0F) << 12;
        if (p < end) c |= (*p++ & 0x3F) << 6;
        if (p < end) c |= (*p++ & 0x3F);
        return c;
    }
    char32_t c = (b & 0x07) << 18;
    if (p < end) c |= (*p++ & 0x3F) << 12;
    if (p < end) c |= (*p++ & 0x3F) << 6;
    if (p < end) c |= (*p++ & 0x3F);
    return c;
}

// Example: U+1F600 less 0x10000 is 0xF600. The high unit is 0xD800 + (0xF600 >> 10) = 0xD83D, and
// the low unit is 0xDC00 + 0x200 = 0xDE00.
template <typename Out> inline void emitUtf16(Out& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(char16_t(c));
    } else {
        c -= 0x10000;
        out.push_back(char16_t(0xD800 + (c >> 10)));
        out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    }
}

} // namespace

namespace Wtf8 {

void append(std::string& out, QStringView text) {
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    // One byte for each unit is the least the text can take; more is reserved as it grows.
    out.reserve(out.size() + std::size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 &&
                   s[i + 1] < 0xE000) {
            // Only a high surrogate followed by a low one is joined. D83D DE00 gives 0x10000 +
            // (0x3D << 10) + 0x200 = 0x1F600, written F0 9F 98 80. A high surrogate at the end, or
            // before anything else, takes the three-byte branch.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            // Includes unpaired surrogates, kept as three bytes.
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
}

// All-ASCII input goes through fromLatin1() as it is. Otherwise the ASCII run already scanned is
// copied, the rest is decoded sequence by sequence, and the string is cut to what was written.
QString toQString(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    const auto* q = p;
    while (q < end && *q < 0x80)
        ++q;
    if (q == end) return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    // Sized at one unit per byte: a whole sequence gives no more units than it has bytes. Four
    // bytes give two units, and the other lengths give one.
    QString out(qsizetype(bytes.size()), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    char16_t* const start = d;
    // The prefix that the scan above found to be ASCII is copied unit for unit, with no decoding.
    for (; p < q; ++p)
        *d++ = *p;
    // Sink gives emitUtf16() a push_back() that writes through the reference to d, so the position
    // moves on in both places.
    struct Sink {
        char16_t*& d;
        void push_back(char16_t c) { *d++ = c; }
    } sink{d};
    while (p < end)
        emitUtf16(sink, decodeOne(p, end));
    out.truncate(d - start);
    return out;
}

void appendUtf16(std::u16string& out, std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    // One unit per byte is the most whole sequences can give; more are reserved as needed.
    out.reserve(out.size() + bytes.size());
    while (p < end) {
        if (*p < 0x80)
            out.push_back(*p++);
        else
            emitUtf16(out, decodeOne(p, end));
    }
}

std::uint64_t utf16Length(std::string_view bytes) {
    // Every byte that starts a sequence is one unit; four-byte sequences are
    // surrogate pairs and count twice. Counted in blocks small enough for
    // 32-bit sums, which the compiler turns into vector code.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::uint64_t units = 0;
    for (std::size_t at = 0; at < n;) {
        // Blocks of 2^20 bytes: each byte adds at most 2, so a block sums to at most 2^21, far
        // inside 32 bits.
        const std::size_t stop = std::min(n, at + (std::size_t(1) << 20));
        std::uint32_t block = 0;
        for (std::size_t i = at; i < stop; ++i)
            block += std::uint32_t((p[i] & 0xC0) != 0x80) + std::uint32_t(p[i] >= 0xF0);
        units += block;
        at = stop;
    }
    return units;
}

namespace {

// surrogates decides only whether ED may be followed by A0..BF. Every other rule holds in both
// modes.
bool isValid(std::string_view bytes, bool surrogates) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        // Two 8-byte loads test 16 bytes at once, but only when at least 16 remain, so neither
        // load runs past the end.
        if (end - p >= 16 && allAscii8(p) && allAscii8(p + 8)) {
            p += 16;
            continue;
        }
        unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        int need;
        // lo and hi bound the second byte only. They narrow it for the leads whose plain range
        // would let in overlong forms, surrogates or values above U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        // C0 and C1 could only start overlong forms, and F5..FF would go beyond U+10FFFF. Those,
        // and continuation bytes read as leads, fall through to the final else and fail.
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            // E0 needs at least A0, or the value would be below U+0800. ED capped at 9F keeps out
            // U+D800..U+DFFF unless surrogates are allowed.
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED && !surrogates)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            // F0 needs at least 90, so nothing below U+10000 slips in; F4 stops at 8F, so nothing
            // goes past U+10FFFF.
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        // The lead needs `need` bytes after it: a sequence cut short by the end of the text fails
        // here.
        if (end - p <= need) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (int k = 2; k <= need; ++k)
            if ((p[k] & 0xC0) != 0x80) return false;
        p += need + 1;
    }
    return true;
}

} // namespace

bool isValidUtf8(std::string_view bytes) {
    return isValid(bytes, false);
}

bool isValidGeneralized(std::string_view bytes) {
    return isValid(bytes, true);
}

// Straight from the bytes rather than through a QString: files can be large.
std::string fromUtf16Bytes(std::string_view bytes, std::endian byteOrder) {
    // Two passes over the same units: the first counts the output bytes exactly, and the second
    // writes into a string of that size.
    const bool bigEndian = byteOrder == std::endian::big;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // An odd last byte is left out by this division.
    const std::size_t units = bytes.size() / 2;
    const auto unit = [p, bigEndian](std::size_t i) -> char32_t {
        return bigEndian ? p[2 * i] << 8 | p[2 * i + 1] : p[2 * i + 1] << 8 | p[2 * i];
    };
    const auto isHigh = [](char32_t u) { return u >= 0xD800 && u < 0xDC00; };
    const auto isLow = [](char32_t u) { return u >= 0xDC00 && u < 0xE000; };

    // Four ASCII units at a time: the mask keeps every bit that makes a unit
    // non-ASCII, wherever the byte order puts it.
    const std::uint64_t nonAscii = bigEndian ? 0x80FF80FF80FF80FFULL : 0xFF80FF80FF80FF80ULL;
    // Needs four whole units left. The 8-byte load is used only on little-endian hosts, where the
    // masks' byte layout holds.
    const auto asciiRun = [p, units, nonAscii](std::size_t i) {
        if constexpr (std::endian::native != std::endian::little) return false;
        std::uint64_t w;
        if (units - i < 4) return false;
        std::memcpy(&w, p + 2 * i, 8);
        return (w & nonAscii) == 0;
    };

    // Sized exactly first, so that a large file is not copied while it grows.
    std::size_t size = 0;
    // Takes the same branches as the writing loop below, case for case, so size equals the bytes
    // written and the buffer is never outgrown.
    for (std::size_t i = 0; i < units; ++i) {
        if (asciiRun(i)) {
            size += 4;
            i += 3;
            continue;
        }
        const char32_t u = unit(i);
        if (u < 0x80) {
            size += 1;
        } else if (u < 0x800) {
            size += 2;
        } else if (isHigh(u) && i + 1 < units && isLow(unit(i + 1))) {
            size += 4;
            ++i;
        } else {
            size += 3;
        }
    }
    std::string out(size, '\0');
    char* d = out.data();
    // In each unit, the byte that holds the low eight bits is the ASCII character itself.
    const std::size_t low = bigEndian ? 1 : 0;
    for (std::size_t i = 0; i < units; ++i) {
        if (asciiRun(i)) {
            for (std::size_t k = 0; k < 4; ++k)
                d[k] = char(p[2 * (i + k) + low]);
            d += 4;
            i += 3;
            continue;
        }
        char32_t c = unit(i);
        if (c < 0x80) {
            *d++ = char(c);
        } else if (c < 0x800) {
            *d++ = char(0xC0 | (c >> 6));
            *d++ = char(0x80 | (c & 0x3F));
        } else if (isHigh(c) && i + 1 < units && isLow(unit(i + 1))) {
            // unit(++i) takes the low surrogate, so the loop's own ++i moves past the pair.
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(++i) - 0xDC00);
            *d++ = char(0xF0 | (c >> 18));
            *d++ = char(0x80 | ((c >> 12) & 0x3F));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
            *d++ = char(0x80 | (c & 0x3F));
        } else {
            *d++ = char(0xE0 | (c >> 12));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
            *d++ = char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace Wtf8
