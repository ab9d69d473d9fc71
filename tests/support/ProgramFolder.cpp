/*
 * Points ProgramPaths into the temporary folder on construction and clears that path on
 * destruction.
 */
#include "ProgramFolder.h"

#include "ProgramPaths.h"

ProgramFolder::ProgramFolder(const QString& programFile)
{
    ProgramPaths::SetProgramPathForTests(dir.filePath(programFile));
}

ProgramFolder::~ProgramFolder()
{
    ProgramPaths::SetProgramPathForTests(QString());
}
