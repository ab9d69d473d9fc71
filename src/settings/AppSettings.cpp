/*
 * Holds the settings as typed values for the whole process, switches the display language and
 * writes back the few values that change at run time. LoadConfiguration runs its steps in a fixed
 * order and ends at the first missing required key, keeping what was loaded up to then. Most
 * values land in the object's fields, while the chart colours, the grade colours and the time
 * format go to variables shared with the display. SelectLanguage relies on a list built earlier.
 * Shutdown stops the acquisition before it gives up the data source, and stores the values before
 * the configuration is unloaded.
 */
#include "AppSettings.h"

#include "AutoLaunch.h"
#include "CommunicationInterface.h"
#include "ConfigManager.h"
#include "DisplayValues.h"
#include "Logger.h"
#include "ResourceModule.h"
#include "SettingsKeys.h"
#include "SystemManager.h"
#include "TextHelpers.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

namespace keys = SettingsKeys;

struct LanguageRow {
    unsigned nameId;
    const char* library;
    // Qt's own catalogue of the same language, for the texts of its standard buttons.
    const char* qtCatalogue;
};

// The position of a row is the language index that gets stored and that SelectLanguage takes, so
// moving a row would change the meaning of saved choices. An empty library means that no pack is
// loaded.
constexpr LanguageRow languageTable[] = {
    {147, "", ""},
    {148, "ZIDODOV.rcc", "qtbase_fr"},
    {153, "VIVERUD.rcc", "qtbase_es"},
};

struct ColorRow {
    const keys::Setting<QStringView>& key;
    const char* missing;
    const char* found;
};

// The chart colours first, then the grades A, B, C, D and F.
const ColorRow colorTable[] = {
    {keys::timeChartColor, "Failed to load the time chart color.", "Color for TimeChart is %1"},
    {keys::averageChartColor, "Failed to load the average chart color.", "Color for Average Chart is %1"},
    {keys::gradeAColor, "Failed to load the color of GradeA.", "Color of GradeA is %1"},
    {keys::gradeBColor, "Failed to load the color of GradeB.", "Color of GradeB is %1"},
    {keys::gradeCColor, "Failed to load the color of GradeC.", "Color of GradeC is %1"},
    {keys::gradeDColor, "Failed to load the color of GradeD.", "Color of GradeD is %1"},
    {keys::gradeFColor, "Failed to load the color of GradeF.", "Color of GradeF is %1"},
};

// Null before the first GetAppSettings and again after DeleteAppSettings. No lock guards it.
AppSettings* instance = nullptr;

QString TrueFalse(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Gives -1 for anything but a hexadecimal digit, which ParseColorValue takes as the end of the
// number. For example, 'c' gives 12.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// A connection timing below 1 would make the thread spin or give up at once: it takes its default.
void ReadTiming(ConfigManager& config, const keys::Setting<int>& key, int& field)
{
    // The range is checked after the read, so a stored 0 or -5 is replaced as well.
    keys::Read(config, key, field);
    if (field < 1)
        field = key.fallback;
}

} // namespace

// Skips leading spaces and an optional prefix, then reads up to the first character that is no
// hexadecimal digit. "0x1FF8000" is read as 0x1FF8000 and masked to 0xFF8000; empty text gives 0.
int ParseColorValue(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    // The length test comes first so that a lone "0" is read as a digit and nothing past the end
    // is touched.
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X'))
        i += 2;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0)
            break;
        // The sum is made in 64 bits, so it cannot wrap before it is capped. "123456789" exceeds
        // 32 bits, stays at 0xFFFFFFFF and comes out as 0xFFFFFF after the mask.
        value = std::min<std::uint64_t>(value * 16 + std::uint64_t(digit), 0xFFFFFFFFu);
    }
    // Bits above the colour would reach the charts as transparency.
    return int(value & 0xFFFFFFu);
}

AppSettings* GetAppSettings()
{
    if (!instance)
        instance = new AppSettings;
    return instance;
}

void DeleteAppSettings()
{
    delete instance;
    instance = nullptr;
}

bool AppSettingsExist()
{
    return instance != nullptr;
}

AppSettings::AppSettings() = default;

AppSettings::~AppSettings()
{
    languages.clear();
    source.clear();
    templateName.clear();
    displays.clear();
    // A pack still loaded (no Shutdown ran) must not stay current once it is gone.
    if (languagePack && LanguageModule == languagePack.get())
        LanguageModule = nullptr;
    // The application holds only a plain pointer to an installed translator, so it is taken out
    // before its owner destroys it.
    if (qtTranslator)
        QCoreApplication::removeTranslator(qtTranslator.get());
}

// The names are copies of the texts at the time of the call, so the list has to be rebuilt
// whenever the pack changes.
void AppSettings::BuildLanguageList()
{
    languages.clear();
    for (const LanguageRow& row : languageTable)
        languages.append({LoadText(row.nameId), QString::fromLatin1(row.library)});
}

bool AppSettings::SelectLanguage(bool noSave, int index)
{
    // The range comes from the built list: before BuildLanguageList has run, every index is
    // refused.
    if (index < 0 || index >= languages.size())
        return false;

    language = index;
    // The list is rebuilt only further down, so the log shows the name in the language being left.
    Logger::Info(QStringLiteral("Selected display language is %1").arg(languages[index].name));

    // The previous pack is let go even when the same language is chosen again.
    LanguageModule = nullptr;
    // Freed only after LanguageModule was cleared, so that the shared pointer never refers to a
    // deleted pack.
    languagePack.reset();
    const QString library = languages[index].library;
    if (!library.isEmpty()) {
        // A pack that cannot be read is not reported: English stays while the choice is kept.
        languagePack = ResourceModule::LoadPackFromProgramFolder(library);
        LanguageModule = languagePack.get();
    }
    // Has to follow the loading of the pack, because it looks at LanguageModule to decide whether
    // Qt's texts are translated.
    ApplyQtTranslation(index);

    BuildLanguageList();

    // LoadConfiguration passes true here, so an index that was just read is neither stored again
    // nor announced.
    if (!noSave) {
        keys::Write(*ConfigManager::Instance(), keys::language, index);
        if (languageSelected)
            languageSelected();
    }
    return true;
}

void AppSettings::ApplyQtTranslation(int index)
{
    // The old translator goes in every case; otherwise a change to English would leave the buttons
    // in the former language.
    if (qtTranslator) {
        QCoreApplication::removeTranslator(qtTranslator.get());
        qtTranslator.reset();
    }
    // Qt's buttons follow the pack, so that a missing pack leaves the whole program in English.
    if (!LanguageModule || index >= int(std::size(languageTable)))
        return;
    // Kept in a local until the catalogue has loaded, so that qtTranslator is either null or
    // installed.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(
            QString::fromLatin1(languageTable[index].qtCatalogue), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    qtTranslator = std::move(translator);
    QCoreApplication::installTranslator(qtTranslator.get());
}

void AppSettings::SetDisplayDevice(int display)
{
    // Taken without a range check; LoadDisplayDevice compares the stored number with the list at
    // the next load.
    selectedDisplay = display;
    keys::Write(*ConfigManager::Instance(), keys::selectedDisplayDevice, display);
}

bool AppSettings::LoadConfiguration(bool reload)
{
    ConfigManager* config = ConfigManager::Instance();
    if (!config) {
        Logger::Error(QStringLiteral("Failed to load configuration."));
        return false;
    }
    // A failed read does not end the loading. It only leaves exitSaveAllowed as it was, which
    // decides whether Shutdown may write the file.
    if (reload && config->Load(true))
        exitSaveAllowed = true;

    // Comes before the other steps because it sets the log level under which they report.
    LoadCreateLog(*config);

    int index = 0;
    // A stored index outside the list keeps the current language, as a missing one does.
    if (keys::Read(*config, keys::language, index))
        SelectLanguage(true, index);

    // The first step that fails keeps the later ones from running, and the display and log-on
    // launch settings are then not applied either.
    if (!LoadCommSettings(*config) || !LoadTemplateSettings(*config) || !LoadDriveThruSettings(*config))
        return false;

    LoadDisplayDevice(*config);
    LoadAutoLaunch(*config);
    return true;
}

void AppSettings::LoadCreateLog(ConfigManager& config)
{
    Logger::Initialize();
    createLog = 1;
    // Silent while the setting itself is looked up, so that its absence is not logged.
    Logger::SetLevel(0);
    QString text;
    keys::Read(config, keys::createLog, text);
    // Only the exact text "no" keeps the log silent; "No" or other text raises the level to 3.
    if (text == QStringLiteral("no"))
        createLog = 0;
    else
        Logger::SetLevel(3);
    Logger::Info(QStringLiteral("Create Log is set to %1").arg(TrueFalse(createLog == 1)));
}

bool AppSettings::LoadCommSettings(ConfigManager& config)
{
    keys::Read(config, keys::dataFromFile, dataFromFile);
    Logger::Info(QStringLiteral("Incoming data channel is %1")
                     .arg(dataFromFile ? QStringLiteral("DEMO file") : QStringLiteral("Kelvo Timer")));

    // Read for both kinds of source, since SaveCommTimings writes the timings at exit in demo mode
    // too.
    ReadTiming(config, keys::numberOfConnectionRetries, retries);
    ReadTiming(config, keys::retryTimeInterval, retryInterval);
    ReadTiming(config, keys::readFailTimeOut, readFailTimeout);

    if (dataFromFile) {
        QString path;
        // The path is not a required key: demo mode reports success whatever this read returns,
        // unlike the address and port below.
        keys::Read(config, keys::filePath, path);
        source = path;
        Logger::Info(QStringLiteral("DEMO file path is %1").arg(source));
        return true;
    }

    QString address;
    if (!keys::Read(config, keys::address, address))
        return false;
    // The same field holds the demo file's path or the timer's address, so its meaning depends on
    // dataFromFile.
    source = address;
    if (!keys::Read(config, keys::port, port))
        return false;
    Logger::Info(QStringLiteral("Kelvo Timer Address is %1 on port %2").arg(source).arg(port));
    return true;
}

bool AppSettings::LoadTemplateSettings(ConfigManager& config)
{
    // Read into a local so that a missing key leaves the current template name alone.
    QString name;
    if (!keys::Read(config, keys::selectedTemplate, name)) {
        Logger::Error(QStringLiteral("Failed to load template name."));
        return false;
    }
    templateName = name;
    Logger::Info(QStringLiteral("Template File Name is %1").arg(templateName));

    if (!keys::Read(config, keys::showDT, showDT)) {
        Logger::Error(QStringLiteral("Failed to load show drive thru information."));
        return false;
    }
    Logger::Info(QStringLiteral("Show drive thru is set to %1").arg(TrueFalse(showDT)));

    if (!keys::Read(config, keys::maxChartLabels, maxChartLabels)) {
        Logger::Error(QStringLiteral("Failed to load number of chart labels."));
        return false;
    }
    Logger::Info(QStringLiteral("Maximum number of chart labels is %1").arg(maxChartLabels));
    return true;
}

bool AppSettings::LoadDriveThruSettings(ConfigManager& config)
{
    if (!keys::Read(config, keys::numberOfDriveThrus, driveThrus)) {
        Logger::Error(QStringLiteral("Failed to load number of drive-thrus."));
        return false;
    }
    Logger::Info(QStringLiteral("Number of drive-thrus is %1").arg(driveThrus));

    // Lane side, colours and time format are optional: a missing one is logged and loading goes
    // on. The number of drive-thrus, events and maximum cars are required.
    bool onLeft = keys::showSideAOnLeft.fallback;
    if (keys::Read(config, keys::showSideAOnLeft, onLeft)) {
        Logger::Info(QStringLiteral("Lane A should be shown on %1 side")
                         .arg(onLeft ? QStringLiteral("left") : QStringLiteral("right")));
    } else {
        Logger::Error(
            QStringLiteral("Failed to load the side on which lane A should be shown. Defaulting to left side."));
        Logger::Info(QStringLiteral("Side on which lane A should be shown is not set. Defaulting to left side."));
    }
    sideAOnLeft = onLeft;

    if (!keys::Read(config, keys::numberOfEvents, events)) {
        Logger::Error(QStringLiteral("Failed to load the number of events."));
        return false;
    }
    Logger::Info(QStringLiteral("Total number of events is %1").arg(events));

    if (!keys::Read(config, keys::maximumCars, maximumCars)) {
        Logger::Error(QStringLiteral("Failed to load the number of max cars."));
        return false;
    }
    Logger::Info(QStringLiteral("Number of max cars is %1").arg(maximumCars));

    for (qsizetype row = 0; row < qsizetype(std::size(colorTable)); ++row) {
        QString text;
        if (keys::Read(config, colorTable[row].key, text))
            Logger::Info(QString::fromLatin1(colorTable[row].found).arg(text));
        else
            Logger::Error(QString::fromLatin1(colorTable[row].missing));
        // Text such as "red" stops at its first letter and gives 0, so the colour in use stays.
        const int color = ParseColorValue(text);
        // 0 keeps the colour, so black cannot be configured.
        if (color == 0)
            continue;
        // Rows 0 and 1 are the chart colours, and from row 2 on the grade is the row less 2: row
        // 4, grade C, fills GradeColors[2].
        if (row == 0) {
            TimeChartColor = color;
        } else if (row == 1) {
            AverageChartColor = color;
        } else {
            GradeColors[size_t(row - 2)] = color;
            // Each grade colour is kept in two forms that have to change together; SaveColors
            // writes back only GradeColors.
            GradeColorRefs[size_t(row - 2)] = RgbToColorref(color);
        }
    }

    bool inSeconds = keys::showTimeInSeconds.fallback;
    if (!keys::Read(config, keys::showTimeInSeconds, inSeconds))
        Logger::Error(QStringLiteral("Failed to load time format setting. Defaulting to MM:SS"));
    Logger::Info(inSeconds ? QStringLiteral("Time format is SSS") : QStringLiteral("Time format is MM:SS"));
    ShowTimeInSeconds = inSeconds;
    return true;
}

void AppSettings::LoadDisplayDevice(ConfigManager& config)
{
    int number = keys::selectedDisplayDevice.fallback;
    if (keys::Read(config, keys::selectedDisplayDevice, number))
        selectedDisplay = number;
    // The list of displays must be filled before loading, since an empty one always selects
    // display 1. A stored 3 with two displays also gives 1, but the setting itself is not
    // rewritten.
    if (selectedDisplay < 1 || number > displays.size())
        selectedDisplay = 1;
    Logger::Info(QStringLiteral("Selected display device is DEVICE%1").arg(number));
}

void AppSettings::LoadAutoLaunch(ConfigManager& config)
{
    int value = keys::autoLaunch.fallback;
    // Loading changes the log-on entry itself: 0 removes it and any other value writes it. Without
    // the key the entry is left as it is, and a failure here does not fail the load.
    if (keys::Read(config, keys::autoLaunch, value))
        SetAutoLaunch(value != 0);
}

void AppSettings::SaveColors()
{
    ConfigManager* config = ConfigManager::Instance();
    // Pads to six digits and leaves the "0x" in lower case: 255 becomes "0x0000FF", which
    // ParseColorValue reads back as 255.
    const auto hex = [](int color) {
        return QStringLiteral("0x") + QStringLiteral("%1").arg(uint(color), 6, 16, QChar(u'0')).toUpper();
    };
    keys::Write(*config, keys::timeChartColor, hex(TimeChartColor));
    keys::Write(*config, keys::averageChartColor, hex(AverageChartColor));
    // Skips the two chart rows, so grade F, index 4, uses row 6. GradeColors may not have more
    // entries than the table has grade rows.
    for (size_t grade = 0; grade < GradeColors.size(); ++grade)
        keys::Write(*config, colorTable[grade + 2].key, hex(GradeColors[grade]));
}

void AppSettings::SaveCommTimings()
{
    ConfigManager* config = ConfigManager::Instance();
    // These are the values after ReadTiming, so a stored timing below 1 is replaced by its
    // default.
    keys::Write(*config, keys::numberOfConnectionRetries, retries);
    keys::Write(*config, keys::retryTimeInterval, retryInterval);
    keys::Write(*config, keys::readFailTimeOut, readFailTimeout);
}

void AppSettings::Shutdown()
{
    if (systemManager && systemManager->running)
        systemManager->Stop(30, 30);
    systemManager = nullptr;
    // Joins the acquisition thread; one that did not end within the waits keeps its source, which
    // is then not deleted.
    SystemManager::Terminate();
    SystemManager::Retire(std::move(communicator));

    LanguageModule = nullptr;
    languagePack.reset();
    if (qtTranslator) {
        QCoreApplication::removeTranslator(qtTranslator.get());
        qtTranslator.reset();
    }
    languages.clear();

    ConfigManager* config = ConfigManager::Instance();
    // Must come before Save, because these calls change only the settings in memory.
    SaveColors();
    SaveCommTimings();
    // When saving is not allowed, the values just stored are dropped by Unload and the file stays
    // untouched.
    if (exitSaveAllowed)
        config->Save();
    config->Unload();
    Logger::Terminate();
}
