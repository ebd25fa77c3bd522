/*
 * Encodes the header of a partial result and compresses its sections. Fixed-width numbers are
 * written low byte first, and texts as a four-byte length followed by their bytes. encodeHeader
 * lays out the settings, the totals and, from version 2, the list of files. It then puts the
 * magic, the version and the length of the fields in front and, from version 2, appends the
 * eight-byte checksum. The reader re-encodes the header it parsed with encodeHeader to check that
 * checksum, so this layout and the reader's parsing must match field for field.
 */
#include "analysis/corpus/partialformat.h"

#include "text/wtf8.h"

#include <QCryptographicHash>

#include <zstd.h>

#include <new>

namespace {

// Writes the low `bytes` bytes of value, least significant first: 0x0102 in four bytes gives 02 01
// 00 00. Any higher bytes are dropped.
void appendFixed(QByteArray& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// A header text: a four-byte length, then the bytes themselves with no terminator.
void appendText(QByteArray& out, std::string_view text) {
    appendFixed(out, text.size(), 4);
    out.append(text.data(), qsizetype(text.size()));
}

} // namespace

namespace PartialFormat {

QByteArray encodeHeader(const CorpusHeader& header) {
    return encodeHeader(header, Version);
}

// The context is freed before any throw. The output is sized by ZSTD_compressBound, so one
// ZSTD_compress2 call holds the whole frame, and it is then shrunk to the frame's real size. Any
// zstd error is reported as std::bad_alloc.
QByteArray compressed(const QByteArray& sections, int level) {
    ZSTD_CCtx* context = ZSTD_createCCtx();
    if (!context) throw std::bad_alloc();
    ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, level);
    // The frame's checksum is what the reader's checkEnd makes zstd verify at the frame's end.
    ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
    QByteArray out(qsizetype(ZSTD_compressBound(std::size_t(sections.size()))), Qt::Uninitialized);
    const std::size_t n = ZSTD_compress2(context, out.data(), std::size_t(out.size()),
                                         sections.constData(), std::size_t(sections.size()));
    ZSTD_freeCCtx(context);
    if (ZSTD_isError(n)) throw std::bad_alloc();
    out.resize(qsizetype(n));
    return out;
}

QByteArray headerChecksum(const QByteArray& header) {
    return QCryptographicHash::hash(header, QCryptographicHash::Sha256).left(8);
}

// Field order: word characters converted by Wtf8::append, collation, four collator version bytes,
// four UCA version bytes, PDF engine, the file count and file size, then the six section counts.
// Version 2 adds the file count and, per file, path, read flag, error and four eight-byte figures.
QByteArray encodeHeader(const CorpusHeader& header, std::uint32_t version) {
    QByteArray fields;
    std::string wordCharacters;
    Wtf8::append(wordCharacters, header.settings.wordCharacters);
    appendText(fields, wordCharacters);
    appendText(fields, header.settings.collation);
    for (std::uint8_t b : header.settings.collatorVersion)
        fields.append(char(b));
    for (std::uint8_t b : header.settings.ucaVersion)
        fields.append(char(b));
    appendText(fields, header.settings.pdfEngine);
    appendFixed(fields, header.totals.files, 8);
    appendFixed(fields, header.totals.fileSize, 8);
    for (std::uint64_t count : header.totals.counts)
        appendFixed(fields, count, 8);
    if (version >= 2) {
        appendFixed(fields, header.files.size(), 8);
        for (const CorpusFile& file : header.files) {
            appendText(fields, file.path);
            fields.append(char(file.read ? 1 : 0));
            appendText(fields, file.error);
            for (std::uint64_t n : {file.fileSize, file.totalWords, file.uniqueWords, file.lines})
                appendFixed(fields, n, 8);
        }
    }

    QByteArray out(Magic, sizeof Magic);
    appendFixed(out, version, 4);
    // The length counts the fields only; the reader adds the eight magic bytes and these eight
    // bytes of version and length to get the header size.
    appendFixed(out, std::uint64_t(fields.size()), 4);
    out += fields;
    // The checksum covers every byte before it, magic included, and its eight bytes are not
    // counted in the field length.
    if (version >= 2) out += headerChecksum(out);
    return out;
}

} // namespace PartialFormat
