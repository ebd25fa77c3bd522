/*
 * Tests the corpus mode of the lexometer-analyze program by running it as a child process and
 * checking its exit codes, its output streams and the CSV tables it writes. Each test writes its
 * input texts under one temporary folder with writeFile, starts the tool through run, and reads
 * the results back with tables and parseCsv. Expected corpus tables come from single-file runs and
 * ReferenceAnalysis, or from the same corpus counted in one run. Partials are made by the tool,
 * nested by buildPartial from a split pattern, or forged with handMadePartial so that --merge has
 * something to refuse. initTestCase must run first, because it sets the tool path that run uses.
 */
#include "analysis/corpus/partialformat.h"
#include "analysis/corpus/partialreader.h"
#include "analysis/engine/listcollator.h"
#include "analysis/report/analysistext.h"
#include "analysis/report/csvwriter.h"
#include "analysis/report/numberformat.h"
#include "referenceanalysis.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unicode/uversion.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

using Cells = ReferenceAnalysis::Cells;

namespace {

// Stems of the seven tables a corpus writes, in the order tables() returns them: index 0 is the
// overview, 1 to 3 the character, word and line tables, and 4 to 6 the phrase tables. This is why
// the tests index corpus[t + 1] and corpus[k + 4].
const QStringList Tags = {"Overview", "Char", "Word", "Line", "2-Phrase", "3-Phrase", "4-Phrase"};

// Outcome of one run of the tool. exitCode stays -1 and both texts stay empty when the process
// timed out or did not exit normally.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// The records of a CSV file written by the tool: byte order mark, CR LF,
// fields quoted where they hold the separator or a quote.
Cells parseCsv(const QByteArray& bytes, QChar separator) {
    QString text = QString::fromUtf8(bytes);
    // Only one leading U+FEFF is dropped, after decoding. A second one would stay in the first
    // field.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    Cells records;
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside quotes, a doubled quote gives one quote and a single quote closes the field;
        // separators and line ends are plain text there. Example: "a""b",c followed by CR LF gives
        // the record {a"b, c}.
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == separator) {
            fields << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            fields << field;
            records << fields;
            fields.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return records;
}

// The lines of a UTF-8 file as the tool reads them.
QStringList linesOf(const QByteArray& bytes) {
    // An empty file gives no lines rather than one empty line.
    if (bytes.isEmpty()) return {};
    QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    // The LF that ends the last line does not start another one: "a\n\nb\n" gives {"a", "", "b"},
    // while "a\nb" keeps "b".
    if (bytes.endsWith('\n')) lines.removeLast();
    return lines;
}

// One entry of a partial written by hand. Versions 1 and 2 store a sort
// key: "K", the text and the zero byte that ends every key, unless given.
// Later versions name a phrase's words by their place in a list; there a
// word written "#n" stands for the number n itself, and "_" for a space
// within a word.
struct PartEntry {
    // Entry text. For phrases, its words are separated by single spaces.
    QByteArray text;
    // The defaults make an entry seen once in one file. firstFile and firstWord are written only
    // for phrases, and only in versions that store keys.
    std::uint64_t count = 1, files = 1, firstFile = 0, firstWord = 0;
    // A null key means the default one: "K", the text and a zero byte. A non-null key is written
    // exactly as given, so a case can drop the zero byte or reuse another entry's key.
    QByteArray key = {};
};
using PartSections = QList<QList<PartEntry>>;

// Writes a byte string as its length, through PartialFormat::appendNumber, followed by the bytes
// themselves.
void appendBytes(std::string& out, const QByteArray& bytes) {
    PartialFormat::appendNumber(out, std::uint64_t(bytes.size()));
    out.append(bytes.constData(), std::size_t(bytes.size()));
}

// A partial of two files in the sections given, its totals the sums of
// their counts unless `totals` says otherwise, followed by `tail`.
QByteArray handMadePartial(std::uint32_t version, const CorpusSettings& settings,
                           const PartSections& sections, const QList<std::uint64_t>& totals = {},
                           const QByteArray& tail = {}) {
    CorpusHeader header;
    header.settings = settings;
    // The header always claims two files and twenty bytes, whatever the sections hold. The sound
    // sections keep their file counts within those two files.
    header.totals.files = 2;
    header.totals.fileSize = 20;
    std::string body;
    QList<QByteArray> phraseWords;
    // Versions below KeysDerived store a sort key per entry. Later versions leave out the key,
    // firstFile and firstWord.
    const bool keys = version < PartialFormat::KeysDerived;
    for (int s = 0; s < CorpusSections; ++s) {
        std::uint64_t sum = 0;
        // Sections from Phrases2 onwards hold phrases. In derived versions these are written as
        // word references rather than as text.
        const bool phrases = s >= int(CorpusSection::Phrases2);
        for (const PartEntry& e : sections.value(s)) {
            PartialFormat::appendNumber(body, 1); // nothing shared with the entry before
            if (keys) {
                // The key comes first, then a number 0, then the text.
                appendBytes(body, e.key.isNull() ? "K" + e.text + '\0' : e.key);
                PartialFormat::appendNumber(body, 0);
                appendBytes(body, e.text);
            } else if (!phrases) {
                appendBytes(body, e.text);
            } else {
                // Each word is written as the number after '#', or as the 1-based place of a word
                // already listed, or as 0 followed by the new word with '_' turned into a space.
                // The list runs across all phrase sections. Example: "a b" then "b #5" writes 0 a
                // 0 b, then 2 5.
                for (const QByteArray& word : e.text.split(' ')) {
                    if (word.startsWith('#')) {
                        PartialFormat::appendNumber(body, word.mid(1).toULongLong());
                    } else if (const qsizetype at = phraseWords.indexOf(word); at >= 0) {
                        PartialFormat::appendNumber(body, std::uint64_t(at) + 1);
                    } else {
                        phraseWords << word;
                        PartialFormat::appendNumber(body, 0);
                        appendBytes(body, QByteArray(word).replace('_', ' '));
                    }
                }
            }
            PartialFormat::appendNumber(body, e.count);
            PartialFormat::appendNumber(body, e.files);
            if (keys && phrases) {
                PartialFormat::appendNumber(body, e.firstFile);
                PartialFormat::appendNumber(body, e.firstWord);
            }
            sum += e.count;
        }
        // totals.value(s, sum) lets a case override a section's header count by its index. With
        // totals {4, 5} and soundSections, the characters keep 4, while the words claim 5 although
        // their counts sum to 3.
        header.totals.counts[std::size_t(s)] = totals.value(s, sum);
        // A zero byte closes every section, empty or not.
        body += '\0';
    }
    // The end mark follows the last section. Only version 1 leaves the stream uncompressed. The
    // tail goes after the compressed part, outside the stream.
    const QByteArray stream = QByteArray::fromStdString(body) +
                              QByteArray(PartialFormat::EndMark, sizeof PartialFormat::EndMark);
    return PartialFormat::encodeHeader(header, version) +
           (version == 1 ? stream : PartialFormat::compressed(stream)) + tail;
}

// Characters, words, lines and 2-word phrases of two files, as a writer
// writes them.
PartSections soundSections() {
    // Counts that fit a header of two files: "A" seen three times across both files, and "a b" as
    // a 2-word phrase twice in two files, first in file 0 at word 0. The 3- and 4-word phrase
    // sections are empty.
    return {{{"A", 3, 2}, {"B", 1, 1}},
            {{"a", 2, 2}, {"b", 1, 1}},
            {{"a", 1, 1}, {"a b", 1, 1}},
            {{"a b", 2, 2, 0, 0}},
            {},
            {}};
}

} // namespace

// Lets addColumn and QFETCH carry PartSections as a test-data column.
Q_DECLARE_METATYPE(PartSections)

class TstCorpus : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls these slots in the order declared. Each _data slot runs first and builds the
    // rows of the slot it precedes.
    void initTestCase();
    void listsFiles();
    void corpusIsFilesSummed_data();
    void corpusIsFilesSummed();
    void printsOverviewWithFiles();
    void splitsGiveSameTables_data();
    void splitsGiveSameTables();
    void mergeRefuses_data();
    void mergeRefuses();
    void mergeRefusesDamaged_data();
    void mergeRefusesDamaged();
    void mergeRefusesChangedBytes();
    void partialListsItsFiles();
    void smallMemoryGivesSameTables();
    void fullTemporaryDiskIsReported();
    void badOptions_data();
    void badOptions();

private:
    // Runs the tool with the given arguments and feeds `input` to its standard input.
    Result run(const QStringList& arguments, const QByteArray& input = {},
               const QString& shell = {});
    // Writes bytes to a path under the temporary folder, creating folders on the way, and returns
    // the full path.
    QString writeFile(const QString& name, const QByteArray& bytes);
    // The seven tables written under `out` for the stem, in Tags order.
    QList<QByteArray> tables(const QString& out, const QString& stem = QStringLiteral("corpus"));
    // Builds the partial a split names, as in "((1 2) [3 4])": a number is
    // one file counted alone, [..] files counted together, (..) a merge.
    QString buildPartial(const QString& split, qsizetype& at, const QStringList& files,
                         const QString& folder, int& made);

    // Holds every input, output and partial. It is also the tool's working directory and its
    // TMPDIR, so relative paths in arguments, and the tool's run folders, end up here.
    QTemporaryDir dir_;
    // Path of the built tool, set by initTestCase and used by every run.
    QString tool_;
};

void TstCorpus::initTestCase() {
    // LEXO_BINARY_DIR is joined to the literal, so it must expand to a string literal naming the
    // build folder.
    tool_ = QStringLiteral(LEXO_BINARY_DIR "/bin/lexometer-analyze");
    // If the tool is missing, this fails in initTestCase and names the path, instead of every test
    // failing at its first run.
    QVERIFY2(QFile::exists(tool_), qPrintable(tool_));
    QVERIFY(dir_.isValid());
}

Result TstCorpus::run(const QStringList& arguments, const QByteArray& input, const QString& shell) {
    QProcess process;
    // A fixed UTF-8 English environment keeps the tool's messages and defaults the same on every
    // machine. TMPDIR sends its run folders into dir_, where smallMemoryGivesSameTables and
    // fullTemporaryDiskIsReported look for them.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("TMPDIR"), dir_.path());
    process.setProcessEnvironment(env);
    // Under /bin/sh -c, the word after the script becomes $0 and the rest become $@. exec then
    // replaces the shell with the tool, so any limit set by `shell` applies to the tool itself.
    process.setWorkingDirectory(dir_.path());
    // `shell` runs before the tool, as in "ulimit -f 8".
    if (shell.isEmpty())
        process.start(tool_, arguments);
    else
        process.start(QStringLiteral("/bin/sh"),
                      QStringList{"-c", shell + QStringLiteral("; exec \"$0\" \"$@\""), tool_} +
                          arguments);
    // Closing the write channel after the input gives the tool end-of-file, so reading
    // --files-from - ends.
    process.write(input);
    process.closeWriteChannel();
    Result result;
    // Waits two minutes at most. A timeout or a crash returns the default Result, with exitCode
    // -1.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString TstCorpus::writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    // Folders inside `name`, such as "tree/a/deeper", are made first.
    QDir().mkpath(QFileInfo(path).path());
    TestFiles::write(path, bytes);
    return path;
}

QList<QByteArray> TstCorpus::tables(const QString& out, const QString& stem) {
    QList<QByteArray> all;
    for (const QString& tag : Tags) {
        QFile file(QDir(out).filePath(stem + u'_' + tag + QStringLiteral(".csv")));
        // A table that cannot be opened reads as "<missing>", so the list always has seven entries
        // in Tags order.
        all << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>"));
    }
    return all;
}

void TstCorpus::listsFiles() {
    // Folders expand in place, in byte order of the paths ("a-b" before
    // "a/", capitals first), to .txt and .pdf files in any letter case;
    // a link to a folder is not followed, a link to a file is taken; a
    // named file of any extension counts, and twice when named twice.
    const QString root = dir_.filePath(QStringLiteral("tree"));
    // The tree holds files that must be listed, a .md file and a .bak file that must be left out,
    // and outside files reached only through links.
    for (const char* name :
         {"tree/b.txt", "tree/A.TXT", "tree/a-b.txt", "tree/a/x.txt", "tree/a/deeper/y.Pdf",
          "tree/a/notes.md", "tree/c.txt.bak", "outside/target.txt", "outside/inner/z.txt"})
        writeFile(QString::fromLatin1(name), "x\n");
    // A link to a file inside the tree is listed under its own name, tree/link.txt.
    QVERIFY(QFile::link(dir_.filePath(QStringLiteral("outside/target.txt")),
                        dir_.filePath(QStringLiteral("tree/link.txt"))));
    // A link to a folder: its z.txt must not appear.
    QVERIFY(QFile::link(dir_.filePath(QStringLiteral("outside/inner")),
                        dir_.filePath(QStringLiteral("tree/folderlink"))));
    const QString named = writeFile(QStringLiteral("named.md"), "x\n");
    // The CR LF line is read as from-list.txt and the empty line is skipped. A listed file need
    // not exist to be printed.
    const QString list = writeFile(QStringLiteral("list.txt"), "from-list.txt\r\n\nnamed.md\n");

    // Paths come out in the order of the arguments: the tree, then named.md and tree/b.txt again,
    // then the entries of list.txt, then the folder read from standard input.
    const Result r = run({"--corpus", "--list-files", "tree", "named.md", "tree/b.txt",
                          "--files-from", "list.txt", "--files-from", "-"},
                         "tree/a\n");
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // "A.TXT" sorts first because capitals come before lower case in byte order. "deeper/" comes
    // before "x.txt" for the same reason.
    QCOMPARE(r.out, QStringLiteral("tree/A.TXT\ntree/a-b.txt\ntree/a/deeper/y.Pdf\n"
                                   "tree/a/x.txt\ntree/b.txt\ntree/link.txt\nnamed.md\n"
                                   "tree/b.txt\nfrom-list.txt\nnamed.md\ntree/a/deeper/y.Pdf\n"
                                   "tree/a/x.txt\n"));
    Q_UNUSED(root);
    Q_UNUSED(named);
    Q_UNUSED(list);
}

void TstCorpus::corpusIsFilesSummed_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("options");
    // A null text is a file that cannot be read.
    QTest::addColumn<QList<QByteArray>>("texts");
    // The order in which the files are named, by index into the texts.
    QTest::addColumn<QList<int>>("order");

    QTest::newRow("a phrase seen once in each of two files")
        << "en_US" << QStringList{}
        << QList<QByteArray>{"alpha beta gamma.\n", "delta. alpha beta\n"} << QList<int>{0, 1};
    QTest::newRow("a case variant first in the second file")
        << "en_US" << QStringList{}
        << QList<QByteArray>{"nothing here.\n", "The End. more\n", "the end. the END.\n"}
        << QList<int>{0, 1, 2};
    // Each Turkish file holds both forms of the initial letter, so the collator's handling of
    // dotted and dotless i decides which words, lines and phrases merge.
    QTest::newRow("dotted and dotless i under tr_TR")
        << "tr_TR" << QStringList{"--preset", "turkish"}
        << QList<QByteArray>{"\xC4\xB0stanbul g\xC3\xBCzel. Istanbul g\xC3\xBCzel.\n",
                             "istanbul g\xC3\xBCzel. \xC4\xB1stanbul g\xC3\xBCzel.\n"}
        << QList<int>{0, 1};
    // The empty file is still read and counted as a file, though it adds nothing to the totals.
    QTest::newRow("an empty file")
        << "en_US" << QStringList{} << QList<QByteArray>{"", "a b. a b\n\n"} << QList<int>{0, 1};
    // Order {0, 0} names the same path twice, so every item of that file shows two files, and the
    // Files row shows 2.
    QTest::newRow("a file given twice")
        << "en_US" << QStringList{} << QList<QByteArray>{"one two three. one two\nx\n"}
        << QList<int>{0, 0};
    // Lines that collate equal are ordered by their UTF-16 code units, in
    // which a character beyond U+FFFF (here an ignorable tag) comes before
    // U+FEFF, though its UTF-8 bytes come after.
    QTest::newRow("equal lines in code-unit order") << "en_US" << QStringList{}
                                                    << QList<QByteArray>{"a\xEF\xBB\xBF"
                                                                         "b\n",
                                                                         "a\xF3\xA0\x80\x81"
                                                                         "b\nab\n"}
                                                    << QList<int>{0, 1};
    // The null text is never written, so its path does not exist. The tool exits 1, yet its tables
    // must still equal the sum of the two readable files.
    QTest::newRow("an unreadable file")
        << "en_US" << QStringList{}
        << QList<QByteArray>{"a b c\n", QByteArray(), "a b\n\"quoted, text\"\n"}
        << QList<int>{0, 1, 2};
}

void TstCorpus::corpusIsFilesSummed() {
    QFETCH(QString, locale);
    QFETCH(QStringList, options);
    QFETCH(QList<QByteArray>, texts);
    QFETCH(QList<int>, order);
    // Each row works in its own folder, named by the data tag, so rows never share inputs or
    // outputs.
    const QString folder = QStringLiteral("summed-%1").arg(QTest::currentDataTag());
    QStringList paths;
    for (int i = 0; i < texts.size(); ++i) {
        const QString name = folder + QStringLiteral("/file%1.txt").arg(i);
        // Unreadable entries get a path but no file.
        paths << (texts[i].isNull() ? dir_.filePath(name) : writeFile(name, texts[i]));
    }
    QStringList named;
    for (int i : order)
        named << paths[i];

    const QLocale qlocale(locale);
    // The CSV separator depends on the locale, so parsing uses the one the tool was given.
    const QChar separator = CsvWriter::localeSeparator(qlocale);
    const QStringList common = QStringList{"--locale", locale, "--quiet"} + options;
    const QString out = dir_.filePath(folder + QStringLiteral("/out"));
    // This runs the corpus over all named files; the single-file runs below give the expected
    // result.
    const Result r = run(common + QStringList{"--corpus", "--out", out} + named);
    const bool unreadable =
        std::any_of(order.begin(), order.end(), [&](int i) { return texts[i].isNull(); });
    QCOMPARE(r.exitCode, unreadable ? 1 : 0);
    if (unreadable) QVERIFY2(r.err.contains(QStringLiteral("Cannot open file")), qPrintable(r.err));
    const QList<QByteArray> corpus = tables(out);

    // Each file's own tables, added up.
    struct Sum {
        std::uint64_t count = 0, files = 0;
    };
    // Per table (characters, words, lines), the sum of each key's counts and the number of files
    // whose own table lists that key.
    QMap<QString, Sum> items[3];
    std::uint64_t fileSize = 0, totals[3] = {}, files = 0;
    const ListCollator collator{qlocale};
    struct Phrase {
        QString form;
        std::uint64_t count = 0, files = 0;
    };
    std::vector<Phrase> phrases[3];
    for (qsizetype n = 0; n < order.size(); ++n) {
        // Unreadable files add nothing and are not counted as files.
        if (texts[order[n]].isNull()) continue;
        ++files;
        const QString single = dir_.filePath(folder + QStringLiteral("/single%1").arg(n));
        const Result one = run(common + QStringList{"--out", single, named[n]});
        QVERIFY2(one.exitCode == 0, qPrintable(one.err));
        // A single run names its tables after the input file, fileN, where N indexes texts, not
        // the place in order.
        const QString stem = QStringLiteral("file%1").arg(order[n]);
        const QList<QByteArray> own = tables(single, stem);
        const Cells overview = parseCsv(own[0], separator);
        // The size cell reads like "23 (bytes)". Its first space-separated word, with the locale's
        // group separators removed, gives the number: "1,234 (bytes)" under en_US adds 1234.
        fileSize +=
            overview[0][1].section(u' ', 0, 0).remove(qlocale.groupSeparator()).toULongLong();
        for (int t = 0; t < 3; ++t) {
            const Cells rows = parseCsv(own[t + 1], separator);
            // Each half of a surrogate pair is a character of its own, and
            // both are written as U+FFFD; they are told apart by their place.
            int replacements = 0;
            // Row 0 holds the headers.
            for (qsizetype row = 1; row < rows.size(); ++row) {
                QString key = rows[row][0];
                // Example: two U+FFFD rows in one file become the keys U+FFFD followed by 0 and
                // U+FFFD followed by 1. The numbering restarts for each file, so the first
                // replacement row of every file adds to the same key.
                if (t == 0 && key == QStringLiteral("\uFFFD"))
                    key += QString::number(replacements++);
                Sum& sum = items[t][key];
                sum.count += rows[row][1].toULongLong();
                ++sum.files;
                totals[t] += rows[row][1].toULongLong();
            }
        }
        // Phrases are summed per class before the "more than once" rule,
        // the form taken from the first file that has the class.
        const ReferenceAnalysis::Phrases all =
            ReferenceAnalysis::countAllPhrases(linesOf(texts[order[n]]), collator);
        const Cells* lists[] = {&all.phrases2, &all.phrases3, &all.phrases4};
        for (int k = 0; k < 3; ++k) {
            for (const QStringList& row : *lists[k]) {
                // Phrases merge when the collator calls them equal, not when their text is equal,
                // so "The End" and "the end" share one class. That class keeps the form found
                // first.
                auto same =
                    std::find_if(phrases[k].begin(), phrases[k].end(), [&](const Phrase& p) {
                        return collator.compare(p.form, row[0]) == 0;
                    });
                if (same == phrases[k].end()) same = phrases[k].insert(phrases[k].end(), {row[0]});
                same->count += row[1].toULongLong();
                ++same->files;
            }
        }
    }

    // The expected overview comes from the summed tables, formatted under the test's locale by the
    // AnalysisText and NumberFormat code.
    AnalysisOverview overview;
    overview.fileSize = qint64(fileSize);
    overview.totalCharacters = totals[0];
    overview.totalWords = totals[1];
    overview.totalLines = totals[2];
    overview.uniqueCharacters = std::uint64_t(items[0].size());
    overview.uniqueWords = std::uint64_t(items[1].size());
    overview.uniqueLines = std::uint64_t(items[2].size());
    const AnalysisLabels labels;
    Cells expectedOverview;
    for (int row = 0; row < AnalysisText::OverviewRows; ++row)
        expectedOverview << QStringList{
            AnalysisText::overviewLabel(row, labels),
            AnalysisText::overviewValue(overview, row, labels, qlocale)};
    // The corpus overview adds a Files row. It counts only the files that were read, and a file
    // named twice counts twice.
    expectedOverview << QStringList{"Files:", NumberFormat::formatCount(qint64(files), qlocale)};
    QCOMPARE(parseCsv(corpus[0], separator), expectedOverview);

    const QString headers[] = {labels.character, labels.word, labels.line};
    for (int t = 0; t < 3; ++t) {
        // Keys are sorted by the collator over their UTF-8 bytes, not in QMap's order. sortedOrder
        // returns indices into keys.
        const QStringList keys = items[t].keys();
        std::vector<std::string> utf8;
        for (const QString& key : keys)
            utf8.push_back(key.toStdString());
        Cells expected{{headers[t], labels.occurrence, "%", "Files"}};
        for (std::uint32_t i :
             collator.sortedOrder(std::uint32_t(utf8.size()),
                                  [&](std::uint32_t i) { return std::string_view(utf8[i]); })) {
            const Sum& sum = items[t][keys[qsizetype(i)]];
            const QString& key = keys[qsizetype(i)];
            // left(1) strips the number added to replacement characters. The percentage is taken
            // against the table's total: a count of 3 among 12 gives 25 before locale formatting.
            expected << QStringList{
                t == 0 ? key.left(1) : key, QString::number(sum.count),
                NumberFormat::formatPercent(double(sum.count) * 100.0 / double(totals[t]), qlocale),
                QString::number(sum.files)};
        }
        // firstDifference names the first cell that disagrees and is empty when the tables match,
        // which gives a readable failure.
        const QString difference =
            ReferenceAnalysis::firstDifference(parseCsv(corpus[t + 1], separator), expected);
        QVERIFY2(difference.isEmpty(), qPrintable(Tags[t + 1] + QStringLiteral(": ") + difference));
    }
    for (int k = 0; k < 3; ++k) {
        std::vector<std::string> forms;
        for (const Phrase& p : phrases[k])
            forms.push_back(p.form.toStdString());
        // Phrase tables have neither a header row nor a percentage column.
        Cells expected;
        for (std::uint32_t i :
             collator.sortedOrder(std::uint32_t(forms.size()),
                                  [&](std::uint32_t i) { return std::string_view(forms[i]); })) {
            const Phrase& p = phrases[k][i];
            // Only classes seen at least twice in the whole corpus are expected, whether both
            // sightings come from one file or two.
            if (p.count >= 2)
                expected << QStringList{p.form, QString::number(p.count), QString::number(p.files)};
        }
        const QString difference =
            ReferenceAnalysis::firstDifference(parseCsv(corpus[k + 4], separator), expected);
        QVERIFY2(difference.isEmpty(), qPrintable(Tags[k + 4] + QStringLiteral(": ") + difference));
    }
}

void TstCorpus::printsOverviewWithFiles() {
    const QString first = writeFile(QStringLiteral("print/one.txt"), "One two.\n");
    const QString second = writeFile(QStringLiteral("print/two.txt"), "two THREE\n\n");
    const Result r = run({"--locale", "en_US", "--corpus", first, second});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // These figures hold with CR LF line ends, as the sizes in partialListsItsFiles also require:
    // 10 + 13 = 23 bytes. Characters leave out line ends (8 + 9 = 17). Case variants merge,
    // leaving 9 distinct characters, and 3 distinct words out of 4. The empty line is the third
    // line.
    QCOMPARE(r.out, QStringLiteral("File Size:          23 (bytes)\n"
                                   "Total Characters:   17\n"
                                   "Unique Characters:  9\n"
                                   "Total Words:        4\n"
                                   "Unique Words:       3\n"
                                   "Total Lines:        3\n"
                                   "Unique Lines:       3\n"
                                   "Files:              2\n"));
    // Nothing is written without --out.
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("corpus_Word.csv"))));
}

QString TstCorpus::buildPartial(const QString& split, qsizetype& at, const QStringList& files,
                                const QString& folder, int& made) {
    // The name is numbered on entry. For "((1 2) [3 4])", p1 merges p2 and p5, p2 merges p3 (file
    // 1) and p4 (file 2), and p5 counts files 3 and 4 together.
    const QString partial = QDir(folder).filePath(QStringLiteral("p%1.part").arg(++made));
    auto skipSpaces = [&] {
        while (at < split.size() && split[at] == u' ')
            ++at;
    };
    skipSpaces();
    QStringList arguments{"--locale", "en_US", "--partial", partial};
    // The split must be well formed: every ( and [ closed, and only digits 1 to 9, one character
    // per file.
    if (split[at] == u'(') {
        // A merge of what the parentheses hold.
        ++at;
        QStringList parts;
        // Each inner element builds its partial first; their paths then follow --merge.
        for (skipSpaces(); split[at] != u')'; skipSpaces())
            parts << buildPartial(split, at, files, folder, made);
        ++at;
        arguments << "--merge" << parts;
    } else if (split[at] == u'[') {
        ++at;
        arguments << "--corpus";
        for (skipSpaces(); split[at] != u']'; skipSpaces())
            arguments << files[split[at++].digitValue() - 1];
        ++at;
    } else {
        arguments << "--corpus" << files[split[at++].digitValue() - 1];
    }
    // A partial is built after its parts, so a merge finds the partials it names. A failure here
    // is only reported as a warning.
    const Result r = run(arguments);
    if (r.exitCode != 0) qWarning().noquote() << r.err;
    return partial;
}

void TstCorpus::splitsGiveSameTables_data() {
    QTest::addColumn<QString>("split");
    // Every row reaches the same five files through a different tree of partials, and all must
    // give the reference tables.
    QTest::newRow("one partial per file") << "(1 2 3 4 5)";
    QTest::newRow("halves") << "([1 2] [3 4 5])";
    QTest::newRow("left-deep tree") << "((((1 2) 3) 4) 5)";
    QTest::newRow("right-deep tree") << "(1 (2 (3 (4 5))))";
    QTest::newRow("balanced tree") << "(((1 2) (3 4)) 5)";
}

void TstCorpus::splitsGiveSameTables() {
    // Case variants whose first form lies in a later file, phrases seen
    // once per file, a file twice, lines and words shared across files.
    QFETCH(QString, split);
    const QStringList texts = {
        "The cat sat. the cat ran\nNew York, New York\n",
        "THE CAT sat on the mat. a b c d\n\n",
        "",
        "the cat sat on the mat. A B C D\nnew york\n",
        "a b c d e. The Cat Sat On\n\xC3\xA9t\xC3\xA9 \xC3\x89t\xC3\xA9\n",
    };
    const QString folder = dir_.filePath(QStringLiteral("split-%1").arg(QTest::currentDataTag()));
    QStringList files;
    for (qsizetype i = 0; i < texts.size(); ++i)
        files << writeFile(
            QStringLiteral("split-%1/f%2.txt").arg(QTest::currentDataTag()).arg(i + 1),
            texts[i].toUtf8());
    files[2] = files[0]; // the first file again, as the third

    const QString whole = QDir(folder).filePath(QStringLiteral("whole"));
    // The whole corpus, counted in one run, is the reference that every split must match byte for
    // byte.
    const Result corpus =
        run(QStringList{"--locale", "en_US", "--quiet", "--corpus", "--out", whole} + files);
    QVERIFY2(corpus.exitCode == 0, qPrintable(corpus.err));

    qsizetype at = 0;
    int made = 0;
    // at and made start at zero; the call returns the path of the outermost partial.
    const QString merged = buildPartial(split, at, files, folder, made);
    const QString out = QDir(folder).filePath(QStringLiteral("merged"));
    // --merge with a single partial and --out turns that partial into tables.
    const Result r = run({"--locale", "en_US", "--quiet", "--merge", "--out", out, merged});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QList<QByteArray> expected = tables(whole), actual = tables(out);
    for (qsizetype t = 0; t < Tags.size(); ++t) {
        if (actual[t] != expected[t])
            qWarning().noquote() << Tags[t] << "holds" << actual[t] << "instead of" << expected[t];
        QCOMPARE(actual[t], expected[t]);
    }
    // This checks that the reference's 2-word phrase table holds more than a byte order mark, so
    // phrases shared across files are really compared.
    QVERIFY(!expected[4].isEmpty() && expected[4] != "\xEF\xBB\xBF");
}

void TstCorpus::mergeRefuses_data() {
    QTest::addColumn<QStringList>("options");
    // How the second partial's bytes are changed: "collator" or "format".
    QTest::addColumn<QString>("craft");
    QTest::addColumn<QStringList>("named");

    // The collation locale the tool reports for en_US. The message must name it beside "de".
    const std::string root =
        ListCollator(QLocale(QLocale::English, QLocale::UnitedStates)).localeName();
    QTest::newRow("other word characters") << QStringList{"--word-chars", "abc"} << QString()
                                           << QStringList{"word characters", "\"abc\""};
    QTest::newRow("other locale") << QStringList{"--locale", "de_DE"} << QString()
                                  << QStringList{"collation locale", "\"de\"",
                                                 "\"" + QString::fromStdString(root) + "\""};
    QTest::newRow("other collator version")
        << QStringList{} << "collator" << QStringList{"collator version"};
    // The crafted partial claims a format one past PartialFormat::Version. The message must name
    // that version and the range accepted.
    QTest::newRow("other format version")
        << QStringList{} << "format" << QStringList{"format version 4", "versions 1 to 3"};
}

void TstCorpus::mergeRefuses() {
    QFETCH(QStringList, options);
    QFETCH(QString, craft);
    QFETCH(QStringList, named);
    const QString input = writeFile(QStringLiteral("refuse/text.txt"), "a b. a b\n");
    const QString first = dir_.filePath(QStringLiteral("refuse/first.part"));
    const QString second =
        dir_.filePath(QStringLiteral("refuse/%1.part").arg(QTest::currentDataTag()));
    Result r = run({"--locale", "en_US", "--corpus", "--partial", first, input});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = run(QStringList{"--locale", "en_US"} + options +
            QStringList{"--corpus", "--partial", second, input});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    if (!craft.isEmpty()) {
        // A partial made elsewhere: the same counts under another header.
        const QByteArray bytes = TestFiles::read(second);
        CorpusHeader header;
        qsizetype headerSize = 0;
        {
            // The block ends the reader's life before the file is written over.
            PartialReader reader(second);
            header = reader.header();
            headerSize = qsizetype(reader.headerSize());
        }
        std::uint32_t version = PartialFormat::Version;
        if (craft == u"collator") {
            // Formats a four-part ICU version with u_versionToString, in quotes, as the message is
            // expected to show it.
            auto text = [](const std::array<std::uint8_t, 4>& v) {
                char buffer[U_MAX_VERSION_STRING_LENGTH] = {};
                u_versionToString(v.data(), buffer);
                return QStringLiteral("\"%1\"").arg(QString::fromLatin1(buffer));
            };
            named << text(header.settings.collatorVersion);
            // Flipping the lowest bit of the last part gives a version that differs from the one
            // written. Both versions must appear in the message.
            header.settings.collatorVersion[3] ^= 1;
            named << text(header.settings.collatorVersion);
        } else {
            version = PartialFormat::Version + 1;
        }
        // Only the header is re-encoded. The bytes after the old header are kept, so the counts
        // stay as the tool wrote them.
        TestFiles::write(second,
                         PartialFormat::encodeHeader(header, version) + bytes.mid(headerSize));
    }

    // A refused merge exits 1 and writes no table.
    r = run({"--merge", "--out", dir_.filePath(QStringLiteral("refuse/out")), first, second});
    QCOMPARE(r.exitCode, 1);
    for (const QString& part : named)
        QVERIFY2(r.err.contains(part), qPrintable(r.err + " lacks " + part));
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("refuse/out/corpus_Word.csv"))));
}

void TstCorpus::mergeRefusesDamaged_data() {
    QTest::addColumn<PartSections>("sections");
    QTest::addColumn<QList<std::uint64_t>>("totals");
    QTest::addColumn<QByteArray>("tail");
    // The format versions the case is written in.
    QTest::addColumn<QList<int>>("versions");
    // What the message says; %1 is the partial's path.
    QTest::addColumn<QString>("reason");

    // Cases about stored keys or firstFile use only versions 1 and 2. Cases about word references
    // use only version 3. The rest apply to all three.
    const QList<int> all = {1, 2, 3}, stored = {1, 2}, derived = {3};
    const QList<std::uint64_t> summed;
    const PartSections sound = soundSections();
    QTest::newRow("sound") << sound << summed << QByteArray() << all << QString();
    PartSections s = sound;
    // Swapping the two word entries puts "b" before "a". The message names entry 2, the first one
    // out of order.
    std::swap(s[1][0], s[1][1]);
    QTest::newRow("unsorted")
        << s << summed << QByteArray() << all
        << "\"%1\" is damaged: entry 2 of its word section (\"a\") is out of order";
    s = sound;
    // A repeated entry is refused as out of order, the same as a step backwards.
    s[1][1] = s[1][0];
    QTest::newRow("repeated")
        << s << summed << QByteArray() << all
        << "\"%1\" is damaged: entry 2 of its word section (\"a\") is out of order";
    s = sound;
    s[3].append(PartEntry{"A b", 1, 1});
    // In stored versions, the new phrase takes the key of "a b", so the two form one class written
    // twice.
    s[3].last().key = s[3][0].key.isNull() ? "Ka b" + QByteArray(1, '\0') : s[3][0].key;
    QTest::newRow("a phrase class twice")
        << s << summed << QByteArray() << all
        << "\"%1\" is damaged: phrase 2 of its 2-word phrase section (\"A b\") is out of order";
    s = sound;
    // The double space leaves an empty word between "a" and "b", which gives three words in a
    // 2-word section.
    s[3][0].text = "a  b";
    QTest::newRow("a phrase with an empty word")
        << s << summed << QByteArray() << stored
        << "\"%1\" is damaged: phrase 1 of its 2-word phrase section (\"a  b\") is not a phrase "
           "of its section's length";
    s = sound;
    // The word total is claimed as 2^64 - 101, which is 18446744073709551515. The first word's
    // count of 2^64 - 1 passes it at once.
    s[1][0].count = ~std::uint64_t(0);
    QTest::newRow("a count past its header")
        << s << QList<std::uint64_t>{4, ~std::uint64_t(0) - 100} << QByteArray() << all
        << "\"%1\" is damaged: entry 1 of its word section (\"a\") takes the section's count "
           "past the 18446744073709551515 its header gives";
    // Here the word count fits the header's 2^64 - 1, but adding the good partial's words passes
    // it. Only the merge can see this.
    QTest::newRow("totals past 64 bits with the other partial")
        << s << QList<std::uint64_t>{4, ~std::uint64_t(0)} << QByteArray() << all
        << "The totals of the counts pass 2^64 - 1.";
    // The sound words sum to 2 + 1 = 3, against the 5 claimed.
    QTest::newRow("totals that disagree")
        << sound << QList<std::uint64_t>{4, 5} << QByteArray() << all
        << "\"%1\" is damaged: its word section counts 3, its header 5.";
    s = sound;
    // firstFile counts from 0, so 2 is the third file of a partial that holds two. The message
    // shows it 1-based, as file 3.
    s[3][0].firstFile = 2;
    QTest::newRow("a file past the files") << s << summed << QByteArray() << stored
                                           << "\"%1\" is damaged: phrase 1 of its 2-word phrase "
                                              "section (\"a b\") first occurs in file 3 of 2";
    s = sound;
    // Only "a" is listed before "#5", so reference 5 points past the list.
    s[3][0].text = "a #5";
    QTest::newRow("a word past the list")
        << s << summed << QByteArray() << derived
        << "\"%1\" is damaged: phrase 1 of its 2-word phrase section names word 5 of the 1 "
           "listed";
    s = sound;
    // "b_c" is written as the new word "b c".
    s[3][0].text = "a b_c";
    QTest::newRow("a word with a space")
        << s << summed << QByteArray() << derived
        << "\"%1\" is damaged: phrase 1 of its 2-word phrase section has a word with a space";
    s = sound;
    // Three files is more than the header's two. The count is raised to 3 with it, and the summed
    // header total follows.
    s[1][1].files = 3;
    s[1][1].count = 3;
    QTest::newRow("more files than the partial holds")
        << s << summed << QByteArray() << all
        << "\"%1\" is damaged: entry 2 of its word section (\"b\") occurs in 3 files";
    s = sound;
    // The byte 0xFF never occurs in UTF-8.
    s[1][1].text = "b\xFF";
    QTest::newRow("not UTF-8") << s << summed << QByteArray() << all
                               << "\"%1\" is damaged: entry 2 of its word section is not UTF-8";
    s = sound;
    s[3][0].text = "a \xFF";
    QTest::newRow("a phrase word not UTF-8")
        << s << summed << QByteArray() << all
        << "\"%1\" is damaged: phrase 1 of its 2-word phrase section is not UTF-8";
    s = sound;
    // A key given without its closing zero byte; only the stored versions carry keys.
    s[2][0].key = "Ka";
    QTest::newRow("a key without its zero byte")
        << s << summed << QByteArray() << stored
        << "\"%1\" is damaged: entry 1 of its line section (\"a\") has no sort key";
    // One byte after the compressed stream, or after the end mark in version 1.
    QTest::newRow("bytes after the end") << sound << summed << QByteArray("x") << all
                                         << "\"%1\" is damaged: it goes on after its end.";
}

// A partial that no writer could have written is refused, named with its
// first bad entry, and the tables already in the folder stay as they were.
void TstCorpus::mergeRefusesDamaged() {
    QFETCH(PartSections, sections);
    QFETCH(QList<std::uint64_t>, totals);
    QFETCH(QByteArray, tail);
    QFETCH(QList<int>, versions);
    QFETCH(QString, reason);
    const QString input = writeFile(QStringLiteral("damaged/text.txt"), "a b. a b\n");
    const QString good = dir_.filePath(QStringLiteral("damaged/good.part"));
    Result r = run({"--locale", "en_US", "--corpus", "--partial", good, input});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The hand-made partials copy the good partial's settings, so only their damage can cause a
    // refusal.
    CorpusSettings settings;
    {
        PartialReader reader(good);
        settings = reader.header().settings;
    }
    const QString out = dir_.filePath(QStringLiteral("damaged/out"));
    QDir().mkpath(out);
    const QString word = QDir(out).filePath(QStringLiteral("corpus_Word.csv"));
    // The checks are those of the stream, whether stored plain (version 1),
    // compressed (version 2) or without sort keys (version 3).
    for (const int version : versions) {
        const QString bad = dir_.filePath(
            QStringLiteral("damaged/%1 %2.part").arg(QTest::currentDataTag()).arg(version));
        TestFiles::write(bad,
                         handMadePartial(std::uint32_t(version), settings, sections, totals, tail));
        // The Word table is reset to "kept" before each merge, so a refusal that touched the
        // tables would show.
        TestFiles::write(word, "kept");
        r = run({"--merge", "--out", out, good, bad});
        // The sound case must merge in every version, which shows that the hand-made format itself
        // is readable.
        if (reason.isEmpty()) {
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            continue;
        }
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(reason.contains(u"%1") ? reason.arg(bad) : reason),
                 qPrintable(r.err));
        QCOMPARE(TestFiles::read(word), QByteArray("kept"));
    }
}

// Whatever byte of a partial is changed, --merge refuses it or, where the
// byte did not matter, writes the same tables: never other ones.
void TstCorpus::mergeRefusesChangedBytes() {
    QStringList inputs;
    for (int i = 0; i < 3; ++i)
        inputs << writeFile(QStringLiteral("flips/%1.txt").arg(i),
                            "The Lord said. the lord said unto " + QByteArray::number(i) + "\n");
    const QString partial = dir_.filePath(QStringLiteral("flips/all.part"));
    Result r = run(QStringList{"--locale", "en_US", "--corpus", "--partial", partial} + inputs);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QString expected = dir_.filePath(QStringLiteral("flips/expected"));
    r = run({"--merge", "--out", expected, partial});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QByteArray bytes = TestFiles::read(partial);
    const QString changed = dir_.filePath(QStringLiteral("flips/changed.part"));
    const QString out = dir_.filePath(QStringLiteral("flips/out"));
    // A fixed seed gives the same changed positions and values on every run.
    std::mt19937 random(7);
    int refused = 0;
    const int tries = 120;
    for (int i = 0; i < tries; ++i) {
        QByteArray copy = bytes;
        const auto at = qsizetype(random() % std::uint32_t(copy.size()));
        // XOR with a value from 1 to 255 always changes the byte.
        copy[at] = char(copy[at] ^ char(1 + random() % 255));
        TestFiles::write(changed, copy);
        // Removing the output folder keeps tables from an earlier try from passing for this one's.
        QDir(out).removeRecursively();
        r = run({"--merge", "--out", out, changed});
        if (r.exitCode != 0) {
            ++refused;
            continue;
        }
        QVERIFY2(tables(out) == tables(expected),
                 qPrintable(QStringLiteral("byte %1 changed, other tables").arg(at)));
    }
    // Every one of the tries must be refused.
    QCOMPARE(refused, tries);
}

// A partial lists every file named, read or not, in corpus order, with the
// figures each shows alone; merges list the files of their partials in
// order.
void TstCorpus::partialListsItsFiles() {
    const QString a = writeFile(QStringLiteral("listed/a.txt"), "a b a\n");
    const QString b = writeFile(QStringLiteral("listed/b.txt"), "x\ny\n");
    const QString missing = dir_.filePath(QStringLiteral("listed/missing.txt"));
    const QString first = dir_.filePath(QStringLiteral("listed/first.part"));
    const QString second = dir_.filePath(QStringLiteral("listed/second.part"));
    const QString merged = dir_.filePath(QStringLiteral("listed/merged.part"));
    // The missing file makes this run exit 1, yet the partial is still written and lists that file
    // as unread.
    Result r = run({"--corpus", "--partial", first, a, missing});
    QCOMPARE(r.exitCode, 1);
    r = run({"--corpus", "--partial", second, b});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = run({"--merge", "--partial", merged, first, second});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    CorpusHeader header;
    qsizetype headerSize = 0;
    {
        const PartialReader reader(merged);
        header = reader.header();
        headerSize = qsizetype(reader.headerSize());
    }
    const std::vector<CorpusFile>& files = header.files;
    // The merged list holds first's two files, then second's one.
    QCOMPARE(files.size(), std::size_t(3));
    QCOMPARE(QString::fromStdString(files[0].path), a);
    QVERIFY(files[0].read);
    // "a b a" and CR LF; three words, two of them distinct; one line.
    QCOMPARE(files[0].fileSize, 7u);
    QCOMPARE(files[0].totalWords, 3u);
    QCOMPARE(files[0].uniqueWords, 2u);
    QCOMPARE(files[0].lines, 1u);
    QCOMPARE(QString::fromStdString(files[1].path), missing);
    QVERIFY(!files[1].read);
    QVERIFY2(QString::fromStdString(files[1].error).contains(QStringLiteral("No such file")),
             files[1].error.c_str());
    QCOMPARE(QString::fromStdString(files[2].path), b);
    // Lines "x" and "y": 6 bytes, two words, two lines.
    QCOMPARE(files[2].fileSize, 6u);
    QCOMPARE(files[2].totalWords, 2u);
    QCOMPARE(files[2].uniqueWords, 2u);
    QCOMPARE(files[2].lines, 2u);

    // A list that does not add up to the totals, under a sound checksum.
    CorpusHeader changed = header;
    // Raising one file's line count breaks the sum, while encodeHeader writes a header that still
    // checks out. The rest of the merged file is kept as it was.
    ++changed.files[0].lines;
    const QString bad = dir_.filePath(QStringLiteral("listed/bad.part"));
    TestFiles::write(bad, PartialFormat::encodeHeader(changed) +
                              TestFiles::read(merged).mid(headerSize));
    r = run({"--merge", "--quiet", bad});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("\"%1\" is damaged: its files do not add up to its "
                                           "totals.")
                                .arg(bad)),
             qPrintable(r.err));
}

void TstCorpus::smallMemoryGivesSameTables() {
    // Forty files, each of which outgrows a budget of one megabyte: every
    // file is written as a run, and with few file descriptors the runs are
    // merged on the way, a few at a time.
    QStringList files;
    // Each file has 30 lines of numbered words. Two lines in three end a sentence, and the "Word"
    // forms recur across files.
    for (int i = 0; i < 40; ++i) {
        QByteArray text;
        for (int j = 0; j < 30; ++j)
            text += "word" + QByteArray::number((i * 7 + j) % 53) + " Word" +
                    QByteArray::number(j % 5) + (j % 3 ? ". " : " ") + "\n";
        files << writeFile(QStringLiteral("memory/f%1.txt").arg(i, 2, 10, QLatin1Char('0')), text);
    }
    const QString plain = dir_.filePath(QStringLiteral("memory/plain"));
    const QString small = dir_.filePath(QStringLiteral("memory/small"));
    Result r = run(QStringList{"--quiet", "--corpus", "--out", plain} + files);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // ulimit -n 40 limits the open file descriptors to fewer than the forty runs plus standard
    // streams, so runs have to be merged a few at a time.
    r = run(QStringList{"--quiet", "--corpus", "--memory", "1", "--out", small} + files, {},
            QStringLiteral("ulimit -n 40"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Both budgets must give byte-identical tables.
    QCOMPARE(tables(small), tables(plain));
    // No run is left behind in the temporary folder.
    QCOMPARE(QDir(dir_.path()).entryList({"lexometer-corpus-*"}, QDir::Dirs), QStringList());
}

void TstCorpus::fullTemporaryDiskIsReported() {
    // A file-size limit stands for a full disk: runs cannot be written, and
    // the message says where they were going and what they need.
    // Words drawn at random, so that the runs, compressed, still outgrow
    // the limit.
    QStringList files;
    // A fixed seed gives the same texts on every run.
    std::mt19937 random(11);
    for (int i = 0; i < 4; ++i) {
        QByteArray text;
        for (int j = 0; j < 1000; ++j)
            text += "line " + QByteArray::number(quint64(random()), 36) + "\n";
        files << writeFile(QStringLiteral("full/f%1.txt").arg(i), text);
    }
    // trap '' XFSZ ignores the signal sent when a write passes the file-size limit, so the write
    // fails with an error the tool can report. ulimit -f 4 allows 4 blocks per file.
    const QString limit = QStringLiteral("trap '' XFSZ; ulimit -f 4");
    // A budget of one megabyte sends the runs to disk.
    Result r = run(QStringList{"--corpus", "--memory", "1"} + files, {}, limit);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("Cannot write file")) &&
                 r.err.contains(
                     QStringLiteral("temporary folder \"%1/lexometer-corpus-").arg(dir_.path())) &&
                 r.err.contains(QStringLiteral("TMPDIR")),
             qPrintable(r.err));
    // How much was written when it failed, the failed run included.
    const QRegularExpressionMatch written =
        QRegularExpression(QStringLiteral(R"(\((\d+) (KB|MB) written when it failed\))"))
            .match(r.err);
    QVERIFY2(written.hasMatch() && written.captured(1).toInt() > 0, qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    // The run folder is removed after the failure too.
    QCOMPARE(QDir(dir_.path()).entryList({"lexometer-corpus-*"}, QDir::Dirs), QStringList());
    // Within the default budget nothing is written, and the same limit is
    // no hindrance.
    r = run(QStringList{"--corpus"} + files, {}, limit);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("Files:              4\n")));
}

void TstCorpus::badOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Usage errors: each row gives the arguments and the message the tool must print first.
    QTest::newRow("list without corpus")
        << QStringList{"--list-files", "x.txt"} << "--list-files goes with --corpus.";
    QTest::newRow("memory without corpus")
        << QStringList{"--memory", "5", "x.txt"} << "--memory goes with --corpus.";
    QTest::newRow("corpus and merge") << QStringList{"--corpus", "--merge", "x.part"}
                                      << "--corpus and --merge exclude each other.";
    QTest::newRow("partial alone")
        << QStringList{"--partial", "p", "x.txt"} << "--partial goes with --corpus or --merge.";
    QTest::newRow("partial and out")
        << QStringList{"--corpus", "--partial", "p", "--out", "d", "x.txt"}
        << "--partial and --out exclude each other.";
    QTest::newRow("no memory") << QStringList{"--corpus", "--memory", "0", "x.txt"}
                               << "--memory needs a whole number of megabytes above 0.";
    QTest::newRow("no partial") << QStringList{"--merge"} << "No partial result given.";
    QTest::newRow("no file") << QStringList{"--corpus"} << "No file given.";
    QTest::newRow("concordance") << QStringList{"--concordance", "cat", "--corpus", "x.txt"}
                                 << "--concordance and --corpus exclude each other.";
    QTest::newRow("concordance and merge")
        << QStringList{"--concordance", "cat", "--merge", "x.part"}
        << "--concordance and --merge exclude each other.";
}

void TstCorpus::badOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Result r = run(arguments);
    // Usage errors exit 2, apart from the 1 of failed reads and merges. Only the first line of
    // standard error is compared, after the program's name.
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.err.section(u'\n', 0, 0), QStringLiteral("lexometer-analyze: ") + message);
}

// Runs the tests with a QCoreApplication, without GUI.
QTEST_GUILESS_MAIN(TstCorpus)
#include "tst_corpus.moc"
