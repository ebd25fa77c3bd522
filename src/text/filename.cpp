/*
 * Turns file names from bytes into QString and back without loss, so that names which are not
 * UTF-8 still open. fromBytes decodes valid UTF-8 and keeps every other byte as one UTF-16 unit in
 * a range valid text never yields. toBytes, through rawByteAt, undoes exactly that, and
 * openForReading and fileSize hand those bytes straight to open and stat.
 */
#include "text/filename.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A byte that does not decode becomes RawBase plus the byte. ASCII always decodes, so only 0x80 to
// 0xFF land here, as U+DC80 to U+DCFF.
constexpr char16_t RawBase = 0xDC00;

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at s[i], or 0.
int sequenceLength(const unsigned char* s, qsizetype i, qsizetype n, char32_t* code) {
    const unsigned char c = s[i];
    if (c < 0x80) {
        *code = c;
        return 1;
    }
    int length;
    char32_t value, lowest;
    // C0 and C1 could only start overlong two-byte forms, and lead bytes past F4 would pass
    // U+10FFFF, so neither starts a sequence.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2, value = c & 0x1F, lowest = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3, value = c & 0x0F, lowest = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4, value = c & 0x07, lowest = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name is not decoded, so each of its bytes is kept raw.
    if (i + length > n) return 0;
    for (int k = 1; k < length; ++k) {
        if (!isContinuation(s[i + k])) return 0;
        value = value << 6 | (s[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *code = value;
    return length;
}

} // namespace

namespace FileName {

QString fromBytes(QByteArrayView bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    QString name;
    name.reserve(n);
    for (qsizetype i = 0; i < n;) {
        char32_t code = 0;
        const int length = sequenceLength(s, i, n, &code);
        // A lone 0xE9 becomes U+DCE9. Only that byte is consumed, and decoding retries at the next
        // one.
        if (length == 0) {
            name += QChar(char16_t(RawBase + s[i]));
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            name += QChar(QChar::highSurrogate(code));
            name += QChar(QChar::lowSurrogate(code));
        } else {
            name += QChar(char16_t(code));
        }
        i += length;
    }
    return name;
}

int rawByteAt(QStringView name, qsizetype at) {
    const char16_t c = name[at].unicode();
    if (c < RawBase + 0x80 || c > RawBase + 0xFF) return -1;
    // A low surrogate right after a high one is the second half of a real pair from a four-byte
    // sequence. It stands for a character, not a kept byte.
    if (at > 0 && QChar::isHighSurrogate(name[at - 1].unicode())) return -1;
    return c - RawBase;
}

bool hasRawBytes(QStringView name) {
    for (qsizetype i = 0; i < name.size(); ++i)
        if (rawByteAt(name, i) >= 0) return true;
    return false;
}

QByteArray toBytes(QStringView name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        // A kept byte goes back out as itself, so fromBytes then toBytes returns the original
        // bytes.
        if (const int raw = rawByteAt(name, i); raw >= 0) {
            bytes += char(raw);
            continue;
        }
        char32_t code = name[i].unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < name.size() &&
            QChar::isLowSurrogate(name[i + 1].unicode())) {
            code = QChar::surrogateToUcs4(char16_t(code), name[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(code)) {
            // Another lone surrogate names no file; U+FFFD as Qt writes it.
            code = 0xFFFD;
        }
        if (code < 0x80) {
            bytes += char(code);
        } else if (code < 0x800) {
            bytes += char(0xC0 | code >> 6);
            bytes += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            bytes += char(0xE0 | code >> 12);
            bytes += char(0x80 | (code >> 6 & 0x3F));
            bytes += char(0x80 | (code & 0x3F));
        } else {
            bytes += char(0xF0 | code >> 18);
            bytes += char(0x80 | (code >> 12 & 0x3F));
            bytes += char(0x80 | (code >> 6 & 0x3F));
            bytes += char(0x80 | (code & 0x3F));
        }
    }
    return bytes;
}

bool openForReading(QFile& file, const QString& name, QString* reason) {
    // The exact bytes are opened. O_CLOEXEC keeps the descriptor out of any child process.
    const int fd = ::open(toBytes(name).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (reason) *reason = qt_error_string(errno);
        return false;
    }
    // open() takes a folder for reading; only read() would fail on it.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        if (reason) *reason = qt_error_string(EISDIR);
        ::close(fd);
        return false;
    }
    // On success QFile owns the descriptor and closes it. On failure it is closed here.
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        if (reason) *reason = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

qint64 fileSize(const QString& name) {
    struct stat info {};
    // -1 for a missing path or a folder. loadFile clamps this to 0.
    if (::stat(toBytes(name).constData(), &info) != 0 || S_ISDIR(info.st_mode)) return -1;
    return qint64(info.st_size);
}

} // namespace FileName
