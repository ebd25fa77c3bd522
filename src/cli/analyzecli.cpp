/*
 * Runs the command-line analysis. run hands the arguments to parse, answers help and version,
 * passes the corpus modes to CorpusCli, and otherwise analyses each listed file in turn. For each
 * file, analyzeFile reads the text through readLines. It then either builds the overview and seven
 * tables, printed by printOverview and written as CSV by writeTables, or finds the places of a
 * word or phrase, sent to standard output by printHits or to a CSV file by writeConcordance. parse
 * must succeed first, because it sets the word characters, collation, separator, output folder,
 * context width and PDF settings that every later step reads. usedStems_ and firstBlock_ carry
 * across files, so output names never collide within a run and overview blocks are separated.
 */
#include "cli/analyzecli.h"

#include "analysis/engine/analysisrun.h"
#include "analysis/engine/listcollator.h"
#include "analysis/engine/phrasewords.h"
#include "analysis/engine/textlines.h"
#include "analysis/engine/wordcharacterpresets.h"
#include "analysis/report/concordancetext.h"
#include "analysis/report/csvwriter.h"
#include "analysis/report/tabletext.h"
#include "cli/cliconsole.h"
#include "cli/clitext.h"
#include "cli/corpuscli.h"
#include "cli/tableset.h"
#include "import/documentreader.h"
#include "info/versioninfo.h"
#include "text/fileerror.h"
#include "text/sidethread.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <vector>

using CliText::escapedMessage;
using CliText::plainBreaks;
using CliText::quoted;
using CliText::shownName;

namespace {

// The number of cells in the progress bar; showProgress fills progressPercent_ × 30 / 100 of them.
constexpr int BarWidth = 30;
// Hit lines are handed to standard output in blocks of about this many
// characters.
constexpr qsizetype HitBlockSize = 1 << 16;

// Pairs a table with the tag that names its file, such as "Word" in report_Word.csv. The table is
// held by reference, so the tables must outlive the array, as they do in writeTables.
struct Export {
    const TextTable& table;
    const char* tag;
};

// A field of a hit line with backslashes, tabs and line breaks escaped, so
// that every hit is one line of tab-separated fields.
QString hitField(const QString& text) {
    const auto special = [](QChar c) {
        return c == u'\\' || c == u'\t' || c == u'\r' || c == u'\n';
    };
    // Text with nothing to escape is returned as it is.
    if (std::none_of(text.begin(), text.end(), special)) return text;
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\') {
            out += QStringLiteral("\\\\");
        } else if (c == u'\t') {
            out += QStringLiteral("\\t");
        } else if (c == u'\r' || c == u'\n') {
            // CR LF is one break.
            out += QStringLiteral("\\n");
            // Example: "a\r\nb" becomes a\nb with a single break, while a lone CR or LF each
            // become \n and "\n\r" becomes two breaks.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Why --concordance cannot look up a text, naming what to change.
QString typedProblemMessage(const QString& typed, Concordance::TypedProblem problem,
                            const QString& wordCharacters) {
    using Concordance::TypedProblem;
    // The trimmed text is checked character by character, while the message quotes the text as
    // typed.
    const QString text = Concordance::trimmedTyped(typed);
    const QString cannot = QStringLiteral("Cannot look up %1: ").arg(quoted(typed));
    switch (problem) {
    case TypedProblem::None:
        // None has no message and falls through to the empty return; parse calls this only for a
        // real problem.
        break;
    case TypedProblem::Empty:
        return QStringLiteral("--concordance needs a word or a phrase.");
    case TypedProblem::NotWordCharacters:
        // The first character that is not a word character is named; if every character is one,
        // the general message follows.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (wordCharacters.contains(text[i])) continue;
            // A character beyond U+FFFF is named whole.
            const bool pair =
                text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
            return cannot + QStringLiteral("%1 is not a word character.")
                                .arg(quoted(text.mid(i, pair ? 2 : 1)));
        }
        return cannot + QStringLiteral("it is not a word.");
    case TypedProblem::TooManyWords: {
        // The words of a phrase, as the phrase rules split it.
        int words = 0;
        QString remainder = text;
        // Words are taken until takeNextWord returns empty, so the count uses the same splitting
        // as the phrase lookup.
        while (!PhraseWords::takeNextWord(remainder).isEmpty())
            ++words;
        return cannot + QStringLiteral("it has %1 words, and a phrase has 2 to 4.").arg(words);
    }
    case TypedProblem::BreakInside: {
        QString remainder = text;
        for (;;) {
            QChar ending;
            if (PhraseWords::takeNextWord(remainder, &ending).isEmpty()) break;
            // The first word whose ending character is a phrase break is named by that character.
            if (PhraseWords::isBreak(ending.unicode()))
                return cannot + QStringLiteral("%1 closes a phrase, so none runs across it.")
                                    .arg(quoted(QString(ending)));
        }
        // Reached when no word ends in a break.
        return cannot + QStringLiteral("a phrase does not run across a punctuation mark.");
    }
    }
    return {};
}

} // namespace

int AnalyzeCli::run(const QStringList& arguments) {
    QCommandLineParser parser;
    // parse has already printed its message; a bad option gives BadUsage before anything is
    // analysed.
    if (!parse(parser, arguments)) return BadUsage;
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        console_.writeOutput(parser.helpText());
        // Help text that could not be written to standard output still counts as a failure.
        return console_.outputFailed() ? FileFailed : Success;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        const int code = printVersion();
        return console_.outputFailed() ? FileFailed : code;
    }

    // The corpus modes get the settings parse made and handle the files themselves, so the
    // per-file loop below is skipped.
    if (CorpusCli::isWanted(parser)) {
        CorpusCli corpus(console_, wordCharacters_, collation_, separator_, quiet_, pdf_,
                         pdfEngine_);
        return corpus.run(parser);
    }

    // The folder is created once, before any file; mkpath also succeeds when it already exists.
    if (!outDir_.isEmpty() && !QDir().mkpath(outDir_)) {
        console_.printError(QStringLiteral("Cannot create the folder %1.").arg(quoted(outDir_)));
        return FileFailed;
    }

    const QStringList files = parser.positionalArguments();
    // File headers on the overview are printed only when there is more than one file.
    withHeaders_ = files.size() > 1;
    bool allDone = true;
    for (const QString& path : files) {
        // There is no early exit: every file is tried even after one fails.
        if (!analyzeFile(path)) allDone = false;
    }
    // Failed output overrides the result of the files.
    if (console_.outputFailed()) return FileFailed;
    return allDone ? Success : FileFailed;
}

int AnalyzeCli::printVersion() {
    // From the version block linked into the tool, like the program's About window.
    try {
        // Read from the running executable; any exception becomes an error message and FileFailed.
        const VersionData data =
            VersionInfo::readVersionData(QCoreApplication::applicationFilePath());
        console_.writeOutput(
            CliConsole::ProgramName +
            QStringLiteral(" (%1) %2\n").arg(data.productName, data.productVersion));
        return Success;
    } catch (const std::exception& e) {
        console_.printError(QString::fromUtf8(e.what()));
        return FileFailed;
    }
}

bool AnalyzeCli::parse(QCommandLineParser& parser, const QStringList& arguments) {
    parser.setApplicationDescription(
        QStringLiteral("Measures text and PDF files: prints each file's overview (size, total and "
                       "unique characters, words and lines) and can write its character, word, "
                       "line and phrase frequency tables as CSV files, or lists the places of a "
                       "word or phrase with their contexts."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption wordCharsOption(
        QStringLiteral("word-chars"), QStringLiteral("The characters that may occur in a word."),
        QStringLiteral("TEXT"));
    const QCommandLineOption presetOption(
        QStringLiteral("preset"),
        QStringLiteral("Word characters of a language preset: english (default), french, "
                       "turkish, russian or hebrew."),
        QStringLiteral("NAME"));
    const QCommandLineOption outOption(
        QStringLiteral("out"),
        QStringLiteral("Write the seven tables of each file as CSV files into DIR (created if "
                       "missing), named like report_Word.csv."),
        QStringLiteral("DIR"));
    const QCommandLineOption separatorOption(
        QStringLiteral("separator"),
        QStringLiteral("CSV field separator (default: the locale's list separator)."),
        QStringLiteral("C"));
    const QCommandLineOption localeOption(
        QStringLiteral("locale"),
        QStringLiteral("Locale for numbers, sorting and the separator, such as de_DE; "
                       "rules of its own for sorting follow an @, as in "
                       "es_ES@collation=traditional (default: the environment's)."),
        QStringLiteral("NAME"));
    const QCommandLineOption quietOption(QStringLiteral("quiet"),
                                         QStringLiteral("Do not print the overview."));
    const QCommandLineOption pdfEngineOption(
        QStringLiteral("pdf-engine"),
        QStringLiteral("How PDF files become text: pdfium (default, in-process) or xpdf (the "
                       "pdftotext tool in the xpdf folder beside the program, falling back to "
                       "pdfium when it gives no text)."),
        QStringLiteral("NAME"));
    const QCommandLineOption pdfTimeLimitOption(
        QStringLiteral("pdf-time-limit"),
        QStringLiteral("Give up a PDF whose opening, or one of whose pages, takes longer than "
                       "SECONDS in the PDF module (default: 60)."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption concordanceOption(
        QStringLiteral("concordance"),
        QStringLiteral("Instead of the overview and tables, print each place of TEXT, a word or a "
                       "phrase of 2 to 4 words, one a line: file, line number, left context, the "
                       "text as found and right context, tab-separated, with \\, tab and line "
                       "breaks escaped as \\\\, \\t and \\n. With --out, write "
                       "NAME_Concordance.csv instead."),
        QStringLiteral("TEXT"));
    const QCommandLineOption contextOption(
        QStringLiteral("context"),
        QStringLiteral("Characters of context on either side of a place with --concordance "
                       "(default: %1, at most %2).")
            .arg(Concordance::DefaultWidth)
            .arg(MaxContext),
        QStringLiteral("N"));
    parser.addOptions({wordCharsOption, presetOption, outOption, separatorOption, localeOption,
                       quietOption, pdfEngineOption, pdfTimeLimitOption, concordanceOption,
                       contextOption});
    // The corpus options are added so that the parser accepts them; CorpusCli::isWanted looks for
    // them later.
    parser.addOptions(CorpusCli::options());
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("Text or PDF files to analyze."),
                                 QStringLiteral("FILE..."));

    // parse, unlike process, neither prints nor exits, so errors go through console_ and end as
    // BadUsage.
    if (!parser.parse(arguments)) {
        console_.usageError(parser.errorText());
        return false;
    }
    // Help and version skip the checks below, so they work even beside options that would be
    // rejected.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")) ||
        parser.isSet(QStringLiteral("version")))
        return true;

    if (parser.isSet(localeOption)) {
        const QString full = parser.value(localeOption);
        // The part before @ names the locale, and the whole string, @ included, is kept as the
        // collation. "es_ES@collation=traditional" gives the locale es_ES with the traditional
        // collation.
        const QString name = full.section(u'@', 0, 0);
        if (full.contains(u'@')) {
            collation_ = full.toStdString();
            if (!ListCollator::hasCollation(collation_)) {
                console_.usageError(QStringLiteral("Unknown collation in \"%1\".").arg(full));
                return false;
            }
        }
        const QLocale locale(name);
        const bool isC = name == u"C" || name == u"POSIX";
        // QLocale falls back to the C language for a name it does not know. C is therefore
        // accepted only when asked for as C or POSIX: "xx_YY" is rejected, and "C" passes.
        if (name.isEmpty() || (locale.language() == QLocale::C && !isC)) {
            console_.usageError(QStringLiteral("Unknown locale \"%1\".").arg(name));
            return false;
        }
        // From here on, every default QLocale() in this tool, such as the separator, numbers and
        // the default collator, uses this locale.
        QLocale::setDefault(locale);
    }

    if (parser.isSet(wordCharsOption) && parser.isSet(presetOption)) {
        console_.usageError(QStringLiteral("--word-chars and --preset exclude each other."));
        return false;
    }
    if (parser.isSet(wordCharsOption)) {
        wordCharacters_ = parser.value(wordCharsOption);
    } else {
        // Without either option, the English preset supplies the word characters.
        auto preset = WordCharacterPresets::English;
        if (parser.isSet(presetOption)) {
            const auto named = WordCharacterPresets::fromName(parser.value(presetOption));
            if (!named) {
                console_.usageError(
                    QStringLiteral("Unknown preset \"%1\".").arg(parser.value(presetOption)));
                return false;
            }
            preset = *named;
        }
        wordCharacters_ = WordCharacterPresets::wordCharacters(WordCharacterPresets::lines(preset));
    }

    // Options that join the files into one corpus: the concordance lists the
    // places of each file on its own, so none of them goes with it. Each
    // corpus option joins this list when it is added.
    QList<const QCommandLineOption*> corpusOptions;
    for (const QCommandLineOption& option : CorpusCli::options())
        corpusOptions.append(&option);
    if (parser.isSet(concordanceOption)) {
        for (const QCommandLineOption* option : corpusOptions) {
            if (!parser.isSet(*option)) continue;
            // The first corpus option found is named by its first name, as in "--concordance and
            // --x exclude each other".
            console_.usageError(QStringLiteral("--concordance and --%1 exclude each other.")
                                    .arg(option->names().constFirst()));
            return false;
        }
        const QString typed = parser.value(concordanceOption);
        // The query is checked against the word characters chosen above, so those options must be
        // handled first.
        const Concordance::TypedQuery parsed = Concordance::parseTyped(typed, wordCharacters_);
        if (parsed.problem != Concordance::TypedProblem::None) {
            console_.usageError(typedProblemMessage(typed, parsed.problem, wordCharacters_));
            return false;
        }
        concordance_ = true;
        query_ = parsed.query;
    }
    if (parser.isSet(contextOption)) {
        // concordance_ is set only above, which is why --context is checked after --concordance.
        if (!concordance_) {
            console_.usageError(QStringLiteral("--context goes with --concordance."));
            return false;
        }
        const QString value = parser.value(contextOption);
        // Only plain digits are accepted, so a sign, spaces or "+5" fail here. toInt clears ok on
        // overflow, and "0" passes this check but fails width < 1 below.
        bool ok = !value.isEmpty() && std::all_of(value.begin(), value.end(),
                                                  [](QChar c) { return c >= u'0' && c <= u'9'; });
        const int width = ok ? value.toInt(&ok) : 0;
        // Beyond this a context is no longer a context: each hit would be
        // built from much of its file.
        if (!ok || width < 1 || width > MaxContext) {
            console_.usageError(QStringLiteral("--context needs a whole number of characters "
                                               "from 1 to %1, not %2.")
                                    .arg(MaxContext)
                                    .arg(quoted(value)));
            return false;
        }
        contextWidth_ = width;
    }

    // Defaults to the list separator of the locale set above.
    separator_ = CsvWriter::localeSeparator(QLocale());
    if (parser.isSet(separatorOption)) {
        const QString value = parser.value(separatorOption);
        // A quote or a line break as separator would make the records unreadable.
        if (value.size() != 1 || value == u"\"" || value == u"\r" || value == u"\n") {
            console_.usageError(
                QStringLiteral("The separator must be one character other than a double "
                               "quote or a line break."));
            return false;
        }
        separator_ = value.at(0);
    }

    // Without --out the value is empty, and an empty outDir_ means no files are written.
    outDir_ = parser.value(outOption);
    if (parser.isSet(outOption) && outDir_.isEmpty()) {
        console_.usageError(QStringLiteral("--out needs a folder."));
        return false;
    }
    quiet_ = parser.isSet(quietOption);

    if (parser.isSet(pdfTimeLimitOption)) {
        bool ok = false;
        const double seconds = parser.value(pdfTimeLimitOption).toDouble(&ok);
        // Written as !(seconds > 0) so that a NaN is rejected as well.
        if (!ok || !(seconds > 0) || seconds > 86400) {
            console_.usageError(QStringLiteral("--pdf-time-limit needs a number of seconds "
                                               "above 0 and up to 86400."));
            return false;
        }
        // Rounded to the nearest millisecond: 1.2345 seconds gives 1234.5 + 0.5, which is 1235 ms.
        pdf_.setStepTimeLimit(std::chrono::milliseconds(qint64(seconds * 1000 + 0.5)));
    }

    if (parser.isSet(pdfEngineOption)) {
        const QString name = parser.value(pdfEngineOption);
        if (name == u"pdfium") {
            pdfEngine_ = PdfTextExtractor::Engine::InProcess;
        } else if (name == u"xpdf") {
            pdfEngine_ = PdfTextExtractor::Engine::Tool;
        } else {
            console_.usageError(QStringLiteral("Unknown PDF engine \"%1\".").arg(name));
            return false;
        }
    }

    // The corpus modes check their own arguments.
    if (CorpusCli::isWanted(parser)) return true;
    // Outside the corpus modes, at least one file is required.
    if (parser.positionalArguments().isEmpty()) {
        console_.usageError(QStringLiteral("No file given."));
        return false;
    }
    return true;
}

bool AnalyzeCli::analyzeFile(const QString& path) {
    // The file's text and tables are freed on the way out, so the next file
    // starts afresh.
    try {
        // The catches below turn any exception into a failure of this file alone, and run goes on
        // to the next file.
        return concordance_ ? concordanceOrThrow(path) : analyzeOrThrow(path);
    } catch (const std::bad_alloc&) {
        // bad_alloc is a std::exception, so it must be caught first to get its own message.
        console_.printError(QStringLiteral("not enough memory to analyse %1").arg(quoted(path)));
    } catch (const std::exception& e) {
        console_.printError(QStringLiteral("%1: %2").arg(quoted(path), CliText::exceptionText(e)));
    }
    return false;
}

bool AnalyzeCli::readLines(const QString& path, TextLines& lines) {
    lines.setTrailingBreak(true);
    FileError error;
    DocumentReader::Document document;
    if (!DocumentReader::read(path, DocumentReader::converter(pdf_, pdfEngine_), document,
                              &error)) {
        // The tool speaks English, whatever the desktop's language.
        const QString message = escapedMessage(FileErrorText::text(error), path);
        // PDF errors are prefixed with the quoted path; others are printed as escapedMessage gives
        // them.
        console_.printError(DocumentReader::isPdf(path)
                                ? QStringLiteral("%1: %2").arg(quoted(path), message)
                                : message);
        return false;
    }
    // The document's UTF-8 text is handed over with std::move, since it is not needed again.
    lines.adoptUtf8Text(std::move(document.utf8));
    return true;
}

bool AnalyzeCli::analyzeOrThrow(const QString& path) {
    TextLines lines;
    if (!readLines(path, lines)) return false;

    AnalysisRun run(lines, wordCharacters_, QLocale());
    // A collation is set only when --locale had an @ part; otherwise the run keeps the locale's
    // sorting.
    if (!collation_.empty()) run.setCollation(collation_);
    // The name and percent are reset for each file, because showProgress never lets the percent go
    // down.
    progressName_ = shownName(QFileInfo(path).fileName());
    progressPercent_ = 0;
    run.setProgressHandler([this](const AnalysisProgress& progress) {
        showProgress(progress);
        return true;
    });
    // path is captured by reference, which holds because run() finishes before this function
    // returns.
    run.setNoWordsHandler([this, &path] {
        console_.printError(QStringLiteral("%1: %2").arg(
            quoted(path),
            plainBreaks(AnalysisText::noWordsMessage(AnalysisLabels(), wordCharacters_))));
    });
    run.run();
    // The progress line is cleared before the overview, so the two are not mixed on the console.
    console_.clearProgress();

    if (!quiet_) printOverview(path, run.results());
    // With --out, the result of writing the tables becomes the file's result.
    if (!outDir_.isEmpty()) return writeTables(path, run.results());
    return true;
}

void AnalyzeCli::printOverview(const QString& path, const AnalysisResults& results) {
    const OverviewText overview(results.overview, AnalysisLabels(), QLocale());
    // The widest label sets the width, so all values start in one column.
    qsizetype width = 0;
    for (int row = 0; row < overview.rowCount(); ++row)
        width = qMax(width, overview.cell(row, 0).size());

    QString block;
    if (withHeaders_) {
        // A blank line separates blocks, except before the first block of the whole run, as
        // firstBlock_ persists across files.
        if (!firstBlock_) block += u'\n';
        block += QStringLiteral("==> %1 <==\n").arg(shownName(path));
    }
    for (int row = 0; row < overview.rowCount(); ++row) {
        block += overview.cell(row, 0).leftJustified(width) + QStringLiteral("  ") +
                 overview.cell(row, 1) + u'\n';
    }
    firstBlock_ = false;
    console_.writeOutput(block);
}

bool AnalyzeCli::concordanceOrThrow(const QString& path) {
    TextLines lines;
    if (!readLines(path, lines)) return false;
    // The collation that a table run with the same options counts phrases
    // by, so that a phrase has as many places as its row's count.
    const std::unique_ptr<ListCollator> collator = collation_.empty()
                                                       ? std::make_unique<ListCollator>(QLocale())
                                                       : ListCollator::forIcuLocale(collation_);
    Concordance::Finder finder(lines, wordCharacters_, *collator);
    // With --out, the places go to a CSV file instead of standard output.
    if (!outDir_.isEmpty()) return writeConcordance(path, lines, finder);
    printHits(path, lines, finder);
    return true;
}

void AnalyzeCli::printHits(const QString& path, const TextLines& lines,
                           Concordance::Finder& finder) {
    // Hits are written as they are found, so that a long list starts at once
    // and needs no memory of its own.
    const QString file = hitField(path) + u'\t';
    QString block;
    // The block has room beyond the threshold for the line that crosses it.
    block.reserve(HitBlockSize + 1024);
    auto flush = [&] {
        console_.writeOutput(block);
        block.clear();
        // Returns false once writing to standard output has failed, and the callback passes that
        // on.
        return console_.outputOk();
    };
    finder.find(query_, [&](std::span<const Concordance::Hit> hits) {
        for (const Concordance::Hit& hit : hits) {
            const Concordance::Context context = Concordance::contextOf(lines, hit, contextWidth_);
            block += file;
            block += QString::number(context.lineNumber);
            block += u'\t';
            block += hitField(context.left);
            block += u'\t';
            block += hitField(context.item);
            block += u'\t';
            block += hitField(context.right);
            block += u'\n';
            // A block is written as soon as it reaches HitBlockSize characters, and whatever
            // remains is written at the end of each batch of hits.
            if (block.size() >= HitBlockSize && !flush()) return false;
        }
        return flush();
    });
}

bool AnalyzeCli::writeConcordance(const QString& path, const TextLines& lines,
                                  Concordance::Finder& finder) {
    // All places are collected first, unlike printHits, because the table is built from the whole
    // list.
    const std::vector<Concordance::Hit> hits = finder.findAll(query_);
    const QString headers[ConcordanceText::ColumnCount] = {
        QStringLiteral("Line"), QStringLiteral("Left"), QStringLiteral("Item"),
        QStringLiteral("Right")};
    const ConcordanceText table(lines, hits, contextWidth_, headers);
    // Named as the tables are, so that report_Concordance.csv sits beside
    // report_Word.csv.
    const QString suffix = QStringLiteral("_Concordance.csv");
    QString plainStem;
    const QString stem = fileStem(path, &plainStem);
    // A second file with the same name, from another folder, gets a numbered stem, and the user is
    // told which name was used.
    if (stem != plainStem)
        console_.printError(
            QStringLiteral("%1: concordance written as %2 (%3 is an earlier file's)")
                .arg(quoted(path), quoted(stem + suffix), quoted(plainStem + suffix)));
    const QString target = QDir(outDir_).filePath(stem + suffix);
    FileError error;
    // On failure, the translated error is printed with the target path.
    if (CsvWriter::write(table, target, separator_, &error)) return true;
    console_.printError(escapedMessage(FileErrorText::text(error), target));
    return false;
}

QString AnalyzeCli::fileStem(const QString& path, QString* plainStem) {
    *plainStem = QFileInfo(path).fileName();
    // Only the last extension is dropped: "a.tar.gz" gives "a.tar", a name without a dot stays
    // whole, and ".bashrc" gives an empty stem.
    if (const qsizetype dot = plainStem->lastIndexOf(u'.'); dot >= 0) plainStem->truncate(dot);
    return uniqueStem(*plainStem);
}

QString AnalyzeCli::uniqueStem(const QString& stem) {
    QString unique = stem;
    // Example: if "report" is taken, "report-2" is tried, then "report-3", and so on. The chosen
    // stem is recorded, so later files in the run see it too.
    for (int n = 2; usedStems_.contains(unique); ++n)
        unique = stem + u'-' + QString::number(n);
    usedStems_.insert(unique);
    return unique;
}

bool AnalyzeCli::writeTables(const QString& path, const AnalysisResults& results) {
    // English labels, the user's locale for numbers and the separator.
    const AnalysisLabels labels;
    const QLocale locale;
    const OverviewText overview(results.overview, labels, locale);
    const FrequencyText characters(results.characters, labels.character, labels.occurrence, locale);
    const FrequencyText words(results.words, labels.word, labels.occurrence, locale);
    const FrequencyText lines(results.lines, labels.line, labels.occurrence, locale);
    const PhraseText phrases2(results.phrases2);
    const PhraseText phrases3(results.phrases3);
    const PhraseText phrases4(results.phrases4);
    // The order matters: index 3 is the line table, which is written on a side thread, and the
    // tags, parts and targets are read by the same index.
    const Export exports[] = {
        {overview, "Overview"}, {characters, "Char"},   {words, "Word"},        {lines, "Line"},
        {phrases2, "2-Phrase"}, {phrases3, "3-Phrase"}, {phrases4, "4-Phrase"},
    };
    const QDir dir(outDir_);
    // Tables are named as a results window would suggest: report_Word.csv
    // for report.txt. A later file of the same name gets report-2_Word.csv,
    // and so on, so that no table of this run replaces another.
    QString plainStem;
    const QString stem = fileStem(path, &plainStem);
    if (stem != plainStem)
        console_.printError(QStringLiteral("%1: tables written as %2 (%3 are an earlier file's)")
                                .arg(quoted(path), quoted(stem + QStringLiteral("_*.csv")),
                                     quoted(plainStem + QStringLiteral("_*.csv"))));
    constexpr int Count = int(std::size(exports));
    QStringList tags;
    for (const Export& table : exports)
        tags.append(QLatin1String(table.tag));
    const TableSet set(dir, stem, tags);
    QString errors[Count];
    // Each index is written only by its own call to writeOne, so the side thread and the main
    // thread never touch the same slot.
    bool written[Count] = {};
    // The tables are independent: the big ones are written side by side.
    auto writeOne = [&](int i) {
        FileError error;
        written[i] = CsvWriter::write(exports[i].table, set.parts()[i], separator_, &error);
        if (!written[i]) errors[i] = set.targetNamed(FileErrorText::text(error));
    };
    // The line table is written on a side thread while the main thread writes the other six.
    SideThread lineTable([&] { writeOne(3); });
    for (int i = 0; i < Count; ++i)
        if (i != 3) writeOne(i);
    // The join comes before written[3] and errors[3] are read.
    lineTable.join();

    // Errors are printed here, on the main thread and in table order, not as each write fails.
    bool allWritten = true;
    for (int i = 0; i < Count; ++i) {
        if (!written[i]) {
            console_.printError(escapedMessage(errors[i], set.targets()[i]));
            allWritten = false;
        }
    }
    if (!allWritten) {
        // If any table fails, the whole set is discarded, and the targets are replaced only when
        // all seven were written.
        set.discard();
        return false;
    }
    return set.replaceTargets(console_);
}

void AnalyzeCli::showProgress(const AnalysisProgress& progress) {
    if (!console_.showsProgress()) return;
    const QString status = AnalysisText::status(progress, AnalysisLabels());
    // The bar never shrinks; once finished it is full.
    progressPercent_ =
        qMax(progressPercent_,
             progress.phase == AnalysisProgress::Phase::Finished ? 100 : progress.percent);
    // Example: 45 percent fills 45 × 30 / 100 = 13 cells with # and leaves 17 as dots, using
    // integer division.
    const int filled = progressPercent_ * BarWidth / 100;
    const QString line =
        QStringLiteral("%1 [%2%3] %4")
            .arg(progressName_, QString(filled, u'#'), QString(BarWidth - filled, u'.'), status);
    console_.showProgress(line);
}
