/*
 * Runs the configuration wizard's dialogs and its Finish steps against real files in a temporary
 * program folder and checks settings, template, autostart entry, log and memory state afterwards.
 * Modal windows block the call that opens them, so a test first arms WhenModal with the clicks to
 * make and then calls the code that opens the window. Other tests skip the pages: they build a
 * WizardResult by hand and pass it to ApplyWizardResult, often with something in the way of a
 * file. The settings, the configuration, the logger, the system manager and the language pack are
 * shared state, so init builds them anew and cleanup takes them down. File pickers and error boxes
 * are replaced by recorders whose entries the tests compare.
 */
#include "AppSettings.h"
#include "BoxGrid.h"
#include "CLanguageDlg.h"
#include "CommunicationSettingsDialog.h"
#include "ConfigManager.h"
#include "DisplayValues.h"
#include "Logger.h"
#include "ResourceModule.h"
#include "ScreenLayout.h"
#include "Startup.h"
#include "SystemManager.h"
#include "TemplateWriter.h"
#include "TemplateXmlReader.h"
#include "TextHelpers.h"
#include "WizardFinish.h"
#include "WizardRunner.h"
#include "WizardTestSupport.h"
#include "ZAVOPropertySheet.h"

#include "LogFile.h"
#include "ProgramFolder.h"
#include "TestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include <signal.h>
#include <sys/resource.h>

using namespace std::chrono_literals;

// Makes the optional a known metatype so that addColumn and QFETCH can carry it in a QVariant. The
// macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<PixRect>)

namespace {

using IniValues = QMap<QString, QString>;

// Every "Section/Key" of a settings file with its value.
IniValues ReadIni(const QString& path)
{
    IniValues values;
    // A key Port in section CommSettings becomes "CommSettings/Port". The map is sorted, so
    // comparing two of them ignores the order of lines in the file; a key that occurs twice keeps
    // its last value.
    for (const Ini::Section& section : Ini::Parse(ReadBytes(path))) {
        for (const auto& key : section.keys)
            values.insert(section.name + u'/' + key.first, key.second);
    }
    return values;
}

// The keys every Finish writes whatever the source, with the colours and timings at their
// initial values.
IniValues CommonFinishValues()
{
    // The values are compared as text, so a colour written with other letter case or without its
    // "0x" would fail the comparison.
    return {{"CommSettings/NumberOfConnectionRetries", "100"}, {"CommSettings/RetryTimeInterval", "60"},
        {"CommSettings/ReadFailTimeOut", "60"}, {"DriveThruSettings/TimeChartColor", "0x8A2BE2"},
        {"DriveThruSettings/AverageChartColor", "0xB6316C"}, {"DriveThruSettings/A", "0x00FF00"},
        {"DriveThruSettings/B", "0x5CACEE"}, {"DriveThruSettings/C", "0xFFFF11"}, {"DriveThruSettings/D", "0xE3701A"},
        {"DriveThruSettings/F", "0xFF0000"}, {"TemplateSettings/selectedTemplate", "zavora.xml"}};
}

} // namespace

// One fixture for the whole run: the folder in root outlives the single tests, while settings, ui
// and the files in the folder are set up again for each data row.
class tst_WizardRunner : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these three by name: initTestCase runs once at the start, init before and
    // cleanup after each data row, cleanup also when the row failed.
    void initTestCase();
    void init();
    void cleanup();

    // A slot ending in _data fills the table for the slot of the same name without the ending,
    // which then runs once per row and reads its columns with QFETCH.
    void languageDialog_data();
    void languageDialog();
    void sheetCentring_data();
    void sheetCentring();
    void runnerCentresOnTheFirstDisplay_data();
    void runnerCentresOnTheFirstDisplay();
    void firstStart();
    void finish_data();
    void finish();
    void cancelWritesNothing();
    void cancelAfterATestChangesNoSetting();
    void finishReturnsTheChoicesAndChangesNothing();
    void failedSaveThroughTheRunner();
    void settingsSaveFailure_data();
    void settingsSaveFailure();
    void templateWriteFailure_data();
    void templateWriteFailure();
    void failedReconnectionAfterFinish_data();
    void failedReconnectionAfterFinish();

private:
    QString path(const QString& name) const { return root.filePath(name); }
    QString iniPath() const { return path(QStringLiteral("zavora.ini")); }
    QString logPath() const { return path(QStringLiteral("zavora.log")); }
    QString templatesPath() const { return path(QStringLiteral("templates")); }
    // Finish writes its template under this name and stores "zavora.xml" as the selected template.
    // Tests that expect no output check that this file does not exist.
    QString writtenTemplate() const { return path(QStringLiteral("templates/zavora.xml")); }
    // This lies below the folder initTestCase puts in XDG_CONFIG_HOME, so the tests do not touch
    // the autostart entries of the user who runs them.
    QString autostartPath() const { return path(QStringLiteral("config/autostart/zavora.desktop")); }
    // Runs `action` on the first modal window of that class once it is up.
    void WhenModal(const char* className, std::function<void(QWidget*)> action);
    // Demo-mode choices and a layout from a shipped template, for the Finish steps alone.
    WizardChoices DemoChoices(const QString& file) const;
    bool LoadShipped(ScreenLayout& layout, const QString& name);
    // The result of a Finish with those choices over the boxes of `layout`, which it takes.
    static WizardResult ResultOf(const WizardChoices& choices, ScreenLayout& layout);
    // The shell's dialogs with the error boxes recorded in ui.calls as "error|<text>" or, in the
    // program's own box centred on the first display, "centred error|<text>".
    StartupDialogs RecordingDialogs();
    // True when a new wizard run shows the sheet (it is then cancelled).
    bool OpensAgain(bool centre);
    // The user's steps on the connection page: the demo file chosen through "..." and validated.
    CommunicationSettingsDialog* ValidateDemoFile(ZAVOPropertySheet& sheet);

    ProgramFolder root;
    // SetWizardUi gets the address of this member. A fresh FakeWizardUi is therefore assigned into
    // it, which empties the records without moving the object.
    FakeWizardUi ui;
    std::unique_ptr<AppSettings> settings;
    // The waiting step is a member so that it can schedule itself again from inside its own body.
    // There is one slot: arming a second step replaces the first, so steps for successive windows
    // are nested.
    std::function<void()> poll;
};

void tst_WizardRunner::initTestCase()
{
    QVERIFY(root.isValid());
    // Set before any test runs, since the variable decides where the autostart entry goes.
    qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toUtf8());
    QVERIFY(QFile::copy(QStringLiteral(ZAVORA_FRENCH_PACK), path(QStringLiteral("ZIDODOV.rcc"))));
    // No test writes to demo.txt and init leaves it alone, so one copy serves the whole run.
    QVERIFY(QFile::copy(QStringLiteral(ZAVORA_FIXTURES "/demo/two-packets.txt"), path(QStringLiteral("demo.txt"))));
}

void tst_WizardRunner::init()
{
    // The settings name may be a folder left by the save failure tests or an ordinary file, so
    // both kinds of removal are tried; the one that does not apply simply fails or finds nothing.
    QDir(iniPath()).removeRecursively();
    QFile::remove(iniPath());
    QFile::remove(iniPath() + QStringLiteral(".bak"));
    QFile::remove(logPath());
    QFile::remove(autostartPath());
    // One row of templateWriteFailure leaves a plain file named templates. It has to go first, or
    // mkpath could not create the folder.
    QFile::remove(templatesPath());
    QDir(templatesPath()).removeRecursively();
    QVERIFY(QDir().mkpath(templatesPath()));
    // QFile::copy does not overwrite, so this works just because the folder was emptied above.
    // Emptying it also removes a zavora.xml written by the test before.
    for (const QString& name : QDir(QStringLiteral(ZAVORA_TEMPLATES)).entryList({QStringLiteral("*.xml")}))
        QVERIFY(QFile::copy(QStringLiteral(ZAVORA_TEMPLATES "/") + name, QDir(templatesPath()).filePath(name)));
    // The configuration is a singleton, and values loaded or set by the previous test would
    // otherwise still be there.
    ConfigManager::Instance()->Unload();
    QVERIFY(Logger::Initialize());
    // Wait times for the tests, handed over before any of them can start the system manager.
    SystemManager::Waits waits;
    waits.startTimeout = 5s;
    waits.second = 10ms;
    SystemManager::Instance()->SetWaits(waits);
    settings = std::make_unique<AppSettings>();
    settings->BuildLanguageList();
    ui = FakeWizardUi();
    SetWizardUi(&ui);
}

void tst_WizardRunner::cleanup()
{
    poll = nullptr;
    SystemManager::Terminate();
    settings.reset();
    // The pack pointer is global. Left set after a French test, it would give the next test French
    // texts where it expects the English ones.
    LanguageModule = nullptr;
    SetWizardUi(nullptr);
    ConfigManager::Instance()->Unload();
    Logger::Terminate();
}

// Call this before the code that opens the window, because that code does not return until the
// window closes. The action then runs inside the window's own event loop and has to close it, or
// the test hangs. A window of another class is left alone and looked at again 10 ms later.
void tst_WizardRunner::WhenModal(const char* className, std::function<void(QWidget*)> action)
{
    poll = [this, className, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->inherits(className)) {
            QTimer::singleShot(10, poll);
            return;
        }
        // The next step may wait for another window.
        const auto step = action;
        // A nested WhenModal assigns poll and so replaces the stored action; the local copy keeps
        // the running step and its captures alive until it returns.
        step(modal);
    };
    // The zero delay queues the first look for the next event loop, which is normally that of the
    // window about to open.
    QTimer::singleShot(0, poll);
}

// The file need not exist: failedReconnectionAfterFinish passes a missing one on purpose. Fields
// not set here keep the defaults of WizardChoices.
WizardChoices tst_WizardRunner::DemoChoices(const QString& file) const
{
    WizardChoices choices;
    choices.mode = DataSourceMode::DemoFile;
    choices.filePath = file;
    choices.autoLaunch = true;
    choices.showDriveThru = true;
    choices.selectedDisplay = 1;
    choices.maxChartLabels = 4;
    return choices;
}

WizardResult tst_WizardRunner::ResultOf(const WizardChoices& choices, ScreenLayout& layout)
{
    WizardResult result;
    result.choices = choices;
    // The grid is moved, so layout.grid must not be used after this call. A test that needs the
    // composed text, as templateWriteFailure does, has to compose it first.
    result.grid = std::move(layout.grid);
    result.driveThruWidth = layout.driveThruWidth;
    return result;
}

StartupDialogs tst_WizardRunner::RecordingDialogs()
{
    // askYesNo is not set here. Tests in which a question could come up assign their own answer
    // and record the ids.
    StartupDialogs dialogs;
    dialogs.showError = [this](const QString& text, bool centred) {
        ui.calls.append((centred ? QStringLiteral("centred error|") : QStringLiteral("error|")) + text);
    };
    return dialogs;
}

// True needs two things: the call reported no finished wizard, and the sheet really came up. A
// request refused because wizardRunning was still set would return false too, and opened tells the
// two apart.
bool tst_WizardRunner::OpensAgain(bool centre)
{
    bool opened = false;
    WhenModal("ZAVOPropertySheet", [&](QWidget* modal) {
        opened = true;
        static_cast<ZAVOPropertySheet*>(modal)->reject();
    });
    // The call stands on the left of && because opened gets its value while the call runs.
    return !ConfigureThroughWizard(*settings, centre, RecordingDialogs()) && opened;
}

CommunicationSettingsDialog* tst_WizardRunner::ValidateDemoFile(ZAVOPropertySheet& sheet)
{
    // The order of the clicks matters: the file source is picked first, the fake picker then
    // answers the browse button with fileToChoose, and validation tests the path that has arrived
    // on the page.
    CommunicationSettingsDialog* page = sheet.ConnectionPage();
    page->fileRadio->click();
    ui.fileToChoose = path(QStringLiteral("demo.txt"));
    page->browseButton->click();
    page->validateButton->click();
    return page;
}

bool tst_WizardRunner::LoadShipped(ScreenLayout& layout, const QString& name)
{
    // Reads from the templates folder, so it also loads the zavora.xml a Finish has written.
    // Success includes a non-null grid, which lets callers dereference it without another check.
    return LoadTemplate(2, layout, name, true, 0, 1) && layout.grid;
}

// Language numbers follow the radio order in the test: 0 English, 1 French, 2 Spanish. The
// cancelled row clicks French yet expects language 0 to stay, and the last row expects a French
// caption because the dialog is built before the switch to English.
void tst_WizardRunner::languageDialog_data()
{
    QTest::addColumn<int>("packBefore"); // -1: English as compiled
    QTest::addColumn<int>("startLanguage");
    QTest::addColumn<int>("click"); // -1: none
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("language");

    QTest::newRow("French, OK") << -1 << 0 << 1 << true << QStringLiteral("Select Language") << true << 1;
    QTest::newRow("Spanish kept, OK") << -1 << 2 << -1 << true << QStringLiteral("Select Language") << true << 2;
    QTest::newRow("French, Cancel") << -1 << 0 << 1 << false << QStringLiteral("Select Language") << false << 0;
    QTest::newRow("in French, English, OK") << 1 << 1 << 0 << true << QStringLiteral("Choisir la langue") << true << 0;
}

void tst_WizardRunner::languageDialog()
{
    QFETCH(int, packBefore);
    QFETCH(int, startLanguage);
    QFETCH(int, click);
    QFETCH(bool, ok);
    QFETCH(QString, caption);
    QFETCH(bool, result);
    QFETCH(int, language);

    ConfigManager::Instance()->Load(false);
    if (packBefore >= 0)
        QVERIFY(settings->SelectLanguage(true, packBefore));
    // Sets the preselected radio independently of the loaded pack, so a row can start with Spanish
    // while the texts are still English.
    settings->language = startLanguage;
    QString shownCaption;
    // Stays -1 if no radio is checked when the dialog opens, which then fails the comparison with
    // startLanguage.
    int checkedAtStart = -1;
    WhenModal("CLanguageDlg", [&](QWidget* modal) {
        auto* dialog = static_cast<CLanguageDlg*>(modal);
        shownCaption = dialog->windowTitle();
        // The list index is the language number, used both to find the checked radio and to pick
        // the one to click.
        const QList<QRadioButton*> radios {dialog->englishRadio, dialog->frenchRadio, dialog->spanishRadio};
        for (int i = 0; i < radios.size(); ++i) {
            if (radios[i]->isChecked())
                checkedAtStart = i;
        }
        if (click >= 0)
            radios[click]->click();
        (ok ? dialog->okButton : dialog->cancelButton)->click();
    });
    QCOMPARE(RunLanguageDialog(*settings), result);
    QCOMPARE(shownCaption, caption);
    QCOMPARE(checkedAtStart, startLanguage);
    QCOMPARE(settings->language, language);
    // GetInt returns whether the key was found. No settings file was loaded, so after Cancel the
    // key must be absent and the call must return false, the same value as the dialog's result.
    int stored = -1;
    QCOMPARE(
        ConfigManager::Instance()->GetInt(QStringLiteral("ApplicationSettings"), QStringLiteral("Language"), stored),
        result);
    if (result) {
        QCOMPARE(stored, language);
        // The pack of the chosen language is the one texts come from now.
        QCOMPARE(LanguageModule != nullptr, language == 1);
        // initTestCase copies just the French pack. For Spanish as for English the test therefore
        // expects a null LanguageModule and the English text.
        QCOMPARE(LoadText(131),
            language == 1 ? QStringLiteral("Impossible d'établir la connexion.")
                          : QStringLiteral("Failed to establish connection."));
    }
}

// PixRect holds left, top, right and bottom. The position is the middle of the area less half of
// 500 x 400: in the first row x = (0 + 1280) / 2 - 250 = 390 and y = (30 + 1024) / 2 - 200 = 327.
// The third row gives x = -640 - 250 = -890, which covers negative coordinates.
void tst_WizardRunner::sheetCentring_data()
{
    QTest::addColumn<PixRect>("area");
    QTest::addColumn<QPoint>("position");

    QTest::newRow("first display below a bar") << PixRect {0, 30, 1280, 1024} << QPoint(390, 327);
    QTest::newRow("first display on the right") << PixRect {1280, 0, 2560, 1024} << QPoint(1670, 312);
    QTest::newRow("first display on the left") << PixRect {-1280, 0, 0, 1024} << QPoint(-890, 312);
}

void tst_WizardRunner::sheetCentring()
{
    QFETCH(PixRect, area);
    QFETCH(QPoint, position);

    ZAVOPropertySheet sheet;
    // The window rectangle, frame included, is to be 500 x 400.
    sheet.show();
    // The frame's size is known once the window has been shown. Taking it off 500 x 400 makes the
    // outer rectangle come out at that size whatever the platform's borders are.
    const QSize frame = sheet.frameGeometry().size() - sheet.size();
    sheet.hide();
    sheet.setFixedSize(QSize(500, 400) - frame);
    // Both fields are set while the sheet is hidden, so that the second show places it.
    sheet.centreOnFirstDisplay = true;
    sheet.firstDisplayArea = area;
    sheet.show();
    QCOMPARE(sheet.frameGeometry().size(), QSize(500, 400));
    QCOMPARE(sheet.frameGeometry().topLeft(), position);
    QVERIFY(sheet.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// An area is expected just when centring is asked for and the first display is attached. In the
// second row the sheet still has its centring flag but no area to use.
void tst_WizardRunner::runnerCentresOnTheFirstDisplay_data()
{
    QTest::addColumn<bool>("centre");
    QTest::addColumn<bool>("attached");
    QTest::addColumn<std::optional<PixRect>>("area");

    const PixRect work {100, 50, 1380, 1074};
    QTest::newRow("centred, attached") << true << true << std::optional<PixRect>(work);
    QTest::newRow("centred, not attached") << true << false << std::optional<PixRect>();
    QTest::newRow("not centred") << false << true << std::optional<PixRect>();
}

void tst_WizardRunner::runnerCentresOnTheFirstDisplay()
{
    QFETCH(bool, centre);
    QFETCH(bool, attached);
    QFETCH(std::optional<PixRect>, area);

    ConfigManager::Instance()->Load(false);
    devices first;
    first.attached = attached;
    first.workArea = {100, 50, 1380, 1074};
    settings->displays = {first};
    std::optional<PixRect> shownArea;
    // Starts as the opposite of the expected value, so the comparison fails if the sheet never
    // came up.
    bool shownCentred = !centre;
    QString title;
    WhenModal("ZAVOPropertySheet", [&](QWidget* modal) {
        auto* sheet = static_cast<ZAVOPropertySheet*>(modal);
        shownArea = sheet->firstDisplayArea;
        shownCentred = sheet->centreOnFirstDisplay;
        title = sheet->windowTitle();
        sheet->reject();
    });
    // Rejecting the sheet gives an empty result.
    QVERIFY(!RunConfigWizard(*settings, centre));
    QCOMPARE(shownCentred, centre);
    // Presence is compared first; the rectangles are compared only when a value is expected, so
    // neither optional is read while empty.
    QCOMPARE(shownArea.has_value(), area.has_value());
    if (area)
        QCOMPARE(shownArea->ToQRect(), area->ToQRect());
    QCOMPARE(title, QStringLiteral("Configuration Wizard v2.4 - Connection Settings"));
}

// Follows the very first start in one go: the language dialog opens, French is confirmed, and the
// wizard that follows must already speak French.
void tst_WizardRunner::firstStart()
{
    QString sheetTitle;
    QString status;
    bool nextEnabled = false;
    int pageShown = -1;
    WhenModal("CLanguageDlg", [&](QWidget* modal) {
        auto* dialog = static_cast<CLanguageDlg*>(modal);
        dialog->frenchRadio->click();
        dialog->okButton->click();
        // Armed inside the first step, because poll holds one step at a time and the sheet appears
        // only after the language dialog has closed.
        WhenModal("ZAVOPropertySheet", [&](QWidget* next) {
            auto* sheet = static_cast<ZAVOPropertySheet*>(next);
            pageShown = sheet->currentId();
            sheetTitle = sheet->windowTitle();
            CommunicationSettingsDialog* page = ValidateDemoFile(*sheet);
            status = page->statusLabel->text();
            nextEnabled = sheet->button(QWizard::NextButton)->isEnabled();
            sheet->button(QWizard::CancelButton)->click();
        });
    });
    // No settings file: the language, then the wizard, which the user cancels after the test.
    QVERIFY(!StartupConfiguration(*settings));
    // Cancelling the wizard keeps the language in memory, although no settings file is written.
    QCOMPARE(settings->language, 1);
    QCOMPARE(pageShown, 0);
    QCOMPARE(sheetTitle, QStringLiteral("Assistant de configuration v2.4 - Paramètres de connexion"));
    // The one recorded call is the file picker, so no error box came up on the way.
    QCOMPARE(ui.calls, QStringList {QStringLiteral("file|Choisir un fichier")});
    QCOMPARE(ui.dialogFilter, QStringLiteral("Fichiers de données (*.txt *.dat)"));
    QCOMPARE(status, QStringLiteral("Validation des données réussie. Cliquez sur Suivant pour continuer."));
    QVERIFY(nextEnabled);
    QVERIFY(!settings->wizardRunning);
    QVERIFY(!QFile::exists(iniPath()));
    QVERIFY(!QFile::exists(writtenTemplate()));
}

// The flag also flips display, time format, side and label count in the test, so a value that is
// not carried through shows up in at least one row.
void tst_WizardRunner::finish_data()
{
    QTest::addColumn<bool>("timer");

    QTest::newRow("timer") << true;
    QTest::newRow("demo file") << false;
}

void tst_WizardRunner::finish()
{
    QFETCH(bool, timer);

    TimerSimulator simulator;
    // The port comes from the started simulator, and a value above 0 means it is up. The demo row
    // needs no server and uses 0.
    const int port = timer ? simulator.Start({QStringLiteral(ZAVORA_FIXTURES "/timer-packets.dat"),
                         QStringLiteral("--pace"), QStringLiteral("0.1")})
                           : 0;
    QVERIFY(!timer || port > 0);
    const QString oldDemo = path(QStringLiteral("old-demo.txt"));
    const QString demo = path(QStringLiteral("demo.txt"));
    // Earlier settings with another demo file, loaded before the sheet is built because the page
    // takes its initial path from them. The timer row later expects this old path to survive.
    QVERIFY(WriteBytes(iniPath(), "[CommSettings]\r\nDataFromFile=1\r\nFilePath=" + oldDemo.toUtf8() + "\r\n"));
    QVERIFY(ConfigManager::Instance()->Load(false));

    // The connection page as the user leaves it.
    ZAVOPropertySheet sheet(settings.get());
    CommunicationSettingsDialog* page = sheet.ConnectionPage();
    sheet.show();
    QCOMPARE(page->filePathEdit->text(), oldDemo);
    if (timer) {
        page->timerRadio->click();
        QTest::keyClicks(page->addressEdit, QStringLiteral("127.0.0.1"));
        QTest::keyClicks(page->portEdit, QString::number(port));
        // The click toggles the box on. The demo row leaves it alone, and so expects AutoLaunch 0
        // and no autostart entry.
        page->autoLaunchCheck->click();
    } else {
        ui.fileToChoose = demo;
        page->browseButton->click();
    }
    page->validateButton->click();
    // Text 129 is the message of a successful validation. Next is clicked only after it, and the
    // page number 1 confirms that the sheet moved on.
    QCOMPARE(page->statusLabel->text(), LoadText(129));
    sheet.button(QWizard::NextButton)->click();
    QCOMPARE(sheet.currentId(), 1);

    // The template and event pages' choices, over a shipped template.
    QVERIFY(LoadShipped(sheet.model.preview, QStringLiteral("two-lanes.xml")));
    QCOMPARE(sheet.model.preview.driveThruWidth, 15);
    // A reference into the sheet's model, so these assignments are what TakeResult hands over.
    WizardChoices& chosen = sheet.model.choices;
    chosen.showDriveThru = timer;
    chosen.timeFormat = timer ? TimeFormat::Seconds : TimeFormat::MinutesSeconds;
    chosen.selectedDisplay = timer ? 2 : 1;
    chosen.sideA = timer ? SideAPlace::Right : SideAPlace::Left;
    chosen.maxChartLabels = timer ? 7 : 3;
    const WizardResult result = TakeResult(sheet);
    QCOMPARE(result.choices.mode, timer ? DataSourceMode::Timer : DataSourceMode::DemoFile);
    QCOMPARE(result.choices.port, timer ? QString::number(port) : QString());
    QVERIFY(result.grid);
    QCOMPARE(result.driveThruWidth, 15);

    QStringList asked;
    StartupDialogs dialogs = RecordingDialogs();
    dialogs.askYesNo = [&](unsigned id) {
        asked.append(QString::number(id));
        return false;
    };
    QVERIFY(ApplyWizardResult(*settings, result, true, dialogs));
    QVERIFY(!settings->wizardRunning);
    // The filter looks for a substring, so it catches "centred error|" entries as well.
    QVERIFY(ui.calls.filter(QStringLiteral("error|")).isEmpty());

    IniValues expected = CommonFinishValues();
    // The source not chosen is not wiped from the file: with the timer, FilePath still holds the
    // old demo file. In the demo row port and address are empty because none were ever entered.
    expected.insert({{"CommSettings/Port", timer ? QString::number(port) : QString()},
        {"CommSettings/Address", timer ? QStringLiteral("127.0.0.1") : QString()},
        {"CommSettings/DataFromFile", timer ? "0" : "1"}, {"CommSettings/FilePath", timer ? oldDemo : demo},
        {"ApplicationSettings/AutoLaunch", timer ? "1" : "0"}, {"TemplateSettings/MaxChartLabels", timer ? "7" : "3"},
        {"TemplateSettings/ShowDT", timer ? "1" : "0"}, {"DriveThruSettings/ShowTimeInSeconds", timer ? "1" : "0"},
        {"DisplayDevice/SelectedDisplayDevice", timer ? "2" : "1"},
        {"DriveThruSettings/ShowSideAOnLeft", timer ? "false" : "true"},
        // Stored by the connection test.
        {"DriveThruSettings/NumberOfEvents", "2"}, {"DriveThruSettings/NumberOfDriveThrus", "1"},
        {"DriveThruSettings/MaximumCars", "8"}});
    // The maps are compared whole, so a key too many fails the test just like a wrong value.
    QCOMPARE(ReadIni(iniPath()), expected);
    QCOMPARE(QFile::exists(autostartPath()), timer);

    const QStringList log = LogTexts(logPath());
    // The log gives the order of the steps: the finish message, then the template, then the
    // settings directly after it. Since finished must be at least 0, wrote > finished also rules
    // out a line that was not found.
    const qsizetype finished = log.indexOf(
        QStringLiteral("INFO: User finished the configuration wizard. Going to create XML template file."));
    const qsizetype wrote = log.indexOf(QStringLiteral("INFO: Wrote XML to file ") + writtenTemplate());
    QVERIFY2(finished >= 0 && wrote > finished, qPrintable(log.join(u'\n')));
    QCOMPARE(log.value(wrote + 1), QStringLiteral("INFO: Writing Configuration Settings. "));

    // Reloaded and reconnected with what was saved.
    QCOMPARE(settings->templateName, QStringLiteral("zavora.xml"));
    QCOMPARE(settings->dataFromFile, !timer);
    QCOMPARE(settings->source, timer ? QStringLiteral("127.0.0.1") : demo);
    QCOMPARE(settings->maxChartLabels, timer ? 7 : 3);
    QCOMPARE(ShowTimeInSeconds, timer);
    QVERIFY(settings->communicator);
    QVERIFY(SystemManager::Instance()->running);
    QVERIFY(asked.isEmpty());
    QVERIFY(!settings->exitRequested);
    // A global that init does not reset; the demo row has turned it off, so it is put back for the
    // tests that follow.
    ShowTimeInSeconds = true;

    // The template is well-formed XML and reads back to the same boxes.
    const QByteArray written = ReadBytes(writtenTemplate());
    // The result was passed as const and still owns its grid, so the expected text can be composed
    // from it again.
    QCOMPARE(written, ComposeTemplateText(*result.grid, 15).toUtf8());
    QVERIFY(written.contains("drivethruwidth=\"15\""));
    QCOMPARE(RunProgram({QStringLiteral("xmllint"), QStringLiteral("--noout"), writtenTemplate()}), 0);
    ScreenLayout reread;
    QVERIFY(LoadShipped(reread, QStringLiteral("zavora.xml")));
    // A full round trip: composing the boxes read back must give the same bytes, so nothing is
    // lost between writer and reader.
    QCOMPARE(ComposeTemplateText(*reread.grid, reread.driveThruWidth).toUtf8(), written);
    QCOMPARE(reread.grid->strips.size(), size_t(2));
}

// Cancels while a template is loaded in the preview and after a second request was made, to show
// that neither changes the settings, the files or the log.
void tst_WizardRunner::cancelWritesNothing()
{
    QVERIFY(WriteBytes(iniPath(), "[TemplateSettings]\r\nselectedTemplate=two-lanes.xml\r\n"));
    QVERIFY(ConfigManager::Instance()->Load(false));
    settings->templateName = QStringLiteral("two-lanes.xml");
    bool runningWhileOpen = false;
    bool previewLoaded = false;
    int previewWidth = 0;
    // Starts as true so that a step that never ran fails the check below.
    bool secondRequest = true;
    int sheets = 0;
    WhenModal("ZAVOPropertySheet", [&](QWidget* modal) {
        runningWhileOpen = settings->wizardRunning;
        // The preview loads a template of its own.
        ScreenLayout& preview = static_cast<ZAVOPropertySheet*>(modal)->model.preview;
        previewLoaded = LoadShipped(preview, QStringLiteral("two-lanes.xml"));
        previewWidth = preview.driveThruWidth;
        // Another request (the tray's "Configure") while the wizard is open.
        secondRequest = ConfigureThroughWizard(*settings, true, RecordingDialogs());
        // Counted before Cancel, while the first sheet is up: exactly one visible sheet means the
        // refused request did not open its own.
        for (QWidget* window : QApplication::topLevelWidgets())
            sheets += qobject_cast<ZAVOPropertySheet*>(window) && window->isVisible() ? 1 : 0;
        static_cast<ZAVOPropertySheet*>(modal)->button(QWizard::CancelButton)->click();
    });
    QVERIFY(!ConfigureThroughWizard(*settings, false, RecordingDialogs()));
    QVERIFY(runningWhileOpen);
    QVERIFY(previewLoaded);
    QVERIFY(!secondRequest);
    QCOMPARE(sheets, 1);
    QVERIFY(!settings->wizardRunning);
    QCOMPARE(previewWidth, 15);
    QCOMPARE(ReadBytes(iniPath()), QByteArray("[TemplateSettings]\r\nselectedTemplate=two-lanes.xml\r\n"));
    // A save leaves the former file as .bak, so its absence shows that no save took place, not
    // merely that the same bytes were written.
    QVERIFY(!QFile::exists(iniPath() + QStringLiteral(".bak")));
    QVERIFY(!QFile::exists(writtenTemplate()));
    QVERIFY(!QFile::exists(autostartPath()));
    QCOMPARE(settings->templateName, QStringLiteral("two-lanes.xml"));
    const QStringList log = LogTexts(logPath());
    QVERIFY(log.filter(QStringLiteral("User finished")).isEmpty());
    QVERIFY(log.filter(QStringLiteral("Wrote XML")).isEmpty());

    // The wizard opens again afterwards.
    QVERIFY(OpensAgain(true));
}

void tst_WizardRunner::cancelAfterATestChangesNoSetting()
{
    // The settings of a two-lane timer; the user then tests a one-lane demo file and cancels.
    const QByteArray ini = "[CommSettings]\r\nDataFromFile=0\r\nAddress=10.0.0.9\r\nPort=4000\r\n"
                           "[DriveThruSettings]\r\nMaximumCars=12\r\nNumberOfDriveThrus=2\r\nNumberOfEvents=4\r\n";
    QVERIFY(WriteBytes(iniPath(), ini));
    QVERIFY(ConfigManager::Instance()->Load(false));
    // Lets Shutdown write the settings file. Tested counts that had slipped into the configuration
    // would then reach the disk.
    settings->exitSaveAllowed = true;
    QString status;
    QList<int> tested;
    WhenModal("ZAVOPropertySheet", [&](QWidget* modal) {
        auto* sheet = static_cast<ZAVOPropertySheet*>(modal);
        CommunicationSettingsDialog* page = ValidateDemoFile(*sheet);
        status = page->statusLabel->text();
        // Copied while the sheet exists, since it is gone once RunConfigWizard returns.
        if (const std::optional<TestedCounts>& counts = sheet->model.choices.counts)
            tested = {counts->driveThrus, counts->events, counts->maximumCars};
        sheet->button(QWizard::CancelButton)->click();
    });
    QVERIFY(!RunConfigWizard(*settings, false));
    QCOMPARE(status, LoadText(129));

    // Neither the settings in memory nor, after the exit's save, the file have changed.
    const QString section = QStringLiteral("DriveThruSettings");
    QList<int> stored;
    for (const QString& key :
        {QStringLiteral("NumberOfDriveThrus"), QStringLiteral("NumberOfEvents"), QStringLiteral("MaximumCars")}) {
        // Matches none of the expected 2, 4 and 12, so a value left untouched cannot pass.
        int value = -100;
        ConfigManager::Instance()->GetInt(section, key, value);
        stored.append(value);
    }
    QCOMPARE(stored, (QList<int> {2, 4, 12}));
    settings->Shutdown();
    // The backup with the old bytes proves that Shutdown did save; without that, the checks on the
    // file below would pass trivially.
    QCOMPARE(ReadBytes(iniPath() + QStringLiteral(".bak")), ini);
    const IniValues saved = ReadIni(iniPath());
    QCOMPARE(saved.value(QStringLiteral("DriveThruSettings/NumberOfDriveThrus")), QStringLiteral("2"));
    QCOMPARE(saved.value(QStringLiteral("DriveThruSettings/NumberOfEvents")), QStringLiteral("4"));
    QCOMPARE(saved.value(QStringLiteral("DriveThruSettings/MaximumCars")), QStringLiteral("12"));
    QCOMPARE(saved.value(QStringLiteral("CommSettings/DataFromFile")), QStringLiteral("0"));
    QVERIFY(!QFile::exists(writtenTemplate()));
    // The pages had the tested counts while the wizard was open.
    QCOMPARE(tested, (QList<int> {1, 2, 8}));
}

// RunConfigWizard just collects the choices and the boxes. The test checks both the returned
// result and that files, settings and connection are as before.
void tst_WizardRunner::finishReturnsTheChoicesAndChangesNothing()
{
    ConfigManager::Instance()->Load(false);
    settings->templateName = QStringLiteral("two-lanes.xml");
    WhenModal("ZAVOPropertySheet", [&](QWidget* modal) {
        auto* sheet = static_cast<ZAVOPropertySheet*>(modal);
        ValidateDemoFile(*sheet);
        // Two steps lead from the connection page to the last one, where Finish can be clicked.
        // The validation before them is needed to get past the first page.
        sheet->next();
        sheet->next();
        sheet->button(QWizard::FinishButton)->click();
    });
    const std::optional<WizardResult> result = RunConfigWizard(*settings, false);

    QVERIFY(result);
    QCOMPARE(result->choices.mode, DataSourceMode::DemoFile);
    QCOMPARE(result->choices.filePath, path(QStringLiteral("demo.txt")));
    QVERIFY(result->choices.counts);
    QCOMPARE(result->choices.counts->maximumCars, 8);
    QVERIFY(result->grid);
    // The template page's first template in name order, one-lane-charts.xml, with its width.
    QCOMPARE(result->grid->strips.size(), size_t(2));
    QCOMPARE(result->driveThruWidth, 20);
    // Storing, writing and reconnecting are the caller's: nothing has happened yet.
    QVERIFY(!QFile::exists(iniPath()));
    QVERIFY(!QFile::exists(writtenTemplate()));
    QVERIFY(!QFile::exists(autostartPath()));
    QCOMPARE(settings->templateName, QStringLiteral("two-lanes.xml"));
    QVERIFY(!settings->communicator);
    QVERIFY(!SystemManager::Instance()->running);
    QVERIFY(LogTexts(logPath()).filter(QStringLiteral("User finished")).isEmpty());
}

void tst_WizardRunner::failedSaveThroughTheRunner()
{
    // Something that blocks the settings file's name, whoever runs the test.
    QVERIFY(QDir().mkdir(iniPath()));
    ConfigManager::Instance()->Load(false);
    bool loaded = false;
    int previewWidth = 0;
    WhenModal("ZAVOPropertySheet", [&](QWidget* modal) {
        // Through the pages to Finish.
        auto* sheet = static_cast<ZAVOPropertySheet*>(modal);
        ValidateDemoFile(*sheet);
        sheet->next();
        loaded = LoadShipped(sheet->model.preview, QStringLiteral("two-lanes.xml"));
        previewWidth = sheet->model.preview.driveThruWidth;
        sheet->next();
        // Drops the picker entry recorded by ValidateDemoFile, so the list compared below holds
        // just what happens after Finish.
        ui.calls.clear();
        sheet->accept();
    });
    // False here means that the save failed, not that the user cancelled; the sheet was accepted.
    QVERIFY(!ConfigureThroughWizard(*settings, false, RecordingDialogs()));
    QVERIFY(loaded);
    QCOMPARE(ui.calls, QStringList {QStringLiteral("error|Error saving configuration.")});
    // The template is written before the settings, so it is there although the settings could not
    // be saved. Its width of 15 shows that it came from the preview loaded in the step.
    QCOMPARE(ReadBytes(writtenTemplate()).contains("drivethruwidth=\"15\""), true);
    QVERIFY(!settings->wizardRunning);
    QCOMPARE(previewWidth, 15);

    QVERIFY(OpensAgain(false));
}

// The box is centred on the first display only when centring is asked for and the view is on
// another display. With the view on display 1, or without centring, the plain box is expected.
void tst_WizardRunner::settingsSaveFailure_data()
{
    QTest::addColumn<bool>("centre");
    QTest::addColumn<int>("display");
    QTest::addColumn<QString>("shown");

    const QString text = QStringLiteral("Error saving configuration.");
    QTest::newRow("centred, view on display 2") << true << 2 << QStringLiteral("centred error|") + text;
    QTest::newRow("centred, view on display 1") << true << 1 << QStringLiteral("error|") + text;
    QTest::newRow("not centred, view on display 2") << false << 2 << QStringLiteral("error|") + text;
}

void tst_WizardRunner::settingsSaveFailure()
{
    QFETCH(bool, centre);
    QFETCH(int, display);
    QFETCH(QString, shown);

    QVERIFY(QDir().mkdir(iniPath()));
    ConfigManager::Instance()->Load(false);
    // The display in the settings decides, not the choice: DemoChoices selects display 1 in all
    // three rows, and the first row still expects the centred box. The failed save keeps the
    // settings from being reloaded.
    settings->selectedDisplay = display;
    ScreenLayout layout;
    QVERIFY(LoadShipped(layout, QStringLiteral("two-lanes.xml")));
    QStringList asked;
    StartupDialogs dialogs = RecordingDialogs();
    dialogs.askYesNo = [&](unsigned id) {
        asked.append(QString::number(id));
        return false;
    };
    QVERIFY(!ApplyWizardResult(
        *settings, ResultOf(DemoChoices(path(QStringLiteral("demo.txt"))), layout), centre, dialogs));
    QCOMPARE(ui.calls, QStringList {shown});

    // Nothing reloaded or reconnected; the template and its name are already written.
    const QStringList log = LogTexts(logPath());
    const qsizetype failed = log.indexOf(QStringLiteral("ERROR: Failed to save configuration settings. "));
    QVERIFY2(failed >= 0, qPrintable(log.join(u'\n')));
    // The error has to be the last line, so no later step logged anything.
    QCOMPARE(log.size(), failed + 1);
    QVERIFY(!SystemManager::Instance()->running);
    QVERIFY(!settings->communicator);
    QVERIFY(asked.isEmpty());
    QVERIFY(QFileInfo(iniPath()).isDir());
    QVERIFY(QFile::exists(writtenTemplate()));
    QCOMPARE(settings->templateName, QStringLiteral("zavora.xml"));
}

void tst_WizardRunner::templateWriteFailure_data()
{
    QTest::addColumn<QString>("blocker");

    // Tests may run as root, whom a read-only folder does not stop: these fail for anybody.
    QTest::newRow("template name taken by a folder") << QStringLiteral("folder");
    QTest::newRow("templates is a file") << QStringLiteral("file");
    QTest::newRow("file size limit, old template kept") << QStringLiteral("limit");
}

// A failed template write must stop Finish before any setting changes. The three rows block it in
// different ways and share the same checks.
void tst_WizardRunner::templateWriteFailure()
{
    QFETCH(QString, blocker);

    const QByteArray ini = "[TemplateSettings]\r\nselectedTemplate=old.xml\r\n";
    QVERIFY(WriteBytes(iniPath(), ini));
    QVERIFY(ConfigManager::Instance()->Load(false));
    settings->templateName = QStringLiteral("old.xml");
    ScreenLayout layout;
    QVERIFY(LoadShipped(layout, QStringLiteral("two-lanes.xml")));
    // Put where the write would hit, so that the test can tell later whether the old bytes
    // survived.
    const QByteArray oldTemplate = "<?xml version=\"1.0\" ?>\r\n<QETemplate>\r\n</QETemplate>";
    if (blocker == QStringLiteral("folder")) {
        QVERIFY(QDir().mkdir(writtenTemplate()));
    } else if (blocker == QStringLiteral("file")) {
        QVERIFY(QDir(templatesPath()).removeRecursively());
        QVERIFY(WriteBytes(templatesPath(), oldTemplate));
    } else {
        QVERIFY(WriteBytes(writtenTemplate(), oldTemplate));
    }
    // Compared again at the end to detect a temporary file left behind by the failed write. In the
    // row where templates is a file, both lists are empty.
    const QStringList entriesBefore = QDir(templatesPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    // A full disk, as far as this process is concerned: no file may grow past 600 bytes. The log
    // starts empty so that its few lines still fit.
    constexpr rlim_t sizeLimit = 600;
    // Without a text longer than the limit the last row would not fail as planned. This has to
    // come before ResultOf, which takes the grid.
    QVERIFY(ComposeTemplateText(*layout.grid, layout.driveThruWidth).toUtf8().size() > qsizetype(sizeLimit));
    QFile::remove(logPath());
    rlimit previous {};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &previous) == 0);
    // Crossing the size limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write returns an error the program can handle.
    const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    if (blocker == QStringLiteral("limit")) {
        rlimit limited = previous;
        // Only the soft limit is lowered. The hard one stays, so the process may raise the limit
        // again without special rights.
        limited.rlim_cur = sizeLimit;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
    }
    const WizardResult finished = ResultOf(DemoChoices(path(QStringLiteral("demo.txt"))), layout);
    // The result is kept and checked later because QVERIFY returns from the function on failure;
    // between setting the limit and restoring it, that would leave the limit on for the tests that
    // follow.
    const bool result = ApplyWizardResult(*settings, finished, false, RecordingDialogs());
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::signal(SIGXFSZ, previousHandler);

    QVERIFY(!result);
    QCOMPARE(ui.calls, QStringList {QStringLiteral("error|Error saving configuration.")});
    const QStringList log = LogTexts(logPath());
    // Two lines, the second being the write error, so no line about writing settings was added.
    QCOMPARE(log.size(), 2);
    QVERIFY2(log.at(1).startsWith(QStringLiteral("ERROR: Failed to write XML to file ") + writtenTemplate() + ". "),
        qPrintable(log.join(u'\n')));
    // No setting changed, the template in use is whole.
    QCOMPARE(settings->templateName, QStringLiteral("old.xml"));
    QString selected;
    QVERIFY(ConfigManager::Instance()->GetString(
        QStringLiteral("TemplateSettings"), QStringLiteral("selectedTemplate"), selected));
    QCOMPARE(selected, QStringLiteral("old.xml"));
    // The loaded file has no such key. Finding it now would mean that the choices had been stored
    // in memory, even though the file is unchanged.
    QVERIFY(
        !ConfigManager::Instance()->GetString(QStringLiteral("CommSettings"), QStringLiteral("FilePath"), selected));
    QCOMPARE(ReadBytes(iniPath()), ini);
    QVERIFY(!QFile::exists(autostartPath()));
    if (blocker == QStringLiteral("folder"))
        QVERIFY(QFileInfo(writtenTemplate()).isDir());
    else if (blocker == QStringLiteral("file"))
        QCOMPARE(ReadBytes(templatesPath()), oldTemplate);
    else
        QCOMPARE(ReadBytes(writtenTemplate()), oldTemplate);
    QCOMPARE(QDir(templatesPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entriesBefore);
}

// Both answers end with the program asked to exit; they differ in whether a new wizard is shown
// and in the last log line.
void tst_WizardRunner::failedReconnectionAfterFinish_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("lastLine");

    QTest::newRow("Yes, the new wizard cancelled")
        << true << QStringLiteral("ERROR: User cancelled the configuration wizard. Exiting from the application.");
    QTest::newRow("No")
        << false
        << QStringLiteral("ERROR: User selected not to run the configuration wizard. Exiting from the application.");
}

void tst_WizardRunner::failedReconnectionAfterFinish()
{
    QFETCH(bool, yes);
    QFETCH(QString, lastLine);

    ConfigManager::Instance()->Load(false);
    ScreenLayout layout;
    QVERIFY(LoadShipped(layout, QStringLiteral("two-lanes.xml")));
    QStringList asked;
    StartupDialogs dialogs = RecordingDialogs();
    dialogs.askYesNo = [&](unsigned id) {
        asked.append(QString::number(id));
        return yes;
    };
    bool reopened = false;
    int sheets = 0;
    bool runningWhileOpen = false;
    // Armed for both rows. With "No" no sheet appears, the step never runs, and reopened, sheets
    // and runningWhileOpen keep their initial values.
    WhenModal("ZAVOPropertySheet", [&](QWidget* modal) {
        reopened = true;
        runningWhileOpen = settings->wizardRunning;
        // The wizard the shell offers is a new one, not opened from inside the finished one.
        for (QWidget* window : QApplication::topLevelWidgets())
            sheets += qobject_cast<ZAVOPropertySheet*>(window) ? 1 : 0;
        static_cast<ZAVOPropertySheet*>(modal)->reject();
    });
    // True although the connection failed, because the settings were saved. What follows from the
    // failed connection is told through exitRequested.
    QVERIFY(ApplyWizardResult(
        *settings, ResultOf(DemoChoices(path(QStringLiteral("no-such-demo.txt"))), layout), false, dialogs));
    // Exactly one question: cancelling the new wizard must not bring it up again.
    QCOMPARE(asked, QStringList {QStringLiteral("150")});
    QCOMPARE(reopened, yes);
    // Hidden sheets count here too, so a finished wizard still in memory would make this 2.
    QCOMPARE(sheets, yes ? 1 : 0);
    QCOMPARE(runningWhileOpen, yes);
    QVERIFY(!settings->wizardRunning);
    QCOMPARE(LogTexts(logPath()).last(), lastLine);
    // The settings were saved; the caller is told to end the program, as the log says.
    QVERIFY(ReadBytes(iniPath()).contains("FilePath=" + path(QStringLiteral("no-such-demo.txt")).toUtf8()));
    QVERIFY(settings->exitRequested);
}

// Supplies main with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_WizardRunner)
#include "tst_WizardRunner.moc"
