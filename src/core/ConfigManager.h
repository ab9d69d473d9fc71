#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>
#include <utility>

// Orders names as the C library's case-insensitive wide comparison does in the "C" locale:
// only A to Z fold to lower case, then code units compare one by one.
struct CaseInsensitiveLess {
    bool operator()(const QString& a, const QString& b) const;
};

using ConfigKeys = std::map<QString, QString, CaseInsensitiveLess>;
using ConfigSections = std::map<QString, ConfigKeys, CaseInsensitiveLess>;

// The settings file's own text form: "[Section]" lines, each followed by "key=value" lines.
namespace Ini {

struct Section {
    QString name;
    QList<std::pair<QString, QString>> keys; // in the order of the file, duplicates kept
};

// Reads UTF-8 text with CR LF or LF line ends (a leading byte-order mark is skipped) into its
// sections in file order. Names and values are trimmed of white space; a section runs to the
// next section line; lines before the first section, lines without "=" and empty names are
// ignored. Never fails: any bytes give some (possibly empty) list.
QList<Section> Parse(const QByteArray& bytes);

// Writes sections and keys in their map order as UTF-8 with CR LF line ends; a section
// without keys is left out. Names and values must hold no line break, which the store ensures.
QByteArray Format(const ConfigSections& sections);

} // namespace Ini

// The process-wide store of the settings file beside the program. Load reads the whole file
// into memory, the get and set operations work on that copy, Save writes it back whole.
// Only the user-interface thread uses it.
class ConfigManager {
public:
    // The store, created on first use; never null and never deleted.
    static ConfigManager* Instance();

    // Reads the file into memory; with force false a loaded store returns true at once. Even a
    // failed load leaves the store loaded, so a first start can set values and save them.
    bool Load(bool force);
    // Writes the settings to the file, keeping the previous file as path + ".bak". A failed save
    // leaves the file, the backup and the settings in memory as they were.
    bool Save();
    // Forgets the settings and marks the store not loaded; lastError stays.
    void Unload();
    // True when something exists at path (a file, or anything else that blocks it).
    bool FileExists() const;

    // Each stores under section and key, creating either when missing. Refused (false, nothing
    // changed) when the store is not loaded, when a name holds a line break, "[", "]" or "=",
    // or when the value holds a line break.
    bool SetString(const QString& section, const QString& key, const QString& value);
    bool SetInt(const QString& section, const QString& key, int value);
    bool SetBool(const QString& section, const QString& key, bool value);

    // Each copies the stored value into out; false and out unchanged when the store is not loaded
    // or the section or the key is missing. Numbers read like the C library's _wtoi, saturating
    // at the 32-bit limits; a bool is true when that number is not 0.
    bool GetString(const QString& section, const QString& key, QString& out);
    bool GetInt(const QString& section, const QString& key, int& out);
    bool GetBool(const QString& section, const QString& key, bool& out);

    QString GetLastErrorText() const { return lastError; }
    QString GetPath() const { return path; }

private:
    ConfigManager();

    // The whole file at path; false with errno set when it cannot be read.
    bool ReadFile(QByteArray& bytes) const;
    // Writes text as the new file and keeps the previous one as the backup; false with errno
    // set (or 0) when the new file could not be written completely.
    bool WriteFile(const QByteArray& text) const;

    bool loaded = false;
    QString lastError;
    ConfigSections sections;
    QString path;
};
