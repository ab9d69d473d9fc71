// Saves the settings over and over, switching between two contents, until it is killed.
// Usage: config_save_loop <program path>; the settings file is that path with ".ini".
// Prints "saved" once the first save is done.

#include "ConfigManager.h"
#include "ProgramPaths.h"
#include "SaveLoopContent.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program path>\n", argv[0]);
        return 2;
    }
    ProgramPaths::SetProgramPathForTests(QString::fromLocal8Bit(argv[1]));
    ConfigManager* store = ConfigManager::Instance();
    store->Load(false);
    for (long round = 0;; ++round) {
        for (const auto& [section, keys] : saveLoopContent(int(round % 2))) {
            for (const auto& [key, value] : keys)
                store->SetString(section, key, value);
        }
        if (!store->Save()) {
            std::fprintf(stderr, "%s\n", qPrintable(store->GetLastErrorText()));
            return 1;
        }
        if (round == 0) {
            std::puts("saved");
            std::fflush(stdout);
        }
    }
}
