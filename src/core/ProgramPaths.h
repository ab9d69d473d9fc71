#pragma once

#include <QString>

// Where the program lives and the files that sit beside it: the log, the settings file and the
// templates folder. Works before the Qt application object exists (reads /proc/self/exe).
class ProgramPaths {
public:
    // Full path of the running program file; empty when it cannot be read.
    static QString ProgramPath();
    // Folder holding the program, without a trailing separator.
    static QString ProgramFolder();
    // File name of the program without its extension ("zavora").
    static QString ProgramBaseName();
    // The program's full path with its extension replaced by `extension` (which includes the dot);
    // a program without an extension gets it appended. Empty when the program path is empty.
    static QString WithExtension(const QString& extension);

    static QString LogPath() { return WithExtension(QStringLiteral(".log")); }
    static QString IniPath() { return WithExtension(QStringLiteral(".ini")); }
    // The "templates" folder beside the program.
    static QString TemplatesFolder();

    // Tests point every derived path at a folder of their own; an empty path restores the real one.
    static void SetProgramPathForTests(const QString& path);
};
