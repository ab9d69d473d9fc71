#pragma once

// What a successful connection test found in its sample packet; the display sizes its drive-thru
// columns and column boxes from these once the wizard's Finish has stored them.
struct TestedCounts {
    // The packet's number of sides.
    int driveThrus = 0;
    // The first side's (in side-name order) number of distinct events.
    int events = 0;
    // The first side's maximum number of cars; 0 when the packet gives none.
    int maximumCars = 0;
};
