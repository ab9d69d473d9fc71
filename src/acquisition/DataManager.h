#pragma once

#include <QString>

#include <memory>

class DataPacket;

// The process-wide holder of the current packet. The acquisition thread creates it after its
// first open, stores every packet it frames and deletes it when its loop ends; the user interface
// copies the current packet out. Every operation is static and safe from either thread.
class DataManager {
public:
    // Creates the manager when none exists (an existing one keeps its packet); true when one
    // exists afterwards.
    static bool Initialize();
    // Deletes the manager and its packet; nothing when none exists.
    static void Terminate();
    // Parses `text` and, when it parses, makes it the current packet. False (with a log line)
    // when it does not parse or no manager exists; the previous packet then stays.
    static bool PutDataPacket(const QString& text);
    // Fills `packet` with a copy of the current packet; false while there is none, with an ERROR
    // line when no manager exists.
    static bool GetDataPacket(DataPacket& packet);

    ~DataManager();

    std::unique_ptr<DataPacket> current;

private:
    DataManager();
    static bool UpdateDataPacket(const QString& text);
    static bool CopyCurrentPacket(DataPacket& packet);
};
