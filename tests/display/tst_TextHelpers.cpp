/*
 * Checks the helpers that turn display values into text and colours, and the lookups between chart
 * keywords and the labels of the current language pack. In the table-driven tests a _data method
 * fills typed rows, and the method of the same name runs once per row, fetches the columns by name
 * and compares one helper's result. The display settings, the language module and the program path
 * are global state, so tests that change them depend on a reset before the next one runs. Language
 * tests switch packs through a local PackFixture.
 */
#include "DisplayValues.h"
#include "PackFixture.h"
#include "ProgramPaths.h"
#include "TextHelpers.h"

#include <QTest>

// Qt Test finds the tests through the meta-object: a new test must be a private slot, and its
// table must carry the same name plus "_data". Column names and types in a table must match the
// QFETCH lines of its test.
class tst_TextHelpers : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void formatTime_data();
    void formatTime();
    void gradeOf_data();
    void gradeOf();
    void formatPercent_data();
    void formatPercent();
    void rgbToColorref_data();
    void rgbToColorref();
    void mutexNameFromPath_data();
    void mutexNameFromPath();
    void instanceNameFollowsProgramPath();
    void loadTextCutsLongTexts();
    void keywordFromLabel_data();
    void keywordFromLabel();
    void labelFromKeyword_data();
    void labelFromKeyword();
    void xmlEscape_data();
    void xmlEscape();
};

// Qt Test calls this after each test row, also after a failed one. That matters because a failing
// QCOMPARE returns from the test at once, so a reset at the end of a test body would be skipped.
void tst_TextHelpers::cleanup()
{
    ShowTimeInSeconds = true;
    LanguageModule = nullptr;
}

void tst_TextHelpers::formatTime_data()
{
    QTest::addColumn<bool>("seconds");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    // Pins clock formatting: minutes appear only from 60 on and hours from 3600, and then the
    // lower fields have two digits. Negative input follows C++ remainder, which keeps the sign:
    // -75 % 60 is -15, and with a zero put before any value below 10 this reads ":0-15", with no
    // minutes shown.
    const std::pair<int, const char*> clock[]
        = {{0, ":00"}, {5, ":05"}, {59, ":59"}, {60, "1:00"}, {75, "1:15"}, {600, "10:00"}, {3599, "59:59"},
            {3600, "1:00:00"}, {3660, "1:01:00"}, {3725, "1:02:05"}, {36000, "10:00:00"}, {-1, ":0-1"}, {-75, ":0-15"}};
    for (const auto& [value, text] : clock)
        QTest::addRow("clock %d", value) << false << value << QString::fromLatin1(text);
    // With the seconds setting on, the expected text is the bare number, negative values included.
    for (const int value : {0, 75, 3600, 3660, 3725, -75, -1})
        QTest::addRow("seconds %d", value) << true << value << QString::number(value);
}

void tst_TextHelpers::formatTime()
{
    QFETCH(bool, seconds);
    QFETCH(int, value);
    QFETCH(QString, text);
    ShowTimeInSeconds = seconds;
    QCOMPARE(FormatTime(value), text);
}

void tst_TextHelpers::gradeOf_data()
{
    QTest::addColumn<int>("time");
    QTest::addColumn<QList<int>>("limits"); // A, B, C, D, F
    QTest::addColumn<int>("grade");
    // The limits are inclusive, so 60 still earns A and 61 falls to B. The last entry, for F, is
    // deliberately tiny: 241 is above D's 240 and must give F although it also exceeds 1.
    const QList<int> limits {60, 120, 180, 240, 1};
    QTest::newRow("below A") << 10 << limits << int(GradeA);
    QTest::newRow("equal to A") << 60 << limits << int(GradeA);
    QTest::newRow("just above A") << 61 << limits << int(GradeB);
    QTest::newRow("equal to B") << 120 << limits << int(GradeB);
    QTest::newRow("equal to C") << 180 << limits << int(GradeC);
    QTest::newRow("equal to D") << 240 << limits << int(GradeD);
    QTest::newRow("above D, F limit ignored") << 241 << limits << int(GradeF);
    QTest::newRow("negative time") << -5 << limits << int(GradeA);
    // With every limit at -1, a time of 0 is above all of them and ends at F, while -1 equals the
    // first limit and gets A. There is no special case for limits that have not arrived.
    QTest::newRow("limits not received, 0") << 0 << QList<int> {-1, -1, -1, -1, -1} << int(GradeF);
    QTest::newRow("limits not received, -1") << -1 << QList<int> {-1, -1, -1, -1, -1} << int(GradeA);
}

void tst_TextHelpers::gradeOf()
{
    QFETCH(int, time);
    QFETCH(QList<int>, limits);
    QFETCH(int, grade);
    EventRecord event;
    // The row's list is indexed by grade, so it needs an entry for each of the GradeCount grades,
    // in enum order.
    for (int g = 0; g < GradeCount; ++g)
        event.grades[g].limit = limits[g];
    QCOMPARE(int(GradeOf(time, event)), grade);
    // The colour must come from the same grade decision, so both helpers are checked against one
    // expected index.
    QCOMPARE(GetGradeColor(time, event), GradeColors[grade]);
}

void tst_TextHelpers::formatPercent_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("45") << 45 << QStringLiteral("45%");
    // The value is printed as it stands; -1 is neither hidden nor clamped to 0.
    QTest::newRow("not received") << -1 << QStringLiteral("-1%");
    QTest::newRow("zero") << 0 << QStringLiteral("0%");
}

void tst_TextHelpers::formatPercent()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(FormatPercent(value), text);
}

void tst_TextHelpers::rgbToColorref_data()
{
    QTest::addColumn<int>("rgb");
    QTest::addColumn<uint>("colorref");
    QTest::addColumn<QColor>("qcolor");
    // Red and blue swap places while green stays: 0x5CACEE has the bytes 5C, AC, EE and becomes
    // 0xEEAC5C.
    QTest::newRow("grade B blue") << 0x5CACEE << 0xEEAC5Cu << QColor(0x5C, 0xAC, 0xEE);
    QTest::newRow("green unchanged") << 0x00FF00 << 0x00FF00u << QColor(0, 0xFF, 0);
    QTest::newRow("red becomes low byte") << 0xFF0000 << 0x0000FFu << QColor(0xFF, 0, 0);
    // Only the low 24 bits count: 0x12 is dropped and 34, 56, 78 turn into 0x785634.
    QTest::newRow("bits above the colour ignored") << 0x12345678 << 0x785634u << QColor(0x34, 0x56, 0x78);
    QTest::newRow("top bit set") << int(0x80FF0000u) << 0x0000FFu << QColor(0xFF, 0, 0);
}

void tst_TextHelpers::rgbToColorref()
{
    QFETCH(int, rgb);
    QFETCH(uint, colorref);
    QFETCH(QColor, qcolor);
    QCOMPARE(RgbToColorref(rgb), ColorRef(colorref));
    // Converting back to QColor must undo the byte swap, so the expected colour has the red, green
    // and blue of the original rgb value.
    QCOMPARE(ToQColor(RgbToColorref(rgb)), qcolor);
}

void tst_TextHelpers::mutexNameFromPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("windows path") << QStringLiteral("C:\\Apps\\Display\\prog.exe")
                                  << QStringLiteral("C_Apps_Display_prog");
    QTest::newRow("linux path") << QStringLiteral("/opt/zavora/zavora.bin") << QStringLiteral("_opt_zavora_zavora");
    QTest::newRow("no extension") << QStringLiteral("/opt/zavora/zavora") << QStringLiteral("_opt_zavora_zavora");
    // The last dot here lies before the last slash, so it belongs to a folder and nothing may be
    // cut off. A search for the last dot in the whole path would wrongly shorten this to
    // "_home_a".
    QTest::newRow("dotted folder, no extension")
        << QStringLiteral("/home/a.b/zavora") << QStringLiteral("_home_a.b_zavora");
    // Only the last extension goes; earlier dots in the file name stay.
    QTest::newRow("two dots in the name") << QStringLiteral("/x/prog.v2.exe") << QStringLiteral("_x_prog.v2");
}

void tst_TextHelpers::mutexNameFromPath()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(MutexNameFromPath(path), name);
}

void tst_TextHelpers::instanceNameFollowsProgramPath()
{
    // The name must be derived from the current program path. cleanup() does not touch that path,
    // so the test replaces its own value at the end.
    ProgramPaths::SetProgramPathForTests(QStringLiteral("/srv/drive.thru/zavora.exe"));
    QCOMPARE(GetInstanceMutexName(), QStringLiteral("_srv_drive.thru_zavora"));
    ProgramPaths::SetProgramPathForTests(QString());
}

void tst_TextHelpers::loadTextCutsLongTexts()
{
    PackFixture packs;
    QVERIFY(packs.UseFrench());
    // A long text comes back as exactly its first 1022 characters.
    QCOMPARE(LoadText(9000), QString(1022, u'x'));
    QCOMPARE(LoadText(163), QString()); // the pack lacks it, and English is not consulted
    // Switching packs within one fixture shows that lookups follow the current pack: 163 now has a
    // text and 9000 no longer does.
    packs.UseEnglish();
    QCOMPARE(LoadText(163), QStringLiteral("TIME/AVERAGE"));
    QCOMPARE(LoadText(9000), QString());
}

void tst_TextHelpers::keywordFromLabel_data()
{
    QTest::addColumn<bool>("french");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("keyword");
    QTest::newRow("en: keyword is its own label") << false << QStringLiteral("TARGET %") << QStringLiteral("TARGET %");
    QTest::newRow("en: event name unchanged") << false << QStringLiteral("Window") << QStringLiteral("Window");
    QTest::newRow("en: other case unchanged") << false << QStringLiteral("time") << QStringLiteral("time");
    QTest::newRow("en: empty stays empty") << false << QString() << QString();
    QTest::newRow("fr: TEMPS") << true << QStringLiteral("TEMPS") << QStringLiteral("TIME");
    QTest::newRow("fr: TOUS") << true << QStringLiteral("TOUS") << QStringLiteral("ALL");
    QTest::newRow("fr: VOITURES EN FILE")
        << true << QStringLiteral("VOITURES EN FILE") << QStringLiteral("CARS IN LANE");
    // Only labels of the current pack are translated. "TIME" is not a French label, so it passes
    // through unchanged.
    QTest::newRow("fr: English keyword is no label") << true << QStringLiteral("TIME") << QStringLiteral("TIME");
    // The French pack has no label for "TIME/AVERAGE" and yields an empty text for it. Comparing
    // blindly would match an empty input to that gap and return a keyword.
    QTest::newRow("fr: empty does not match a missing label") << true << QString() << QString();
}

void tst_TextHelpers::keywordFromLabel()
{
    QFETCH(bool, french);
    QFETCH(QString, label);
    QFETCH(QString, keyword);
    PackFixture packs;
    // Checking the result here reports a pack that could not be selected as such, not as a wrong
    // translation.
    if (french)
        QVERIFY(packs.UseFrench());
    QCOMPARE(KeywordFromLabel(label), keyword);
}

void tst_TextHelpers::labelFromKeyword_data()
{
    QTest::addColumn<bool>("french");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("label");
    QTest::newRow("en: TIME") << false << QStringLiteral("TIME") << QStringLiteral("TIME");
    QTest::newRow("en: unknown unchanged") << false << QStringLiteral("Menu") << QStringLiteral("Menu");
    QTest::newRow("fr: AVERAGE") << true << QStringLiteral("AVERAGE") << QStringLiteral("MOYENNE");
    QTest::newRow("fr: MAXIMUM CARS") << true << QStringLiteral("MAXIMUM CARS") << QStringLiteral("VOITURES MAXIMUM");
    QTest::newRow("fr: lower case unchanged") << true << QStringLiteral("time") << QStringLiteral("time");
    // A known keyword without a label in the pack gives an empty text, unlike an unknown keyword,
    // which is returned as it is.
    QTest::newRow("fr: label the pack lacks is empty") << true << QStringLiteral("TIME/AVERAGE") << QString();
    QTest::newRow("fr: chart type never translated") << true << QStringLiteral("pie") << QStringLiteral("pie");
}

void tst_TextHelpers::labelFromKeyword()
{
    QFETCH(bool, french);
    QFETCH(QString, keyword);
    QFETCH(QString, label);
    PackFixture packs;
    if (french)
        QVERIFY(packs.UseFrench());
    QCOMPARE(LabelFromKeyword(keyword), label);
    // Label and keyword must convert back to each other, as in AVERAGE to MOYENNE to AVERAGE.
    // Empty labels are left out because nothing in them tells which keyword they came from.
    if (!label.isEmpty())
        QCOMPARE(KeywordFromLabel(LabelFromKeyword(keyword)), keyword);
}

void tst_TextHelpers::xmlEscape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << QStringLiteral("Lane 1") << QStringLiteral("Lane 1");
    QTest::newRow("all five") << QStringLiteral("a&b<c>d\"e'f") << QStringLiteral("a&amp;b&lt;c&gt;d&quot;e&apos;f");
    // Escaping is not idempotent, so callers must apply it exactly once to raw text.
    QTest::newRow("already escaped is escaped again") << QStringLiteral("&amp;") << QStringLiteral("&amp;amp;");
    QTest::newRow("non-ASCII kept") << QStringLiteral("Caf\u00e9") << QStringLiteral("Caf\u00e9");
    // NUL, 0x01 and 0x1F are not allowed in XML 1.0 and vanish. Tab, CR and LF are legal but a
    // parser may normalise them when written raw, so they become &#9;, &#13; and &#10; to survive
    // reading.
    QTest::newRow("tab and line breaks as references, other controls dropped")
        << (QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b\x01\tc\r\nd\x1f"))
        << QStringLiteral("ab&#9;c&#13;&#10;d");
    QTest::newRow("blanks kept") << QStringLiteral(" \t ") << QStringLiteral(" &#9; ");
    // U+1F600 is two UTF-16 units, a high and a low surrogate, so dropping surrogates one by one
    // would destroy it. D800 followed by "c" and DC00 after "c" have no partner and go.
    QTest::newRow("non-characters and lone surrogates dropped, pairs kept") << (QStringLiteral("a\uFFFEb\uFFFF")
        + QChar(0xD800) + QStringLiteral("c") + QChar(0xDC00) + QStringLiteral("\U0001F600"))
                                                                            << QStringLiteral("abc\U0001F600");
}

void tst_TextHelpers::xmlEscape()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(XmlEscape(text), escaped);
}

// The guiless main creates a QCoreApplication, so the tests need no display; QColor works without
// a GUI application. The moc include below is required because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_GUILESS_MAIN(tst_TextHelpers)
#include "tst_TextHelpers.moc"
