/*
 * Turns connection statuses into timed popup actions. Plan queues the steps for one status, and
 * Run executes them until one returns true, which means that a clock or alert callback will call
 * Run again. `busy` stays set across such waits, and a status posted meanwhile goes into the
 * single slot `waiting`, where the newest wins. A status that ends the problem skips the slot and
 * replaces the running plan, unless an alert is open.
 */
#include "StatusSequencer.h"

#include <QTimer>

#include <algorithm>

namespace {

constexpr unsigned textReadFailed = 170;
constexpr unsigned textEstablished = 171;
constexpr unsigned textProblem = 172;
constexpr unsigned textGaveUp = 173;
constexpr unsigned textCountdown = 174;
constexpr unsigned textConnecting = 175;

constexpr quint32 dataResumed = 0xFFFFFFFFu;

} // namespace

QtStatusClock::QtStatusClock(double scale)
    : scale(scale)
    , timer(std::make_unique<QTimer>())
{
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, [this] {
        // Moved out first because the callback may call Start again; clearing `pending` after the
        // call would drop the new one.
        auto done = std::move(pending);
        pending = nullptr;
        if (done)
            done();
    });
}

QtStatusClock::~QtStatusClock() = default;

void QtStatusClock::Start(int milliseconds, std::function<void()> done)
{
    // Only one wait exists at a time: a second Start replaces the callback and restarts the timer.
    pending = std::move(done);
    timer->start(std::max(0, int(milliseconds * scale)));
}

void QtStatusClock::Cancel()
{
    timer->stop();
    pending = nullptr;
}

StatusSequencer::StatusSequencer(StatusPopup& popup, StatusClock& clock, std::function<QString(unsigned)> texts)
    : popup(popup)
    , clock(clock)
    , texts(std::move(texts))
{
}

QString StatusSequencer::FillNumber(const QString& text, long long value)
{
    // Only the first placeholder is replaced: "wait %d s" with 7 gives "wait 7 s".
    const qsizetype at = text.indexOf(QLatin1String("%d"));
    if (at < 0)
        return text;
    return text.left(at) + QStringLiteral("%1").arg(value) + text.mid(at + 2);
}

void StatusSequencer::Post(quint32 wParam, qint32 lParam, ConnectionStatusKind kind, int retryInterval, int retries)
{
    Status status {wParam, lParam, kind, retryInterval, retries < 1 ? defaultRetries : retries};
    if (busy && !alerting && EndsProblem(status)) {
        // The thread is ahead of the popup: a countdown or a pause still running would only keep
        // showing a problem that is over.
        clock.Cancel();
        steps.clear();
        waiting.reset();
        Plan(status);
        Run();
        return;
    }
    if (waiting) {
        // Only the newest state is worth showing, but it must not lose the popup that the one it
        // replaces would have opened.
        status.opensPopup = waiting->opensPopup || Opens(*waiting);
    }
    waiting = status;
    if (!busy)
        Run();
}

void StatusSequencer::Reset()
{
    clock.Cancel();
    waiting.reset();
    steps.clear();
    busy = false;
    alerting = false;
}

// True when data flows again or the connection was re-opened (wParam 0). A failed read never
// counts, whatever its wParam.
bool StatusSequencer::EndsProblem(const Status& status)
{
    return status.lParam != 0 && status.kind != ConnectionStatusKind::ReadFailed
        && (status.wParam == dataResumed || status.wParam == 0);
}

bool StatusSequencer::Opens(const Status& status)
{
    if (status.lParam == 0 || status.kind == ConnectionStatusKind::ReadFailed)
        return true;
    return !EndsProblem(status) && status.wParam == 1;
}

void StatusSequencer::AddPause(int milliseconds)
{
    steps.push_back([this, milliseconds] {
        clock.Start(milliseconds, [this] { Run(); });
        return true;
    });
}

void StatusSequencer::AddCountdown(int from, bool open)
{
    // One step stands for the whole countdown and puts the next second in front of the queue as it
    // runs, so an interval of any length takes the same memory.
    steps.push_back([this, from, open] { return CountDown(from, open); });
}

bool StatusSequencer::CountDown(int secondsLeft, bool open)
{
    const auto show = [this, open](const QString& text) {
        if (open)
            popup.Open(text);
        else
            popup.SetText(text);
    };
    if (secondsLeft < 1) {
        show(texts(textConnecting));
        return false;
    }
    show(FillNumber(texts(textCountdown), secondsLeft));
    // Goes to the front so that the remaining seconds run before any later step. It passes false
    // because the popup needs opening at the first second only.
    steps.push_front([this, secondsLeft] { return CountDown(secondsLeft - 1, false); });
    clock.Start(countdownStepMs, [this] { Run(); });
    return true;
}

void StatusSequencer::Plan(const Status& status)
{
    const auto openWith = [this](unsigned id) {
        steps.push_back([this, id] {
            popup.Open(texts(id));
            return false;
        });
    };

    // A read that fails while a problem is already shown is still a problem: only a real re-open
    // announces the connection as established.
    if (status.lParam == 0 || status.kind == ConnectionStatusKind::ReadFailed) {
        openWith(textReadFailed);
        return;
    }
    // Must precede the comparison with the retries: as an unsigned number dataResumed exceeds them
    // and would raise the give-up alert.
    if (status.wParam == dataResumed) {
        steps.push_back([this] {
            popup.Close();
            return false;
        });
        return;
    }
    if (status.wParam == 0) {
        steps.push_back([this] {
            popup.SetText(texts(textEstablished));
            return false;
        });
        AddPause(reconnectedPauseMs);
        steps.push_back([this] {
            popup.Close();
            return false;
        });
        return;
    }
    // With 3 retries, failures 1 to 3 lead to a countdown and failure 4 to the alert, which shows
    // the number 4.
    if (status.wParam > quint32(status.retries)) {
        const quint32 tries = status.wParam;
        steps.push_back([this, tries] {
            popup.Close();
            alerting = true;
            popup.Alert(FillNumber(texts(textGaveUp), tries), [this] {
                alerting = false;
                Run();
            });
            // The queue stands still until the alert's callback clears `alerting` and calls Run.
            return true;
        });
        return;
    }
    if (status.wParam == 1) {
        openWith(textProblem);
        AddPause(firstFailurePauseMs);
        // An interval of 10 counts from 7 down to 1 and then shows the connecting text; an
        // interval of 3 or less shows that text at once.
        AddCountdown(status.retryInterval - 3, false);
        return;
    }
    AddCountdown(status.retryInterval, status.opensPopup);
}

void StatusSequencer::Run()
{
    busy = true;
    for (;;) {
        while (!steps.empty()) {
            // Taken off the queue before it runs, because CountDown pushes its successor to the
            // front and a later pop would remove that one instead.
            Step step = std::move(steps.front());
            steps.pop_front();
            // Returns with `busy` still set, so that Post stores new statuses instead of starting
            // a second run.
            if (step())
                return;
        }
        if (!waiting)
            break;
        const Status next = *waiting;
        // Emptied before planning, so the slot is free for a status that arrives while these steps
        // run.
        waiting.reset();
        Plan(next);
    }
    busy = false;
}
