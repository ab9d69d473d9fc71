#include "PacketFramer.h"

#include "DataManager.h"
#include "DataPacket.h"
#include "Logger.h"

#include <QStringView>

#include <cstring>

namespace {

constexpr char16_t markerLead = 0x1F;
constexpr char16_t endMarkerDigit = u'9';

// A packet has begun once the pending text holds the whole start marker; a lone U+001F only
// says that the previous chunk ended on what may be the first half of one.
bool packetBegun(const QString& pendingText)
{
    return pendingText.size() >= PacketStartMarker.size();
}

} // namespace

void ProcessReceivedData(
    const char* chunk, qsizetype length, QString& pendingText, bool& stored, bool sampleMode, DataPacket* sample)
{
    stored = false;
    if (!chunk || length <= 0)
        return;
    const bool sampling = sampleMode && sample;

    QString text = QString::fromLatin1(chunk, qsizetype(strnlen(chunk, size_t(length))));
    if (text.isEmpty())
        return;
    // A start marker cut after its U+001F: put the half back in front so that the search sees
    // the whole marker.
    if (!pendingText.isEmpty() && !packetBegun(pendingText)) {
        text.prepend(pendingText);
        pendingText.clear();
    }

    const QStringView view(text);
    qsizetype pos = 0;
    while (pos < view.size()) {
        if (pendingText.isEmpty()) {
            const qsizetype start = view.indexOf(PacketStartMarker, pos);
            if (start < 0) {
                if (view.back() == markerLead)
                    pendingText = QChar(markerLead);
                return;
            }
            pendingText = PacketStartMarker.toString();
            pos = start + PacketStartMarker.size();
            continue;
        }

        qsizetype packetEnd = -1;
        if (pendingText.size() > PacketStartMarker.size() && pendingText.back() == markerLead
            && view[pos] == endMarkerDigit) {
            // The end marker straddles the two chunks.
            packetEnd = pos + 1;
        } else {
            const qsizetype end = view.indexOf(PacketEndMarker, pos);
            if (end >= 0)
                packetEnd = end + PacketEndMarker.size();
        }

        if (packetEnd < 0) {
            const QStringView rest = view.sliced(pos);
            if (pendingText.size() + rest.size() > MaxPendingTextLength) {
                Logger::Warning(QStringLiteral("Packet text longer than %1 bytes without an end marker dropped.")
                                    .arg(MaxPendingTextLength));
                // Wait for the next start marker, which may still lie in this chunk.
                pendingText.clear();
                const qsizetype next = view.indexOf(PacketStartMarker, pos);
                if (next < 0)
                    return;
                pos = next;
                continue;
            }
            pendingText.append(rest);
            return;
        }

        pendingText.append(view.sliced(pos, packetEnd - pos));
        pos = packetEnd;

        if (!sampling) {
            Logger::Debug(QStringLiteral("Attemping to put new data packet into Data Manager..."));
            if (DataManager::PutDataPacket(pendingText))
                stored = true;
            pendingText.clear();
            continue;
        }

        Logger::Debug(QStringLiteral("Loading sample data packet from stream: \n") + pendingText);
        // Each attempt starts from an empty sample, so a rejected packet leaves nothing behind.
        sample->Clear();
        if (DataPacket::Parse(pendingText, *sample)) {
            stored = true;
            Logger::Debug(QStringLiteral("Data packet parsed successfully."));
            return;
        }
        Logger::Warning(QStringLiteral("Failed to parse data packet from stream."));
        pendingText.clear();
    }
}
