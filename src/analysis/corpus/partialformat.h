#pragma once

#include "analysis/corpus/corpusstream.h"

#include <QByteArray>

#include <cstdint>

// The file format of a partial result, described in docs/partial-format.md:
// a header, then the six sections of sorted entries, then an end mark.
namespace PartialFormat {

inline constexpr char Magic[8] = {'L', 'E', 'X', 'O', 'P', 'A', 'R', 'T'};
inline constexpr char EndMark[8] = {'L', 'E', 'X', 'O', '-', 'E', 'N', 'D'};
// Raised whenever the layout changes; partials of another version are
// refused, never guessed at. Versions 1 (uncompressed, unchecked) and 2
// (sort keys stored) are still read.
inline constexpr std::uint32_t Version = 3;
inline constexpr std::uint32_t OldestRead = 1;
// From this version on, entries carry no sort keys (the reader derives
// them) and phrases name their words from a list the partial builds up.
inline constexpr std::uint32_t KeysDerived = 3;

// The header's bytes from the magic on, in this format's version: from
// version 2, followed by its checksum.
QByteArray encodeHeader(const CorpusHeader& header);
// The same under another version number, for tests of refusals.
QByteArray encodeHeader(const CorpusHeader& header, std::uint32_t version);
// The eight bytes that check a header: the start of the SHA-256 of its
// bytes from the magic on.
QByteArray headerChecksum(const QByteArray& header);
// Sections and end mark as versions 2 and on store them: one zstd frame
// with its checksum.
QByteArray compressed(const QByteArray& sections, int level = 3);

// A variable-length number: seven bits a byte, low bits first, the top bit
// set on every byte but the last.
inline void appendNumber(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out += char(value | 0x80);
        value >>= 7;
    }
    out += char(value);
}

} // namespace PartialFormat
