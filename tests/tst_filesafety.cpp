// What lexometer-analyze does with the names it is given and the files it
// writes: names that are not UTF-8, lists with NUL bytes, devices in the
// place of an output, a kill between two renames, and what a stopped run
// leaves behind.
#include "testfiles.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Suffixes of the seven tables a run writes as stem_Tag.csv; tables() reads them in this order.
const QStringList Tags = {"Overview", "Char", "Word", "Line", "2-Phrase", "3-Phrase", "4-Phrase"};

// exitCode stays -1, and crashed false, when sh gave up waiting and killed the shell.
struct Result {
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QString err;
};

// The kind of file at a path, links followed: 'f' a plain file, 'p' a
// pipe, 'c' a character device, 'd' a folder, '-' nothing.
char kindOf(const QString& path) {
    // stat follows links; sockets, block devices and other kinds give '?'.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return '-';
    return S_ISREG(info.st_mode)    ? 'f'
           : S_ISFIFO(info.st_mode) ? 'p'
           : S_ISCHR(info.st_mode)  ? 'c'
           : S_ISDIR(info.st_mode)  ? 'd'
                                    : '?';
}

} // namespace

class TstFileSafety : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void outputIntoDeviceStaysDevice_data();
    void outputIntoDeviceStaysDevice();
    void namesThatAreNotUtf8();
    void listsRefuseWhatNamesNoFile_data();
    void listsRefuseWhatNamesNoFile();
    void nulSeparatedLists();
    void killBetweenRenamesKeepsOneSet_data();
    void killBetweenRenamesKeepsOneSet();
    void signalsLeaveNothing_data();
    void signalsLeaveNothing();
    void nextRunRemovesWhatAKillLeft();
    void closedOutputIsReported();

private:
    // Runs `script` with /bin/sh in the test's folder, $TOOL the tool.
    Result sh(const QString& script);
    QString writeFile(const QString& name, const QByteArray& bytes);
    // The tables a stem shows in `out`, in Tags order.
    QList<QByteArray> tables(const QString& out, const QString& stem);
    bool straceWorks();

    // Replaced in init, so each test function runs in a new folder, which cleanup removes with rm.
    std::unique_ptr<QTemporaryDir> dir_;
    QString tool_;
};

void TstFileSafety::initTestCase() {
    tool_ = QStringLiteral(LEXO_BINARY_DIR "/bin/lexometer-analyze");
    QVERIFY2(QFile::exists(tool_), qPrintable(tool_));
}

void TstFileSafety::init() {
    // Each test in a folder of its own.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TstFileSafety::cleanup() {
    // Qt cannot remove a name that is not UTF-8.
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), dir_->path()});
}

// The C.UTF-8 locale gives every run the same locale whatever the machine's settings. TMPDIR puts
// the tool's spills in the test folder, where later checks look for leftovers. Closing the write
// channel gives the script end of input at once. The wait is bounded at 120 seconds.
Result TstFileSafety::sh(const QString& script) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("TMPDIR"), dir_->path());
    env.insert(QStringLiteral("TOOL"), tool_);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir_->path());
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    process.closeWriteChannel();
    Result result;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // crashed is true when the shell itself ended by a signal, and exitCode is then not the
    // script's status.
    result.crashed = process.exitStatus() != QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Creates the parent folders first, so names such as c/sub/b.TXT work, and returns the full path.
QString TstFileSafety::writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = dir_->filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    TestFiles::write(path, bytes);
    return path;
}

// A table that cannot be opened reads as "<missing>", so an absent table never equals an empty one
// when sets are compared.
QList<QByteArray> TstFileSafety::tables(const QString& out, const QString& stem) {
    QList<QByteArray> all;
    for (const QString& tag : Tags) {
        QFile file(QDir(out).filePath(stem + u'_' + tag + QStringLiteral(".csv")));
        all << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>"));
    }
    return all;
}

// False when strace is missing or cannot trace on this machine; the tests that inject signals then
// skip.
bool TstFileSafety::straceWorks() {
    return sh(QStringLiteral("strace -qq -o /dev/null true")).exitCode == 0;
}

// Each row puts a pipe or a device where the command writes its output: the partial result named
// node, or one table of a set.
void TstFileSafety::outputIntoDeviceStaysDevice_data() {
    QTest::addColumn<char>("kind");
    QTest::addColumn<QString>("target"); // in the test's folder
    QTest::addColumn<QString>("command");
    const QString partial = QStringLiteral("$TOOL --quiet --corpus --partial node a.txt");
    const QString corpusTables = QStringLiteral("$TOOL --quiet --corpus --out . a.txt");
    const QString fileTables = QStringLiteral("$TOOL --quiet --out . a.txt");
    const QString merged = QStringLiteral("$TOOL --corpus --partial a.part a.txt && "
                                          "$TOOL --quiet --merge --partial node a.part");
    QTest::newRow("pipe, --corpus --partial") << 'p' << "node" << partial;
    QTest::newRow("pipe, --merge --partial") << 'p' << "node" << merged;
    QTest::newRow("pipe, a corpus table") << 'p' << "corpus_Word.csv" << corpusTables;
    QTest::newRow("pipe, a file's table") << 'p' << "a_Line.csv" << fileTables;
    QTest::newRow("device, --corpus --partial") << 'c' << "node" << partial;
    QTest::newRow("device, a corpus table") << 'c' << "corpus_2-Phrase.csv" << corpusTables;
}

void TstFileSafety::outputIntoDeviceStaysDevice() {
    QFETCH(char, kind);
    QFETCH(QString, target);
    QFETCH(QString, command);
    writeFile(QStringLiteral("a.txt"), "one two three\none two three\n");
    const QByteArray node = QFile::encodeName(dir_->filePath(target));
    // For a device only the exit status and the node's kind are checked, since nothing written
    // there can be read back.
    if (kind == 'c') {
        // The null device's numbers; only root may make one.
        if (::mknod(node.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("cannot make a device node here");
        const Result r = sh(command);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(kindOf(dir_->filePath(target)), 'c');
        return;
    }
    // Opening a pipe for writing blocks until a reader opens it, hence the background cat.
    QVERIFY(::mkfifo(node.constData(), 0666) == 0);
    // A reader takes what goes into the pipe.
    const Result r = sh(QStringLiteral("cat %1 > received & reader=$!; %2; status=$?; "
                                       "wait $reader; exit $status")
                            .arg(target, command));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(kindOf(dir_->filePath(target)), 'p');
    const QByteArray received = TestFiles::read(dir_->filePath(QStringLiteral("received")));
    // A partial result that came through the pipe must merge into a report with a word total.
    if (target == u"node") {
        // What went through the pipe is a whole partial result.
        const Result merge = sh(QStringLiteral("$TOOL --merge received"));
        QVERIFY2(merge.exitCode == 0, qPrintable(merge.err));
        QVERIFY(merge.out.contains("Total Words:"));
    } else {
        QVERIFY(received.startsWith("\xEF\xBB\xBF"));
    }
    // Nothing was left beside it.
    QCOMPARE(QDir(dir_->path()).entryList({QStringLiteral(".*part*")}, QDir::Hidden | QDir::Files),
             QStringList());
}

void TstFileSafety::namesThatAreNotUtf8() {
    // "caf\xff.txt" and "gone\xff.txt": bytes that no UTF-8 decoder keeps.
    const QString cafe = QStringLiteral("\"$(printf 'names/caf\\377.txt')\"");
    const QByteArray cafeBytes = QFile::encodeName(dir_->filePath(QStringLiteral("names"))) +
                                 "/caf\xff.txt";
    QVERIFY(QDir().mkpath(dir_->filePath(QStringLiteral("names"))));
    // The file is made with open() on the raw bytes rather than through a QString name.
    const int fd = ::open(cafeBytes.constData(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    // Four words in 22 bytes, matching the total of 4 checked below.
    QCOMPARE(::write(fd, "alpha beta\nalpha beta\n", 22), ssize_t(22));
    ::close(fd);

    // Found in a folder, listed as its bytes.
    Result r = sh(QStringLiteral("$TOOL --corpus --list-files0 names"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The length 14 covers names/caf, the byte and .txt; the list ends each name with a NUL.
    QCOMPARE(r.out, QByteArray("names/caf\xff.txt", 14) + '\0');

    // Counted from a folder, given directly and named in a list.
    for (const QString& files :
         {QStringLiteral("names"), cafe,
          QStringLiteral("--files-from list"), QStringLiteral("--files-from0 list0")}) {
        // Both lists are rewritten before each pass; only the last two passes read them.
        sh(QStringLiteral("printf 'names/caf\\377.txt\\n' > list; "
                          "printf 'names/caf\\377.txt\\0' > list0"));
        r = sh(QStringLiteral("$TOOL --corpus %1").arg(files));
        QVERIFY2(r.exitCode == 0, qPrintable(files + u' ' + r.err));
        // The spacing inside the expected line must match the report exactly.
        QVERIFY2(r.out.contains("Total Words:        4"), r.out.constData());
    }

    // A single file's run, its tables named after it.
    r = sh(QStringLiteral("$TOOL --quiet --out out %1").arg(cafe));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The table's name keeps the raw byte of the input's stem.
    const QByteArray table = QFile::encodeName(dir_->filePath(QStringLiteral("out"))) +
                             "/caf\xff_Word.csv";
    struct stat info {};
    QVERIFY(::stat(table.constData(), &info) == 0 && S_ISREG(info.st_mode));

    // A missing one is named with the byte escaped.
    r = sh(QStringLiteral("$TOOL \"$(printf 'gone\\377.txt')\""));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("\"gone\\xff.txt\"")), qPrintable(r.err));
}

void TstFileSafety::listsRefuseWhatNamesNoFile_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("message");
    QTest::newRow("NUL inside a line")
        << "printf 'c/a.txt\\0c/sub/b.TXT\\n'" << "--files-from"
        << "Line 1 holds a NUL byte; --files-from0 reads names that NUL bytes end.";
    QTest::newRow("NUL in a later line")
        << "printf 'c/a.txt\\nc/a.txt\\0\\n'" << "--files-from"
        << "Line 2 holds a NUL byte";
    QTest::newRow("a line past PATH_MAX")
        << QStringLiteral("{ printf 'c/a.txt\\n'; head -c %1 /dev/zero | tr '\\0' a; }")
               .arg(PATH_MAX + 1)
        << "--files-from"
        << QStringLiteral("Line 2 is longer than the longest path, %1 bytes.").arg(PATH_MAX);
    // One unterminated name of PATH_MAX + 1 bytes, read as a NUL-separated list.
    QTest::newRow("a name past PATH_MAX")
        << QStringLiteral("head -c %1 /dev/zero | tr '\\0' a").arg(PATH_MAX + 1)
        << "--files-from0"
        << QStringLiteral("Name 1 is longer than the longest path");
    // Refused at once, not read for ever.
    QTest::newRow("/dev/zero") << "cat /dev/zero" << "--files-from" << "Line 1 holds a NUL byte";
}

// The list reaches the tool on standard input as "-". Each row must end with status 1 and a
// message naming "-" followed by the row's reason.
void TstFileSafety::listsRefuseWhatNamesNoFile() {
    QFETCH(QString, list);
    QFETCH(QString, option);
    QFETCH(QString, message);
    writeFile(QStringLiteral("c/a.txt"), "alpha\n");
    writeFile(QStringLiteral("c/sub/b.TXT"), "beta\n");
    const Result r = sh(QStringLiteral("%1 | $TOOL --corpus --list-files %2 -").arg(list, option));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("lexometer-analyze: Cannot read file \"-\". ") +
                              message),
             qPrintable(r.err));
    // A list refused names no file at all.
    QCOMPARE(r.out, QByteArray());
}

void TstFileSafety::nulSeparatedLists() {
    writeFile(QStringLiteral("c/a.txt"), "alpha\n");
    // A name holding a line break, which only a NUL-separated list can carry.
    writeFile(QStringLiteral("c/two\nlines.txt"), "beta\n");
    // find -print0 into --files-from0; --list-files0 gives the names back
    // whole, the one with a line break included.
    Result r = sh(QStringLiteral("find c -type f -print0 | sort -z | "
                                 "$TOOL --corpus --list-files0 --files-from0 -"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // sort -z fixes the order. The 24 bytes are "c/a.txt" and its NUL (8) plus "c/two\nlines.txt"
    // and its NUL (16).
    QCOMPARE(r.out, QByteArray("c/a.txt\0c/two\nlines.txt\0", 24));
    r = sh(QStringLiteral("$TOOL --corpus --list-files0 c | $TOOL --corpus --files-from0 -"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains("Files:              2"), r.out.constData());
    r = sh(QStringLiteral("$TOOL --corpus --list-files --list-files0 c"));
    // Conflicting options give status 2, apart from the status 1 of unreadable input.
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.startsWith(QStringLiteral(
                 "lexometer-analyze: --list-files and --list-files0 exclude each other.")),
             qPrintable(r.err));
}

void TstFileSafety::killBetweenRenamesKeepsOneSet_data() {
    QTest::addColumn<QString>("command"); // writes the tables of a.txt into out
    QTest::addColumn<QString>("stem");
    QTest::addColumn<bool>("plainEarlier"); // the earlier set as plain files
    const QString corpus = QStringLiteral("$TOOL --quiet --corpus --out out a.txt");
    const QString file = QStringLiteral("$TOOL --quiet --out out a.txt");
    QTest::newRow("corpus, over its own set") << corpus << "corpus" << false;
    QTest::newRow("corpus, over plain files") << corpus << "corpus" << true;
    QTest::newRow("single file, over its own set") << file << "a" << false;
    QTest::newRow("single file, over plain files") << file << "a" << true;
}

// Each pass writes the old set into a fresh out. It then reruns with new text under strace, which
// sends SIGKILL at the when-th rename call, and the tables must then be wholly the old set or
// wholly the new one. when rises until a run ends unkilled, meaning no rename was left to kill;
// then the new set must be in place. Forty passes bound the loop.
void TstFileSafety::killBetweenRenamesKeepsOneSet() {
    QFETCH(QString, command);
    QFETCH(QString, stem);
    QFETCH(bool, plainEarlier);
    if (!straceWorks()) QSKIP("strace cannot trace here");
    const QString out = dir_->filePath(QStringLiteral("out"));
    writeFile(QStringLiteral("a.txt"), "new words here\nnew words here\n");
    // The first run records the set for the new text; a.txt then gets the old text for the passes.
    QVERIFY(sh(command).exitCode == 0);
    const QList<QByteArray> newSet = tables(out, stem);
    writeFile(QStringLiteral("a.txt"), "old text\nold text\nold\n");

    const QString inject = QStringLiteral(
        "strace -f -qq -o /dev/null -e trace=rename,renameat,renameat2 "
        "-e inject=rename,renameat,renameat2:signal=SIGKILL:when=%1 ");
    for (int when = 1;; ++when) {
        QCOMPARE(sh(QStringLiteral("rm -rf out")).exitCode, 0);
        QVERIFY(sh(command).exitCode == 0);
        const QList<QByteArray> oldSet = tables(out, stem);
        QVERIFY(oldSet != newSet);
        // Replaces each table by a plain file with the same bytes and removes every hidden entry,
        // so the killed run starts from plain files only.
        if (plainEarlier) {
            // As an earlier version left them: files, no links.
            for (const QString& tag : Tags) {
                const QString path = QDir(out).filePath(stem + u'_' + tag + ".csv");
                const QByteArray bytes = TestFiles::read(path);
                QVERIFY(QFile::remove(path));
                TestFiles::write(path, bytes);
            }
            for (const QString& name : QDir(out).entryList(QDir::Hidden | QDir::AllEntries |
                                                           QDir::NoDotAndDotDot | QDir::System))
                if (name.startsWith(u'.')) sh(QStringLiteral("rm -rf 'out/%1'").arg(name));
        }
        writeFile(QStringLiteral("a.txt"), "new words here\nnew words here\n");
        const Result r = sh(inject.arg(when) + command);
        const QList<QByteArray> seen = tables(out, stem);
        QVERIFY2(seen == oldSet || seen == newSet,
                 qPrintable(QStringLiteral("killed at rename %1: a mixed set").arg(when)));
        // Restores the old text, so the next pass's first run writes the old set again.
        writeFile(QStringLiteral("a.txt"), "old text\nold text\nold\n");
        if (r.exitCode == 0) {
            QCOMPARE(seen, newSet);
            break; // no rename left to be killed at
        }
        QVERIFY2(when < 40, "the run never ends");
    }
}

void TstFileSafety::signalsLeaveNothing_data() {
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("command");
    // Counts spilled to $TMPDIR, a partial's part file, a set's folder.
    const QString spilling =
        QStringLiteral("$TOOL --quiet --corpus --memory 1 --partial result.part f");
    const QString tables = QStringLiteral("$TOOL --quiet --corpus --memory 1 --out out f");
    QTest::newRow("SIGINT, partial") << "SIGINT" << spilling;
    QTest::newRow("SIGTERM, partial") << "SIGTERM" << spilling;
    QTest::newRow("SIGINT, tables") << "SIGINT" << tables;
    QTest::newRow("SIGTERM, tables") << "SIGTERM" << tables;
}

void TstFileSafety::signalsLeaveNothing() {
    QFETCH(QString, signal);
    QFETCH(QString, command);
    if (!straceWorks()) QSKIP("strace cannot trace here");
    // Files that each outgrow a megabyte of counts.
    for (int i = 0; i < 6; ++i) {
        QByteArray text;
        // Each line adds a w word unique across all six files, 24000 in all, so each file adds
        // many new counts.
        for (int j = 0; j < 4000; ++j)
            text += "w" + QByteArray::number(i * 4000 + j) + " x" + QByteArray::number(j) + "\n";
        writeFile(QStringLiteral("f/%1.txt").arg(i), text);
    }
    // The signal comes as the result is being put in place: the runs, the
    // part file or the new set's folder are all there.
    const Result r = sh(QStringLiteral("strace -f -qq -o /dev/null -e trace=rename "
                                       "-e inject=rename:signal=%1:when=1 %2")
                            .arg(signal, command));
    // The signalled run must not end with success.
    QVERIFY2(r.crashed || r.exitCode != 0, qPrintable(r.err));
    // TMPDIR is the test folder, so no spill folder may remain there.
    QCOMPARE(QDir(dir_->path()).entryList({QStringLiteral("lexometer-corpus-*")}, QDir::Dirs),
             QStringList());
    QCOMPARE(QDir(dir_->path()).entryList({QStringLiteral(".result.part*")},
                                         QDir::Files | QDir::Hidden),
             QStringList());
    // A set's folder stays only where it was put in place before the end.
    const QDir out(dir_->filePath(QStringLiteral("out")));
    QStringList sets =
        out.entryList({QStringLiteral(".lexometer-tables.*")}, QDir::AllEntries | QDir::Hidden);
    // Removes the folder that the .corpus_tables link points to; any other .lexometer-tables
    // folder is a leftover. With no link the target is empty, and nothing is removed.
    sets.removeAll(QFileInfo(out.filePath(QStringLiteral(".corpus_tables"))).symLinkTarget()
                       .section(u'/', -1));
    QCOMPARE(sets, QStringList());
}

void TstFileSafety::nextRunRemovesWhatAKillLeft() {
    if (!straceWorks()) QSKIP("strace cannot trace here");
    for (int i = 0; i < 6; ++i) {
        QByteArray text;
        for (int j = 0; j < 4000; ++j)
            text += "w" + QByteArray::number(i * 4000 + j) + "\n";
        writeFile(QStringLiteral("f/%1.txt").arg(i), text);
    }
    // A leftover of an earlier version's kill, its process long gone.
    writeFile(QStringLiteral("out/.corpus_Word.csv.part-999999999"), "old");
    const QString kill = QStringLiteral("strace -f -qq -o /dev/null -e trace=rename,renameat "
                                        "-e inject=rename,renameat:signal=SIGKILL:when=1 ");
    const QString partial = QStringLiteral("$TOOL --quiet --corpus --memory 1 --partial r.part f");
    const QString tables = QStringLiteral("$TOOL --quiet --corpus --memory 1 --out out f");
    // The first rename kills the partial run, which must not report success.
    const Result killed = sh(kill + partial);
    QVERIFY(killed.crashed || killed.exitCode != 0);
    // The kill of the tables run is not checked; leftovers are counted below.
    sh(kill + tables);
    // Gathers spill folders in TMPDIR, hidden part files of r.part, and table folders or part
    // files in out.
    auto leftovers = [&] {
        return QDir(dir_->path()).entryList({QStringLiteral("lexometer-corpus-*")}, QDir::Dirs) +
               QDir(dir_->path()).entryList({QStringLiteral(".r.part-*")},
                                           QDir::Files | QDir::Hidden) +
               QDir(dir_->filePath(QStringLiteral("out")))
                   .entryList({QStringLiteral(".lexometer-tables.*"), QStringLiteral("*.part-*")},
                              QDir::AllEntries | QDir::Hidden);
    };
    // The kills must have left something for the next runs to remove.
    QVERIFY(!leftovers().isEmpty());
    Result r = sh(partial);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = sh(tables);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Only the set in place is left: its folder.
    const QStringList left = leftovers();
    // What remains is the one table folder, and it must be the target of the .corpus_tables link.
    QCOMPARE(left.size(), 1);
    QVERIFY(left[0].startsWith(QStringLiteral(".lexometer-tables.")));
    QCOMPARE(QFileInfo(dir_->filePath(QStringLiteral("out/.corpus_tables"))).symLinkTarget(),
             dir_->filePath(QStringLiteral("out/") + left[0]));
}

void TstFileSafety::closedOutputIsReported() {
    writeFile(QStringLiteral("a.txt"), "alpha\n");
    for (const QString& mode : {QStringLiteral("a.txt"), QStringLiteral("--corpus a.txt")}) {
        // >&- closes the tool's standard output. Both single-file and corpus runs must exit with
        // status 1 and exactly this message.
        const Result r = sh(QStringLiteral("$TOOL %1 >&-").arg(mode));
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err,
                 QStringLiteral("lexometer-analyze: write error on standard output: it is closed\n"));
    }
}

QTEST_GUILESS_MAIN(TstFileSafety)
#include "tst_filesafety.moc"
