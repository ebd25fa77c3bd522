#pragma once

#include <QByteArray>

#include <sys/types.h>

// Files and folders that a run writes only for a while: its temporary
// tables, partial results and spilled counts. Those registered are removed
// when the process is stopped by SIGINT or SIGTERM (once the tool has asked
// for that with removeOnSignals()); what a kill -9 leaves is named with the
// process's id, so that the next run can tell a dead process's leftovers
// from a running one's and remove them.
namespace Leftovers {

// Installs the handlers of SIGINT and SIGTERM: the registered paths are
// removed, then the process ends by the signal as it would have.
void removeOnSignals();

// Called as the process is about to end: when a signal came, its removal
// runs and ends the process by it, however far the run got meanwhile, so
// that the signal is never answered with success.
void endBySignalIfAny();

// Makes a folder or a file from a mkdtemp() template (the X's replaced in
// `pathTemplate`) and registers it until forget(): a signal never finds it
// made but not yet registered. A folder is removed with what it holds.
// Returns the registration, or 0 with errno set; a file's descriptor goes
// into `fd`.
int makeFolder(QByteArray& pathTemplate);
int makeFile(QByteArray& pathTemplate, int* fd);

// Ends a registration, once its path is kept or removed by its owner. When
// a signal's removal has begun it never returns: the process is ending, and
// what the caller would do next (put a folder in place) must not happen.
void forget(int registration);

// Whether no process has that id (ESRCH); a process of another user
// counts as alive.
bool processIsGone(pid_t pid);

// Removes what processes that are gone left in `folder`: each entry named
// `prefix`, a process id, then "-" or "." and anything (a folder with what
// it holds).
void removeDeadOwners(const QByteArray& folder, const QByteArray& prefix);

// Removes a folder and what it holds, without following links.
void removeTree(const QByteArray& path);

// The process id in a leftover's name: the digits after `prefix`, up to the
// name's end, a "-" or a "."; 0 when there are none.
pid_t ownerOf(const QByteArray& name, const QByteArray& prefix);

} // namespace Leftovers
