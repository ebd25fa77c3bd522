/*
 * Reads a partial result through one 64 KiB buffer and checks each part against what a writer
 * produces. The constructor parses the header: magic, version range, settings and totals, then,
 * from version 2, the file list and the checksum. It then sets up zstd, moving bytes already
 * buffered into the compressed input. Every read goes through fill(), which refills buffer_ from
 * the file or from decompress(), and byte(), fixed(), number() and bytes() build on it.
 * beginSection() and next() must follow the section order; next() decodes each entry with
 * readStored (versions 1 and 2) or readDerived (version 3), checks it with checkEntry, and on the
 * last section's closing zero checks the end mark and that nothing follows.
 */
#include "analysis/corpus/partialreader.h"

#include "analysis/corpus/partialformat.h"
#include "analysis/engine/listcollator.h"
#include "text/fileerror.h"
#include "text/wtf8.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <cstring>
#include <new>

namespace {

// Each reader's buffer of file or decompressed bytes, kept to 64 KiB.
constexpr std::size_t BufferSize = 1 << 16;

} // namespace

PartialReader::PartialReader(const QString& path) : path_(path), file_(path), buffer_(BufferSize) {
    // Unbuffered, since the reader keeps its own buffers.
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw CorpusError(FileErrorText::text(
            FileError::system(FileError::Action::Open, path_, file_.errorString())));
    std::string magic;
    // A file shorter than the magic makes bytes() throw "damaged"; that is caught so the user is
    // told instead that the file is not a partial.
    try {
        bytes(sizeof PartialFormat::Magic, magic);
    } catch (const CorpusError&) {
        magic.clear();
    }
    if (magic != std::string_view(PartialFormat::Magic, sizeof PartialFormat::Magic))
        throw CorpusError(
            QStringLiteral("\"%1\" is not a partial result of lexometer-analyze.").arg(path_));
    version_ = std::uint32_t(fixed(4));
    if (version_ < PartialFormat::OldestRead || version_ > PartialFormat::Version)
        throw CorpusError(QStringLiteral("\"%1\" is a partial result of format version %2; "
                                         "this program reads versions %3 to %4.")
                              .arg(path_)
                              .arg(version_)
                              .arg(PartialFormat::OldestRead)
                              .arg(PartialFormat::Version));
    // fieldBytes bounds every text length read below, so a corrupt length cannot make the reader
    // allocate more than the header says it holds.
    const std::uint64_t fieldBytes = fixed(4);
    // Eight magic bytes, plus four for the version and four for this length, come before the
    // fields.
    headerSize_ = sizeof PartialFormat::Magic + 8 + fieldBytes;
    const auto readText = [&] { return text(fieldBytes); };
    header_.settings.wordCharacters = Wtf8::toQString(readText());
    header_.settings.collation = readText();
    for (std::uint8_t& b : header_.settings.collatorVersion)
        b = byte();
    for (std::uint8_t& b : header_.settings.ucaVersion)
        b = byte();
    header_.settings.pdfEngine = readText();
    header_.totals.files = fixed(8);
    header_.totals.fileSize = fixed(8);
    for (std::uint64_t& count : header_.totals.counts)
        count = fixed(8);
    // Version 1 has no file list, checksum or compression: its entries follow as the file's own
    // bytes, read through buffer_.
    if (version_ < 2) return;
    readFiles(fieldBytes);

    // The header as it was read, encoded again, must give the checksum that
    // follows it; then the sections come decompressed.
    std::string checksum;
    bytes(8, checksum);
    // Re-encoding checks the checksum and also that the fields parsed fill the stated length
    // exactly: with F field bytes, the encoding must be 16 + F + 8 bytes long.
    const QByteArray encoded = PartialFormat::encodeHeader(header_, version_);
    if (std::uint64_t(encoded.size()) != headerSize_ + 8 ||
        encoded.right(8) != QByteArray::fromStdString(checksum))
        throw CorpusError(
            QStringLiteral("\"%1\" is damaged: its header does not match its checksum.")
                .arg(path_));
    headerSize_ += 8;
    zstd_.reset(ZSTD_createDCtx());
    if (!zstd_) throw std::bad_alloc();
    // Bytes already in buffer_ past the header belong to the compressed stream. They move to raw_
    // so that decompress() starts with them, and buffer_ is emptied to take decompressed output.
    raw_.assign(buffer_.begin() + std::ptrdiff_t(at_), buffer_.begin() + std::ptrdiff_t(end_));
    // raw_ is kept at least zstd's recommended input size, which is how much each later readRaw()
    // asks for.
    raw_.resize(std::max(raw_.size(), ZSTD_DStreamInSize()));
    rawAt_ = 0;
    rawEnd_ = end_ - at_;
    at_ = end_ = 0;
    // Only version 3 derives keys while reading, so only then must this program's collator match
    // the partial's.
    if (version_ >= PartialFormat::KeysDerived) checkCollator();
}

PartialReader::~PartialReader() = default;

void PartialReader::checkCollator() {
    // Keys derived by another collator would order the entries otherwise.
    collator_ = ListCollator::forIcuLocale(header_.settings.collation);
    const CorpusSettings ours =
        CorpusSettings::of(*collator_, header_.settings.wordCharacters, header_.settings.pdfEngine);
    // Word characters and PDF engine are copied from the header, so only the fields
    // CorpusSettings::of takes from the collator can differ.
    if (ours == header_.settings) return;
    // Called on the header's settings, so d.ours is the partial's value and d.theirs this
    // program's, in the order the message names them.
    const CorpusSettings::Difference d = header_.settings.differenceFrom(ours);
    throw CorpusError(QStringLiteral("\"%1\" was counted with %2 \"%3\"; this program has \"%4\". "
                                     "Count its files again with this program.")
                          .arg(path_, d.what, d.ours, d.theirs));
}

void PartialReader::readFiles(std::uint64_t fieldBytes) {
    // Each file takes 41 bytes at least: no more files than bytes for them.
    const std::uint64_t n = fixed(8);
    // 41 bytes: a four-byte path length, one read flag, a four-byte error length and four
    // eight-byte figures. With 1000 field bytes at most 24 files can fit; a larger count is
    // damage, not a huge reserve.
    if (n > fieldBytes / 41) damaged();
    const auto readText = [&] { return text(fieldBytes); };
    std::uint64_t read = 0, fileSize = 0, words = 0, lines = 0;
    bool over = false;
    header_.files.reserve(std::size_t(n));
    for (std::uint64_t i = 0; i < n; ++i) {
        CorpusFile file;
        file.path = readText();
        file.read = byte() != 0;
        file.error = readText();
        file.fileSize = fixed(8);
        file.totalWords = fixed(8);
        file.uniqueWords = fixed(8);
        file.lines = fixed(8);
        // A writer's rules: the error text is valid, unique words never exceed total words, and a
        // file not read has no size, words or lines.
        if (!Wtf8::isValidGeneralized(file.error) || file.uniqueWords > file.totalWords ||
            (!file.read && (file.fileSize || file.totalWords || file.lines)))
            badFile(i, QStringLiteral("does not add up"));
        // Only files that were read count toward totals.files, while the figures of every file are
        // summed. An overflow is remembered and reported with the totals below.
        read += file.read;
        over |= __builtin_add_overflow(fileSize, file.fileSize, &fileSize) ||
                __builtin_add_overflow(words, file.totalWords, &words) ||
                __builtin_add_overflow(lines, file.lines, &lines);
        header_.files.push_back(std::move(file));
    }
    const CorpusTotals& totals = header_.totals;
    // An empty list is not checked against the totals.
    if (n > 0 && (over || read != totals.files || fileSize != totals.fileSize ||
                  words != totals.counts[int(CorpusSection::Words)] ||
                  lines != totals.counts[int(CorpusSection::Lines)]))
        throw CorpusError(
            QStringLiteral("\"%1\" is damaged: its files do not add up to its totals.").arg(path_));
}

// The index is shown counting from one, so index 0 reads as "file 1".
void PartialReader::badFile(std::uint64_t index, const QString& reason) {
    throw CorpusError(QStringLiteral("\"%1\" is damaged: file %2 of its list %3.")
                          .arg(path_)
                          .arg(index + 1)
                          .arg(reason));
}

void PartialReader::FreeContext::operator()(ZSTD_DCtx_s* context) const {
    ZSTD_freeDCtx(context);
}

std::string PartialReader::text(std::uint64_t fieldBytes) {
    const std::uint64_t n = fixed(4);
    // A text longer than all of the header's fields together cannot be real.
    if (n > fieldBytes) damaged();
    std::string out;
    bytes(std::size_t(n), out);
    return out;
}

// raw_ is refilled once its input is used up, and an end of file inside the frame is damage. The
// count returned may be zero while zstd takes input without giving output; fill() loops over that.
std::size_t PartialReader::decompress() {
    if (rawAt_ == rawEnd_ && !readRaw()) damaged();
    ZSTD_outBuffer out{buffer_.data(), buffer_.size(), 0};
    ZSTD_inBuffer in{raw_.data(), rawEnd_, rawAt_};
    const std::size_t left = ZSTD_decompressStream(zstd_.get(), &out, &in);
    rawAt_ = in.pos;
    if (ZSTD_isError(left)) {
        if (ZSTD_getErrorCode(left) == ZSTD_error_memory_allocation) throw std::bad_alloc();
        damaged();
    }
    // A zero return means the frame is complete and fully flushed.
    frameDone_ = left == 0;
    return out.pos;
}

// A read error throws; zero bytes read means the end of the file.
bool PartialReader::readRaw() {
    const qint64 n = file_.read(raw_.data(), qint64(raw_.size()));
    if (n < 0)
        throw CorpusError(FileErrorText::text(
            FileError::system(FileError::Action::Read, path_, file_.errorString())));
    rawAt_ = 0;
    rawEnd_ = std::size_t(n);
    return n > 0;
}

void PartialReader::goesOn() {
    throw CorpusError(QStringLiteral("\"%1\" is damaged: it goes on after its end.").arg(path_));
}

// Called after the end mark. Bytes left in buffer_, more decompressed output, compressed bytes
// left in raw_, or one more byte in the file all mean the partial goes on.
void PartialReader::checkEnd() {
    if (at_ < end_) goesOn();
    if (zstd_) {
        // The frame's end holds zstd's checksum of all the stream's bytes.
        while (!frameDone_)
            if (decompress() > 0) goesOn();
        if (rawAt_ < rawEnd_) goesOn();
    }
    char more;
    if (file_.read(&more, 1) != 0) goesOn();
}

namespace {

// Section names for messages; a number outside the six sections gives an empty string.
QString sectionName(int section) {
    switch (CorpusSection(section)) {
    case CorpusSection::Characters:
        return QStringLiteral("character");
    case CorpusSection::Words:
        return QStringLiteral("word");
    case CorpusSection::Lines:
        return QStringLiteral("line");
    case CorpusSection::Phrases2:
        return QStringLiteral("2-word phrase");
    case CorpusSection::Phrases3:
        return QStringLiteral("3-word phrase");
    case CorpusSection::Phrases4:
        return QStringLiteral("4-word phrase");
    }
    return {};
}

} // namespace

namespace {

// Whether a text is the words of a phrase of a section, joined by spaces.
bool isPhrase(std::string_view text, int section) {
    // k is 2, 3 or 4. For "a b" in Phrases2: the space at 1 ends word "a", from becomes 2, no
    // space follows, so "b" makes two words. "a  b", a leading space or a trailing space each give
    // an empty word and fail.
    const auto k = std::size_t(section - int(CorpusSection::Phrases2) + 2);
    std::size_t words = 0, from = 0;
    for (;;) {
        const std::size_t space = text.find(' ', from);
        const std::size_t end = space == std::string_view::npos ? text.size() : space;
        if (end == from) return false; // an empty word
        ++words;
        if (space == std::string_view::npos) break;
        from = space + 1;
    }
    return words == k;
}

} // namespace

void PartialReader::badEntry(const QString& reason) {
    // The item as far as it can be shown: its start, where it is text.
    QString item;
    // The text is shown only when it is valid, cut to 40 UTF-16 units followed by "...".
    if (!text_.empty() && Wtf8::isValidGeneralized(text_)) {
        item = Wtf8::toQString(text_);
        if (item.size() > 40) item = item.left(40) + QStringLiteral("...");
        item = QStringLiteral(" (\"%1\")").arg(item);
    }
    // entries_ counts from one, so it names the entry just read.
    throw CorpusError(QStringLiteral("\"%1\" is damaged: %2 %3 of its %4 section%5 %6.")
                          .arg(path_, isPhraseSection(CorpusSection(section_))
                                          ? QStringLiteral("phrase")
                                          : QStringLiteral("entry"))
                          .arg(entries_)
                          .arg(sectionName(section_), item, reason));
}

void PartialReader::checkEntry(const CorpusEntry& e) {
    const CorpusTotals& totals = header_.totals;
    // The start shared with the text before was checked with it.
    if (!textEndValid_) badEntry(QStringLiteral("is not UTF-8"));
    if (e.count == 0) badEntry(QStringLiteral("counts nothing"));
    // Each file an item occurs in counts it at least once, so its files can exceed neither its
    // count nor the corpus's files: a count of 3 in 5 files is refused.
    if (e.files == 0 || e.files > e.count || e.files > totals.files)
        badEntry(QStringLiteral("occurs in %1 files, counted %2 times in %3 files")
                     .arg(e.files)
                     .arg(e.count)
                     .arg(totals.files));
    if (isPhraseSection(CorpusSection(section_)) && !isPhrase(e.text, section_))
        badEntry(QStringLiteral("is not a phrase of its section's length"));
    // The first entry of a section has nothing before it. A zero order means the same item, or for
    // phrases the same class, came twice.
    if (entries_ > 1 && order_ >= 0) badEntry(QStringLiteral("is out of order or repeated"));
    // The running sum is checked against the header at each entry, so the entry that passes it is
    // named. checkSectionEnd then requires equality.
    if (__builtin_add_overflow(sectionSum_, e.count, &sectionSum_))
        badEntry(QStringLiteral("takes the section's count past 2^64 - 1"));
    if (sectionSum_ > totals.counts[std::size_t(section_)])
        badEntry(QStringLiteral("takes the section's count past the %1 its header gives")
                     .arg(totals.counts[std::size_t(section_)]));
}

void PartialReader::checkSectionEnd() {
    const std::uint64_t total = header_.totals.counts[std::size_t(section_)];
    if (sectionSum_ != total)
        throw CorpusError(
            QStringLiteral("\"%1\" is damaged: its %2 section counts %3, its header %4.")
                .arg(path_, sectionName(section_))
                .arg(sectionSum_)
                .arg(total));
}

void PartialReader::damaged() {
    throw CorpusError(QStringLiteral("\"%1\" is damaged or incomplete.").arg(path_));
}

// Refills only once buffer_ is used up. With zstd it loops until some output comes, and a finished
// frame before the end mark is damage. Otherwise it reads the file directly, where an end of file
// is damage, since every read here is of bytes the format requires.
void PartialReader::fill() {
    if (at_ < end_) return;
    if (zstd_) {
        for (;;) {
            if (frameDone_) damaged(); // the stream ended before the end mark
            if (const std::size_t n = decompress()) {
                at_ = 0;
                end_ = n;
                return;
            }
        }
    }
    const qint64 n = file_.read(buffer_.data(), qint64(buffer_.size()));
    if (n < 0)
        throw CorpusError(FileErrorText::text(
            FileError::system(FileError::Action::Read, path_, file_.errorString())));
    if (n == 0) damaged();
    at_ = 0;
    end_ = std::size_t(n);
}

std::uint8_t PartialReader::byte() {
    fill();
    return static_cast<std::uint8_t>(buffer_[at_++]);
}

// Decodes the form appendNumber writes: bytes 0x96 0x01 give 0x16 + (1 << 7) = 150. Ten bytes
// without a last byte (top bit clear) are damage.
std::uint64_t PartialReader::number() {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        const std::uint8_t b = byte();
        value |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80)) return value;
    }
    damaged();
}

// Low byte first, as appendFixed writes.
std::uint64_t PartialReader::fixed(int n) {
    std::uint64_t value = 0;
    for (int i = 0; i < n; ++i)
        value |= std::uint64_t(byte()) << (8 * i);
    return value;
}

void PartialReader::bytes(std::size_t n, std::string& out) {
    out.clear();
    appendBytes(n, out);
}

// Copies across refills, so n may exceed the buffer's size.
void PartialReader::appendBytes(std::size_t n, std::string& out) {
    while (n > 0) {
        fill();
        const std::size_t take = std::min(n, end_ - at_);
        out.append(buffer_.data() + at_, take);
        at_ += take;
        n -= take;
    }
}

void PartialReader::beginSection(CorpusSection section) {
    // Sections come in order; what is left of one is skipped.
    CorpusEntry skipped;
    // What is skipped is read through next(), so those entries are still checked and the section's
    // sum compared with the header.
    while (inSection_)
        next(skipped);
    // section_ starts at -1, so the first section must be Characters and each later one must
    // follow the one before.
    if (int(section) != section_ + 1)
        throw std::logic_error("partial result sections read out of order");
    section_ = int(section);
    inSection_ = true;
    // Cleared so that the first entry of a section has nothing to share.
    key_.clear();
    text_.clear();
    previousKey_.clear();
    entries_ = 0;
    sectionSum_ = 0;
}

bool PartialReader::next(CorpusEntry& entry) {
    if (!inSection_) return false;
    // A head of 0 ends the section; otherwise it is one more than the length shared with the entry
    // before (bytes of key or text, or words of a phrase).
    const std::uint64_t head = number();
    if (head == 0) {
        inSection_ = false;
        checkSectionEnd();
        // After the last section come the end mark and then nothing more.
        if (section_ == CorpusSections - 1) {
            std::string mark;
            bytes(sizeof PartialFormat::EndMark, mark);
            if (mark != std::string_view(PartialFormat::EndMark, sizeof PartialFormat::EndMark))
                damaged();
            checkEnd();
        }
        return false;
    }
    ++entries_;
    if (version_ < PartialFormat::KeysDerived)
        readStored(head);
    else
        readDerived(head);
    // Views into key_ and text_, valid until the next call changes them.
    entry.key = key_;
    entry.text = text_;
    entry.count = number();
    entry.files = number();
    // Versions 1 and 2 store two more numbers per phrase. Only the first, the file the form first
    // occurred in, counting from 0, is checked, and both are dropped.
    if (version_ < PartialFormat::KeysDerived && isPhraseSection(CorpusSection(section_))) {
        // Where the form first occurred: the order of the partials tells.
        const std::uint64_t firstFile = number();
        number();
        if (firstFile >= header_.totals.files)
            badEntry(QStringLiteral("first occurs in file %1 of %2")
                         .arg(firstFile + 1)
                         .arg(header_.totals.files));
    }
    checkEntry(entry);
    return true;
}

void PartialReader::readStored(std::uint64_t head) {
    // Each key and text shares a start with the one before.
    const std::uint64_t keyShared = head - 1;
    if (keyShared > key_.size()) damaged();
    const std::uint64_t keyRest = number();
    // A piece longer than 2^32 bytes is taken as damage rather than allocated.
    if (keyRest > (std::uint64_t(1) << 32)) damaged();
    // The order against the entry before shows where the two differ, past
    // the start they share: only the ends are compared, not whole copies.
    bytes(std::size_t(keyRest), rest_);
    // The shared starts are equal, so the tails order as the whole keys do. With "ab\0" before,
    // shared 1 and rest "c\0", "b\0" against "c\0" is below 0: in order.
    const int keyOrder =
        CorpusOrder::compareKeys(std::string_view(key_).substr(std::size_t(keyShared)), rest_);
    key_.resize(std::size_t(keyShared));
    key_ += rest_;
    const std::uint64_t textShared = number();
    if (textShared > text_.size()) damaged();
    const std::uint64_t textRest = number();
    if (textRest > (std::uint64_t(1) << 32)) damaged();
    // Back to the start of a character, so that the ends compare by their
    // UTF-16 code units as the whole texts would.
    std::size_t whole = std::size_t(textShared);
    // A shared length can fall inside a UTF-8 sequence. With "aé" (61 C3 A9) and shared 2, byte 2
    // is a continuation byte, so whole steps back to 1 and both tails begin at a character.
    while (whole > 0 && whole < text_.size() &&
           (static_cast<unsigned char>(text_[whole]) & 0xC0) == 0x80)
        --whole;
    previousEnd_.assign(text_, whole, std::string::npos);
    text_.resize(std::size_t(textShared));
    appendBytes(std::size_t(textRest), text_);
    const std::string_view newEnd = std::string_view(text_).substr(whole);
    // Only the new tail needs checking; the start before it was checked with the entry before.
    textEndValid_ = Wtf8::isValidGeneralized(newEnd);
    // Texts break key ties only outside phrase sections. Phrases of one class share a key and
    // compare equal, so a repeated key there counts as a repeat.
    order_ = keyOrder != 0 || isPhraseSection(CorpusSection(section_))
                 ? keyOrder
                 : CorpusOrder::compareUtf16(previousEnd_, newEnd);
    // Every sort key ends in a zero byte.
    if (key_.empty() || key_.back() != '\0') badEntry(QStringLiteral("has no sort key"));
}

void PartialReader::readDerived(std::uint64_t head) {
    // Unlike readStored, previousEnd_ takes the whole previous text, and text_ is rebuilt from its
    // start.
    previousEnd_.swap(text_); // the whole text before
    if (isPhraseSection(CorpusSection(section_))) {
        readPhraseWords(head);
    } else {
        const std::uint64_t shared = head - 1;
        if (shared > previousEnd_.size()) damaged();
        const std::uint64_t rest = number();
        if (rest > (std::uint64_t(1) << 32)) damaged();
        text_.assign(previousEnd_, 0, std::size_t(shared));
        appendBytes(std::size_t(rest), text_);
        textEndValid_ = Wtf8::isValidGeneralized(text_);
        if (!textEndValid_) badEntry(QStringLiteral("is not UTF-8"));
    }
    previousKey_.swap(key_);
    // The key is derived with this program's collator, which checkCollator matched to the
    // partial's; the previous key is kept for the order check.
    collator_->sortKeyUtf8(text_, key_, units_);
    order_ = CorpusOrder::compareKeys(previousKey_, key_);
    if (order_ == 0 && !isPhraseSection(CorpusSection(section_)))
        order_ = CorpusOrder::compareUtf16(previousEnd_, text_);
}

void PartialReader::readPhraseWords(std::uint64_t head) {
    const int k = section_ - int(CorpusSection::Phrases2) + 2;
    // The words shared with the phrase before, then each of the others by
    // its number in the list, or, where it is new to the list, as text.
    const std::uint64_t shared = head - 1;
    // A phrase shares fewer than its k words with the one before, and the first phrase of a
    // section shares none.
    if (shared >= std::uint64_t(k) || (entries_ == 1 && shared > 0)) damaged();
    // A bad word is named alone, not as part of the phrase before.
    const auto badWord = [this](const QString& reason) {
        text_.clear();
        badEntry(reason);
    };
    text_.clear();
    // Words below `shared` keep their indices in words_ from the phrase before.
    for (int w = 0; w < k; ++w) {
        if (w >= int(shared)) {
            const std::uint64_t n = number();
            // A number of 0 brings a new word: its size and bytes, added to phraseWords_ under the
            // next index. Any other n names listed word n - 1, so with three listed, 3 names the
            // third and 4 is refused.
            if (n == 0) {
                const std::uint64_t size = number();
                if (size == 0 || size > (std::uint64_t(1) << 32)) damaged();
                bytes(std::size_t(size), rest_);
                if (!Wtf8::isValidGeneralized(rest_)) badWord(QStringLiteral("is not UTF-8"));
                if (rest_.find(' ') != std::string::npos)
                    badWord(QStringLiteral("has a word with a space"));
                // phraseWords_ is not cleared between sections, so later sections can name words
                // listed in earlier ones.
                words_[w] = std::uint32_t(phraseWords_.count());
                phraseWords_.append(rest_);
            } else if (n > std::uint64_t(phraseWords_.count())) {
                badWord(QStringLiteral("names word %1 of the %2 listed")
                            .arg(n)
                            .arg(phraseWords_.count()));
            } else {
                words_[w] = std::uint32_t(n - 1);
            }
        }
        if (w) text_ += ' ';
        text_ += phraseWords_.view(qsizetype(words_[w]));
    }
    // Each word was checked when it entered the list, so the joined phrase needs no check of its
    // own.
    textEndValid_ = true;
}
