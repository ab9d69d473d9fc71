#pragma once

#include <QString>

class DataPacket;

// Longest unfinished packet text the framer carries between chunks. Real packets are a few
// kilobytes; a peer that opens a packet and never closes it must not grow memory for ever.
inline constexpr qsizetype MaxPendingTextLength = 1048576;

// Cuts the packets out of one chunk of received bytes. The chunk's text ends at its first NUL
// byte (or after `length` bytes); each byte becomes one character of the same value.
// `pendingText` belongs to the caller, one per stream: between calls it is empty, a lone U+001F
// (a marker that may continue in the next chunk), or the beginning of a packet.
// Normal mode stores every complete packet in the DataManager. Sample mode (`sampleMode` set and
// `sample` given) parses packets into `sample` instead, emptying it before each attempt, and
// returns after the first one that parses, leaving its text in `pendingText`.
// `stored` becomes true when at least one packet was stored (normal) or parsed (sample).
void ProcessReceivedData(
    const char* chunk, qsizetype length, QString& pendingText, bool& stored, bool sampleMode, DataPacket* sample);
