#include "ProgramFolder.h"

#include "ProgramPaths.h"

ProgramFolder::ProgramFolder()
{
    ProgramPaths::SetProgramPathForTests(dir.filePath(QStringLiteral("zavora")));
}

ProgramFolder::~ProgramFolder()
{
    ProgramPaths::SetProgramPathForTests(QString());
}
