/*
 * Tests the batch window: it lists file paths with their sizes, and on start it opens one results
 * window per row as a direct child, running PDFs through an injected converter and asking an
 * injected provider for word characters for each file. makeWindow wires both seams into a shared
 * Calls record. init installs a dialog handler that records each request instead of showing it, so
 * tests can check what would have been asked. cleanup removes that handler, resets the translation
 * and deletes every top-level widget, then flushes deferred deletes so no window carries over into
 * the next test. The static helpers cascadePositions and Placement::scaledDimension are checked on
 * their own and also used to predict where results windows land.
 */
#include "analysis/jobs/analysisqueue.h"
#include "analysis/ui/batch/batchwindow.h"
#include "analysis/ui/results/resultswindow.h"
#include "localization/translation.h"
#include "testfiles.h"
#include "text/filename.h"
#include "widgetlookup.h"
#include "widgets/dialogs.h"
#include "widgets/placement.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <atomic>
#include <memory>

#include <new>

#include <fcntl.h>
#include <unistd.h>

namespace {

// What the seams saw during a test.
struct Calls {
    // Paths handed to the converter, in call order; startOpensAWindowPerRow expects only the PDF
    // row here.
    QStringList converted;
    // Counts calls to the word-character provider; four rows taken give 4.
    int wordCharacterRequests = 0;
    // Every request the dialog handler received; the default handler answers with an empty string,
    // which the Add button treats as a cancelled dialog.
    QList<Dialogs::Request> dialogs;
};

// The word characters every provider here returns: the 52 ASCII letters, lower case first.
const QString English = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");

// A batch window whose converter turns every PDF into two lines, or fails
// with `pdfError` when one is given.
BatchWindow* makeWindow(Calls* calls, const QString& pdfError = {}, QWidget* owner = nullptr) {
    // The converter writes UTF-8 text into utf8 or a message into error and returns whether it
    // succeeded; calls is captured as a pointer, so the Calls record must outlive the window.
    auto convert = [calls, pdfError](const QString& path, std::string* utf8, QString* error) {
        calls->converted << path;
        if (!pdfError.isEmpty()) {
            *error = pdfError;
            return false;
        }
        *utf8 = "from the pdf\r\nsecond page";
        return true;
    };
    return new BatchWindow(owner, convert, [calls] {
        ++calls->wordCharacterRequests;
        return English;
    });
}

// Direct children come back in creation order, so index i matches row i of the list.
QList<ResultsWindow*> resultsWindows(const BatchWindow* batch) {
    return batch->findChildren<ResultsWindow*>(Qt::FindDirectChildrenOnly);
}

// The lines the window's analysis read.
QStringList lineList(ResultsWindow* window) {
    QStringList lines;
    // A window whose analysis has not produced results yet gives an empty list.
    if (!window->results()) return lines;
    const TextLines& text = window->results()->text;
    for (qsizetype i = 0; i < text.count(); ++i)
        lines << text.line(i);
    return lines;
}

QString statusText(const BatchWindow* batch) {
    return findWidget<QLabel>(batch, "statusLabel")->text();
}

void flushDeletes() {
    // Objects passed to deleteLater are only destroyed when DeferredDelete events are sent, so
    // they are sent explicitly first; processEvents then handles anything those deletions posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class TestBatchWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // US English makes the size column group thousands with commas (1,234,567) and keeps every
        // expected text in English.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Every file a test writes goes under this folder, which is removed along with the test
        // object.
        QVERIFY(folder_.isValid());
    }
    void init() {
        // Reset before each test function and each data row, so counts start from zero.
        calls_ = {};
        // Dialogs are answered here rather than shown, so no test blocks on a modal dialog.
        Dialogs::setHandler([this](const Dialogs::Request& request) {
            calls_.dialogs << request;
            return QString();
        });
    }
    void cleanup() {
        Dialogs::setHandler({});
        Translation::reset();
        // Batch windows made without an owner are top-level, so this sweep deletes them together
        // with their results windows.
        for (QWidget* w : QApplication::topLevelWidgets())
            w->deleteLater();
        flushDeletes();
    }

    void statusTextFollowsTheList_data();
    void statusTextFollowsTheList();
    void startIsEnabledOnlyWithRows();
    void addFilesAsksForSeveralFiles();
    void sizesAreFormatted();
    void deleteKeyAndContextMenu();
    void startOpensAWindowPerRow();
    void nameThatIsNotUtf8();
    void rowCountIsReadOnEveryPass();
    void failingFileStopsTheRun_data();
    void failingFileStopsTheRun();
    void failingAnalysisStopsTheRun();
    void cascadePositions();
    void scaledDimension_data();
    void scaledDimension();
    void escapeHidesAndKeepsTheResults();
    void centredOverItsOwner();
    void runOfManySmallFiles();

private:
    // Returns the full path, which is also what the list shows and what results windows use as
    // their title.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = folder_.filePath(name);
        TestFiles::write(path, bytes);
        return path;
    }

    QTemporaryDir folder_;
    Calls calls_;
};

void TestBatchWindow::statusTextFollowsTheList_data() {
    QTest::addColumn<bool>("german");
    QTest::addColumn<int>("added");
    QTest::addColumn<bool>("deleteAll");
    QTest::addColumn<QString>("status");
    // An untouched list leaves the label empty; after any change one row gives the singular form,
    // and every other count, zero included, gives "Number of Files: N". With German loaded, the
    // singular still reads "1 file".
    QTest::newRow("unchanged list") << false << 0 << false << QString();
    QTest::newRow("one") << false << 1 << false << "1 file";
    QTest::newRow("two") << false << 2 << false << "Number of Files: 2";
    QTest::newRow("last deleted") << false << 1 << true << "Number of Files: 0";
    QTest::newRow("one in German") << true << 1 << false << "1 file";
    QTest::newRow("two in German") << true << 2 << false << "Anzahl der Dateien: 2";
}

void TestBatchWindow::statusTextFollowsTheList() {
    QFETCH(bool, german);
    QFETCH(int, added);
    QFETCH(bool, deleteAll);
    QFETCH(QString, status);
    if (german)
        QVERIFY(Translation::load(QStringLiteral(LEXO_SOURCE_DIR "/Languages/German.lang.txt")));
    BatchWindow* batch = makeWindow(&calls_);
    for (int i = 0; i < added; ++i)
        batch->addFiles({folder_.filePath(QStringLiteral("missing.txt"))});
    if (deleteAll) findWidget<QAction>(batch, "deleteAllAction")->trigger();
    QCOMPARE(statusText(batch), status);
}

void TestBatchWindow::startIsEnabledOnlyWithRows() {
    BatchWindow* batch = makeWindow(&calls_);
    auto* start = findWidget<QPushButton>(batch, "startButton");
    QVERIFY(!start->isEnabled());
    QVERIFY(start->font().bold());
    batch->addFiles({QStringLiteral("a.txt")});
    QVERIFY(start->isEnabled());
    findWidget<QAction>(batch, "deleteAllAction")->trigger();
    QVERIFY(!start->isEnabled());

    // The arrow is there, coloured, and grey while Start is disabled.
    const QImage normal = start->icon().pixmap(16, QIcon::Normal).toImage();
    const QImage disabled = start->icon().pixmap(16, QIcon::Disabled).toImage();
    QVERIFY(!normal.isNull() && !disabled.isNull());
    const QColor arrow = normal.pixelColor(8, 8);
    QVERIFY(arrow.alpha() > 0 && arrow.green() > arrow.red() + 40);
    const QColor grey = disabled.pixelColor(8, 8);
    QVERIFY(qAbs(grey.red() - grey.green()) < 10 && qAbs(grey.green() - grey.blue()) < 10);
}

void TestBatchWindow::addFilesAsksForSeveralFiles() {
    BatchWindow* batch = makeWindow(&calls_);
    // The handler's answer holds one path per line; the repeated b.txt checks that duplicates are
    // kept.
    QString answer = QStringLiteral("/x/b.txt\n/x/a.pdf\n/x/b.txt");
    Dialogs::setHandler([&](const Dialogs::Request& request) {
        calls_.dialogs << request;
        return answer;
    });
    auto* add = findWidget<QPushButton>(batch, "addFilesButton");
    add->click();
    QCOMPARE(calls_.dialogs.size(), 1);
    QCOMPARE(calls_.dialogs[0].kind, Dialogs::Kind::OpenFiles);
    QCOMPARE(calls_.dialogs[0].filter,
             QStringLiteral("Supported Files (*.pdf *.txt);;PDF File (*.pdf);;"
                            "Text File (*.txt);;All Files (*)"));
    QCOMPARE(batch->paths(),
             QStringList({"/x/b.txt", "/x/a.pdf", "/x/b.txt"})); // order kept, duplicates too
    QCOMPARE(statusText(batch), QStringLiteral("Number of Files: 3"));

    // An empty answer means cancel, so the three rows stay.
    answer.clear(); // cancelled
    add->click();
    QCOMPARE(batch->paths().size(), 3);
}

void TestBatchWindow::sizesAreFormatted() {
    BatchWindow* batch = makeWindow(&calls_);
    // Three rows: a 1,234,567-byte file, a path that does not exist and an empty file.
    batch->addFiles({file(QStringLiteral("big.txt"), QByteArray(1234567, 'x')),
                     folder_.filePath(QStringLiteral("gone.txt")),
                     file(QStringLiteral("empty.txt"), {})});
    const QAbstractItemModel* model = findWidget<QTreeView>(batch, "fileList")->model();
    QCOMPARE(model->columnCount(), 2);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Filename"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Size (bytes)"));
    QCOMPARE(model->index(0, 0).data().toString(), folder_.filePath(QStringLiteral("big.txt")));
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("1,234,567"));
    // A missing file shows -1, which tells it apart from the 0 of an empty file.
    QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("-1"));
    QCOMPARE(model->index(2, 1).data().toString(), QStringLiteral("0"));
}

void TestBatchWindow::deleteKeyAndContextMenu() {
    BatchWindow* batch = makeWindow(&calls_);
    batch->addFiles({"a", "b", "c", "d"});
    batch->show();
    // Key presses and the context menu need the window shown and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(batch));
    auto* list = findWidget<QTreeView>(batch, "fileList");
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QItemSelectionModel* selection = list->selectionModel();
    const auto select = [&](int row) {
        selection->select(list->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    // Rows 0 and 2 ("a" and "c") are selected together, so one Delete press removes both and
    // leaves "b" and "d".
    select(0);
    select(2);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(batch->paths(), QStringList({"b", "d"}));
    QCOMPARE(statusText(batch), QStringLiteral("Number of Files: 2"));

    // The context menu on the list, with both deletions.
    auto* menu = findWidget<QMenu>(batch, "listMenu");
    // Emitting the signal directly opens the menu without a mouse event.
    emit list->customContextMenuRequested(QPoint(5, 5));
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
    // After the deletion row 1 is "d", so removing it leaves only "b" and the singular status.
    select(1);
    findWidget<QAction>(batch, "deleteSelectedAction")->trigger();
    QCOMPARE(batch->paths(), QStringList({"b"}));
    QCOMPARE(statusText(batch), QStringLiteral("1 file"));
    batch->addFiles({"e"});
    findWidget<QAction>(batch, "deleteAllAction")->trigger();
    QVERIFY(batch->paths().isEmpty());
}

void TestBatchWindow::startOpensAWindowPerRow() {
    const QString text = file(QStringLiteral("one.txt"), "alpha beta\nsecond\n");
    // The upper-case extension still counts as PDF; the window never reads these bytes, because
    // the converter supplies the text.
    const QString pdf = file(QStringLiteral("Report.PDF"), "%PDF- not read by the window");
    // An extension other than .pdf is read as text, and its CRLF lines are split as well.
    const QString csv = file(QStringLiteral("table.csv"), "a;b\r\n1;2");
    BatchWindow* batch = makeWindow(&calls_);
    // The same text file is listed twice.
    batch->addFiles({text, pdf, csv, text});
    findWidget<QPushButton>(batch, "startButton")->click();

    const QList<ResultsWindow*> windows = resultsWindows(batch);
    QCOMPARE(windows.size(), 4); // the duplicate gets its own window
    // The analyses end in row order.
    QList<ResultsWindow*> finished;
    // Connected after start returns; QTRY_COMPARE runs the event loop until all four signals
    // arrive, and their order must equal row order.
    for (ResultsWindow* window : windows)
        connect(window, &ResultsWindow::analysisFinished, this,
                [&finished, window] { finished << window; });
    QTRY_COMPARE(finished.size(), 4);
    QCOMPARE(finished, windows);
    QCOMPARE(calls_.converted, QStringList{pdf}); // capitals are still PDF; .csv is text
    QCOMPARE(calls_.wordCharacterRequests, 4);
    QVERIFY(calls_.dialogs.isEmpty());
    QVERIFY(!QApplication::overrideCursor());
    const QStringList expectedTitles{text, pdf, csv, text};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(windows[i]->windowTitle(), expectedTitles[i]);
        QVERIFY(windows[i]->isVisible());
        QVERIFY(windows[i]->isWindow());
    }
    // Placed in the cascade of this screen, not centred over the batch window.
    const QScreen* screen = batch->screen();
    // Expected positions come from the same helpers: a step of 20 scaled to the screen's logical
    // DPI (20 at 96 dpi), with the available height bounding each diagonal.
    const QList<QPoint> cascade = BatchWindow::cascadePositions(
        Placement::scaledDimension(20, screen->logicalDotsPerInch()),
        screen->availableGeometry().height(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(windows[i]->frameGeometry().topLeft(), cascade[i]);
    QCOMPARE(lineList(windows[0]), QStringList({"alpha beta", "second"}));
    QCOMPARE(lineList(windows[1]), QStringList({"from the pdf", "second page"}));
    QCOMPARE(lineList(windows[2]), QStringList({"a;b", "1;2"}));
}

void TestBatchWindow::nameThatIsNotUtf8() {
    // "caf\xff.txt": its size listed and its text analysed, as for any name.
    const QByteArray bytes = QFile::encodeName(folder_.path()) + "/caf\xff.txt";
    // The file is created through POSIX open so the byte name reaches the file system unchanged.
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    // "alpha beta\nsecond\n" is 10 + 1 + 6 + 1 = 18 bytes, the size the list must show.
    QCOMPARE(::write(fd, "alpha beta\nsecond\n", 18), ssize_t(18));
    ::close(fd);
    // Qt could not remove it with the folder.
    const auto removeRaw = qScopeGuard([&] { ::unlink(bytes.constData()); });
    // The size of 18 and the analysed lines show that the window reaches the same file from this
    // QString.
    const QString path = FileName::fromBytes(bytes);
    BatchWindow* batch = makeWindow(&calls_);
    batch->addFiles({path});
    const QAbstractItemModel* model = findWidget<QTreeView>(batch, "fileList")->model();
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("18"));
    findWidget<QPushButton>(batch, "startButton")->click();
    const QList<ResultsWindow*> windows = resultsWindows(batch);
    QCOMPARE(windows.size(), 1);
    QSignalSpy finished(windows[0], &ResultsWindow::analysisFinished);
    // Waits up to 20 seconds for the single analysis to finish.
    QVERIFY(finished.wait(20000));
    QVERIFY(calls_.dialogs.isEmpty());
    QCOMPARE(lineList(windows[0]), QStringList({"alpha beta", "second"}));
}

void TestBatchWindow::rowCountIsReadOnEveryPass() {
    const QString text = file(QStringLiteral("short.txt"), "word");
    QPointer<BatchWindow> batch;
    int requests = 0;
    // The word characters are asked for while the first file is taken;
    // emptying the list then ends the run after that file.
    batch = new BatchWindow(nullptr, {}, [&] {
        if (++requests == 1) batch->deleteAll();
        return English;
    });
    batch->addFiles({text, text, text});
    batch->start();
    QCOMPARE(resultsWindows(batch).size(), 1);
    QCOMPARE(requests, 1);
}

void TestBatchWindow::failingFileStopsTheRun_data() {
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("pdfError");
    QTest::addColumn<bool>("outOfMemory");
    // The message is a substring expected in the error dialog; %1 is replaced by the temporary
    // folder's path.
    QTest::addColumn<QString>("message"); // %1 the folder of the files
    QTest::addColumn<bool>("german");
    QTest::newRow("missing file") << "gone.txt" << QString() << false << "gone.txt" << false;
    // The converter's message is reported with a full stop appended.
    QTest::newRow("converter error")
        << "bad.pdf"
        << "Cannot convert it" << false << "Cannot convert it." << false;
    QTest::newRow("out of memory")
        << "huge.pdf" << QString() << true << "Not enough memory" << false;
    QTest::newRow("missing file in German")
        << "gone.txt" << QString() << false
        << "Die Datei „%1/gone.txt“ kann nicht geöffnet werden. " << true;
    QTest::newRow("out of memory in German")
        << "huge.pdf" << QString() << true
        << "Die Datei „%1/huge.pdf“ kann nicht geöffnet werden. Nicht genügend Arbeitsspeicher."
        << true;
}

void TestBatchWindow::failingFileStopsTheRun() {
    QFETCH(QString, failing);
    QFETCH(QString, pdfError);
    QFETCH(bool, outOfMemory);
    QFETCH(QString, message);
    QFETCH(bool, german);
    if (german)
        QVERIFY(Translation::load(QStringLiteral(LEXO_SOURCE_DIR "/Languages/German.lang.txt")));
    message.replace(QStringLiteral("%1"), folder_.path());
    const QString first = file(QStringLiteral("first.txt"), "first");
    const QString last = file(QStringLiteral("last.txt"), "last");
    BatchWindow* batch;
    if (outOfMemory) {
        // Only huge.pdf reaches this converter, since the .txt files are read directly. The window
        // must report the bad_alloc as a memory message, without naming the exception.
        batch = new BatchWindow(
            nullptr, [](const QString&, std::string*, QString*) -> bool { throw std::bad_alloc(); },
            [] { return English; });
    } else {
        batch = makeWindow(&calls_, pdfError);
    }
    batch->addFiles({first, folder_.filePath(failing), last});
    batch->start();

    // The error can arrive after start returns, so QTRY waits for it; because the run stops,
    // last.txt never produces a second dialog.
    QTRY_COMPARE(calls_.dialogs.size(), 1);
    QCOMPARE(calls_.dialogs[0].kind, Dialogs::Kind::Error);
    QVERIFY2(calls_.dialogs[0].text.contains(message), qPrintable(calls_.dialogs[0].text));
    QVERIFY(!calls_.dialogs[0].text.contains(QLatin1String("bad_alloc")));
    // Deferred deletes are flushed so that any window the run discarded is gone before counting.
    flushDeletes();
    const QList<ResultsWindow*> windows = resultsWindows(batch);
    QCOMPARE(windows.size(), 1); // none for the failing file or after it
    QCOMPARE(windows[0]->windowTitle(), first);
    QVERIFY(windows[0]->isVisible());
    QVERIFY(!QApplication::overrideCursor());
}

void TestBatchWindow::failingAnalysisStopsTheRun() {
    const QString first = file(QStringLiteral("first.txt"), "first");
    const QString second = file(QStringLiteral("second.txt"), "second");
    const QString third = file(QStringLiteral("third.txt"), "third");
    // The first analysis runs short of memory once it counts.
    auto failed = std::make_shared<std::atomic<bool>>(false);
    AnalysisOptions options;
    options.progressProbe = [failed](const AnalysisProgress& progress) {
        if (progress.phase == AnalysisProgress::Phase::Counting && !failed->exchange(true))
            throw std::bad_alloc();
    };
    BatchWindow* batch = makeWindow(&calls_);
    batch->setAnalysisOptions(options);
    batch->addFiles({first, second, third});
    batch->start();
    QTRY_COMPARE(calls_.dialogs.size(), 1);
    QCOMPARE(calls_.dialogs[0].text, QStringLiteral("Not enough memory to analyze the text."));
    flushDeletes();
    const QList<ResultsWindow*> windows = resultsWindows(batch);
    // The first file's window stays, and none opens for second or third.
    QCOMPARE(windows.size(), 1);
    QCOMPARE(windows[0]->windowTitle(), first);
    QVERIFY(!QApplication::overrideCursor());
}

void TestBatchWindow::cascadePositions() {
    // y advances one step per window, modulo the height, so 5 × 20 = 100 wraps to 0. After each
    // wrap x becomes the number of wraps so far times the step, then advances again.
    QCOMPARE(BatchWindow::cascadePositions(20, 100, 6),
             QList<QPoint>({{0, 0}, {20, 20}, {40, 40}, {60, 60}, {80, 80}, {20, 0}}));
    // Each restart at the top is one step further right.
    QCOMPARE(BatchWindow::cascadePositions(30, 70, 7),
             QList<QPoint>({{0, 0}, {30, 30}, {60, 60}, {30, 20}, {60, 50}, {60, 10}, {90, 40}}));
}

void TestBatchWindow::scaledDimension_data() {
    QTest::addColumn<qreal>("dpi");
    QTest::addColumn<int>("step");
    // The step scales as 20 × dpi / 96, rounded: 100 dpi gives 20.83, which rounds to 21.
    QTest::newRow("design") << 96.0 << 20;
    QTest::newRow("twice the design") << 192.0 << 40;
    QTest::newRow("125 %") << 120.0 << 25;
    QTest::newRow("rounded") << 100.0 << 21;
}

void TestBatchWindow::scaledDimension() {
    QFETCH(qreal, dpi);
    QFETCH(int, step);
    QCOMPARE(Placement::scaledDimension(20, dpi), step);
}

void TestBatchWindow::escapeHidesAndKeepsTheResults() {
    BatchWindow* batch = makeWindow(&calls_);
    batch->addFiles({file(QStringLiteral("kept.txt"), "kept")});
    batch->show();
    QVERIFY(QTest::qWaitForWindowExposed(batch));
    batch->start();
    // value(0) gives null when no window was opened, which the QVERIFY then catches.
    QPointer<ResultsWindow> results = resultsWindows(batch).value(0);
    QVERIFY(results);
    QPointer<BatchWindow> alive = batch;
    // The new results window took the focus; the key goes to the batch window.
    QApplication::setActiveWindow(batch);
    QCOMPARE(QApplication::activeWindow(), batch);
    QTest::keyClick(findWidget<QTreeView>(batch, "fileList"), Qt::Key_Escape);
    // Flushing proves that Escape only hides the window and queued no deletion.
    flushDeletes();
    QVERIFY(alive);
    QVERIFY(!batch->isVisible());
    QVERIFY(results && results->isVisible());

    batch->show(); // the title bar's close button too
    // Closing also succeeds without deleting the window, and the results window stays visible
    // either way.
    QVERIFY(batch->close());
    flushDeletes();
    QVERIFY(alive && results && results->isVisible());
}

void TestBatchWindow::centredOverItsOwner() {
    QWidget owner;
    owner.setGeometry(200, 150, 800, 600);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    BatchWindow* batch = makeWindow(&calls_, {}, &owner);
    QCOMPARE(batch->windowTitle(), QStringLiteral("Batch Analyze Files"));
    // The label is empty until the list first changes.
    QVERIFY(statusText(batch).isEmpty());
    batch->show();
    QVERIFY(QTest::qWaitForWindowExposed(batch));
    // A 2-pixel tolerance absorbs the rounding of the two centres.
    QVERIFY((batch->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength() <=
            2);
    delete batch;
}

void TestBatchWindow::runOfManySmallFiles() {
    QStringList paths;
    // 200 small files, each holding "word N".
    for (int i = 0; i < 200; ++i)
        paths << file(QStringLiteral("small%1.txt").arg(i),
                      QByteArray("word ") + QByteArray::number(i));
    BatchWindow* batch = makeWindow(&calls_);
    batch->addFiles(paths);
    batch->start();
    // All 200 windows exist as soon as start returns, while their analyses may still be running,
    // hence the QTRY on results below.
    const QList<ResultsWindow*> windows = resultsWindows(batch);
    QCOMPARE(windows.size(), 200);
    QVERIFY(calls_.dialogs.isEmpty());
    for (int i = 0; i < 200; ++i)
        QCOMPARE(windows[i]->windowTitle(), paths[i]);
    for (ResultsWindow* window : windows)
        QTRY_VERIFY(window->results());
}

QTEST_MAIN(TestBatchWindow)
#include "tst_batchwindow.moc"
