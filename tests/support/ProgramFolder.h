#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary folder that holds the program for the life of the object: ProgramPaths places the
// program at "<folder>/zavora", or under the file name given, so the settings store, the log, the
// packs and the templates folder are looked for there. The destructor puts the program's own path
// back and removes the folder with everything in it.
class ProgramFolder {
public:
    // `programFile` is the program's file name; the settings file and the log take it without its
    // extension.
    explicit ProgramFolder(const QString& programFile = QStringLiteral("zavora"));
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    // False when the folder could not be made.
    bool isValid() const { return dir.isValid(); }
    QString path() const { return dir.path(); }
    QString filePath(const QString& name) const { return dir.filePath(name); }

private:
    QTemporaryDir dir;
};
