#include "FileCommunicator.h"

#include "ErrorText.h"
#include "Logger.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int markerLead = 0x1F;
constexpr int endMarkerDigit = '9';

// Why a path that opened is still refused; empty for a regular file.
QString notRegularText(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    const char* kind = S_ISFIFO(mode) ? "a FIFO"
        : S_ISCHR(mode)               ? "a character device"
        : S_ISBLK(mode)               ? "a block device"
        : S_ISDIR(mode)               ? "a directory"
        : S_ISSOCK(mode)              ? "a socket"
                                      : "a special file";
    return QStringLiteral("Not a regular file: the path names %1.").arg(QString::fromLatin1(kind));
}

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
    {
        std::lock_guard guard(lock);
        lastError.clear();
        if (open)
            return true;
    }
    Logger::Info(QStringLiteral("Connecting to File '%1...").arg(filePath));
    const QString failure = QStringLiteral("Failed to open file '%1:'. ").arg(filePath);
    {
        std::lock_guard guard(lock);
        if (cancelled) {
            lastError = failure + FormatErrorText(ECANCELED);
            return false;
        }
    }

    // Linux has no short path names and no deny-write sharing mode: the path is opened as given.
    // Not blocking, so that a FIFO without a writer cannot hold the open; it is refused below.
    const int fd = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::lock_guard guard(lock);
        lastError = failure;
        return false;
    }
    struct stat info { };
    QString refusal;
    if (::fstat(fd, &info) != 0)
        refusal = failure;
    else if (const QString reason = notRegularText(info.st_mode); !reason.isEmpty())
        refusal = failure + reason;
    std::FILE* stream = refusal.isEmpty() ? ::fdopen(fd, "rb") : nullptr;
    if (!stream) {
        ::close(fd);
        std::lock_guard guard(lock);
        lastError = refusal.isEmpty() ? failure : refusal;
        return false;
    }

    std::lock_guard guard(lock);
    // Cancelled while the file was being opened: the owner wants no open source.
    if (cancelled) {
        std::fclose(stream);
        lastError = failure + FormatErrorText(ECANCELED);
        return false;
    }
    file = stream;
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
        ++closeCount;
        CloseLocked();
    }
    closed.notify_all();
}

void FileCommunicator::Cancel()
{
    {
        std::lock_guard guard(lock);
        cancelled = true;
    }
    Close();
}

void FileCommunicator::Resume()
{
    std::lock_guard guard(lock);
    cancelled = false;
}

QString FileCommunicator::GetLastErrorText()
{
    std::lock_guard guard(lock);
    return lastError;
}

void FileCommunicator::CloseLocked()
{
    lastError.clear();
    // A Read still taking bytes from the stream closes it itself when it is done.
    if (file && !reading && std::fclose(file) != 0)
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

    // The bytes are taken without the lock, so that Close and IsOpen never wait for the disk.
    std::FILE* const stream = file;
    const std::uint64_t closesBefore = closeCount;
    int previous = previousByte;
    reading = true;
    guard.unlock();

    int count = 0;
    while (count < maxBytes) {
        const int byte = std::fgetc(stream);
        if (byte == EOF)
            break;
        buffer[count++] = char(byte);
        const bool endOfPacket = byte == endMarkerDigit && previous == markerLead;
        previous = byte;
        if (endOfPacket)
            break;
    }

    guard.lock();
    reading = false;
    if (closeCount != closesBefore) {
        // Closed while the bytes were taken: the stream was left to this call.
        std::fclose(stream);
        buffer[0] = '\0';
        return FailInvalidHandle();
    }
    previousByte = previous;
    buffer[count] = '\0';
    bytesRead = count;
    return true;
}
