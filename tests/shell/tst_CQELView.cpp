#include "AppSettings.h"
#include "CAlertMessageDlg.h"
#include "Canvas.h"
#include "ChartBox.h"
#include "ChartClock.h"
#include "CMainFrame.h"
#include "CQELView.h"
#include "ConfigManager.h"
#include "DataManager.h"
#include "DisplayValues.h"
#include "FifoWatchdog.h"
#include "LayoutSnapshot.h"
#include "MainFrameFactory.h"
#include "MessageRelay.h"
#include "Pixels.h"
#include "ProgramFolder.h"
#include "QELMessageBox.h"
#include "ResourceModule.h"
#include "SystemManager.h"
#include "TcpSocketCommunicator.h"
#include "TestFiles.h"
#include "TextHelpers.h"
#include "TimerSimulator.h"

#include <QApplication>
#include <QBuffer>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

const QString packetText = QStringLiteral("\x1f"
                                          "1,%1,11:00 AM,2:00 PM\r\n"
                                          "\x1f"
                                          "3,Side1,Total,8,3,123,2\r\n"
                                          "\x1f"
                                          "2,Side1,Total,185,170,150,1,37,210,2,45,270,3,17,360,4,1,900,5,0\r\n"
                                          "\x1f"
                                          "4,Side1,Total,176,154\r\n"
                                          "\x1f"
                                          "9\r\n");

// A packet of the two lanes of the shipped chart template; `step` moves every time, count and
// share on, so that each box and chart shows something new.
QString ChartPacket(const QString& header, int step)
{
    QString text = QStringLiteral("\x1f"
                                  "1,%1,6:00 AM,11:00 PM\r\n")
                       .arg(header);
    for (const QString& side : {QStringLiteral("Side1"), QStringLiteral("Side2")}) {
        text += QStringLiteral("\x1f"
                               "3,%1,Ev2,8,%2,%3,2\r\n")
                    .arg(side)
                    .arg(step % 8)
                    .arg(100 + step);
        text += QStringLiteral("\x1f"
                               "2,%1,Ev1,%2,52,60,1,71,90,2,18,120,3,7,180,4,3,600,5,1\r\n")
                    .arg(side)
                    .arg(30 + 7 * step);
        text += QStringLiteral("\x1f"
                               "2,%1,Ev2,%2,96,90,1,%3,120,2,21,150,3,9,200,4,4,900,5,2\r\n")
                    .arg(side)
                    .arg(40 + 11 * step)
                    .arg(60 + step);
        text += QStringLiteral("\x1f"
                               "4,%1,Ev2,%2,%3,30\r\n")
                    .arg(side)
                    .arg(100 + step)
                    .arg(60 + step);
    }
    return text
        + QStringLiteral("\x1f"
                         "9\r\n");
}

// A packet of side Side1 whose event Total has the given time and average, from a timer whose day
// starts at `startTime`.
QString TotalPacket(const QString& startTime, int time, int average)
{
    return QStringLiteral("\x1f"
                          "1,Day,%1,11:00 PM\r\n"
                          "\x1f"
                          "3,Side1,Total,8,3,123,2\r\n"
                          "\x1f"
                          "2,Side1,Total,%2,%3,150,1,37,210,2,45,270,3,17,360,4,1,900,5,0\r\n"
                          "\x1f"
                          "4,Side1,Total,176,154\r\n"
                          "\x1f"
                          "9\r\n")
        .arg(startTime)
        .arg(time)
        .arg(average);
}

// A template of one chart box of event Total of Side1 that fills the grid.
QByteArray OneChartTemplate(const QString& chartType, const QString& information)
{
    return QStringLiteral("<?xml version=\"1.0\" ?>\r\n<QETemplate>\r\n"
                          "<template strips=\"1\" drivethruwidth=\"15\" direction=\"colwise\">\r\n"
                          "<bounding_box id=\"1\" boxes=\"1\">\r\n"
                          "<box width=\"100.000000\" height=\"100.000000\" orientation=\"none\" "
                          "box_type=\"chartBox\" chart_type=\"%1\">\r\n"
                          "<event>Total</event>\r\n<information>%2</information>\r\n<side>Side1</side>\r\n"
                          "</box>\r\n</bounding_box>\r\n</template>\r\n</QETemplate>")
        .arg(chartType, information)
        .toUtf8();
}

// A time of day the test sets.
class FakeDayClock : public DayClock {
public:
    int SecondOfDay() const override { return now; }
    int now = 0;
};

// How many pixels of `shown` are not the colour of `picture` stretched over all of it, at their
// own place in the picture or one picture pixel beside it: a stretch without smoothing may round
// the place either way, and the colours of neighbouring picture pixels differ far more than a
// per-channel tolerance would allow.
int PixelsOffTheStretch(const QImage& shown, const QImage& picture)
{
    const QImage window = shown.convertToFormat(QImage::Format_RGB32);
    const QImage colours = picture.convertToFormat(QImage::Format_RGB32);
    const int w = window.width();
    const int h = window.height();
    int off = 0;
    for (int y = 0; y < h; ++y) {
        const int py = int((y + 0.5) * colours.height() / h);
        for (int x = 0; x < w; ++x) {
            const int px = int((x + 0.5) * colours.width() / w);
            const QRgb shownColour = window.pixel(x, y);
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = colours.valid(px + dx, py + dy) && colours.pixel(px + dx, py + dy) == shownColour;
            off += found ? 0 : 1;
        }
    }
    return off;
}

// The pixels of the view's window as they stand, without painting anything anew.
QImage WindowPixels(QWidget& view)
{
    return view.screen()->grabWindow(view.winId()).toImage();
}

// The regions of the view's paint events, in order.
class PaintSpy : public QObject {
public:
    explicit PaintSpy(QWidget& widget) { widget.installEventFilter(this); }
    QList<QRegion> regions;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
};

struct WizardCall {
    int calls = 0;
    bool lastCentre = false;
};

} // namespace

class tst_CQELView : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void driveThruColumns_data();
    void driveThruColumns();
    void dataMessages();
    void postsFromAnotherThread();
    void logoClickOpensTheWizard_data();
    void logoClickOpensTheWizard();
    void keysAndConfigure();
    void reloadOnlyAfterFinish();
    void missingTemplateIsReportedPerReload();
    void fifoTemplateIsReported();
    void templateMessageInTheLanguage_data();
    void templateMessageInTheLanguage();
    void viewIsMadeBeforeTheTrayMenu();
    void registration();
    void retriesUsedUp();
    void popupOfAStoppedAcquisitionCloses();
    void backgroundIsTheStretchedPicture_data();
    void backgroundIsTheStretchedPicture();
    void wholePaintIsTheLayoutOverThePicture();
    void packetRepaintsOnlyWhatChanged_data();
    void packetRepaintsOnlyWhatChanged();
    void chartAfterTheDailyReset_data();
    void chartAfterTheDailyReset();

private:
    std::unique_ptr<CQELView> MakeView();
    // A view of the shipped two-lane chart template; null when the template cannot be staged.
    std::unique_ptr<CQELView> MakeChartView();

    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<AppSettings> settings;
};

void tst_CQELView::init()
{
    folder = std::make_unique<ProgramFolder>();
    QVERIFY(folder->isValid());
    QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("templates")));
    QVERIFY(QFile::copy(QStringLiteral(ZAVORA_FIXTURES "/shell/two-lanes.xml"),
        folder->filePath(QStringLiteral("templates/two-lanes.xml"))));
    ConfigManager::Instance()->Unload();
    ConfigManager::Instance()->Load(true);
    settings = std::make_unique<AppSettings>();
    settings->templateName = QStringLiteral("two-lanes.xml");
    settings->driveThrus = 2;
    settings->events = 2;
    settings->maximumCars = 8;
    settings->maxChartLabels = 5;
    DataManager::Initialize();
}

void tst_CQELView::cleanup()
{
    DataManager::Terminate();
    settings.reset();
    ConfigManager::Instance()->Unload();
    folder.reset();
}

std::unique_ptr<CQELView> tst_CQELView::MakeView()
{
    auto view = std::make_unique<CQELView>(*settings);
    view->resize(1000, 800);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        return nullptr;
    return view;
}

std::unique_ptr<CQELView> tst_CQELView::MakeChartView()
{
    if (!QFile::copy(QStringLiteral(ZAVORA_FIXTURES "/../../resources/templates/two-lanes-charts.xml"),
            folder->filePath(QStringLiteral("templates/two-lanes-charts.xml"))))
        return nullptr;
    settings->templateName = QStringLiteral("two-lanes-charts.xml");
    settings->maxChartLabels = 10;
    return MakeView();
}

void tst_CQELView::driveThruColumns_data()
{
    QTest::addColumn<bool>("showDT");
    QTest::addColumn<int>("driveThrus");
    QTest::addColumn<bool>("sideAOnLeft");
    QTest::addColumn<bool>("left");
    QTest::addColumn<bool>("right");

    QTest::newRow("one lane, side A left") << true << 1 << true << true << false;
    QTest::newRow("one lane, side A right") << true << 1 << false << false << true;
    QTest::newRow("two lanes") << true << 2 << true << true << true;
    QTest::newRow("two lanes, side A right") << true << 2 << false << true << true;
    QTest::newRow("columns off") << false << 2 << true << false << false;
    QTest::newRow("no lane") << true << 0 << true << false << false;
}

void tst_CQELView::driveThruColumns()
{
    QFETCH(bool, showDT);
    QFETCH(int, driveThrus);
    QFETCH(bool, sideAOnLeft);
    QFETCH(bool, left);
    QFETCH(bool, right);

    settings->showDT = showDT;
    settings->driveThrus = driveThrus;
    settings->sideAOnLeft = sideAOnLeft;
    auto view = MakeView();
    QVERIFY(view);
    QCOMPARE(view->client, (PixRect {0, 0, 1000, 800}));
    QVERIFY(view->layout.header);
    QVERIFY(view->layout.showHeader);
    QCOMPARE(view->layout.showLeftColumn && view->layout.leftColumn != nullptr, left);
    QCOMPARE(view->layout.showRightColumn && view->layout.rightColumn != nullptr, right);
    // Without a column on the left the grid reaches the left edge.
    QCOMPARE(view->layout.gridArea.left == 0, !left);
    QCOMPARE(view->layout.gridArea.right == 1000, !right);
}

void tst_CQELView::dataMessages()
{
    auto view = MakeView();
    QCOMPARE(view->layout.header->status->GetText(), QString());

    // No packet yet: nothing changes.
    view->OnDataUpdated();
    QCOMPARE(view->layout.header->status->GetText(), QString());

    QVERIFY(DataManager::PutDataPacket(packetText.arg(QStringLiteral("First"))));
    settings->wizardRunning = true;
    view->OnDataUpdated();
    QCOMPARE(view->layout.header->status->GetText(), QString());

    settings->wizardRunning = false;
    view->OnDataUpdated();
    QVERIFY(view->layout.header->status->GetText().startsWith(QStringLiteral("First")));
    auto* time = dynamic_cast<FieldBox*>(view->layout.grid->strips.at(0).at(0).get());
    QVERIFY(time);
    QCOMPARE(time->GetText(), QStringLiteral("185"));
}

void tst_CQELView::postsFromAnotherThread()
{
    auto view = MakeView();
    const WindowHandle handle = view->Handle();
    QVERIFY(handle != 0);
    std::atomic<bool> stop {false};
    std::thread poster([&] {
        for (int i = 0; !stop; ++i) {
            DataManager::PutDataPacket(packetText.arg(QStringLiteral("Packet %1").arg(i)));
            MessageRelay::PostMessage(handle, WM_DATA_UPDATED, 0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    QTRY_VERIFY(view->layout.header->status->GetText().startsWith(QStringLiteral("Packet ")));
    const QString seen = view->layout.header->status->GetText();
    QTRY_VERIFY(view->layout.header->status->GetText() != seen);
    // The view goes while the thread still posts to it: its messages are dropped.
    view.reset();
    QTest::qWait(20);
    stop = true;
    poster.join();
}

void tst_CQELView::logoClickOpensTheWizard_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<bool>("opens");
    // Offsets from the logo's right and bottom edges, which belong to it.
    QTest::newRow("bottom-right corner") << 0 << 0 << true;
    QTest::newRow("inside") << -5 << -5 << true;
    QTest::newRow("right of it") << 1 << -2 << false;
    QTest::newRow("below it") << -2 << 1 << false;
}

void tst_CQELView::logoClickOpensTheWizard()
{
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(bool, opens);

    auto view = MakeView();
    WizardCall call;
    view->runWizard = [&call](AppSettings&, bool centre) {
        ++call.calls;
        call.lastCentre = centre;
        return false;
    };
    const PixRect logo = view->layout.header->logoRect;
    QVERIFY(logo.right > logo.left && logo.bottom > logo.top);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(logo.right + dx, logo.bottom + dy));
    QCOMPARE(call.calls, opens ? 1 : 0);
    if (opens)
        QCOMPARE(call.lastCentre, false);
}

void tst_CQELView::keysAndConfigure()
{
    auto view = MakeView();
    WizardCall call;
    view->runWizard = [&call](AppSettings&, bool centre) {
        ++call.calls;
        call.lastCentre = centre;
        return false;
    };
    QTest::keyClick(view.get(), Qt::Key_F5);
    QCOMPARE(call.calls, 0);
    QTest::keyClick(view.get(), Qt::Key_F6);
    QCOMPARE(call.calls, 1);
    QCOMPARE(call.lastCentre, true);
    call.lastCentre = false;
    view->OnConfigure();
    QCOMPARE(call.calls, 2);
    QCOMPARE(call.lastCentre, true);
}

void tst_CQELView::reloadOnlyAfterFinish()
{
    auto view = MakeView();
    QVERIFY(view->layout.rightColumn);
    // The wizard changes the settings; only a finished wizard makes the view take them.
    view->runWizard = [](AppSettings& wizardSettings, bool) {
        wizardSettings.driveThrus = 1;
        return false;
    };
    view->OnConfigure();
    QVERIFY(view->layout.rightColumn);
    view->runWizard = [](AppSettings&, bool) { return true; };
    view->OnConfigure();
    QVERIFY(!view->layout.rightColumn);
    QVERIFY(view->layout.leftColumn);
}

void tst_CQELView::missingTemplateIsReportedPerReload()
{
    settings->templateName = QStringLiteral("missing.xml");
    QStringList reported;
    // Answers each modal box as it appears, noting its text.
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&reported] {
        if (auto* box = qobject_cast<QELMessageBox*>(QApplication::activeModalWidget())) {
            reported << box->text;
            box->accept();
        }
    });
    closer.start(10);
    auto view = MakeView();
    QCOMPARE(reported, QStringList {LoadText(151)});
    QCOMPARE(LoadText(151), QStringLiteral("Could not load template."));
    QVERIFY(view->layout.header);
    QVERIFY(view->layout.leftColumn && view->layout.rightColumn);
    QVERIFY(!view->layout.grid);

    view->runWizard = [](AppSettings&, bool) { return true; };
    view->OnConfigure();
    QCOMPARE(reported.size(), 2);
}

// A FIFO named as the template: the view does not wait for a writer, it reports the template
// as one that does not load.
void tst_CQELView::fifoTemplateIsReported()
{
    FifoWatchdog fifo(folder->filePath(QStringLiteral("templates/fifo.xml")));
    QVERIFY(fifo.isValid());
    settings->templateName = QStringLiteral("fifo.xml");
    QStringList reported;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&reported] {
        if (auto* box = qobject_cast<QELMessageBox*>(QApplication::activeModalWidget())) {
            reported << box->text;
            box->accept();
        }
    });
    closer.start(10);
    std::unique_ptr<CQELView> view;
    QVERIFY2(fifo.ReturnsUnblocked([&] { view = MakeView(); }), "the view waited for a writer to the FIFO");
    QVERIFY(view);
    QCOMPARE(reported, QStringList {LoadText(151)});
    QVERIFY(!view->layout.grid);
    QVERIFY(view->layout.leftColumn && view->layout.rightColumn);
}

void tst_CQELView::templateMessageInTheLanguage_data()
{
    QTest::addColumn<QString>("pack");
    QTest::addColumn<QStringList>("texts");
    // Caption, then the Yes, OK and No buttons of the box's dialog in the language in use.
    QTest::newRow("English") << QString() << QStringList {"Zavora", "Yes", "OK", "No"};
    QTest::newRow("French") << QStringLiteral(ZAVORA_FRENCH_PACK) << QStringList {"Zavora", "Oui", "OK", "Non"};
    QTest::newRow("Spanish") << QStringLiteral(ZAVORA_SPANISH_PACK)
                             << QStringList {"Zavora", QStringLiteral("S\u00ed"), "Aceptar", "No"};
}

void tst_CQELView::templateMessageInTheLanguage()
{
    QFETCH(QString, pack);
    QFETCH(QStringList, texts);
    std::unique_ptr<ResourceModule> module;
    if (!pack.isEmpty()) {
        module = ResourceModule::LoadPack(pack);
        QVERIFY(module);
        LanguageModule = module.get();
    }
    settings->templateName = QStringLiteral("missing.xml");
    QStringList shown;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&shown] {
        if (auto* box = qobject_cast<QELMessageBox*>(QApplication::activeModalWidget())) {
            shown = QStringList {
                box->windowTitle(), box->yesButton->text(), box->okButton->text(), box->noButton->text()};
            box->accept();
        }
    });
    closer.start(10);
    auto view = MakeView();
    LanguageModule = nullptr;
    QCOMPARE(shown, texts);
}

void tst_CQELView::viewIsMadeBeforeTheTrayMenu()
{
    // The frame makes its view first, then its tray icon and menu: a template that cannot be
    // loaded is reported while the frame has no tray menu yet.
    settings->templateName = QStringLiteral("missing.xml");
    int boxes = 0;
    bool trayMenuBuilt = true;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&boxes, &trayMenuBuilt] {
        if (auto* box = qobject_cast<QELMessageBox*>(QApplication::activeModalWidget())) {
            ++boxes;
            auto* frame = box->parentWidget() ? qobject_cast<CMainFrame*>(box->parentWidget()->window()) : nullptr;
            trayMenuBuilt = !frame || frame->TrayMenu() != nullptr;
            box->accept();
        }
    });
    closer.start(10);
    std::unique_ptr<QWidget> window = CreateMainFrame(*settings);
    closer.stop();
    QCOMPARE(boxes, 1);
    QVERIFY(!trayMenuBuilt);
    auto* frame = qobject_cast<CMainFrame*>(window.get());
    QVERIFY(frame);
    QVERIFY(frame->TrayMenu());
    QVERIFY(qobject_cast<CQELView*>(frame->centralWidget()));
}

void tst_CQELView::registration()
{
    // Without a manager the view still comes up.
    settings->systemManager = nullptr;
    auto unregistered = MakeView();
    QVERIFY(unregistered->Handle() != 0);
    unregistered.reset();

    SystemManager* manager = SystemManager::Instance();
    QVERIFY(manager);
    settings->systemManager = manager;
    auto view = MakeView();
    QCOMPARE(manager->dataWindow.load(), view->Handle());
    QCOMPARE(manager->statusWindow.load(), view->Handle());
    QCOMPARE(manager->dataMessage.load(), quint32(0x8002));
    QCOMPARE(manager->statusMessage.load(), quint32(0x8003));
    view.reset();
    QCOMPARE(manager->dataWindow.load(), WindowHandle(0));
    QCOMPARE(manager->statusWindow.load(), WindowHandle(0));
    settings->systemManager = nullptr;
    SystemManager::Terminate();
}

void tst_CQELView::retriesUsedUp()
{
    settings->retries = 100;
    auto view = MakeView();
    QStringList alerts;
    view->showAlert = [&alerts](const QString& text) { alerts << text; };
    view->OnConnectionStatus(0, 0, ConnectionStatusKind::ReadFailed);
    QVERIFY(view->StatusDialog());
    QCOMPARE(view->StatusDialog()->DisplayedText(), LoadText(170));
    view->OnConnectionStatus(101, 1, ConnectionStatusKind::ReopenFailed);
    QVERIFY(!view->StatusDialog());
    QCOMPARE(
        alerts, QStringList {"Failed to reconnect after 101 tries. Please check the availability of your connection."});
}

void tst_CQELView::popupOfAStoppedAcquisitionCloses()
{
    // A port that accepts and drops every connection: the popup comes up and counts down, with an
    // hour's pause (of 10 ms seconds) before the next attempt.
    TimerSimulator simulator;
    const int port = simulator.Start({"--accept-close", "--duration", "60"});
    QVERIFY(port > 0);
    TcpSocketCommunicator source(QStringLiteral("127.0.0.1"), port);
    SystemManager* manager = SystemManager::Instance();
    QVERIFY(manager);
    manager->SetWaits({.second = std::chrono::milliseconds(10)});
    manager->communicator = &source;
    manager->maxRetries = 5;
    manager->retryIntervalSeconds = 360000;
    settings->systemManager = manager;
    settings->retryInterval = 60;
    auto view = MakeView();
    QVERIFY(manager->Start());
    QTRY_VERIFY(view->StatusDialog() && view->StatusDialog()->DisplayedText() == LoadText(172));

    // Stopped, as before a reconnection or at exit: nothing will ever follow up on that popup.
    QVERIFY(manager->Stop(30, 30));
    QTRY_VERIFY(!view->StatusDialog());

    view.reset();
    settings->systemManager = nullptr;
    SystemManager::Terminate();
}

void tst_CQELView::backgroundIsTheStretchedPicture_data()
{
    QTest::addColumn<bool>("gif");
    QTest::addColumn<QImage::Format>("kept");
    // The program's own GIF is kept at eight bits a pixel; a picture of more colours than a GIF
    // holds, as another language's pack might bring, in the screen's format.
    QTest::newRow("program's picture") << true << QImage::Format_Indexed8;
    QTest::newRow("picture of many colours") << false << QImage::Format_RGB32;
}

void tst_CQELView::backgroundIsTheStretchedPicture()
{
    QFETCH(bool, gif);
    QFETCH(QImage::Format, kept);
    auto view = MakeView();
    QVERIFY(view);
    // The picture alone: no part of the layout is drawn over it.
    view->layout.showHeader = false;
    view->layout.showLeftColumn = false;
    view->layout.showRightColumn = false;
    view->layout.showGrid = false;

    ResourcePicture original;
    if (gif) {
        QVERIFY(original.LoadFromResource(CurrentResourceModule(), 130));
    } else {
        QImage many(700, 500, QImage::Format_RGB32);
        for (int y = 0; y < many.height(); ++y)
            for (int x = 0; x < many.width(); ++x)
                many.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 251));
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && many.save(&buffer, "PNG"));
        QVERIFY(original.LoadFromStream(png));
        QVERIFY(view->background.LoadFromStream(png));
        view->update();
    }

    for (const QSize& size : {QSize(1000, 800), QSize(1366, 768), QSize(1000, 800)}) {
        view->resize(size);
        // The picture over the whole window, every pixel from its own place in it.
        QCOMPARE(PixelsOffTheStretch(view->grab().toImage(), original.picture), 0);
        // Made once for the size: painting again uses the same picture.
        const qint64 made = view->ScaledBackground().cacheKey();
        QCOMPARE(view->ScaledBackground().size(), size);
        QCOMPARE(view->ScaledBackground().format(), kept);
        view->repaint();
        QCOMPARE(view->ScaledBackground().cacheKey(), made);
    }

    // Another picture is stretched anew.
    const QImage plain = Canvas(50, 40, QColor(10, 200, 30));
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && plain.save(&buffer, "PNG"));
    QVERIFY(view->background.LoadFromStream(png));
    QCOMPARE(view->grab().toImage().pixelColor(500, 400), QColor(10, 200, 30));
}

void tst_CQELView::wholePaintIsTheLayoutOverThePicture()
{
    auto view = MakeChartView();
    QVERIFY(view);
    QVERIFY(DataManager::PutDataPacket(ChartPacket(QStringLiteral("Shift"), 1)));
    view->OnDataUpdated();

    // The picture is left out only under parts that cover it: with the stretched picture over
    // the whole window and every part over it, the window looks the same to the pixel.
    ResourcePicture original;
    QVERIFY(original.LoadFromResource(CurrentResourceModule(), 130));
    QCOMPARE(PixelsOffTheStretch(view->ScaledBackground(), original.picture), 0);
    QImage expected(view->size(), QImage::Format_RGB32);
    QPainter dc(&expected);
    dc.fillRect(expected.rect(), view->palette().color(QPalette::Base));
    dc.drawImage(view->client.ToQRect(), view->ScaledBackground());
    dc.setBackgroundMode(Qt::TransparentMode);
    view->layout.Draw(dc);
    dc.end();
    QCOMPARE(pixels::largestChannelDifference(view->grab().toImage(), expected), 0);
}

void tst_CQELView::packetRepaintsOnlyWhatChanged_data()
{
    QTest::addColumn<bool>("sameData");
    QTest::newRow("new times, counts and shares") << false;
    QTest::newRow("only the header's text") << true;
}

void tst_CQELView::packetRepaintsOnlyWhatChanged()
{
    QFETCH(bool, sameData);
    auto view = MakeChartView();
    QVERIFY(view);
    QVERIFY(view->layout.grid && view->layout.leftColumn && view->layout.rightColumn);

    for (int step = 0; step < 3; ++step) {
        QVERIFY(DataManager::PutDataPacket(ChartPacket(QStringLiteral("Shift"), step)));
        view->OnDataUpdated();
    }
    PaintSpy spy(*view);
    const int step = sameData ? 2 : 3;
    QVERIFY(DataManager::PutDataPacket(ChartPacket(QStringLiteral("Evening shift"), step)));
    view->OnDataUpdated();

    // The packet repainted only the parts it changed...
    QCOMPARE(spy.regions.size(), 1);
    const QRect painted = spy.regions.first().boundingRect();
    const QRect header = PaintBounds(*view->layout.header->status);
    QVERIFY(spy.regions.first().intersects(header));
    if (sameData)
        QVERIFY2(header.contains(painted),
            qPrintable(QStringLiteral("%1 %2 %3 %4")
                           .arg(painted.x())
                           .arg(painted.y())
                           .arg(painted.width())
                           .arg(painted.height())));
    else
        QVERIFY(spy.regions.first().intersects(PaintBounds(*view->layout.leftColumn->cars.at(0))));
    // ...and the window shows what a paint of the whole window shows. Large text is drawn as an
    // outline, and the edge pixels of an outline clipped to a region of many rectangles may come
    // out a few steps lighter or darker; a part left as it was differs by far more.
    constexpr int outlineEdges = 12;
    QVERIFY(pixels::largestChannelDifference(WindowPixels(*view), view->grab().toImage()) <= outlineEdges);
}

void tst_CQELView::chartAfterTheDailyReset_data()
{
    QTest::addColumn<QString>("chartType");
    QTest::addColumn<QString>("information");
    QTest::addColumn<QList<double>>("series"); // what the box holds at the end: the reset took place

    const QList<double> shares {37, 45, 17, 1, 0};
    for (const char* type : {"bar", "line"}) {
        QTest::addRow("%s TIME", type) << QString::fromLatin1(type) << QStringLiteral("TIME") << QList<double> {150};
        QTest::addRow("%s AVERAGE", type) << QString::fromLatin1(type) << QStringLiteral("AVERAGE") << QList<double> {};
        QTest::addRow("%s TARGET %%", type) << QString::fromLatin1(type) << QStringLiteral("TARGET %") << shares;
        QTest::addRow("%s TIME/AVERAGE", type)
            << QString::fromLatin1(type) << QStringLiteral("TIME/AVERAGE") << QList<double> {150};
    }
    for (const char* information : {"TIME", "AVERAGE", "TARGET %", "TIME/AVERAGE"})
        QTest::addRow("pie %s", information) << QStringLiteral("pie") << QString::fromLatin1(information) << shares;
}

void tst_CQELView::chartAfterTheDailyReset()
{
    QFETCH(QString, chartType);
    QFETCH(QString, information);
    QFETCH(QList<double>, series);
    QVERIFY(WriteBytes(
        folder->filePath(QStringLiteral("templates/one-chart.xml")), OneChartTemplate(chartType, information)));
    settings->templateName = QStringLiteral("one-chart.xml");
    settings->maxChartLabels = 10;
    // Made before the view, so that it outlives the chart box that reads it.
    FakeDayClock clock;
    auto view = MakeView();
    QVERIFY(view);
    QVERIFY(view->layout.grid);
    ChartBox* chartBox = nullptr;
    for (const auto& strip : view->layout.grid->strips)
        for (const auto& box : strip)
            if (auto* chart = dynamic_cast<ChartBox*>(box.get()))
                chartBox = chart;
    QVERIFY(chartBox);
    chartBox->SetClock(&clock);

    // The timer's day starts at 10:00:05; a bar or point grows to 100, a new one starts at 0 and
    // grows to 150, and the timer then sends that packet once a second until after the start.
    // The averages stay small, so that an average chart keeps its y range over the reset.
    const QString start = QStringLiteral("10:00:05 AM");
    struct Step {
        int second;
        int time;
        int average;
    };
    const Step steps[] = {{35990, 100, 3}, {35991, 0, 4}, {35992, 150, 5}, {36003, 150, 5}, {36004, 150, 5},
        {36005, 150, 5}, {36006, 150, 5}, {36007, 150, 5}};
    // Large text is drawn as an outline, whose edge pixels clipped to a region may come out a
    // few steps lighter or darker; a chart left as it was differs by far more.
    constexpr int outlineEdges = 12;
    for (const Step& step : steps) {
        clock.now = step.second;
        QVERIFY(DataManager::PutDataPacket(TotalPacket(start, step.time, step.average)));
        view->OnDataUpdated();
        // The window as the packets left it is what a paint of the whole window shows.
        const int difference = pixels::largestChannelDifference(WindowPixels(*view), view->grab().toImage());
        QVERIFY2(difference <= outlineEdges,
            qPrintable(QStringLiteral("at second %1: the window differs from a whole paint by %2")
                           .arg(step.second)
                           .arg(difference)));
    }
    QCOMPARE(QList<double>(chartBox->values.begin(), chartBox->values.end()), series);
}

QTEST_MAIN(tst_CQELView)
#include "tst_CQELView.moc"
