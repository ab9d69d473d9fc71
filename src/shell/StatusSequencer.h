#pragma once

#include "MessageRelay.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

// Runs a pause and calls back once it is over; a new Start replaces a pending one. The real one
// is a QTimer on the user-interface thread; tests drive a virtual clock.
class StatusClock {
public:
    virtual ~StatusClock() = default;
    virtual void Start(int milliseconds, std::function<void()> done) = 0;
    virtual void Cancel() = 0;
};

// A StatusClock on a single-shot QTimer. Every pause is multiplied by `scale` (tests and the
// end-to-end run shorten the popup's pauses).
class QtStatusClock : public StatusClock {
public:
    explicit QtStatusClock(double scale = 1.0);
    ~QtStatusClock() override;
    void Start(int milliseconds, std::function<void()> done) override;
    void Cancel() override;

private:
    double scale;
    std::unique_ptr<QTimer> timer;
    std::function<void()> pending;
};

// What the sequence does on screen: the connection-status popup and the final message box.
class StatusPopup {
public:
    virtual ~StatusPopup() = default;
    // Creates the popup when it does not exist, shows the text, centres, raises and paints it.
    virtual void Open(const QString& text) = 0;
    // Shows the text in the popup when it exists; does nothing otherwise.
    virtual void SetText(const QString& text) = 0;
    // Destroys the popup when it exists.
    virtual void Close() = 0;
    // The modal message box with OK only; `done` runs once it has been closed.
    virtual void Alert(const QString& text, std::function<void()> done) = 0;
};

// The connection-status rules: turns each WM_CONNECTION_STATUS into popup texts and pauses.
// Pauses run on a StatusClock, never by blocking the thread, so the window keeps painting and
// answering; a status that arrives while a sequence runs waits in order until it has ended.
class StatusSequencer {
public:
    static constexpr int defaultRetries = 100;
    static constexpr int reconnectedPauseMs = 2000;
    static constexpr int firstFailurePauseMs = 3000;
    static constexpr int countdownStepMs = 1000;

    // Neither is owned; both must outlive the sequencer. `texts` gives a string-table text.
    StatusSequencer(StatusPopup& popup, StatusClock& clock, std::function<QString(unsigned)> texts);

    // Takes one status as the acquisition thread posted it. `retryInterval` (seconds) and
    // `retries` are the settings of the moment; retries below 1 count as the default.
    void Post(quint32 wParam, qint32 lParam, ConnectionStatusKind kind, int retryInterval, int retries);
    // True while a sequence has steps to run (a pause or the message box pending).
    bool Busy() const { return busy; }
    // Drops the queued statuses and the pending pause, for example when the view goes away.
    void Reset();

    // Text `id` with its first "%d" replaced by `value`: packs supply the text, so it is never
    // handed to a printf-style formatter.
    static QString FillNumber(const QString& text, long long value);

private:
    struct Status {
        quint32 wParam;
        qint32 lParam;
        ConnectionStatusKind kind;
        int retryInterval;
        int retries;
    };
    // One step of a sequence: acts and returns false, or starts a pause (or the message box)
    // that calls Resume when it is over and returns true.
    using Step = std::function<bool()>;

    void Plan(const Status& status);
    void AddPause(int milliseconds);
    void AddCountdown(int from);
    // Shows the countdown's text for `secondsLeft` (or "Connecting..." once it is over) and starts
    // the pause before the next second; true while it pauses.
    bool CountDown(int secondsLeft);
    void Run();

    StatusPopup& popup;
    StatusClock& clock;
    std::function<QString(unsigned)> texts;
    std::deque<Status> waiting;
    std::deque<Step> steps;
    bool busy = false;
};
