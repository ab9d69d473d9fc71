#include "FileCommunicator.h"

#include "Logger.h"

#include <QFile>

#include <cstring>

namespace {

constexpr int markerLead = 0x1F;
constexpr int endMarkerDigit = '9';

} // namespace

FileCommunicator::FileCommunicator(const QString& path, std::chrono::milliseconds pace)
    : filePath(path)
    , pace(pace)
{
}

FileCommunicator::~FileCommunicator()
{
    // Owners close the source first, but not on every road (the connection test keeps it open
    // when setting the time-out fails), so the stream is closed here too.
    std::lock_guard guard(lock);
    CloseLocked();
}

bool FileCommunicator::Open()
{
    std::lock_guard guard(lock);
    lastError.clear();
    if (open)
        return true;
    Logger::Info(QStringLiteral("Connecting to File '%1...").arg(filePath));
    // Linux has no short path names and no deny-write sharing mode: the path is opened as given.
    file = std::fopen(QFile::encodeName(filePath).constData(), "rb");
    if (!file) {
        lastError = QStringLiteral("Failed to open file '%1:'. ").arg(filePath);
        return false;
    }
    open = true;
    previousByte = EOF;
    return true;
}

bool FileCommunicator::SetReadFailTimeout(int)
{
    return true;
}

bool FileCommunicator::Read(char* buffer, int maxBytes, int& bytesRead)
{
    std::unique_lock guard(lock);
    lastError.clear();
    bytesRead = 0;
    if (!ReadRecord(buffer, maxBytes, bytesRead, guard)) {
        lastError.prepend(QStringLiteral("Data could not be read. "));
        return false;
    }
    return true;
}

bool FileCommunicator::IsOpen()
{
    std::lock_guard guard(lock);
    return open;
}

void FileCommunicator::Close()
{
    {
        std::lock_guard guard(lock);
        CloseLocked();
    }
    closed.notify_all();
}

QString FileCommunicator::GetLastErrorText()
{
    std::lock_guard guard(lock);
    return lastError;
}

void FileCommunicator::CloseLocked()
{
    lastError.clear();
    if (file && std::fclose(file) != 0)
        lastError = QStringLiteral("Failed to close file. ");
    file = nullptr;
    open = false;
}

bool FileCommunicator::FailInvalidHandle()
{
    // Closing empties the text, so it is set afterwards and survives for the caller.
    CloseLocked();
    lastError = QStringLiteral("Error occurred while receiving data from file: Invalid file handle.");
    return false;
}

bool FileCommunicator::ReadRecord(char* buffer, int maxBytes, int& bytesRead, std::unique_lock<std::mutex>& guard)
{
    if (!file)
        return FailInvalidHandle();

    // The pace releases the lock; a Close during it ends the wait at once.
    closed.wait_for(guard, pace, [this] { return file == nullptr; });
    if (!file)
        return FailInvalidHandle();

    if (std::feof(file)) {
        std::rewind(file);
        previousByte = EOF;
    }
    if (std::ferror(file))
        return false;

    int count = 0;
    while (count < maxBytes) {
        const int byte = std::fgetc(file);
        if (byte == EOF)
            break;
        buffer[count++] = char(byte);
        const bool endOfPacket = byte == endMarkerDigit && previousByte == markerLead;
        previousByte = byte;
        if (endOfPacket)
            break;
    }
    buffer[count] = '\0';
    bytesRead = count;
    return true;
}
