#pragma once

#include <QString>

// The log-on launch entry is an XDG autostart file, <config>/autostart/<program>.desktop, whose
// Exec line starts the program with "/delay".

// The Exec value for `programPath`: the path quoted and escaped for a desktop entry, then
// " /delay". Empty when the path is empty or holds a character the format cannot express for
// every launcher (a line break or another control character except tab, or '%').
QString AutoLaunchExecValue(const QString& programPath);

// Where the running program's entry lives under the user's config folder (XDG_CONFIG_HOME).
QString AutoLaunchEntryPath();

// Writes the entry at `entryPath` for `programPath` under the shown `name` (enable) or removes it.
// A file that already holds the same name and command is left untouched, and a rewrite keeps the
// entry's other keys (such as a desktop's own switch that disabled it). Returns true when the
// entry is as asked afterwards; a path that cannot be expressed writes nothing, logs a WARNING and
// returns false.
bool WriteAutoLaunchEntry(const QString& entryPath, const QString& programPath, const QString& name, bool enable);

// The running program's entry, named with the application's title: written (enable) or removed.
bool SetAutoLaunch(bool enable);
