/*
 * Routes typed settings to the store's string, integer and boolean calls, the overload being
 * picked by the key's value type. Only the bool overloads look at the key's form, since a truth
 * value may be stored as a number or as a word. A key's fallback is not applied here: a false
 * result leaves that to the caller.
 */
#include "SettingsKeys.h"

#include "ConfigManager.h"

namespace SettingsKeys {

namespace {

// Only exactly "false" moves side A, so any other text, and an empty one, reads as true.
constexpr QStringView falseText = u"false";

} // namespace

bool Read(ConfigManager& config, const Setting<QStringView>& key, QString& out)
{
    return config.GetString(key.section.toString(), key.name.toString(), out);
}

bool Read(ConfigManager& config, const Setting<int>& key, int& out)
{
    return config.GetInt(key.section.toString(), key.name.toString(), out);
}

bool Read(ConfigManager& config, const Setting<bool>& key, bool& out)
{
    if (key.form == Form::Flag)
        return config.GetBool(key.section.toString(), key.name.toString(), out);
    QString text;
    if (!config.GetString(key.section.toString(), key.name.toString(), text))
        return false;
    // Case and spaces count: "False", "0" and " false" all give true.
    out = text != falseText;
    return true;
}

bool ReadNumber(ConfigManager& config, const Setting<bool>& key, int& out)
{
    // Checked in debug builds only; a TrueFalse key holds a word, not a number.
    Q_ASSERT(key.form == Form::Flag);
    return config.GetInt(key.section.toString(), key.name.toString(), out);
}

bool Write(ConfigManager& config, const Setting<QStringView>& key, const QString& value)
{
    return config.SetString(key.section.toString(), key.name.toString(), value);
}

bool Write(ConfigManager& config, const Setting<int>& key, int value)
{
    return config.SetInt(key.section.toString(), key.name.toString(), value);
}

bool Write(ConfigManager& config, const Setting<bool>& key, bool value)
{
    if (key.form == Form::Flag)
        return config.SetBool(key.section.toString(), key.name.toString(), value);
    // Sharing falseText with Read makes a written false read back as false.
    return config.SetString(
        key.section.toString(), key.name.toString(), value ? QStringLiteral("true") : falseText.toString());
}

} // namespace SettingsKeys
