/*
 * Keeps one packet for the process behind a single lock that is held just for short steps. Storing
 * text checks that the manager exists, releases the lock, parses, then locks again to swap the
 * finished packet in; reading makes the same check and then copies under a second lock. Since the
 * manager can go away between the two locked steps, the second one tests for it again.
 */
#include "DataManager.h"

#include "DataPacket.h"
#include "Logger.h"

#include <mutex>
#include <new>

namespace {

// Never destroyed, so a late call during process exit still finds a working lock.
std::mutex& dataManagerLock()
{
    static std::mutex& lock = *new std::mutex;
    return lock;
}

DataManager* instance = nullptr;

} // namespace

DataManager::DataManager()
{
    Logger::Debug(QStringLiteral("Data Manager initialized."));
}

DataManager::~DataManager()
{
    Logger::Debug(QStringLiteral("Data Manager terminated."));
}

bool DataManager::Initialize()
{
    std::lock_guard guard(dataManagerLock());
    if (!instance)
        instance = new (std::nothrow) DataManager;
    return instance != nullptr;
}

void DataManager::Terminate()
{
    std::lock_guard guard(dataManagerLock());
    delete instance;
    instance = nullptr;
}

bool DataManager::PutDataPacket(const QString& text)
{
    {
        // The inner block drops the lock before UpdateDataPacket takes it again; the mutex is not
        // recursive, so holding it across that call would hang.
        std::lock_guard guard(dataManagerLock());
        if (!instance) {
            Logger::Error(QStringLiteral("Unable to put data packet. Data Manager not initialized."));
            return false;
        }
    }
    return UpdateDataPacket(text);
}

bool DataManager::GetDataPacket(DataPacket& packet)
{
    {
        std::lock_guard guard(dataManagerLock());
        if (!instance) {
            Logger::Error(QStringLiteral("Unable to get data packet. Data Manager not initialized."));
            return false;
        }
    }
    return CopyCurrentPacket(packet);
}

bool DataManager::UpdateDataPacket(const QString& text)
{
    Logger::Debug(QStringLiteral("Updating Data Manager data packet with stream: \n") + text);

    std::unique_ptr<DataPacket> packet;
    try {
        packet = std::make_unique<DataPacket>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Parsing happens before the lock, so a reader waits at most for the swap.
    if (DataPacket::Parse(text, *packet)) {
        std::lock_guard guard(dataManagerLock());
        // Terminate may have run during the parse, so the earlier check no longer counts.
        if (instance) {
            // Readers hold copies, so destroying the previous packet here leaves nobody with a
            // dangling pointer.
            instance->current = std::move(packet);
            Logger::Debug(QStringLiteral("Data packet parsed successfully."));
            return true;
        }
    }
    Logger::Warning(QStringLiteral("Failed to parse data packet from stream."));
    return false;
}

bool DataManager::CopyCurrentPacket(DataPacket& packet)
{
    std::lock_guard guard(dataManagerLock());
    // A manager without a stored packet is a normal state before the first successful put, hence
    // no log line.
    if (!instance || !instance->current)
        return false;
    packet = *instance->current;
    return true;
}
