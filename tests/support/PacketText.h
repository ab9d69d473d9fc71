#pragma once

#include "DataPacket.h"

#include <QString>
#include <QStringView>

// Packets of the timer's wire form for tests. `records` holds one record a line, separated by
// "\n", each written without the leading U+001F and without the end record "9".

// The packet's text: every record behind U+001F and ended by `recordEnd`, then the end record.
QString PacketText(const QString& records, QStringView recordEnd = u"\r\n");

// The packet those records parse into (records ended by "\r"); a fixture that does not parse
// ends the test program.
DataPacket PacketFromRecords(const QString& records);
