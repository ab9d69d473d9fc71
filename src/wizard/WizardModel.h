#pragma once

#include "DataPacket.h"
#include "ScreenLayout.h"
#include "TestedCounts.h"

#include <QString>

#include <optional>

class AppSettings;

// Where the timer data comes from.
enum class DataSourceMode { Timer, DemoFile };
// How the car times are shown: "MM:SS" or seconds ("SSS").
enum class TimeFormat { MinutesSeconds, Seconds };
// The edge of the display that shows side A when there is one drive-thru.
enum class SideAPlace { Left, Right };

// What the user chose on the wizard's pages; the Finish steps store it.
struct WizardChoices {
    // Connection page.
    DataSourceMode mode = DataSourceMode::Timer;
    QString address;
    QString port; // as typed
    QString filePath;
    bool autoLaunch = false;
    // The counts of the connection test's sample packet; empty before a successful test and after
    // a failed one, so that only a tested source changes them.
    std::optional<TestedCounts> counts;
    // Template page.
    int selectedDisplay = 1;
    bool showDriveThru = false;
    TimeFormat timeFormat = TimeFormat::MinutesSeconds;
    SideAPlace sideA = SideAPlace::Left;
    // Event page.
    int maxChartLabels = 0;
};

// What the wizard's pages build together. The sheet owns it and hands it to each page: the
// connection page fills the sample packet, the template page loads the chosen template into the
// preview and clears what the sample does not supply, the event page edits the preview's boxes,
// and each page keeps its choices here.
class WizardModel {
public:
    WizardModel();
    ~WizardModel();
    WizardModel(const WizardModel&) = delete;
    WizardModel& operator=(const WizardModel&) = delete;

    // The settings whose data source and displays are in use: `settings`, or the process-wide
    // ones when it is null.
    const AppSettings& Settings() const;

    const AppSettings* settings = nullptr;
    // The sample packet of the last successful connection test; empty before one.
    DataPacket sample;
    // The chosen template's boxes as the event page edits them, with placeholder columns.
    ScreenLayout preview;
    WizardChoices choices;
};
