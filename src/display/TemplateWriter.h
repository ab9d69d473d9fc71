#pragma once

#include "BoxGrid.h"

#include <QString>

// The text of a template file for the grid's boxes and that drive-thru width, to be written as
// UTF-8 without a byte-order mark: lines separated by CR LF with no final line break, the boxes'
// own elements strip by strip. Empty slots are left out of the strips and their counts.
QString ComposeTemplateText(const BoxGrid& grid, int driveThruWidth);
// The same for strips not yet in a grid, laid out with that flow.
QString ComposeTemplateText(const BoxGrid::Strips& strips, GridFlow flow, int driveThruWidth);
