// Feeds arbitrary bytes, widened one byte to one code unit as the framer does, to the parser.
#include "DataPacket.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    DataPacket packet;
    if (DataPacket::Parse(text, packet)) {
        // Exercise the lookups on whatever was accepted.
        std::vector<SideRecord> sides;
        packet.GetSides(sides);
        std::vector<EventRecord> events;
        for (const SideRecord& side : sides) {
            side.GetEventsInOrder(events);
            for (const EventRecord& event : events)
                (void)side.FindEvent(event.name);
        }
        (void)packet.FindSide(u"None");
        DataPacket copy = packet;
        copy.Clear();
    }
    return 0;
}
