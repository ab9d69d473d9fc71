#pragma once

#include "DisplayValues.h"
#include "ProgramFolder.h"
#include "ResourceModule.h"

#include <QFile>
#include <QTest>

#include <memory>

// A program folder of its own holding the test packs under the names the program looks for, and
// the means to make one of them the current language.
class PackFixture {
public:
    PackFixture()
    {
        QFile::copy(QStringLiteral(ZAVORA_TEST_PACKS "/pack-fr.rcc"), dir.filePath(QStringLiteral("ZIDODOV.rcc")));
        QFile::copy(QStringLiteral(ZAVORA_TEST_PACKS "/pack-broken.rcc"), dir.filePath(QStringLiteral("broken.rcc")));
        QFile::copy(
            QStringLiteral(ZAVORA_FIXTURES "/display/garbage.rcc"), dir.filePath(QStringLiteral("VIVERUD.rcc")));
    }
    ~PackFixture() { LanguageModule = nullptr; }

    // Loads the French pack and makes it current; false when it cannot be loaded.
    bool UseFrench()
    {
        french = ResourceModule::LoadPackFromProgramFolder(QStringLiteral("ZIDODOV.rcc"));
        LanguageModule = french.get();
        return french != nullptr;
    }
    void UseEnglish() { LanguageModule = nullptr; }

    ProgramFolder dir;
    std::unique_ptr<ResourceModule> french;
};
