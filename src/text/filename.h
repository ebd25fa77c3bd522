#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

class QFile;

// File names as the system keeps them: bytes, most often UTF-8 but not
// always. A name is carried in a QString without loss: its UTF-8 decoded,
// and every byte that is not part of valid UTF-8 kept as a lone low
// surrogate U+DC80 + byte (what Python calls "surrogateescape"). Qt's own
// encodeName() would turn such bytes into U+FFFD and lose the file.
namespace FileName {

QString fromBytes(QByteArrayView bytes);
QByteArray toBytes(QStringView name);

// Whether `name` holds bytes that are not UTF-8.
bool hasRawBytes(QStringView name);

// The byte a lone U+DC80..U+DCFF at `at` stands for, or -1 where `at` holds
// a character (a surrogate of a pair included).
int rawByteAt(QStringView name, qsizetype at);

// Opens the file for reading by its bytes; false with the system's reason.
bool openForReading(QFile& file, const QString& name, QString* reason);

// The size of the file of that name, links followed; -1 when there is none
// or it is a folder.
qint64 fileSize(const QString& name);

} // namespace FileName
