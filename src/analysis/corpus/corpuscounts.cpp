/*
 * Adds up the characters, words, lines and two- to four-word phrases of many files in memory, then
 * hands them over as a source that sorts one section at a time. addText either counts a large file
 * at once through countFiles or queues a short one in a batch that flushBatch counts in one pass,
 * falling back to file by file when the phrase counter cannot tell the batch's files apart.
 * countFiles runs an AnalysisRun, with the phrase counter on a side thread, then merges its
 * results into the shared Counts; a throw during that merge sets broken_, after which addText
 * refuses. takeSorted flushes the batch and moves Counts into Sorted, which builds collation sort
 * keys per section, sorts them by a 16-byte prefix, and folds phrase forms sharing a key into one
 * entry.
 */
#include "analysis/corpus/corpuscounts.h"

#include "analysis/engine/analysisrun.h"
#include "analysis/engine/listcollator.h"
#include "analysis/engine/phrasecounter.h"
#include "analysis/engine/stringindex.h"
#include "analysis/engine/stringpool.h"
#include "analysis/engine/textlines.h"
#include "text/sidethread.h"
#include "text/wtf8.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

// Index bytes of n strings: the index doubles past 70 % full; its slots
// shrink from 16 to 8 bytes past two million.
std::size_t indexBytes(std::size_t n) {
    // Worked example: n = 12 gives 120 > 112, so capacity becomes 32; 120 <= 224 stops there, and
    // the result is 32 * 16 = 512 bytes.
    std::size_t capacity = 16;
    while (n * 10 > capacity * 7)
        capacity *= 2;
    // The slot size drops to 8 bytes only once capacity passes 2^21.
    return capacity * (capacity > (std::size_t(1) << 21) ? 8 : 16);
}

std::size_t poolBytes(const StringPool& pool) {
    const std::size_t bytes = pool.allBytes().size();
    // An estimate: the text bytes, a quarter more of them, and four bytes for each string plus
    // one; 1000 bytes in 10 strings give 1000 + 250 + 44 = 1294.
    return bytes + bytes / 4 + 4 * std::size_t(pool.count() + 1);
}

// Characters, words or lines by their exact text, with their counts.
struct Tally {
    StringPool texts;
    StringIndex index{&texts, 1 << 10};
    std::vector<std::uint64_t> counts;
    std::vector<std::uint32_t> files;
    std::vector<std::uint32_t> lastFile; // lines: the file (from 1) that last counted one

    std::size_t size() const { return counts.size(); }

    // The id of the text, added with zero counts when new.
    std::uint32_t intern(const StringIndex::Key& key, bool lines) {
        // A new text gets the next id, equal to the current number of counts, so that test spots
        // it and keeps counts, files and lastFile indexed by pool id.
        const std::uint32_t id = index.intern(key);
        if (id == counts.size()) {
            counts.push_back(0);
            files.push_back(0);
            // Only the line tally passes true, so lastFile stays empty for words and characters.
            if (lines) lastFile.push_back(0);
        }
        return id;
    }

    std::size_t memoryBytes() const {
        // Capacities rather than sizes are summed, so reserved but unused room is counted too.
        return poolBytes(texts) + indexBytes(size()) + counts.capacity() * sizeof(std::uint64_t) +
               (files.capacity() + lastFile.capacity()) * sizeof(std::uint32_t);
    }
};

// The phrases of one length, each by the words of the form a file first
// showed it in. Words are ids into the run's phrase words, so that a phrase
// is a few numbers compared in place, its count beside them.
struct PhraseTally {
    struct Slot {
        std::uint32_t words[4];
        std::uint32_t files; // 0: an empty slot
        std::uint32_t firstFile;
        std::uint32_t firstWord;
        std::uint64_t count;
    };

    explicit PhraseTally(int length) : k(length) {}

    int k;
    // The table starts at 1024 slots and only ever doubles, so its size stays a power of two; the
    // masks in reserve, prefetch and add rely on that.
    std::vector<Slot> entries = std::vector<Slot>(1024, Slot{});
    std::size_t used = 0;

    // Only the first k ids are mixed in, so the unused trailing words of a slot never affect where
    // it lands.
    std::uint64_t hash(const std::uint32_t* words) const {
        std::uint64_t h = 0x2545F4914F6CDD1DULL;
        for (int t = 0; t < k; ++t)
            h = (h ^ words[t]) * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 32;
        h *= 0xD6E8FEB86659FD93ULL;
        h ^= h >> 29;
        return h;
    }

    // Room for this many more phrases without growing on the way.
    void reserve(std::size_t more) {
        std::size_t capacity = entries.size();
        // Worked example: 1024 slots, 700 used and 100 more give 8000 > 7168, so the table doubles
        // to 2048; 8000 <= 14336 stops there.
        while ((used + more) * 10 > capacity * 7)
            capacity *= 2;
        if (capacity == entries.size()) return;
        std::vector<Slot> bigger(capacity, Slot{});
        const std::size_t mask = capacity - 1;
        // Each entry is placed again by its hash under the new mask; no equality check is needed
        // because the old entries are already distinct.
        for (const Slot& s : entries) {
            if (!s.files) continue;
            std::size_t i = std::size_t(hash(s.words)) & mask;
            while (bigger[i].files)
                i = (i + 1) & mask;
            bigger[i] = s;
        }
        entries.swap(bigger);
    }

    void prefetch(std::uint64_t h) const {
        // Uses the same index as add's first probe, so the slot it will read first is already on
        // its way into the cache.
        __builtin_prefetch(&entries[std::size_t(h) & (entries.size() - 1)]);
    }

    // The phrase's count in `files` files, the first of them `file`.
    void add(const std::uint32_t* words, std::uint64_t h, std::uint64_t count, std::uint32_t file,
             std::uint32_t firstWord, std::uint32_t files) {
        const std::size_t mask = entries.size() - 1;
        // Linear probing with no growth check: the loop only ends because reserve was called
        // beforehand for at least this many new phrases, which leaves empty slots.
        for (std::size_t i = std::size_t(h) & mask;; i = (i + 1) & mask) {
            Slot& s = entries[i];
            if (!s.files) {
                std::memcpy(s.words, words, sizeof(std::uint32_t) * std::size_t(k));
                s.files = files;
                s.firstFile = file;
                s.firstWord = firstWord;
                s.count = count;
                ++used;
                return;
            }
            // The same k words: files and count add up, while firstFile and firstWord stay those
            // of the first add.
            if (std::memcmp(s.words, words, sizeof(std::uint32_t) * std::size_t(k)) == 0) {
                s.files += files;
                s.count += count;
                return;
            }
        }
    }

    // Moves the phrases to the front, in no particular order.
    void compact() {
        // After compact the slots no longer sit at their hash positions and the size need not be a
        // power of two, so add and reserve must not follow it.
        std::size_t to = 0;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].files) entries[to++] = entries[i];
        entries.resize(to);
    }

    std::size_t memoryBytes() const { return entries.capacity() * sizeof(Slot); }
};

// Sort keys of many texts, which text() writes out, and with keepTexts the
// texts too; a long list shares them out with a second thread and its own
// copy of the collator.
class SortKeys {
public:
    using Text = std::function<void(std::size_t i, std::string& out)>;

    SortKeys(const ListCollator& collator, std::size_t n, const Text& text, bool keepTexts) {
        // Lists of 65536 or more are split in half; for n = 100000 the side thread fills ids 50000
        // to 99999 while this thread fills 0 to 49999.
        middle_ = n >= 65536 ? n / 2 : n;
        if (middle_ < n) {
            // The side thread works on its own clone, so neither thread uses the other's collator.
            const std::unique_ptr<ListCollator> copy = collator.clone();
            SideThread half([&] {
                fill(*copy, text, middle_, n, second_, keepTexts ? &secondTexts_ : nullptr);
            });
            fill(collator, text, 0, middle_, first_, keepTexts ? &firstTexts_ : nullptr);
            // Joined before the constructor returns, so both pools are complete before key() or
            // text() can be called.
            half.join();
        } else {
            fill(collator, text, 0, n, first_, keepTexts ? &firstTexts_ : nullptr);
        }
    }
    std::string_view key(std::size_t i) const {
        // Ids below middle_ index the first pool; the rest are shifted down into the second.
        return i < middle_ ? first_.view(qsizetype(i)) : second_.view(qsizetype(i - middle_));
    }
    // Only meaningful when keepTexts was true; otherwise both text pools stay empty.
    std::string_view text(std::size_t i) const {
        return i < middle_ ? firstTexts_.view(qsizetype(i))
                           : secondTexts_.view(qsizetype(i - middle_));
    }

private:
    static void fill(const ListCollator& collator, const Text& text, std::size_t from,
                     std::size_t to, StringPool& out, StringPool* texts) {
        // The buffers are reused from one text to the next, so each text costs no new allocation
        // once they have grown.
        std::string bytes, key;
        std::u16string units;
        for (std::size_t i = from; i < to; ++i) {
            bytes.clear();
            text(i, bytes);
            collator.sortKeyUtf8(bytes, key, units);
            out.append(key);
            if (texts) texts->append(bytes);
        }
    }

    std::size_t middle_ = 0;
    StringPool first_, second_;
    StringPool firstTexts_, secondTexts_;
};

// The first sixteen bytes of a key, big-endian and zero padded, so that
// most comparisons during the sort stay within the array.
struct SortItem {
    std::uint64_t high, low;
    std::uint32_t id;
};

// Reads eight bytes from `from`, padding past the key's end with zeros; for key "ab" at 0 this
// gives 0x6162000000000000, so comparing the numbers orders keys as their first bytes would.
std::uint64_t bigEndian(std::string_view key, std::size_t from) {
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < 8; ++k)
        v = v << 8 | (from + k < key.size() ? static_cast<unsigned char>(key[from + k]) : 0u);
    return v;
}

template <typename Less> void sortSideBySide(std::vector<SortItem>& items, Less less) {
    // Lists under 65536 items are sorted on this thread alone.
    if (items.size() < 65536) {
        std::sort(items.begin(), items.end(), less);
        return;
    }
    const auto middle = items.begin() + std::ptrdiff_t(items.size() / 2);
    // Each half is sorted on its own thread and the two sorted halves are merged into one order.
    SideThread half([&] { std::sort(middle, items.end(), less); });
    std::sort(items.begin(), middle, less);
    half.join();
    std::inplace_merge(items.begin(), middle, items.end(), less);
}

} // namespace

struct CorpusCounts::Counts {
    // One slot for each UTF-16 code unit, indexed by the unit itself.
    std::vector<std::uint64_t> characterCounts = std::vector<std::uint64_t>(0x10000, 0);
    std::vector<std::uint32_t> characterFiles = std::vector<std::uint32_t>(0x10000, 0);
    std::unique_ptr<Tally> words = std::make_unique<Tally>();
    std::unique_ptr<Tally> lines = std::make_unique<Tally>();
    // The words of the phrases, by their exact text.
    StringPool phraseWords;
    StringIndex phraseWordIndex{&phraseWords, 1 << 12};
    std::vector<CorpusFile> files; // in corpus order, read or not
    // The tally for k words sits at index k - 2.
    std::unique_ptr<PhraseTally> phrases[3] = {std::make_unique<PhraseTally>(2),
                                               std::make_unique<PhraseTally>(3),
                                               std::make_unique<PhraseTally>(4)};
    CorpusTotals totals;

    // Writes the k words of a slot separated by single spaces; this form is both the text shown
    // and what the sort key is made from.
    void appendForm(const PhraseTally::Slot& slot, int k, std::string& out) const {
        for (int t = 0; t < k; ++t) {
            if (t) out += ' ';
            out += phraseWords.view(qsizetype(slot.words[t]));
        }
    }
};

// The counts in table order, one section at a time.
class CorpusCounts::Sorted : public CorpusSource {
public:
    Sorted(std::unique_ptr<Counts> counts, const CorpusSettings& settings)
        : counts_(std::move(counts)), collator_(ListCollator::forIcuLocale(settings.collation)) {
        header_.settings = settings;
        header_.totals = counts_->totals;
        // The file list moves into the header, leaving the counts without it.
        header_.files = std::move(counts_->files);
    }

    const CorpusHeader& header() const override { return header_; }

    void beginSection(CorpusSection section) override {
        // The previous section's keys, order and tally are freed before the next is built, so only
        // one section's sort data is held at a time.
        release();
        section_ = section;
        switch (section) {
        case CorpusSection::Characters: {
            // Characters are counted by code unit; here they become texts.
            characters_ = std::make_unique<Tally>();
            // Pool ids here follow the order of appends, which matches the counts and files pushed
            // beside them; the index is never used for this tally.
            for (std::uint32_t unit = 0; unit < 0x10000; ++unit) {
                if (!counts_->characterCounts[unit]) continue;
                const char16_t c = char16_t(unit);
                std::string text;
                Wtf8::append(text, QStringView(&c, 1));
                characters_->texts.append(text);
                characters_->counts.push_back(counts_->characterCounts[unit]);
                characters_->files.push_back(counts_->characterFiles[unit]);
            }
            // The per-unit arrays are freed once turned into texts, so the characters can be
            // listed only once.
            counts_->characterCounts = decltype(counts_->characterCounts)();
            counts_->characterFiles = decltype(counts_->characterFiles)();
            tally_ = characters_.get();
            break;
        }
        case CorpusSection::Words:
            tally_ = counts_->words.get();
            break;
        case CorpusSection::Lines:
            tally_ = counts_->lines.get();
            break;
        default:
            // Any other section is taken as a phrase section, Phrases2 onward mapping to two,
            // three and four words.
            phrases_ = counts_->phrases[int(section) - int(CorpusSection::Phrases2)].get();
            // Compacting leaves only filled slots, so the ids sorted below are their positions
            // after the move.
            phrases_->compact();
            break;
        }
        // Nothing is interned any more once a section is being listed, so the index can go.
        if (tally_) tally_->index.release(); // not needed any more
        sort();
    }

    bool next(CorpusEntry& entry) override {
        if (at_ >= order_.size()) return false;
        // Ids come from the sorted order, each naming a slot or pool entry of the current section.
        const std::uint32_t id = order_[at_++].id;
        entry.key = keys_->key(id);
        if (phrases_) {
            const PhraseTally::Slot& slot = phrases_->entries[id];
            entry.text = keys_->text(id);
            entry.count = slot.count;
            entry.files = slot.files;
            // The other forms of the class follow, seen later: they add
            // their counts to the first.
            while (at_ < order_.size() && keys_->key(order_[at_].id) == entry.key) {
                const PhraseTally::Slot& other = phrases_->entries[order_[at_++].id];
                entry.count += other.count;
                entry.files += other.files;
            }
        } else {
            // For tallies the id is the pool id, so text, count and files are read directly.
            entry.text = tally_->texts.view(id);
            entry.count = tally_->counts[id];
            entry.files = tally_->files[id];
        }
        return true;
    }

private:
    void sort() {
        // For phrases n is the count after compact; for tallies it is the number of distinct
        // texts.
        const std::size_t n = phrases_ ? phrases_->entries.size() : tally_->size();
        if (phrases_) {
            const PhraseTally& p = *phrases_;
            keys_ = std::make_unique<SortKeys>(
                *collator_, n,
                [&](std::size_t i, std::string& out) {
                    // Phrase keys come from the space-joined form, and the texts are kept so that
                    // next() can return that form.
                    counts_->appendForm(p.entries[i], p.k, out);
                },
                true);
        } else {
            const Tally& t = *tally_;
            keys_ = std::make_unique<SortKeys>(
                *collator_, n,
                [&](std::size_t i, std::string& out) { out += t.texts.view(qsizetype(i)); }, false);
        }
        order_.resize(n);
        // Each item holds the key's first sixteen bytes split into two numbers, plus its id.
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::string_view key = keys_->key(i);
            order_[i] = SortItem{bigEndian(key, 0), bigEndian(key, 8), i};
        }
        const SortKeys& keys = *keys_;
        const Tally* t = tally_;
        const PhraseTally* p = phrases_;
        sortSideBySide(order_, [&](const SortItem& a, const SortItem& b) {
            // Most pairs are decided by these two numbers without reading the keys.
            if (a.high != b.high) return a.high < b.high;
            if (a.low != b.low) return a.low < b.low;
            const std::string_view x = keys.key(a.id), y = keys.key(b.id);
            // When both keys fit in sixteen bytes, equal prefixes are treated as equal keys; only
            // a longer key needs the full comparison.
            if (x.size() > 16 || y.size() > 16) {
                const int c = CorpusOrder::compareKeys(x, y);
                if (c) return c < 0;
            }
            // Equal keys: items by their code units, the forms of a phrase
            // class by where they were first seen.
            if (p) {
                // Phrase forms with the same key are ordered by first file, then first word, so
                // next() reports the earliest form's text and adds the rest to it.
                const PhraseTally::Slot &u = p->entries[a.id], &v = p->entries[b.id];
                if (u.firstFile != v.firstFile) return u.firstFile < v.firstFile;
                return u.firstWord < v.firstWord;
            }
            // For tallies, ties are broken by the texts' code units, giving every run the same
            // order.
            return CorpusOrder::compareUtf16(t->texts.view(a.id), t->texts.view(b.id)) < 0;
        });
        at_ = 0;
    }

    void release() {
        // Every table used by the section just listed is replaced with an empty one, freeing its
        // memory; a section cannot be listed twice.
        order_ = decltype(order_)();
        keys_.reset();
        characters_.reset();
        if (tally_ == counts_->words.get()) counts_->words = std::make_unique<Tally>();
        if (tally_ == counts_->lines.get()) counts_->lines = std::make_unique<Tally>();
        for (int k = 2; k <= 4; ++k)
            if (phrases_ == counts_->phrases[k - 2].get())
                counts_->phrases[k - 2] = std::make_unique<PhraseTally>(k);
        tally_ = nullptr;
        phrases_ = nullptr;
    }

    std::unique_ptr<Counts> counts_;
    std::unique_ptr<ListCollator> collator_;
    CorpusHeader header_;
    CorpusSection section_ = CorpusSection::Characters;
    std::unique_ptr<Tally> characters_;
    Tally* tally_ = nullptr;
    PhraseTally* phrases_ = nullptr;
    std::unique_ptr<SortKeys> keys_;
    std::vector<SortItem> order_;
    std::size_t at_ = 0;
};

CorpusCounts::CorpusCounts(const CorpusSettings& settings, bool withPhrases)
    : settings_(settings), withPhrases_(withPhrases), counts_(std::make_unique<Counts>()),
      collator_(ListCollator::forIcuLocale(settings_.collation)) {
    if (withPhrases_) {
        // The phrase counter works on another thread, so it gets its own clone of the collator.
        phraseCollator_ = collator_->clone();
        phraseCounter_ = std::make_unique<PhraseCounter>(*phraseCollator_);
        phraseCounter_->setKeepAll(true);
    }
}

CorpusCounts::~CorpusCounts() = default;

std::uint64_t CorpusCounts::files() const {
    // Includes the queued batch files; only read files have shapes, so unread names are left out.
    return counts_->totals.files + batchShapes_.size();
}

std::size_t CorpusCounts::memoryBytes() const {
    const Counts& c = *counts_;
    std::size_t bytes = c.characterCounts.capacity() * sizeof(std::uint64_t) +
                        c.characterFiles.capacity() * sizeof(std::uint32_t) +
                        c.words->memoryBytes() + c.lines->memoryBytes() + poolBytes(c.phraseWords) +
                        indexBytes(c.phraseWordIndex.size());
    for (const auto& phrases : c.phrases)
        bytes += phrases->memoryBytes();
    // The queued batch text is added on top of the tables.
    return bytes + batch_.allBytes().size();
}

void CorpusCounts::addUnread(const std::string& path, const std::string& error) {
    CorpusFile file;
    file.path = path;
    file.read = false;
    file.error = error;
    (batchFiles_.empty() ? counts_->files : batchFiles_).push_back(std::move(file));
}

void CorpusCounts::addText(const TextLines& lines, const std::string& path) {
    // Once broken, every later addText throws.
    if (broken_) throw std::logic_error("corpus counts used after a failure");
    const std::size_t bytes = lines.allBytes().size();
    // A file that would fill a batch alone is counted as a single file is.
    if (bytes >= std::min(BatchFileBytes, batchBytes_)) {
        flushBatch();
        std::vector<CorpusFile> figures;
        // Empty starts mean the lines are a single file.
        countFiles(lines, {}, {FileShape{lines.trailingBreak(), lines.textLength()}}, &figures);
        figures[0].path = path;
        counts_->files.push_back(std::move(figures[0]));
        return;
    }
    // A short file waits in the batch, counted with the next ones in one
    // pass; its own limits are checked now, so that it alone is refused.
    AnalysisRun::checkLines(lines, AnalysisLimits());
    try {
        // The file's first line is the batch's current line count.
        batchStarts_.push_back(batch_.count());
        batchShapes_.push_back(FileShape{lines.trailingBreak(), lines.textLength()});
        batchFiles_.emplace_back().path = path;
        for (qsizetype i = 0, n = lines.count(); i < n; ++i)
            batch_.appendUtf8(lines.lineBytes(i));
    } catch (...) {
        // Part of the file may be in the batch, which cannot be told apart.
        broken_ = true;
        throw;
    }
    // Reaching the batch size counts the whole batch at once.
    if (batch_.allBytes().size() >= batchBytes_) flushBatch();
}

void CorpusCounts::flushBatch() {
    // Only unread names are waiting: they move to the list as they are.
    if (batchShapes_.empty()) {
        counts_->files.insert(counts_->files.end(), batchFiles_.begin(), batchFiles_.end());
        batchFiles_.clear();
        return;
    }
    // The members are emptied before counting, so a failure never leaves the same batch to be
    // counted again.
    const TextLines batch = std::exchange(batch_, TextLines());
    const std::vector<qsizetype> starts = std::exchange(batchStarts_, {});
    const std::vector<FileShape> shapes = std::exchange(batchShapes_, {});
    std::vector<CorpusFile> listed = std::exchange(batchFiles_, {});
    std::vector<CorpusFile> figures;
    try {
        if (!countFiles(batch, starts, shapes, &figures)) {
            // Space-like characters can make different tuples one phrase,
            // which the files of a batch cannot tell apart: file by file.
            for (std::size_t f = 0; f < shapes.size(); ++f) {
                TextLines lines;
                lines.setTrailingBreak(shapes[f].trailingBreak);
                // The last file ends at the batch's final line.
                const qsizetype last = f + 1 < starts.size() ? starts[f + 1] : batch.count();
                for (qsizetype i = starts[f]; i < last; ++i)
                    lines.appendUtf8(batch.lineBytes(i));
                std::vector<CorpusFile> one;
                countFiles(lines, {}, {shapes[f]}, &one);
                figures.push_back(std::move(one[0]));
            }
        }
        // The figures of the files read, in order, into their places.
        std::size_t next = 0;
        // `listed` holds read and unread names in order; figures exist for read files only and are
        // matched to them in turn.
        for (CorpusFile& file : listed) {
            if (!file.read) continue;
            std::string path = std::move(file.path);
            file = std::move(figures[next++]);
            file.path = std::move(path);
        }
        counts_->files.insert(counts_->files.end(), std::make_move_iterator(listed.begin()),
                              std::make_move_iterator(listed.end()));
    } catch (...) {
        // The files of the batch were taken in already: nothing can say
        // which of them failed, nor be counted without them.
        broken_ = true;
        throw;
    }
}

bool CorpusCounts::countFiles(const TextLines& lines, const std::vector<qsizetype>& starts,
                              const std::vector<FileShape>& shapes,
                              std::vector<CorpusFile>* figures) {
    // First the files' own counts, which may fail without touching ours.
    AnalysisRun run(lines, settings_.wordCharacters, *collator_);
    // Called even with empty starts, so a single file does not keep the previous batch's
    // boundaries.
    if (withPhrases_) phraseCounter_->setFileStarts(starts);
    // Only a single file at least cutWordsBytes_ long takes this path; batches never do.
    if (withPhrases_ && starts.empty() && lines.allBytes().size() >= cutWordsBytes_) {
        // A long file is counted as a single file's run counts it, on the
        // corpus's phrase counter.
        run.useCounter(phraseCounter_.get());
        run.start();
        run.countCharacters();
        run.countWords();
        run.countPhrases();
    } else {
        // The scan of the lines tells the words of each file apart.
        run.setPhrasesInBackground(false);
        if (!starts.empty()) run.setFileStarts(starts);
        std::optional<SideThread> phrases;
        if (withPhrases_) {
            phraseCounter_->setTokenizedWordsWanted(false);
            phraseCounter_->setPieces(0);
            phraseCounter_->expectWords(0, 0);
            phrases.emplace([&] { phraseCounter_->countPhrases(lines); });
        }
        run.start();
        run.countCharacters();
        run.countWords();
        if (phrases) phrases->join();
    }
    // Returning false here adds nothing, so flushBatch can count the same files one by one
    // instead.
    if (withPhrases_ && !phraseCounter_->filesCounted()) return false;

    // Then they are added to ours, the phrases beside the rest.
    Counts& c = *counts_;
    std::vector<CorpusFile> own(shapes.size());
    // Files counted before this call; this call's files are numbered from firstFile + 1 on.
    const auto firstFile = std::uint32_t(c.totals.files);
    try {
        // The longest phrases, the most numerous, beside the rest.
        std::vector<std::uint32_t> runWord;
        // The phrase words are interned on this thread before the side thread starts, so that
        // thread only reads the mapping.
        if (withPhrases_) runWord = runWords();
        std::optional<SideThread> phrases;
        if (withPhrases_)
            phrases.emplace([&] {
                addPhrases(4, firstFile, runWord);
                addPhrases(2, firstFile, runWord);
            });

        const FrequencyTable& characters = run.results().characters;
        for (int i = 0; i < characters.itemCount(); ++i) {
            // Each character key's first code unit indexes the per-unit arrays.
            const char16_t unit = characters.key(i).at(0).unicode();
            c.characterCounts[unit] += characters.count(i);
            c.characterFiles[unit] += run.characterFiles(unit);
        }
        c.totals.counts[int(CorpusSection::Characters)] += characters.total();

        Tally& words = *c.words;
        std::uint64_t totalWords = 0;
        run.forEachWordInFiles(
            [&](std::string_view word, std::uint64_t count, std::uint32_t files) {
                const std::uint32_t id = words.intern(StringIndex::key(word), false);
                words.counts[id] += count;
                words.files[id] += files;
                totalWords += count;
                // For a single file every word is distinct here, so each call adds one to its
                // unique words.
                if (starts.empty()) {
                    own[0].totalWords += count;
                    ++own[0].uniqueWords;
                }
            });
        c.totals.counts[int(CorpusSection::Words)] += totalWords;

        const std::shared_ptr<const StringPool> pool = lines.pool();
        Tally& lineTally = *c.lines;
        for (std::size_t f = 0; f < shapes.size(); ++f) {
            const qsizetype from = starts.empty() ? 0 : starts[f];
            // A batch file's lines end where the next file starts, and the last file's end at the
            // pool's end.
            std::size_t to = std::size_t(f + 1 < starts.size() ? starts[f + 1] : pool->count());
            // As the Line table counts them: without the flag, a final empty
            // line is only the text's last break.
            if (to > std::size_t(from) && !shapes[f].trailingBreak &&
                pool->view(qsizetype(to - 1)).empty())
                --to;
            // File numbers start at 1, so a lastFile of 0 means no file has counted that line yet.
            const std::uint32_t file = firstFile + std::uint32_t(f) + 1;
            constexpr std::size_t Block = 16;
            StringIndex::Key keys[Block];
            // Keys of up to 16 lines are computed and prefetched before any is interned, so
            // lookups find their slots already fetched.
            for (std::size_t i = std::size_t(from); i < to; i += Block) {
                const std::size_t m = std::min(Block, to - i);
                for (std::size_t j = 0; j < m; ++j) {
                    keys[j] = StringIndex::key(pool->view(qsizetype(i + j)));
                    lineTally.index.prefetch(keys[j]);
                }
                for (std::size_t j = 0; j < m; ++j) {
                    const std::uint32_t id = lineTally.intern(keys[j], true);
                    ++lineTally.counts[id];
                    // A line repeated within one file adds to its file count only once.
                    if (lineTally.lastFile[id] != file) {
                        lineTally.lastFile[id] = file;
                        ++lineTally.files[id];
                    }
                }
            }
            c.totals.counts[int(CorpusSection::Lines)] += to - std::size_t(from);
            c.totals.fileSize += std::uint64_t(shapes[f].textLength);
            own[f].lines = to - std::size_t(from);
            own[f].fileSize = std::uint64_t(shapes[f].textLength);
            // For a batch the run gives each file's word figures; for a single file they were
            // gathered above.
            if (!starts.empty()) {
                own[f].totalWords = run.fileWords(f);
                own[f].uniqueWords = run.fileUniqueWords(f);
            }
        }
        if (withPhrases_) addPhrases(3, firstFile, runWord);
        c.totals.files += shapes.size();
        *figures = std::move(own);
        // The side thread's phrases are joined before the call returns.
        if (phrases) phrases->join();
    } catch (...) {
        broken_ = true;
        throw;
    }
    return true;
}

std::vector<std::uint32_t> CorpusCounts::runWords() {
    // The file's words become the run's phrase words, each once.
    std::vector<std::uint32_t> runWord(phraseCounter_->wordCount());
    for (std::uint32_t id = 0; id < runWord.size(); ++id)
        runWord[id] = counts_->phraseWordIndex.intern(phraseCounter_->word(id));
    return runWord;
}

void CorpusCounts::addPhrases(int k, std::uint32_t firstFile,
                              const std::vector<std::uint32_t>& runWord) {
    PhraseTally& tally = *counts_->phrases[k - 2];
    // The run's phrase count bounds how many new slots this call can fill, so add never needs to
    // grow the table.
    tally.reserve(phraseCounter_->phraseCount(k));
    std::uint64_t total = 0;
    // Phrases are added a block behind the one being gathered, so that
    // their entries have been fetched from memory by then.
    constexpr std::size_t Block = 32;
    struct Pending {
        std::uint32_t words[4];
        std::uint64_t hash, count;
        std::uint32_t file, firstWord, files;
    };
    // Two blocks alternate: phrases 33 to 64 are gathered while 1 to 32 wait, and when the 64th
    // arrives the first block is added, its slots prefetched by then.
    Pending blocks[2][Block];
    Pending* gathering = blocks[0];
    Pending* waiting = nullptr;
    std::size_t gathered = 0;
    auto add = [&](const Pending* block, std::size_t n) {
        for (std::size_t j = 0; j < n; ++j)
            tally.add(block[j].words, block[j].hash, block[j].count, block[j].file,
                      block[j].firstWord, block[j].files);
    };
    phraseCounter_->forEachPhraseInFiles(k, [&](const std::uint32_t* ids, std::uint64_t count,
                                                std::uint32_t file, std::uint64_t firstWord,
                                                std::uint32_t files) {
        Pending& p = gathering[gathered++];
        for (int t = 0; t < k; ++t)
            p.words[t] = runWord[ids[t]];
        p.hash = tally.hash(p.words);
        p.count = count;
        p.file = firstFile + file;
        p.firstWord = std::uint32_t(firstWord);
        p.files = files;
        tally.prefetch(p.hash);
        total += count;
        if (gathered < Block) return;
        if (waiting) add(waiting, Block);
        waiting = gathering;
        gathering = gathering == blocks[0] ? blocks[1] : blocks[0];
        gathered = 0;
    });
    // At the end the waiting block is added before the partial one, keeping the phrases in the
    // order they came.
    if (waiting) add(waiting, Block);
    add(gathering, gathered);
    counts_->totals.counts[int(CorpusSection::Phrases2) + k - 2] += total;
}

std::unique_ptr<CorpusSource> CorpusCounts::takeSorted() {
    // Queued files are counted first so the source holds every file added.
    flushBatch();
    auto source = std::make_unique<Sorted>(std::move(counts_), settings_);
    // A fresh set of counts lets this object keep counting; broken_ is left as it was.
    counts_ = std::make_unique<Counts>();
    return source;
}
