/*
 * Qt Test suite that drives the main window through its public methods and through its child
 * widgets and actions, which it looks up by object name. init installs a dialog handler that
 * records each request in requests and shows nothing, so tests read what would have been asked or
 * reported; some tests swap in their own handler to return chosen answers. Tests that need a data
 * folder copy the test program into a temporary folder and start up with programSteps from that
 * copy, so settings.ini, wordletters.txt and Languages/ are read and written beside it. Global
 * state changed by a test, such as the dialog and desktop handlers, translations, layout
 * direction, current folder and environment variables, is put back by scope guards or by cleanup.
 */
#include "analysis/engine/wordcharacterpresets.h"
#include "analysis/ui/batch/batchwindow.h"
#include "analysis/ui/results/resultswindow.h"
#include "envguard.h"
#include "localization/qttranslation.h"
#include "localization/translation.h"
#include "shell/programarguments.h"
#include "shell/ui/mainwindow.h"
#include "testfiles.h"
#include "testpdf.h"
#include "testservice.h"
#include "text/filename.h"
#include "text/inistore.h"
#include "widgetlookup.h"
#include "widgets/desktop.h"
#include "widgets/dialogs.h"
#include "widgets/placement.h"

#include "shell/ui/texteditor.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QtTest>

#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Every test reaches the editor through the child widget named "editor"; findWidget looks a child
// up by its object name.
TextEditor* editorOf(const MainWindow* form) {
    return findWidget<TextEditor>(form, "editor");
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test row: it empties the log left by the previous row and replaces every
    // dialog with a recorder that answers with an empty string, so no modal box can block the run.
    void init() {
        requests.clear();
        Dialogs::setHandler([this](const Dialogs::Request& r) {
            requests << r;
            return QString();
        });
    }
    // Clearing the handler after each row keeps a test's capture of its own locals from outliving
    // the test.
    void cleanup() { Dialogs::setHandler({}); }

    void analyzeRefusesBlankText_data();
    void analyzeRefusesBlankText();
    void analyzeOpensAResultsWindow();
    void largeTextIsHandedOverWhole();
    void keyboardStartsInTheEditor();
    void secondResultsWindowMovesOn();
    void openDialogStartsInTheLastFolder();
    void wordCharacterBoxShowsFiveLines();
    void presetsFillTheWordCharacterBox_data();
    void presetsFillTheWordCharacterBox();
    void startUpStopsAtTheFailingStep();
    void sizeLine_data();
    void sizeLine();
    void onlineHelpAddress();
    void titleFromTheVersionInformation();
    void savedSettingsApplied_data();
    void savedSettingsApplied();
    void resetToDefaults_data();
    void resetToDefaults();
    void resetWithoutDataFolderDeletesNothing();
    void pdfEngineChoice_data();
    void pdfEngineChoice();
    void wordCharacterFileFollowsTheBox();
    void languageFromTheSettings();
    void qtTextsFollowTheLanguage();
    void rightToLeftLanguageMirrorsTheWindows();
    void languageWindowOpens();
    void aboutWindowOpens();
    void feedbackWindowOpens();
    void updateCheckEnablesItsMenuItem();
    void closingDuringACheckEndsAtOnce();
    void commandLineFilesLoad_data();
    void commandLineFilesLoad();
    void fileErrorsSpeakTheLoadedLanguage_data();
    void fileErrorsSpeakTheLoadedLanguage();

private:
    // Filled by the handler from init or by a test's own handler; tests compare its size to count
    // how many dialogs would have appeared.
    QList<Dialogs::Request> requests;
};

// Blank here means whitespace only, including tabs and line breaks; the third row checks word
// characters instead of text, with a different message.
void TestMainWindow::analyzeRefusesBlankText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("wordCharacters");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty editor") << ""
                                  << "abc"
                                  << "No text to analyze!";
    QTest::newRow("blank editor") << " \t\r\n "
                                  << "abc"
                                  << "No text to analyze!";
    QTest::newRow("blank word characters") << "some text"
                                           << " \n\t"
                                           << "Please enter word characters!";
}

void TestMainWindow::analyzeRefusesBlankText() {
    QFETCH(QString, text);
    QFETCH(QString, wordCharacters);
    QFETCH(QString, message);
    MainWindow form;
    form.show();
    editorOf(&form)->setText(text);
    findWidget<QPlainTextEdit>(&form, "wordCharactersEdit")->setPlainText(wordCharacters);
    // Checks run in order of the data: text first, so the blank-text rows fail before the valid
    // word characters "abc" are looked at.
    form.analyze();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].kind, Dialogs::Kind::Message);
    QCOMPARE(requests[0].text, message);
    QCOMPARE(requests[0].title, QStringLiteral("Warning"));
    QCOMPARE(requests[0].captions, QStringList{QStringLiteral("OK")});
    // A refused analysis must not leave a results window behind.
    QVERIFY(form.findChildren<ResultsWindow*>().isEmpty());
    // Only the word-character message opens the customize panel, so the user sees the box that
    // needs filling.
    if (message.startsWith(QLatin1String("Please"))) {
        QVERIFY(findWidget<QCheckBox>(&form, "customizeBox")->isChecked());
        QVERIFY(findWidget<QWidget>(&form, "wordCharactersPanel")->isVisible());
    }
}

void TestMainWindow::largeTextIsHandedOverWhole() {
    // Large texts go over through memory prepared on a helper thread; the
    // editor takes no edits until the copy is made.
    MainWindow form;
    QString text;
    // Appends numbered lines until the text reaches 5 << 20 = 5,242,880 characters, large enough
    // to take the helper-thread path.
    for (int i = 0; text.size() < 5 << 20; ++i)
        text += QStringLiteral("line %1 of a long text\n").arg(i);
    const qsizetype lineCount = text.count(u'\n');
    editorOf(&form)->setText(text);
    form.analyze();
    // Checked straight after analyze returns, before the event loop runs, so this catches the lock
    // while the copy is still being made.
    QVERIFY(editorOf(&form)->isReadOnly());
    ResultsWindow* window = form.findChild<ResultsWindow*>();
    QVERIFY(window);
    QSignalSpy finished(window, &ResultsWindow::analysisFinished);
    // The wait also spins the event loop, which is what lets the hand-over finish and the editor
    // unlock.
    QVERIFY(finished.wait(30000));
    QVERIFY(!editorOf(&form)->isReadOnly());
    // The lines and an empty last one after the final break.
    QCOMPARE(window->results()->text.count(), lineCount + 1);
    // totalLines counts the broken lines only, so it is one less than the line list that holds the
    // empty last line.
    QCOMPARE(window->results()->overview.totalLines, std::uint64_t(lineCount));
}

void TestMainWindow::analyzeOpensAResultsWindow() {
    MainWindow form;
    // The editor text ends in a break; the check at 173 shows the results do not treat it as a
    // trailing break.
    editorOf(&form)->setText(QStringLiteral("a\nb\n"));
    findWidget<QPlainTextEdit>(&form, "wordCharactersEdit")
        ->setPlainText(QStringLiteral("ab\n\ncd"));
    form.analyze();
    form.analyze(); // every press opens one more window
    const QList<ResultsWindow*> windows = form.findChildren<ResultsWindow*>();
    QCOMPARE(windows.size(), 2);
    ResultsWindow* window = windows.first();
    QVERIFY(window->isVisible());
    // Lines of the box are joined with nothing between them and the empty middle line adds
    // nothing: "ab" + "" + "cd" gives "abcd".
    QCOMPARE(form.wordCharacters(), QStringLiteral("abcd"));
    QSignalSpy finished(window, &ResultsWindow::analysisFinished);
    QVERIFY(finished.wait(5000));
    // The editor's lines: 'a', 'b' and an empty last line, no final break.
    const TextLines& lines = window->results()->text;
    QCOMPARE(lines.count(), 3);
    QVERIFY(!lines.trailingBreak());
    // The counts here and in sizeLine agree with each break counting as two characters: 'a',
    // break, 'b', break gives 1 + 2 + 1 + 2 = 6.
    QCOMPARE(lines.textLength(), 6);
    QCOMPARE(window->results()->overview.totalLines, 2u);
    // A valid analysis asks and reports nothing.
    QVERIFY(requests.isEmpty());
}

// The Open dialog starts where the last file was loaded or saved in this
// run, not in the working folder.
void TestMainWindow::openDialogStartsInTheLastFolder() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("texts")));
    const QString text = dir.filePath(QStringLiteral("texts/one.txt"));
    TestFiles::write(text, "first");
    MainWindow form;
    QStringList folders;
    QString answer = text;
    Dialogs::setHandler([&](const Dialogs::Request& r) {
        if (r.kind == Dialogs::Kind::OpenFile) folders << r.folder;
        // std::exchange hands out the file name once and an empty string afterwards, so the first
        // openFile loads the file and the second is cancelled and only shows where the dialog
        // started.
        return std::exchange(answer, QString());
    });
    // The guard clears the handler even when a failing QCOMPARE returns from the test early, since
    // the handler refers to locals of this function.
    const auto restore = qScopeGuard([] { Dialogs::setHandler({}); });
    form.openFile();
    form.openFile();
    QCOMPARE(folders.size(), 2);
    // folders[0] is whatever the dialog started in before any load; only the second request has to
    // point at the folder of the loaded file.
    QCOMPARE(folders[1], dir.filePath(QStringLiteral("texts")));
    QCOMPARE(editorOf(&form)->text(), QStringLiteral("first"));
}

// A second results window moves on from the first by the cascade's step
// instead of hiding exactly behind it.
void TestMainWindow::secondResultsWindowMovesOn() {
    MainWindow form;
    form.resize(300, 200);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    editorOf(&form)->setText(QStringLiteral("a b"));
    form.analyze();
    form.analyze();
    const QList<ResultsWindow*> windows = form.findChildren<ResultsWindow*>();
    QCOMPARE(windows.size(), 2);
    // The step is 20 scaled for the screen's logical DPI, so the expected offset follows the
    // screen the test runs on.
    const int step = Placement::scaledDimension(20, form.screen()->logicalDotsPerInch());
    QCOMPARE(windows[1]->pos(), windows[0]->pos() + QPoint(step, step));
}

// Typing right after start goes into the editor, and a click on a button
// leaves the keyboard where it was.
void TestMainWindow::keyboardStartsInTheEditor() {
    MainWindow form;
    form.show();
    // Some window managers never activate the window; being visible is accepted so that the focus
    // check still runs.
    QVERIFY(QTest::qWaitForWindowActive(&form) || form.isVisible());
    QCOMPARE(form.focusWidget(), static_cast<QWidget*>(editorOf(&form)));
    // With only tab focus, a mouse click on these buttons does not take the keyboard away from the
    // editor.
    for (const char* name : {"loadButton", "analyzeButton"})
        QCOMPARE(findWidget<QPushButton>(&form, name)->focusPolicy(), Qt::TabFocus);
    QTest::keyClicks(editorOf(&form), QStringLiteral("hello world"));
    QCOMPARE(editorOf(&form)->text(), QStringLiteral("hello world"));
}

// The word-character box shows the five lines of the longest presets.
void TestMainWindow::wordCharacterBoxShowsFiveLines() {
    MainWindow form;
    // The panel is shown before the window so the first layout already includes the box being
    // measured.
    form.showWordCharacters(true);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* box = findWidget<QPlainTextEdit>(&form, "wordCharactersEdit");
    const int lineSpacing = QFontMetrics(box->font()).lineSpacing();
    // The viewport, not the whole box, is measured, so frame and margins do not count towards the
    // five lines.
    QVERIFY2(
        box->viewport()->height() >= 5 * lineSpacing,
        qPrintable(QStringLiteral("%1 < %2").arg(box->viewport()->height()).arg(5 * lineSpacing)));
}

void TestMainWindow::presetsFillTheWordCharacterBox_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("preset");
    QTest::newRow("English") << "englishPresetButton" << int(WordCharacterPresets::English);
    QTest::newRow("French") << "frenchPresetButton" << int(WordCharacterPresets::French);
    QTest::newRow("Turkish") << "turkishPresetButton" << int(WordCharacterPresets::Turkish);
    QTest::newRow("Russian") << "russianPresetButton" << int(WordCharacterPresets::Russian);
    QTest::newRow("Hebrew") << "hebrewPresetButton" << int(WordCharacterPresets::Hebrew);
}

void TestMainWindow::presetsFillTheWordCharacterBox() {
    QFETCH(QString, button);
    QFETCH(int, preset);
    MainWindow form;
    // Text set before the click shows that a preset replaces the box rather than adding to it.
    findWidget<QPlainTextEdit>(&form, "wordCharactersEdit")->setPlainText(QStringLiteral("xyz"));
    // Recorded before the click so the last check proves a preset leaves the panel's state as it
    // was.
    const bool panelShown = findWidget<QCheckBox>(&form, "customizeBox")->isChecked();
    QTest::mouseClick(findWidget<QPushButton>(&form, qPrintable(button)), Qt::LeftButton);
    const QStringList lines = WordCharacterPresets::lines(WordCharacterPresets::Preset(preset));
    // The box shows each preset line on its own line, while wordCharacters joins the same lines
    // with nothing between them.
    QCOMPARE(findWidget<QPlainTextEdit>(&form, "wordCharactersEdit")->toPlainText(),
             lines.join(u'\n'));
    QCOMPARE(form.wordCharacters(), lines.join(QString()));
    QCOMPARE(findWidget<QCheckBox>(&form, "customizeBox")->isChecked(), panelShown);
}

void TestMainWindow::startUpStopsAtTheFailingStep() {
    MainWindow form;
    QStringList ran;
    // Each step has a name and an action; the throwing second step has to stop the run before the
    // third.
    form.startUp({{"one", [&] { ran << "one"; }},
                  {"two", [&] { throw std::runtime_error("Cannot open the settings"); }},
                  {"three", [&] { ran << "three"; }}});
    QCOMPARE(ran, QStringList{QStringLiteral("one")});
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].kind, Dialogs::Kind::Error);
    // The exception's message is shown with a full stop added, under the program's name as title.
    QCOMPARE(requests[0].text, QStringLiteral("Cannot open the settings."));
    QCOMPARE(requests[0].title, QStringLiteral("Lexometer"));
    // The window works all the same.
    editorOf(&form)->setText(QStringLiteral("one two"));
    form.analyze();
    // After a failed start-up the window still analyzes and opens one results window.
    QCOMPARE(form.findChildren<ResultsWindow*>().size(), 1);
}

void TestMainWindow::sizeLine_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("empty") << ""
                           << "File Size: 0 bytes";
    QTest::newRow("two lines") << "a\nb"
                               << "File Size: 4 bytes";
    QTest::newRow("final break") << "a\nb\n"
                                 << "File Size: 6 bytes";
    // 1234 characters of one letter with no break give 1234 bytes, shown with a thousands
    // separator.
    QTest::newRow("thousands") << QString(1234, u'x') << "File Size: 1,234 bytes";
}

void TestMainWindow::sizeLine() {
    QFETCH(QString, text);
    QFETCH(QString, line);
    // Fixes the default locale so that the separator in "1,234" does not depend on the machine
    // running the test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    MainWindow form;
    // The status bar's size label is only expected after a full start-up.
    form.startUp(form.programSteps());
    editorOf(&form)->setText(text);
    // Edits are counted once control is back in the event loop.
    QTRY_COMPARE(findWidget<QStatusBar>(&form, "statusBar")->findChild<QLabel*>()->text(), line);
}

void TestMainWindow::onlineHelpAddress() {
    // The expected addresses follow from the product name lower-cased with its spaces turned into
    // hyphens, under a fixed help path.
    QCOMPARE(MainWindow::onlineHelpAddress(QStringLiteral("Lexometer")),
             QStringLiteral("http://www.brellix.com/help/lexometer/"));
    QCOMPARE(MainWindow::onlineHelpAddress(QStringLiteral("Text Lexometer Pro")),
             QStringLiteral("http://www.brellix.com/help/text-lexometer-pro/"));
    MainWindow form;
    form.startUp(form.programSteps());
    QList<Desktop::Request> opened;
    // Records the open request instead of starting a browser; returning true reports success.
    Desktop::setHandler([&](const Desktop::Request& r) {
        opened << r;
        return true;
    });
    auto restore = qScopeGuard([] { Desktop::setHandler({}); });
    findWidget<QAction>(&form, "onlineHelpAction")->trigger();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].url, QUrl("http://www.brellix.com/help/lexometer/"));
    // The action also carries F1 as its shortcut.
    QCOMPARE(findWidget<QAction>(&form, "onlineHelpAction")->shortcut(), QKeySequence(Qt::Key_F1));
}

void TestMainWindow::titleFromTheVersionInformation() {
    MainWindow form;
    // Uses the test program's own version information, so the expected names are those built into
    // it.
    form.startUp(form.programSteps());
    QVERIFY(requests.isEmpty());
    QCOMPARE(form.companyName(), QStringLiteral("BRELLIX"));
    QCOMPARE(form.productName(), QStringLiteral("Lexometer"));
    QCOMPARE(form.appVersion(), QStringLiteral("4.0"));
    // The title joins company name and product name with " - ".
    QCOMPARE(form.windowTitle(), QStringLiteral("BRELLIX - Lexometer"));
}

namespace {

// A copy of this test program in a folder of its own, which becomes the
// data folder.
QString programCopy(const QTemporaryDir& dir) {
    // The copy keeps the running program's content, so it carries the same version information
    // while living in a folder of its own.
    const QString copy = dir.filePath(QStringLiteral("lexometer"));
    QFile::copy(QCoreApplication::applicationFilePath(), copy);
    return copy;
}

} // namespace

void TestMainWindow::savedSettingsApplied_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("lineNumbers");
    QTest::addColumn<bool>("wordWrap");
    QTest::addColumn<bool>("xpdf");
    // With no settings file the defaults apply: line numbers on, word wrap off, PDFium.
    QTest::newRow("none") << QByteArray() << true << false << false;
    QTest::newRow("all set")
        << QByteArray("[Settings]\nShowLineNumbers=OFF\nWordWrap=ON\nPdfEngine=Xpdf\n") << false
        << true << true;
    // Lower-case values match nothing, so every option keeps its default.
    QTest::newRow("values are exact")
        << QByteArray("[Settings]\nShowLineNumbers=off\nWordWrap=on\nPdfEngine=xpdf\n") << true
        << false << false;
}

void TestMainWindow::savedSettingsApplied() {
    QFETCH(QByteArray, settings);
    QFETCH(bool, lineNumbers);
    QFETCH(bool, wordWrap);
    QFETCH(bool, xpdf);
    QTemporaryDir dir;
    const QString program = programCopy(dir);
    // The "none" row writes no file at all rather than an empty one.
    if (!settings.isEmpty()) TestFiles::write(dir.filePath("settings.ini"), settings);
    MainWindow form;
    form.startUp(form.programSteps(program));
    QVERIFY(requests.isEmpty());
    // The data folder is the copy's folder with a trailing slash.
    QCOMPARE(form.dataFolder(), dir.path() + "/");
    QCOMPARE(findWidget<QAction>(&form, "lineNumbersAction")->isChecked(), lineNumbers);
    // A margin of width zero means the line-number margin is hidden, so this follows the action's
    // state.
    QCOMPARE(editorOf(&form)->marginWidth(0) > 0, lineNumbers);
    QCOMPARE(findWidget<QAction>(&form, "wordWrapAction")->isChecked(), wordWrap);
    QCOMPARE(findWidget<QAction>(&form, "xpdfAction")->isChecked(), xpdf);
    QCOMPARE(findWidget<QAction>(&form, "pdfiumAction")->isChecked(), !xpdf);
    // No wordletters.txt exists in these rows, so the customize panel stays closed.
    QVERIFY(!findWidget<QCheckBox>(&form, "customizeBox")->isChecked());
    // A change is saved at once.
    findWidget<QAction>(&form, "wordWrapAction")->trigger();
    IniStore saved;
    QVERIFY(saved.open(dir.filePath("settings.ini")));
    // Triggering toggles the setting, so the saved value is the opposite of the one loaded,
    // written in upper case.
    QCOMPARE(saved.read("Settings", "WordWrap"), wordWrap ? QString("OFF") : QString("ON"));
}

void TestMainWindow::resetToDefaults_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("restarted");
    // Only the answer string differs between the rows; the "yes" row must restart and delete, the
    // "no" row must do neither.
    QTest::newRow("yes") << "6" << true;
    QTest::newRow("no") << "7" << false;
}

void TestMainWindow::resetToDefaults() {
    QFETCH(QString, answer);
    QFETCH(bool, restarted);
    QTemporaryDir dir;
    const QString program = programCopy(dir);
    TestFiles::write(dir.filePath("wordletters.txt"), "xyz");
    TestFiles::write(dir.filePath("settings.ini"), "[Settings]\nWordWrap=ON\n");
    MainWindow form;
    form.startUp(form.programSteps(program));
    // The word characters came from the file, which shows the panel.
    QCOMPARE(findWidget<QPlainTextEdit>(&form, "wordCharactersEdit")->toPlainText(),
             QStringLiteral("xyz"));
    // A word-character file at start-up is enough to open the panel.
    QVERIFY(findWidget<QCheckBox>(&form, "customizeBox")->isChecked());
    Dialogs::setHandler([&](const Dialogs::Request& r) {
        requests << r;
        return answer;
    });
    QString started;
    // Records the program that would be started instead of starting it; a non-empty value means a
    // restart was requested.
    Desktop::setHandler([&](const Desktop::Request& r) {
        started = r.program;
        return true;
    });
    auto restore = qScopeGuard([] { Desktop::setHandler({}); });
    findWidget<QAction>(&form, "resetAction")->trigger();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].text, QStringLiteral("Restart Application?"));
    QCOMPARE(requests[0].captions, (QStringList{"Yes", "No"}));
    QCOMPARE(requests[0].title, QStringLiteral("Confirmation"));
    QCOMPARE(!started.isEmpty(), restarted);
    // Reset deletes both the settings file and the word-character file from the data folder, and
    // only when a restart follows.
    QCOMPARE(QFile::exists(dir.filePath("settings.ini")), !restarted);
    QCOMPARE(QFile::exists(dir.filePath("wordletters.txt")), !restarted);
}

void TestMainWindow::resetWithoutDataFolderDeletesNothing() {
    // Start-up failed before the data folder was decided: the working
    // folder's files of the same names are not ours to delete.
    QTemporaryDir dir;
    TestFiles::write(dir.filePath("settings.ini"), "[Settings]\nWordWrap=ON\n");
    TestFiles::write(dir.filePath("wordletters.txt"), "xyz");
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    auto back = qScopeGuard([&] { QDir::setCurrent(previous); });
    MainWindow form;
    // The only step throws, so start-up never reaches the point where a data folder is chosen.
    form.startUp({{"version information", [] { throw std::runtime_error("no version block"); }}});
    QCOMPARE(form.dataFolder(), QString());
    requests.clear();
    Dialogs::setHandler([&](const Dialogs::Request& r) {
        requests << r;
        return QStringLiteral("6"); // Yes, should it be asked
    });
    bool started = false;
    // The assignment both records the start and returns true as a success.
    Desktop::setHandler([&](const Desktop::Request&) { return started = true; });
    auto restore = qScopeGuard([] { Desktop::setHandler({}); });
    findWidget<QAction>(&form, "resetAction")->trigger();
    QVERIFY(QFile::exists(dir.filePath("settings.ini")));
    QVERIFY(QFile::exists(dir.filePath("wordletters.txt")));
    QVERIFY(!started);
    // One request only, and it is an error: reset reports that nothing was reset instead of asking
    // for confirmation.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].kind, Dialogs::Kind::Error);
    QVERIFY2(requests[0].text.contains(QStringLiteral("Nothing was reset")),
             qPrintable(requests[0].text));
}

void TestMainWindow::pdfEngineChoice_data() {
    QTest::addColumn<bool>("toolPresent");
    QTest::newRow("tool present") << true;
    QTest::newRow("tool missing") << false;
}

void TestMainWindow::pdfEngineChoice() {
    QFETCH(bool, toolPresent);
    QTemporaryDir dir;
    const QString program = programCopy(dir);
    // The expected tool path is the same whether or not the tool exists, since start-up derives it
    // from the data folder.
    const QString tool = dir.filePath(QStringLiteral("xpdf/pdftotext"));
    if (toolPresent) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("xpdf")));
        // The file's content does not matter here, only whether it exists.
        TestFiles::write(tool, "#!/bin/sh\n");
    }
    MainWindow form;
    form.startUp(form.programSteps(program));
    QCOMPARE(form.pdfToolPath(), tool);
    auto* pdfium = findWidget<QAction>(&form, "pdfiumAction");
    auto* xpdf = findWidget<QAction>(&form, "xpdfAction");
    xpdf->trigger();
    // Choosing Xpdf takes effect only when the tool exists; otherwise the choice falls back to
    // PDFium.
    QCOMPARE(xpdf->isChecked(), toolPresent);
    QCOMPARE(pdfium->isChecked(), !toolPresent);
    IniStore ini;
    ini.open(dir.filePath("settings.ini"));
    // A refused choice writes nothing, so the key reads back empty.
    QCOMPARE(ini.read("Settings", "PdfEngine"), toolPresent ? QStringLiteral("Xpdf") : QString());
    if (toolPresent) {
        QVERIFY(requests.isEmpty());
        pdfium->trigger();
        QVERIFY(pdfium->isChecked());
        // Reopened so the read sees what the second trigger wrote.
        ini.open(dir.filePath("settings.ini"));
        QCOMPARE(ini.read("Settings", "PdfEngine"), QStringLiteral("PDFium"));
    } else {
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].kind, Dialogs::Kind::Message);
        QCOMPARE(requests[0].title, QStringLiteral("Warning"));
        // The warning names the full path of the missing tool after a blank line.
        QCOMPARE(requests[0].text, QStringLiteral("File not found!\n\n") + tool);
        QCOMPARE(requests[0].captions, QStringList{"OK"});
    }
}

void TestMainWindow::wordCharacterFileFollowsTheBox() {
    QTemporaryDir dir;
    const QString program = programCopy(dir);
    const QString file = dir.filePath(QStringLiteral("wordletters.txt"));
    // Written by another editor as UTF-16: loaded, then rewritten as UTF-8.
    TestFiles::write(file, QByteArray("\xFF\xFE"
                                      "a\0b\0\r\0\n\0c\0",
                                      12));
    MainWindow form;
    form.startUp(form.programSteps(program));
    QCOMPARE(findWidget<QPlainTextEdit>(&form, "wordCharactersEdit")->toPlainText(),
             QStringLiteral("ab\nc"));
    QVERIFY(findWidget<QCheckBox>(&form, "customizeBox")->isChecked());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Loading rewrites the file at once, with a UTF-8 byte-order mark and CRLF line breaks.
    QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBF"
                                     "ab\r\nc"));
    f.close();

    findWidget<QPushButton>(&form, "frenchPresetButton")
        ->click(); // French: the file holds the preset
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(
        QString::fromUtf8(f.readAll().mid(3)),
        WordCharacterPresets::lines(WordCharacterPresets::French).join(QStringLiteral("\r\n")));
    f.close();
    // The English preset is stored as no file at all, so the file is deleted.
    findWidget<QPushButton>(&form, "englishPresetButton")->click(); // English: no file
    QVERIFY(!QFile::exists(file));
    findWidget<QPlainTextEdit>(&form, "wordCharactersEdit")->setPlainText(QStringLiteral("xy"));
    // Any change to the box is written through to the file without a separate save.
    QVERIFY(QFile::exists(file));
    // An empty box, like the English preset, removes the file.
    findWidget<QPlainTextEdit>(&form, "wordCharactersEdit")->clear(); // emptied: no file
    QVERIFY(!QFile::exists(file));
}

void TestMainWindow::languageFromTheSettings() {
    QTemporaryDir dir;
    const QString program = programCopy(dir);
    QDir(dir.path()).mkdir(QStringLiteral("Languages"));
    // Each line of a language file maps a key in braces to its translation.
    TestFiles::write(dir.filePath(QStringLiteral("Languages/Test.lang.txt")),
                     "{Analyze}Analysieren\n{Language}Sprache\n{PDFium}Nein\n{File}Datei\n");
    TestFiles::write(dir.filePath(QStringLiteral("settings.ini")),
                     "[Settings]\nLanguageFile=Test.lang.txt\n");
    MainWindow form;
    form.startUp(form.programSteps(program));
    const auto reset = qScopeGuard([] { Translation::reset(); });
    QVERIFY(requests.isEmpty());
    QCOMPARE(findWidget<QPushButton>(&form, "analyzeButton")->text(),
             QStringLiteral("Analysieren"));
    QCOMPARE(findWidget<QMenu>(&form, "fileMenu")->title(), QStringLiteral("Datei"));
    // Looked up without the dots, which are added afterwards.
    QCOMPARE(findWidget<QAction>(&form, "languageAction")->text(), QStringLiteral("Sprache..."));
    // The file has no entry for this key, so the English text stays, with the dots still added.
    QCOMPARE(findWidget<QAction>(&form, "aboutAction")->text(), QStringLiteral("About..."));
    // Never translated.
    QCOMPARE(findWidget<QAction>(&form, "pdfiumAction")->text(), QStringLiteral("PDFium"));
}

void TestMainWindow::qtTextsFollowTheLanguage() {
    QTemporaryDir dir;
    const QString program = programCopy(dir);
    QDir(dir.path()).mkdir(QStringLiteral("Languages"));
    TestFiles::write(dir.filePath(QStringLiteral("Languages/German.lang.txt")),
                     "{Analyze}Analysieren\n");
    // Each line of this file pairs a numeric code with a language file, which lets the loader
    // choose Qt's own translation for that language.
    TestFiles::write(dir.filePath(QStringLiteral("Languages/LanguageCodes.csv")),
                     "1031,German.lang.txt\n");
    TestFiles::write(dir.filePath(QStringLiteral("settings.ini")),
                     "[Settings]\nLanguageFile=German.lang.txt\n");
    MainWindow form;
    form.startUp(form.programSteps(program));
    const auto reset = qScopeGuard([] {
        QtTranslation::uninstall();
        Translation::reset();
    });
    QVERIFY(requests.isEmpty());
    // A string from Qt's own translation shows that Qt's texts were loaded along with the
    // program's.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));
}

// The windows are laid out from the right for a right-to-left language by
// its locale, also one that Qt has no translation of (Urdu); the editor's
// frame stays as QScintilla lays it out, its gutter on the left.
void TestMainWindow::rightToLeftLanguageMirrorsTheWindows() {
    QTemporaryDir dir;
    const QString program = programCopy(dir);
    QDir(dir.path()).mkdir(QStringLiteral("Languages"));
    TestFiles::write(dir.filePath(QStringLiteral("Languages/Urdu.lang.txt")),
                     "{Analyze}\xd8\xaa\xd8\xac\xd8\xb2\xdb\x8c\xdb\x81\n");
    TestFiles::write(dir.filePath(QStringLiteral("Languages/LanguageCodes.csv")),
                     "1056,Urdu.lang.txt\n");
    TestFiles::write(dir.filePath(QStringLiteral("settings.ini")),
                     "[Settings]\nLanguageFile=Urdu.lang.txt\n");
    // Declared before the form so it runs after the form is destroyed, putting the application's
    // translations and layout direction back last.
    const auto reset = qScopeGuard([] {
        QtTranslation::uninstall();
        Translation::reset();
        QApplication::setLayoutDirection(Qt::LeftToRight);
    });
    MainWindow form;
    form.startUp(form.programSteps(program));
    QVERIFY(requests.isEmpty());
    QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
    // The form follows the application-wide direction.
    QCOMPARE(form.layoutDirection(), Qt::RightToLeft);
    // The editor is kept left to right so its frame and gutter are not mirrored.
    QCOMPARE(findWidget<QWidget>(&form, "editor")->layoutDirection(), Qt::LeftToRight);
}

void TestMainWindow::languageWindowOpens() {
    MainWindow form;
    QString shown;
    // A zero timeout fires once the dialog's own modal loop is running, so the timer can see the
    // window, record it and close it, which lets trigger return.
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    // No start-up is run, so the language window opens without settings or a data folder.
    findWidget<QAction>(&form, "languageAction")->trigger();
    // Stays empty if no modal window was active when the timer fired.
    QCOMPARE(shown, QStringLiteral("LanguageWindow"));
}

void TestMainWindow::aboutWindowOpens() {
    MainWindow form;
    form.startUp(form.programSteps());
    QString caption;
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            caption = modal->windowTitle();
            modal->close();
        }
    });
    findWidget<QAction>(&form, "aboutAction")->trigger();
    // The product name comes from the version information.
    QCOMPARE(caption, QStringLiteral("About Lexometer"));
}

void TestMainWindow::feedbackWindowOpens() {
    MainWindow form;
    form.startUp(form.programSteps());
    QString shown;
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    findWidget<QAction>(&form, "feedbackAction")->trigger();
    QCOMPARE(shown, QStringLiteral("FeedbackWindow"));
}

void TestMainWindow::updateCheckEnablesItsMenuItem() {
    // A service that is not there: both attempts fail at once, and nothing
    // leaves the machine.
    QTemporaryDir config;
    // The guards are taken before the variables are changed below.
    const EnvGuard configGuard("XDG_CONFIG_HOME"), hostGuard("LEXOMETER_SERVICE_HOST");
    // Pointing the configuration home at a temporary folder keeps the check's own settings file
    // out of the user's real configuration.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("LEXOMETER_SERVICE_HOST", "127.0.0.1:1");
    {
        MainWindow form;
        form.startUp(form.programSteps());
        auto* item = findWidget<QAction>(&form, "updateNotificationsAction");
        // The item stays disabled until a check has finished.
        QVERIFY(!item->isEnabled());
        form.startUpdateCheck();
        QTRY_VERIFY_WITH_TIMEOUT(item->isEnabled(), 10000);
        // The item ends up checked although both attempts failed.
        QVERIFY(item->isChecked());
        // The check records itself in a file under the redirected configuration folder.
        QVERIFY(QFile::exists(config.filePath("BRELLIX/Lexometer/update.ini")));
    }
    QVERIFY(requests.isEmpty()); // nothing of the check is ever shown
}

void TestMainWindow::closingDuringACheckEndsAtOnce() {
    TestService service;
    QVERIFY2(service.isListening(), qPrintable(service.errorString()));
    TestService::Reply silent;
    // A silent reply keeps the connection open without answering, so the check stays waiting.
    silent.kind = TestService::Reply::Kind::Silent;
    service.setDefaultReply(silent);
    QTemporaryDir config;
    const EnvGuard configGuard("XDG_CONFIG_HOME"), hostGuard("LEXOMETER_SERVICE_HOST"),
        caGuard("LEXOMETER_CA_FILE");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("LEXOMETER_SERVICE_HOST", service.hostAndPort().toLatin1());
    // The check is pointed at the test service and at its certificate authority file.
    qputenv("LEXOMETER_CA_FILE", TestService::caFile().toLocal8Bit());
    // Held by a unique_ptr so the form can be destroyed at a measured moment rather than at the
    // end of the scope.
    auto form = std::make_unique<MainWindow>();
    form->startUp(form->programSteps());
    form->startUpdateCheck();
    // The service has the request and keeps the check waiting for its answer.
    QTRY_COMPARE_WITH_TIMEOUT(service.requests().size(), 1, 10000);
    QElapsedTimer clock;
    clock.start();
    form->close();
    // Destruction is inside the timed span, since that is where a waiting check would hold things
    // up.
    form.reset();
    // Well within the check's own ten-second wait for an answer.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

void TestMainWindow::commandLineFilesLoad_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("failed"); // what the error box says, %1 the folder; if any
    // With several files the last loaded one ends up in the editor.
    QTest::newRow("one file") << QStringList{"one.txt"} << "first"
                              << "";
    QTest::newRow("two files") << QStringList{"one.txt", "two.txt"} << "second"
                               << "";
    QTest::newRow("a PDF") << QStringList{"one.txt", "page.pdf"} << "PDF page"
                           << "";
    // Loading stops at the missing file: the editor keeps the first file and two.txt is never
    // read.
    QTest::newRow("a missing file") << QStringList{"one.txt", "missing.txt", "two.txt"} << "first"
                                    << "\"%1/missing.txt\"";
    // Its bytes as argv holds them, "\xff" kept.
    QTest::newRow("a name that is not UTF-8")
        << QStringList{FileName::fromBytes("caf\xff.txt")} << "bytes of a name"
        << "";
    // A page tree that holds itself spins the engine for ever.
    QTest::newRow("a PDF that hangs the engine")
        << QStringList{"one.txt", "loop.pdf"} << "first"
        << "Converting the PDF took too long and was abandoned.";
}

void TestMainWindow::commandLineFilesLoad() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, text);
    QFETCH(QString, failed);
    QTemporaryDir dir;
    TestFiles::write(dir.filePath("one.txt"), "first");
    TestFiles::write(dir.filePath("two.txt"), "second");
    TestFiles::write(dir.filePath("page.pdf"), TestPdf::makePdf({"PDF page"}));
    TestFiles::write(dir.filePath("loop.pdf"), TestPdf::makeLoopingPdf());
    // Built as raw bytes because a QString cannot carry the 0xFF byte back to the same file name.
    const QByteArray rawName = QFile::encodeName(dir.path()) + "/caf\xff.txt";
    const int fd = ::open(rawName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    // 15 is the length of "bytes of a name".
    QCOMPARE(::write(fd, "bytes of a name", 15), ssize_t(15));
    ::close(fd);
    // Qt could not remove it with the folder.
    const auto removeRaw = qScopeGuard([&] { ::unlink(rawName.constData()); });
    // Names as a shell passes them, relative to its folder.
    const QString before = QDir::currentPath();
    // The arguments are parsed while the temporary folder is current, so relative names resolve
    // inside it, and the old folder is current again before loading.
    QVERIFY(QDir::setCurrent(dir.path()));
    // Parsing takes the program name as the first argument, as a real command line has it.
    arguments.prepend(QStringLiteral("lexometer"));
    const ProgramArguments::Parsed parsed = ProgramArguments::parse(arguments);
    QVERIFY(QDir::setCurrent(before));

    MainWindow form;
    std::vector<MainWindow::Step> moduleOnly;
    for (const MainWindow::Step& step : form.programSteps())
        if (step.name == QLatin1String("PDF module")) moduleOnly.push_back(step);
    QCOMPARE(moduleOnly.size(), std::size_t(1));
    form.startUp(moduleOnly);
    // Cuts the engine's time limit to two seconds so that the looping PDF fails quickly.
    form.pdfEngines().setStepTimeLimit(std::chrono::seconds(2));
    QVERIFY2(requests.isEmpty(), requests.isEmpty() ? "" : qPrintable(requests[0].text));
    form.loadDroppedFiles(parsed.files);
    QCOMPARE(editorOf(&form)->text(), text);
    if (failed.isEmpty()) {
        QVERIFY2(requests.isEmpty(), requests.isEmpty() ? "" : qPrintable(requests[0].text));
    } else {
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].kind, Dialogs::Kind::Error);
        // Only templates with %1 get the folder filled in; the timeout message is matched as it
        // stands.
        if (failed.contains(QStringLiteral("%1"))) failed = failed.arg(dir.path());
        // contains rather than an exact match, since the error box may add more around the failing
        // name.
        QVERIFY2(requests[0].text.contains(failed), qPrintable(requests[0].text));
    }
}

void TestMainWindow::fileErrorsSpeakTheLoadedLanguage_data() {
    QTest::addColumn<QString>("language"); // a file of Languages/, or none: English
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name");    // the file the command fails on
    QTest::addColumn<QString>("message"); // the box's text up to the system's reason, %1 the file
    QTest::addColumn<bool>("whole");      // no reason of the system's follows

    // Messages end with a space where the system's reason follows; the "whole" rows have their
    // full text given.
    QTest::newRow("English: load a missing file") << ""
                                                  << "load"
                                                  << "missing.txt"
                                                  << "Cannot open file \"%1\". " << false;
    QTest::newRow("German: load a missing file")
        << "German"
        << "load"
        << "missing.txt"
        << "Die Datei „%1“ kann nicht geöffnet werden. " << false;
    QTest::newRow("Hebrew: load a missing file")
        << "Hebrew"
        << "load"
        << "missing.txt"
        << "\u05dc\u05d0 \u05e0\u05d9\u05ea\u05df \u05dc\u05e4\u05ea\u05d5\u05d7 \u05d0\u05ea "
           "\u05d4\u05e7\u05d5\u05d1\u05e5 \"%1\". "
        << false;
    QTest::newRow("German: drop a missing file")
        << "German"
        << "drop"
        << "missing.txt"
        << "Die Datei „%1“ kann nicht geöffnet werden. " << false;
    QTest::newRow("German: too large for the editor")
        << "German"
        << "load"
        << "huge.txt"
        << "Die Datei „%1“ kann nicht geöffnet werden. Der Text ist zu groß für den Editor."
        << true;
    QTest::newRow("German: save into a missing folder")
        << "German"
        << "save"
        << "no/such/folder/x.txt"
        << "Die Datei „%1“ kann nicht erstellt werden. " << false;
    QTest::newRow("Turkish: save into a missing folder")
        << "Turkish"
        << "save"
        << "no/such/folder/x.txt"
        << "\"%1\" dosyası oluşturulamıyor. " << false;
    QTest::newRow("German: a setting in a missing folder")
        << "German"
        << "setting"
        << "gone/settings.ini"
        << "Die Datei „%1“ kann nicht erstellt werden. " << false;
    QTest::newRow("German: reset cannot delete the settings")
        << "German"
        << "reset"
        << "settings.ini"
        << "Die Datei „%1“ kann nicht gelöscht werden. " << false;
}

void TestMainWindow::fileErrorsSpeakTheLoadedLanguage() {
    QFETCH(QString, language);
    QFETCH(QString, command);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(bool, whole);
    if (!language.isEmpty())
        QVERIFY(Translation::load(QStringLiteral(LEXO_SOURCE_DIR "/Languages/") + language +
                                  QStringLiteral(".lang.txt")));
    const auto forget = qScopeGuard([] { Translation::reset(); });

    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile huge(dir.filePath(QStringLiteral("huge.txt")));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    // 1 << 31 = 2,147,483,648 bytes, a size the editor refuses; resize leaves the file sparse.
    QVERIFY(huge.resize(qint64(1) << 31)); // sparse: takes no room
    huge.close();
    Dialogs::setHandler([&](const Dialogs::Request& r) {
        requests << r;
        // Message boxes are answered Yes so that reset goes ahead; file dialogs return the path
        // for the row.
        if (r.kind == Dialogs::Kind::Message) return QString::number(Dialogs::Yes);
        return r.kind == Dialogs::Kind::OpenFile || r.kind == Dialogs::Kind::SaveFile ? path
                                                                                      : QString();
    });

    MainWindow form;
    if (command == u"load") {
        form.openFile();
    } else if (command == u"drop") {
        form.loadDroppedFiles({path});
    } else if (command == u"save") {
        form.saveTextAs();
    } else if (command == u"setting") {
        // The data folder is set to a folder that does not exist, so saving the toggled setting
        // fails to create settings.ini.
        form.useDataFolder(QFileInfo(path).path() + u'/');
        findWidget<QAction>(&form, "wordWrapAction")->trigger();
    } else {
        form.useDataFolder(dir.path() + u'/');
        // A folder in the file's place cannot be deleted as a file.
        QVERIFY(QDir().mkdir(path));
        findWidget<QAction>(&form, "resetAction")->trigger();
    }

    QVERIFY(!requests.isEmpty());
    // The last request is checked because reset first asks for confirmation before reporting its
    // error.
    const Dialogs::Request& shown = requests.last();
    QCOMPARE(shown.kind, Dialogs::Kind::Error);
    // The placeholder is replaced by the full path, as the message shows it.
    const QString expected = QString(message).replace(QStringLiteral("%1"), path);
    if (whole) {
        QCOMPARE(shown.text, expected);
    } else {
        QVERIFY2(shown.text.startsWith(expected), qPrintable(shown.text));
        // More than one character past the expected text means a reason from the system follows
        // it.
        QVERIFY2(shown.text.size() > expected.size() + 1, qPrintable(shown.text));
    }
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
