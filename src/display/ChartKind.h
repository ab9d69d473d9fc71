#pragma once

#include <QString>

// The chart a box draws, as a template's chart_type attribute names it. The box keeps the text it
// was read with, so a template is written back as it was read; every test of the type goes
// through ChartKindOf.
enum class ChartKind {
    None, // empty text: no chart
    Bar,
    Line,
    Pie,
    Other, // any other text: a chart box that builds no chart
};

// The kind a chart_type text names: "bar", "line" or "pie", compared as cs says (the display
// takes them in any case).
ChartKind ChartKindOf(QStringView text, Qt::CaseSensitivity cs = Qt::CaseInsensitive);
// The text a kind is written as: "bar", "line" or "pie", and empty for None and Other.
QString ChartKindText(ChartKind kind);
