#pragma once

// The log and file helpers now live in tests/support; this name stays while tst_AppSettings
// still includes it.
#include "LogFile.h"
#include "TestFiles.h"
