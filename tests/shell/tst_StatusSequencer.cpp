/*
 * Drives StatusSequencer through scripted connection statuses and compares the time-stamped popup
 * actions it causes with an expected list. Most tests run on a clock that stands still until it is
 * advanced, so pauses of seconds or years cost no real time and the stamps are exact to the
 * millisecond. The sequencer arms that clock and calls the recording popup, which reads the same
 * clock for its stamps. A test therefore has to advance the clock to a status's arrival time
 * before posting it. The last sequencing test swaps in the Qt clock to show that pauses work
 * through the event loop.
 */
#include "StatusSequencer.h"

#include <QTest>

namespace {

// A clock that only moves when the test says so.
class VirtualClock : public StatusClock {
public:
    // Holds a single pause: a second Start before the first has run out replaces both its due time
    // and its callback.
    void Start(int milliseconds, std::function<void()> done) override
    {
        due = now + milliseconds;
        pending = std::move(done);
    }
    void Cancel() override
    {
        // -1 means that nothing is armed. Zero can't serve for that, because a pause of 0 ms
        // started at time 0 is due at 0.
        due = -1;
        pending = nullptr;
    }
    // Runs each pause that ends up to and including `time`, also those that the callbacks start on
    // the way. A pause due exactly at `time` is over before the caller goes on: with interval 5,
    // "5010 text T175" is logged before the status arriving at 5010 is posted.
    void AdvanceTo(qint64 time)
    {
        while (due >= 0 && due <= time) {
            // The clock steps to the due time before the callback runs, so a pause started inside
            // it counts from there. One big jump thus still logs 3000, 4000 and 5000 rather than
            // the target time.
            now = due;
            due = -1;
            // The slot is emptied before the call because the callback may call Start again.
            // Clearing it afterwards would lose the new pause, and running the callback in place
            // would let Start overwrite a function that is still executing.
            auto done = std::move(pending);
            pending = nullptr;
            done();
        }
        // Time never runs backwards: an earlier `time` leaves the clock where it is.
        now = std::max(now, time);
    }
    qint64 now = 0;
    qint64 due = -1;
    std::function<void()> pending;
};

// Writes down what the popup would show and when; the popup exists between Open and Close.
class RecordingPopup : public StatusPopup {
public:
    explicit RecordingPopup(const VirtualClock& clock)
        : clock(clock)
    {
    }
    void Open(const QString& text) override
    {
        // There is no check for a popup that is already open, so opening anew is logged as a
        // second "open" without a "close" between, as in "0 open T170", "10 open T172".
        open = true;
        Note(QStringLiteral("open ") + text);
    }
    void SetText(const QString& text) override
    {
        // Text for a popup that isn't there leaves no trace, so the log holds what a user would
        // see and not each call the sequencer makes.
        if (open)
            Note(QStringLiteral("text ") + text);
    }
    void Close() override
    {
        if (open)
            Note(QStringLiteral("close"));
        open = false;
    }
    // Stands in for a modal message box. Normally it is dismissed at once, inside the call; with
    // holdAlert set, the callback is kept and the box counts as open until the test calls
    // alertDone.
    void Alert(const QString& text, std::function<void()> done) override
    {
        Note(QStringLiteral("alert ") + text);
        if (holdAlert)
            alertDone = std::move(done);
        else
            done();
    }
    // The time is read when the action happens. `what` is filled in last, so a marker such as %1
    // inside a text would not be replaced.
    void Note(const QString& what) { log << QStringLiteral("%1 %2").arg(clock.now).arg(what); }

    // A reference, so the clock has to outlive the popup; the tests declare the clock first for
    // that reason.
    const VirtualClock& clock;
    QStringList log;
    bool open = false;
    bool holdAlert = false;
    std::function<void()> alertDone;
};

QString ShortText(unsigned id)
{
    // These two texts carry a number. The %d survives arg(), which replaces only %1, and is left
    // for the sequencer to fill: 174 gives "T174(%d)", logged as "T174(5)".
    if (id == 173 || id == 174)
        return QStringLiteral("T%1(%d)").arg(id);
    return QStringLiteral("T%1").arg(id);
}

// One status to post, with `at` in milliseconds since the clock's zero. Rows list arrivals in
// ascending order, since the clock can't go back for an earlier one.
struct Arrival {
    qint64 at;
    quint32 wParam;
    qint32 lParam;
    ConnectionStatusKind kind;
};

using Arrivals = QList<Arrival>;

constexpr auto readFailed = ConnectionStatusKind::ReadFailed;
constexpr auto reopenFailed = ConnectionStatusKind::ReopenFailed;
constexpr auto reopened = ConnectionStatusKind::Reopened;
constexpr auto resumed = ConnectionStatusKind::DataResumed;
constexpr auto stopped = ConnectionStatusKind::Stopped;
constexpr quint32 allBits = 0xFFFFFFFFu;

} // namespace

// Lets a list of arrivals travel through a test data column. It stands outside the unnamed
// namespace because the macro specialises a Qt template.
Q_DECLARE_METATYPE(Arrivals)

class tst_StatusSequencer : public QObject {
    Q_OBJECT

private slots:
    void sequence_data();
    void sequence();
    void statusDuringTheMessageBoxWaits();
    void resetDropsWhatWaits();
    void longestIntervalCountsDownAsItRuns_data();
    void longestIntervalCountsDownAsItRuns();
    void fillNumber_data();
    void fillNumber();
    void realClockKeepsTheEventLoopRunning();
};

void tst_StatusSequencer::sequence_data()
{
    // Seconds, whereas arrivals and logged stamps are in milliseconds.
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("retries");
    QTest::addColumn<Arrivals>("arrivals");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("quick recovery") << 60 << 100 << Arrivals {{0, 0, 0, readFailed}, {500, allBits, 1, resumed}}
                                    << QStringList {"0 open T170", "500 close"};

    // The thread pauses `interval` seconds after each failed re-open, so its statuses arrive as
    // the countdowns end; the re-open is announced with its first packet, and nothing follows.
    QTest::newRow("recovery after failed attempts")
        << 5 << 100
        << Arrivals {{0, 0, 0, readFailed}, {10, 1, 1, reopenFailed}, {5010, 2, 1, reopenFailed},
               {10010, 0, 1, reopened}}
        << QStringList {"0 open T170", "10 open T172", "3010 text T174(2)", "4010 text T174(1)", "5010 text T175",
               "5010 text T174(5)", "6010 text T174(4)", "7010 text T174(3)", "8010 text T174(2)", "9010 text T174(1)",
               "10010 text T175", "10010 text T171", "12010 close"};

    // The first failure's text stays for 3 seconds whatever the interval, and only the rest is
    // counted down. Here 3 - 3 leaves nothing, so T175 follows directly; interval 1 in the next
    // row also waits the full 3 seconds.
    QTest::newRow("interval 3: no countdown after the first failure")
        << 3 << 100 << Arrivals {{0, 1, 1, reopenFailed}} << QStringList {"0 open T172", "3000 text T175"};
    QTest::newRow("interval 1: no countdown after the first failure")
        << 1 << 100 << Arrivals {{0, 1, 1, reopenFailed}} << QStringList {"0 open T172", "3000 text T175"};
    // 4 - 3 leaves one second: T174(1) at 3000, then T175 at 4000.
    QTest::newRow("interval 4: one step") << 4 << 100 << Arrivals {{0, 1, 1, reopenFailed}}
                                          << QStringList {"0 open T172", "3000 text T174(1)", "4000 text T175"};

    // The limit is passed only when the failure number exceeds the retries: 101 > 100 closes the
    // popup and raises the alert, while 100 in the next row still counts down.
    QTest::newRow("101st failure with 100 retries")
        << 60 << 100 << Arrivals {{0, 0, 0, readFailed}, {5, 101, 1, reopenFailed}}
        << QStringList {"0 open T170", "5 close", "5 alert T173(101)"};
    QTest::newRow("100th failure with 100 retries still counts down")
        << 2 << 100 << Arrivals {{0, 0, 0, readFailed}, {5, 100, 1, reopenFailed}}
        << QStringList {"0 open T170", "5 text T174(2)", "1005 text T174(1)", "2005 text T175"};
    QTest::newRow("retries used up below the default")
        << 60 << 2 << Arrivals {{0, 0, 0, readFailed}, {5, 3, 1, reopenFailed}}
        << QStringList {"0 open T170", "5 close", "5 alert T173(3)"};
    // Taken literally, a limit of 0 would make failure 50 raise the alert; the countdown shows
    // that the default applies.
    QTest::newRow("retries 0 count as 100") << 1 << 0 << Arrivals {{0, 0, 0, readFailed}, {5, 50, 1, reopenFailed}}
                                            << QStringList {"0 open T170", "5 text T174(1)", "1005 text T175"};
    QTest::newRow("retries -1 count as 100")
        << 1 << -1 << Arrivals {{0, 0, 0, readFailed}, {5, 2, 1, reopenFailed}, {3000, 101, 1, reopenFailed}}
        << QStringList {"0 open T170", "5 text T174(1)", "1005 text T175", "3000 close", "3000 alert T173(101)"};

    QTest::newRow("all bits set closes the popup")
        << 60 << 100 << Arrivals {{0, 0, 0, readFailed}, {1, allBits, 1, resumed}}
        << QStringList {"0 open T170", "1 close"};
    // The re-open text holds for 2 seconds, from 20 to 2020. The read failure of 40 waits for that
    // to end, then the popup closes and opens again with T170.
    QTest::newRow("read failure during a problem is no success")
        << 60 << 100 << Arrivals {{0, 0, 0, readFailed}, {20, 0, 1, reopened}, {40, 0, 1, readFailed}}
        << QStringList {"0 open T170", "20 text T171", "2020 close", "2020 open T170"};
    // The thread is ahead of the popup: data that is back closes it at once, and a re-open that
    // brought its packet is announced at once, whatever the popup still counted down.
    QTest::newRow("a good read closes the popup in the middle of a countdown")
        << 3 << 100 << Arrivals {{0, 0, 0, readFailed}, {0, 2, 1, reopenFailed}, {1500, allBits, 1, resumed}}
        << QStringList {"0 open T170", "0 text T174(3)", "1000 text T174(2)", "1500 close"};
    QTest::newRow("a re-open ahead of the countdown is announced at once")
        << 5 << 100 << Arrivals {{0, 0, 0, readFailed}, {0, 2, 1, reopenFailed}, {4500, 0, 1, reopened}}
        << QStringList {"0 open T170", "0 text T174(5)", "1000 text T174(4)", "2000 text T174(3)", "3000 text T174(2)",
               "4000 text T174(1)", "4500 text T171", "6500 close"};
    QTest::newRow("a good read cuts the first failure's pause")
        << 60 << 100 << Arrivals {{0, 1, 1, reopenFailed}, {1000, allBits, 1, resumed}}
        << QStringList {"0 open T172", "1000 close"};
    // A stopped acquisition follows up on nothing: its popup closes, whatever it showed.
    QTest::newRow("a stop closes the popup")
        << 60 << 100 << Arrivals {{0, 0, 0, readFailed}, {10, 1, 1, reopenFailed}, {1000, allBits, 1, stopped}}
        << QStringList {"0 open T170", "10 open T172", "1000 close"};
    // Statuses that wait behind a running sequence do not pile up: the newest takes the place of
    // the one that waits, so the popup never lags behind the thread by more than one sequence.
    QTest::newRow("a newer status replaces a waiting one")
        << 2 << 100 << Arrivals {{0, 1, 1, reopenFailed}, {1000, 2, 1, reopenFailed}, {2000, 3, 1, reopenFailed}}
        << QStringList {"0 open T172", "3000 text T175", "3000 text T174(2)", "4000 text T174(1)", "5000 text T175"};
    // The re-open shows nothing without a popup but still takes its 2 seconds. Of the three
    // statuses that arrive meanwhile only the last remains, and failure 2 wouldn't open a popup by
    // itself; it inherits that from the read failure it displaced, hence "open T174(2)" and not
    // "text".
    QTest::newRow("a replacing status opens the popup the replaced one would have opened")
        << 2 << 100
        << Arrivals {{0, 0, 1, reopened}, {100, 0, 0, readFailed}, {200, 1, 1, reopenFailed}, {300, 2, 1, reopenFailed}}
        << QStringList {"2000 open T174(2)", "3000 text T174(1)", "4000 text T175"};
    QTest::newRow("countdown without a popup shows nothing")
        << 2 << 100 << Arrivals {{0, 2, 1, reopenFailed}, {2000, 0, 1, reopened}} << QStringList {};
}

void tst_StatusSequencer::sequence()
{
    QFETCH(int, interval);
    QFETCH(int, retries);
    QFETCH(Arrivals, arrivals);
    QFETCH(QStringList, expected);

    VirtualClock clock;
    RecordingPopup popup(clock);
    StatusSequencer sequencer(popup, clock, ShortText);
    for (const Arrival& arrival : arrivals) {
        clock.AdvanceTo(arrival.at);
        sequencer.Post(arrival.wParam, arrival.lParam, arrival.kind, interval, retries);
    }
    // Far beyond the longest sequence in the rows, so that late or surplus popup actions would
    // show up in the log too.
    clock.AdvanceTo(clock.now + 1000000);
    QCOMPARE(popup.log, expected);
    QVERIFY(!sequencer.Busy());
}

void tst_StatusSequencer::statusDuringTheMessageBoxWaits()
{
    VirtualClock clock;
    RecordingPopup popup(clock);
    popup.holdAlert = true;
    StatusSequencer sequencer(popup, clock, ShortText);
    // Failure 101 of 100 raises the alert within Post itself, with no popup open and so no "close"
    // before it.
    sequencer.Post(101, 1, reopenFailed, 60, 100);
    QVERIFY(sequencer.Busy());
    clock.AdvanceTo(100);
    sequencer.Post(0, 0, readFailed, 60, 100);
    QCOMPARE(popup.log, QStringList {"0 alert T173(101)"});
    clock.AdvanceTo(200);
    // Dismissing the box runs the waiting status inside this call, so its stamp is 200, not the
    // 100 at which it arrived.
    popup.alertDone();
    QCOMPARE(popup.log, (QStringList {"0 alert T173(101)", "200 open T170"}));
    QVERIFY(!sequencer.Busy());
}

void tst_StatusSequencer::resetDropsWhatWaits()
{
    VirtualClock clock;
    RecordingPopup popup(clock);
    StatusSequencer sequencer(popup, clock, ShortText);
    sequencer.Post(0, 0, readFailed, 10, 100);
    // Starts the 3 second pause of a first failure, so the next post has to wait behind it. Reset
    // then has both a running and a waiting status to drop.
    sequencer.Post(1, 1, reopenFailed, 10, 100);
    sequencer.Post(2, 1, reopenFailed, 10, 100);
    sequencer.Reset();
    QVERIFY(!sequencer.Busy());
    clock.AdvanceTo(100000);
    QCOMPARE(popup.log, (QStringList {"0 open T170", "0 open T172"}));
    // Still usable afterwards.
    sequencer.Post(allBits, 1, resumed, 10, 100);
    // Reset left the popup open, as the missing "close" above shows; the next good read is what
    // closes it.
    QCOMPARE(popup.log.last(), QStringLiteral("100000 close"));
}

void tst_StatusSequencer::longestIntervalCountsDownAsItRuns_data()
{
    QTest::addColumn<quint32>("wParam");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("first failure") << 1u
                                   << QStringList {"0 open T172", "3000 text T174(2147483644)",
                                          "4000 text T174(2147483643)", "5000 text T174(2147483642)"};
    // Counts from the full interval at once, while the first failure above starts 3 seconds later
    // with 2147483647 - 3 = 2147483644.
    QTest::newRow("later failure") << 2u
                                   << QStringList {"0 open T170", "0 text T174(2147483647)",
                                          "1000 text T174(2147483646)", "2000 text T174(2147483645)",
                                          "3000 text T174(2147483644)", "4000 text T174(2147483643)",
                                          "5000 text T174(2147483642)"};
}

void tst_StatusSequencer::longestIntervalCountsDownAsItRuns()
{
    QFETCH(quint32, wParam);
    QFETCH(QStringList, expected);

    // The largest RetryTimeInterval a settings file can hold: a countdown of about 68 years, which
    // must not be laid out in advance.
    constexpr int longest = 2147483647;
    VirtualClock clock;
    RecordingPopup popup(clock);
    StatusSequencer sequencer(popup, clock, ShortText);
    // Failure 1 opens the popup itself; a later one only changes the text, so a read failure has
    // to open it first.
    if (wParam != 1)
        sequencer.Post(0, 0, readFailed, longest, 100);
    sequencer.Post(wParam, 1, reopenFailed, longest, 100);
    clock.AdvanceTo(5500);
    // A further failure that arrives meanwhile waits for the countdown's end.
    sequencer.Post(wParam + 1, 1, reopenFailed, longest, 100);
    // Still short of the step at 6000, so the last entry stays the one of 5000 and the failure
    // just posted has shown nothing.
    clock.AdvanceTo(5900);
    QCOMPARE(popup.log, expected);
    QVERIFY(sequencer.Busy());
    sequencer.Reset();
    QVERIFY(!sequencer.Busy());
}

void tst_StatusSequencer::fillNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qlonglong>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("English 173") << "Failed to reconnect after %d tries. Please check the availability of your "
                                    "connection."
                                 << 101LL
                                 << "Failed to reconnect after 101 tries. Please check the availability of your "
                                    "connection.";
    QTest::newRow("English 174") << "Trying to reconnect with the timer in %d seconds." << 7LL
                                 << "Trying to reconnect with the timer in 7 seconds.";
    QTest::newRow("number first") << "%d s" << 3LL << "3 s";
    QTest::newRow("no placeholder") << "Reconnecting" << 3LL << "Reconnecting";
    // A pack's text is data: other conversions and Qt's own markers stay as written.
    QTest::newRow("printf conversions stay") << "%s %n %d %x" << 5LL << "%s %n 5 %x";
    QTest::newRow("Qt markers stay") << "%1 %d %2" << 9LL << "%1 9 %2";
    QTest::newRow("only the first") << "%d of %d" << 2LL << "2 of %d";
    // 4294967295 has to print as a positive number; passed through a signed 32-bit type it would
    // come out as -1.
    QTest::newRow("unsigned all bits") << "%d" << qlonglong(4294967295u) << "4294967295";
}

void tst_StatusSequencer::fillNumber()
{
    QFETCH(QString, text);
    QFETCH(qlonglong, value);
    QFETCH(QString, expected);
    QCOMPARE(StatusSequencer::FillNumber(text, value), expected);
}

void tst_StatusSequencer::realClockKeepsTheEventLoopRunning()
{
    // A pause on the real clock returns at once; the sequence resumes from the event loop.
    QtStatusClock clock(0.01);
    // Only serves the popup's stamps. It is never advanced, so each entry reads 0 although real
    // time passes, and the comparison doesn't depend on the machine's speed.
    VirtualClock unused;
    RecordingPopup popup(unused);
    StatusSequencer sequencer(popup, clock, ShortText);
    sequencer.Post(0, 0, readFailed, 4, 100);
    sequencer.Post(1, 1, reopenFailed, 4, 100);
    // Both posts have returned with the pause still pending; had Post blocked, the later texts
    // would be here already.
    QCOMPARE(popup.log, (QStringList {"0 open T170", "0 open T172"}));
    QVERIFY(sequencer.Busy());
    // Spins the event loop while it polls, which lets the pauses run out.
    QTRY_VERIFY(!sequencer.Busy());
    QCOMPARE(popup.log, (QStringList {"0 open T170", "0 open T172", "0 text T174(1)", "0 text T175"}));
}

// Creates a QCoreApplication, enough for the event loop that the last sequencing test needs, so no
// display is required.
QTEST_GUILESS_MAIN(tst_StatusSequencer)
#include "tst_StatusSequencer.moc"
