#include "cli/analyzecli.h"

#include "analysis/engine/memorytuning.h"
#include "cli/cliconsole.h"
#include "text/filename.h"
#include "text/leftovers.h"

#include <QCoreApplication>

#include <cstdio>
#include <new>

int main(int argc, char* argv[]) {
    // Before anything opens a file, which would take a closed standard
    // stream's number and receive what was meant for it.
    CliConsole::guardStandardStreams();
    MemoryTuning::apply();
    // Ctrl-C or a kill leaves no temporary tables, partials or runs.
    Leftovers::removeOnSignals();
    // File names are bytes; Qt's arguments() would lose those that are
    // not UTF-8.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(FileName::fromBytes(argv[i]));
    // Each file's own shortage of memory is reported by the tool; this is for
    // one before or between the files.
    int status = AnalyzeCli::FileFailed;
    try {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("lexometer-analyze"));
        AnalyzeCli cli;
        status = cli.run(arguments);
    } catch (const std::bad_alloc&) {
        std::fputs("lexometer-analyze: not enough memory\n", stderr);
    }
    // A signal that came while the run went on still ends it as a signal.
    Leftovers::endBySignalIfAny();
    return status;
}
