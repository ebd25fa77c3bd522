/*
 * Handles the corpus options of the command-line tool. run checks how they combine, then either
 * counts the given files and folders as one corpus or adds up partial results read back from
 * files. Both paths end in writeTables, which passes the counting or merging as a callback to a
 * single sink. That sink is a PartialWriter with --partial, or otherwise CorpusTables writing
 * through a TableSet, after which the overview is printed unless quiet_ is set. A file that cannot
 * be read or counted is reported, recorded as unread and makes the exit code 1 while the rest go
 * on; a CorpusError while counting ends the run.
 */
#include "cli/corpuscli.h"

#include "analysis/corpus/corpusfiles.h"
#include "analysis/corpus/corpusmerge.h"
#include "analysis/corpus/corpusrun.h"
#include "analysis/corpus/partialreader.h"
#include "analysis/corpus/partialwriter.h"
#include "analysis/engine/listcollator.h"
#include "analysis/engine/textlines.h"
#include "analysis/report/analysistext.h"
#include "analysis/report/corpustables.h"
#include "cli/cliconsole.h"
#include "cli/clitext.h"
#include "cli/tableset.h"
#include "import/documentreader.h"
#include "text/fileerror.h"
#include "text/filename.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

using CliText::quoted;

namespace {

const QString CorpusName = QStringLiteral("corpus");
const QString FilesFromName = QStringLiteral("files-from");
const QString FilesFrom0Name = QStringLiteral("files-from0");
const QString ListFilesName = QStringLiteral("list-files");
const QString ListFiles0Name = QStringLiteral("list-files0");
const QString PartialName = QStringLiteral("partial");
const QString MergeName = QStringLiteral("merge");
const QString MemoryName = QStringLiteral("memory");

std::string engineName(PdfTextExtractor::Engine engine) {
    // The engine's name is stored in the settings of a partial result, so partials made with
    // different engines are refused at merge.
    return engine == PdfTextExtractor::Engine::Tool ? "xpdf" : "pdfium";
}

// The tags of the seven tables, in the order the tables are written.
const QStringList Tags = {"Overview", "Char", "Word", "Line", "2-Phrase", "3-Phrase", "4-Phrase"};

} // namespace

// A function-local static, built on the first call and shared by every caller; isWanted walks it.
const QList<QCommandLineOption>& CorpusCli::options() {
    static const QList<QCommandLineOption> list = {
        QCommandLineOption(
            CorpusName,
            QStringLiteral("Count all FILEs together as one corpus: folders stand for their "
                           ".txt and .pdf files at any depth, in byte order of their paths. "
                           "Prints the corpus's overview, with --out writes its tables as "
                           "corpus_Word.csv and so on, each with a column of the number of "
                           "files an item occurs in.")),
        QCommandLineOption(FilesFromName,
                           QStringLiteral("With --corpus, also take the files named in LIST, "
                                          "one a line (- for standard input)."),
                           QStringLiteral("LIST")),
        QCommandLineOption(FilesFrom0Name,
                           QStringLiteral("With --corpus, also take the files named in LIST, "
                                          "each ended by a NUL byte, as find -print0 writes "
                                          "them (- for standard input)."),
                           QStringLiteral("LIST")),
        QCommandLineOption(ListFilesName,
                           QStringLiteral("With --corpus, print its files, one a line, for "
                                          "people to read, and exit.")),
        QCommandLineOption(ListFiles0Name,
                           QStringLiteral("With --corpus, print its files, each ended by a "
                                          "NUL byte, for xargs -0 and other programs, and "
                                          "exit.")),
        QCommandLineOption(PartialName,
                           QStringLiteral("With --corpus or --merge, write the counts as a "
                                          "partial result into OUT instead of tables."),
                           QStringLiteral("OUT")),
        QCommandLineOption(MergeName,
                           QStringLiteral("Add up the partial results given as FILEs, the "
                                          "first one's files first, as --corpus over all "
                                          "their files would count them.")),
        QCommandLineOption(MemoryName,
                           QStringLiteral("With --corpus, stay within about MB megabytes: "
                                          "counts beyond are written to the temporary folder "
                                          "and merged at the end (default: half of the "
                                          "machine's memory). A file larger than that is "
                                          "still counted whole."),
                           QStringLiteral("MB")),
    };
    return list;
}

// True when any of the eight options in options() is set, --merge and --partial included.
bool CorpusCli::isWanted(const QCommandLineParser& parser) {
    for (const QCommandLineOption& option : options())
        if (parser.isSet(option)) return true;
    return false;
}

CorpusCli::CorpusCli(CliConsole& console, const QString& wordCharacters,
                     const std::string& collation, QChar separator, bool quiet,
                     PdfTextExtractor& pdf, PdfTextExtractor::Engine pdfEngine)
    : console_(console), wordCharacters_(wordCharacters), collation_(collation),
      separator_(separator), quiet_(quiet), pdf_(pdf), pdfEngine_(pdfEngine) {}

int CorpusCli::run(const QCommandLineParser& parser) {
    // 2 is the usage exit, the same value as AnalyzeCli's BadUsage.
    if (!checkOptions(parser)) return 2;
    outDir_ = parser.value(QStringLiteral("out"));
    // Both are read even when absent; an empty value stands for "no --out" or "no --partial" from
    // here on.
    partial_ = parser.value(PartialName);
    const int code = parser.isSet(MergeName) ? mergePartials(parser) : countCorpus(parser);
    // A failed write on standard output (the overview or the file list) turns a successful run
    // into 1. outputFailed also prints that error, once.
    return console_.outputFailed() ? 1 : code;
}

bool CorpusCli::checkOptions(const QCommandLineParser& parser) {
    const bool corpus = parser.isSet(CorpusName), merge = parser.isSet(MergeName);
    if (corpus && merge) {
        console_.usageError(QStringLiteral("--corpus and --merge exclude each other."));
        return false;
    }
    // Each of these options works only with --corpus, so --merge refuses them too.
    for (const QString& name :
         {FilesFromName, FilesFrom0Name, ListFilesName, ListFiles0Name, MemoryName}) {
        if (parser.isSet(name) && !corpus) {
            console_.usageError(QStringLiteral("--%1 goes with --corpus.").arg(name));
            return false;
        }
    }
    if (parser.isSet(PartialName)) {
        if (!corpus && !merge) {
            console_.usageError(QStringLiteral("--partial goes with --corpus or --merge."));
            return false;
        }
        if (parser.value(PartialName).isEmpty()) {
            console_.usageError(QStringLiteral("--partial needs a file."));
            return false;
        }
        // --out and --partial name two different outputs, and only one is ever written.
        if (parser.isSet(QStringLiteral("out"))) {
            console_.usageError(QStringLiteral("--partial and --out exclude each other."));
            return false;
        }
    }
    if (parser.isSet(MemoryName)) {
        bool ok = false;
        const qulonglong megabytes = parser.value(MemoryName).toULongLong(&ok);
        // The range is 1 to 2^40 megabytes. The upper bound keeps the later shift by 20 within 64
        // bits, since 2^40 << 20 is 2^60 bytes.
        if (!ok || megabytes < 1 || megabytes > (qulonglong(1) << 40)) {
            console_.usageError(QStringLiteral("--memory needs a whole number of megabytes "
                                               "above 0."));
            return false;
        }
    }
    // --merge needs at least one partial, because mergePartials reads readers.front().
    if (merge && parser.positionalArguments().isEmpty()) {
        console_.usageError(QStringLiteral("No partial result given."));
        return false;
    }
    if (parser.isSet(ListFilesName) && parser.isSet(ListFiles0Name)) {
        console_.usageError(QStringLiteral("--list-files and --list-files0 exclude each other."));
        return false;
    }
    // --files-from and --files-from0 may supply every file, so no positional file is needed then.
    if (corpus && parser.positionalArguments().isEmpty() && !parser.isSet(FilesFromName) &&
        !parser.isSet(FilesFrom0Name)) {
        console_.usageError(QStringLiteral("No file given."));
        return false;
    }
    return true;
}

// Gathers the positional paths, then those read from each list, then expands folders. An
// unreadable list is reported and the other lists are still read. The result is false after any
// such error or an error from expand, but files still holds every path that was found.
bool CorpusCli::fileList(const QCommandLineParser& parser, QStringList* files) {
    QStringList paths = parser.positionalArguments();
    bool complete = true;
    // A list option may be given several times. Each value is read in turn, and "-" reads standard
    // input.
    auto readLists = [&](const QString& option, CorpusFiles::ListSeparator separator) {
        for (const QString& list : parser.values(option)) {
            QString reason;
            const bool read =
                list == u"-" ? CorpusFiles::readList(stdin, separator, &paths, &reason)
                             : CorpusFiles::readList(list, separator, &paths, &reason);
            if (!read) {
                console_.printError(CliText::escapedMessage(
                    FileErrorText::text(FileError::system(FileError::Action::Read, list, reason)),
                    list));
                complete = false;
            }
        }
    };
    readLists(FilesFromName, CorpusFiles::ListSeparator::Line);
    readLists(FilesFrom0Name, CorpusFiles::ListSeparator::Nul);
    QStringList errors;
    *files = CorpusFiles::expand(paths, &errors);
    for (const QString& error : std::as_const(errors)) {
        console_.printError(error);
        complete = false;
    }
    return complete;
}

int CorpusCli::countCorpus(const QCommandLineParser& parser) {
    QStringList files;
    bool allDone = fileList(parser, &files);
    // Listing writes the expanded names and stops before anything is counted. An unreadable list
    // still gives exit code 1.
    if (parser.isSet(ListFilesName) || parser.isSet(ListFiles0Name)) {
        // The names' own bytes: a script gives them back to open().
        const char end = parser.isSet(ListFiles0Name) ? '\0' : '\n';
        QByteArray list;
        for (const QString& file : std::as_const(files))
            list += FileName::toBytes(file) + end;
        console_.writeBytes(list);
        return allDone ? 0 : 1;
    }

    // Without a collation id the system locale's order is used; otherwise an ICU collator is built
    // for that id.
    const std::unique_ptr<ListCollator> collator = collation_.empty()
                                                       ? std::make_unique<ListCollator>(QLocale())
                                                       : ListCollator::forIcuLocale(collation_);
    const CorpusSettings settings =
        CorpusSettings::of(*collator, wordCharacters_, engineName(pdfEngine_));
    // The overview alone needs no phrases.
    const bool withPhrases = !outDir_.isEmpty() || !partial_.isEmpty();
    CorpusRun corpus(settings, withPhrases);
    if (parser.isSet(MemoryName))
        corpus.setMemoryLimit(parser.value(MemoryName).toULongLong() << 20);

    const auto convert = DocumentReader::converter(pdf_, pdfEngine_);
    // Files are counted in the order expand returned them. The index drives the progress line,
    // shown as [i+1/n].
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& path = files[i];
        showProgress(std::uint64_t(i), std::uint64_t(files.size()), path);
        // Read as a single file's run reads it.
        TextLines lines;
        lines.setTrailingBreak(true);
        FileError error;
        DocumentReader::Document document;
        const std::string pathBytes = FileName::toBytes(path).toStdString();
        // A file that cannot be read is recorded in the corpus as unread with its reason, and
        // counting goes on with the next file.
        if (!DocumentReader::read(path, convert, document, &error)) {
            const QString message = CliText::escapedMessage(FileErrorText::text(error), path);
            console_.printError(DocumentReader::isPdf(path)
                                    ? QStringLiteral("%1: %2").arg(quoted(path), message)
                                    : message);
            // The reason is stored without escapes; escaping is applied only to what the terminal
            // shows.
            corpus.addUnread(pathBytes, FileErrorText::text(error).toStdString());
            allDone = false;
            continue;
        }
        lines.adoptUtf8Text(std::move(document.utf8));
        try {
            corpus.addText(lines, pathBytes);
        } catch (const CorpusError& e) {
            console_.printError(
                QStringLiteral("%1: %2").arg(quoted(path), CliText::exceptionText(e)));
            return 1;
        } catch (const std::bad_alloc&) {
            console_.printError(QStringLiteral("not enough memory to count %1").arg(quoted(path)));
            corpus.addUnread(pathBytes, "not enough memory to count it");
            allDone = false;
        } catch (const std::exception& e) {
            console_.printError(
                QStringLiteral("%1: %2").arg(quoted(path), CliText::exceptionText(e)));
            // Any other exception is reported and recorded as unread in the same words.
            corpus.addUnread(pathBytes, CliText::exceptionText(e).toStdString());
            allDone = false;
        }
    }
    // Cleared before the tables are written, because writeOutput does not clear the progress line
    // the way printError does.
    console_.clearProgress();

    // finish runs inside writeTables, so its failures are reported the same way as writing
    // failures. The exit code is 0 only when every file was read and every table written.
    const bool written = writeTables([&](CorpusSink& sink) { corpus.finish(sink); });
    return written && allDone ? 0 : 1;
}

int CorpusCli::mergePartials(const QCommandLineParser& parser) {
    // readers own the partials. sources holds plain pointers to the same objects for CorpusMerge,
    // valid while readers lives.
    std::vector<std::unique_ptr<PartialReader>> readers;
    std::vector<CorpusSource*> sources;
    try {
        // A CorpusError from opening any one partial ends the merge with 1 before any check is
        // made.
        for (const QString& path : parser.positionalArguments()) {
            readers.push_back(std::make_unique<PartialReader>(path));
            sources.push_back(readers.back().get());
        }
    } catch (const CorpusError& e) {
        console_.printError(e.message());
        return 1;
    }
    // Classes and order come from the collator's sort keys: partials
    // counted otherwise cannot be added up.
    const PartialReader& first = *readers.front();
    // Every reader is compared with the first, the first included, which shows no difference. The
    // first mismatch found ends the merge.
    for (const auto& reader : readers) {
        const CorpusSettings::Difference difference =
            first.header().settings.differenceFrom(reader->header().settings);
        if (difference.what.isEmpty()) continue;
        console_.printError(
            QStringLiteral("Cannot merge %1 with %2: they differ in the %3, %4 in %2 "
                           "and %5 in %1.")
                .arg(quoted(reader->path()), quoted(first.path()), difference.what,
                     quoted(difference.ours), quoted(difference.theirs)));
        return 1;
    }
    // Since every partial matched the first, checking the options on this command line against the
    // first covers them all.
    if (!sameAsGiven(parser, first.header().settings, first.path())) return 1;
    return writeTables([&](CorpusSink& sink) { CorpusMerge::merge(sources, sink); }) ? 0 : 1;
}

bool CorpusCli::sameAsGiven(const QCommandLineParser& parser, const CorpusSettings& settings,
                            const QString& partial) {
    // Options given with --merge cannot change what the partials counted.
    CorpusSettings given = settings;
    // wordCharacters_ is compared when either --word-chars or --preset is given.
    if (parser.isSet(QStringLiteral("word-chars")) || parser.isSet(QStringLiteral("preset")))
        given.wordCharacters = wordCharacters_;
    if (parser.isSet(QStringLiteral("locale"))) {
        const std::unique_ptr<ListCollator> collator =
            collation_.empty() ? std::make_unique<ListCollator>(QLocale())
                               : ListCollator::forIcuLocale(collation_);
        given.collation = collator->localeName();
    }
    if (parser.isSet(QStringLiteral("pdf-engine"))) given.pdfEngine = engineName(pdfEngine_);
    const CorpusSettings::Difference difference = settings.differenceFrom(given);
    if (difference.what.isEmpty()) return true;
    console_.printError(
        QStringLiteral("Cannot merge %1 as asked: it differs in the %2, %3 in %1 and "
                       "%4 given.")
            .arg(quoted(partial), difference.what, quoted(difference.ours),
                 quoted(difference.theirs)));
    return false;
}

// write is the callback that fills the sink: counting a corpus or merging partials. With --partial
// the sink is a PartialWriter; otherwise it is CorpusTables, followed by the overview.
bool CorpusCli::writeTables(const std::function<void(CorpusSink&)>& write) {
    // What went wrong while the stream was written, in words.
    auto failure = [](const QString& what) {
        try {
            throw;
        } catch (const std::bad_alloc&) {
            return QStringLiteral("not enough memory to write %1").arg(what);
        } catch (const std::exception& e) {
            return CliText::exceptionText(e);
        }
    };
    // --partial excludes --out, so the partial file is the only output and no overview is printed.
    if (!partial_.isEmpty()) {
        try {
            // Failures in the writer's constructor and in the writing both reach the same catch.
            PartialWriter writer(partial_);
            write(writer);
        } catch (const std::exception&) {
            console_.printError(CliText::escapedMessage(failure(quoted(partial_)), partial_));
            return false;
        }
        return true;
    }

    // mkpath also creates missing parent folders, and it succeeds when the folder already exists.
    if (!outDir_.isEmpty() && !QDir().mkpath(outDir_)) {
        console_.printError(QStringLiteral("Cannot create the folder %1.").arg(quoted(outDir_)));
        return false;
    }
    // The seven tables are one set, as a single file's are.
    const TableSet set = outDir_.isEmpty() ? TableSet(QDir(), QString(), {})
                                           : TableSet(QDir(outDir_), CorpusName, Tags);
    // Numbers are formatted with the system locale, and separator_ is the field separator given by
    // the caller.
    CorpusTables tables(set.parts(), separator_, QLocale());
    try {
        write(tables);
    } catch (const std::exception&) {
        console_.printError(set.targetNamed(failure(QStringLiteral("the corpus's tables"))));
        set.discard();
        return false;
    }
    // replaceTargets reports its own failures on the console. Its result becomes the return value,
    // but the overview is still printed.
    const bool allWritten = set.replaceTargets(console_);

    const AnalysisOverview& overview = tables.overview();
    // A corpus that has files but no words gets a warning naming the word characters. The warning
    // does not change the return value.
    if (tables.files() > 0 && overview.totalWords == 0)
        console_.printError(CliText::plainBreaks(
            AnalysisText::noWordsMessage(AnalysisLabels(), tables.settings().wordCharacters)));
    if (!quiet_) {
        const auto rows =
            CorpusTables::overviewRows(overview, tables.files(), CorpusLabels(), QLocale());
        // Labels are padded to the longest one. With labels of 5 and 9 characters, both become 9
        // wide, followed by two spaces, so the values line up.
        qsizetype width = 0;
        for (const auto& row : rows)
            width = qMax(width, row.first.size());
        QString block;
        for (const auto& [label, value] : rows)
            block += label.leftJustified(width) + QStringLiteral("  ") + value + u'\n';
        console_.writeOutput(block);
    }
    return allWritten;
}

void CorpusCli::showProgress(std::uint64_t file, std::uint64_t files, const QString& path) {
    // The third of ten files shows as "[3/10] name", using the bare file name escaped only when
    // needed.
    const QString line = QStringLiteral("[%1/%2] %3")
                             .arg(file + 1)
                             .arg(files)
                             .arg(CliText::shownName(QFileInfo(path).fileName()));
    console_.showProgress(line);
}
