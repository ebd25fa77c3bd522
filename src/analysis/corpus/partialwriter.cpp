#include "analysis/corpus/partialwriter.h"

#include "analysis/corpus/partialformat.h"
#include "text/fileerror.h"
#include "text/filename.h"
#include "text/leftovers.h"

#include <QFile>

#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t ChunkSize = 1 << 20;

std::size_t sharedStart(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

} // namespace

PartialWriter::PartialWriter(const QString& path, Kind kind) : path_(path), kind_(kind) {
    auto refuse = [&](const QString& reason, bool resource) {
        const FileError error = FileError::system(FileError::Action::Create, path_, reason);
        throw CorpusError(FileErrorText::text(error), resource);
    };
    // A result goes into a part file beside its target, which replaces it
    // once complete. A device or a pipe is written as it is (as
    // "> /dev/null" does): a file renamed over it would take its place.
    const QByteArray target = FileName::toBytes(path);
    struct stat info {};
    const bool exists = ::stat(target.constData(), &info) == 0;
    direct_ = exists && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
    int fd = -1;
    if (kind == Kind::Result && !direct_) {
        if (exists && S_ISDIR(info.st_mode)) refuse(qt_error_string(EISDIR), false);
        // Through a link, the file it names is replaced, not the link.
        QByteArray real = target;
        if (char* resolved = exists ? ::realpath(target.constData(), nullptr) : nullptr) {
            real = resolved;
            std::free(resolved);
        }
        target_ = real;
        const qsizetype slash = real.lastIndexOf('/');
        const QByteArray folder = slash < 0 ? QByteArray(".") : real.left(qMax<qsizetype>(slash, 1));
        const QByteArray name = real.mid(slash + 1);
        Leftovers::removeDeadOwners(folder, '.' + name + ".part-");
        QByteArray part = (slash < 0 ? QByteArray() : real.left(slash + 1)) + '.' + name +
                          ".part-" + QByteArray::number(::getpid()) + "-XXXXXX";
        registration_ = Leftovers::makeFile(part, &fd);
        if (!registration_) refuse(qt_error_string(errno), errno == ENOSPC || errno == EDQUOT);
        part_ = part;
        // The permissions of the file it replaces, else the usual ones.
        mode_t mode = 0666;
        if (exists) {
            mode = info.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode &= ~mask;
        }
        ::fchmod(fd, mode);
    } else {
        fd = ::open(target.constData(),
                    O_WRONLY | O_CREAT | O_CLOEXEC | (direct_ ? 0 : O_TRUNC), 0666);
        if (fd < 0) refuse(qt_error_string(errno), errno == ENOSPC || errno == EDQUOT);
        created_ = !direct_;
    }
    file_ = std::make_unique<QFile>();
    if (!file_->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                     QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        refuse(file_->errorString(), false);
    }
    buffer_.reserve(ChunkSize + ChunkSize / 4);
    // The sections travel compressed, with zstd's checksum of their bytes,
    // at zstd's default level: a seventh smaller than the fastest, at a
    // cost lost in the count's.
    zstd_.reset(ZSTD_createCCtx());
    if (!zstd_) throw std::bad_alloc();
    ZSTD_CCtx_setParameter(zstd_.get(), ZSTD_c_compressionLevel, 3);
    ZSTD_CCtx_setParameter(zstd_.get(), ZSTD_c_checksumFlag, 1);
    compressed_.resize(ZSTD_CStreamOutSize());
}

void PartialWriter::FreeContext::operator()(ZSTD_CCtx_s* context) const {
    ZSTD_freeCCtx(context);
}

PartialWriter::~PartialWriter() {
    // Unfinished: nothing of it is left.
    if (file_ && file_->isOpen()) {
        file_->close();
        if (!part_.isEmpty())
            ::unlink(part_.constData());
        else if (created_)
            ::unlink(FileName::toBytes(path_).constData());
    }
    if (registration_) Leftovers::forget(registration_);
}

void PartialWriter::fail() {
    const FileError error =
        FileError::system(FileError::Action::Write, path_, file_->errorString());
    throw CorpusError(FileErrorText::text(error), file_->error() == QFileDevice::ResourceError);
}

void PartialWriter::write(const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const qint64 n = file_->write(data + done, qint64(size - done));
        if (n <= 0) fail();
        done += std::size_t(n);
    }
    written_ += size;
}

void PartialWriter::flush(bool end) {
    ZSTD_inBuffer in{buffer_.data(), buffer_.size(), 0};
    for (;;) {
        ZSTD_outBuffer out{compressed_.data(), compressed_.size(), 0};
        const std::size_t left =
            ZSTD_compressStream2(zstd_.get(), &out, &in, end ? ZSTD_e_end : ZSTD_e_continue);
        if (ZSTD_isError(left)) {
            if (ZSTD_getErrorCode(left) == ZSTD_error_memory_allocation) throw std::bad_alloc();
            throw CorpusError(QStringLiteral("Cannot compress \"%1\": %2")
                                  .arg(path_, QString::fromUtf8(ZSTD_getErrorName(left))));
        }
        write(compressed_.data(), out.pos);
        if (end ? left == 0 : in.pos == in.size) break;
    }
    buffer_.clear();
}

void PartialWriter::begin(const CorpusHeader& header) {
    // The header stays uncompressed, so that a reader can tell the format
    // and the settings without a decompressor.
    const QByteArray bytes = PartialFormat::encodeHeader(header);
    write(bytes.constData(), std::size_t(bytes.size()));
}

void PartialWriter::beginSection(CorpusSection section) {
    phraseLength_ =
        isPhraseSection(section) ? int(section) - int(CorpusSection::Phrases2) + 2 : 0;
    text_.clear();
    firstInSection_ = true;
}

void PartialWriter::add(const CorpusEntry& entry) {
    using PartialFormat::appendNumber;
    if (phraseLength_ == 0) {
        const std::size_t shared = sharedStart(text_, entry.text);
        appendNumber(buffer_, shared + 1);
        appendNumber(buffer_, entry.text.size() - shared);
        buffer_.append(entry.text.substr(shared));
        text_.assign(entry.text);
    } else {
        addPhraseWords(entry.text);
    }
    appendNumber(buffer_, entry.count);
    appendNumber(buffer_, entry.files);
    if (buffer_.size() >= ChunkSize) flush();
}

void PartialWriter::addPhraseWords(std::string_view phrase) {
    using PartialFormat::appendNumber;
    // Its words, each numbered by its place in the list, where it joins
    // the list the first time.
    const int k = phraseLength_;
    std::size_t from = 0;
    for (int w = 0; w < k; ++w) {
        std::size_t to = w + 1 < k ? phrase.find(' ', from) : phrase.size();
        if (to == std::string_view::npos) to = phrase.size();
        const std::string_view word = phrase.substr(from, to - from);
        const auto known = std::uint32_t(phraseWords_.count());
        words_[std::size_t(w)] = phraseWordIndex_.intern(word);
        newWord_[std::size_t(w)] = words_[std::size_t(w)] == known;
        from = to + 1;
    }
    // Sorted phrases often start with the words of the one before.
    int shared = 0;
    if (!firstInSection_)
        while (shared < k - 1 && words_[std::size_t(shared)] == previousWords_[std::size_t(shared)])
            ++shared;
    appendNumber(buffer_, std::uint64_t(shared) + 1);
    for (int w = shared; w < k; ++w) {
        const std::uint32_t id = words_[std::size_t(w)];
        if (newWord_[std::size_t(w)]) {
            const std::string_view word = phraseWords_.view(qsizetype(id));
            appendNumber(buffer_, 0);
            appendNumber(buffer_, word.size());
            buffer_.append(word);
        } else {
            appendNumber(buffer_, std::uint64_t(id) + 1);
        }
    }
    previousWords_ = words_;
    firstInSection_ = false;
}

void PartialWriter::endSection(CorpusSection) {
    buffer_ += '\0';
}

void PartialWriter::finish() {
    buffer_.append(PartialFormat::EndMark, sizeof PartialFormat::EndMark);
    flush(true);
    // Written through to the disk before it replaces the earlier file, so
    // that a crash of the machine cannot leave an empty one in its place.
    if (!part_.isEmpty() && ::fsync(file_->handle()) != 0 && errno != EINVAL) {
        const FileError error =
            FileError::system(FileError::Action::Write, path_, qt_error_string(errno));
        throw CorpusError(FileErrorText::text(error), errno == ENOSPC || errno == EDQUOT);
    }
    file_->close();
    if (file_->error() != QFileDevice::NoError) fail();
    if (!part_.isEmpty()) {
        // From here a kill leaves the part file to the next run.
        Leftovers::forget(registration_);
        registration_ = 0;
        if (::rename(part_.constData(), target_.constData()) != 0) {
            const int error = errno;
            ::unlink(part_.constData());
            part_.clear();
            const FileError fileError =
                FileError::system(FileError::Action::Write, path_, qt_error_string(error));
            throw CorpusError(FileErrorText::text(fileError), false);
        }
        part_.clear();
    }
    created_ = false;
}
