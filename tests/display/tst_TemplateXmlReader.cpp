/*
 * Checks that box templates in XML are read into a ScreenLayout and written back as text without
 * loss, and that unusable ones are refused, logged and leave the grid already loaded alone. Most
 * cases take one good template, change a piece of it with Changed and pass it to
 * LoadTemplateFromMemory, or write it to the templates folder and call LoadTemplate.
 * ComposeTemplateText then turns the grid and its width back into text, which is compared with the
 * input or loaded again. Before each test init makes a new program folder with a templates folder
 * in it, on which the file-based loads depend.
 */
#include "ChartBox.h"
#include "ColumnBox.h"
#include "DisplayValues.h"
#include "FieldBox.h"
#include "FifoWatchdog.h"
#include "LogCapture.h"
#include "PackFixture.h"
#include "ProgramPaths.h"
#include "ScreenLayout.h"
#include "TemplateWriter.h"
#include "TemplateXmlReader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QTest>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Blue sits in the high byte of a ColorRef.
constexpr ColorRef blue = 0xFF0000;

// One strip of one field box; each malformed case changes one piece of it.
const QByteArray goodTemplate = "<QETemplate>\n<template strips=\"1\" drivethruwidth=\"20\" direction=\"rowwise\">\n"
                                "<bounding_box id=\"1\" boxes=\"1\">\n"
                                "<box width=\"50\" height=\"40\" orientation=\"none\" box_type=\"fieldBox\">\n"
                                "<event>Ev1</event>\n<information>TIME</information>\n<side>A</side>\n</box>\n"
                                "</bounding_box>\n</template>\n</QETemplate>";

// Replaces each place where the old text occurs, so the search text has to be long enough to hit
// just the piece meant: a bare "1" would change strips, id and boxes together. Text that is not
// found aborts the run, since the case would otherwise test the unchanged template. Calls to
// replace chained after it have no such check.
QByteArray Changed(const QByteArray& from, const QByteArray& to)
{
    QByteArray text = goodTemplate;
    if (!text.contains(from))
        qFatal("fixture text not found: %s", from.constData());
    return text.replace(from, to);
}

QByteArray FixtureBytes(const QString& path)
{
    QFile file(path);
    // Aborts instead of returning nothing, because an empty array would look like a valid but
    // empty test input.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(path));
    return file.readAll();
}

// Keeps the process's C locale for the length of one test and puts it back.
class CLocaleGuard {
public:
    // A null locale asks for the current one without changing it. The answer is copied into a
    // string because a later setlocale may overwrite the C library's buffer.
    CLocaleGuard()
        : saved(std::setlocale(LC_ALL, nullptr))
    {
    }
    ~CLocaleGuard() { std::setlocale(LC_ALL, saved.c_str()); }

private:
    std::string saved;
};

// Switches the C library to a French locale, building one in a folder of its own where the
// system has none installed. False when neither works.
bool UseFrenchCLocale(QTemporaryDir& folder)
{
    // Success here has already switched the process over, so there is nothing more to do.
    if (std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        return true;
    const QString target = folder.filePath(QStringLiteral("fr_FR.UTF-8"));
    // The result of localedef is not looked at. If the program is missing or fails, the setlocale
    // below fails too and the caller skips the test.
    QProcess::execute(QStringLiteral("localedef"),
        {QStringLiteral("-i"), QStringLiteral("fr_FR"), QStringLiteral("-f"), QStringLiteral("UTF-8"), target});
    // The C library looks in LOCPATH for locales. It is set just for the one call, so that later
    // lookups search the system's folders again.
    qputenv("LOCPATH", folder.path().toLocal8Bit());
    const bool ok = std::setlocale(LC_ALL, "fr_FR.UTF-8") != nullptr;
    qunsetenv("LOCPATH");
    return ok;
}

} // namespace

// Qt Test calls init and cleanup around each test function and each of its data rows, so files
// written by one row are not there for the next.
class tst_TemplateXmlReader : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roundTrip_data();
    void roundTrip();
    void rewriteIsStable_data();
    void rewriteIsStable();
    void encodings_data();
    void encodings();
    void shippedTemplates_data();
    void shippedTemplates();
    void malformed_data();
    void malformed();
    void failureIsLogged_data();
    void failureIsLogged();
    void fifoIsRefused();
    void writtenTemplateLoadsAgain();
    void templateName_data();
    void templateName();
    void driveThruWidth_data();
    void driveThruWidth();
    void layoutsKeepTheirOwnWidths();
    void boxMapping_data();
    void boxMapping();
    void direction_data();
    void direction();
    void structure_data();
    void structure();
    void writerPassesOverEmptySlots();

private:
    // Writes a file into the templates folder of the test's program folder.
    void WriteTemplate(const QString& name, const QByteArray& bytes);

    // Held by pointer so that it can be made and destroyed between tests. Its folder stands in for
    // the program's own, under which the templates are looked for.
    std::unique_ptr<PackFixture> packs;
};

void tst_TemplateXmlReader::init()
{
    packs = std::make_unique<PackFixture>();
    // WriteTemplate opens files but makes no folders, so this one has to exist first.
    QDir(packs->dir.path()).mkdir(QStringLiteral("templates"));
}

void tst_TemplateXmlReader::cleanup()
{
    packs.reset();
}

// Replaces a file of the same name. A check that fails in here ends only this helper: the calling
// test is marked as failed but runs on.
void tst_TemplateXmlReader::WriteTemplate(const QString& name, const QByteArray& bytes)
{
    QFile file(ProgramPaths::TemplatesFolder() + u'/' + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

void tst_TemplateXmlReader::roundTrip_data()
{
    QTest::addColumn<bool>("french");
    QTest::newRow("C locale") << false;
    QTest::newRow("French locale") << true;
}

// Writes boxes labelled in French, loads the text under English and writes it again. Both texts
// must match, so what is stored cannot depend on the language in force. The French C locale row
// adds that numbers keep their decimal point.
void tst_TemplateXmlReader::roundTrip()
{
    QFETCH(bool, french);
    // Made before any switch, so the locale is put back also when the test ends early through a
    // skip or a failed check.
    const CLocaleGuard guard;
    QTemporaryDir localeFolder;
    if (french) {
        if (!UseFrenchCLocale(localeFolder))
            QSKIP("no French locale can be made on this system");
        // The locale is really in force: the C library writes a decimal comma.
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%f", 1.5);
        QCOMPARE(QByteArray(buffer), QByteArray("1,500000"));
    }

    // The event page's boxes hold the labels of the current language.
    QVERIFY(packs->UseFrench());
    // Holds the characters XML needs escaped and one letter outside ASCII.
    const QString oddSide = QStringLiteral("A&<>\"\u00d1");
    BoxGrid::Strips strips(2);
    // Thirds such as 33.333332 have no exact decimal form, so they show whether enough digits are
    // written for the second text to equal the first.
    auto first = std::make_unique<FieldBox>(
        0.0f, 0.0f, 33.333332f, 50.0f, false, false, CaptionPosition::Bottom, BoxOrientation::None);
    first->SetEvent(QStringLiteral("Window"));
    first->SetInformation(QStringLiteral("TEMPS"));
    first->SetSide(oddSide);
    auto chart = std::make_unique<ChartBox>(
        0.0f, 0.0f, 66.666664f, 50.0f, QStringLiteral("bar"), BoxOrientation::Right, 1, true, CaptionPosition::Bottom);
    chart->SetEvent(QStringLiteral("Window"));
    chart->SetInformation(QStringLiteral("MOYENNE"));
    chart->SetSide(QStringLiteral("B"));
    // Made with 3 rows, but the loaded one is expected to have 4: the row count comes from the
    // load call, not from the file. The same holds for the chart, made with 1 label and loaded
    // with 12.
    auto column = std::make_unique<ColumnBox>(50.0f, 50.0f, 3, BoxOrientation::None);
    column->SetEvent(QStringLiteral("TOUS"));
    column->SetSide(QStringLiteral("B"));
    auto counter = std::make_unique<FieldBox>(
        0.0f, 0.0f, 50.0f, 25.0f, false, false, CaptionPosition::Bottom, BoxOrientation::Bottom);
    counter->SetEvent(QStringLiteral("VOITURES EN FILE"));
    // An apostrophe and a tab, both of which have to come back unchanged.
    counter->SetSide(QStringLiteral("A'\tB"));
    strips[0].push_back(std::move(first));
    strips[0].push_back(std::move(chart));
    strips[1].push_back(std::move(column));
    strips[1].push_back(std::move(counter));
    BoxGrid grid;
    grid.SetBoxes(std::move(strips), GridFlow::Rowwise);

    const QByteArray written = ComposeTemplateText(grid, 15).toUtf8();
    // Compared byte by byte with a stored file, so any change to the written form shows here, even
    // one the reader would accept.
    QCOMPARE(written, FixtureBytes(QStringLiteral(ZAVORA_FIXTURES "/templates/written.xml")));

    // Has to come before the load, as the loaded labels are expected in the language in force
    // then: TEMPS turns into TIME and TOUS into ALL.
    packs->UseEnglish();
    WriteTemplate(QStringLiteral("written.xml"), written);
    ScreenLayout layout;
    QVERIFY(LoadTemplate(2, layout, QStringLiteral("written.xml"), false, 4, 12));
    QCOMPARE(layout.driveThruWidth, 15);
    QVERIFY(layout.grid);
    QCOMPARE(layout.grid->flow, GridFlow::Rowwise);
    QCOMPARE(layout.grid->strips.size(), size_t(2));
    const auto& s = layout.grid->strips;
    QCOMPARE(s[0].size(), size_t(2));
    QCOMPARE(s[1].size(), size_t(2));

    // The entries hold references to boxes owned by the layout, which must outlive the table.
    const struct {
        const Box& box;
        BoxKind kind;
        float width;
        float height;
        BoxOrientation orientation;
        QString event;
        QString information;
        QString side;
        QString chartType;
    } expected[] = {
        {*s[0][0], BoxKind::Field, 33.333332f, 50, BoxOrientation::None, "Window", "TIME", oddSide, ""},
        {*s[0][1], BoxKind::Chart, 66.666664f, 50, BoxOrientation::Right, "Window", "AVERAGE", "B", "bar"},
        {*s[1][0], BoxKind::Column, 50, 50, BoxOrientation::None, "ALL", "", "B", ""},
        {*s[1][1], BoxKind::Field, 50, 25, BoxOrientation::Bottom, "CARS IN LANE", "", "A'\tB", ""},
    };
    for (const auto& e : expected) {
        QCOMPARE(e.box.kind, e.kind);
        QCOMPARE(e.box.templateWidth, e.width);
        QCOMPARE(e.box.templateHeight, e.height);
        QCOMPARE(e.box.orientation, e.orientation);
        QCOMPARE(e.box.event, e.event);
        QCOMPARE(e.box.information, e.information);
        QCOMPARE(e.box.side, e.side);
        QCOMPARE(e.box.chartType, e.chartType);
    }
    QCOMPARE(static_cast<const ColumnBox&>(*s[1][0]).rows.size(), size_t(4));
    QCOMPARE(static_cast<const ChartBox&>(*s[0][1]).labelCount, 12);

    // Written again, the text is the same.
    QCOMPARE(ComposeTemplateText(*layout.grid, layout.driveThruWidth).toUtf8(), written);
}

void tst_TemplateXmlReader::rewriteIsStable_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("side");

    // The templates shipped with the program and the demo go through the same cycle as the odd
    // inputs below.
    for (const char* name : {"one-lane.xml", "one-lane-charts.xml", "two-lanes.xml", "two-lanes-charts.xml"})
        QTest::newRow(name) << FixtureBytes(QStringLiteral(ZAVORA_TEMPLATES "/") + QLatin1String(name))
                            << QStringLiteral("Side1");
    QTest::newRow("demo") << FixtureBytes(QStringLiteral(ZAVORA_RESOURCES "/demo/demo-lanes.xml"))
                          << QStringLiteral("Side1");
    // The fuzz run's find: a side of a blank and a tab once came back as one blank, then as nothing.
    QTest::newRow("fuzz: side of a blank and a tab")
        << FixtureBytes(QStringLiteral(ZAVORA_FIXTURES "/fuzz/template/side-blank-tab.xml")) << QStringLiteral(" \t");
    QTest::newRow("fuzz: byte-order marks inside a text")
        << FixtureBytes(QStringLiteral(ZAVORA_FIXTURES "/fuzz/template/bom-inside-text.xml"))
        << QStringLiteral("Side1");
    QTest::newRow("padded side") << Changed("<side>A</side>", "<side>  A\t</side>") << QStringLiteral("  A\t");
    // A carriage return written as a reference is kept as it is, as XML joins up raw line breaks
    // only. The raw CR LF row is its counterpart.
    QTest::newRow("line breaks as references")
        << Changed("<side>A</side>", "<side>&#13;&#10;A&#13;</side>") << QStringLiteral("\r\nA\r");
    // A raw line break in text is read as XML reads it, a single LF.
    QTest::newRow("raw CR LF") << Changed("<side>A</side>", "<side>\r\nA\r</side>") << QStringLiteral("\nA\n");
    // A lone blank is the side's whole text here, so it must not be dropped as mere layout between
    // tags.
    QTest::newRow("blank side in CDATA") << Changed("<side>A</side>", "<side><![CDATA[ ]]></side>")
                                         << QStringLiteral(" ");
    // The reader accepts both characters, one as a reference and one raw, though XML 1.0 allows
    // neither. The written text cannot carry them and still pass the strict parser.
    QTest::newRow("forbidden control character")
        << Changed("<side>A</side>", "<side>&#1;A\x02</side>") << (QChar(1) + QStringLiteral("A\x02"));
    QTest::newRow("tab in an attribute") << Changed(
        "box_type=\"fieldBox\"", "box_type=\"chartBox\" chart_type=\"&#9;bar\"")
                                         << QStringLiteral("A");
    // The decimal reference 65 gives A and hexadecimal 42 gives B. The leading zeros of the last
    // one change nothing: 67 is C.
    QTest::newRow("every kind of reference") << Changed("<side>A</side>",
        "<side>&#65;&#x42;&lt;&gt;&amp;&quot;&apos;&#x1F600;&#0000067;</side>")
                                             << QStringLiteral("AB<>&\"'\U0001F600C");
    // The width reads as 5 followed by the character 0x30, a zero, so it is 50. The id has no use
    // in the result but its references still have to parse.
    QTest::newRow("references in an attribute")
        << Changed("width=\"50\"", "width=\"5&#x30;\" id=\"&lt;&#1;&gt;\"") << QStringLiteral("A");
    // Inside a comment or CDATA an ampersand starts no reference, so text that is refused
    // elsewhere is legal here and the CDATA part is kept letter for letter.
    QTest::newRow("what looks like references in CDATA and comments")
        << Changed("<side>A</side>", "<side><!-- &#0; &foo; --><![CDATA[&#0;&foo;&]]></side>")
        << QStringLiteral("&#0;&foo;&");
    // Declaring an entity is allowed. Using it is what gets a template refused, as a row of
    // malformed_data shows.
    QTest::newRow("a DTD that no reference uses")
        << "<!DOCTYPE QETemplate [<!ENTITY s \"x\">]>\n" + Changed("<side>A</side>", "<side>A</side>")
        << QStringLiteral("A");
}

// Read, write, read, write: both texts written are the same, and the first read keeps the side's
// text as the file holds it.
void tst_TemplateXmlReader::rewriteIsStable()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, side);

    // In a preview the boxes become field boxes, and the text they give has to be just as stable.
    for (const bool preview : {false, true}) {
        ScreenLayout first;
        QVERIFY(LoadTemplateFromMemory(1, first, text, preview, 3, 5));
        // The side is held against the expected text on the first read only. Later texts are
        // compared with each other, because forbidden characters do not survive writing.
        QCOMPARE(first.grid->strips[0][0]->side, side);
        const QByteArray written = ComposeTemplateText(*first.grid, first.driveThruWidth).toUtf8();
        ScreenLayout second;
        QVERIFY(LoadTemplateFromMemory(1, second, written, preview, 3, 5));
        QCOMPARE(ComposeTemplateText(*second.grid, second.driveThruWidth).toUtf8(), written);
        // The written text is well-formed XML 1.0 to a strict parser, which reads the first side
        // as ours does.
        QXmlStreamReader strict(written);
        // Optional, so that a missing side element can be told from an empty one. Only the first
        // side is kept, to match the box at 0, 0.
        std::optional<QString> strictSide;
        while (!strict.atEnd()) {
            if (strict.readNext() == QXmlStreamReader::StartElement && strict.name() == u"side" && !strictSide)
                strictSide = strict.readElementText();
        }
        // Checked after the loop because atEnd also turns true when the parser stops on an error.
        QVERIFY2(!strict.hasError(), qPrintable(strict.errorString()));
        QVERIFY(strictSide);
        QCOMPARE(*strictSide, second.grid->strips[0][0]->side);
    }
}

void tst_TemplateXmlReader::encodings_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("side");

    // The side names are the test: a decoded file gives the letters, a refused one no grid.
    const auto declared = [](const char* encoding, const QByteArray& side) {
        // Puts an XML declaration naming the encoding before the template. The side is passed as
        // raw bytes, so a row can pair a declaration with bytes that do or do not fit it.
        return QByteArray("<?xml version=\"1.0\" encoding=\"") + encoding + "\" ?>\r\n"
            + Changed("<side>A</side>", "<side>" + side + "</side>");
    };
    const auto wide = [](const QString& text, QStringConverter::Encoding encoding, bool mark) {
        // The flag decides whether the encoder puts a byte-order mark in front. Without one,
        // nothing but the declaration hints at the encoding.
        QStringEncoder encoder(encoding, mark ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
        return QByteArray(encoder.encode(text));
    };
    const QString utf16Text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>")
        + QString::fromUtf8(Changed("<side>A</side>", "<side>C\xC3\xB4t\xC3\xA9</side>"));
    // An empty side marks a row as one that must be refused.
    const QString none;

    QTest::newRow("UTF-8 without a byte-order mark")
        << Changed("<side>A</side>", "<side>C\xC3\xB4t\xC3\xA9</side>") << QStringLiteral("C\u00f4t\u00e9");
    QTest::newRow("UTF-8 with a byte-order mark")
        << "\xEF\xBB\xBF" + Changed("<side>A</side>", "<side>C\xC3\xB4t\xC3\xA9</side>")
        << QStringLiteral("C\u00f4t\u00e9");
    QTest::newRow("UTF-8 declared") << declared("utf-8", "C\xC3\xB4t\xC3\xA9") << QStringLiteral("C\u00f4t\u00e9");
    // Only at the very start of a file are these three bytes a mark; inside a text they are a
    // character and stay. The literal is split because the A would otherwise be read as another
    // digit of the hexadecimal escape.
    QTest::newRow("UTF-8 starting a name with U+FEFF") << Changed("<side>A</side>",
        "<side>\xEF\xBB\xBF"
        "A</side>") << QStringLiteral("\uFEFFA");
    QTest::newRow("latin1 declared") << declared("ISO-8859-1", "C\xF4t\xE9") << QStringLiteral("C\u00f4t\u00e9");
    QTest::newRow("latin1 by its short name, single quotes")
        << declared("latin1", "C\xF4t\xE9").replace("\"latin1\"", "'latin1'") << QStringLiteral("C\u00f4t\u00e9");
    // Qt decodes the encodings it has no converter of its own for through ICU, which Debian's
    // Qt is built with; without ICU this file is refused.
    QTest::newRow("windows-1252 declared") << declared("windows-1252",
        "\x80 \x9C") << (QStringDecoder("windows-1252").isValid() ? QStringLiteral("\u20ac \u0153") : none);
    QTest::newRow("UTF-16 LE with a byte-order mark")
        << wide(utf16Text, QStringConverter::Utf16LE, true) << QStringLiteral("C\u00f4t\u00e9");
    QTest::newRow("UTF-16 BE with a byte-order mark")
        << wide(utf16Text, QStringConverter::Utf16BE, true) << QStringLiteral("C\u00f4t\u00e9");
    // The text still declares UTF-16, so this row also shows that the byte-order mark wins over
    // the declaration.
    QTest::newRow("UTF-32 LE with a byte-order mark")
        << wide(utf16Text, QStringConverter::Utf32LE, true) << QStringLiteral("C\u00f4t\u00e9");
    // To read the declaration at all the encoding would have to be known already, so wide text
    // without a mark is refused.
    QTest::newRow("UTF-16 declared, no byte-order mark") << wide(utf16Text, QStringConverter::Utf16LE, false) << none;
    QTest::newRow("UTF-16 BE declared, no byte-order mark")
        << wide(utf16Text, QStringConverter::Utf16BE, false) << none;
    // The declaration can be read as 8-bit text, which contradicts the encoding it names.
    QTest::newRow("UTF-16 declared in 8-bit text") << declared("UTF-16", "A") << none;
    QTest::newRow("unknown encoding") << declared("x-no-such-encoding", "A") << none;
    // What this name means differs between machines, so the same file could load with different
    // letters. It is refused instead.
    QTest::newRow("the machine's own encoding") << declared("Locale", "A") << none;
    QTest::newRow("encoding without quotes") << declared("latin1", "A").replace("\"latin1\"", "latin1") << none;
    // The same bytes load when latin1 is declared. Without a declaration they count as broken
    // UTF-8, and the file is refused rather than loaded with replaced letters.
    QTest::newRow("bytes that are not UTF-8") << Changed("<side>A</side>", "<side>C\xF4t\xE9</side>") << none;
    // 0xC3 opens a two-byte letter, but the next byte is the < of the end tag.
    QTest::newRow("UTF-8 cut inside a letter") << Changed("<side>A</side>", "<side>\xC3</side>") << none;
}

void tst_TemplateXmlReader::encodings()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, side);

    // Whether a row should load follows from its side, so no row here can expect a successful load
    // with an empty side.
    const bool loads = !side.isEmpty();
    ScreenLayout layout;
    QCOMPARE(LoadTemplateFromMemory(1, layout, text, false, 3, 5), loads);
    // The same bytes also go through a file, so that both ways of loading must agree.
    WriteTemplate(QStringLiteral("encoded.xml"), text);
    ScreenLayout fromFile;
    QCOMPARE(LoadTemplate(1, fromFile, QStringLiteral("encoded.xml"), false, 3, 5), loads);
    if (!loads) {
        QVERIFY(!layout.grid);
        return;
    }
    QCOMPARE(layout.grid->strips[0][0]->side, side);
    QCOMPARE(fromFile.grid->strips[0][0]->side, side);
    QCOMPARE(layout.grid->strips[0][0]->event, QStringLiteral("Ev1"));
}

void tst_TemplateXmlReader::shippedTemplates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<GridFlow>("flow");
    QTest::addColumn<int>("width");
    // The kinds are listed strip by strip in one flat list, in the order the boxes stand in the
    // file.
    QTest::addColumn<QList<BoxKind>>("kinds");

    constexpr BoxKind field = BoxKind::Field;
    constexpr BoxKind column = BoxKind::Column;
    constexpr BoxKind chart = BoxKind::Chart;

    QTest::newRow("one lane") << "one-lane.xml" << GridFlow::Rowwise << 20
                              << QList<BoxKind> {field, field, field, field, column};
    QTest::newRow("one lane with charts")
        << "one-lane-charts.xml" << GridFlow::Rowwise << 20 << QList<BoxKind> {chart, chart, chart, field, field};
    QTest::newRow("two lanes") << "two-lanes.xml" << GridFlow::Colwise << 15
                               << QList<BoxKind> {column, field, column, field};
    QTest::newRow("two lanes with charts") << "two-lanes-charts.xml" << GridFlow::Colwise << 15
                                           << QList<BoxKind> {field, chart, chart, field, chart, column};
}

void tst_TemplateXmlReader::shippedTemplates()
{
    QFETCH(QString, name);
    QFETCH(GridFlow, flow);
    QFETCH(int, width);
    QFETCH(QList<BoxKind>, kinds);

    const QByteArray bytes = FixtureBytes(QStringLiteral(ZAVORA_TEMPLATES "/") + name);
    WriteTemplate(name, bytes);
    for (const bool preview : {false, true}) {
        ScreenLayout layout;
        // A width that none of the rows expects, so the comparison below shows the value was
        // really read.
        layout.driveThruWidth = 0;
        QVERIFY(LoadTemplate(1, layout, name, preview, 5, 10));
        QCOMPARE(layout.grid->flow, flow);
        QCOMPARE(layout.driveThruWidth, width);
        QList<BoxKind> read;
        for (const auto& strip : layout.grid->strips)
            for (const auto& box : strip)
                read.push_back(box->kind);
        // A preview turns each box into a field box but keeps their number and order.
        QCOMPARE(read, preview ? QList<BoxKind>(kinds.size(), BoxKind::Field) : kinds);
        // Every box fits inside the grid: sizes add up to 100 along each direction.
        for (const auto& strip : layout.grid->strips) {
            for (const auto& box : strip) {
                // The sums may overshoot 100 slightly when sizes such as thirds are added as
                // floats, hence the small allowance.
                QVERIFY(box->x >= 0 && box->x + box->width <= 100.0001f);
                QVERIFY(box->y >= 0 && box->y + box->height <= 100.0001f);
            }
        }
        // The files are in the writer's own form.
        if (!preview)
            QCOMPARE(ComposeTemplateText(*layout.grid, layout.driveThruWidth).toUtf8(), bytes);
    }
}

// Each row must be refused both from a file and from memory. Counts may be lower than what the
// file holds, see structure_data, but not higher, and a number has to be complete, finite and
// written with a point.
void tst_TemplateXmlReader::malformed_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("not XML") << QByteArray("strips=1");
    QTest::newRow("ill-formed XML") << Changed("</box>", "");
    QTest::newRow("mismatched end tag") << Changed("</bounding_box>", "</bounding>");
    QTest::newRow("root only") << QByteArray("<QETemplate/>");
    QTest::newRow("too few bounding boxes") << Changed("strips=\"1\"", "strips=\"2\"");
    QTest::newRow("too few boxes") << Changed("boxes=\"1\"", "boxes=\"2\"");
    // A box needs its three children: event, information and side. More than three are accepted,
    // fewer are not.
    QTest::newRow("box with two children") << Changed("<side>A</side>\n", "");
    QTest::newRow("box without children")
        << Changed("<event>Ev1</event>\n<information>TIME</information>\n<side>A</side>\n", "");
    QTest::newRow("text in place of the template") << Changed("<QETemplate>\n", "<QETemplate>words");
    QTest::newRow("text in place of a bounding box") << Changed("rowwise\">\n", "rowwise\">words");
    QTest::newRow("text in place of a box") << Changed("boxes=\"1\">\n", "boxes=\"1\">words");
    QTest::newRow("no strips") << Changed("strips=\"1\" ", "");
    QTest::newRow("strips not a number") << Changed("strips=\"1\"", "strips=\"one\"");
    // A number followed by anything else is no number: reading just the leading digits would
    // accept this as 1.
    QTest::newRow("strips with a tail") << Changed("strips=\"1\"", "strips=\"1x\"");
    QTest::newRow("no boxes") << Changed(" boxes=\"1\"", "");
    QTest::newRow("boxes not a number") << Changed("boxes=\"1\"", "boxes=\"\"");
    QTest::newRow("no width") << Changed("width=\"50\" ", "");
    QTest::newRow("no height") << Changed("height=\"40\" ", "");
    QTest::newRow("width abc") << Changed("width=\"50\"", "width=\"abc\"");
    // Many number parsers accept nan and inf, but a box size has to be finite.
    QTest::newRow("width nan") << Changed("width=\"50\"", "width=\"nan\"");
    QTest::newRow("width inf") << Changed("width=\"50\"", "width=\"inf\"");
    // Too large even for a double, so it would become infinity.
    QTest::newRow("height beyond float") << Changed("height=\"40\"", "height=\"1e999\"");
    QTest::newRow("width with a decimal comma") << Changed("width=\"50\"", "width=\"50,5\"");
    QTest::newRow("drive-thru width not a number") << Changed("drivethruwidth=\"20\"", "drivethruwidth=\"wide\"");
    QTest::newRow("huge strip count") << Changed("strips=\"1\"", "strips=\"2000000000\"");
    // Twenty digits, more than a 64-bit integer can hold.
    QTest::newRow("huge box count") << Changed("boxes=\"1\"", "boxes=\"99999999999999999999\"");
    // Blanks after the root are legal XML, so the size alone makes this one fail.
    QTest::newRow("larger than any template") << goodTemplate + QByteArray(int(TemplateXmlReader::maxFileSize), ' ');
    // Loads at 2.6 MB but would be written as 5.4 MB, which no load would read back.
    QTest::newRow("larger than any template once written")
        << Changed("strips=\"1\"", "strips=\"100001\"")
               .replace("</template>", QByteArray("<bounding_box boxes=\"0\"/>").repeated(100000) + "</template>");

    // Not well-formed XML, which a lenient parser once read with a changed text.
    QTest::newRow("reference to NUL in a text") << Changed("<side>A</side>", "<side>A&#0;junk</side>");
    // A reader that ends strings at NUL would take the width as 5.
    QTest::newRow("reference to NUL in a number") << Changed("width=\"50\"", "width=\"5&#0;0\"");
    QTest::newRow("hexadecimal reference to NUL") << Changed("<side>A</side>", "<side>A&#x0000;</side>");
    // The length is given because the array starts with a NUL, at which a plain string constructor
    // would stop: one NUL and the ten characters of the tag make 11.
    QTest::newRow("raw NUL after the document") << goodTemplate + QByteArray("\0<unclosed>", 11);
    QTest::newRow("reference to a high surrogate") << Changed("<side>A</side>", "<side>&#xD800;</side>");
    // 57343 is 0xDFFF, the last of the low surrogates.
    QTest::newRow("reference to a low surrogate") << Changed("<side>A</side>", "<side>&#57343;</side>");
    // One past U+10FFFF, the highest code point there is.
    QTest::newRow("reference past U+10FFFF") << Changed("<side>A</side>", "<side>&#x110000;</side>");
    // 4294967345 is 2^32 + 49. Kept in 32 bits it would turn into 49, the digit 1, and the side
    // would pass as Side1.
    QTest::newRow("reference wrapping at 2^32") << Changed("<side>A</side>", "<side>Side&#4294967345;</side>");
    QTest::newRow("hexadecimal reference wrapping at 2^32")
        << Changed("<side>A</side>", "<side>Side&#x100000031;</side>");
    // 4294967344 is 2^32 + 48, which wraps to the digit 0 and would make the width a plausible 50.
    QTest::newRow("reference wrapping in a number") << Changed("width=\"50\"", "width=\"5&#4294967344;\"");
    QTest::newRow("undefined entity") << Changed("<side>A</side>", "<side>A&foo;B</side>");
    // No box depends on the id, but a reference in it that means nothing still makes the document
    // ill-formed.
    QTest::newRow("undefined entity in an attribute never read")
        << Changed("id=\"1\"", "id=\"&one;\"");
    // Declared or not, an entity beyond the five built into XML is refused rather than expanded.
    QTest::newRow("entity declared in the DTD")
        << "<!DOCTYPE QETemplate [<!ENTITY s \"Side1\">]>\n" + Changed("<side>A</side>", "<side>&s;</side>");
    QTest::newRow("ampersand alone") << Changed("<side>A</side>", "<side>A & B</side>");
    QTest::newRow("reference without its semicolon") << Changed("<side>A</side>", "<side>A&#65</side>");
    // XML allows a small x only.
    QTest::newRow("hexadecimal reference with a capital X") << Changed("<side>A</side>", "<side>&#X41;</side>");
    QTest::newRow("reference without digits") << Changed("<side>A</side>", "<side>A&#x;</side>");
    const auto utf16 = [](const QString& side) {
        // The placeholder S occurs nowhere else in the template, so just the side is replaced. The
        // swap is made in UTF-16 because a lone surrogate has no valid UTF-8 form to start from.
        const QString text = QString::fromUtf8(Changed("<side>A</side>", "<side>S</side>")).replace(u'S', side);
        // The units are copied in the machine's own byte order, which agrees with the mark FF FE
        // on a little-endian machine.
        return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    };
    QTest::newRow("lone high surrogate in UTF-16") << utf16(QString(QChar(0xD800)) + u'x');
    QTest::newRow("lone low surrogate in UTF-16") << utf16(QString(QChar(0xDC00)));
    QTest::newRow("surrogates in the wrong order in UTF-16") << utf16(QString(QChar(0xDC00)) + QChar(0xD800));
}

// A good template is loaded first, so that the failed loads have something to damage. The same
// grid and the same box, compared by address, must still be there afterwards. The drive-thru width
// is not covered by this promise, see driveThruWidth_data.
void tst_TemplateXmlReader::malformed()
{
    QFETCH(QByteArray, text);

    ScreenLayout layout;
    WriteTemplate(QStringLiteral("good.xml"), goodTemplate);
    QVERIFY(LoadTemplate(1, layout, QStringLiteral("good.xml"), false, 3, 5));
    const BoxGrid* grid = layout.grid.get();
    const Box* box = grid->strips[0][0].get();

    WriteTemplate(QStringLiteral("bad.xml"), text);
    QVERIFY(!LoadTemplate(1, layout, QStringLiteral("bad.xml"), false, 3, 5));
    QVERIFY(!LoadTemplateFromMemory(1, layout, text, false, 3, 5));
    // A missing file is treated like a bad one, here in preview mode.
    QVERIFY(!LoadTemplate(1, layout, QStringLiteral("missing.xml"), true, 3, 5));
    QCOMPARE(layout.grid.get(), grid);
    QCOMPARE(layout.grid->strips.size(), size_t(1));
    QCOMPARE(layout.grid->strips[0][0].get(), box);
    QCOMPARE(box->side, QStringLiteral("A"));
}

void tst_TemplateXmlReader::failureIsLogged_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");

    QTest::newRow("not UTF-8") << Changed("<side>A</side>", "<side>C\xF4t\xE9</side>")
                               << "its bytes are not valid UTF-8";
    QTest::newRow("encoding declared in a form that cannot be read")
        << "<?xml version=\"1.0\" encoding=latin1 ?>" + goodTemplate
        << "its XML declaration names its encoding in a form that cannot be read";
    // Counted from 0, byte 242 is where </bounding_box> begins once </box> is gone, and 244 is its
    // name, just after the two characters that open an end tag.
    QTest::newRow("not well-formed") << Changed("</box>", "")
                                     << "it is not well-formed XML at byte 244: Start-end tags mismatch";
    // The offset is that of the file, byte-order mark included.
    QTest::newRow("not well-formed after a byte-order mark")
        << "\xEF\xBB\xBF" + Changed("</box>", "") << "it is not well-formed XML at byte 247: Start-end tags mismatch";
    // The position is that of the text, not of the ampersand: the side element starts at byte 226
    // and its text six bytes later.
    QTest::newRow("undefined entity") << Changed("<side>A</side>", "<side>A&foo;</side>")
                                      << "it is not well-formed XML at byte 232: a reference to no character XML "
                                         "allows, or to an entity other than lt, gt, amp, quot and apos";
    QTest::newRow("no width") << Changed("width=\"50\" ", "")
                              << "box 1 of 1 in strip 1 is missing, or its width is missing or not a finite number";
    QTest::newRow("no strips") << Changed("strips=\"1\" ", "")
                               << "the strips count of its template element is missing or not a number";
    // The file has one bounding box but announces two, so the message names the second as the one
    // missing.
    QTest::newRow("too few bounding boxes")
        << Changed("strips=\"1\"", "strips=\"2\"")
        << "strip 2 of 2 has no bounding_box element, or its boxes count is missing or not a number";
    QTest::newRow("too large") << goodTemplate + QByteArray(int(TemplateXmlReader::maxFileSize), ' ')
                               << "it is larger than 4194304 bytes";
    // 5389242 bytes for 100001 strips is about 54 each, roughly twice the 25 bytes an empty strip
    // takes in this input. That is why a file under the limit can be over it once written.
    QTest::newRow("too large once written")
        << Changed("strips=\"1\"", "strips=\"100001\"")
               .replace("</template>", QByteArray("<bounding_box boxes=\"0\"/>").repeated(100000) + "</template>")
        << "written back, it would take 5389242 bytes, more than the 4194304 a template may hold";
}

// A template that does not load leaves one ERROR line in the log that says why.
void tst_TemplateXmlReader::failureIsLogged()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);

    LogCapture log;
    QVERIFY(log.isValid());
    // The test's files are expected under the log's folder, so the templates folder is made there
    // before WriteTemplate runs.
    QVERIFY(QDir(log.folder()).mkdir(QStringLiteral("templates")));
    WriteTemplate(QStringLiteral("bad.xml"), text);
    ScreenLayout layout;
    QVERIFY(!LoadTemplate(1, layout, QStringLiteral("bad.xml"), false, 3, 5));
    // Comparing the whole list also catches a second error line for the same failure.
    QCOMPARE(log.messages(QStringLiteral("ERROR")),
        QStringList {QStringLiteral("Could not load template \"bad.xml\": %1.").arg(reason)});

    // Drops the lines of the load before, so that the next list holds just what follows.
    log.clear();
    QVERIFY(!LoadTemplate(1, layout, QStringLiteral("missing.xml"), false, 3, 5));
    // A file that cannot be opened is reported with the system's own reason.
    QCOMPARE(log.messages(QStringLiteral("ERROR")),
        QStringList {QStringLiteral(
            "Could not load template \"missing.xml\": it cannot be opened (No such file or directory).")});
    log.clear();
    WriteTemplate(QStringLiteral("good.xml"), goodTemplate);
    QVERIFY(LoadTemplate(1, layout, QStringLiteral("good.xml"), false, 3, 5));
    // The counterpart: a load that works leaves no error behind.
    QCOMPARE(log.messages(QStringLiteral("ERROR")), QStringList());
}

// A FIFO in the template's place would block its open until some program writes to it.
void tst_TemplateXmlReader::fifoIsRefused()
{
    LogCapture log;
    QVERIFY(log.isValid());
    QVERIFY(QDir(log.folder()).mkdir(QStringLiteral("templates")));
    FifoWatchdog fifo(ProgramPaths::TemplatesFolder() + QStringLiteral("/fifo.xml"));
    QVERIFY(fifo.isValid());
    for (const bool preview : {false, true}) {
        log.clear();
        ScreenLayout layout;
        // Starts as true so that a load that never assigned its result cannot pass for a refusal.
        bool loaded = true;
        const auto load = [&] { loaded = LoadTemplate(1, layout, QStringLiteral("fifo.xml"), preview, 3, 5); };
        // Run through the watchdog so that a load stuck on opening the FIFO becomes a failed check
        // instead of a test that hangs.
        QVERIFY2(fifo.ReturnsUnblocked(load), "the load waited for a writer to the FIFO");
        QVERIFY(!loaded);
        QVERIFY(!layout.grid);
        QCOMPARE(log.messages(QStringLiteral("ERROR")),
            QStringList {QStringLiteral("Could not load template \"fifo.xml\": it is not a regular file.")});
    }
}

// The largest templates the wizard can write load again, from its file, into the same text.
void tst_TemplateXmlReader::writtenTemplateLoadsAgain()
{
    // At about 54 bytes for a written strip this gives some 3.9 million bytes, above the nine
    // tenths of the limit demanded below and still under the limit itself.
    const int strips = 72000;
    // One more than the strips added, as the template's own strip comes first.
    const QByteArray text = Changed("strips=\"1\"", QByteArray("strips=\"") + QByteArray::number(strips + 1) + '"')
                                .replace("</template>",
                                    QByteArray("<bounding_box boxes=\"0\"/>").repeated(strips) + "</template>");
    ScreenLayout layout;
    QVERIFY(LoadTemplateFromMemory(1, layout, text, false, 3, 5));
    const QByteArray written = ComposeTemplateText(*layout.grid, layout.driveThruWidth).toUtf8();
    // Well above the file read, and close to the limit.
    QCOMPARE_GT(written.size(), 3 * text.size() / 2);
    // The threshold is 3774873 bytes. If the limit is raised or the written form gets shorter, the
    // strip number above has to grow for this to hold.
    QCOMPARE_GT(written.size(), TemplateXmlReader::maxFileSize * 9 / 10);
    WriteTemplate(QStringLiteral("written.xml"), written);
    ScreenLayout again;
    QVERIFY(LoadTemplate(1, again, QStringLiteral("written.xml"), false, 3, 5));
    QCOMPARE(again.grid->strips.size(), size_t(strips + 1));
    QCOMPARE(ComposeTemplateText(*again.grid, again.driveThruWidth).toUtf8(), written);
}

void tst_TemplateXmlReader::templateName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("loads");

    QTest::newRow("bare name") << "good.xml" << true;
    QTest::newRow("bare name with blanks") << "my template.xml" << true;
    QTest::newRow("parent folder") << "../good.xml" << false;
    QTest::newRow("sub-folder") << "sub/good.xml" << false;
    // Joined to the templates folder this would still lead to the good file, so the name itself
    // has to be refused.
    QTest::newRow("absolute path") << "/good.xml" << false;
    // A backslash is refused as well, though on systems where it is an ordinary character a file
    // of that very name stands ready to be opened.
    QTest::newRow("backslash folder") << "sub\\good.xml" << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("empty") << "" << false;
    // A system call that ends the name at the NUL would open good.xml, which exists.
    QTest::newRow("NUL") << (QStringLiteral("good.xml") + QChar(u'\0') + QStringLiteral("x")) << false;
    // Dots are harmless as part of a longer name. Just the two names made up of nothing but one or
    // two dots are refused.
    QTest::newRow("two dots inside") << "lanes..v2.xml" << true;
    QTest::newRow("leading dots") << "..lanes.xml" << true;
    QTest::newRow("trailing dots") << "lanes.xml.." << true;
    QTest::newRow("hidden file") << ".lanes.xml" << true;
}

// For most refused names a loadable file is put where the name would lead, so that a refusal comes
// from the name and not from a missing file. IsBareTemplateName and LoadTemplate must give the
// same answer.
void tst_TemplateXmlReader::templateName()
{
    QFETCH(QString, name);
    QFETCH(bool, loads);

    // A loadable template stands wherever each name could lead.
    WriteTemplate(QStringLiteral("good.xml"), goodTemplate);
    WriteTemplate(QStringLiteral("my template.xml"), goodTemplate);
    WriteTemplate(QStringLiteral("sub\\good.xml"), goodTemplate);
    QDir(ProgramPaths::TemplatesFolder()).mkdir(QStringLiteral("sub"));
    WriteTemplate(QStringLiteral("sub/good.xml"), goodTemplate);
    // Written only for names that should load, as the refused ones include an empty name and
    // folders, which cannot be opened as files.
    if (loads)
        WriteTemplate(name, goodTemplate);
    // The target of ../good.xml, one folder above the templates.
    QFile parent(packs->dir.filePath(QStringLiteral("good.xml")));
    QVERIFY(parent.open(QIODevice::WriteOnly));
    parent.write(goodTemplate);
    parent.close();

    ScreenLayout layout;
    QCOMPARE(IsBareTemplateName(name), loads);
    QCOMPARE(LoadTemplate(1, layout, name, false, 3, 5), loads);
    QCOMPARE(layout.grid != nullptr, loads);
}

void tst_TemplateXmlReader::driveThruWidth_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("driveThrus");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<int>("width");

    // Without the attribute the width follows from the number of drive-thrus: 20 for one, 15 for
    // two, and -1, meaning unset, for any other number tried here.
    const QByteArray absent = Changed(" drivethruwidth=\"20\"", "");
    QTest::newRow("from the template") << Changed("\"20\"", "\"25\"") << 2 << true << 25;
    // The limit of 50 belongs to the layout step, not to the reader, so the file's own value can
    // be written back unchanged.
    QTest::newRow("above 50 is kept") << Changed("\"20\"", "\"80\"") << 2 << true << 80;
    QTest::newRow("absent, one drive-thru") << absent << 1 << true << 20;
    QTest::newRow("absent, two drive-thrus") << absent << 2 << true << 15;
    QTest::newRow("absent, three drive-thrus") << absent << 3 << true << -1;
    QTest::newRow("absent, none") << absent << 0 << true << -1;
    // -1 in the file counts as no width at all, so the value for two drive-thrus takes its place.
    QTest::newRow("written -1, two drive-thrus") << Changed("\"20\"", "\"-1\"") << 2 << true << 15;
    // The width is taken over before the boxes are read and is not undone when they fail, unlike
    // the grid, which stays as it was.
    QTest::newRow("stands when the boxes fail")
        << Changed("\"20\"", "\"30\"").replace("width=\"50\"", "width=\"x\"") << 1 << false << 30;
    QTest::newRow("stands when the strips fail")
        << Changed("\"20\"", "\"30\"").replace("strips=\"1\"", "") << 1 << false << 30;
}

void tst_TemplateXmlReader::driveThruWidth()
{
    QFETCH(QByteArray, text);
    QFETCH(int, driveThrus);
    QFETCH(bool, loads);
    QFETCH(int, width);

    ScreenLayout layout;
    // Neither a value in the rows nor a default, so a load that leaves the width alone is noticed.
    layout.driveThruWidth = 999;
    QCOMPARE(LoadTemplateFromMemory(driveThrus, layout, text, false, 3, 5), loads);
    QCOMPARE(layout.driveThruWidth, width);

    // The writer gives back what was read, unset included.
    if (loads)
        QVERIFY(ComposeTemplateText(*layout.grid, layout.driveThruWidth)
                    .contains(QStringLiteral("drivethruwidth=\"%1\"").arg(width)));
}

// The view's layout and the wizard's preview are loaded one after the other, and a preview load
// may fail half-way: each layout arranges and writes back its own template's width.
void tst_TemplateXmlReader::layoutsKeepTheirOwnWidths()
{
    // The three loads all come before the first Arrange. If the width were kept in one shared
    // place, the last value, 40, would show up in the others.
    ScreenLayout wide;
    QVERIFY(LoadTemplateFromMemory(1, wide, Changed("\"20\"", "\"30\""), false, 3, 5));
    ScreenLayout narrow;
    QVERIFY(LoadTemplateFromMemory(
        2, narrow, FixtureBytes(QStringLiteral(ZAVORA_TEMPLATES "/two-lanes.xml")), false, 3, 5));
    ScreenLayout failed;
    QVERIFY(!LoadTemplateFromMemory(
        1, failed, Changed("\"20\"", "\"40\"").replace("width=\"50\"", "width=\"x\""), false, 3, 5));
    QCOMPARE(wide.driveThruWidth, 30);
    QCOMPARE(narrow.driveThruWidth, 15);
    QCOMPARE(failed.driveThruWidth, 40);

    const PixRect area {0, 0, 1000, 800};
    for (ScreenLayout* layout : {&wide, &narrow}) {
        // With no banner the columns start at the top, and the rectangles below depend on the
        // widths alone.
        layout->showHeader = false;
        layout->showLeftColumn = true;
        layout->showRightColumn = true;
        layout->CreateLeftColumn(4, false);
        layout->CreateRightColumn(4, false);
        layout->Arrange(&area);
    }
    // 30 % of 1000 is 300 on either side, and 15 % gives 150 for the narrow layout.
    QCOMPARE(wide.leftColumn->background->rect, (PixRect {0, 0, 300, 800}));
    QCOMPARE(wide.rightColumn->background->rect, (PixRect {700, 0, 1000, 800}));
    QCOMPARE(wide.gridArea.left, 300);
    QCOMPARE(narrow.leftColumn->background->rect, (PixRect {0, 0, 150, 800}));
    QCOMPARE(narrow.rightColumn->background->rect, (PixRect {850, 0, 1000, 800}));
    QCOMPARE(narrow.gridArea.left, 150);

    QVERIFY(ComposeTemplateText(*wide.grid, wide.driveThruWidth).contains(u"drivethruwidth=\"30\""));
    QVERIFY(ComposeTemplateText(*narrow.grid, narrow.driveThruWidth).contains(u"drivethruwidth=\"15\""));
}

void tst_TemplateXmlReader::boxMapping_data()
{
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<BoxKind>("kind");
    QTest::addColumn<BoxOrientation>("orientation");

    QTest::newRow("field box") << QByteArray("box_type=\"fieldBox\"") << false << BoxKind::Field
                               << BoxOrientation::None;
    QTest::newRow("field box placed right") << QByteArray("box_type=\"fieldBox\" orientation=\"right\"") << false
                                            << BoxKind::Field << BoxOrientation::Right;
    QTest::newRow("field box placed below") << QByteArray("box_type=\"fieldBox\" orientation=\"bottom\"") << false
                                            << BoxKind::Field << BoxOrientation::Bottom;
    // The values are compared with their case, so Right is unknown here and falls back to no
    // orientation.
    QTest::newRow("orientation with other case")
        << QByteArray("box_type=\"fieldBox\" orientation=\"Right\"") << false << BoxKind::Field << BoxOrientation::None;
    QTest::newRow("field box in other case is a column box")
        << QByteArray("box_type=\"FieldBox\"") << false << BoxKind::Column << BoxOrientation::None;
    QTest::newRow("column box") << QByteArray("box_type=\"columnBox\"") << false << BoxKind::Column
                                << BoxOrientation::None;
    // Column box is the fallback for a type that is missing or not recognised, which is also why
    // FieldBox with a capital becomes one.
    QTest::newRow("no box type is a column box") << QByteArray() << false << BoxKind::Column << BoxOrientation::None;
    QTest::newRow("chart box") << QByteArray("box_type=\"chartBox\" chart_type=\"line\"") << false << BoxKind::Chart
                               << BoxOrientation::None;
    QTest::newRow("field box in preview")
        << QByteArray("box_type=\"fieldBox\"") << true << BoxKind::Field << BoxOrientation::None;
    // The preview changes the kind of box but keeps where it is placed.
    QTest::newRow("chart box in preview")
        << QByteArray("box_type=\"chartBox\" chart_type=\"pie\" orientation=\"right\"") << true << BoxKind::Field
        << BoxOrientation::Right;
    QTest::newRow("column box in preview")
        << QByteArray("box_type=\"columnBox\"") << true << BoxKind::Field << BoxOrientation::None;
}

void tst_TemplateXmlReader::boxMapping()
{
    QFETCH(QByteArray, attributes);
    QFETCH(bool, preview);
    QFETCH(BoxKind, kind);
    QFETCH(BoxOrientation, orientation);

    // Replaces orientation and type together, so a row that names neither tests what the reader
    // assumes without them.
    const QByteArray text = Changed("orientation=\"none\" box_type=\"fieldBox\"", attributes);
    ScreenLayout layout;
    QVERIFY(LoadTemplateFromMemory(1, layout, text, preview, 6, 9));
    const Box& box = *layout.grid->strips[0][0];
    QCOMPARE(box.kind, kind);
    QCOMPARE(box.orientation, orientation);
    QCOMPARE(box.templateWidth, 50.0f);
    QCOMPARE(box.templateHeight, 40.0f);
    QCOMPARE(box.event, QStringLiteral("Ev1"));
    QCOMPARE(box.information, QStringLiteral("TIME"));
    QCOMPARE(box.side, QStringLiteral("A"));
    // The outline exists in the preview only, where captions, values and brushes are left out and
    // the box would otherwise have nothing to show.
    QCOMPARE(box.pen.has_value(), preview);
    if (preview) {
        QCOMPARE(box.pen->color(), QColor(Qt::black));
        QCOMPARE(box.pen->width(), 1);
    }
    if (kind == BoxKind::Field) {
        // The cast relies on the kind tested just above. Preview rows always come this way, as
        // their boxes are field boxes.
        const auto& field = static_cast<const FieldBox&>(box);
        QCOMPARE(field.hasCaption, !preview);
        QCOMPARE(field.showValue, !preview);
        // The caption goes to the right only for a box placed right; for none and for bottom it
        // goes below.
        QCOMPARE(field.captionPosition,
            orientation == BoxOrientation::Right ? CaptionPosition::Right : CaptionPosition::Bottom);
        QCOMPARE(field.captionBrush.has_value(), !preview);
        QCOMPARE(field.brush.has_value(), !preview);
        if (!preview) {
            QCOMPARE(field.captionBrush->color(), ToQColor(blue));
            QCOMPARE(field.brush->color(), QColor(Qt::black));
        }
    } else if (kind == BoxKind::Column) {
        // Six is the first of the two counts given to the load. The second, nine, becomes the
        // chart's label count below.
        QCOMPARE(static_cast<const ColumnBox&>(box).rows.size(), size_t(6));
    } else {
        const auto& chart = static_cast<const ChartBox&>(box);
        QVERIFY(chart.showCaption);
        QCOMPARE(chart.captionPosition, CaptionPosition::Bottom);
        QCOMPARE(chart.captionBrush->color(), ToQColor(blue));
        QCOMPARE(chart.labelCount, 9);
        // A fixed name is enough, since the one chart row outside the preview has this type.
        QCOMPARE(chart.chartType, QStringLiteral("line"));
    }
}

void tst_TemplateXmlReader::direction_data()
{
    QTest::addColumn<QByteArray>("direction");
    QTest::addColumn<GridFlow>("flow");

    QTest::newRow("rowwise") << QByteArray("direction=\"rowwise\"") << GridFlow::Rowwise;
    QTest::newRow("colwise") << QByteArray("direction=\"colwise\"") << GridFlow::Colwise;
    // Only the exact word rowwise selects rows. Anything else, a missing attribute included, means
    // columns.
    QTest::newRow("other case") << QByteArray("direction=\"RowWise\"") << GridFlow::Colwise;
    QTest::newRow("absent") << QByteArray() << GridFlow::Colwise;
}

void tst_TemplateXmlReader::direction()
{
    QFETCH(QByteArray, direction);
    QFETCH(GridFlow, flow);

    ScreenLayout layout;
    QVERIFY(LoadTemplateFromMemory(1, layout, Changed("direction=\"rowwise\"", direction), false, 3, 5));
    QCOMPARE(layout.grid->flow, flow);
}

// The list gives the number of boxes expected in each strip, and shows how much the reader lets
// pass: spare elements, wrong ids and any root name.
void tst_TemplateXmlReader::structure_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<int>>("boxes");

    const QByteArray strip = "<bounding_box id=\"1\" boxes=\"1\">\n"
                             "<box width=\"50\" height=\"40\" orientation=\"none\" box_type=\"fieldBox\">\n"
                             "<event>Ev1</event>\n<information>TIME</information>\n<side>A</side>\n</box>\n"
                             "</bounding_box>\n";
    QTest::newRow("one strip") << goodTemplate << QList<int> {1};
    // The empty strip is closed in its own tag. Reading it must not use up the next bounding box,
    // which belongs to the second strip.
    QTest::newRow("empty strip, then the next bounding box")
        << Changed("strips=\"1\"", "strips=\"2\"")
               .replace("<bounding_box", "<bounding_box id=\"1\" boxes=\"0\"/>\n<bounding_box")
        << QList<int> {0, 1};
    QTest::newRow("root of any name") << Changed("QETemplate>", "X>").replace("<QETemplate>", "<X>") << QList<int> {1};
    // The steps depend on their order: the first strip loses its id, a second with id 1 is added,
    // and that id then becomes 7. So one id is missing and one is wrong, and both strips still
    // load by position.
    QTest::newRow("ids missing or wrong") << Changed("strips=\"1\"", "strips=\"2\"")
                                                 .replace("id=\"1\" ", "")
                                                 .replace("</template>", strip + "</template>")
                                                 .replace("id=\"1\"", "id=\"7\"")
                                          << QList<int> {1, 1};
    // The spare boxes have no width or children and would fail if they were read, but reading
    // stops at the announced count.
    QTest::newRow("surplus strips and boxes")
        << Changed("</bounding_box>", "<box/><box/></bounding_box>" + strip) << QList<int> {1};
    QTest::newRow("elements after the three children")
        << Changed("<side>A</side>", "<side>A</side><x/>text<y/>") << QList<int> {1};
    // No strips is a valid template: the load succeeds and gives a grid that is empty, not a
    // missing one.
    QTest::newRow("no strips to read") << Changed("strips=\"1\"", "strips=\"0\"") << QList<int> {};
    QTest::newRow("negative count reads nothing") << Changed("strips=\"1\"", "strips=\"-3\"") << QList<int> {};
    // Line breaks between the tags are optional, so the reader cannot count on a text node between
    // elements.
    QTest::newRow("one line, no blanks") << QByteArray(goodTemplate).replace("\n", "") << QList<int> {1};
    QTest::newRow("declaration and CR LF")
        << "<?xml version=\"1.0\" ?>\r\n" + QByteArray(goodTemplate).replace("\n", "\r\n") << QList<int> {1};
    const QString utf16 = QString::fromUtf8(goodTemplate);
    QTest::newRow("UTF-16 with a byte-order mark")
        << QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2)
        << QList<int> {1};
}

void tst_TemplateXmlReader::structure()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<int>, boxes);

    ScreenLayout layout;
    QVERIFY(LoadTemplateFromMemory(1, layout, text, false, 3, 5));
    QList<int> read;
    for (const auto& strip : layout.grid->strips)
        read.push_back(int(strip.size()));
    QCOMPARE(read, boxes);
    // Guards against a strip that has the right count but took its box from the wrong place.
    for (const auto& strip : layout.grid->strips)
        for (const auto& box : strip)
            QCOMPARE(box->side, QStringLiteral("A"));
}

void tst_TemplateXmlReader::writerPassesOverEmptySlots()
{
    ScreenLayout layout;
    // Builds one strip of two boxes. The empty information element still counts as one of the
    // three children the second box needs.
    QVERIFY(LoadTemplateFromMemory(1, layout,
        Changed("boxes=\"1\"", "boxes=\"2\"")
            .replace("</bounding_box>",
                "<box width=\"50\" height=\"40\" "
                "box_type=\"fieldBox\"><event>Ev2</event>"
                "<information/><side>B</side></box>"
                "</bounding_box>"),
        false, 3, 5));
    // Takes out the first box so that the strip has a gap before the one that is left.
    layout.grid->DeleteBox(0, 0);
    const QString text = ComposeTemplateText(*layout.grid, 20);
    // The count has to be that of the boxes written, not of the places in the strip: a text
    // announcing 2 with one box in it would be refused on the next load.
    QVERIFY(text.contains(QStringLiteral("<bounding_box id=\"1\" boxes=\"1\">")));
    QVERIFY(!text.contains(QStringLiteral("Ev1")));
    QVERIFY(text.contains(QStringLiteral("<event>Ev2</event>")));
    ScreenLayout again;
    QVERIFY(LoadTemplateFromMemory(1, again, text.toUtf8(), false, 3, 5));
    QCOMPARE(again.grid->strips[0].size(), size_t(1));
}

// Supplies the main that runs the slots above, with an application object in place for the fonts,
// brushes and pictures the boxes use.
QTEST_MAIN(tst_TemplateXmlReader)
#include "tst_TemplateXmlReader.moc"
