#pragma once

#include "GdiCompat.h"

#include <array>

class ResourceModule;

// Process-wide values that the display reads and the application settings load. They hold their
// initial values from process start.

// Colours of the grades A, B, C, D and F as 0xRRGGBB, the form the charts take.
extern std::array<int, 5> GradeColors;
// The same colours as ColorRef values, for the boxes' own drawing.
extern std::array<ColorRef, 5> GradeColorRefs;
// Colours of the time and average series of the charts, 0xRRGGBB.
extern int TimeChartColor;
extern int AverageChartColor;
// Times are shown as a plain number of seconds while this is set.
extern bool ShowTimeInSeconds;
// The loaded language pack; null while the program's own English resources are in use.
// Not owned here: whoever loads a pack keeps it alive while it is set.
extern const ResourceModule* LanguageModule;
