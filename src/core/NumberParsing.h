#pragma once

#include <QStringView>

#include <cstdint>

// Reads a decimal 32-bit integer the way the C library's wcstol(text, nullptr, 10) does on a
// platform with a 32-bit long: leading white space skipped, an optional sign, digits up to the
// first other character; no digits gives 0, and values beyond the 32-bit range give the limit.
// (Linux's own wcstol is 64-bit and would not saturate, QString::toInt refuses "12s".)
std::int32_t ParseInt32(QStringView text);
