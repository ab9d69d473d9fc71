#pragma once

#include "ConfigManager.h"

// The two settings the save-loop helper writes in turn. Both hold the same keys with values of
// different lengths, so a file cut anywhere, or mixing the two, matches neither.
inline ConfigSections saveLoopContent(int which)
{
    const QChar fill = which == 0 ? u'a' : u'b';
    const qsizetype length = which == 0 ? 300 : 900;
    ConfigSections content;
    for (int s = 0; s < 3; ++s) {
        ConfigKeys& keys = content[QStringLiteral("Section%1").arg(s)];
        keys[QStringLiteral("Generation")] = QString(fill);
        for (int k = 0; k < 100; ++k)
            keys[QStringLiteral("Key%1").arg(k, 3, 10, QLatin1Char('0'))] = QString(length, fill);
    }
    return content;
}
