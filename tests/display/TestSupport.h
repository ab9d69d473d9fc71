/*
 * Lets PixRect and FontCell values serve as test table columns and prints their numbers when a
 * comparison of them fails.
 */
#pragma once

#include "GdiCompat.h"

#include <QMetaType>
#include <QTest>

Q_DECLARE_METATYPE(PixRect)
Q_DECLARE_METATYPE(FontCell)

inline char* toString(const PixRect& r)
{
    return QTest::toString(QStringLiteral("(%1, %2, %3, %4)").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom));
}

inline char* toString(const FontCell& c)
{
    return QTest::toString(QStringLiteral("height %1 width %2").arg(c.height).arg(c.width));
}
