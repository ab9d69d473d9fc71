/*
 * Turns packet text into sides and events and looks them up by name. Parse cuts the text into
 * records, requires the start and end markers, and hands each record to the handler picked by the
 * digit after U+001F. The handlers reach their side through FindOrCreateSide, so records for one
 * side add up. Record order matters: a values record must match the label its side already has.
 * Fields are views into the caller's text, and whatever is kept is copied out with toString.
 */
#include "DataPacket.h"

#include "NumberParsing.h"

namespace {

// U+001F is not in the set, so trimming a record cannot strip the lead of its marker.
constexpr bool isPacketSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u00A0';
}

// These minimums count the type field too: an event's 11 are type, side, name, time, average and
// two grades of three fields.
constexpr qsizetype headerMinimumFields = 2;
constexpr qsizetype headerFieldsWithTimes = 4;
constexpr qsizetype eventMinimumFields = 11;
constexpr qsizetype sideMinimumFields = 7;
constexpr qsizetype sideValuesMinimumFields = 3;

// The caller must have checked that fields up to first + 2 exist; nothing is checked here.
GradeEntry readGrade(const std::vector<QStringView>& fields, size_t first)
{
    return { ParseInt32(fields[first]), ParseInt32(fields[first + 1]), ParseInt32(fields[first + 2]) };
}

} // namespace

QStringView TrimPacketSpace(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isPacketSpace(text[begin].unicode()))
        ++begin;
    while (end > begin && isPacketSpace(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

// Both splitters walk the code units themselves: the library's indexOf costs a call and a
// needle set-up per field, which is most of a packet's parse time.
bool SplitRecords(QStringView text, std::vector<QStringView>& records)
{
    records.clear();
    const QChar* const data = text.data();
    const qsizetype size = text.size();
    qsizetype start = 0;
    // Running to i == size closes the last record without a trailing CR, and that test comes first
    // so data[size] is not read. For "A\r\rB" the cuts fall at 1, 2 and 4, giving "A", a dropped
    // empty record and "B".
    for (qsizetype i = 0; i <= size; ++i) {
        if (i == size || data[i] == u'\r') {
            const QStringView record = TrimPacketSpace(text.sliced(start, i - start));
            if (!record.isEmpty())
                records.push_back(record);
            start = i + 1;
        }
    }
    return !records.empty();
}

bool SplitFields(QStringView record, std::vector<QStringView>& fields)
{
    fields.clear();
    const QChar* const data = record.data();
    const qsizetype size = record.size();
    qsizetype start = 0;
    // Empty fields are kept because the handlers address fields by position: "a,,b," gives "a",
    // "", "b" and "". An empty record gives one empty field.
    for (qsizetype i = 0; i <= size; ++i) {
        if (i == size || data[i] == u',') {
            fields.push_back(TrimPacketSpace(record.sliced(start, i - start)));
            start = i + 1;
        }
    }
    return !fields.empty();
}

void SideRecord::GetEventsInOrder(std::vector<EventRecord>& out) const
{
    out.clear();
    out.reserve(eventOrder.size());
    for (const QString& eventName : eventOrder) {
        const auto found = events.find(eventName);
        if (found != events.end()) {
            out.push_back(found->second);
        } else {
            // Not produced by the parser, but a hand-built side may hold it.
            EventRecord missing;
            missing.name = eventName;
            out.push_back(missing);
        }
    }
}

const EventRecord* SideRecord::FindEvent(QStringView eventName) const
{
    // OrdinalLess is transparent, so the view is compared directly and no QString is built for the
    // lookup.
    const auto found = events.find(eventName);
    return found == events.end() ? nullptr : &found->second;
}

void DataPacket::Clear()
{
    headerText.clear();
    startTime.clear();
    endTime.clear();
    sides.clear();
}

void DataPacket::GetSides(std::vector<SideRecord>& out) const
{
    out.clear();
    out.reserve(sides.size());
    for (const auto& [key, side] : sides)
        out.push_back(side);
}

const SideRecord* DataPacket::FindSide(QStringView sideName) const
{
    const auto found = sides.find(sideName);
    if (found != sides.end())
        return &found->second;
    // The fallback runs after the exact lookup, so a side really named "None" wins. With one side
    // "1", asking for "None" returns it, while asking for "2" returns null.
    const bool anySide = sideName.isEmpty() || sideName.compare(u"None", Qt::CaseInsensitive) == 0;
    if (anySide && sides.size() == 1)
        return &sides.begin()->second;
    return nullptr;
}

SideRecord* DataPacket::FindSide(QStringView sideName)
{
    // as_const picks the const overload; without it this function would call itself without end.
    return const_cast<SideRecord*>(std::as_const(*this).FindSide(sideName));
}

SideRecord& DataPacket::FindOrCreateSide(QStringView sideName)
{
    auto found = sides.find(sideName);
    // Only the map key is set for a new side; its name stays empty until an event or side record
    // fills it in.
    if (found == sides.end())
        found = sides.emplace(sideName.toString(), SideRecord {}).first;
    return found->second;
}

bool DataPacket::Parse(QStringView text, DataPacket& packet)
{
    std::vector<QStringView> records;
    if (!SplitRecords(text, records))
        return false;
    // One record cannot start with both markers, so an accepted text has at least two records.
    if (!records.front().startsWith(PacketStartMarker) || !records.back().startsWith(PacketEndMarker))
        return false;
    std::vector<QStringView> fields;
    // One vector serves all records, so its storage is reused; the longest layout read below takes
    // 20 fields.
    fields.reserve(24);
    for (const QStringView record : records) {
        if (!ParseRecord(record, packet, fields))
            return false;
    }
    return true;
}

bool DataPacket::ParseRecord(QStringView record, DataPacket& packet)
{
    std::vector<QStringView> fields;
    return ParseRecord(record, packet, fields);
}

bool DataPacket::ParseRecord(QStringView record, DataPacket& packet, std::vector<QStringView>& fields)
{
    if (!SplitFields(record, fields))
        return false;
    const QStringView type = fields.front();
    // The length test must come before type[1] is read here and in the switch.
    if (type.size() < 2 || type[0] != u'\x1F')
        return false;
    switch (type[1].unicode()) {
    case u'1':
        return ParseHeaderRecord(fields, packet);
    case u'2':
        return ParseEventRecord(fields, packet);
    case u'3':
        return ParseSideRecord(fields, packet);
    case u'4':
        return ParseSideValuesRecord(fields, packet);
    case u'9':
        return true;
    default:
        return false;
    }
}

bool DataPacket::ParseHeaderRecord(const std::vector<QStringView>& fields, DataPacket& packet)
{
    if (qsizetype(fields.size()) < headerMinimumFields)
        return false;
    packet.headerText = fields[1].toString();
    // With three fields the third is ignored and both times stay as they were.
    if (qsizetype(fields.size()) >= headerFieldsWithTimes) {
        packet.startTime = fields[2].toString();
        packet.endTime = fields[3].toString();
    }
    return true;
}

bool DataPacket::ParseEventRecord(const std::vector<QStringView>& fields, DataPacket& packet)
{
    const qsizetype count = qsizetype(fields.size());
    if (count < eventMinimumFields)
        return false;
    SideRecord& side = packet.FindOrCreateSide(fields[1]);
    if (side.name != fields[1])
        side.name = fields[1].toString();

    const QStringView eventName = fields[2];
    auto found = side.events.find(eventName);
    if (found == side.events.end()) {
        found = side.events.emplace(eventName.toString(), EventRecord {}).first;
        found->second.name = found->first;
    }
    // A repeated event name adds another order entry but overwrites the one record, so
    // GetEventsInOrder then returns the latest values at both places.
    side.eventOrder.push_back(found->first);

    EventRecord& event = found->second;
    event.time = ParseInt32(fields[3]);
    event.average = ParseInt32(fields[4]);
    event.grades[GradeA] = readGrade(fields, 5);
    event.grades[GradeB] = readGrade(fields, 8);
    // A short record repeats its last grade for the grades it does not carry.
    event.grades[GradeC] = count >= 14 ? readGrade(fields, 11) : event.grades[GradeB];
    // Each grade falls back on the one before, so these lines must stay in order. With 14 fields,
    // C comes from fields 11 to 13 and both D and F equal C; with 16, the two surplus fields are
    // ignored.
    event.grades[GradeD] = count >= 17 ? readGrade(fields, 14) : event.grades[GradeC];
    event.grades[GradeF] = count >= 20 ? readGrade(fields, 17) : event.grades[GradeD];
    return true;
}

bool DataPacket::ParseSideRecord(const std::vector<QStringView>& fields, DataPacket& packet)
{
    if (qsizetype(fields.size()) < sideMinimumFields)
        return false;
    SideRecord& side = packet.FindOrCreateSide(fields[1]);
    side.present = true;
    // The maximum starts at -1, so a first record with 0 is taken. After one with 10, a record
    // with 8 or another 10 changes nothing but still counts as accepted.
    const int maximumCars = ParseInt32(fields[3]);
    // Only a record with more maximum cars than the side already has takes effect.
    if (maximumCars > side.maximumCars) {
        side.name = fields[1].toString();
        side.label = fields[2].toString();
        side.maximumCars = maximumCars;
        side.carsInLane = ParseInt32(fields[4]);
        side.totalCars = ParseInt32(fields[5]);
        side.pullouts = ParseInt32(fields[6]);
    }
    return true;
}

bool DataPacket::ParseSideValuesRecord(const std::vector<QStringView>& fields, DataPacket& packet)
{
    if (qsizetype(fields.size()) < sideValuesMinimumFields)
        return false;
    SideRecord& side = packet.FindOrCreateSide(fields[1]);
    // A side that has had no side record still has an empty label, so a values record naming a
    // label before it is refused, and Parse with it.
    if (fields[2] != side.label)
        return false;
    side.values.clear();
    // The minimum of three fields keeps this unsigned subtraction from wrapping. With exactly
    // three, the side ends up with no values.
    side.values.reserve(fields.size() - 3);
    for (size_t i = 3; i < fields.size(); ++i)
        side.values.push_back(ParseInt32(fields[i]));
    return true;
}
