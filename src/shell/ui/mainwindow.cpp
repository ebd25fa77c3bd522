/*
 * Builds and runs the program's main window: a command strip, a hidden word-character panel, the
 * editor beside a hidden PDF tool log, a status bar and four menus, all captioned in English until
 * translateCaptions re-reads each caption through translateText. main builds it, then calls
 * startUp with programSteps(), which runs the start-up steps with starting_ set, so a failed
 * saveSetting throws instead of showing a dialog. The Load button, the File menu, drops and the
 * command line all load through loadFile, which lets the editor convert PDFs through convertPdf.
 * Analyze opens a ResultsWindow and hands it the editor's text, either copied at once or through
 * handOverQueue_, whose helper allocates the buffer before finishHandOver fills it on this thread.
 * Settings go through settings_, whose store is published through SharedSettings for as long as
 * this window owns it.
 */
#include "shell/ui/mainwindow.h"

#include "analysis/engine/wordcharacterpresets.h"
#include "analysis/report/numberformat.h"
#include "analysis/ui/batch/batchwindow.h"
#include "analysis/ui/results/resultswindow.h"
#include "import/ui/loadfilter.h"
#include "info/ui/aboutwindow.h"
#include "localization/fileerrortranslation.h"
#include "localization/translation.h"
#include "localization/ui/languagewindow.h"
#include "online/ui/feedbackwindow.h"
#include "online/ui/updatecontroller.h"
#include "online/updatecheck.h"
#include "shell/ui/texteditor.h"
#include "text/textrules.h"
#include "widgets/desktop.h"
#include "widgets/dialogs.h"
#include "widgets/placement.h"
#include "widgets/sharedsettings.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <array>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

namespace {

// The Edit menu and the editor's context menu hold the same commands.
struct EditCommand {
    // English text shown until translateCaptions runs, and also the key that translateCaptions
    // looks up.
    const char* caption;
    const char* objectName; // in the Edit menu; the editor's menu uses the same
    // Connected to the action's triggered signal in addEditCommands, for the Edit menu and the
    // editor's menu alike.
    void (MainWindow::*run)();
    // Only Undo and Delete have it, which splits each menu into three groups.
    bool separatorAfter;
};
// addEditCommands and translateCaptions both index this table by the position of an action in an
// EditActions array, so the table's order is the order of both menus and it must have an entry for
// every slot of that array.
const std::array<EditCommand, 6> EditCommands{{
    {"Undo", "undoAction", &MainWindow::undo, true},
    {"Cut", "cutAction", &MainWindow::cut, false},
    {"Copy", "copyAction", &MainWindow::copy, false},
    {"Paste", "pasteAction", &MainWindow::paste, false},
    {"Delete", "deleteAction", &MainWindow::deleteSelection, true},
    {"Select All", "selectAllAction", &MainWindow::selectAll, false},
}};

// The word-character presets, in the order of their buttons.
struct Preset {
    // Bound into each button's lambda and passed to choosePreset as an int, which casts it back to
    // a Preset.
    WordCharacterPresets::Preset id;
    const char* caption;
    const char* objectName;
};
// presetButtons_ is filled in this order, and translateCaptions finds each button's caption here
// by the same index.
const std::array<Preset, 5> Presets{{
    {WordCharacterPresets::English, "English", "englishPresetButton"},
    {WordCharacterPresets::French, "French", "frenchPresetButton"},
    {WordCharacterPresets::Turkish, "Turkish", "turkishPresetButton"},
    {WordCharacterPresets::Russian, "Russian", "russianPresetButton"},
    {WordCharacterPresets::Hebrew, "Hebrew", "hebrewPresetButton"},
}};

// The maker's web site, for the help pages.
const char* const MakerSite = "www.brellix.com";

} // namespace

// The editor row is built before the status bar and the Edit menus, because both connect to or
// hand things to editor_.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // The window is centred on its first show only; later shows keep wherever it was moved.
    Placement::centreWhenFirstShown(this);
    // Typing right after start goes into the text.
    Placement::whenFirstShown(this, [this] { editor_->setFocus(); });
    // Drops on the window frame reach dragEnterEvent, dragMoveEvent and dropEvent; drops on the
    // editor come through its filesDropped signal instead.
    setAcceptDrops(true);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);
    layout->addWidget(buildCommandStrip(central));
    layout->addWidget(buildWordCharactersPanel(central));
    // The stretch factor of 1 gives all spare height to the editor row; the strip and the panel
    // above it have fixed heights.
    layout->addLayout(buildEditorRow(central), 1);

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName("statusBar");
    sizeLabel_ = new QLabel(statusBar_);
    sizeLabel_->setObjectName("sizeLabel");
    // A stretch of 1 lets the size label take the spare width, so the wrap note sits after it at
    // the right.
    statusBar_->addWidget(sizeLabel_, 1);
    wrapNoteLabel_ = new QLabel(statusBar_);
    wrapNoteLabel_->setObjectName("wrapNoteLabel");
    wrapNoteLabel_->setText(QStringLiteral("Word Wrap is suspended: the text is too long"));
    wrapNoteLabel_->hide();
    statusBar_->addWidget(wrapNoteLabel_);
    // The note's visibility follows the editor's signal, so nothing else shows or hides it.
    connect(editor_, &TextEditor::wordWrapSuspendedChanged, wrapNoteLabel_, &QLabel::setVisible);
    setStatusBar(statusBar_);

    // Menus, in English until start-up translates them.
    buildFileMenu();
    // Needs editor_ to exist already, since it hands the editor its pop-up menu.
    buildEditMenus();
    buildSettingsMenu();
    buildHelpMenu();

    // Drives the background update check once that exists.
    updateCheckTimer_ = new QTimer(this);
    updateCheckTimer_->setObjectName("updateCheckTimer");
    // The timer ticks every 1000 ms from here on; startUpdateCheck hands it to the
    // UpdateController that uses it.
    updateCheckTimer_->setInterval(1000);
    updateCheckTimer_->start();

    // The 684 by 417 area is kept for the panels below the menu bar, so the bar heights are added:
    // with a 22-pixel menu bar and a 20-pixel status bar the window is 684 by 459.
    resize(684, 417 + menuBar()->sizeHint().height() + statusBar_->sizeHint().height());
    setWindowTitle(appTitle());
}

QWidget* MainWindow::buildCommandStrip(QWidget* parent) {
    commandStrip_ = new QWidget(parent);
    commandStrip_->setObjectName("commandStrip");
    // 40 pixels is the buttons' fixed 30 plus the 5-pixel top and bottom margins.
    commandStrip_->setFixedHeight(40);
    auto* strip = new QHBoxLayout(commandStrip_);
    strip->setContentsMargins(5, 5, 5, 5);
    strip->setSpacing(5);
    loadButton_ = new QPushButton(QStringLiteral("Load Text from File..."), commandStrip_);
    loadButton_->setObjectName("loadButton");
    loadButton_->setFixedSize(200, 30);
    // A click leaves the keyboard where the user typed last.
    loadButton_->setFocusPolicy(Qt::TabFocus);
    analyzeButton_ = new QPushButton(QStringLiteral("Analyze"), commandStrip_);
    analyzeButton_->setObjectName("analyzeButton");
    analyzeButton_->setFixedSize(200, 30);
    // Like the Load button, it is reached by Tab but does not take the focus on a click.
    analyzeButton_->setFocusPolicy(Qt::TabFocus);
    QFont bold = analyzeButton_->font();
    bold.setBold(true);
    analyzeButton_->setFont(bold);
    customizeBox_ = new QCheckBox(QStringLiteral("Customize Word Characters"), commandStrip_);
    customizeBox_->setObjectName("customizeBox");
    strip->addWidget(loadButton_);
    strip->addWidget(analyzeButton_);
    // The stretch lets the check box take the remaining width, keeping both buttons at the left
    // edge.
    strip->addWidget(customizeBox_, 1);
    connect(loadButton_, &QPushButton::clicked, this, &MainWindow::openFile);
    connect(analyzeButton_, &QPushButton::clicked, this, &MainWindow::analyze);
    // The check box is the panel's only switch: showWordCharacters shows or hides it with each
    // toggle.
    connect(customizeBox_, &QCheckBox::toggled, this, &MainWindow::showWordCharacters);
    return commandStrip_;
}

QWidget* MainWindow::buildWordCharactersPanel(QWidget* parent) {
    wordCharactersPanel_ = new QWidget(parent);
    wordCharactersPanel_->setObjectName("wordCharactersPanel");
    auto* panelLayout = new QVBoxLayout(wordCharactersPanel_);
    panelLayout->setContentsMargins(5, 0, 5, 5);
    wordCharactersGroup_ = new QGroupBox(QStringLiteral("Word Characters"), wordCharactersPanel_);
    wordCharactersGroup_->setObjectName("wordCharactersGroup");
    auto* group = new QVBoxLayout(wordCharactersGroup_);
    group->setContentsMargins(5, 5, 5, 5);
    group->setSpacing(4);
    wordCharactersEdit_ = new QPlainTextEdit(wordCharactersGroup_);
    wordCharactersEdit_->setObjectName("wordCharactersEdit");
    // No wrapping, so each line of a preset stays on one visible line.
    wordCharactersEdit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    wordCharactersEdit_->setPlainText(
        WordCharacterPresets::lines(WordCharacterPresets::English).join(u'\n'));
    // Five lines, the longest preset's, whatever the font.
    const int margins = int(2 * wordCharactersEdit_->document()->documentMargin()) +
                        2 * wordCharactersEdit_->frameWidth();
    // With five lines of 13-pixel spacing and 10 pixels of document margins and frame, the edit is
    // 5 × 13 + 10 = 75 pixels high.
    wordCharactersEdit_->setFixedHeight(
        WordCharactersLines * QFontMetrics(wordCharactersEdit_->font()).lineSpacing() + margins);
    group->addWidget(wordCharactersEdit_, 1);
    auto* presets = new QHBoxLayout;
    presets->setSpacing(4);
    for (const Preset& preset : Presets) {
        auto* button = new QPushButton(QString::fromLatin1(preset.caption), wordCharactersGroup_);
        button->setObjectName(QString::fromLatin1(preset.objectName));
        button->setFixedWidth(100);
        presets->addWidget(button);
        // Each lambda keeps its own preset id by value, so every button selects its own preset.
        connect(button, &QPushButton::clicked, this, [this, id = preset.id] { choosePreset(id); });
        // Appended in the order of Presets, which is the index translateCaptions uses.
        presetButtons_.append(button);
    }
    presets->addStretch(1);
    group->addLayout(presets);
    panelLayout->addWidget(wordCharactersGroup_);
    // Hidden until the Customize check box is ticked.
    wordCharactersPanel_->hide();
    // Connected only after the English preset is in place, so that first text is never stored;
    // every later edit, preset load or useWordCharacters call stores the text.
    connect(wordCharactersEdit_, &QPlainTextEdit::textChanged, this,
            &MainWindow::saveWordCharacters);
    // The height is fixed from the size hint while hidden, so showing the panel never takes height
    // from the editor by more than that.
    wordCharactersPanel_->setFixedHeight(wordCharactersPanel_->sizeHint().height());
    return wordCharactersPanel_;
}

QLayout* MainWindow::buildEditorRow(QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    editor_ = new TextEditor(parent);
    editor_->setObjectName("editor");
    row->addWidget(editor_, 1);
    pdfToolLog_ = new QPlainTextEdit(parent);
    pdfToolLog_->setObjectName("pdfToolLog");
    pdfToolLog_->setFixedWidth(185);
    pdfToolLog_->setReadOnly(true);
    pdfToolLog_->hide(); // the log of PDF tool runs, never shown
    row->addWidget(pdfToolLog_);
    // Every change to the editor refreshes the size shown in the status bar.
    connect(editor_, &TextEditor::modified, this, &MainWindow::updateSizeLine);
    // Drops on the editor take the same path as drops on the window.
    connect(editor_, &TextEditor::filesDropped, this, &MainWindow::loadDroppedFiles);
    return row;
}

void MainWindow::buildFileMenu() {
    fileMenu_ = menuBar()->addMenu(QStringLiteral("File"));
    fileMenu_->setObjectName("fileMenu");
    newAction_ = fileMenu_->addAction(QStringLiteral("New"), this, &MainWindow::newText);
    loadAction_ =
        fileMenu_->addAction(QStringLiteral("Load Text from File..."), this, &MainWindow::openFile);
    saveAsAction_ =
        fileMenu_->addAction(QStringLiteral("Save As..."), this, &MainWindow::saveTextAs);
    fileMenu_->addSeparator();
    batchAction_ = fileMenu_->addAction(QStringLiteral("Batch Analyze Files..."), this,
                                        &MainWindow::openBatchWindow);
    fileMenu_->addSeparator();
    exitAction_ = fileMenu_->addAction(QStringLiteral("Exit"), this, &MainWindow::exit);
    // Object names are given after all actions exist; they do not change the menus' order.
    newAction_->setObjectName("newAction");
    loadAction_->setObjectName("loadAction");
    saveAsAction_->setObjectName("saveAsAction");
    batchAction_->setObjectName("batchAction");
    exitAction_->setObjectName("exitAction");
}

void MainWindow::buildEditMenus() {
    editMenu_ = menuBar()->addMenu(QStringLiteral("Edit"));
    editMenu_->setObjectName("editMenu");
    editMenuActions_ = addEditCommands(editMenu_);
    // The editor's context menu has its own QAction objects, so it is captioned and translated
    // apart from the Edit menu.
    editorMenu_ = new QMenu(this);
    editorMenu_->setObjectName("editorMenu");
    editorMenuActions_ = addEditCommands(editorMenu_);
    editor_->setPopupMenu(editorMenu_);
}

// Adds one action per slot of EditActions, in the order of EditCommands, adding separators where
// the table asks for them, and returns the actions by slot.
MainWindow::EditActions MainWindow::addEditCommands(QMenu* menu) {
    // Value-initialised, so every slot starts null until the loop fills it.
    EditActions actions{};
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const EditCommand& command = EditCommands[i];
        QAction* action = menu->addAction(QString::fromLatin1(command.caption));
        action->setObjectName(QString::fromLatin1(command.objectName));
        connect(action, &QAction::triggered, this, command.run);
        if (command.separatorAfter) menu->addSeparator();
        actions[i] = action;
    }
    return actions;
}

void MainWindow::buildSettingsMenu() {
    settingsMenu_ = menuBar()->addMenu(QStringLiteral("Settings"));
    settingsMenu_->setObjectName("settingsMenu");
    pdfEngineMenu_ = settingsMenu_->addMenu(QStringLiteral("PDF Engine"));
    pdfEngineMenu_->setObjectName("pdfEngineMenu");
    pdfiumAction_ = pdfEngineMenu_->addAction(QStringLiteral("PDFium"));
    pdfiumAction_->setObjectName("pdfiumAction");
    xpdfAction_ = pdfEngineMenu_->addAction(QStringLiteral("Xpdf"));
    xpdfAction_->setObjectName("xpdfAction");
    // Exclusive, so checking either engine unchecks the other.
    auto* engines = new QActionGroup(this);
    engines->setExclusive(true);
    for (QAction* engine : {pdfiumAction_, xpdfAction_}) {
        engine->setCheckable(true);
        engines->addAction(engine);
    }
    // triggered fires only on a user's choice, so only these two handlers save the engine; toggled
    // below fires for every change, including ones made by code.
    connect(pdfiumAction_, &QAction::triggered, this, &MainWindow::choosePdfium);
    connect(xpdfAction_, &QAction::triggered, this, &MainWindow::chooseXpdf);
    // The editor and the batch analyses read the choice as they convert.
    connect(xpdfAction_, &QAction::toggled, this, [this](bool on) { pdf_.chooseTool(on); });
    // PDFium is the starting check; applySavedSettings later sets the saved engine.
    pdfiumAction_->setChecked(true);
    lineNumbersAction_ = settingsMenu_->addAction(QStringLiteral("Show Line Numbers"));
    lineNumbersAction_->setObjectName("lineNumbersAction");
    lineNumbersAction_->setCheckable(true);
    // Checked before the toggled connection, so this starting value neither calls showLineNumbers
    // nor saves anything.
    lineNumbersAction_->setChecked(true);
    connect(lineNumbersAction_, &QAction::toggled, this, &MainWindow::showLineNumbers);
    wordWrapAction_ = settingsMenu_->addAction(QStringLiteral("Word Wrap"));
    wordWrapAction_->setObjectName("wordWrapAction");
    wordWrapAction_->setCheckable(true);
    // Word wrap starts unchecked; only a change from here on saves a setting.
    connect(wordWrapAction_, &QAction::toggled, this, &MainWindow::setWordWrap);
    settingsMenu_->addSeparator();
    resetAction_ = settingsMenu_->addAction(QStringLiteral("Reset to Defaults..."), this,
                                            &MainWindow::resetToDefaults);
    resetAction_->setObjectName("resetAction");
}

void MainWindow::buildHelpMenu() {
    helpMenu_ = menuBar()->addMenu(QStringLiteral("Help"));
    helpMenu_->setObjectName("helpMenu");
    onlineHelpAction_ =
        helpMenu_->addAction(QStringLiteral("Online Help"), this, &MainWindow::openOnlineHelp);
    onlineHelpAction_->setObjectName("onlineHelpAction");
    onlineHelpAction_->setShortcut(QKeySequence(Qt::Key_F1));
    helpMenu_->addSeparator();
    updateNotificationsAction_ = helpMenu_->addAction(QStringLiteral("Update Notifications"));
    updateNotificationsAction_->setObjectName("updateNotificationsAction");
    updateNotificationsAction_->setCheckable(true);
    updateNotificationsAction_->setChecked(true);
    // Checked but disabled here; the action is handed to the UpdateController in startUpdateCheck.
    updateNotificationsAction_->setEnabled(false);
    helpMenu_->addSeparator();
    languageAction_ =
        helpMenu_->addAction(QStringLiteral("Language..."), this, &MainWindow::openLanguageWindow);
    languageAction_->setObjectName("languageAction");
    feedbackAction_ = helpMenu_->addAction(QStringLiteral("Send Feedback..."), this,
                                           &MainWindow::openFeedbackWindow);
    feedbackAction_->setObjectName("feedbackAction");
    aboutAction_ =
        helpMenu_->addAction(QStringLiteral("About..."), this, &MainWindow::openAboutWindow);
    aboutAction_->setObjectName("aboutAction");
}

// Startup::run returns a non-empty message when a step fails; starting_ is cleared before that
// message is shown, so saves made after this point report through a dialog.
void MainWindow::startUp(const std::vector<Step>& steps) {
    starting_ = true;
    const QString error = Startup::run(steps);
    starting_ = false;
    if (!error.isEmpty()) Dialogs::error(this, error);
}

// An empty program name falls back to the running executable's own path.
std::vector<MainWindow::Step> MainWindow::programSteps(const QString& program) {
    return startup_.steps(program.isEmpty() ? QCoreApplication::applicationFilePath() : program,
                          *this);
}

// Returns quietly when the store saves; otherwise the error is turned into translated text, thrown
// during start-up and shown in a dialog after it.
void MainWindow::saveSetting(const QString& key, const QString& value) {
    FileError error;
    if (settings_.save(key, value, &error)) return;
    const QString message = FileErrorTranslation::text(error);
    // A failed save during start-up ends start-up there.
    if (starting_) throw std::runtime_error(message.toStdString());
    Dialogs::error(this, message);
}

// The store is republished through settingsOpened, so shared windows write into the folder just
// chosen.
void MainWindow::useDataFolder(const QString& folder) {
    settings_.useDataFolder(folder);
    settingsOpened();
}

void MainWindow::settingsOpened() {
    // Windows that keep a setting of their own write into this store.
    SharedSettings::setStore(&settings_.store());
}

// The shared store is cleared only while it is still this window's, so a store set by something
// else is left alone.
MainWindow::~MainWindow() {
    if (SharedSettings::store() == &settings_.store()) SharedSettings::setStore(nullptr);
}

// Called only when the user picks PDFium; the check mark is set again before the choice is written
// as "PDFium".
void MainWindow::choosePdfium() {
    pdfiumAction_->setChecked(true);
    saveSetting(QStringLiteral("PdfEngine"), QStringLiteral("PDFium"));
}

// Xpdf is kept only when its tool can be found; otherwise PDFium is checked again, which also
// unchecks Xpdf and, through its toggled signal, sets the tool back.
void MainWindow::chooseXpdf() {
    if (!pdf_.toolAvailable()) {
        // The menu has already moved the check mark; the choice stays.
        pdfiumAction_->setChecked(true);
        // The warning names the missing tool's path with the platform's own separators.
        warn(translateText(QStringLiteral("File not found!")) + QStringLiteral("\n\n") +
             QDir::toNativeSeparators(pdf_.toolPath()));
        return;
    }
    xpdfAction_->setChecked(true);
    saveSetting(QStringLiteral("PdfEngine"), QStringLiteral("Xpdf"));
}

// Runs on every textChanged of the word-character edit, with no error report of its own.
void MainWindow::saveWordCharacters() {
    settings_.storeWordCharacters(wordCharactersEdit_->toPlainText());
}

// Nothing is reset without a known settings folder, and nothing without a Yes in the confirmation
// dialog.
void MainWindow::resetToDefaults() {
    if (!settings_.hasDataFolder()) {
        Dialogs::error(this, translateText(QStringLiteral(
                                 "Nothing was reset: the folder of the settings is not known")));
        return;
    }
    // The dialog is given its own translated captions for the buttons and the title.
    const int answer = Dialogs::messageDialog(
        this, translateText(QStringLiteral("Restart Application?")),
        Dialogs::MessageKind::Confirmation, {Dialogs::Yes, Dialogs::No},
        {translateText(QStringLiteral("Yes")), translateText(QStringLiteral("No"))},
        translateText(QStringLiteral("Confirmation")));
    if (answer != Dialogs::Yes) return;
    FileError error;
    if (!settings_.reset(&error)) {
        Dialogs::error(this, FileErrorTranslation::text(error));
        return;
    }
    // The new copy starts before this one ends; nothing is written on exit.
    Desktop::startProgram(QCoreApplication::applicationFilePath());
    QApplication::quit();
}

void MainWindow::showTitle(const QString& title) {
    setWindowTitle(title);
}

void MainWindow::acceptDroppedFiles() {
    setAcceptDrops(true);
}

// setPlainText stores the text through textChanged, and ticking the box shows the panel through
// its toggled signal.
void MainWindow::useWordCharacters(const QString& text) {
    wordCharactersEdit_->setPlainText(text);
    customizeBox_->setChecked(true);
}

void MainWindow::setUpEditor() {
    // Line numbers on, word wrap off; the saved settings follow.
    editor_->setGutterVisible(lineNumbersAction_->isChecked());
    editor_->setWordWrap(wordWrapAction_->isChecked());
}

// trigger flips the check mark and fires toggled, so the editor changes and the same value is
// written back; only values that differ from the defaults are triggered.
void MainWindow::applySavedSettings(const SavedSettings& saved) {
    // Through the toggles, as the user would.
    if (!saved.lineNumbers) lineNumbersAction_->trigger();
    if (saved.wordWrap) wordWrapAction_->trigger();
    (saved.xpdf ? xpdfAction_ : pdfiumAction_)->setChecked(true);
}

void MainWindow::useLayoutDirection(Qt::LayoutDirection direction) {
    QApplication::setLayoutDirection(direction);
}

void MainWindow::showTextSize() {
    updateSizeLine();
}

// Every caption is looked up by its English text, the same text the constructor shows.
void MainWindow::translateCaptions() {
    const std::pair<QAction*, const char*> items[] = {
        {newAction_, "New"},
        {loadAction_, "Load Text from File..."},
        {saveAsAction_, "Save As..."},
        {batchAction_, "Batch Analyze Files..."},
        {exitAction_, "Exit"},
        {lineNumbersAction_, "Show Line Numbers"},
        {wordWrapAction_, "Word Wrap"},
        {resetAction_, "Reset to Defaults..."},
        {onlineHelpAction_, "Online Help"},
        {updateNotificationsAction_, "Update Notifications"}};
    for (const auto& [action, english] : items)
        action->setText(translateText(QString::fromLatin1(english)));
    // Both arrays are filled in EditCommands order, so slot i takes the caption of
    // EditCommands[i].
    for (const EditActions& actions : {editMenuActions_, editorMenuActions_})
        for (std::size_t i = 0; i < actions.size(); ++i)
            actions[i]->setText(translateText(QString::fromLatin1(EditCommands[i].caption)));
    // These three are looked up without their dots.
    languageAction_->setText(translateText(QStringLiteral("Language")) + QStringLiteral("..."));
    feedbackAction_->setText(translateText(QStringLiteral("Send Feedback")) +
                             QStringLiteral("..."));
    aboutAction_->setText(translateText(QStringLiteral("About")) + QStringLiteral("..."));
    fileMenu_->setTitle(translateText(QStringLiteral("File")));
    editMenu_->setTitle(translateText(QStringLiteral("Edit")));
    settingsMenu_->setTitle(translateText(QStringLiteral("Settings")));
    pdfEngineMenu_->setTitle(translateText(QStringLiteral("PDF Engine")));
    helpMenu_->setTitle(translateText(QStringLiteral("Help")));
    loadButton_->setText(translateText(QStringLiteral("Load Text from File...")));
    analyzeButton_->setText(translateText(QStringLiteral("Analyze")));
    wrapNoteLabel_->setText(
        translateText(QStringLiteral("Word Wrap is suspended: the text is too long")));
    customizeBox_->setText(translateText(QStringLiteral("Customize Word Characters")));
    wordCharactersGroup_->setTitle(translateText(QStringLiteral("Word Characters")));
    // The buttons were appended in Presets order, so slot i takes the caption of Presets[i].
    for (std::size_t i = 0; i < Presets.size(); ++i)
        presetButtons_[qsizetype(i)]->setText(
            translateText(QString::fromLatin1(Presets[i].caption)));
}

// The edit's lines, split on line feeds, are reduced to one set of characters by
// WordCharacterPresets.
QString MainWindow::wordCharacters() const {
    return WordCharacterPresets::wordCharacters(wordCharactersEdit_->toPlainText().split(u'\n'));
}

// A one-button warning with the OK caption and the title both translated.
void MainWindow::warn(const QString& text) {
    Dialogs::messageDialog(this, text, Dialogs::MessageKind::Warning, {Dialogs::Ok},
                           {translateText(QStringLiteral("OK"))},
                           translateText(QStringLiteral("Warning")));
}

// Nothing is opened when the text is blank or the word-character edit is blank; each case puts the
// focus where the user has to type.
void MainWindow::analyze() {
    if (editor_->isBlank()) {
        editor_->setFocus();
        warn(translateText(QStringLiteral("No text to analyze!")));
        return;
    }
    if (TextRules::isBlank(wordCharactersEdit_->toPlainText())) {
        // Ticking the box shows the hidden panel through its toggled signal, so the edit can take
        // the focus.
        if (!customizeBox_->isChecked()) customizeBox_->setChecked(true);
        wordCharactersEdit_->setFocus();
        warn(translateText(QStringLiteral("Please enter word characters!")));
        return;
    }
    // Parented to this window, so it is deleted with it.
    auto* window = new ResultsWindow(this);
    window->setWordCharacters(wordCharacters());
    // Before any batch analysis still waiting.
    window->setFirstInLine(true);
    window->setStartedByCreator(true);
    window->placeAfterOpenOnes();
    window->show();
    // Analysis starts only once the window holds the text, either at once or after the handover.
    handOverText(window);
}

// Only the editor's bytes are copied on this thread, and into memory that a
// helper thread has already allocated and touched: fresh pages cost far more
// than the copy. The editor takes no edits meanwhile, so that the copy is the
// text as it was when Analyze was pressed.
void MainWindow::handOverText(ResultsWindow* window) {
    // The editor's text comes as two byte pieces; their sizes together are the size of the text.
    const auto [before, after] = editor_->textPieces();
    const std::size_t size = before.size() + after.size();
    // Below PrefaultFrom bytes the copy is made straight away and analysis starts without the
    // helper.
    if (size < PrefaultFrom) {
        window->setEditorText(editor_->copyText());
        window->startAnalysis();
        return;
    }
    // Read-only from here until finishHandOver runs, whether the buffer is made or not.
    editor_->setReadOnly(true);
    // A guarded pointer turns null if the results window is closed before the handover ends.
    const QPointer<ResultsWindow> target(window);
    handOverQueue_.submit(
        [this, target, size](WorkQueue::Task& task) {
            // Shared, so the buffer can ride in the posted functor without being copied.
            auto buffer = std::make_shared<std::string>();
            try {
                // assign writes every byte, so the pages are touched on the helper thread and not
                // during the copy.
                buffer->assign(size, '\0');
            } catch (const std::bad_alloc&) {
                // A null buffer tells finishHandOver to fall back on copyText.
                buffer.reset();
            }
            handOverQueue_.post(task, [this, target, buffer] { finishHandOver(target, buffer); });
        },
        [this, target](WorkQueue::Task& task, const JobFailure&) {
            // A failed job still posts finishHandOver, so the editor gets its editing back.
            handOverQueue_.post(task, [this, target] { finishHandOver(target, nullptr); });
        });
}

void MainWindow::finishHandOver(ResultsWindow* target, const std::shared_ptr<std::string>& buffer) {
    // Editing comes back first, even when the target window is gone.
    editor_->setReadOnly(false);
    if (!target) return;
    const auto [before, after] = editor_->textPieces();
    std::string text;
    // The prepared buffer is used only when its size still matches both pieces; otherwise copyText
    // makes the text afresh.
    if (buffer && buffer->size() == before.size() + after.size()) {
        // The moved buffer already has the full length, so the pieces are copied over it in place.
        text = std::move(*buffer);
        // An empty piece may have no storage at all: memcpy from null is
        // undefined even for no bytes.
        if (!before.empty()) std::memcpy(text.data(), before.data(), before.size());
        if (!after.empty())
            std::memcpy(text.data() + before.size(), after.data(), after.size());
    } else {
        text = editor_->copyText();
    }
    target->setEditorText(std::move(text));
    target->startAnalysis();
}

void MainWindow::showWordCharacters(bool shown) {
    wordCharactersPanel_->setVisible(shown);
}

// Each line is appended as its own paragraph, then the whole text is trimmed by TextRules and set
// again; each change stores the text through textChanged.
void MainWindow::choosePreset(int preset) {
    wordCharactersEdit_->clear();
    for (const QString& line : WordCharacterPresets::lines(WordCharacterPresets::Preset(preset)))
        wordCharactersEdit_->appendPlainText(line);
    const QString text = wordCharactersEdit_->toPlainText();
    // Its textChanged stores the trimmed text last, just before English has it forgotten again.
    wordCharactersEdit_->setPlainText(TextRules::trimmed(text).toString());
    // English is the built-in set: nothing needs to be kept for it.
    if (preset == WordCharacterPresets::English) settings_.forgetWordCharacters();
}

QString MainWindow::onlineHelpAddress(const QString& productName) {
    QString product = productName.toLower();
    product.replace(u' ', u'-');
    return QStringLiteral("http://%1/help/%2/").arg(QLatin1String(MakerSite), product);
}

void MainWindow::openOnlineHelp() {
    Desktop::openUrl(QUrl(onlineHelpAddress(productName())));
}

// Ends the event loop, which makes app.exec() in main return.
void MainWindow::exit() {
    QApplication::quit();
}

// The length counts CR LF as two for every line break, whatever break style the text has.
void MainWindow::updateSizeLine() {
    // UTF-16 code units of the lines joined with CR LF.
    const qint64 size = editor_->joinedLength();
    // The translated template holds %s, which is replaced as text; "File Size: %s bytes" with 1234
    // gives that number as NumberFormat formats it.
    sizeLabel_->setText(translateText(QStringLiteral("File Size: %s bytes"))
                            .replace(QLatin1String("%s"), NumberFormat::formatCount(size)));
}

void MainWindow::showLineNumbers(bool shown) {
    // The gutter is hidden whole with the line numbers.
    editor_->setGutterVisible(shown);
    saveSetting(QStringLiteral("ShowLineNumbers"),
                shown ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

// The editor changes first; the setting is then written as "ON" or "OFF".
void MainWindow::setWordWrap(bool wrap) {
    editor_->setWordWrap(wrap);
    saveSetting(QStringLiteral("WordWrap"), wrap ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // Closing the main window ends the program, chart windows and all.
    QApplication::quit();
}

// The wait cursor is shown for the whole conversion, and the tool's log is put into the hidden log
// after every run, whether it converted or not.
bool MainWindow::convertPdf(const QString& path, std::string* utf8, QString* error) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool converted = pdf_.convert(path, utf8, error);
    QApplication::restoreOverrideCursor();
    pdfToolLog_->setPlainText(pdf_.log());
    return converted;
}

// The controller is given the timer and the disabled notifications action, which it alone drives
// from here.
void MainWindow::startUpdateCheck() {
    // Owned by the window: closing it stops a check still waiting.
    new UpdateController(updateCheckTimer_, updateNotificationsAction_,
                         UpdateCheck::programInputs(companyName(), productName(), appVersion()),
                         productName(), this);
}

void MainWindow::openFeedbackWindow() {
    // Modal: exec returns only when the window is closed.
    FeedbackWindow window(this, productName(), appTitle(), appVersion());
    window.exec();
}

void MainWindow::openAboutWindow() {
    AboutWindow window(this, productName(), appVersion());
    window.exec();
}

void MainWindow::openLanguageWindow() {
    // The language window reads and writes the same store and folder as this window.
    LanguageWindow window(settings_.store(), settings_.dataFolder(), this);
    window.exec();
}

void MainWindow::openBatchWindow() {
    // A new list each time; the window lives on, hidden, with its results.
    // Called on the analysis worker: its own extractor and converter process,
    // the engine chosen in the menu when the file's turn comes.
    auto* batch =
        new BatchWindow(this, pdf_.workerConverter(), [this] { return wordCharacters(); });
    // The batch window reads the word characters through the lambda each time it asks, so later
    // edits in the panel reach it.
    batch->show();
}

LineBreakStyle::Style MainWindow::lineBreakStyle() const {
    return editor_->lineBreakStyle();
}

bool MainWindow::byteOrderMark() const {
    return editor_->byteOrderMark();
}

// The editor calls convertPdf for PDFs; the size line is refreshed only after a successful load.
bool MainWindow::loadFile(const QString& path, FileError* error) {
    const bool loaded = editor_->loadFile(
        path,
        [this](const QString& pdf, std::string* utf8, QString* reason) {
            return convertPdf(pdf, utf8, reason);
        },
        error);
    if (loaded) updateSizeLine();
    return loaded;
}

// An empty path means the dialog was cancelled, and nothing is loaded.
void MainWindow::openFile() {
    const QString filter = LoadFilter::filter();
    const QString path = Dialogs::openFileName(this, filter);
    // The wait cursor is shown around the load itself, then taken away before any error dialog.
    if (path.isEmpty()) return;
    FileError error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool loaded = loadFile(path, &error);
    QApplication::restoreOverrideCursor();
    if (!loaded)
        Dialogs::error(this, FileErrorTranslation::text(error));
    else
        Dialogs::noteFileUsed(path);
}

void MainWindow::loadDroppedFiles(const QStringList& paths) {
    // Each file replaces the one before; an error ends the drop there.
    for (const QString& path : paths) {
        FileError error;
        if (!loadFile(path, &error)) {
            Dialogs::error(this, FileErrorTranslation::text(error));
            return;
        }
        // Each file that loads is recorded as used before the next one replaces it.
        Dialogs::noteFileUsed(path);
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // A drag is accepted only when it carries at least one local file.
    if (!TextEditor::localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (!TextEditor::localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QStringList paths = TextEditor::localFiles(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    // The drop is accepted before loading, so the source learns of it even when a file then fails.
    loadDroppedFiles(paths);
}

void MainWindow::saveTextAs() {
    // The filter is given as label|pattern pairs, which Dialogs::nameFilters turns into the
    // dialog's filters; "txt" is the default suffix.
    const QString filter = Dialogs::nameFilters(
        translateText(QStringLiteral("Text File (*.txt)")) + QStringLiteral("|*.txt|") +
        translateText(QStringLiteral("All Files (*.*)")) + QStringLiteral("|*.*"));
    const QString path = Dialogs::saveFileName(this, filter, QString(), QStringLiteral("txt"));
    if (path.isEmpty()) return;
    FileError error;
    if (!editor_->saveFile(path, &error))
        Dialogs::error(this, FileErrorTranslation::text(error));
    else
        Dialogs::noteFileUsed(path);
}

void MainWindow::newText() {
    // The editor is emptied by setting an empty UTF-8 text; the size line is then refreshed here
    // directly.
    editor_->setTextUtf8({});
    updateSizeLine();
}

void MainWindow::undo() {
    editor_->undo();
}
void MainWindow::cut() {
    editor_->cut();
}
void MainWindow::copy() {
    editor_->copy();
}
void MainWindow::paste() {
    editor_->paste();
}
void MainWindow::deleteSelection() {
    editor_->removeSelectedText();
}
void MainWindow::selectAll() {
    editor_->selectAll(true);
}
