/*
 * Turns named paths into the list of corpus files: each named folder is walked recursively for
 * files ending in .txt or .pdf in any letter case, and what it holds is sorted by bytes, while
 * other paths pass through unchanged. readList reads names from a stream or file, separated by
 * newlines or NUL bytes, and adds them only when the whole list reads without being refused.
 */
#include "analysis/corpus/corpusfiles.h"

#include "text/filename.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <climits>
#include <dirent.h>
#include <sys/stat.h>

namespace {

bool hasCorpusExtension(std::string_view name) {
    // Fewer than four bytes cannot hold a dot and three letters.
    if (name.size() < 4) return false;
    const std::string_view tail = name.substr(name.size() - 4);
    // Only ASCII letters are lowered, so multibyte names are compared byte for byte.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    std::string ext;
    for (char c : tail)
        ext += lower(c);
    return ext == ".txt" || ext == ".pdf";
}

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Adds the corpus files under `folder` (bytes, without a trailing slash
// unless it is the root) to `found`. Names are bytes as the system keeps
// them, so that the order is that of their bytes.
void walk(const std::string& folder, std::vector<std::string>& found, QStringList* errors) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        if (errors)
            errors->append(QStringLiteral("Cannot read folder \"%1\". %2")
                               .arg(FileName::fromBytes(folder),
                                    systemReason(errno)));
        return;
    }
    std::vector<std::string> folders;
    // The root already ends with a slash, so "/" and "a" give "/a", not "//a".
    const std::string prefix = folder.ends_with('/') ? folder : folder + '/';
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = prefix + std::string(name);
        unsigned char type = entry->d_type;
        // lstat does not follow links, so a link is seen as a link and a link to a folder is never
        // walked.
        if (type == DT_UNKNOWN) {
            struct stat info {};
            // Entries that cannot be examined are skipped without an error.
            if (::lstat(path.c_str(), &info) != 0) continue;
            type = S_ISDIR(info.st_mode)   ? DT_DIR
                   : S_ISLNK(info.st_mode) ? DT_LNK
                   : S_ISREG(info.st_mode) ? DT_REG
                                           : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            folders.push_back(path);
        } else if (hasCorpusExtension(name)) {
            // A link counts when it leads to a file; a link to a folder is
            // never followed.
            if (type == DT_LNK) {
                struct stat info {};
                if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                    found.push_back(path);
            } else if (type == DT_REG) {
                found.push_back(path);
            }
        }
    }
    ::closedir(dir);
    // Subfolders are walked after the folder is closed, so at most one directory is open at a
    // time.
    for (const std::string& sub : folders)
        walk(sub, found, errors);
}

} // namespace

namespace CorpusFiles {

bool isCorpusFile(const QString& name) {
    return hasCorpusExtension(FileName::toBytes(name).toStdString());
}

QStringList expand(const QStringList& paths, QStringList* errors) {
    QStringList files;
    for (const QString& path : paths) {
        const QByteArray bytes = FileName::toBytes(path);
        struct stat info {};
        // A folder named directly is listed even when the name is a link.
        if (::stat(bytes.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            files.append(path);
            continue;
        }
        std::vector<std::string> found;
        walk(bytes.toStdString(), found, errors);
        // Sorted per named folder, by the bytes of whole paths.
        std::sort(found.begin(), found.end());
        for (const std::string& file : found)
            files.append(FileName::fromBytes(file));
    }
    return files;
}

bool readList(std::FILE* stream, ListSeparator separator, QStringList* paths, QString* error) {
    const char end = separator == ListSeparator::Nul ? '\0' : '\n';
    std::string name;
    std::uint64_t number = 1;
    // A list refused gives no name: what it names is in doubt.
    QStringList found;
    auto take = [&] {
        // In line mode a line ending in CRLF loses its carriage return.
        if (separator == ListSeparator::Line && !name.empty() && name.back() == '\r')
            name.pop_back();
        // Empty names are skipped, yet still take a number, so later messages keep the right line.
        if (!name.empty()) found.append(FileName::fromBytes(name));
        name.clear();
        ++number;
    };
    auto refuse = [&](const QString& reason) {
        if (error) *error = reason;
        return false;
    };
    char buffer[1 << 16];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, stream);
        for (std::size_t i = 0; i < got; ++i) {
            const char c = buffer[i];
            if (c == end) {
                take();
                continue;
            }
            // Reached only in line mode, since in NUL mode a NUL byte is the separator.
            if (c == '\0')
                return refuse(QStringLiteral("Line %1 holds a NUL byte; --files-from0 reads "
                                             "names that NUL bytes end.")
                                  .arg(number));
            name += c;
            // No path is that long; the line's "\r" may come on top.
            if (name.size() > PATH_MAX)
                return refuse(QStringLiteral("%1 %2 is longer than the longest path, %3 bytes.")
                                  .arg(separator == ListSeparator::Nul ? QStringLiteral("Name")
                                                                       : QStringLiteral("Line"))
                                  .arg(number)
                                  .arg(PATH_MAX));
        }
        // A short read means the end of the stream or an error, which ferror tells apart.
        if (got < sizeof buffer) break;
    }
    // Falls back to EIO when fread set no errno.
    if (std::ferror(stream)) return refuse(systemReason(errno ? errno : EIO));
    // The last name needs no separator after it.
    take();
    paths->append(found);
    return true;
}

bool readList(const QString& path, ListSeparator separator, QStringList* paths,
              QString* error) {
    std::FILE* stream = std::fopen(FileName::toBytes(path).constData(), "rb");
    if (!stream) {
        if (error) *error = systemReason(errno);
        return false;
    }
    const bool read = readList(stream, separator, paths, error);
    std::fclose(stream);
    return read;
}

} // namespace CorpusFiles
