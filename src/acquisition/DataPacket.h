#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <map>
#include <vector>

// The two-character texts that open and close a packet on the wire and in the demo file.
// Written as two literals so that U+001F and the digit stay two code units.
inline constexpr QStringView PacketStartMarker = u"\x1F" u"1";
inline constexpr QStringView PacketEndMarker = u"\x1F" u"9";

// Ordinal (UTF-16 code unit, case-sensitive) order for the maps, usable with views as keys.
struct OrdinalLess {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return a.compare(b, Qt::CaseSensitive) < 0; }
};

struct GradeEntry {
    int limit = -1;
    int extra = -1; // carried from the timer, read by nobody
    int percent = -1;

    bool operator==(const GradeEntry&) const = default;
};

enum Grade { GradeA, GradeB, GradeC, GradeD, GradeF, GradeCount };

struct EventRecord {
    QString name;
    int time = -1;
    int average = -1;
    std::array<GradeEntry, GradeCount> grades {};

    QString GetName() const { return name; }
    bool operator==(const EventRecord&) const = default;
};

struct SideRecord {
    QString name;
    QString label;
    int maximumCars = -1;
    int carsInLane = -1;
    int totalCars = -1;
    int pullouts = -1;
    bool present = false;
    std::vector<int> values;
    std::vector<QString> eventOrder;
    std::map<QString, EventRecord, OrdinalLess> events;

    QString GetName() const { return name; }
    QString GetLabel() const { return label; }
    // Replaces `out` with one copy per entry of eventOrder; a repeated name repeats its record.
    void GetEventsInOrder(std::vector<EventRecord>& out) const;
    // The event of exactly that name, or null; valid while this side lives unchanged.
    const EventRecord* FindEvent(QStringView eventName) const;

    bool operator==(const SideRecord&) const = default;
};

class DataPacket {
public:
    QString headerText;
    QString startTime;
    QString endTime;
    std::map<QString, SideRecord, OrdinalLess> sides;

    void Clear();

    QString GetHeaderText() const { return headerText; }
    QString GetStartTime() const { return startTime; }
    QString GetEndTime() const { return endTime; }

    // Replaces `out` with copies of every side in ordinal order of the names.
    void GetSides(std::vector<SideRecord>& out) const;
    // The side of exactly that name; failing that, the only side when the name is empty or
    // "None" (any case) and the packet holds exactly one side; else null.
    const SideRecord* FindSide(QStringView sideName) const;
    SideRecord* FindSide(QStringView sideName);

    // Adds the records of one packet text to `packet` (which is not emptied first). True when
    // every record was accepted; on false the packet holds what the records before the refused
    // one put into it and the caller drops it.
    static bool Parse(QStringView text, DataPacket& packet);
    static bool ParseRecord(QStringView record, DataPacket& packet);
    static bool ParseHeaderRecord(const std::vector<QStringView>& fields, DataPacket& packet);
    static bool ParseEventRecord(const std::vector<QStringView>& fields, DataPacket& packet);
    static bool ParseSideRecord(const std::vector<QStringView>& fields, DataPacket& packet);
    static bool ParseSideValuesRecord(const std::vector<QStringView>& fields, DataPacket& packet);

    bool operator==(const DataPacket&) const = default;

private:
    static bool ParseRecord(QStringView record, DataPacket& packet, std::vector<QStringView>& fields);
    SideRecord& FindOrCreateSide(QStringView sideName);
};

// Splits a packet text at CR into trimmed records, dropping empty ones; false when none is left.
bool SplitRecords(QStringView text, std::vector<QStringView>& records);
// Splits a record at every comma into trimmed fields (empty fields kept); false when none.
bool SplitFields(QStringView record, std::vector<QStringView>& fields);
// Trims the packet format's white space: TAB, LF, VT, FF, CR, space and U+00A0 (not U+0085).
QStringView TrimPacketSpace(QStringView text);
