/*
 * Turns names and messages into text that prints on one visible line. Characters that would break
 * a line or be invisible are written as C-style escapes. Bytes of a file name that are not UTF-8,
 * as FileName keeps them, are written as \xNN. quoted always wraps the name and also escapes
 * quotes and backslashes, while shownName leaves a name bare unless something in it needs
 * escaping. exceptionText gives an analysis error, thrown directly or carried as a corpus error's
 * cause, in the words that AnalysisText has for it.
 */
#include "cli/clitext.h"

#include "analysis/corpus/corpusstream.h"
#include "analysis/engine/analysiserror.h"
#include "analysis/report/analysistext.h"
#include "text/filename.h"

#include <algorithm>

namespace {

// A character that would break a line or be invisible in a message.
bool isControl(QChar c) {
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

bool needsEscape(QChar c) {
    return c == u'"' || c == u'\\' || isControl(c);
}

// The C-style escape of a character that needs one.
QString escape(QChar c) {
    switch (c.unicode()) {
    case u'"':
        return QStringLiteral("\\\"");
    case u'\\':
        return QStringLiteral("\\\\");
    case u'\n':
        return QStringLiteral("\\n");
    case u'\r':
        return QStringLiteral("\\r");
    case u'\t':
        return QStringLiteral("\\t");
    default:
        return c.unicode() < 0x100
                   ? QStringLiteral("\\x%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0'))
                   : QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
    }
}

// The text with each character that needs it escaped; a byte of a file name
// that is not UTF-8 shows as \xNN.
QString escaped(QStringView text, bool (*needs)(QChar)) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The raw-byte check comes first, so a byte kept from a non-UTF-8 name is shown as that
        // byte rather than escaped as a character.
        if (const int raw = FileName::rawByteAt(text, i); raw >= 0)
            out += QStringLiteral("\\x%1").arg(uint(raw), 2, 16, QLatin1Char('0'));
        else
            out += needs(text[i]) ? escape(text[i]) : QString(text[i]);
    }
    return out;
}

bool needsEscapeAt(QStringView text, qsizetype i) {
    return FileName::rawByteAt(text, i) >= 0 || needsEscape(text[i]);
}

} // namespace

namespace CliText {

QString quoted(const QString& name) {
    return u'"' + escaped(name, needsEscape) + u'"';
}

QString shownName(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i)
        if (needsEscapeAt(name, i)) return quoted(name);
    return name;
}

QString escapedMessage(QString message, const QString& path) {
    // The path, in quotes, inside the message is replaced by its quoted form first. A path a"b
    // then shows as "a\"b", while the rest of the message keeps its own quotes and has only
    // control characters escaped.
    message.replace(u'"' + path + u'"', quoted(path));
    return escaped(message, isControl);
}

QString exceptionText(const std::exception& error) {
    const AnalysisError* analysis = dynamic_cast<const AnalysisError*>(&error);
    // A corpus error that carries an analysis error as its cause is described by that cause.
    if (const auto* corpus = dynamic_cast<const CorpusError*>(&error); corpus && corpus->cause())
        analysis = &*corpus->cause();
    if (!analysis) return QString::fromLocal8Bit(error.what());
    const QString words = AnalysisText::errorMessage(*analysis, AnalysisLabels());
    // When the analysis error is the cause rather than the exception itself, the corpus error's
    // own what() text comes first, followed by the cause's words.
    return analysis == &error ? words : QString::fromLocal8Bit(error.what()) + u' ' + words;
}

QString plainBreaks(QString text) {
    // CRLF is replaced first, so it becomes one \n rather than two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace CliText
