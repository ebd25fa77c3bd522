#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

// The files of a corpus, in corpus order: the paths in the order given, each
// folder replaced in place by its text and PDF files (".txt" and ".pdf" in
// any letter case, at any depth) in byte order of their paths, as
// `LC_ALL=C sort` orders them. Links to folders inside a folder are not
// followed, so that a loop of links cannot make the list endless; a path
// named directly is taken whatever it is, and a path named twice counts
// twice.
namespace CorpusFiles {

// The expanded list. A folder that cannot be listed is named in `errors`
// and left out; a file that is missing is kept, to be reported when it is
// read.
QStringList expand(const QStringList& paths, QStringList* errors);

// Whether a file found in a folder belongs to the corpus.
bool isCorpusFile(const QString& name);

// How the names of a list file are separated.
enum class ListSeparator {
    Line, // one a line ("\n", or "\r\n" as Windows writes it)
    Nul,  // each ended by a NUL byte, as `find -print0` writes them
};

// The paths of a list file; empty names are skipped. A name is kept as its
// bytes (see FileName). A line that holds a NUL byte, or a name longer than
// PATH_MAX, stops the read: it would name another file than meant, and an
// endless line (/dev/zero) would take all memory. False with the reason.
bool readList(std::FILE* stream, ListSeparator separator, QStringList* paths, QString* error);
bool readList(const QString& path, ListSeparator separator, QStringList* paths,
              QString* error);

} // namespace CorpusFiles
