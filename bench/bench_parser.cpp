// Throughput of the packet parser on a realistic two-side packet, beside a plain memchr scan
// over the same bytes as the floor of what any parser could reach.
#include "DataPacket.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

// Builds 34 records: a header, 16 for each of the two sides and an end record. Each starts with
// the byte 0x1F and ends with CR LF.
std::string realisticPacket()
{
    // Kept as a string of its own because a hex escape takes in all hex digits that follow:
    // "\x1F1" would be read as the single value 0x1F1.
    const std::string us = "\x1F";
    std::string text = us + "1,Store 1042 Drive-Thru,6:00 AM,11:00 PM\r\n";
    const char* events[] = { "Menu Board", "Speaker", "Order Point", "Cash Window", "Pay", "Present Window",
        "Pickup", "Pull Forward", "Lane Total", "Service", "Greet", "Order Total", "Window Total", "Park" };
    for (const char* side : { "1", "2" }) {
        text += us + "3," + side + ",Lane Total,12,5,348,3\r\n";
        int n = 0;
        for (const char* event : events) {
            // The counter varies the numbers from event to event: the first gets 47 and 60, the
            // fourteenth 138 and 125.
            ++n;
            text += us + "2," + side + "," + event + "," + std::to_string(40 + 7 * n) + ","
                + std::to_string(55 + 5 * n) + ",60,1,71,90,2,18,120,3,7,180,4,3,600,5,1\r\n";
        }
        text += us + "4," + side + ",Lane Total,212,187,143,96,41\r\n";
    }
    text += us + "9\r\n";
    return text;
}

// The text is widened to a QString before the loop, so the time covers parsing plus the creation
// and destruction of a fresh packet.
void BM_Parse(benchmark::State& state)
{
    const std::string bytes = realisticPacket();
    const QString text = QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    for (auto _ : state) {
        DataPacket packet;
        const bool ok = DataPacket::Parse(text, packet);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(packet);
        if (!ok)
            state.SkipWithError("packet rejected");
    }
    // Counts the packet's Latin-1 bytes, not the two-byte characters of the QString, so the rates
    // of all three benchmarks compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["packet_bytes"] = double(bytes.size());
}
BENCHMARK(BM_Parse);

// The conversion to QString is inside the loop here, so the gap to BM_Parse is the cost of
// widening.
void BM_WidenAndParse(benchmark::State& state)
{
    const std::string bytes = realisticPacket();
    for (auto _ : state) {
        DataPacket packet;
        const QString text = QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
        benchmark::DoNotOptimize(DataPacket::Parse(text, packet));
        benchmark::DoNotOptimize(packet);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_WidenAndParse);

void BM_MemchrScan(benchmark::State& state)
{
    const std::string bytes = realisticPacket();
    for (auto _ : state) {
        // A byte the packet never holds, so every byte is looked at.
        const void* found = std::memchr(bytes.data(), 0x7F, bytes.size());
        benchmark::DoNotOptimize(found);
        // Makes the compiler assume memory has changed, so it cannot reuse one scan's result for
        // the next iteration.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_MemchrScan);

} // namespace

BENCHMARK_MAIN();
