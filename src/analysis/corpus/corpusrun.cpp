/*
 * Counts a corpus within a memory limit by writing sorted runs to a temporary folder and merging
 * them at the end. addText counts a file into the counts in memory; once these pass half the
 * limit, writeRun takes them sorted and copies them through CorpusMerge into a numbered run file.
 * When the runs reach maxRuns they are merged into one, which replaces them. finish merges the
 * runs, in the order written, with the counts still in memory into the sink. The folder is made on
 * the first run, and the destructor removes it with all runs and drops its Leftovers registration.
 */
#include "analysis/corpus/corpusrun.h"

#include "analysis/corpus/corpuscounts.h"
#include "analysis/corpus/corpusmerge.h"
#include "analysis/corpus/partialreader.h"
#include "analysis/corpus/partialwriter.h"

#include "text/filename.h"
#include "text/leftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fstream>
#include <new>
#include <optional>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Runs beyond what may be open at once (half the process's file
// descriptors, at most 512) are first merged into one; every merge reads
// all it merges once more.
int maxRuns() {
    rlimit files{};
    // Where the limit cannot be read, 1024 descriptors are assumed.
    long open = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        open = long(files.rlim_cur);
    // Sixteen descriptors are kept back: a soft limit of 1024 gives 496 runs, one of 65536 gives
    // 32752, held to 512, and one of 20 gives -6, raised to 2 so that a merge always has two runs
    // to read.
    return int(std::clamp<long>(open / 2 - 16, 2, 512));
}

// The memory limit of the process's control group, or 0.
std::uint64_t groupLimit() {
    std::ifstream cgroup("/proc/self/cgroup");
    std::string line;
    while (std::getline(cgroup, line)) {
        // Only the line of the unified hierarchy, "0::" and the group's path, is looked at.
        if (!line.starts_with("0::")) continue;
        std::ifstream max("/sys/fs/cgroup" + line.substr(3) + "/memory.max");
        std::string value;
        // memory.max holds a byte count, or "max" for no limit; a missing file or "max" moves on
        // to the next line, and a value stoull cannot read is passed over, leaving 0.
        if (max >> value && value != "max") {
            try {
                return std::stoull(value);
            } catch (const std::exception&) {
            }
        }
    }
    return 0;
}

} // namespace

CorpusRun::CorpusRun(const CorpusSettings& settings, bool withPhrases)
    : settings_(settings), counts_(std::make_unique<CorpusCounts>(settings, withPhrases)),
      memoryLimit_(defaultMemoryLimit()), temporaryFolder_(QDir::tempPath()) {
    // Called here so that the batch size of the counts follows the default limit from the start.
    setMemoryLimit(memoryLimit_);
}

void CorpusRun::setMemoryLimit(std::uint64_t bytes) {
    // The batch size follows the limit: 64 MB gives 2 MB, and any limit under 32 MB gives the
    // floor of 1 MB.
    memoryLimit_ = bytes;
    // A batch of short files takes tables of its own while it is counted:
    // a thirty-second of the limit, up to 32 MB.
    counts_->setBatchBytes(std::size_t(std::clamp<std::uint64_t>(bytes / 32, std::uint64_t(1) << 20,
                                                                 CorpusCounts::BatchBytesMost)));
}

CorpusRun::~CorpusRun() {
    // The folder is only made when a run is written, so a corpus counted wholly in memory leaves
    // nothing to remove.
    if (folder_.isEmpty()) return;
    Leftovers::removeTree(FileName::toBytes(folder_));
    Leftovers::forget(registration_);
}

std::uint64_t CorpusRun::defaultMemoryLimit() {
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
    // Half of physical memory, or 1 GB where sysconf cannot tell.
    std::uint64_t limit = pages > 0 && pageSize > 0
                              ? std::uint64_t(pages) * std::uint64_t(pageSize) / 2
                              : std::uint64_t(1) << 30;
    // Under a limit of its own, the process takes three quarters of it: the
    // rest is for the program, its libraries and its threads.
    rlimit space{};
    if (::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
        limit = std::min<std::uint64_t>(limit, std::uint64_t(space.rlim_cur) / 4 * 3);
    // With 16 GB of memory, an address-space limit of 8 GB and a group of 4 GB, the limit goes 8
    // GB, then 6 GB, then 3 GB.
    if (const std::uint64_t group = groupLimit())
        limit = std::min<std::uint64_t>(limit, group / 4 * 3);
    // Never below 64 MB, however low the limits above.
    return std::max<std::uint64_t>(limit, std::uint64_t(64) << 20);
}

std::uint64_t CorpusRun::files() const {
    // The files of the runs already written plus those of the counts in memory.
    return filesInRuns_ + counts_->files();
}

void CorpusRun::addUnread(const std::string& path, const std::string& error) {
    counts_->addUnread(path, error);
}

void CorpusRun::addText(const TextLines& lines, const std::string& path) {
    try {
        counts_->addText(lines, path);
    } catch (const std::bad_alloc&) {
        // Only when the counts report themselves broken does a failure end the run; otherwise the
        // exception goes on as it was, and the caller can pass over the file and go on.
        if (counts_->broken())
            throw CorpusError(QStringLiteral("not enough memory to add up the counts; a lower "
                                             "--memory writes them to disk sooner"));
        throw;
    } catch (const AnalysisError& e) {
        if (counts_->broken())
            throw CorpusError(QStringLiteral("the counts could not be added up:"), e);
        throw;
    } catch (const std::exception& e) {
        if (counts_->broken())
            throw CorpusError(QStringLiteral("the counts could not be added up: %1")
                                  .arg(QString::fromLocal8Bit(e.what())));
        throw;
    }
    // Under a 2 GB limit, a run is written once the counts take more than 1 GB.
    if (counts_->memoryBytes() > memoryLimit_ / 2) writeRun();
}

void CorpusRun::runFailed(const CorpusError& e, std::uint64_t lost) {
    // What the folder held when the write failed: the runs kept and the
    // one that was being written.
    std::uint64_t held = lost;
    for (const QString& run : std::as_const(runs_))
        held += std::uint64_t(QFileInfo(run).size());
    // Rounded up in kilobytes, down in megabytes: 3000 bytes show as 3 KB, 5000000 as 4 MB.
    const QString written = held < (1 << 20) ? QStringLiteral("%1 KB").arg((held + 1023) >> 10)
                                             : QStringLiteral("%1 MB").arg(held >> 20);
    // The full-disk flag of the first error is kept.
    throw CorpusError(
        QStringLiteral("%1 The counts of a corpus beyond its memory limit are written to the "
                       "temporary folder \"%2\", which needs about as much free disk as they "
                       "take (%3 written when it failed); TMPDIR names another folder.")
            .arg(e.message(), folder_, written),
        e.diskFull());
}

QString CorpusRun::runPath() {
    if (folder_.isEmpty()) {
        const QByteArray parent = FileName::toBytes(temporaryFolder_);
        const QByteArray prefix = "lexometer-corpus-";
        // What runs killed before this one left.
        Leftovers::removeDeadOwners(parent, prefix);
        QByteArray folder =
            parent + '/' + prefix + QByteArray::number(::getpid()) + QByteArrayLiteral("-XXXXXX");
        registration_ = Leftovers::makeFolder(folder);
        // A registration of 0 means the folder could not be made; errno gives the reason.
        if (!registration_)
            throw CorpusError(QStringLiteral("Cannot create a temporary folder in \"%1\". %2")
                                  .arg(temporaryFolder_, qt_error_string(errno)));
        folder_ = FileName::fromBytes(folder);
    }
    // Numbered from 1 by runsWritten_, which merged runs also raise, so no name is used twice.
    return folder_ + QStringLiteral("/run-%1.part").arg(++runsWritten_);
}

void CorpusRun::writeRun() {
    const QString path = runPath();
    // Taken before takeSorted, which hands the counts over to be written.
    const std::uint64_t files = counts_->files();
    std::optional<PartialWriter> writer;
    try {
        const std::unique_ptr<CorpusSource> counts = counts_->takeSorted();
        writer.emplace(path, PartialWriter::Kind::Run);
        // A single source, so the merge copies the sorted counts through without adding up.
        CorpusMerge::merge({counts.get()}, *writer);
    } catch (const CorpusError& e) {
        // The writer is closed before runFailed throws, and what it had written is counted in the
        // message; as runFailed never returns, the lines below run only on success.
        const std::uint64_t lost = writer ? writer->size() : 0;
        writer.reset();
        runFailed(e, lost);
    }
    runs_.append(path);
    filesInRuns_ += files;
    // With maxRuns of 496, the 496th run merges all into one; the next merge then reads that one
    // and 495 new runs.
    if (runs_.size() >= maxRuns()) {
        const QString merged = runPath();
        mergeRuns(runs_, merged);
        for (const QString& run : std::as_const(runs_))
            QFile::remove(run);
        runs_ = {merged};
    }
}

void CorpusRun::mergeRuns(const QStringList& runs, const QString& path) {
    std::vector<std::unique_ptr<PartialReader>> readers;
    std::vector<CorpusSource*> sources;
    for (const QString& run : runs) {
        // The readers are opened before the try, so a run that cannot be read throws its own
        // error, not that of runFailed.
        readers.push_back(std::make_unique<PartialReader>(run));
        sources.push_back(readers.back().get());
    }
    std::optional<PartialWriter> writer;
    try {
        writer.emplace(path, PartialWriter::Kind::Run);
        CorpusMerge::merge(sources, *writer);
    } catch (const CorpusError& e) {
        const std::uint64_t lost = writer ? writer->size() : 0;
        writer.reset();
        runFailed(e, lost);
    }
}

void CorpusRun::finish(CorpusSink& sink) {
    std::vector<std::unique_ptr<PartialReader>> readers;
    std::vector<CorpusSource*> sources;
    // Runs go first and the counts in memory last, so that of entries that compare equal the form
    // kept is the one the corpus met first.
    for (const QString& run : std::as_const(runs_)) {
        readers.push_back(std::make_unique<PartialReader>(run));
        sources.push_back(readers.back().get());
    }
    const std::unique_ptr<CorpusSource> counts = counts_->takeSorted();
    // Counts of no file still list the files that could not be read.
    if (counts->header().totals.files > 0 || !counts->header().files.empty() || sources.empty())
        sources.push_back(counts.get());
    CorpusMerge::merge(sources, sink);
}
