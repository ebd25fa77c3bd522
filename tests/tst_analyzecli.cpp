/*
 * Runs the built lexometer-analyze executable as a child process on small files written into one
 * temporary folder, and checks its exit codes, its standard output and error, and the CSV tables
 * it writes. run() sets an English UTF-8 locale in the environment and, when asked, limits the
 * tool's address space through a shell. It waits up to two minutes; a timeout or a crash leaves
 * exitCode at -1. Each test writes its input files just before its run, so a file name that
 * another test also uses holds what this test wrote. Output folders are named per test, or per
 * data row through the data tag, so tables of different runs never mix.
 */
#include "testpdf.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every table read here starts with this UTF-8 byte order mark, so the expected bytes are built as
// Bom plus the body.
const QByteArray Bom("\xEF\xBB\xBF");

// Two phrases repeat, the full stop and the comma close the phrase window,
// and the file ends in an empty line.
const QByteArray Fixture("The cat sat. The cat ran\nNew York, New York\n\n");

// exitCode stays -1 when the tool did not finish normally within run()'s wait; out and err then
// stay empty.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

// Each private slot is one test case. A slot ending in _data fills the rows that the slot of the
// same name without the suffix is run once for.
class TstAnalyzeCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void writesAllTables();
    void printsOverview();
    void outputWriteErrorFails();
    void failedTableKeepsEarlierSet();
    void hangingPdfAmongGoodFiles();
    void separatorFollowsLocale_data();
    void separatorFollowsLocale();
    void presetWordCharacters();
    void noWordsIsOnlyAWarning();
    void unreadableFileAmongGoodOnes();
    void damagedPdfAmongGoodFiles();
    void help();
    void badOptions_data();
    void badOptions();
    void outOfMemoryEndsOnlyThatFile();
    void sameBaseNameKeepsTablesApart();
    void fileNamesQuoted_data();
    void fileNamesQuoted();
    void phrasesFollowLocaleCase_data();
    void phrasesFollowLocaleCase();
    void nativeDigitLocaleWritesAsciiDigits();
    void concordanceHitsMatchTableCounts_data();
    void concordanceHitsMatchTableCounts();
    void concordancePrintsEachFileInOrder();
    void concordanceEscapesFields();
    void concordanceToCsv();

private:
    // With memoryLimitKb, the tool runs with its address space limited to
    // that many KiB.
    Result run(const QStringList& arguments, int memoryLimitKb = 0);
    // Writes bytes to name under dir_ and gives back the full path. name may hold subfolders, but
    // they must already exist.
    QString writeFile(const QString& name, const QByteArray& bytes);
    QByteArray readFile(const QString& path);

    // One folder for every test's inputs and outputs; QTemporaryDir removes it with the test
    // object.
    QTemporaryDir dir_;
    QString tool_;
};

// The tool's path is fixed at compile time from LEXO_BINARY_DIR. When the tool is absent, this
// fails first, rather than each test failing on its own.
void TstAnalyzeCli::initTestCase() {
    tool_ = QStringLiteral(LEXO_BINARY_DIR "/bin/lexometer-analyze");
    QVERIFY2(QFile::exists(tool_), qPrintable(tool_));
    QVERIFY(dir_.isValid());
}

void TstAnalyzeCli::phrasesFollowLocaleCase_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("phraseTable");
    // Turkish "I" is the capital of the dotless i, so "IN" and "in" differ;
    // Danish "aA" is two letters, while "aa", "Aa" and "AA" are one.
    const QByteArray dotless("IN the box. in the box. IN the box.\n");
    const QByteArray doubleA("Aa x. aa x. AA x. aA x.\n");
    // Under en_US, "IN the" and "in the" are one phrase, counted 3 and shown in the form met
    // first. Under tr_TR the lowercase one stands apart, so "IN the" counts 2, and the separator
    // follows the locale as ';'. The one-time "in the" has no row: these tables list only phrases
    // that repeat.
    QTest::newRow("en_US, I") << "en_US" << dotless << QByteArray("IN the,3\r\nthe box,3\r\n");
    QTest::newRow("tr_TR, I") << "tr_TR" << dotless << QByteArray("IN the;2\r\nthe box;3\r\n");
    // en_US folds all four forms into "Aa x", counted 4; da_DK leaves "aA x" apart, so the count
    // is 3.
    QTest::newRow("en_US, aA") << "en_US" << doubleA << QByteArray("Aa x,4\r\n");
    QTest::newRow("da_DK, aA") << "da_DK" << doubleA << QByteArray("Aa x;3\r\n");
    const QByteArray doubleL("Ll x. ll x. LL x. lL x.\n");
    // Plain es_ES treats "lL" like the other forms, 4 in all; the traditional collation named
    // after the @ keeps it apart, 3.
    QTest::newRow("es_ES, ll") << "es_ES" << doubleL << QByteArray("Ll x;4\r\n");
    QTest::newRow("es_ES traditional, ll")
        << "es_ES@collation=traditional" << doubleL << QByteArray("Ll x;3\r\n");
}

void TstAnalyzeCli::phrasesFollowLocaleCase() {
    QFETCH(QString, locale);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, phraseTable);
    const QString input = writeFile(QStringLiteral("case.txt"), text);
    // The data tag names the output folder, so the rows do not overwrite each other's tables.
    const QString out = dir_.filePath(QStringLiteral("case-%1").arg(QTest::currentDataTag()));
    const Result r = run({"--locale", locale, "--quiet", "--out", out, input});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The table is named after the input's stem, "case", then "_2-Phrase.csv".
    QCOMPARE(readFile(out + QStringLiteral("/case_2-Phrase.csv")), Bom + phraseTable);
}

void TstAnalyzeCli::nativeDigitLocaleWritesAsciiDigits() {
    // Egyptian Arabic writes Arabic-Indic digits; every number here keeps
    // ASCII digits with the locale's decimal point.
    const QString input = writeFile(QStringLiteral("digits.txt"), Fixture);
    const QString out = dir_.filePath(QStringLiteral("digits"));
    const Result r = run({"--locale", "ar_EG", "--out", out, input});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The decimal point is taken from QLocale rather than written out, so the check follows Qt's
    // own locale data.
    const QString point = QLocale(QLocale::Arabic, QLocale::Egypt).decimalPoint();
    const QString lines = QString::fromUtf8(readFile(out + QStringLiteral("/digits_Line.csv")));
    // 33.33 is each of the three lines' share, with the locale's point in the middle.
    QVERIFY2(lines.contains(QStringLiteral("33") + point + QStringLiteral("33")),
             qPrintable(lines));
    const QString overview =
        QString::fromUtf8(readFile(out + QStringLiteral("/digits_Overview.csv")));
    QVERIFY2(overview.contains(QStringLiteral("10")), qPrintable(overview)); // total words
    // Checks the two tables and standard output one character at a time. U+0660..U+0669 are the
    // Arabic-Indic digits, and none may appear.
    for (const QString& text : {lines, overview, r.out})
        for (QChar c : text)
            QVERIFY2(c.unicode() < 0x0660 || c.unicode() > 0x0669, qPrintable(text));
}

void TstAnalyzeCli::concordanceHitsMatchTableCounts_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("row");
    // Each hit as its line number and the item as found, in text order.
    QTest::addColumn<QStringList>("places");
    const QStringList english{"--locale", "en_US"};
    // Four hits on two lines in three letter cases: the Word table counts "the" 4, and the hits
    // keep each form as written.
    QTest::newRow("word in three letter cases")
        << english << QStringLiteral("The cat. the CAT, THE end\nthe\n") << "the"
        << "Word"
        << "the" << QStringList{"1:The", "1:the", "1:THE", "2:the"};
    // Only ASCII letters are folded: each form is a row of its own.
    const QStringList french{"--locale", "en_US", "--preset", "french"};
    // Été, été and ÉTÉ stand apart under the french preset. Each of the first two occurs once per
    // line, so each row counts 2.
    const QString ete = QStringLiteral("\u00C9t\u00E9 \u00E9t\u00E9 \u00C9T\u00C9\n"
                                       "\u00E9t\u00E9, \u00C9t\u00E9\n");
    QTest::newRow("capital \u00C9t\u00E9 under french")
        << french << ete << QStringLiteral("\u00C9t\u00E9") << "Word"
        << QStringLiteral("\u00C9t\u00E9")
        << QStringList{QStringLiteral("1:\u00C9t\u00E9"), QStringLiteral("2:\u00C9t\u00E9")};
    QTest::newRow("small \u00E9t\u00E9 under french")
        << french << ete << QStringLiteral("\u00E9t\u00E9") << "Word"
        << QStringLiteral("\u00E9t\u00E9")
        << QStringList{QStringLiteral("1:\u00E9t\u00E9"), QStringLiteral("2:\u00E9t\u00E9")};
    // The hit that runs over the line end shows the break as the mark U+21B5, and its line number
    // is that of the phrase's first word.
    QTest::newRow("phrase across a line end")
        << english << QStringLiteral("big New\nYork and New York\n") << "new york"
        << "2-Phrase"
        << "New York" << QStringList{QStringLiteral("1:New\u21B5York"), "2:New York"};
    // The comma closes the phrase window: no "box the" runs across it.
    QTest::newRow("phrase after a break")
        << english << QStringLiteral("the box, the box the box the box\n") << "box the"
        << "2-Phrase"
        << "box the" << QStringList{"1:box the", "1:box the"};
    // Words fold ASCII letters only, whatever the locale: "ILIK" is "ilik",
    // while the Turkish forms stay apart.
    QTest::newRow("dotless and dotted i in words under tr_TR")
        << QStringList{"--locale", "tr_TR", "--preset", "turkish"}
        << QStringLiteral("\u0131l\u0131k ILIK \u0130lik ilik\n") << "ILIK"
        << "Word"
        << "ilik" << QStringList{"1:ILIK", "1:ilik"};
    // Phrases are equal under collation: Turkish "I" is not the capital of
    // "i".
    const QString dotless = QStringLiteral("IN the box. in the box. IN the box.\n");
    // Under tr_TR, "in the" is not a form of "IN the", so "IN the" counts 2 and only the capital
    // hits are listed.
    QTest::newRow("capital I in a phrase under tr_TR")
        << QStringList{"--locale", "tr_TR"} << dotless << "IN the"
        << "2-Phrase"
        << "IN the" << QStringList{"1:IN the", "1:IN the"};
    // Under en_US the query "in the" finds all three forms; the row keeps the first form met, "IN
    // the".
    QTest::newRow("capital I in a phrase under en_US")
        << english << dotless << "in the"
        << "2-Phrase"
        << "IN the" << QStringList{"1:IN the", "1:in the", "1:IN the"};
    // Rules named after the @ hold for the concordance too: traditional
    // Spanish "ll" is one letter, and "lL" is no form of it.
    QTest::newRow("ll under traditional Spanish")
        << QStringList{"--locale", "es_ES@collation=traditional"}
        << QStringLiteral("Ll x. ll x. LL x. lL x.\n") << "ll x"
        << "2-Phrase"
        << "Ll x" << QStringList{"1:Ll x", "1:ll x", "1:LL x"};
}

void TstAnalyzeCli::concordanceHitsMatchTableCounts() {
    // A word or phrase has as many places as its row counts in the table
    // that a run with the same options writes.
    QFETCH(QStringList, options);
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(QString, table);
    QFETCH(QString, row);
    QFETCH(QStringList, places);
    const QString input = writeFile(QStringLiteral("places.txt"), text.toUtf8());
    const QString out = dir_.filePath(QStringLiteral("places-%1").arg(QTest::currentDataTag()));
    // A tab separator means that no field here holds the separator, so a plain split finds the
    // fields.
    Result r = run(options + QStringList{"--quiet", "--separator", "\t", "--out", out, input});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QByteArray bytes = readFile(out + QStringLiteral("/places_%1.csv").arg(table));
    QVERIFY(bytes.startsWith(Bom));
    const QString csv = QString::fromUtf8(bytes.mid(Bom.size()));
    int counted = 0;
    // Records end in \r\n. The empty piece after the last one has a single field and is passed
    // over by the size check, as is a header whose first field is no row's.
    for (const QString& record : csv.split(QStringLiteral("\r\n"))) {
        const QStringList fields = record.split(u'\t');
        if (fields.size() >= 2 && fields[0] == row) counted = fields[1].toInt();
    }
    QVERIFY2(counted == places.size(), qPrintable(csv));

    // The second run has no --out, so the hits go to standard output, one line each: file, line,
    // left context, item, right context.
    r = run(options + QStringList{"--concordance", query, input});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.err, QString());
    QStringList found;
    QStringList lines = r.out.split(u'\n');
    // Output ends with a newline, so the last piece of the split is empty, and taking it off
    // leaves only hit lines.
    QCOMPARE(lines.takeLast(), QString());
    for (const QString& line : lines) {
        const QStringList fields = line.split(u'\t');
        QCOMPARE(fields.size(), 5);
        QCOMPARE(fields[0], input);
        found << fields[1] + u':' + fields[3];
    }
    QCOMPARE(found, places);
}

void TstAnalyzeCli::concordancePrintsEachFileInOrder() {
    // Contexts are cut at --context code points, reach back over line ends,
    // and show each break as a mark that counts as one; an unreadable file
    // is reported and the next one is still listed.
    const QString first = writeFile(QStringLiteral("first.txt"), "one cat two\ncat\n");
    const QString missing = dir_.filePath(QStringLiteral("missing.txt"));
    const QString second = writeFile(QStringLiteral("second.txt"), "a CAT\n");
    Result r = run(
        {"--locale", "en_US", "--context", "3", "--concordance", "cat", first, missing, second});
    // Exit 1 for the missing file, but only after the file after it has been searched.
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, first + QStringLiteral("\t1\tne \tcat\t tw\n") + first +
                        QStringLiteral("\t2\two\u21B5\tcat\t\n") + second +
                        QStringLiteral("\t1\ta \tCAT\t\n"));
    QCOMPARE(r.err, QStringLiteral("lexometer-analyze: Cannot open file \"%1\". No such file or "
                                   "directory\n")
                        .arg(missing));

    // No hits is no failure.
    r = run({"--locale", "en_US", "--concordance", "dog", first, second});
    // No hits and no missing file: exit 0, with nothing on either stream.
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, QString());
}

void TstAnalyzeCli::concordanceEscapesFields() {
    // Backslashes, tabs and line breaks in the file's name and in the text
    // are escaped, so that every hit is one line of five fields.
    const QString folder = dir_.filePath(QStringLiteral("escapes"));
    QDir().mkpath(folder);
    // The file's name holds a tab, a backslash, a line feed and a carriage return. The text has a
    // backslash and tabs around the item, and a backslash just before the line end.
    const QString input =
        writeFile(QStringLiteral("escapes/a\tb\\c\nd\re.txt"), "x\\y\tcat\tz\\\nend\n");
    const Result r = run({"--locale", "en_US", "--concordance", "cat", input});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // In the expected line, both the line feed and the carriage return of the name read \n; in the
    // right context the backslash is doubled and the line end is the U+21B5 mark.
    QCOMPARE(r.out, folder + QStringLiteral("/a\\tb\\\\c\\nd\\ne.txt\t1\tx\\\\y\\t\tcat\t"
                                            "\\tz\\\\\u21B5end\n"));
}

void TstAnalyzeCli::concordanceToCsv() {
    // With --out the hits go to NAME_Concordance.csv, named as the tables
    // are (a later file of the same name gets NAME-2), in the project's CSV
    // form with an English header; nothing else is written.
    QDir(dir_.path()).mkpath(QStringLiteral("kwic/a"));
    QDir(dir_.path()).mkpath(QStringLiteral("kwic/b"));
    const QString first =
        writeFile(QStringLiteral("kwic/a/report.txt"), "He said \"the\" one, the end\n");
    const QString second = writeFile(QStringLiteral("kwic/b/report.txt"), "no such word\n");
    const QString out = dir_.filePath(QStringLiteral("kwic/out"));
    const Result r =
        run({"--locale", "en_US", "--concordance", "the", "--out", out, first, second});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QString());
    // Fields holding quotes or the comma are quoted, with inner quotes doubled: the first hit's
    // left context, He said plus a quote, becomes "He said """.
    QCOMPARE(readFile(out + QStringLiteral("/report_Concordance.csv")),
             Bom + "Line,Left,Item,Right\r\n"
                   "1,\"He said \"\"\",the,\"\"\" one, the end\"\r\n"
                   "1,\"He said \"\"the\"\" one, \",the, end\r\n");
    // The second file has no hits, yet it still gets a table with only the header, under the
    // numbered name.
    QCOMPARE(readFile(out + QStringLiteral("/report-2_Concordance.csv")),
             Bom + "Line,Left,Item,Right\r\n");
    // Only the two concordance tables: a concordance run writes no word or phrase tables.
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), 2);
    QVERIFY2(r.err.contains(QStringLiteral("\"%1\": concordance written as "
                                           "\"report-2_Concordance.csv\"")
                                .arg(second)),
             qPrintable(r.err));
}

Result TstAnalyzeCli::run(const QStringList& arguments, int memoryLimitKb) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fixed locale in the environment, so messages and defaults do not follow the machine that
    // runs the tests.
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    if (memoryLimitKb) {
        // The C locale is built in; a large locale archive would take up
        // address space of its own.
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    }
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir_.path());
    // The shell sets the limit, then execs the tool with $0 as tool_ and $@ as the arguments. The
    // limit thus holds for the tool, and the shell is replaced rather than left waiting.
    if (memoryLimitKb)
        process.start(
            QStringLiteral("/bin/sh"),
            QStringList{"-c", QStringLiteral("ulimit -v %1; exec \"$0\" \"$@\"").arg(memoryLimitKb),
                        tool_} +
                arguments);
    else
        process.start(tool_, arguments);
    Result result;
    // A run past 120 s or a crash gives back the default Result, whose exitCode of -1 fails any
    // check on it.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString TstAnalyzeCli::writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
}

QByteArray TstAnalyzeCli::readFile(const QString& path) {
    QFile file(path);
    // "<missing>" instead of an empty array, so a missing table never equals one that is expected
    // to be empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void TstAnalyzeCli::writesAllTables() {
    const QString input = writeFile(QStringLiteral("sample.txt"), Fixture);
    const QString out = dir_.filePath(QStringLiteral("tables/new"));
    // --quiet leaves standard output empty even though an overview is computed; the checks below
    // rely on that.
    const Result r = run({QStringLiteral("--locale"), QStringLiteral("en_US"),
                          QStringLiteral("--quiet"), QStringLiteral("--out"), out, input});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, QString());

    // Percentages are over the totals: 8 spaces of 42 characters is 19.05, and each word is
    // counted against the 10 words. Characters are folded to capitals. The 3- and 4-phrase tables
    // are empty, as no phrase of that length repeats.
    const QList<std::pair<const char*, QByteArray>> expected = {
        {"sample_Overview.csv",
         "File Size:,48 (bytes)\r\nTotal Characters:,42\r\nUnique Characters:,15\r\n"
         "Total Words:,10\r\nUnique Words:,6\r\nTotal Lines:,3\r\nUnique Lines:,3\r\n"},
        {"sample_Char.csv",
         "Character,Occurrence,%\r\n ,8,19.05\r\n\",\",1,2.38\r\n.,1,2.38\r\nA,4,9.52\r\n"
         "C,2,4.76\r\nE,4,9.52\r\nH,2,4.76\r\nK,2,4.76\r\nN,3,7.14\r\nO,2,4.76\r\n"
         "R,3,7.14\r\nS,1,2.38\r\nT,5,11.90\r\nW,2,4.76\r\nY,2,4.76\r\n"},
        {"sample_Word.csv", "Word,Occurrence,%\r\ncat,2,20.00\r\nnew,2,20.00\r\nran,1,10.00\r\n"
                            "sat,1,10.00\r\nthe,2,20.00\r\nyork,2,20.00\r\n"},
        {"sample_Line.csv", "Line,Occurrence,%\r\n,1,33.33\r\n\"New York, New York\",1,33.33\r\n"
                            "The cat sat. The cat ran,1,33.33\r\n"},
        {"sample_2-Phrase.csv", "New York,2\r\nThe cat,2\r\n"},
        {"sample_3-Phrase.csv", ""},
        {"sample_4-Phrase.csv", ""},
    };
    for (const auto& [name, body] : expected) {
        const QByteArray actual = readFile(QDir(out).filePath(QString::fromLatin1(name)));
        // The whole file goes to the log when it differs, before QCOMPARE reports the mismatch.
        if (actual != Bom + body) qWarning().noquote() << name << "holds" << actual;
        QCOMPARE(actual, Bom + body);
    }
    // No file beyond the seven expected may have been written.
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), expected.size());
}

void TstAnalyzeCli::printsOverview() {
    const QString input = writeFile(QStringLiteral("overview.txt"), Fixture);
    const Result r = run({QStringLiteral("--locale"), QStringLiteral("en_US"), input});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Without --out the overview goes to standard output as aligned text; with a single file there
    // is no "==>" header.
    QCOMPARE(r.out, QStringLiteral("File Size:          48 (bytes)\n"
                                   "Total Characters:   42\n"
                                   "Unique Characters:  15\n"
                                   "Total Words:        10\n"
                                   "Unique Words:       6\n"
                                   "Total Lines:        3\n"
                                   "Unique Lines:       3\n"));
    // Nothing is written without --out.
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("overview_Word.csv"))));
}

void TstAnalyzeCli::outputWriteErrorFails() {
    // As wc does: an overview that cannot be written fails the run.
    const QString input = writeFile(QStringLiteral("full.txt"), Fixture);
    // An analysis and --version must fail alike when standard output is /dev/full, where every
    // write fails with ENOSPC.
    for (const QStringList& arguments : {QStringList{input}, QStringList{"--version"}}) {
        QProcess process;
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(tool_, arguments);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
                 QStringLiteral("lexometer-analyze: write error on standard output: No space "
                                "left on device\n"));
    }
}

void TstAnalyzeCli::failedTableKeepsEarlierSet() {
    const QString out = dir_.filePath(QStringLiteral("set"));
    QVERIFY(QDir().mkpath(out));
    const QString input = writeFile(QStringLiteral("set/report.txt"), Fixture);
    // No --locale here: run()'s environment gives the en_US.UTF-8 locale.
    const Result first = run({QStringLiteral("--quiet"), QStringLiteral("--out"), out, input});
    QVERIFY2(first.exitCode == 0, qPrintable(first.err));
    const QStringList names = QDir(out).entryList({QStringLiteral("report_*.csv")}, QDir::Files);
    // Seven tables: the overview, character, word and line tables and the three phrase tables.
    QCOMPARE(names.size(), 7);
    QList<QByteArray> before;
    for (const QString& name : names)
        before << readFile(QDir(out).filePath(name));

    // A text whose Word and Line tables outgrow a 20 KB file-size limit,
    // as a full disk would stop them; the small tables still fit.
    QByteArray big;
    // 5000 distinct words, one a line, so the Word and Line tables each get 5000 rows.
    for (int i = 0; i < 5000; ++i)
        big += "word" + QByteArray::number(i) + '\n';
    writeFile(QStringLiteral("set/report.txt"), big);
    QProcess process;
    // ulimit -f 40 caps the size of files the tool writes. trap '' XFSZ ignores the signal that an
    // overrun would bring, so the overrun shows as a write error instead; the signal stays ignored
    // across exec.
    process.start(QStringLiteral("/bin/sh"),
                  {"-c", "trap '' XFSZ; ulimit -f 40; exec \"$0\" \"$@\"", tool_, "--quiet",
                   "--out", out, input});
    QVERIFY(process.waitForFinished(60000));
    // NormalExit shows that the tool ended on its own and was not killed by SIGXFSZ.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("lexometer-analyze: Cannot write file \"%1\". ")
                              .arg(QDir(out).filePath(QStringLiteral("report_Word.csv")))),
             qPrintable(err));

    // The earlier set, whole; no temporary file left behind.
    QCOMPARE(QDir(out).entryList({QStringLiteral("report_*.csv")}, QDir::Files), names);
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(readFile(QDir(out).filePath(names[i])), before[i]);
    // Eight entries with hidden files counted: the seven tables and report.txt. A temporary file
    // left behind, hidden or not, would raise the count.
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 8); // the tables and the text
}

void TstAnalyzeCli::hangingPdfAmongGoodFiles() {
    // The crafted PDF spins the PDF engine for ever: it is given up after
    // the limit, and the next file is analysed.
    const QString looping = writeFile(QStringLiteral("loop.pdf"), TestPdf::makeLoopingPdf());
    const QString good = writeFile(QStringLiteral("after-loop.txt"), Fixture);
    // A 1.5 s limit keeps the test short. The text file after the PDF is still analysed, but the
    // run fails with exit 1.
    const Result r = run({QStringLiteral("--pdf-time-limit"), QStringLiteral("1.5"),
                          QStringLiteral("--quiet"), looping, good});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QStringLiteral("lexometer-analyze: \"%1\": Converting the PDF took too long "
                                   "and was abandoned\n")
                        .arg(looping));
}

void TstAnalyzeCli::separatorFollowsLocale_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("lineTable");
    // en_US: comma separator and '.' as the decimal point, so the line holding commas is quoted.
    const QByteArray english = "Line,Occurrence,%\r\n,1,33.33\r\n\"New York, New York\",1,33.33\r\n"
                               "The cat sat. The cat ran,1,33.33\r\n";
    QTest::newRow("en_US") << QStringList{"--locale", "en_US"} << english;
    // de_DE: ';' separates the fields and ',' is the decimal point, so "New York, New York" needs
    // no quotes.
    QTest::newRow("de_DE") << QStringList{"--locale", "de_DE"}
                           << QByteArray("Line;Occurrence;%\r\n;1;33,33\r\nNew York, New York;1;"
                                         "33,33\r\nThe cat sat. The cat ran;1;33,33\r\n");
    // A comma forced under de_DE: the decimal comma now makes 33,33 a field that must be quoted.
    QTest::newRow("de_DE with comma")
        << QStringList{"--locale", "de_DE", "--separator", ","}
        << QByteArray("Line,Occurrence,%\r\n,1,\"33,33\"\r\n\"New York, New York\",1,\"33,33\"\r\n"
                      "The cat sat. The cat ran,1,\"33,33\"\r\n");
    // Tab: no field holds one, so nothing is quoted.
    QTest::newRow("tab") << QStringList{"--locale", "en_US", "--separator", "\t"}
                         << QByteArray(
                                "Line\tOccurrence\t%\r\n\t1\t33.33\r\nNew York, New York\t1\t"
                                "33.33\r\nThe cat sat. The cat ran\t1\t33.33\r\n");
}

void TstAnalyzeCli::separatorFollowsLocale() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, lineTable);
    const QString input = writeFile(QStringLiteral("sep.txt"), Fixture);
    const QString out = dir_.filePath(QStringLiteral("sep-%1").arg(QTest::currentDataTag()));
    const Result r = run(options + QStringList{"--quiet", "--out", out, input});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(readFile(out + QStringLiteral("/sep_Line.csv")), Bom + lineTable);
}

void TstAnalyzeCli::presetWordCharacters() {
    // Only ASCII letters are case-folded: with French letters the two forms
    // stay two words; with the default set the accented letters split words.
    const QString input = writeFile(QStringLiteral("french.txt"),
                                    QStringLiteral("\u00C9t\u00E9 \u00E9t\u00E9\n").toUtf8());
    const QString french = dir_.filePath(QStringLiteral("french"));
    // The french preset keeps É and é as word characters; Été and été are each a word, 1 of 2.
    Result r = run({"--locale", "en_US", "--quiet", "--preset", "french", "--out", french, input});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(readFile(french + "/french_Word.csv"),
             Bom + QStringLiteral("Word,Occurrence,%\r\n\u00C9t\u00E9,1,50.00\r\n"
                                  "\u00E9t\u00E9,1,50.00\r\n")
                       .toUtf8());

    const QString english = dir_.filePath(QStringLiteral("english"));
    // The default set splits at the accented letters, leaving "t" from each word: "t" counted 2.
    r = run({"--locale", "en_US", "--quiet", "--out", english, input});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(readFile(english + "/french_Word.csv"), Bom + "Word,Occurrence,%\r\nt,2,100.00\r\n");

    const QString custom = dir_.filePath(QStringLiteral("custom"));
    // --word-chars "t " makes only "t" a letter, so the result matches the default set's here.
    r = run({"--locale", "en_US", "--quiet", "--word-chars", "t ", "--out", custom, input});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(readFile(custom + "/french_Word.csv"), Bom + "Word,Occurrence,%\r\nt,2,100.00\r\n");
}

void TstAnalyzeCli::noWordsIsOnlyAWarning() {
    const QString input = writeFile(QStringLiteral("digits.txt"), "12 34\n");
    const QString out = dir_.filePath(QStringLiteral("nowords"));
    // None of x, y, z occurs in "12 34", so there are no words at all; the run still ends with 0.
    const Result r = run({"--locale", "en_US", "--word-chars", "xyz", "--out", out, input});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.contains(QStringLiteral("No words found using the specified characters:")),
             qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("xyz")), qPrintable(r.err));
    // The warning has no carriage return, though the tables end their lines in \r\n.
    QVERIFY2(!r.err.contains(u'\r'), qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("Total Words:        0\n")));
    // The Word table is still written, with only its header.
    QCOMPARE(readFile(out + "/digits_Word.csv"), Bom + "Word,Occurrence,%\r\n");
}

void TstAnalyzeCli::unreadableFileAmongGoodOnes() {
    const QString first = writeFile(QStringLiteral("first.txt"), "one two\n");
    const QString missing = dir_.filePath(QStringLiteral("missing.txt"));
    const QString last = writeFile(QStringLiteral("last.txt"), Fixture);
    const QString out = dir_.filePath(QStringLiteral("mixed"));
    const Result r = run({"--locale", "en_US", "--out", out, first, missing, last});
    QCOMPARE(r.exitCode, 1);
    // In English, as the windows' language files never reach the tool.
    QCOMPARE(r.err, QStringLiteral("lexometer-analyze: Cannot open file \"%1\". No such file or "
                                   "directory\n")
                        .arg(missing));

    // The readable files are analysed and written, each under a header line.
    QVERIFY(r.out.contains(QStringLiteral("==> %1 <==\nFile Size:").arg(first)));
    QVERIFY(r.out.contains(QStringLiteral("==> %1 <==\nFile Size:").arg(last)));
    QVERIFY(!r.out.contains(missing));
    // Only two overviews: nothing is printed for the missing file.
    QCOMPARE(r.out.count(QStringLiteral("File Size:")), 2);
    QCOMPARE(readFile(out + "/first_Word.csv"),
             Bom + "Word,Occurrence,%\r\none,1,50.00\r\ntwo,1,50.00\r\n");
    QCOMPARE(readFile(out + "/last_2-Phrase.csv"), Bom + "New York,2\r\nThe cat,2\r\n");
    QVERIFY(!QFile::exists(out + "/missing_Word.csv"));
    // 14 is two readable files times seven tables.
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), 14);
}

void TstAnalyzeCli::damagedPdfAmongGoodFiles() {
    // A name ending in .PDF, in capitals, is still handled as a PDF: the error checked below is
    // the PDF engine's.
    const QString pdf = writeFile(QStringLiteral("Book.PDF"), "%PDF-1.4\nnot really\n");
    const QString text = writeFile(QStringLiteral("notes.txt"), "a b\n");
    const QString out = dir_.filePath(QStringLiteral("pdf"));
    const Result r = run({"--locale", "en_US", "--quiet", "--out", out, pdf, text});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(pdf), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("File is not a PDF document or is corrupted")),
             qPrintable(r.err));
    // The failed file leaves no tables, while the file after it gets its own.
    QVERIFY(!QFile::exists(out + "/Book_Word.csv"));
    QVERIFY(QFile::exists(out + "/notes_Word.csv"));
}

void TstAnalyzeCli::help() {
    const Result r = run({QStringLiteral("--help")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    // Each option must be named in the help, and the usage must show "FILE...".
    for (const char* option : {"--word-chars", "--preset", "--out", "--separator", "--quiet",
                               "--concordance", "--context"})
        QVERIFY2(r.out.contains(QLatin1String(option)), option);
    QVERIFY(r.out.contains(QStringLiteral("FILE...")));
}

void TstAnalyzeCli::badOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList{"--frobnicate", "x.txt"} << "frobnicate";
    QTest::newRow("unknown preset") << QStringList{"--preset", "klingon", "x.txt"} << "klingon";
    QTest::newRow("both word sets")
        << QStringList{"--preset", "french", "--word-chars", "abc", "x.txt"} << "--preset";
    // A separator must be one character, and not the quote that fields are enclosed in.
    QTest::newRow("long separator") << QStringList{"--separator", ";;", "x.txt"} << "separator";
    QTest::newRow("quote separator") << QStringList{"--separator", "\"", "x.txt"} << "separator";
    QTest::newRow("missing value") << QStringList{"x.txt", "--out"} << "out";
    QTest::newRow("no file") << QStringList{"--quiet"} << "file";
    QTest::newRow("unknown locale") << QStringList{"--locale", "xx_QQ", "x.txt"} << "xx_QQ";
    QTest::newRow("unknown collation")
        << QStringList{"--locale", "es_ES@collation=klingon", "x.txt"} << "klingon";
    QTest::newRow("PDF time limit of zero")
        << QStringList{"--pdf-time-limit", "0", "x.txt"} << "pdf-time-limit";
    QTest::newRow("concordance of blanks")
        << QStringList{"--concordance", " ", "x.txt"} << "needs a word or a phrase";
    QTest::newRow("concordance of a non-word character")
        << QStringList{"--concordance", "caf\u00E9", "x.txt"}
        << "\"\u00E9\" is not a word character";
    QTest::newRow("concordance of five words")
        << QStringList{"--concordance", "a b c d e", "x.txt"} << "has 5 words";
    QTest::newRow("concordance across a comma")
        << QStringList{"--concordance", "cat, dog", "x.txt"} << "\",\" closes a phrase";
    // --context takes 1 to 1000. Zero, negative numbers, trailing letters and values beyond int
    // all fail, each with its own message.
    QTest::newRow("context of zero")
        << QStringList{"--concordance", "cat", "--context", "0", "x.txt"} << "--context";
    QTest::newRow("negative context")
        << QStringList{"--concordance", "cat", "--context", "-3", "x.txt"} << "\"-3\"";
    QTest::newRow("context not a number")
        << QStringList{"--concordance", "cat", "--context", "4x", "x.txt"} << "\"4x\"";
    QTest::newRow("context beyond int")
        << QStringList{"--concordance", "cat", "--context", "99999999999", "x.txt"} << "--context";
    // Each hit would be built from most of its file.
    QTest::newRow("context past the widest")
        << QStringList{"--concordance", "cat", "--context", "1001", "x.txt"}
        << "--context needs a whole number of characters from 1 to 1000, not \"1001\".";
    QTest::newRow("context of the largest int")
        << QStringList{"--concordance", "cat", "--context", "2147483647", "x.txt"}
        << "\"2147483647\"";
    // --context is only accepted together with --concordance.
    QTest::newRow("context without concordance")
        << QStringList{"--context", "5", "x.txt"} << "--concordance";
}

void TstAnalyzeCli::badOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Result r = run(arguments);
    // Exit 2 is for usage errors, apart from the 1 of a failed file.
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains(message, Qt::CaseInsensitive), qPrintable(r.err));
    // The message and one line that points at the help, not the help itself.
    QVERIFY2(r.err.endsWith(QStringLiteral(
                 "\nTry 'lexometer-analyze --help' for more information.\n")),
             qPrintable(r.err));
    // Two newlines in all, so the message itself is a single line.
    QCOMPARE(r.err.count(u'\n'), 2);
}

void TstAnalyzeCli::outOfMemoryEndsOnlyThatFile() {
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer's shadow memory takes terabytes of address space: no limit fits");
#endif
    // About 12 MB of distinct words needs several times that in tables, well
    // beyond the limit; starting the tool takes about 70 MB of address space.
    constexpr int LimitKb = 120 * 1024;
    QByteArray text;
    // 1.3 million words of up to ten characters each take somewhat under 13 MiB, so the reserve
    // saves regrowing.
    text.reserve(13 << 20);
    for (quint32 i = 0; i < 1300000; ++i) {
        text += 'w';
        // The product wraps modulo 2^32. As the multiplier is odd, distinct i give distinct
        // values, so every word occurs once and the tables grow with the text.
        text += QByteArray::number(i * 2654435761u, 16);
        // Twelve words to a line.
        text += i % 12 == 11 ? '\n' : ' ';
    }
    const QString big = writeFile(QStringLiteral("distinct words.txt"), text);
    const QString small = writeFile(QStringLiteral("small.txt"), Fixture);
    const QString out = dir_.filePath(QStringLiteral("memory"));
    // Both paths go to the shell through run(); the tool sees them as two arguments, the space in
    // the first name included.
    const Result r = run({"--locale", "en_US", "--out", out, big, small}, LimitKb);

    // No crash: the shortage is reported, the next file analysed and the
    // status says a file failed.
    QCOMPARE(r.exitCode, 1);
    // Exactly this one line on standard error: the shortage is reported and handled, with no other
    // message.
    QCOMPARE(r.err,
             QStringLiteral("lexometer-analyze: not enough memory to analyse \"%1\"\n").arg(big));
    QVERIFY2(
        r.out.contains(QStringLiteral("==> %1 <==\nFile Size:          48 (bytes)\n").arg(small)),
        qPrintable(r.out));
    // Only the small file's overview is printed.
    QCOMPARE(r.out.count(QStringLiteral("File Size:")), 1);
    QCOMPARE(readFile(out + "/small_2-Phrase.csv"), Bom + "New York,2\r\nThe cat,2\r\n");
}

void TstAnalyzeCli::sameBaseNameKeepsTablesApart() {
    // Later files whose tables would take names already written in this run
    // get a number; report-2.txt then comes third.
    QDir(dir_.path()).mkpath(QStringLiteral("same/a"));
    QDir(dir_.path()).mkpath(QStringLiteral("same/b"));
    const QString first = writeFile(QStringLiteral("same/a/report.txt"), "alpha\n");
    const QString second = writeFile(QStringLiteral("same/b/report.txt"), "beta\n");
    // report-2.txt would take "report-2", already given to the second file, so it becomes
    // "report-2-2".
    const QString third = writeFile(QStringLiteral("same/report-2.txt"), "gamma\n");
    const QString out = dir_.filePath(QStringLiteral("same/out"));
    const Result r = run({"--locale", "en_US", "--quiet", "--out", out, first, second, third});
    QCOMPARE(r.exitCode, 0);

    const QList<std::pair<const char*, QByteArray>> expected = {
        {"report", "alpha"}, {"report-2", "beta"}, {"report-2-2", "gamma"}};
    for (const auto& [stem, word] : expected)
        QCOMPARE(readFile(out + '/' + stem + "_Word.csv"),
                 Bom + "Word,Occurrence,%\r\n" + word + ",1,100.00\r\n");
    // 21 is three files times seven tables.
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), 21);
    // Each renamed set is announced on its own line.
    QCOMPARE(r.err.count(u'\n'), 2);
    QVERIFY2(
        r.err.contains(QStringLiteral("\"%1\": tables written as \"report-2_*.csv\"").arg(second)),
        qPrintable(r.err));
    QVERIFY2(
        r.err.contains(QStringLiteral("\"%1\": tables written as \"report-2-2_*.csv\"").arg(third)),
        qPrintable(r.err));
}

void TstAnalyzeCli::fileNamesQuoted_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("line feed") << "two\nlines"
                               << "two\\nlines";
    QTest::newRow("carriage return") << "back\rtrack"
                                     << "back\\rtrack";
    QTest::newRow("tab") << "a\tb"
                         << "a\\tb";
    QTest::newRow("escape") << "esc\x1b[2J"
                            << "esc\\x1b[2J";
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << "a\\u2028b";
    QTest::newRow("quote") << "say \"hi\""
                           << "say \\\"hi\\\"";
    QTest::newRow("backslash") << "a\\b"
                               << "a\\\\b";
}

void TstAnalyzeCli::fileNamesQuoted() {
    // However a name is made, it stays one line in the messages and headers,
    // so it cannot pass for output of its own.
    QFETCH(QString, name);
    QFETCH(QString, escaped);
    const QString folder = dir_.filePath(QStringLiteral("names"));
    QDir().mkpath(folder);
    const QString file =
        writeFile(QStringLiteral("names/") + name + QStringLiteral(".txt"), "a b\n");
    // The missing path holds the same name, under a folder that does not exist.
    const QString missing = folder + QStringLiteral("/gone/") + name + QStringLiteral(".txt");
    const Result r = run({"--locale", "en_US", file, missing});
    QCOMPARE(r.exitCode, 1);

    // Shown in quotes, with each special character of the name escaped, as in the data rows.
    const QString shown = u'"' + folder + u'/' + escaped + QStringLiteral(".txt\"");
    QVERIFY2(r.out.startsWith(QStringLiteral("==> %1 <==\nFile Size:").arg(shown)),
             qPrintable(r.out));
    // Eight lines: the header and the seven lines of the overview.
    QCOMPARE(r.out.count(u'\n'), 8);
    const QString shownMissing =
        u'"' + folder + QStringLiteral("/gone/") + escaped + QStringLiteral(".txt\"");
    QVERIFY2(r.err.contains(shownMissing), qPrintable(r.err));
    // One line of error, for the missing file.
    QCOMPARE(r.err.count(u'\n'), 1);
    QVERIFY(r.err.endsWith(u'\n'));
}

// No GUI application object is needed: the tests only start the tool as a separate process.
QTEST_GUILESS_MAIN(TstAnalyzeCli)
#include "tst_analyzecli.moc"
