#include "ChartClock.h"

#include "NumberParsing.h"

#include <QStringList>
#include <QTime>

#include <algorithm>

namespace {

class LocalDayClock : public DayClock {
public:
    int SecondOfDay() const override { return QTime::currentTime().msecsSinceStartOfDay() / 1000; }
};

} // namespace

const DayClock& SystemDayClock()
{
    static const LocalDayClock clock;
    return clock;
}

std::int64_t StartSecondOfDay(const QString& startTime)
{
    // The text comes from the timer: a text shorter than the marker is taken as all marker
    // instead of reading before its start.
    const qsizetype markerLength = std::min<qsizetype>(2, startTime.size());
    const QString marker = startTime.right(markerLength);
    const QString clock = startTime.left(startTime.size() - markerLength);

    const QStringList pieces = clock.split(u':', Qt::SkipEmptyParts);
    std::int64_t parts[3] = {0, 0, 0};
    for (qsizetype i = 0; i < pieces.size() && i < 3; ++i)
        parts[i] = ParseInt32(pieces[i]);

    std::int64_t hours = parts[0];
    if (marker == QLatin1String("PM")) {
        if (hours != 12)
            hours += 12;
    } else if (marker == QLatin1String("AM")) {
        if (hours == 12)
            hours = 0;
    }
    return hours * 3600 + parts[1] * 60 + parts[2];
}
