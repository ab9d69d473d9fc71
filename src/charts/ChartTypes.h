#pragma once

#include <QColor>

#include <cmath>
#include <cstdint>

namespace chart {

// Colours are 0xAARRGGBB where AA is transparency, not opacity: 0x00 is opaque, 0xFF fully
// transparent. Callers hand their 0xRRGGBB colours over as they are, which makes them opaque.
using Color = std::uint32_t;

// -1 as a colour argument asks for the default of whatever is being coloured.
inline constexpr Color DefaultColor = 0xFFFFFFFFu;
inline constexpr Color Transparent = 0xFF000000u;

// A data value that is not drawn.
inline constexpr double NoValue = 1.7E+308;
// As the sub-bar gap of a bar layer: the sub-bars of one position touch.
inline constexpr double TouchBar = -1.7E-100;
// As the minor offset of a label step: the minor ticks count from the first position.
inline constexpr int DefaultOffset = -2147483647;

// Data symbols; the numbers are the ones callers pass.
enum class Symbol { None = 0, Square = 1, Triangle = 3, Circle = 7 };

// How the data sets of a layer share one x position.
enum class CombineMethod { Overlay = 0, Side = 1 };

// `colour` itself, or `fallback` when it is DefaultColor.
constexpr Color resolveColor(Color colour, Color fallback)
{
    return colour == DefaultColor ? fallback : colour;
}

// True unless the colour is fully transparent.
constexpr bool isVisible(Color colour)
{
    return (colour >> 24) != 0xFFu;
}

// The Qt colour of a resolved chart colour: Qt's alpha is the inverse of our transparency.
inline QColor toQColor(Color colour)
{
    return QColor(
        int((colour >> 16) & 0xFFu), int((colour >> 8) & 0xFFu), int(colour & 0xFFu), 255 - int(colour >> 24));
}

// NoValue, and anything else that cannot be placed on an axis (NaN, infinities).
inline bool isNoValue(double value)
{
    return !std::isfinite(value) || std::fabs(value) >= NoValue;
}

} // namespace chart
