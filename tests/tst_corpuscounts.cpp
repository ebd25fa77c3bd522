#include "analysis/corpus/corpuscounts.h"
#include "analysis/engine/listcollator.h"
#include "analysis/engine/textlines.h"
#include "analysis/engine/wordcharacterpresets.h"

#include <QTest>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// One entry of a stream, owning its text.
struct Item {
    std::string key, text;
    std::uint64_t count, files;
    bool operator==(const Item&) const = default;
};

struct Stream {
    CorpusTotals totals;
    std::vector<CorpusFile> files;
    std::vector<std::vector<Item>> sections;
    bool operator==(const Stream&) const = default;
};

char* toString(const Stream& stream) {
    QString out = QStringLiteral("files %1\n").arg(stream.totals.files);
    for (const CorpusFile& file : stream.files)
        out += QStringLiteral("file %1 read %2 size %3 words %4 unique %5 lines %6\n")
                   .arg(QString::fromStdString(file.path))
                   .arg(file.read)
                   .arg(file.fileSize)
                   .arg(file.totalWords)
                   .arg(file.uniqueWords)
                   .arg(file.lines);
    for (std::size_t s = 0; s < stream.sections.size(); ++s)
        for (const Item& item : stream.sections[s])
            out += QStringLiteral("%1: %2 count %3 files %4\n")
                       .arg(s)
                       .arg(QString::fromStdString(item.text))
                       .arg(item.count)
                       .arg(item.files);
    return qstrdup(out.toUtf8().constData());
}

// A file's text, and whether its lines end with a break; a null text is a
// file that could not be read.
struct File {
    QByteArray text;
    bool trailingBreak;
};

// Counts the files with batches of at most `batchBytes` (0: none), the
// words of files from `cutWordsBytes` on cut from the phrase words, and
// reads the counts back in table order.
Stream count(const QList<File>& files, std::size_t batchBytes,
             std::size_t cutWordsBytes = CorpusCounts::DefaultCutWordsBytes) {
    const std::unique_ptr<ListCollator> collator = ListCollator::forIcuLocale("en_US");
    const QString wordCharacters = WordCharacterPresets::wordCharacters(
        WordCharacterPresets::lines(WordCharacterPresets::English));
    CorpusCounts counts(CorpusSettings::of(*collator, wordCharacters, "pdfium"));
    counts.setBatchBytes(batchBytes);
    counts.setCutWordsBytes(cutWordsBytes);
    int number = 0;
    for (const File& file : files) {
        const std::string path = "file " + std::to_string(++number);
        if (file.text.isNull()) {
            counts.addUnread(path, "cannot be read");
            continue;
        }
        TextLines lines;
        lines.adoptUtf8Text(file.text.toStdString());
        lines.setTrailingBreak(file.trailingBreak);
        counts.addText(lines, path);
    }
    const std::unique_ptr<CorpusSource> source = counts.takeSorted();
    Stream stream;
    stream.totals = source->header().totals;
    stream.files = source->header().files;
    for (int s = 0; s < CorpusSections; ++s) {
        source->beginSection(CorpusSection(s));
        std::vector<Item>& items = stream.sections.emplace_back();
        CorpusEntry e;
        while (source->next(e))
            items.push_back(Item{std::string(e.key), std::string(e.text), e.count, e.files});
    }
    return stream;
}

// Words enough to make a file past the size that batches take.
QByteArray longText() {
    QByteArray text;
    for (int i = 0; text.size() <= qsizetype(CorpusCounts::BatchFileBytes); ++i)
        text += "word" + QByteArray::number(i % 5000) + (i % 12 == 11 ? " the Lord\n" : " ");
    return text;
}

} // namespace

Q_DECLARE_METATYPE(QList<File>)

class TstCorpusCounts : public QObject {
    Q_OBJECT

private slots:
    void batchesCountAsFilesOneByOne_data();
    void batchesCountAsFilesOneByOne();
};

void TstCorpusCounts::batchesCountAsFilesOneByOne_data() {
    QTest::addColumn<QList<File>>("files");
    QTest::newRow("case variants across files")
        << QList<File>{{"The Lord said\nthe lord said\n", true},
                       {"THE LORD SAID unto", true},
                       {"said unto the LORD", true}};
    QTest::newRow("no phrase across two files")
        << QList<File>{{"a b", true}, {"c d", true}, {"b c\nb c", true}, {"a b c d", true}};
    QTest::newRow("empty files, blank lines, no last break")
        << QList<File>{{"", true},          {"\n\n", false}, {"one two\n", false},
                       {"one two\n", true}, {"", false},     {"two one\n\n", false}};
    QTest::newRow("characters beyond the BMP and accents")
        << QList<File>{{"\xF0\x9D\x94\xB8 b \xF0\x9D\x94\xB8 b\n", true},
                       {"\xC3\xA9 \xC3\x89 e \xC3\xA9 e\n", true},
                       {"b \xF0\x9D\x94\xB8 b", true}};
    // A no-break space collates as the space between words: "a\u00A0b c"
    // and "a b\u00A0c" are one phrase.
    QTest::newRow("space-like characters") << QList<File>{{"a\xC2\xA0"
                                                           "b c\nx y\n",
                                                           true},
                                                          {"a b\xC2\xA0"
                                                           "c\na b c\n",
                                                           true},
                                                          {"x y a b c", true}};
    QTest::newRow("a long file between short ones") << QList<File>{{"the Lord said\n", true},
                                                                   {longText(), true},
                                                                   {"said the Lord", true},
                                                                   {longText(), false}};
    QTest::newRow("files that cannot be read")
        << QList<File>{{QByteArray(), true}, {"a b a\n", true}, {QByteArray(), true},
                       {longText(), true},   {"c", true},       {QByteArray(), true}};
}

// However short files are gathered into batches, and whether a file's
// words are scanned or cut from its phrase words, the counts are those of
// each file counted alone: files, first forms and first places included.
void TstCorpusCounts::batchesCountAsFilesOneByOne() {
    QFETCH(QList<File>, files);
    const Stream oneByOne = count(files, 0, SIZE_MAX);
    const auto unread = std::count_if(files.begin(), files.end(),
                                      [](const File& file) { return file.text.isNull(); });
    QCOMPARE(oneByOne.totals.files, std::uint64_t(files.size() - unread));
    // Every file is listed in its place, with its own figures, which add up
    // to the totals.
    QCOMPARE(oneByOne.files.size(), std::size_t(files.size()));
    std::uint64_t size = 0, words = 0, lines = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const CorpusFile& file = oneByOne.files[std::size_t(i)];
        QCOMPARE(file.path, "file " + std::to_string(i + 1));
        QCOMPARE(file.read, !files[i].text.isNull());
        size += file.fileSize;
        words += file.totalWords;
        lines += file.lines;
    }
    QCOMPARE(size, oneByOne.totals.fileSize);
    QCOMPARE(words, oneByOne.totals.counts[int(CorpusSection::Words)]);
    QCOMPARE(lines, oneByOne.totals.counts[int(CorpusSection::Lines)]);
    QCOMPARE(count(files, 0, 0), oneByOne);
    QCOMPARE(count(files, std::size_t(8) << 20), oneByOne);
    QCOMPARE(count(files, 1), oneByOne);
    QCOMPARE(count(files, 24), oneByOne);
}

QTEST_MAIN(TstCorpusCounts)
#include "tst_corpuscounts.moc"
