/*
 * Keeps a locked list of temporary paths, each under an id, and removes them all when SIGINT or
 * SIGTERM arrives. The handler only writes the signal's number into a pipe. A thread started by
 * removeOnSignals() reads that byte, empties the list under the lock and raises the signal again
 * with its default action. Once that removal has begun, makeFolder(), makeFile() and forget() park
 * their caller for good instead of touching the list. A zero byte written at static destruction
 * ends the thread. ownerOf() and removeDeadOwners() read process ids out of entry names, to clear
 * what dead runs left.
 */
#include "text/leftovers.h"

#include <QList>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One registered path: id is the number makeFolder() or makeFile() returned, and folder chooses
// removeTree() over unlink().
struct Entry {
    int id;
    QByteArray path;
    bool folder;
};

// Function-local statics, so the lock and the list exist on first use, whatever order static
// objects are built in.
std::mutex& registryLock() {
    static std::mutex lock;
    return lock;
}

QList<Entry>& registry() {
    static QList<Entry> entries;
    return entries;
}

// The read end [0] is the remover thread's; the handler and the Remover destructor write to [1].
// When pipe2() fails, both stay -1 and no handler is installed, so nothing ever writes to them.
int signalPipe[2] = {-1, -1};
// Set only by removeAll() and never cleared: from then on the process is ending.
bool stopping = false; // under the registry's lock

// Parks the calling thread; pause() returns after each signal, so it loops until the remover
// thread ends the process.
[[noreturn]] void waitForTheEnd() {
    for (;;)
        ::pause();
}

// Read by endBySignalIfAny(), so that the main thread waits for the remover's exit rather than
// ending with its own status.
volatile sig_atomic_t signalled = 0;

// Only what is safe in a handler: the signal goes to the cleaning thread.
void onSignal(int signal) {
    signalled = 1;
    // write() may change errno under whatever code the signal interrupted, so errno is put back
    // afterwards.
    const int saved = errno;
    // One byte carries the signal's number; SIGINT and SIGTERM both fit, and neither is 0, which
    // the thread reads as the request to stop.
    const unsigned char code = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &code, 1);
    errno = saved;
}

// Holds the lock from start to end, so no path can be registered after the loop has run; stopping
// tells later callers to park instead.
void removeAll() {
    const std::lock_guard lock(registryLock());
    stopping = true;
    for (const Entry& entry : std::as_const(registry())) {
        if (entry.folder)
            Leftovers::removeTree(entry.path);
        else
            ::unlink(entry.path.constData());
    }
    registry().clear();
}

} // namespace

namespace Leftovers {

// call_once makes a second call a no-op, so the thread, the pipe and the handlers are set up at
// most once.
void removeOnSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Without a pipe the signals keep their default action and nothing is removed on them.
        if (::pipe2(signalPipe, O_CLOEXEC) != 0) return;
        // The thread ends with the process: a zero byte at exit tells it to
        // stop, and it is joined.
        struct Remover {
            std::thread thread{[] {
                unsigned char code = 0;
                // A read cut short by a signal is retried. EOF or any other error leaves code at
                // 0, and the thread then ends as if asked to stop.
                while (::read(signalPipe[0], &code, 1) < 0 && errno == EINTR) {
                }
                // 0 is the destructor's stop byte at normal exit: nothing is removed then.
                if (code == 0) return;
                removeAll();
                // Ends as the signal would have ended it, for the shell's
                // status (130 for Ctrl-C).
                std::signal(code, SIG_DFL);
                // This thread may have the signal blocked; unblocking it lets raise() act at once
                // with the default action. _exit(128 + code) follows for the case that raise()
                // returns: 128 + 2 = 130 for SIGINT.
                sigset_t set;
                sigemptyset(&set);
                sigaddset(&set, code);
                pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
                ::raise(code);
                ::_exit(128 + code);
            }};
            // Runs among the static destructors at normal exit. It is the one writer of a zero
            // byte, and the thread reads only one byte, so the write cannot block.
            ~Remover() {
                // The pipe is the thread's alone and holds at most a byte.
                const unsigned char stop = 0;
                [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &stop, 1);
                thread.join();
            }
        };
        // Built before the handlers are installed, so a signal never comes before the thread that
        // reads the pipe exists.
        static Remover remover;
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART lets slow calls in other threads resume after the handler runs, instead of
        // failing with EINTR.
        action.sa_flags = SA_RESTART;
        for (int signal : {SIGINT, SIGTERM}) {
            // A signal ignored when the tool started (nohup, a background
            // job of a shell without job control) stays ignored.
            struct sigaction previous {};
            if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
                continue;
            ::sigaction(signal, &action, nullptr);
        }
    });
}

namespace {

// The caller must hold registryLock(). Ids start at 1, so 0 stays free to mean failure.
int registerLocked(const QByteArray& path, bool folder) {
    static int next = 1;
    registry().append({next, path, folder});
    return next++;
}

} // namespace

void endBySignalIfAny() {
    if (signalled) waitForTheEnd();
}

// The lock is held across mkdtemp() and the append. That is what keeps removeAll() from running
// between the two steps.
int makeFolder(QByteArray& pathTemplate) {
    std::unique_lock lock(registryLock());
    if (stopping) {
        lock.unlock();
        waitForTheEnd();
    }
    // On failure, returns 0 with mkdtemp()'s errno, and nothing is registered.
    if (!::mkdtemp(pathTemplate.data())) return 0;
    return registerLocked(pathTemplate, true);
}

int makeFile(QByteArray& pathTemplate, int* fd) {
    std::unique_lock lock(registryLock());
    if (stopping) {
        lock.unlock();
        waitForTheEnd();
    }
    *fd = ::mkostemp(pathTemplate.data(), O_CLOEXEC);
    if (*fd < 0) return 0;
    return registerLocked(pathTemplate, false);
}

void forget(int registration) {
    std::unique_lock lock(registryLock());
    if (stopping) {
        lock.unlock();
        waitForTheEnd();
    }
    // An id that is unknown, or already forgotten, removes nothing.
    registry().removeIf([&](const Entry& entry) { return entry.id == registration; });
}

bool processIsGone(pid_t pid) {
    // Signal 0 only checks for the process. EPERM means the process exists under another user, so
    // only ESRCH counts as gone. A pid of 0 or less would address process groups, so it is never
    // passed to kill().
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

void removeDeadOwners(const QByteArray& folder, const QByteArray& prefix) {
    // Dead entries are collected first and removed after closedir(), so the folder is not changed
    // while it is being listed.
    DIR* listing = ::opendir(folder.constData());
    if (!listing) return;
    QList<QByteArray> dead;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        const pid_t owner = ownerOf(name, prefix);
        if (owner && processIsGone(owner)) dead.append(folder + '/' + name);
    }
    ::closedir(listing);
    for (const QByteArray& path : std::as_const(dead)) {
        // lstat() rather than stat(): a link named like a leftover is unlinked, never followed
        // into its target.
        struct stat info {};
        if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            removeTree(path);
        else
            ::unlink(path.constData());
    }
}

void removeTree(const QByteArray& path) {
    // A path that cannot be opened as a folder still gets rmdir(), which then fails for a file.
    if (DIR* dir = ::opendir(path.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..") continue;
            const QByteArray child = path + '/' + name;
            struct stat info {};
            if (::lstat(child.constData(), &info) == 0 && S_ISDIR(info.st_mode))
                removeTree(child);
            else
                ::unlink(child.constData());
        }
        ::closedir(dir);
    }
    ::rmdir(path.constData());
}

pid_t ownerOf(const QByteArray& name, const QByteArray& prefix) {
    if (!name.startsWith(prefix)) return 0;
    pid_t pid = 0;
    qsizetype i = prefix.size();
    // The pid < 100000000 bound keeps the sum from overflowing. A tenth digit then stops the loop
    // on a digit, which is neither '-' nor '.', so the result is 0. With prefix "t": "t1234-x"
    // gives 1234, "t1234x" gives 0, and "t-x" gives 0.
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 100000000; ++i)
        pid = pid * 10 + (name[i] - '0');
    // A random name that starts with a digit is no process's.
    if (i == prefix.size() || (i < name.size() && name[i] != '-' && name[i] != '.')) return 0;
    return pid;
}

} // namespace Leftovers
