#include "cli/tableset.h"

#include "cli/cliconsole.h"
#include "cli/clitext.h"
#include "text/fileerror.h"
#include "text/filename.h"
#include "text/leftovers.h"

#include <QDir>
#include <QList>
#include <QSet>

#include <cerrno>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray bytes(const QString& path) {
    return FileName::toBytes(path);
}

QString systemReason(int error) {
    return qt_error_string(error);
}

QString fileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The text of a symbolic link, or a null array when `path` is none.
QByteArray linkText(const QByteArray& path) {
    char buffer[4096];
    const ssize_t length = ::readlink(path.constData(), buffer, sizeof buffer);
    return length < 0 ? QByteArray() : QByteArray(buffer, length);
}

// A copy where a second link to the file cannot be made (another file
// system behind a link, a file of another user).
bool copyFile(const QByteArray& from, const QByteArray& to) {
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool copied = out >= 0;
    char buffer[1 << 16];
    while (copied) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        for (ssize_t done = 0; copied && done < got;) {
            const ssize_t put = ::write(out, buffer + done, std::size_t(got - done));
            copied = put > 0;
            done += put;
        }
    }
    const int error = errno;
    ::close(in);
    if (out >= 0 && ::close(out) != 0) copied = false;
    errno = error;
    return copied;
}

// A set's folder is read as the tables were before they became links:
// with the permissions a new folder gets, not mkdtemp's owner-only ones.
void openToReaders(const QByteArray& folder) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(folder.constData(), 0777 & ~mask);
}

// The sets' folders and the links being placed: their names hold no stem,
// so that Qt writes the tables of a file whose name is not UTF-8 there.
const QByteArray SetPrefix = ".lexometer-tables.";

// Removes what killed runs left in `dir`: set folders and links of a
// process that is gone and that no set's link names, and the part files
// that earlier versions wrote beside each table of this stem.
void removeStale(const QByteArray& dir, const QByteArray& stem) {
    DIR* listing = ::opendir(dir.constData());
    if (!listing) return;
    QList<QByteArray> stale;
    QSet<QByteArray> named;
    const QByteArray partPrefix = '.' + stem + '_';
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        const QByteArray path = dir + '/' + name;
        if (const pid_t owner = Leftovers::ownerOf(name, SetPrefix)) {
            if (Leftovers::processIsGone(owner)) stale.append(name);
        } else if (name.startsWith('.') && name.endsWith("_tables")) {
            named.insert(linkText(path));
        } else if (name.startsWith(partPrefix)) {
            const qsizetype tag = name.lastIndexOf(".csv.part-");
            if (tag < 0) continue;
            const pid_t owner = Leftovers::ownerOf(name.mid(tag), ".csv.part-");
            if (owner && Leftovers::processIsGone(owner)) ::unlink(path.constData());
        }
    }
    ::closedir(listing);
    for (const QByteArray& name : std::as_const(stale)) {
        if (named.contains(name)) continue;
        const QByteArray path = dir + '/' + name;
        struct stat info {};
        if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            Leftovers::removeTree(path);
        else
            ::unlink(path.constData());
    }
}

} // namespace

TableSet::TableSet(const QDir& dir, const QString& stem, const QStringList& tags)
    : dir_(dir.path()) {
    const QString pointerName = u'.' + stem + QStringLiteral("_tables");
    pointer_ = dir.filePath(pointerName);
    if (!tags.isEmpty()) {
        removeStale(bytes(dir_), bytes(stem));
        QByteArray folder = bytes(dir_) + '/' + SetPrefix +
                            QByteArray::number(::getpid()) + QByteArrayLiteral(".XXXXXX");
        registration_ = Leftovers::makeFolder(folder);
        if (registration_) {
            setFolder_ = FileName::fromBytes(folder);
            openToReaders(folder);
        } else {
            folderError_ = errno;
        }
    }
    for (const QString& tag : tags) {
        const QString name = stem + u'_' + tag + QStringLiteral(".csv");
        const QString target = dir.filePath(name);
        targets_.append(target);
        // A device or a pipe is written as it is. A folder in the way
        // fails when its table is written, before any table is replaced.
        struct stat info {};
        if (::stat(bytes(target).constData(), &info) == 0 && !S_ISREG(info.st_mode))
            parts_.append(target);
        else
            parts_.append((setFolder_.isEmpty() ? pointer_ + QStringLiteral(".new") : setFolder_) +
                          u'/' + tag + QStringLiteral(".csv"));
    }
}

TableSet::~TableSet() {
    if (registration_) Leftovers::forget(registration_);
}

QString TableSet::targetNamed(QString message) const {
    for (qsizetype i = 0; i < parts_.size(); ++i)
        message.replace(parts_[i], targets_[i]);
    // Without its folder no table could be written: the folder's reason
    // is the tables'.
    if (folderError_)
        message.replace(systemReason(ENOENT), systemReason(folderError_));
    return message;
}

void TableSet::discard() const {
    if (!setFolder_.isEmpty()) Leftovers::removeTree(bytes(setFolder_));
}

QString TableSet::linkTo(qsizetype table) const {
    return fileNameOf(pointer_) + u'/' + fileNameOf(parts_[table]);
}

bool TableSet::replaceTargets(CliConsole& console) const {
    QList<qsizetype> inSet;
    for (qsizetype i = 0; i < parts_.size(); ++i)
        if (parts_[i] != targets_[i]) inSet.append(i);
    if (inSet.isEmpty()) {
        discard();
        return true;
    }
    const QByteArray pointer = bytes(pointer_);
    const QByteArray dir = bytes(dir_);
    const QByteArray linkTemp =
        dir + '/' + SetPrefix + QByteArray::number(::getpid()) + QByteArrayLiteral(".link");
    auto fail = [&](const QString& path, int error) {
        const FileError fileError =
            FileError::system(FileError::Action::Write, path, systemReason(error));
        console.printError(CliText::escapedMessage(FileErrorText::text(fileError), path));
        ::unlink(linkTemp.constData());
        discard();
        return false;
    };
    // A link made beside its place and renamed onto it: the place shows
    // the old or the new, never nothing.
    auto placeLink = [&](const QByteArray& text, const QByteArray& path) {
        ::unlink(linkTemp.constData());
        return ::symlink(text.constData(), linkTemp.constData()) == 0 &&
               ::rename(linkTemp.constData(), path.constData()) == 0;
    };

    const QByteArray current = linkText(pointer);
    struct stat pointerInfo {};
    if (current.isNull() && ::lstat(pointer.constData(), &pointerInfo) == 0)
        return fail(pointer_, EEXIST); // something of the user's has the name

    // Each table keeps the permissions of the one it replaces.
    QList<qsizetype> foreign; // targets that are not yet links into the set
    for (qsizetype i : std::as_const(inSet)) {
        const QByteArray target = bytes(targets_[i]);
        struct stat info {};
        if (::stat(target.constData(), &info) == 0)
            ::chmod(bytes(parts_[i]).constData(), info.st_mode & 07777);
        if (linkText(target) != bytes(linkTo(i))) foreign.append(i);
    }

    // Targets that are plain files (or another's links) become links into
    // a folder of what they show now, which the set's link names first:
    // until the new set is in place, every target still shows the old.
    QByteArray kept;
    if (!foreign.isEmpty()) {
        bool anyShown = false;
        for (qsizetype i : std::as_const(foreign)) {
            struct stat info {};
            anyShown = anyShown || ::stat(bytes(targets_[i]).constData(), &info) == 0;
        }
        if (anyShown) {
            kept = dir + '/' + SetPrefix + QByteArray::number(::getpid()) +
                   QByteArrayLiteral(".XXXXXX");
            if (!::mkdtemp(kept.data())) return fail(targets_[foreign.first()], errno);
            openToReaders(kept);
            for (qsizetype i : std::as_const(inSet)) {
                const QByteArray target = bytes(targets_[i]);
                const QByteArray keep = kept + '/' + bytes(fileNameOf(parts_[i]));
                struct stat info {};
                if (::stat(target.constData(), &info) != 0) continue;
                if (::linkat(AT_FDCWD, target.constData(), AT_FDCWD, keep.constData(),
                             AT_SYMLINK_FOLLOW) != 0 &&
                    !copyFile(target, keep)) {
                    const int error = errno;
                    Leftovers::removeTree(kept);
                    return fail(targets_[i], error);
                }
            }
            if (!placeLink(kept.mid(kept.lastIndexOf('/') + 1), pointer)) {
                const int error = errno;
                Leftovers::removeTree(kept);
                return fail(pointer_, error);
            }
        }
        for (qsizetype i : std::as_const(foreign)) {
            if (!placeLink(bytes(linkTo(i)), bytes(targets_[i])))
                return fail(targets_[i], errno);
        }
    }

    // The one step that puts the new set in place. A signal from here on
    // leaves the folder to the next run rather than take it from under the
    // link.
    Leftovers::forget(registration_);
    registration_ = 0;
    const QByteArray folder = bytes(setFolder_);
    if (!placeLink(folder.mid(folder.lastIndexOf('/') + 1), pointer)) return fail(pointer_, errno);

    // The earlier set's folders, now that nothing names them.
    if (!current.isEmpty() && !current.contains('/') && current.startsWith(SetPrefix))
        Leftovers::removeTree(dir + '/' + current);
    if (!kept.isEmpty()) Leftovers::removeTree(kept);
    return true;
}
