/*
 * Holds the display's shared settings; the two grade tables must change together, as they differ
 * only in byte order: 0x5CACEE pairs with 0xEEAC5C.
 */
#include "DisplayValues.h"

std::array<int, 5> GradeColors = {0x00FF00, 0x5CACEE, 0xFFFF11, 0xE3701A, 0xFF0000};
std::array<ColorRef, 5> GradeColorRefs = {0x00FF00, 0xEEAC5C, 0x11FFFF, 0x1A70E3, 0x0000FF};
int TimeChartColor = 0x8A2BE2;
int AverageChartColor = 0xB6316C;
bool ShowTimeInSeconds = true;
const ResourceModule* LanguageModule = nullptr;
