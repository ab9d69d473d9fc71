#pragma once

#include <QString>

#include <cstdint>

// The local time of day a chart box compares with the timer's start time.
class DayClock {
public:
    virtual ~DayClock() = default;
    // Seconds since local midnight, 0 to 86399.
    virtual int SecondOfDay() const = 0;
};

// A start time of day ("6:30:00 AM") that a chart box compares with in place of the one of the
// packet it draws; empty when none is known.
class StartTimeSource {
public:
    virtual ~StartTimeSource() = default;
    virtual QString StartTime() const = 0;
};

// The system's local clock.
const DayClock& SystemDayClock();

// The second of the day a start time names: the last two characters are the day-half marker
// ("AM" turns hour 12 into 0, "PM" adds 12 to any other hour, anything else leaves the hours),
// the rest is hours, minutes and seconds separated by ":", empty pieces skipped, each read as a
// saturating decimal integer and missing ones 0. Never overflows: the numbers are combined in 64
// bits. A text of one character is all marker, so it names midnight.
std::int64_t StartSecondOfDay(const QString& startTime);
