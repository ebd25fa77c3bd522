/*
 * A window where the user gathers a list of files and then opens one results window for each, all
 * starting their analysis at once. The FileList model holds the rows. Adding files, deleting
 * selected rows and deleting all rows each change the model and then call listChanged, which
 * enables Start only when rows exist and updates the file count in the status bar. start goes
 * through the rows in order, creating a ResultsWindow per path at positions from a Cascade, and
 * keeps each in run_ so that a failure signal from one window can close the windows of the rows
 * after it through stopRunAt. The constructor must build the file list before the list menu,
 * because the menu attaches its Delete action to fileList_.
 */
#include "analysis/ui/batch/batchwindow.h"

#include "analysis/report/numberformat.h"
#include "analysis/ui/results/resultswindow.h"
#include "import/ui/loadfilter.h"
#include "localization/fileerrortranslation.h"
#include "localization/translation.h"
#include "text/filename.h"
#include "widgets/dialogs.h"
#include "widgets/placement.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <functional>
#include <new>
#include <vector>

// The icon lives in a static library, whose resources are not registered on
// their own.
static void initIconResources() {
    Q_INIT_RESOURCE(batchicons);
}

// The rows of the list: each file's path and its size as shown, in the
// order they were added; a path may come more than once.
class BatchWindow::FileList : public QAbstractTableModel {
public:
    // The headers are kept as given; headerData uses QStringList::value, so a section beyond the
    // list gets an empty header instead of failing.
    FileList(const QStringList& headers, QObject* parent)
        : QAbstractTableModel(parent), headers_(headers) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        // The table is flat: only the invisible root has rows or columns, so any valid parent
        // reports none.
        return parent.isValid() ? 0 : int(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 2;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Only display text is provided; the row is not bounds-checked here, so it relies on the
        // view passing indexes of existing rows.
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        const Row& row = rows_[std::size_t(index.row())];
        // Column 0 is the path; any other column shows the formatted size.
        return index.column() == 0 ? row.path : row.size;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return headers_.value(section);
        return {};
    }

    // row must lie in 0..rowCount()-1; there is no check.
    QString path(int row) const { return rows_[std::size_t(row)].path; }

    void append(const QString& path) {
        // Hidden files as well; -1 when there is none.
        const qint64 size = FileName::fileSize(path);
        // Each path becomes a new last row, announced to the views on its own.
        beginInsertRows({}, rowCount(), rowCount());
        // The size text is formatted once, when the row is added, and is not refreshed if the file
        // changes later.
        rows_.push_back({path, NumberFormat::formatCount(size)});
        endInsertRows();
    }
    // Removes the rows, given in any order.
    void remove(QList<int> rows) {
        // Removing from the highest index down keeps the indexes still to come valid. For rows {1,
        // 3}, row 3 goes first and then row 1. In ascending order, old row 3 would have moved to 2
        // after row 1 was erased. Duplicates are adjacent after sorting and are dropped, since a
        // second erase at the same index would remove a different row.
        std::sort(rows.begin(), rows.end(), std::greater<>());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        for (int row : rows) {
            // Each row is removed with its own begin/end pair, so views can update their selection
            // and scrolling row by row.
            beginRemoveRows({}, row, row);
            rows_.erase(rows_.begin() + row);
            endRemoveRows();
        }
    }
    void clear() {
        // A reset is used for clearing instead of removing the rows one at a time.
        beginResetModel();
        rows_.clear();
        endResetModel();
    }

private:
    struct Row {
        QString path;
        QString size;
    };
    QStringList headers_;
    std::vector<Row> rows_;
};

namespace {

// The width of the size column and the design resolution lengths are given in.
const int SizeColumnWidth = 120;
const qreal DesignDpi = 96.0;

// Report-view grid lines, which a tree view does not draw itself.
class GridLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Midlight));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

// The cascade of a run: each window a step further right and down; below
// the work area it starts again at the top, one more step to the right.
struct Cascade {
    // The distance in pixels between one window and the next, in both directions.
    int step;
    int column = 0;
    // left and top start one step before the origin, so the first call to next returns (0, 0).
    int left = -step;
    int top = -step;

    QPoint next(int workAreaHeight) {
        left += step;
        top += step;
        // Example with step 20 and height 100: the tops are 0, 20, 40, 60 and 80. On the sixth
        // call top reaches 100, so it wraps to 0, column becomes 1, and the window goes to (20,
        // 0), then (40, 20), and so on.
        if (top >= workAreaHeight) {
            top -= workAreaHeight;
            ++column;
            left = column * step;
        }
        return {left, top};
    }
};

} // namespace

// Builds the window hidden; the file list starts empty and Start starts disabled.
BatchWindow::BatchWindow(QWidget* owner, DocumentReader::PdfConverter convertPdf,
                         WordCharactersProvider wordCharacters)
    : QWidget(owner, Qt::Window), convertPdf_(std::move(convertPdf)),
      wordCharacters_(std::move(wordCharacters)) {
    initIconResources();
    // Centres the window over owner when it is first shown.
    Placement::centreWhenFirstShown(this, owner);
    setWindowTitle(translateText("Batch Analyze Files"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // The template keeps its %s; listChanged fills a copy each time, so the stored text is never
    // changed.
    fileCountText_ = translateText("Number of Files: %s");

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName("statusBar");
    statusLabel_ = new QLabel(statusBar_);
    statusLabel_->setObjectName("statusLabel");
    // Stretch 1 lets the label take the full width of the bar.
    statusBar_->addWidget(statusLabel_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildCommandStrip());
    auto* listLayout = new QVBoxLayout;
    listLayout->setContentsMargins(10, 3, 10, 3);
    listLayout->addWidget(buildFileList());
    // Only the list layout stretches, so extra height goes to the list while the strip and the
    // status bar keep their hinted heights.
    layout->addLayout(listLayout, 1);
    layout->addWidget(statusBar_);
    buildListMenu();

    // The window sees Esc before its controls; closing only hides it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // A WindowShortcut fires whichever widget in this window has focus.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // The status bar's own height is added, so the strip and the list keep 296 pixels however tall
    // the style makes the bar.
    resize(464, 296 + statusBar_->sizeHint().height());
}

BatchWindow::~BatchWindow() = default;

QWidget* BatchWindow::buildCommandStrip() {
    auto* strip = new QWidget(this);
    strip->setObjectName("commandStrip");
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(9, 10, 9, 0);
    stripLayout->setSpacing(5);

    addFilesButton_ = new QPushButton(translateText("Add Files..."), strip);
    addFilesButton_->setObjectName("addFilesButton");
    // Fixed sizes keep both buttons the same whatever the translated caption.
    addFilesButton_->setFixedSize(150, 34);
    connect(addFilesButton_, &QPushButton::clicked, this, &BatchWindow::chooseFiles);

    // The icon engine greys the arrow while the button is disabled.
    startButton_ =
        new QPushButton(QIcon(QStringLiteral(":/icons/start.svg")), translateText("Start"), strip);
    startButton_->setObjectName("startButton");
    startButton_->setFixedSize(150, 34);
    startButton_->setIconSize(QSize(16, 16));
    QFont bold = startButton_->font();
    bold.setBold(true);
    startButton_->setFont(bold);
    // Start stays disabled until listChanged sees at least one row.
    startButton_->setEnabled(false);
    connect(startButton_, &QPushButton::clicked, this, &BatchWindow::start);

    stripLayout->addWidget(addFilesButton_);
    stripLayout->addWidget(startButton_);
    // The trailing stretch keeps both buttons at the left edge.
    stripLayout->addStretch(1);
    return strip;
}

QTreeView* BatchWindow::buildFileList() {
    // files_ is created here, so this must run before anything that reads files_, such as
    // listChanged, paths or start.
    files_ = new FileList({translateText("Filename"), translateText("Size (bytes)")}, this);
    fileList_ = new QTreeView(this);
    fileList_->setObjectName("fileList");
    fileList_->setFont(QFont(QStringLiteral("Tahoma"), 10));
    fileList_->setModel(files_);
    // The model is flat, so there is no expand decoration and no expanding.
    fileList_->setRootIsDecorated(false);
    fileList_->setItemsExpandable(false);
    fileList_->setUniformRowHeights(true);
    fileList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Several rows can be selected at once for Delete Selected, and a selection always covers
    // whole rows.
    fileList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    fileList_->setAllColumnsShowFocus(true);
    fileList_->setMouseTracking(true); // hot tracking
    fileList_->setItemDelegate(new GridLineDelegate(fileList_));
    QHeaderView* header = fileList_->header();
    // Without turning off last-section stretch, the size column would grow as well. Here only the
    // filename column stretches, and the size column stays at SizeColumnWidth.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    // This width is not scaled by screen resolution, unlike the cascade step in start.
    header->resizeSection(1, SizeColumnWidth);
    return fileList_;
}

// The list's context menu; Delete in the list removes the selected rows too.
void BatchWindow::buildListMenu() {
    listMenu_ = new QMenu(this);
    listMenu_->setObjectName("listMenu");
    deleteSelectedAction_ = listMenu_->addAction(translateText("Delete Selected"));
    deleteSelectedAction_->setObjectName("deleteSelectedAction");
    deleteSelectedAction_->setShortcut(QKeySequence(Qt::Key_Delete));
    // The action is added to the list with WidgetShortcut, so Delete acts only while the list
    // itself has focus. Delete All has no key.
    deleteSelectedAction_->setShortcutContext(Qt::WidgetShortcut);
    fileList_->addAction(deleteSelectedAction_);
    deleteAllAction_ = listMenu_->addAction(translateText("Delete All"));
    deleteAllAction_->setObjectName("deleteAllAction");
    connect(deleteSelectedAction_, &QAction::triggered, this, &BatchWindow::deleteSelected);
    connect(deleteAllAction_, &QAction::triggered, this, &BatchWindow::deleteAll);

    fileList_->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the requested position is in viewport coordinates, so it is mapped from
    // the viewport and not from the list widget.
    connect(fileList_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { listMenu_->popup(fileList_->viewport()->mapToGlobal(at)); });
}

void BatchWindow::chooseFiles() {
    const QString filter = LoadFilter::filter();
    const QStringList chosen = Dialogs::openFileNames(this, filter);
    // A cancelled dialog returns no names, and the list is left as it was.
    if (chosen.isEmpty()) return;
    // Only the last chosen file is recorded as used.
    Dialogs::noteFileUsed(chosen.last());
    addFiles(chosen);
}

void BatchWindow::addFiles(const QStringList& paths) {
    // Paths are not checked for duplicates, so a file added twice gets two rows and two results
    // windows.
    for (const QString& path : paths)
        files_->append(path);
    // The count and the Start button are updated once, after all paths are added.
    listChanged();
}

// Returns the paths in row order, duplicates included.
QStringList BatchWindow::paths() const {
    QStringList all;
    for (int row = 0; row < files_->rowCount(); ++row)
        all << files_->path(row);
    return all;
}

void BatchWindow::deleteSelected() {
    QList<int> rows;
    // selectedRows gives one index per fully selected row. With nothing selected, the list is
    // unchanged, but listChanged still runs.
    for (const QModelIndex& index : fileList_->selectionModel()->selectedRows())
        rows << index.row();
    files_->remove(rows);
    listChanged();
}

void BatchWindow::deleteAll() {
    files_->clear();
    listChanged();
}

void BatchWindow::listChanged() {
    const int count = files_->rowCount();
    // Start is enabled exactly when the list has at least one row.
    startButton_->setEnabled(count > 0);
    // "1 file" is not looked up in the language file.
    statusLabel_->setText(
        count == 1 ? QStringLiteral("1 file")
                   : QString(fileCountText_).replace(QLatin1String("%s"), QString::number(count)));
}

// Gives the same sequence of positions that start uses, without opening windows; a count of 0 or
// less gives an empty list.
QList<QPoint> BatchWindow::cascadePositions(int step, int workAreaHeight, int count) {
    Cascade cascade{step};
    QList<QPoint> positions;
    for (int i = 0; i < count; ++i)
        positions << cascade.next(workAreaHeight);
    return positions;
}

void BatchWindow::start() {
    // The windows of an earlier run stay; this run's are tracked so that a
    // failing row can stop the rows after it.
    run_.clear();
    QScreen* screen = this->screen();
    // The step is 20 at DesignDpi, scaled to the screen's logical resolution; without a screen,
    // DesignDpi is assumed.
    Cascade cascade{Placement::scaledDimension(20, screen ? screen->logicalDotsPerInch() : DesignDpi)};
    // With no screen the height is 0, so Cascade wraps on every call. The windows still step
    // diagonally, but each starts one step further right: (step, 0), (2·step, step), and so on.
    const int workAreaHeight = screen ? screen->availableGeometry().height() : 0;
    for (int row = 0; row < files_->rowCount(); ++row) {
        const QString path = files_->path(row);
        auto* window = new ResultsWindow(this);
        window->setFile(path, convertPdf_);
        // Every window of the run gets the same analysis options and PDF converter.
        window->setAnalysisOptions(analysisOptions_);
        // The word characters are read from the provider once per window; with no provider set, an
        // empty string is passed.
        window->setWordCharacters(wordCharacters_ ? wordCharacters_() : QString());
        window->placeAt(cascade.next(workAreaHeight));
        window->setWindowTitle(path);
        // Because run_ was cleared and gains one entry per row, this index equals the row. It is
        // captured by value so each handler knows its own row.
        const int index = int(run_.size());
        connect(window, &ResultsWindow::documentFailed, this,
                [this, index](const FileError& error) {
                    // The document could not be read: its own window and those after it are
                    // closed, and the translated error is shown.
                    stopRunAt(index, FileErrorTranslation::text(error), true);
                });
        connect(window, &ResultsWindow::analysisFailed, this,
                [this, index] { stopRunAt(index, QString(), false); });
        // A QPointer becomes null once its window is destroyed, which stopRunAt checks before
        // closing.
        run_ << QPointer<ResultsWindow>(window);
        // Each window is shown before its analysis is started.
        window->show();
        // Queued in row order, so that the analyses end first-in-first-out.
        window->startAnalysis();
    }
}

void BatchWindow::stopRunAt(int index, const QString& message, bool closeFailing) {
    // The rows after the failing one are cancelled and their windows closed;
    // the earlier ones stay.
    for (int i = index + (closeFailing ? 0 : 1); i < run_.size(); ++i)
        if (run_[i]) run_[i]->close();
    // The message is shown only when the failing window itself was closed.
    if (closeFailing) Dialogs::error(this, message);
}
