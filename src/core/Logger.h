#pragma once

#include <QString>

#include <atomic>
#include <ctime>

// The process-wide log file beside the program. Every call is a no-op until Initialize and
// after Terminate; nothing that fails while logging is ever reported.
class Logger {
public:
    static constexpr int defaultLevel = 3;
    static constexpr int defaultMaxFileSize = 1048576;

    // Creates the logger when none exists; a second call keeps the existing one and its level.
    // Returns true when a logger exists afterwards.
    static bool Initialize();
    // Deletes the logger; lines after this are dropped.
    static void Terminate();

    static void Error(const QString& message) { Write(1, "ERROR", message); }
    static void Warning(const QString& message) { Write(2, "WARNING", message); }
    static void Info(const QString& message) { Write(3, "INFO", message); }
    static void Debug(const QString& message) { Write(4, "DEBUG", message); }

    // Appends one line when `lineLevel` is not above the logger's level; moves the file aside
    // once it held at least maxFileSize bytes before the line.
    static void Write(int lineLevel, const char* levelName, const QString& message);

    // The level is read by the other thread without the lock, so it is atomic; with no logger
    // SetLevel does nothing and GetLevel gives 0.
    static void SetLevel(int newLevel);
    static int GetLevel();

    // The 24-character ctime text of `time` in English ("Thu Jun 03 09:00:00 2010"), with a
    // two-digit day whatever the C library's padding or the locale.
    static QString TimeText(const std::tm& time);

    // At most this many moved-aside files are kept beside the log; older ones go at a rotation.
    static constexpr int keptRotatedFiles = 20;

    // Tests give the time of every line (and so of every rotation) themselves; null restores the
    // system clock.
    static void SetClockForTests(std::time_t (*clock)());

    std::atomic<int> level { defaultLevel };
    int maxFileSize = defaultMaxFileSize;
    QString path;

private:
    Logger();
};
