#pragma once

#include "MessageRelay.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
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
// answering. The popup keeps in step with the thread: a status that ends the problem (data is
// back, or the acquisition stopped) cuts short whatever the popup still shows; any other status
// that arrives while a sequence runs waits for its end, and a newer one takes the place of one
// that waits.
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
    // Drops the waiting status and the pending pause, for example when the view goes away.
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
        // A status it replaced would have opened the popup: this one opens it instead.
        bool opensPopup = false;
    };
    // One step of a sequence: acts and returns false, or starts a pause (or the message box)
    // that calls Resume when it is over and returns true.
    using Step = std::function<bool()>;

    // Data is back, or the acquisition stopped: what the popup still had to show is out of date.
    static bool EndsProblem(const Status& status);
    // Whether the status's own sequence opens the popup.
    static bool Opens(const Status& status);
    void Plan(const Status& status);
    void AddPause(int milliseconds);
    // `open`: the first text opens the popup (when it does not exist yet) instead of only
    // replacing the text of one that exists.
    void AddCountdown(int from, bool open);
    // Shows the countdown's text for `secondsLeft` (or "Connecting..." once it is over) and starts
    // the pause before the next second; true while it pauses.
    bool CountDown(int secondsLeft, bool open);
    void Run();

    StatusPopup& popup;
    StatusClock& clock;
    std::function<QString(unsigned)> texts;
    std::optional<Status> waiting;
    std::deque<Step> steps;
    bool busy = false;
    // The final message box is open: a modal box cannot be cut short, so everything waits.
    bool alerting = false;
};
