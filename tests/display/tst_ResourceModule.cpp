/*
 * Looks up texts, dialogs, menus and pictures by number, in the English resources and in packs
 * loaded from .rcc files. PackFixture supplies the packs and switches the module in use; LoadText
 * and CurrentResourceModule follow that switch, while ResourceModule::English always means the
 * English tree. A lookup that finds nothing gives an empty result from whichever module was asked,
 * and a pack that can't be loaded leaves the module in use as it was.
 */
#include "PackFixture.h"
#include "ResourceModule.h"
#include "TextHelpers.h"

#include <QTest>

class tst_ResourceModule : public QObject {
    Q_OBJECT

private slots:
    void englishStrings_data();
    void englishStrings();
    void englishDialogsAndMenus();
    void packReplacesEveryLookup();
    void unloadablePacks_data();
    void unloadablePacks();
    void twoPacksLoadedTogether();
};

void tst_ResourceModule::englishStrings_data()
{
    QTest::addColumn<uint>("id");
    QTest::addColumn<QString>("text");
    // The u suffix is needed: the column is of type uint and QTest rejects a plain int for it.
    QTest::newRow("application title") << 57344u << QStringLiteral("Zavora");
    QTest::newRow("product name") << 135u << QStringLiteral("Zavora");
    QTest::newRow("drive-thru title") << 134u << QStringLiteral("DRIVE-THRU");
    QTest::newRow("line break kept") << 170u
                                     << QStringLiteral("Unable to read data from the timer.\n"
                                                       "Please wait while the connection is tested..");
    // The placeholder comes back unfilled; putting in the number is left to the caller.
    QTest::newRow("format text kept") << 174u << QStringLiteral("Trying to reconnect with the timer in %d seconds.");
    QTest::newRow("trailing blank and typo kept")
        << 143u << QStringLiteral("Please select side, event and information for each box and Lables for chart box. ");
    QTest::newRow("Spanish is 153") << 153u << QStringLiteral("Spanish");
    // Seven parts separated by line breaks, of which the second, fourth and fifth are empty.
    // Dropping the empty ones would shift the position of those behind them.
    QTest::newRow("document template") << 128u << QStringLiteral("Zavora\n\nZAVO\n\n\nZAVO.Document\nZAVO.Document");
    QTest::newRow("missing id") << 139u << QString();
}

void tst_ResourceModule::englishStrings()
{
    QFETCH(uint, id);
    QFETCH(QString, text);
    QCOMPARE(ResourceModule::English().String(id), text);
    // No pack is in use here, so the lookup through the current module must agree with the direct
    // one.
    QCOMPARE(LoadText(id), text);
}

void tst_ResourceModule::englishDialogsAndMenus()
{
    const ResourceModule& en = ResourceModule::English();
    QCOMPARE(en.DialogCaption(131), QStringLiteral("Configuration Wizard v2.4 - Connection Settings"));
    // The ampersand marking the mnemonic is part of the text and is not stripped.
    QCOMPARE(en.DialogText(131, 1003), QStringLiteral("&Validate Incoming Data"));
    QCOMPARE(en.DialogText(142, 1027), QStringLiteral("&Spanish"));
    // value(0) yields an empty string for an empty list, so a dialog without statics shows up as a
    // failed comparison and not as an out-of-range access.
    QCOMPARE(en.DialogStatics(133).value(0), QStringLiteral("Select the template that best matches your desired UI"));
    QCOMPARE(en.DialogStatics(134).value(0), QStringLiteral("Click on any box in the preview to select events"));
    QCOMPARE(en.DialogText(131, 9999), QString());
    // Popups are found by position counted from 0, items by their id. Position 1 below is past the
    // only popup and gives an empty text.
    QCOMPARE(en.MenuPopup(137, 0), QStringLiteral("Options"));
    QCOMPARE(en.MenuItem(137, 32817), QStringLiteral("Open"));
    QCOMPARE(en.MenuItem(137, 32772), QStringLiteral("Configure"));
    QCOMPARE(en.MenuPopup(137, 1), QString());
}

void tst_ResourceModule::packReplacesEveryLookup()
{
    PackFixture packs;
    QVERIFY(packs.UseFrench());
    // Compares addresses: the module in use is the very object the fixture holds, not a copy.
    QCOMPARE(&CurrentResourceModule(), packs.french.get());
    // Found in the pack.
    QCOMPARE(LoadText(160), QStringLiteral("TEMPS"));
    QCOMPARE(CurrentResourceModule().DialogCaption(142), QStringLiteral("Choisir la langue"));
    QCOMPARE(CurrentResourceModule().DialogText(142, 1025), QStringLiteral("&Anglais"));
    QCOMPARE(CurrentResourceModule().DialogStatics(142), QStringList {QStringLiteral("Langue")});
    QCOMPARE(CurrentResourceModule().MenuPopup(137, 0), QStringLiteral("Options FR"));
    QCOMPARE(CurrentResourceModule().MenuItem(137, 32817), QStringLiteral("Ouvrir"));
    QVERIFY(!CurrentResourceModule().Picture(130).isEmpty());
    // Missing from the pack: empty, never the English item.
    QCOMPARE(LoadText(57344), QString());
    QCOMPARE(CurrentResourceModule().DialogText(142, 1026), QString());
    QCOMPARE(CurrentResourceModule().MenuItem(137, 32772), QString());
    QVERIFY(CurrentResourceModule().Picture(132).isEmpty());

    // Item 32772 was empty under the pack and has its English text again after the switch, so
    // using a pack does not alter the English tree.
    packs.UseEnglish();
    QCOMPARE(LoadText(160), QStringLiteral("TIME"));
    QCOMPARE(CurrentResourceModule().MenuItem(137, 32772), QStringLiteral("Configure"));
}

void tst_ResourceModule::unloadablePacks_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("missing file") << QStringLiteral("ABSENT.rcc");
    QTest::newRow("not a resource file") << QStringLiteral("VIVERUD.rcc");
    QTest::newRow("unreadable text table") << QStringLiteral("broken.rcc");
    QTest::newRow("no file name") << QString();
}

void tst_ResourceModule::unloadablePacks()
{
    QFETCH(QString, fileName);
    PackFixture packs;
    QVERIFY(!ResourceModule::LoadPackFromProgramFolder(fileName));
    // For the row without a name this path is the folder itself, which must be refused like an
    // unreadable file.
    QVERIFY(!ResourceModule::LoadPack(packs.dir.filePath(fileName)));
    // English stays in use.
    QCOMPARE(LoadText(160), QStringLiteral("TIME"));
}

void tst_ResourceModule::twoPacksLoadedTogether()
{
    PackFixture packs;
    // A relative name is never looked up in the working directory.
    QVERIFY(!ResourceModule::LoadPack(QStringLiteral("ZIDODOV.rcc")));
    // The same pack is loaded twice, once by bare name from the program folder and once by full
    // path. Anything the two shared would be lost to the second when the first is dropped.
    auto first = ResourceModule::LoadPackFromProgramFolder(QStringLiteral("ZIDODOV.rcc"));
    auto second = ResourceModule::LoadPack(packs.dir.filePath(QStringLiteral("ZIDODOV.rcc")));
    QVERIFY(first);
    QVERIFY(second);
    first.reset();
    // Packs are read whole: dropping one leaves the other and the English tree intact.
    QCOMPARE(second->String(159), QStringLiteral("TOUS"));
    QCOMPARE(ResourceModule::English().String(159), QStringLiteral("ALL"));
}

// Nothing is painted here, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(tst_ResourceModule)
#include "tst_ResourceModule.moc"
