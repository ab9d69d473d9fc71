// Feeds random bytes through the framer in random chunk sizes. Besides crashes it checks that the
// pending text keeps its shape and its cap, and that the packet stored last does not depend on
// where the chunks were cut (for text without NUL bytes, which end a chunk's text early).
#include "DataManager.h"
#include "DataPacket.h"
#include "PacketFramer.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr size_t chunkCapacity = 1023;

void checkPending(const QString& pending)
{
    const bool shaped = pending.isEmpty() || pending == QStringView(u"\x1F") || pending.startsWith(PacketStartMarker);
    if (!shaped || pending.size() > MaxPendingTextLength)
        std::abort();
}

// The current packet after framing `stream` cut at the given lengths, in normal mode.
std::optional<DataPacket> frame(const std::vector<char>& stream, const std::vector<size_t>& cuts)
{
    DataManager::Terminate();
    DataManager::Initialize();
    QString pending;
    size_t pos = 0;
    for (const size_t length : cuts) {
        char buffer[chunkCapacity + 1] = {};
        std::memcpy(buffer, stream.data() + pos, length);
        bool stored = false;
        ProcessReceivedData(buffer, qsizetype(length), pending, stored, false, nullptr);
        checkPending(pending);
        pos += length;
    }
    DataPacket current;
    if (!DataManager::GetDataPacket(current))
        return std::nullopt;
    return current;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    uint32_t state = (uint32_t(data[0]) << 8 | data[1]) + 1;
    std::vector<char> stream(data + 2, data + size);
    for (char& byte : stream) {
        if (byte == '\0')
            byte = ' ';
    }

    std::vector<size_t> randomCuts;
    for (size_t left = stream.size(); left > 0;) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const size_t length = std::min<size_t>(left, 1 + state % (state & 1 ? 8 : chunkCapacity));
        randomCuts.push_back(length);
        left -= length;
    }
    std::vector<size_t> wholeCuts;
    for (size_t left = stream.size(); left > 0; left -= std::min(left, chunkCapacity))
        wholeCuts.push_back(std::min(left, chunkCapacity));

    // Chunks of the real size and random ones must agree, as long as the cap is not reached.
    const std::optional<DataPacket> random = frame(stream, randomCuts);
    const std::optional<DataPacket> whole = frame(stream, wholeCuts);
    if (stream.size() < size_t(MaxPendingTextLength) && random != whole)
        std::abort();

    // Sample mode on the raw bytes, NUL bytes included.
    QString pending;
    DataPacket sample;
    size_t pos = 0;
    for (const size_t length : randomCuts) {
        bool parsed = false;
        ProcessReceivedData(
            reinterpret_cast<const char*>(data) + 2 + pos, qsizetype(length), pending, parsed, true, &sample);
        checkPending(pending);
        if (parsed)
            pending.clear();
        pos += length;
    }
    return 0;
}
