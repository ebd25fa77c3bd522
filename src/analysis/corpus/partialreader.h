#pragma once

#include "analysis/corpus/corpusstream.h"
#include "analysis/engine/stringpool.h"

#include <QFile>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class ListCollator;
struct ZSTD_DCtx_s;

// Reads a partial result (docs/partial-format.md) as a corpus stream,
// through a small buffer, so that many can be read side by side. A file
// that is not a partial, is of another format version, or ends early throws
// CorpusError naming it; so does one whose entries are not what a writer
// writes (out of order or repeated, not UTF-8, counts out of range, sums
// that disagree with the header or pass 64 bits, bytes after the end),
// naming the first bad entry, once it is read.
class PartialReader : public CorpusSource {
public:
    explicit PartialReader(const QString& path);
    ~PartialReader() override;

    const QString& path() const { return path_; }
    std::uint32_t formatVersion() const { return version_; }
    // The bytes of the header, magic included.
    std::uint64_t headerSize() const { return headerSize_; }

    const CorpusHeader& header() const override { return header_; }
    void beginSection(CorpusSection section) override;
    bool next(CorpusEntry& entry) override;
    bool readsAhead() const override { return true; }

private:
    [[noreturn]] void damaged();
    [[noreturn]] void goesOn();
    // The list of files of version 2, checked against the totals.
    void readFiles(std::uint64_t fieldBytes);
    [[noreturn]] void badFile(std::uint64_t index, const QString& reason);
    // Past the end mark: nothing may follow, in the stream or the file.
    void checkEnd();
    // Reads more of the file into the raw buffer; false at its end.
    bool readRaw();
    // Decompresses what comes next into the buffer; the bytes it gave,
    // which may be none where zstd took input without output yet.
    std::size_t decompress();
    // A header text: its length, then its bytes, no longer than the header.
    std::string text(std::uint64_t fieldBytes);
    // Refuses the entry just read, for the reason given.
    [[noreturn]] void badEntry(const QString& reason);
    void checkEntry(const CorpusEntry& entry);
    // An entry's key and text as versions 1 and 2 store them.
    void readStored(std::uint64_t head);
    // An entry's text as later versions store it, its key derived.
    void readDerived(std::uint64_t head);
    void readPhraseWords(std::uint64_t head);
    // Where the collator of this program would order entries otherwise.
    void checkCollator();
    void checkSectionEnd();
    void fill();
    std::uint8_t byte();
    std::uint64_t number();
    std::uint64_t fixed(int bytes);
    void bytes(std::size_t n, std::string& out);
    void appendBytes(std::size_t n, std::string& out);

    QString path_;
    QFile file_;
    // What the reader takes bytes from: the file's own bytes for the header
    // and a partial of version 1, the decompressed stream after it.
    std::vector<char> buffer_;
    std::size_t at_ = 0, end_ = 0;
    struct FreeContext {
        void operator()(ZSTD_DCtx_s* context) const;
    };
    std::unique_ptr<ZSTD_DCtx_s, FreeContext> zstd_; // from version 2
    std::vector<char> raw_;
    std::size_t rawAt_ = 0, rawEnd_ = 0;
    bool frameDone_ = false;
    std::uint32_t version_ = 0;
    std::uint64_t headerSize_ = 0;
    CorpusHeader header_;
    int section_ = -1;
    bool inSection_ = false;
    std::string key_, text_;
    std::string rest_, previousEnd_;
    // From version 3: the collator that derives the keys, the words that
    // phrases name, and those of the phrase before.
    std::unique_ptr<ListCollator> collator_;
    std::string previousKey_;
    std::u16string units_;
    StringPool phraseWords_;
    std::uint32_t words_[4] = {};
    int order_ = 0; // of the entry before against the one just read: below 0 in order
    bool textEndValid_ = true;
    std::uint64_t entries_ = 0;    // read in this section
    std::uint64_t sectionSum_ = 0; // of their counts
};
