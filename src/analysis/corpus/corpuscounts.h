#pragma once

#include "analysis/corpus/corpusstream.h"
#include "analysis/engine/textlines.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class ListCollator;
class PhraseCounter;

// The counts of a run of files, added up in memory: characters, words and
// lines by their exact text, phrase classes by the form each file first
// showed, each with its count and the number of files it occurs in.
// Nothing is sorted until the counts are handed over.
class CorpusCounts {
public:
    // Counts by the settings' word characters and collation. Without
    // phrases, only what the Overview shows is counted.
    explicit CorpusCounts(const CorpusSettings& settings, bool withPhrases = true);
    ~CorpusCounts();
    CorpusCounts(const CorpusCounts&) = delete;
    CorpusCounts& operator=(const CorpusCounts&) = delete;

    // Counts one file's lines, read as a single-file run reads them. A file
    // that cannot be counted (a limit of the engine, no memory for its own
    // tables) throws before anything is added. A throw while its counts are
    // added leaves the counts unusable: broken() says so.
    //
    // A short file is kept and counted with the short files after it in one
    // pass, which costs what their text costs rather than a pass each; a
    // failure of that pass leaves the counts broken.
    void addText(const TextLines& lines, const std::string& path = {});
    // A file named but not counted, listed with the reason, in its place
    // among the others.
    void addUnread(const std::string& path, const std::string& error);
    // Files shorter than this (bytes) are counted in batches. Batches of
    // longer files save little time (their phrases are mostly their own)
    // and take much memory.
    static constexpr std::size_t BatchFileBytes = std::size_t(1) << 20;
    // Files from this long on (bytes) are counted on every core, their
    // words cut from the phrase words; shorter ones have their words
    // scanned beside the phrase count, which is quicker where the text is
    // too short to be cut in pieces.
    static constexpr std::size_t DefaultCutWordsBytes = std::size_t(16) << 20;
    void setCutWordsBytes(std::size_t bytes) { cutWordsBytes_ = bytes; }
    // A batch is counted once it holds this many bytes (0: no batches);
    // more than the default gains nothing.
    static constexpr std::size_t BatchBytesMost = std::size_t(32) << 20;
    void setBatchBytes(std::size_t bytes) { batchBytes_ = bytes; }
    bool broken() const { return broken_; }

    std::uint64_t files() const;
    // About how much memory the counts take.
    std::size_t memoryBytes() const;

    // Hands the counts over as a source in table order and starts afresh.
    // Each section is sorted when the source reaches it and freed when it
    // moves on.
    std::unique_ptr<CorpusSource> takeSorted();

private:
    struct Counts;
    class Sorted;
    // What the counts need of a file beyond its lines.
    struct FileShape {
        bool trailingBreak;
        qint64 textLength;
    };
    // Counts the files of `lines`, which begin at `starts` (empty: one
    // file); false, with nothing added, where their phrases can only be
    // counted file by file.
    bool countFiles(const TextLines& lines, const std::vector<qsizetype>& starts,
                    const std::vector<FileShape>& shapes, std::vector<CorpusFile>* figures);
    void flushBatch();
    // The run's phrase word of each of the counted file's words.
    std::vector<std::uint32_t> runWords();
    void addPhrases(int words, std::uint32_t file, const std::vector<std::uint32_t>& runWord);
    CorpusSettings settings_;
    bool withPhrases_;
    std::size_t batchBytes_ = BatchBytesMost;
    std::size_t cutWordsBytes_ = DefaultCutWordsBytes;
    TextLines batch_;
    std::vector<qsizetype> batchStarts_;
    std::vector<FileShape> batchShapes_;
    // The files named since the batch began, read or not, in order.
    std::vector<CorpusFile> batchFiles_;
    bool broken_ = false;
    std::unique_ptr<Counts> counts_;
    // Set up once for all files: the phrase counter's on its thread, the
    // word count's on the caller's.
    std::unique_ptr<ListCollator> phraseCollator_;
    std::unique_ptr<ListCollator> collator_;
    std::unique_ptr<PhraseCounter> phraseCounter_;
};
