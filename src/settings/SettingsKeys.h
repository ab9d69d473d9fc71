#pragma once

#include <QString>
#include <QStringView>

class ConfigManager;

// Every key of the settings file: one home for each key's section, name, stored form and the value
// a reader takes when the key is missing, so that the shell, the wizard and its pages agree on
// them. The forms are what existing settings files hold, so they differ from key to key.
namespace SettingsKeys {

enum class Form {
    Text, // stored as given
    Integer, // "%d"; read like the C library's _wtoi (leading digits, anything else 0)
    Flag, // "1" or "0"; read as true when the number is not 0
    TrueFalse, // "true" or "false"; only exactly "false" reads as false
};

// One key; T is the type its value is read into: int, bool or text (QStringView).
template <typename T> struct Setting {
    QStringView section;
    QStringView name;
    Form form;
    // What a reader takes when the key is missing and the key is not required.
    T fallback;
};

inline constexpr QStringView applicationSection = u"ApplicationSettings";
inline constexpr QStringView commSection = u"CommSettings";
inline constexpr QStringView templateSection = u"TemplateSettings";
inline constexpr QStringView driveThruSection = u"DriveThruSettings";
inline constexpr QStringView displaySection = u"DisplayDevice";

// Missing: the log-on launch entry stays as it is.
inline constexpr Setting<int> autoLaunch {applicationSection, u"AutoLaunch", Form::Integer, 0};
// "yes" or "no"; only exactly "no" turns logging off.
inline constexpr Setting<QStringView> createLog {applicationSection, u"CreateLog", Form::Text, u""};
// An index into the language list; missing: the language stays as it is.
inline constexpr Setting<int> language {applicationSection, u"Language", Form::Integer, 0};
// Missing: the source stays as it is (the timer at the first load).
inline constexpr Setting<bool> dataFromFile {commSection, u"DataFromFile", Form::Flag, false};
// Address and Port are required for the timer; the wizard stores the port as typed.
inline constexpr Setting<QStringView> address {commSection, u"Address", Form::Text, u""};
inline constexpr Setting<int> port {commSection, u"Port", Form::Integer, -1};
// Read only for the demo file; missing gives an empty path.
inline constexpr Setting<QStringView> filePath {commSection, u"FilePath", Form::Text, u""};
// The connection timings (seconds for the last two); missing: unchanged; below 1: the fallback.
inline constexpr Setting<int> numberOfConnectionRetries {commSection, u"NumberOfConnectionRetries", Form::Integer, 100};
inline constexpr Setting<int> retryTimeInterval {commSection, u"RetryTimeInterval", Form::Integer, 60};
inline constexpr Setting<int> readFailTimeOut {commSection, u"ReadFailTimeOut", Form::Integer, 60};
// The three template settings are required.
inline constexpr Setting<QStringView> selectedTemplate {templateSection, u"selectedTemplate", Form::Text, u""};
inline constexpr Setting<bool> showDT {templateSection, u"ShowDT", Form::Flag, true};
inline constexpr Setting<int> maxChartLabels {templateSection, u"MaxChartLabels", Form::Integer, 1};
// What the wizard's connection test found, stored at Finish; required.
inline constexpr Setting<int> numberOfDriveThrus {driveThruSection, u"NumberOfDriveThrus", Form::Integer, 1};
inline constexpr Setting<int> numberOfEvents {driveThruSection, u"NumberOfEvents", Form::Integer, -1};
inline constexpr Setting<int> maximumCars {driveThruSection, u"MaximumCars", Form::Integer, -1};
// Missing: side A on the left.
inline constexpr Setting<bool> showSideAOnLeft {driveThruSection, u"ShowSideAOnLeft", Form::TrueFalse, true};
// Missing: minutes and seconds.
inline constexpr Setting<bool> showTimeInSeconds {driveThruSection, u"ShowTimeInSeconds", Form::Flag, false};
// The colours, stored "0x%06X" and read in base 16; 0, unreadable text or a missing key (read as
// empty) keep the colour the program has.
inline constexpr Setting<QStringView> timeChartColor {driveThruSection, u"TimeChartColor", Form::Text, u""};
inline constexpr Setting<QStringView> averageChartColor {driveThruSection, u"AverageChartColor", Form::Text, u""};
inline constexpr Setting<QStringView> gradeAColor {driveThruSection, u"A", Form::Text, u""};
inline constexpr Setting<QStringView> gradeBColor {driveThruSection, u"B", Form::Text, u""};
inline constexpr Setting<QStringView> gradeCColor {driveThruSection, u"C", Form::Text, u""};
inline constexpr Setting<QStringView> gradeDColor {driveThruSection, u"D", Form::Text, u""};
inline constexpr Setting<QStringView> gradeFColor {driveThruSection, u"F", Form::Text, u""};
// Missing: display 1.
inline constexpr Setting<int> selectedDisplayDevice {displaySection, u"SelectedDisplayDevice", Form::Integer, 1};

// Each read copies the value into out and returns true; false and out unchanged when the key is
// missing (the store logs that). Each write goes into the store's memory in the key's form.
bool Read(ConfigManager& config, const Setting<QStringView>& key, QString& out);
bool Read(ConfigManager& config, const Setting<int>& key, int& out);
bool Read(ConfigManager& config, const Setting<bool>& key, bool& out);
bool Write(ConfigManager& config, const Setting<QStringView>& key, const QString& value);
bool Write(ConfigManager& config, const Setting<int>& key, int value);
bool Write(ConfigManager& config, const Setting<bool>& key, bool value);

// A flag's stored number, for a control that keeps it as a number rather than a truth value.
bool ReadNumber(ConfigManager& config, const Setting<bool>& key, int& out);

// The text as stored, whatever the form: for a field that shows what the file holds, and for the
// port, which is stored as the user typed it.
template <typename T> bool ReadText(ConfigManager& config, const Setting<T>& key, QString& out)
{
    return Read(config, Setting<QStringView> {key.section, key.name, Form::Text, u""}, out);
}
template <typename T> bool WriteText(ConfigManager& config, const Setting<T>& key, const QString& value)
{
    return Write(config, Setting<QStringView> {key.section, key.name, Form::Text, u""}, value);
}

} // namespace SettingsKeys
