/*
 * Turns a PDF into plain text by one of two engines: the pdftotext tool in the program folder, run
 * as a child process under a time limit, or a dynamically loaded PDF module driven through a
 * separate converter process. Each engine first passes the PDF's absolute path through
 * plainNameFor, which puts a symbolic link with a plain name in place of a name whose bytes are
 * not UTF-8. The tool route falls back to the module whenever it yields no output file, so a
 * missing or stalled tool can still give text. The first module load stores its outcome in
 * loadTried_, loaded_ and loadError_, and later calls repeat that outcome. When log_ is set, it
 * receives the tool's command line and its output.
 */
#include "import/pdftextextractor.h"

#include "text/filename.h"
#include "text/linesplitter.h"
#include "text/programfolder.h"
#include "text/textfile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <memory>

#include <unistd.h>

namespace {

const QString ToolName = QStringLiteral("pdftotext");

// Qt PDF and poppler take a file name as text: a name whose bytes are not
// UTF-8 is reached through a link with a plain name, in a folder of the
// run's own.
QString plainNameFor(const QString& path, std::unique_ptr<QTemporaryDir>& folder) {
    if (!FileName::hasRawBytes(path)) return path;
    // The caller's unique_ptr owns the folder, so the link lasts until the caller's scope ends and
    // goes with the folder.
    folder = std::make_unique<QTemporaryDir>();
    // If the folder or the link cannot be made, the original path goes on unchanged and the engine
    // reports what it makes of it.
    if (!folder->isValid()) return path;
    const QString link = folder->filePath(QStringLiteral("document.pdf"));
    if (::symlink(FileName::toBytes(path).constData(), QFile::encodeName(link).constData()) != 0)
        return path;
    return link;
}

// The quotes appear only in the log line; the process gets its arguments unquoted.
QString quotedForRecord(const QString& path) {
    return u'"' + path + u'"';
}

} // namespace

bool PdfTextExtractor::loadModule(QString* error) {
    QString folderError;
    // When the program folder cannot be found, its error is recorded and loadTried_ is set first,
    // so the module path below is never tried and the folder's reason is what the caller sees.
    if (!loadTried_ && ProgramFolder::path(&folderError).isEmpty()) {
        loadTried_ = true;
        loadError_ = folderError;
    }
    return loadModule(modulePath(), error);
}

bool PdfTextExtractor::loadModule(const QString& path, QString* error) {
    // Only the first call does any work; later calls, whatever path they pass, return the stored
    // loaded_ and repeat loadError_.
    if (!loadTried_) {
        loadTried_ = true;
        library_.setFileName(path);
        if (!library_.load()) {
            loadError_ = library_.errorString();
        } else {
            const auto initialize = reinterpret_cast<PdfModule::Initialize>(
                library_.resolve(PdfModule::InitializeName));
            // The converter process calls the rest; the module must still
            // have them all.
            const char* missing = nullptr;
            // All five entry points must resolve even though only the initializer is called here;
            // the first missing name ends the check and is named in the error.
            for (const char* name :
                 {PdfModule::InitializeName, PdfModule::OpenName, PdfModule::LastErrorName,
                  PdfModule::PageCountName, PdfModule::PageTextName}) {
                if (!library_.resolve(name)) {
                    missing = name;
                    break;
                }
            }
            if (missing) {
                loadError_ = QStringLiteral("The function %1 is missing from the library %2")
                                 .arg(QLatin1String(missing), library_.fileName());
            } else {
                // The initializer runs once, and only after every name has resolved; only then is
                // loaded_ set.
                initialize();
                loaded_ = true;
            }
        }
    }
    // error is written only on failure and is left untouched on success.
    if (!loaded_ && error) *error = loadError_;
    return loaded_;
}

bool PdfTextExtractor::extract(const QString& pdfPath, Engine engine, QString& text,
                               QString* error) {
    return engine == Engine::Tool ? extractWithTool(pdfPath, text, error)
                                  : extractInProcess(pdfPath, text, error);
}

bool PdfTextExtractor::extractInProcess(const QString& pdfPath, QString& text, QString* error) {
    if (!loadModule(error)) return false;
    std::unique_ptr<QTemporaryDir> linkFolder;
    // linkFolder must outlive the convert call, because the link it holds may be the path the
    // converter opens.
    const QString path = plainNameFor(QFileInfo(pdfPath).absoluteFilePath(), linkFolder);
    QStringList pages;
    int openError = PdfModule::NoError;
    switch (converter_.convert(converterPath(), library_.fileName(), path, stepTimeLimit_, pages,
                               &openError, error)) {
    case PdfConverterProcess::Result::Failed:
        return false;
    // Failed leaves error as the converter set it; OpenFailed turns the module's code into text
    // through errorText.
    case PdfConverterProcess::Result::OpenFailed:
        if (error) *error = errorText(openError);
        return false;
    case PdfConverterProcess::Result::Converted:
        break;
    }
    QString result;
    for (const QString& page : pages) {
        // Pages are joined with two CRs between them and none after the last: pages "a" and "b"
        // give "a\r\rb". An empty first page leaves result empty, so no separator is put before
        // the second page.
        if (!result.isEmpty()) result += QStringLiteral("\r\r");
        result += page;
    }
    text = std::move(result);
    return true;
}

bool PdfTextExtractor::extractWithTool(const QString& pdfPath, QString& text, QString* error) {
    // A folder of its own for each run, so that two copies of the program,
    // or two runs, never share an output file.
    QTemporaryDir outputFolder;
    // A temporary folder that could not be made leaves outputPath empty, which sends the call
    // straight to the module.
    const QString outputPath =
        outputFolder.isValid() ? outputFolder.filePath(QStringLiteral("temp.txt")) : QString();
    std::unique_ptr<QTemporaryDir> linkFolder;
    const QString absolutePdf = plainNameFor(QFileInfo(pdfPath).absoluteFilePath(), linkFolder);
    // The fallback gets the caller's original pdfPath, and extractInProcess makes its own
    // plain-name link.
    if (outputPath.isEmpty() || !runTool(absolutePdf, outputPath))
        return extractInProcess(pdfPath, text, error);

    TextFile::Text contents;
    FileError readError;
    // A read failure does not fall back: the tool has left a file, so its read error is what the
    // caller gets.
    if (!TextFile::read(outputPath, contents, &readError)) {
        // In English like the engines' messages: the file is the tool's, not the user's.
        if (error) *error = FileErrorText::text(readError);
        return false;
    }
    QString result;
    // Every line, the last one included, ends in CR LF.
    for (const QString& line : LineSplitter::lines(contents.utf8))
        result += line + QStringLiteral("\r\n");
    text = std::move(result);
    return true;
}

bool PdfTextExtractor::runTool(const QString& pdfPath, const QString& outputPath) {
    // The command line is logged before the folder is checked, so a run that cannot even start is
    // still recorded.
    appendLogLine(ToolName + QStringLiteral(" -enc UTF-8 ") + quotedForRecord(pdfPath) + u' ' +
                  quotedForRecord(outputPath));
    appendLogLine(QStringLiteral("Commencing processing..."));

    // A folder set in toolFolder_ takes the place of the program folder's xpdf.
    const QString folder = toolFolder_.isEmpty() ? toolFolder() : toolFolder_;
    if (folder.isEmpty()) return false;
    QProcess process;
    process.setProgram(folder + u'/' + ToolName);
    process.setArguments({QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfPath, outputPath});
    process.setWorkingDirectory(folder);
    // Merged channels put the tool's error output into the same stream that is read into the log.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);

    // A stateful decoder keeps a character that is split between two reads whole.
    QStringDecoder decoder(QStringDecoder::System);
    bool timedOut = false;
    // Waited for here, without an event loop: the caller may be a worker,
    // and no window's events are handled meanwhile.
    process.start(QIODevice::ReadOnly);
    if (process.waitForStarted()) {
        const QDeadlineTimer deadline(toolTimeLimit_);
        // Polling every 50 ms lets the log grow while the tool runs, and checks the deadline and
        // abandoned() between waits.
        while (!process.waitForFinished(50)) {
            if (log_) *log_ += decoder(process.readAll());
            // waitForFinished also returns false for a process that has already ended; this check
            // leaves the loop in that case.
            if (process.state() == QProcess::NotRunning) break;
            if (deadline.hasExpired() || PdfConverterProcess::abandoned()) {
                timedOut = true;
                break;
            }
        }
    }
    // Reached after a timeout, after abandonment, or after a start that failed. Waiting after the
    // kill lets the last readAll collect what remains.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    if (log_) *log_ += decoder(process.readAll());

    // The closing lines are logged whether or not the tool succeeded.
    appendLogLine(QStringLiteral("Processing completed successfully."));
    appendLogLine(QString(34, u'*'));
    appendLogLine(QString());

    // What a run cut short has written is no text of the whole document.
    if (timedOut) QFile::remove(outputPath);
    // Success is judged only by the output file, not by the exit status.
    return QFileInfo::exists(outputPath);
}

void PdfTextExtractor::appendLogLine(const QString& line) {
    if (!log_) return;
    // Each logged line begins on a fresh line: tool output that ended without a newline gets one
    // first.
    if (!log_->isEmpty() && !log_->endsWith(u'\n')) *log_ += u'\n';
    *log_ += line + u'\n';
}

QString PdfTextExtractor::modulePath() {
    return ProgramFolder::filePath(QLatin1String(PdfModule::FileName));
}

QString PdfTextExtractor::converterPath() {
    return ProgramFolder::filePath(QStringLiteral("lexometer-pdftext"));
}

QString PdfTextExtractor::toolFolder() {
    return ProgramFolder::filePath(QStringLiteral("xpdf"));
}

QString PdfTextExtractor::toolPath() {
    const QString folder = toolFolder();
    // Empty when the program folder cannot be found; toolExists then reports false for the empty
    // path.
    return folder.isEmpty() ? QString() : folder + u'/' + ToolName;
}

bool PdfTextExtractor::toolExists() {
    return QFileInfo::exists(toolPath());
}

// Any code outside the listed ones gives "Unknown error".
QString PdfTextExtractor::errorText(int code) {
    switch (code) {
    case PdfModule::NoError:
        return QStringLiteral("No error");
    case PdfModule::FileError:
        return QStringLiteral("File not found or can't be opened");
    case PdfModule::FormatError:
        return QStringLiteral("File is not a PDF document or is corrupted");
    case PdfModule::PasswordError:
        return QStringLiteral("Password required or invalid password");
    case PdfModule::SecurityError:
        return QStringLiteral("Security scheme is not supported");
    case PdfModule::PageError:
        return QStringLiteral("Page does not exist or data error");
    default:
        return QStringLiteral("Unknown error");
    }
}
