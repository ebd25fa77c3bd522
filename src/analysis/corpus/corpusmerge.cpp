#include "analysis/corpus/corpusmerge.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::uint64_t keyPrefix(std::string_view key) {
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < 8; ++k)
        v = v << 8 | (k < key.size() ? static_cast<unsigned char>(key[k]) : 0u);
    return v;
}

// The current entry of every source, in a tree of losers: the root holds
// the source whose entry comes first, and replacing it costs one
// comparison per level.
class Tournament {
public:
    Tournament(const std::vector<CorpusSource*>& sources, CorpusSection section)
        : sources_(sources), section_(section), k_(sources.size()), entries_(k_), prefixes_(k_),
          done_(k_, false), losers_(k_ > 0 ? k_ : 1) {
        for (std::size_t i = 0; i < k_; ++i)
            advance(i);
        // Winners of each subtree, leaves at k..2k-1.
        std::vector<std::size_t> winners(2 * k_);
        for (std::size_t i = 0; i < k_; ++i)
            winners[k_ + i] = i;
        for (std::size_t node = k_ - 1; node >= 1 && k_ > 1; --node) {
            const std::size_t a = winners[2 * node], b = winners[2 * node + 1];
            const bool first = beats(a, b);
            winners[node] = first ? a : b;
            losers_[node] = first ? b : a;
        }
        losers_[0] = k_ > 1 ? winners[1] : 0;
    }

    bool empty() const { return k_ == 0 || done_[losers_[0]]; }
    std::size_t top() const { return losers_[0]; }
    const CorpusEntry& entry(std::size_t i) const { return entries_[i]; }

    // Moves the top source on and finds the next top.
    void pop() {
        std::size_t winner = losers_[0];
        advance(winner);
        for (std::size_t node = (winner + k_) / 2; node >= 1; node /= 2) {
            if (beats(losers_[node], winner)) std::swap(losers_[node], winner);
        }
        losers_[0] = winner;
    }

private:
    void advance(std::size_t i) {
        if (done_[i]) return;
        if (sources_[i]->next(entries_[i]))
            prefixes_[i] = keyPrefix(entries_[i].key);
        else
            done_[i] = true;
    }
    bool beats(std::size_t a, std::size_t b) const {
        if (done_[a]) return false;
        if (done_[b]) return true;
        if (prefixes_[a] != prefixes_[b]) return prefixes_[a] < prefixes_[b];
        const int c = CorpusOrder::compare(section_, entries_[a], entries_[b]);
        return c != 0 ? c < 0 : a < b;
    }

    const std::vector<CorpusSource*>& sources_;
    CorpusSection section_;
    std::size_t k_;
    std::vector<CorpusEntry> entries_;
    std::vector<std::uint64_t> prefixes_;
    std::vector<bool> done_;
    std::vector<std::size_t> losers_;
};

// A source read ahead on a thread of its own, a batch of entries at a time:
// what a partial's reader costs (decompressing, deriving each sort key) is
// spread over the cores while the merge compares and writes. Entries, the
// end of each section and a failure come in the order the source gave them.
class ReadAhead : public CorpusSource {
public:
    explicit ReadAhead(CorpusSource& source) : source_(source) {
        thread_ = std::thread([this] { produce(); });
    }
    ~ReadAhead() override {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    const CorpusHeader& header() const override { return source_.header(); }
    // Every section follows the one before; the thread reads them in order.
    void beginSection(CorpusSection) override {}

    bool next(CorpusEntry& entry) override {
        for (;;) {
            if (at_ < current_.items.size()) {
                const Item& item = current_.items[at_++];
                entry.key = std::string_view(current_.bytes).substr(item.keyAt, item.keySize);
                entry.text = std::string_view(current_.bytes).substr(item.keyAt + item.keySize,
                                                                     item.textSize);
                entry.count = item.count;
                entry.files = item.files;
                return true;
            }
            if (current_.error) std::rethrow_exception(current_.error);
            const bool sectionEnd = current_.sectionEnd;
            std::unique_lock lock(mutex_);
            // A batch read is handed back, its memory used again.
            if (current_.bytes.capacity() > 0) spare_.push_back(std::move(current_));
            current_ = Batch();
            at_ = 0;
            if (sectionEnd) return false;
            changed_.wait(lock, [this] { return !queue_.empty(); });
            current_ = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            changed_.notify_all();
        }
    }

private:
    static constexpr std::size_t BatchBytes = 1 << 18;
    static constexpr std::size_t QueuedBatches = 4;

    struct Item {
        std::size_t keyAt = 0;
        std::size_t keySize = 0;
        std::size_t textSize = 0;
        std::uint64_t count = 0;
        std::uint64_t files = 0;
    };
    struct Batch {
        std::string bytes;
        std::vector<Item> items;
        bool sectionEnd = false;
        std::exception_ptr error;
    };

    // False once the reader is gone.
    bool push(Batch& batch) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stopped_ || queue_.size() < QueuedBatches; });
        if (stopped_) return false;
        queue_.push_back(std::move(batch));
        batch = Batch();
        if (!spare_.empty()) {
            batch = std::move(spare_.back());
            spare_.pop_back();
            batch.bytes.clear();
            batch.items.clear();
            batch.sectionEnd = false;
        }
        lock.unlock();
        changed_.notify_all();
        return true;
    }

    void produce() {
        Batch batch;
        try {
            for (int s = 0; s < CorpusSections; ++s) {
                source_.beginSection(CorpusSection(s));
                CorpusEntry e;
                while (source_.next(e)) {
                    batch.items.push_back({batch.bytes.size(), e.key.size(), e.text.size(),
                                           e.count, e.files});
                    batch.bytes += e.key;
                    batch.bytes += e.text;
                    if (batch.bytes.size() >= BatchBytes && !push(batch)) return;
                }
                batch.sectionEnd = true;
                if (!push(batch)) return;
            }
        } catch (...) {
            batch.error = std::current_exception();
            push(batch);
        }
    }

    CorpusSource& source_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> queue_;
    std::vector<Batch> spare_;
    bool stopped_ = false;
    Batch current_;
    std::size_t at_ = 0;
    std::thread thread_;
};

// The entry being summed, held in its own strings while the sources move on.
struct Sum {
    std::string key, text;
    CorpusEntry entry;

    void take(const CorpusEntry& e) {
        key.assign(e.key);
        text.assign(e.text);
        entry = e;
        entry.key = key;
        entry.text = text;
    }
};

} // namespace

namespace CorpusMerge {

CorpusHeader header(const std::vector<CorpusSource*>& sources) {
    CorpusHeader merged;
    if (sources.empty()) return merged;
    merged.settings = sources.front()->header().settings;
    bool listed = true;
    for (const CorpusSource* source : sources) {
        merged.totals += source->header().totals;
        // Files not listed, read but without a list: no list at all.
        listed &= source->header().totals.files == 0 || !source->header().files.empty();
    }
    if (listed)
        for (const CorpusSource* source : sources)
            merged.files.insert(merged.files.end(), source->header().files.begin(),
                                source->header().files.end());
    return merged;
}

void merge(const std::vector<CorpusSource*>& given, CorpusSink& sink) {
    sink.begin(header(given));
    // Up to a few dozen partials are read ahead, a thread each; beyond, the
    // threads would cost more than they spread. Counts in memory cost too
    // little to read for a thread's copy to pay.
    std::vector<std::unique_ptr<ReadAhead>> readers;
    std::vector<CorpusSource*> sources = given;
    if (sources.size() <= 32) {
        for (CorpusSource*& source : sources) {
            if (!source->readsAhead()) continue;
            readers.push_back(std::make_unique<ReadAhead>(*source));
            source = readers.back().get();
        }
    }
    for (int s = 0; s < CorpusSections; ++s) {
        const auto section = CorpusSection(s);
        sink.beginSection(section);
        for (CorpusSource* source : sources)
            source->beginSection(section);
        if (sources.size() == 1) {
            // Nothing to add up: a source hands each item over once.
            CorpusEntry e;
            while (sources.front()->next(e))
                sink.add(e);
            sink.endSection(section);
            continue;
        }
        Tournament tournament(sources, section);
        Sum sum;
        bool summing = false;
        while (!tournament.empty()) {
            const CorpusEntry& e = tournament.entry(tournament.top());
            // The sources' files follow one another, and of entries that
            // compare equal the earliest source's comes first: a phrase
            // class keeps the form it was first seen in.
            if (summing && CorpusOrder::compare(section, sum.entry, e) == 0) {
                if (__builtin_add_overflow(sum.entry.count, e.count, &sum.entry.count) ||
                    __builtin_add_overflow(sum.entry.files, e.files, &sum.entry.files))
                    throw CorpusError(
                        QStringLiteral("The counts of \"%1\" in the partials add up past 2^64 - 1.")
                            .arg(QString::fromUtf8(sum.entry.text.data(),
                                                   qsizetype(sum.entry.text.size()))));
            } else {
                if (summing) sink.add(sum.entry);
                sum.take(e);
                summing = true;
            }
            tournament.pop();
        }
        if (summing) sink.add(sum.entry);
        sink.endSection(section);
    }
    sink.finish();
}

} // namespace CorpusMerge
