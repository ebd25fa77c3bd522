#pragma once

#include "analysis/corpus/corpusstream.h"

#include <QString>

#include "analysis/engine/stringindex.h"
#include "analysis/engine/stringpool.h"

#include <array>
#include <memory>
#include <string>

class QFile;
struct ZSTD_CCtx_s;

// Writes a corpus stream as a partial result (docs/partial-format.md). A
// result the user asked for goes through a temporary file that replaces
// the target once complete; a run of the tool's own is written in place.
// A failed write throws CorpusError naming the file and the system's
// reason, and leaves no partial file.
class PartialWriter : public CorpusSink {
public:
    enum class Kind { Result, Run };
    explicit PartialWriter(const QString& path, Kind kind = Kind::Result);
    ~PartialWriter() override;

    void begin(const CorpusHeader& header) override;
    void beginSection(CorpusSection section) override;
    void add(const CorpusEntry& entry) override;
    void endSection(CorpusSection section) override;
    void finish() override;

    // Bytes written so far, and about as many as are waiting.
    std::uint64_t size() const { return written_ + buffer_.size(); }

private:
    // Compresses what waits in the buffer, all of it to the end of the
    // stream where `end` says so, and writes it out.
    void flush(bool end = false);
    void write(const char* data, std::size_t n);
    // A phrase as the numbers of its words, after those it shares with the
    // phrase before.
    void addPhraseWords(std::string_view phrase);
    [[noreturn]] void fail();
    struct FreeContext {
        void operator()(ZSTD_CCtx_s* context) const;
    };
    std::unique_ptr<ZSTD_CCtx_s, FreeContext> zstd_;
    std::string compressed_;

    QString path_;
    Kind kind_;
    bool direct_ = false;  // a device or a pipe, written in place
    bool created_ = false; // a run's file, removed when unfinished
    QByteArray target_;    // the file a result replaces, links resolved
    QByteArray part_;      // the result's part file until it replaces it
    int registration_ = 0; // of the part file, for removal on a signal
    std::unique_ptr<QFile> file_;
    std::string buffer_;
    std::uint64_t written_ = 0;
    int phraseLength_ = 0; // words in the section's phrases; 0 outside them
    std::string text_;     // the entry before, which the next shares a start with
    bool firstInSection_ = true;
    // The words phrases have named so far, numbered in the order they came.
    StringPool phraseWords_;
    StringIndex phraseWordIndex_{&phraseWords_, 1 << 12};
    std::array<std::uint32_t, 4> words_{}, previousWords_{};
    std::array<bool, 4> newWord_{};
};
