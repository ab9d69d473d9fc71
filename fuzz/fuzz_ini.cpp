// Any bytes read as a settings file, written back and read again give the same settings:
// the reader never fails or crashes, and the writer never produces a line the reader takes
// for something else.

#include "ConfigManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// What the store keeps of a file: repeated names join the first entry, the later value wins.
ConfigSections merged(const QList<Ini::Section>& file)
{
    ConfigSections result;
    for (const Ini::Section& section : file) {
        ConfigKeys& keys = result[section.name];
        for (const auto& [key, value] : section.keys)
            keys.insert_or_assign(key, value);
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    ConfigSections first = merged(Ini::Parse(bytes));
    // A section without keys is not written.
    std::erase_if(first, [](const auto& entry) { return entry.second.empty(); });

    const QByteArray written = Ini::Format(first);
    if (merged(Ini::Parse(written)) != first)
        std::abort();
    return 0;
}
