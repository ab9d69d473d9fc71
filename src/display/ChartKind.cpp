/*
 * Maps a chart type text to its kind and back; ChartKindText holds the spellings and ChartKindOf
 * compares against them.
 */
#include "ChartKind.h"

ChartKind ChartKindOf(QStringView text, Qt::CaseSensitivity cs)
{
    if (text.isEmpty())
        return ChartKind::None;
    // A kind left out of this list reads back as Other, even when ChartKindText has a text for it.
    for (ChartKind kind : {ChartKind::Bar, ChartKind::Line, ChartKind::Pie})
        if (text.compare(ChartKindText(kind), cs) == 0)
            return kind;
    return ChartKind::Other;
}

QString ChartKindText(ChartKind kind)
{
    switch (kind) {
    case ChartKind::Bar:
        return QStringLiteral("bar");
    case ChartKind::Line:
        return QStringLiteral("line");
    case ChartKind::Pie:
        return QStringLiteral("pie");
    case ChartKind::None:
    case ChartKind::Other:
        break;
    }
    return QString();
}
