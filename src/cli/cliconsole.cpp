/*
 * Implements the console's writes. Text for standard output goes out as UTF-8 and is flushed at
 * once, and the errno of the first failure is kept in outputError_, so later output is skipped and
 * outputFailed can report it once. Messages and the usage hint go to standard error, each after
 * the progress line is cleared, so the two never share a line. guardStandardStreams sets a
 * file-wide flag that makes every later output write fail with EBADF, so the output is not
 * silently written to /dev/null.
 */
#include "cli/cliconsole.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Set by guardStandardStreams when standard output was closed at start, and never cleared.
bool outputClosed = false;

// 0, or the errno of a failed write.
int writeBytes(FILE* stream, const QByteArray& bytes) {
    // errno is cleared first because a short write or a failed flush may leave it unset; EIO is
    // then reported in its place.
    errno = 0;
    const bool written =
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size()) &&
        std::fflush(stream) == 0;
    if (written) return 0;
    std::clearerr(stream);
    return errno ? errno : EIO;
}

int writeText(FILE* stream, const QString& text) {
    return writeBytes(stream, text.toUtf8());
}

} // namespace

const QString CliConsole::ProgramName = QStringLiteral("lexometer-analyze");

void CliConsole::guardStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // F_GETFD fails with EBADF only for a descriptor that is not open. errno is read only
        // after fcntl has returned -1, because the || stops at any other result.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is this one.
        const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        // A failed open (-1) leaves fd closed. Any other number than fd is closed again, so it
        // does not stay open.
        if (null != fd && null >= 0) ::close(null);
        if (fd == STDOUT_FILENO) outputClosed = true;
    }
}

// Progress is shown only when standard error is a terminal, so a redirected log gets no
// carriage-return lines.
CliConsole::CliConsole() : progress_(isatty(STDERR_FILENO) == 1) {}

void CliConsole::writeOutput(const QString& text) {
    if (outputError_) return;
    outputError_ = outputClosed ? EBADF : writeText(stdout, text);
}

void CliConsole::writeBytes(const QByteArray& bytes) {
    if (outputError_) return;
    outputError_ = outputClosed ? EBADF : ::writeBytes(stdout, bytes);
}

bool CliConsole::outputFailed() {
    if (!outputError_) return false;
    if (outputClosed)
        printError(QStringLiteral("write error on standard output: it is closed"));
    else
        printError(QStringLiteral("write error on standard output: %1")
                       .arg(QString::fromLocal8Bit(std::strerror(outputError_))));
    return true;
}

void CliConsole::printError(const QString& message) {
    clearProgress();
    writeText(stderr, ProgramName + QStringLiteral(": ") + message + u'\n');
}

void CliConsole::usageError(const QString& message) {
    printError(message);
    // One line pointing at the help, as the core utilities do: the whole
    // help would bury the message.
    writeText(stderr, QStringLiteral("Try '%1 --help' for more information.\n").arg(ProgramName));
}

void CliConsole::showProgress(const QString& line) {
    if (!progress_) return;
    // Pads to the width of the previous line. A 20-character line after a 25-character one gets 5
    // spaces, so no tail of the old line is left after the \r.
    const QString pad(qMax<qsizetype>(0, progressWidth_ - line.size()), u' ');
    progressWidth_ = line.size();
    writeText(stderr, u'\r' + line + pad);
}

void CliConsole::clearProgress() {
    if (!progress_ || progressWidth_ == 0) return;
    // Blanks the whole line and returns to column 0, so the next message starts at the left edge.
    writeText(stderr, u'\r' + QString(progressWidth_, u' ') + u'\r');
    progressWidth_ = 0;
}
