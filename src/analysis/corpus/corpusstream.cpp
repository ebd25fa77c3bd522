/*
 * Defines the settings a corpus is counted with and how two of them differ, the overflow-checked
 * sum of totals, and the order of corpus entries. Entries order by their keys as bytes; outside
 * phrase sections, entries with equal keys are then ordered by their text in UTF-16 code unit
 * order. For that order, compareUtf16 skips the bytes the two texts share and Utf16Units decodes
 * the rest into units one at a time, from the character of the first difference on. The collator
 * and UCA versions are read from ICU and shown as dotted text where two settings differ.
 */
#include "analysis/corpus/corpusstream.h"

#include "analysis/engine/listcollator.h"

#include <unicode/ucol.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <cstring>

namespace {

QString versionText(const std::array<std::uint8_t, 4>& version) {
    // Sized by ICU's own bound, so the dotted form always fits.
    char text[U_MAX_VERSION_STRING_LENGTH] = {};
    u_versionToString(version.data(), text);
    return QString::fromLatin1(text);
}

// Reads the UTF-16 code units of generalized UTF-8, one at a time.
class Utf16Units {
public:
    explicit Utf16Units(std::string_view bytes)
        : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}
    // False at the end.
    bool next(char16_t& unit) {
        // The low surrogate of the last character is handed out before anything more is read.
        if (low_) {
            unit = low_;
            low_ = 0;
            return true;
        }
        if (p_ == end_) return false;
        const auto b = static_cast<unsigned char>(*p_);
        auto at = [this](int i) { return char32_t(static_cast<unsigned char>(p_[i]) & 0x3F); };
        char32_t c;
        // The length of each character follows from its lead byte alone: below 0x80 one byte,
        // below 0xE0 two, below 0xF0 three, else four.
        if (b < 0x80) {
            c = b;
            p_ += 1;
        } else if (b < 0xE0) {
            c = (char32_t(b & 0x1F) << 6) | at(1);
            p_ += 2;
        } else if (b < 0xF0) {
            c = (char32_t(b & 0x0F) << 12) | (at(1) << 6) | at(2);
            p_ += 3;
        } else {
            c = (char32_t(b & 0x07) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
            p_ += 4;
        }
        if (c < 0x10000) {
            unit = char16_t(c);
        } else {
            // U+1F600 gives 0xF600 above 0x10000: its high unit is 0xD800 + 0x3D = 0xD83D and its
            // low unit 0xDC00 + 0x200 = 0xDE00.
            unit = char16_t(0xD800 + ((c - 0x10000) >> 10));
            low_ = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        return true;
    }

private:
    const char* p_;
    const char* end_;
    char16_t low_ = 0;
};

} // namespace

CorpusSettings CorpusSettings::of(const ListCollator& collator, const QString& wordCharacters,
                                  const std::string& pdfEngine) {
    CorpusSettings settings;
    settings.wordCharacters = wordCharacters;
    settings.collation = collator.localeName();
    UVersionInfo version;
    ucol_getVersion(collator.handle(), version);
    // ICU's versions are four bytes, copied into the settings' arrays.
    std::copy(version, version + 4, settings.collatorVersion.begin());
    ucol_getUCAVersion(collator.handle(), version);
    std::copy(version, version + 4, settings.ucaVersion.begin());
    settings.pdfEngine = pdfEngine;
    return settings;
}

CorpusSettings::Difference CorpusSettings::differenceFrom(const CorpusSettings& other) const {
    // The first difference found, in this fixed order, is the one reported; settings that match
    // give an empty Difference.
    if (wordCharacters != other.wordCharacters)
        return {QStringLiteral("word characters"), wordCharacters, other.wordCharacters};
    if (collation != other.collation)
        return {QStringLiteral("collation locale"), QString::fromStdString(collation),
                QString::fromStdString(other.collation)};
    if (collatorVersion != other.collatorVersion)
        return {QStringLiteral("collator version"), versionText(collatorVersion),
                versionText(other.collatorVersion)};
    if (ucaVersion != other.ucaVersion)
        return {QStringLiteral("UCA version"), versionText(ucaVersion),
                versionText(other.ucaVersion)};
    if (pdfEngine != other.pdfEngine)
        return {QStringLiteral("PDF engine"), QString::fromStdString(pdfEngine),
                QString::fromStdString(other.pdfEngine)};
    return {};
}

CorpusTotals& CorpusTotals::operator+=(const CorpusTotals& other) {
    // The sums go into a copy, so an overflow leaves this total untouched; every sum is checked
    // before the error is thrown.
    CorpusTotals sum = *this;
    bool over = __builtin_add_overflow(files, other.files, &sum.files) ||
                __builtin_add_overflow(fileSize, other.fileSize, &sum.fileSize);
    for (int s = 0; s < CorpusSections; ++s)
        over |= __builtin_add_overflow(counts[s], other.counts[s], &sum.counts[s]);
    if (over) throw CorpusError(QStringLiteral("The totals of the counts pass 2^64 - 1."));
    return *this = sum;
}

namespace CorpusOrder {

int compareKeys(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    // memcmp is only called with a length above zero; when one key is a prefix of the other, the
    // shorter comes first, so "ab" orders before "abc".
    if (n) {
        const int c = std::memcmp(a.data(), b.data(), n);
        if (c) return c < 0 ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int compareUtf16(std::string_view a, std::string_view b) {
    // Byte order is code point order, which is UTF-16 order but for
    // characters beyond the BMP against U+E000 to U+FFFF: from the first
    // difference on, the units decide.
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    if (i == n) return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    // Backs up to the lead byte of the character that holds the first difference: "é" (C3 A9)
    // against "è" (C3 A8) differ at a continuation byte, so both are decoded from C3.
    while (i > 0 && (static_cast<unsigned char>(a[i]) & 0xC0) == 0x80)
        --i;
    // U+FF01 (EF BC 81) comes before U+1F600 (F0 9F 98 80) by bytes, but its unit 0xFF01 comes
    // after the high surrogate 0xD83D, so the emoji comes first here.
    Utf16Units x(a.substr(i)), y(b.substr(i));
    for (;;) {
        char16_t u = 0, v = 0;
        const bool hasU = x.next(u), hasV = y.next(v);
        // Where one text ends first, it orders first.
        if (!hasU || !hasV) return hasU ? 1 : hasV ? -1 : 0;
        if (u != v) return u < v ? -1 : 1;
    }
}

int compare(CorpusSection section, const CorpusEntry& a, const CorpusEntry& b) {
    const int c = compareKeys(a.key, b.key);
    // In phrase sections the key alone decides, so entries with equal keys compare equal and are
    // summed as one; elsewhere their texts decide.
    if (c || isPhraseSection(section)) return c;
    return compareUtf16(a.text, b.text);
}

} // namespace CorpusOrder
