/*
 * Tests whether the editor's font draws every character at one advance, judged by measured glyph
 * widths rather than by Qt's fixed-pitch flag. FixtureFont assembles a minimal TrueType file in
 * memory from a map of characters to advances. AddedFont registers that file with QFontDatabase
 * for the life of one test. drawnAdvances measures a sample of narrow and wide characters, so a
 * test can compare the number of distinct widths with what the fixture was built to have. The
 * tests feed these fonts to EditorFont::drawsMonospaced, EditorFont::firstMonospaced and
 * TextEditor, and check that a loaded file keeps equal widths for narrow and wide letters.
 */
#include "shell/ui/texteditor.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

using Advances = QMap<char32_t, int>;

// A TrueType font built in memory, so that no test depends on the fonts of
// the machine: one square glyph per character, each with its advance in
// units of 1/1000 em.
class FixtureFont {
public:
    // Builds nine big-endian tables, then a directory that points at each of them padded to four
    // bytes. QMap keys come out in ascending order, so glyph i+1 belongs to the i-th key, and the
    // cmap deltas below rely on that.
    FixtureFont(const QString& family, const Advances& advances) {
        QList<char32_t> chars = advances.keys();
        const int glyphs = int(chars.size()) + 1; // glyph 0 is .notdef

        QByteArray glyf, loca, hmtx;
        // loca holds one offset per glyph plus an end offset. .notdef gets start 0 and end 0, so
        // its outline is empty.
        put32(loca, 0); // .notdef, empty
        put32(loca, 0);
        // Each hmtx entry is an advance followed by a left side bearing; .notdef advances 500
        // units with bearing 0.
        put16(hmtx, 500);
        put16(hmtx, 0);
        for (char32_t c : chars) {
            const int advance = advances[c];
            // Each glyph is a rectangle from x 50 to advance-50 and from y 0 to 700, which leaves
            // 50 units on each side. For example, advance 600 draws from 50 to 550.
            put16(glyf, 1); // one contour
            for (int v : {50, 0, advance - 50, 700})
                put16(glyf, v);
            put16(glyf, 3);         // last point
            put16(glyf, 0);         // no instructions
            glyf.append(4, '\x01'); // on-curve points, 16-bit deltas
            // Coordinates are deltas from the previous point. For advance 600, the x deltas 50,
            // 500, 0, -500 visit x 50, 550, 550, 50, and the y deltas visit y 0, 0, 700, 700.
            for (int dx : {50, advance - 100, 0, 100 - advance})
                put16(glyf, dx);
            for (int dy : {0, 0, 700, 0})
                put16(glyf, dy);
            // Pads each glyph from 34 to 36 bytes, a multiple of four.
            glyf.append(2, '\0');
            // With long offsets, a glyph's end in glyf is also the start of the next glyph.
            put32(loca, glyf.size());
            put16(hmtx, advance);
            // A left side bearing of 50 equals the glyph's xMin.
            put16(hmtx, 50);
        }

        QByteArray head;
        put32(head, 0x10000);
        put32(head, 0x10000);
        put32(head, 0); // checksum adjustment
        put32(head, 0x5F0F3CF5);
        put16(head, 3); // baseline and left side bearing at 0
        // At 1000 units per em, an advance is in thousandths of an em: 600 draws 7.8 pixels wide
        // at 13 pixels.
        put16(head, 1000);
        head.append(16, '\0'); // created, modified
        // The font bounding box spans 0..2000 by 0..700, which holds the widest fixture glyph of
        // 1200 units. The last three fields set the direction hint, long loca offsets and glyph
        // data format 0.
        for (int v : {0, 0, 2000, 700, 0, 8, 2, 1 /* long offsets */, 0})
            put16(head, v);

        QByteArray hhea;
        put32(hhea, 0x10000);
        // Ascender 800 and descender -200 make a line one em tall, with 2000 as the largest
        // advance and a caret slope of 1 over 0.
        for (int v : {800, -200, 0, 2000, 0, 0, 2000, 1, 0, 0, 0, 0, 0, 0, 0})
            put16(hhea, v);
        // One horizontal metric per glyph, so each glyph's advance is read from its own hmtx
        // entry.
        put16(hhea, glyphs);

        QByteArray maxp;
        put32(maxp, 0x10000);
        // Declares the glyph count and, per glyph, at most four points in one contour, matching
        // the rectangles above.
        for (int v : {glyphs, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0})
            put16(maxp, v);

        // Format 4, a segment per character and the closing one.
        QByteArray cmap;
        const int segments = int(chars.size()) + 1;
        // The cmap header is followed by one encoding record, platform 3 encoding 1, whose
        // subtable starts at byte 12.
        for (int v : {0, 1, 3, 1})
            put16(cmap, v);
        put32(cmap, 12);
        // searchRange, entrySelector and rangeShift come from the largest power of two not above
        // the segment count. With 95 characters there are 96 segments, giving power 64 and log2 6,
        // so searchRange is 128 and rangeShift is 64.
        int power = 1, log2 = 0;
        for (; power * 2 <= segments; ++log2)
            power *= 2;
        // The subtable length is 16 + 8 * segments: a 14-byte header, a 2-byte pad and four arrays
        // of 2 bytes per segment.
        for (int v :
             {4, 16 + 8 * segments, 0, 2 * segments, 2 * power, log2, 2 * (segments - power)})
            put16(cmap, v);
        for (char32_t c : chars)
            put16(cmap, int(c));
        put16(cmap, 0xFFFF);
        put16(cmap, 0);
        for (char32_t c : chars)
            put16(cmap, int(c));
        put16(cmap, 0xFFFF);
        // Each delta maps a key to its glyph: the i-th key c goes to (c + i + 1 - c) mod 65536 = i
        // + 1. For example, the first key, U+0020, gets delta -31.
        for (int i = 0; i < int(chars.size()); ++i)
            put16(cmap, (i + 1 - int(chars[i])) & 0xFFFF);
        // Delta 1 takes the closing segment's 0xFFFF round to glyph 0.
        put16(cmap, 1);
        // All range offsets are zero, so the deltas alone map the characters.
        for (int i = 0; i < segments; ++i)
            put16(cmap, 0);

        QByteArray name;
        // Name IDs 1, 2, 4 and 6 carry family, subfamily, full name and a space-free PostScript
        // name.
        const QList<QString> names{family, QStringLiteral("Regular"), family,
                                   QString(family).remove(u' ')};
        const QList<int> ids{1, 2, 4, 6};
        put16(name, 0);
        put16(name, int(names.size()));
        // String storage starts after the 6-byte header and the 12-byte records.
        put16(name, 6 + 12 * int(names.size()));
        QByteArray strings;
        for (int i = 0; i < names.size(); ++i) {
            const QByteArray text = utf16be(names[i]);
            // Each record gives platform, encoding, language, name ID, byte length and offset into
            // the string storage.
            for (int v : {3, 1, 0x409, ids[i], int(text.size()), int(strings.size())})
                put16(name, v);
            strings += text;
        }
        name += strings;

        QByteArray post;
        put32(post, 0x30000);
        post.append(28, '\0'); // isFixedPitch among them, as Noto Sans Mono has it

        // Tags are listed in ascending order, as a table directory keeps them.
        const QList<std::pair<QByteArray, QByteArray>> tables{
            {"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea}, {"hmtx", hmtx},
            {"loca", loca}, {"maxp", maxp}, {"name", name}, {"post", post}};
        put32(data_, 0x10000);
        // The offset table for nine tables: searchRange 128 is 16 times 8, the largest power of
        // two not above 9; entrySelector is 3; rangeShift is 144 - 128 = 16.
        for (int v : {int(tables.size()), 128, 3, 16 * int(tables.size()) - 128})
            put16(data_, v);
        // Table data begins after the 12-byte header and 16 bytes per directory entry: 12 + 144 =
        // 156.
        int offset = 12 + 16 * int(tables.size());
        QByteArray body;
        for (const auto& [tag, table] : tables) {
            data_ += tag;
            put32(data_, checksum(table));
            put32(data_, offset);
            put32(data_, int(table.size()));
            QByteArray padded = table;
            // Padding keeps each table's start a multiple of four, while the directory records the
            // unpadded length.
            padded.append((4 - padded.size() % 4) % 4, '\0');
            body += padded;
            offset += int(padded.size());
        }
        data_ += body;
    }

    const QByteArray& data() const { return data_; }

private:
    // Writes the low 16 bits high byte first, so negative values land as two's complement, e.g.
    // -200 becomes FF 38.
    static void put16(QByteArray& out, int v) {
        out.append(char((v >> 8) & 0xFF));
        out.append(char(v & 0xFF));
    }
    static void put32(QByteArray& out, qint64 v) {
        put16(out, int(v >> 16));
        put16(out, int(v & 0xFFFF));
    }
    // Writes each UTF-16 code unit high byte first, as the platform 3 name records above declare.
    static QByteArray utf16be(const QString& s) {
        QByteArray out;
        for (QChar c : s)
            put16(out, c.unicode());
        return out;
    }
    // Adds the table's 32-bit big-endian words with unsigned wraparound. The zero padding goes
    // onto the by-value copy, not onto the caller's table.
    static quint32 checksum(QByteArray table) {
        table.append((4 - table.size() % 4) % 4, '\0');
        quint32 sum = 0;
        for (qsizetype i = 0; i < table.size(); i += 4)
            sum += qFromBigEndian<quint32>(table.constData() + i);
        return sum;
    }

    QByteArray data_;
};

// Printable ASCII at `advance`, with the exceptions given.
Advances ascii(int advance, const Advances& exceptions = {}) {
    // Covers U+0020 through U+007E, 95 characters, each taking its exception's advance when one is
    // given.
    Advances advances;
    for (char32_t c = 0x20; c < 0x7F; ++c)
        advances[c] = exceptions.value(c, advance);
    return advances;
}

// Monospaced, but with a glyph of double width, which makes fontconfig, and
// so Qt, call it proportional.
Advances dualWidth() {
    Advances advances = ascii(600);
    advances[U'\u4E00'] = 1200;
    return advances;
}

Advances proportional() {
    // Gives the sampled characters the advances 250, 600, 900 and 950, so drawnAdvances finds four
    // widths.
    return ascii(600, {{U'i', 250}, {U'l', 250}, {U'.', 250}, {U'W', 950}, {U'M', 900}});
}

// The distinct advances of narrow and wide characters as drawn.
QSet<qreal> drawnAdvances(const QFont& font) {
    // A set of one element means every sampled character draws at one advance. The sample never
    // includes U+4E00, so dualWidth fonts still measure as one width.
    const QFontMetricsF metrics(font);
    QSet<qreal> advances;
    for (QChar c : QStringLiteral("ilWM0 ."))
        advances.insert(metrics.horizontalAdvance(c));
    return advances;
}

// A pixel size makes the drawn size independent of the screen's DPI.
QFont sized(const QString& family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

// Registers a fixture font for the life of the object.
class AddedFont {
public:
    // The id is -1 when Qt rejects the data; the destructor then removes nothing.
    AddedFont(const QString& family, const Advances& advances)
        : id_(QFontDatabase::addApplicationFontFromData(FixtureFont(family, advances).data())) {}
    ~AddedFont() {
        if (id_ >= 0) QFontDatabase::removeApplicationFont(id_);
    }
    // Copying is deleted so that only one object ever removes the registered font.
    AddedFont(const AddedFont&) = delete;
    AddedFont& operator=(const AddedFont&) = delete;
    bool isValid() const { return id_ >= 0; }

private:
    int id_;
};

} // namespace

class TestEditorFont : public QObject {
    Q_OBJECT

private slots:
    void drawsMonospaced_data();
    void drawsMonospaced();
    void firstMonospaced_data();
    void firstMonospaced();
    void editorFonts_data();
    void editorFonts();
    void courierNewAsFound_data();
    void courierNewAsFound();
    void loadedTextKeepsTheFixedFont_data();
    void loadedTextKeepsTheFixedFont();
};

void TestEditorFont::drawsMonospaced_data() {
    QTest::addColumn<Advances>("advances");
    QTest::addColumn<bool>("monospaced");
    QTest::newRow("equal advances") << ascii(600) << true;
    QTest::newRow("equal advances, one wide glyph") << dualWidth() << true;
    QTest::newRow("proportional") << proportional() << false;
}

// At three sizes, checks that the fixture is the family actually resolved, that measurement
// matches the row, and that EditorFont::drawsMonospaced agrees. The dual-width row expects true
// even though Qt's fixed-pitch flag is false.
void TestEditorFont::drawsMonospaced() {
    QFETCH(Advances, advances);
    QFETCH(bool, monospaced);
    const AddedFont added(QStringLiteral("Lexo Fixture"), advances);
    QVERIFY(added.isValid());
    for (int pixels : {11, 13, 40}) {
        const QFont font = sized(QStringLiteral("Lexo Fixture"), pixels);
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("Lexo Fixture"));
        QCOMPARE(drawnAdvances(font).size() == 1, monospaced);
        QCOMPARE(EditorFont::drawsMonospaced(font), monospaced);
    }
}

void TestEditorFont::firstMonospaced_data() {
    QTest::addColumn<QStringList>("families");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("proportional first")
        << QStringList{"Lexo Proportional", "Lexo Dual"} << "Lexo Dual";
    QTest::newRow("monospaced first")
        << QStringList{"Lexo Dual", "Lexo Proportional"} << "Lexo Dual";
    QTest::newRow("none monospaced") << QStringList{"Lexo Proportional"} << "Lexo Proportional";
}

// firstMonospaced must pass over a proportional font listed first, and returns the lone candidate
// when it is proportional.
void TestEditorFont::firstMonospaced() {
    QFETCH(QStringList, families);
    QFETCH(QString, chosen);
    const AddedFont proportionalFont(QStringLiteral("Lexo Proportional"), proportional());
    const AddedFont dualFont(QStringLiteral("Lexo Dual"), dualWidth());
    QVERIFY(proportionalFont.isValid() && dualFont.isValid());
    // Qt's flag is what misled the editor before.
    QVERIFY(!QFontInfo(sized(QStringLiteral("Lexo Dual"), 13)).fixedPitch());

    QList<QFont> candidates;
    for (const QString& family : families)
        candidates.append(sized(family, 13));
    QCOMPARE(EditorFont::firstMonospaced(candidates).family(), chosen);
}

void TestEditorFont::editorFonts_data() {
    QTest::addColumn<int>("pixels");
    QTest::newRow("text") << 13;
    QTest::newRow("gutter") << 11;
}

// Whatever the machine has installed.
void TestEditorFont::editorFonts() {
    // No fixture is registered, so forEditor chooses among installed fonts at the text and gutter
    // sizes.
    QFETCH(int, pixels);
    const QWidget widget;
    const QFont font = EditorFont::forEditor(pixels, widget.logicalDpiY());
    QCOMPARE(QFontInfo(font).pixelSize(), pixels);
    QCOMPARE(drawnAdvances(font).size(), 1);

    // Only the text row builds a TextEditor, whose own font is expected at 13 pixels.
    if (pixels == 13) {
        const TextEditor editor;
        QCOMPARE(QFontInfo(editor.font()).pixelSize(), 13);
        QCOMPARE(drawnAdvances(editor.font()).size(), 1);
        // The editor draws by the name alone, without the style hint that
        // found a fixed font: the name must be one the machine has.
        char name[256] = {};
        // SCI_STYLEGETFONT copies style 0's font name into the zeroed buffer.
        editor.SendScintilla(QsciScintilla::SCI_STYLEGETFONT, 0UL, name);
        QVERIFY2(QFontDatabase::hasFamily(QString::fromUtf8(name)), name);
    }
}

void TestEditorFont::courierNewAsFound_data() {
    QTest::addColumn<Advances>("advances");
    QTest::addColumn<bool>("kept");
    QTest::newRow("monospaced, though Qt says not") << dualWidth() << true;
    QTest::newRow("proportional") << proportional() << false;
}

// "Courier New" stands for whatever it resolves to: kept when it draws
// monospaced, else replaced.
void TestEditorFont::courierNewAsFound() {
    QFETCH(Advances, advances);
    QFETCH(bool, kept);
    const AddedFont added(QStringLiteral("Courier New"), advances);
    QVERIFY(added.isValid());
    const QFont courier = sized(QStringLiteral("Courier New"), 13);
    // Skips unless the resolved Courier New behaves like the row's fixture: not flagged fixed
    // pitch, and measuring monospaced exactly when kept is true.
    if (QFontInfo(courier).fixedPitch() || (drawnAdvances(courier).size() == 1) != kept)
        QSKIP("this machine's own Courier New is found before the fixture");

    const TextEditor editor;
    // The editor keeps Courier New only in the dual-width row; either way its font must measure
    // monospaced at 13 pixels.
    QCOMPARE(QFontInfo(editor.font()).family() == QStringLiteral("Courier New"), kept);
    QCOMPARE(drawnAdvances(editor.font()).size(), 1);
    QCOMPARE(QFontInfo(editor.font()).pixelSize(), 13);
}

void TestEditorFont::loadedTextKeepsTheFixedFont_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CR LF lines") << QByteArray("ab\r\nc iiii WWWW\r\n");
    QTest::newRow("LF lines") << QByteArray("ab\nc iiii WWWW\n");
    QTest::newRow("one line") << QByteArray("c iiii WWWW");
}

// As the editor draws the text of a loaded file, narrow and wide letters
// advance alike.
void TestEditorFont::loadedTextKeepsTheFixedFont() {
    // Each row mixes narrow i and wide W under one line ending. Widths are compared before and
    // after the window is first exposed, so a font that changes on showing also fails.
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("text.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    TextEditor editor;
    FileError error;
    QVERIFY(editor.loadFile(path, {}, &error));
    const auto width = [&editor](const char* text) {
        // Measures the text in style 0, the editor's default style.
        return editor.SendScintilla(QsciScintilla::SCI_TEXTWIDTH, 0UL, text);
    };
    QCOMPARE(width("iiii"), width("WWWW"));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QCOMPARE(width("iiii"), width("WWWW"));
}

QTEST_MAIN(TestEditorFont)
#include "tst_editorfont.moc"
