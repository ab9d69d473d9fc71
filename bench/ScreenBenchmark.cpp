// One packet on the live display at 1920 x 1080, with the banner, both drive-thru columns and a
// two-lane template with bar, line and pie charts:
// - UpdateAndDraw: ScreenLayout::Update with a new packet, then a full Draw of the layout alone
//   into an off-screen image;
// - ViewWholePaint: a new packet into the layout, then the view's whole paint into its window's
//   backing store: background picture, banner, columns, grid and charts;
// - ViewPacket: what the view does for one data message: copy the packet, update the layout and
//   repaint what changed (every box changes in these packets).
// Beside them the floor: filling one 1920 x 1080 image and copying it, which a repaint of the
// whole window costs whatever is drawn. Prints milliseconds of CPU time of each, of all threads
// (Qt's paint engine hands large fills to helper threads), the floor and the ratios.
// After the data messages, the window as they left it is compared with a whole repaint of the
// same state, pixel by pixel: a partial repaint must not leave anything behind. A text Qt fills
// as an outline may come out a few steps lighter or darker on some edge pixels when it is filled
// again later (the boxes' text cache fills an evicted text anew), so a few such pixels are no fault.
// The transfer of the backing store to the X server is not in these; scripts/measure-display
// measures the running program.
// Qt fills glyphs from 64 pixels up as outlines on every paint; the boxes keep such texts as
// images (LargeTextCache), so a text that stays is copied, and only a new or evicted one is filled.
// Raising Qt's glyph-cache limit (QT_MAX_CACHED_GLYPH_SIZE) does not make them cheaper on Qt 6.4:
// the painter then asks for cached glyphs, FreeType's font engine still holds no bitmap above 64
// pixels, and the large digits are not drawn at all, so the figures fall only by what is missing.

#include "AppSettings.h"
#include "Box.h"
#include "CQELView.h"
#include "ChartBox.h"
#include "ChartClock.h"
#include "DataManager.h"
#include "DataPacket.h"
#include "ProgramPaths.h"
#include "ScreenLayout.h"
#include "TemplateXmlReader.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int screenWidth = 1920;
constexpr int screenHeight = 1080;
constexpr int packetCount = 64;

class NoStartTime : public StartTimeSource {
public:
    QString StartTime() const override { return QString(); }
};
const NoStartTime noStartTime;

// Texts of packets of the two lanes whose times move on from one packet to the next, so that
// values, colours and charts change as they do while cars pass.
std::vector<QString> PacketTexts()
{
    std::vector<QString> texts;
    for (int p = 0; p < packetCount; ++p) {
        QString text = QStringLiteral("\x1F"
                                      "1,Morning shift,6:00:00 AM,11:00:00 PM\r");
        for (const QString& side : {QStringLiteral("Side1"), QStringLiteral("Side2")}) {
            const int t = (p * 7) % 90;
            text += QStringLiteral("\x1F"
                                   "3,%1,Ev2,8,%2,%3,2\r")
                        .arg(side)
                        .arg(p % 8)
                        .arg(100 + p);
            text += QStringLiteral("\x1F"
                                   "2,%1,Ev1,%2,52,60,1,71,90,2,18,120,3,7,180,4,3,600,5,1\r")
                        .arg(side)
                        .arg(t + 30);
            text += QStringLiteral("\x1F"
                                   "2,%1,Ev2,%2,96,90,1,64,120,2,21,150,3,9,200,4,4,900,5,2\r")
                        .arg(side)
                        .arg(t);
            text += QStringLiteral("\x1F"
                                   "4,%1,Ev2,%2,%3,30,200,45\r")
                        .arg(side)
                        .arg(t + 100)
                        .arg(t + 60);
        }
        text += QStringLiteral("\x1F"
                               "9\r");
        texts.push_back(text);
    }
    return texts;
}

std::vector<DataPacket> Packets()
{
    std::vector<DataPacket> packets;
    for (const QString& text : PacketTexts()) {
        DataPacket packet;
        if (!DataPacket::Parse(text, packet))
            qFatal("benchmark packet does not parse");
        packets.push_back(packet);
    }
    return packets;
}

// The view as the program shows it: the same template, two lanes of eight cars, maximised on a
// 1920 x 1080 screen.
struct ShownView {
    ShownView()
    {
        // The template folder beside a program in resources/.
        ProgramPaths::SetProgramPathForTests(QStringLiteral(ZAVORA_TEMPLATES "/../zavora"));
        DataManager::Initialize();
        settings.templateName = QStringLiteral("two-lanes-charts.xml");
        settings.driveThrus = 2;
        settings.events = 2;
        settings.maximumCars = 8;
        settings.maxChartLabels = 10;
        view = std::make_unique<CQELView>(settings);
        if (!view->layout.grid)
            qFatal("template does not load");
        view->setGeometry(0, 0, screenWidth, screenHeight);
        view->show();
        QCoreApplication::processEvents();
        view->repaint();
    }
    ~ShownView()
    {
        view.reset();
        DataManager::Terminate();
    }
    AppSettings settings;
    std::unique_ptr<CQELView> view;
};

void UpdateAndDraw(benchmark::State& state)
{
    QFile file(QStringLiteral(ZAVORA_TEMPLATES "/two-lanes-charts.xml"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("template missing");
    ScreenLayout layout;
    if (!LoadTemplateFromMemory(2, layout, file.readAll(), false, 2, 10))
        qFatal("template does not load");
    for (const auto& strip : layout.grid->strips)
        for (const auto& box : strip)
            if (auto* chart = dynamic_cast<ChartBox*>(box.get()))
                chart->SetStartTimeSource(&noStartTime);
    layout.CreateHeader();
    layout.showLeftColumn = true;
    layout.showRightColumn = true;
    layout.CreateLeftColumn(8, false);
    layout.CreateRightColumn(8, false);
    const PixRect area {0, 0, screenWidth, screenHeight};
    layout.Arrange(&area);

    const std::vector<DataPacket> packets = Packets();
    QImage frame(screenWidth, screenHeight, QImage::Format_RGB32);
    size_t next = 0;
    for (auto _ : state) {
        layout.Update(packets[next]);
        next = (next + 1) % packets.size();
        frame.fill(QColor(20, 20, 40));
        QPainter painter(&frame);
        layout.Draw(painter);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    // ZAVORA_BENCH_SAVE names a folder to keep the last frame in, to look at.
    if (qEnvironmentVariableIsSet("ZAVORA_BENCH_SAVE"))
        frame.save(qEnvironmentVariable("ZAVORA_BENCH_SAVE") + QStringLiteral("/screen.png"));
}
BENCHMARK(UpdateAndDraw)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void ViewWholePaint(benchmark::State& state)
{
    ShownView shown;
    const std::vector<DataPacket> packets = Packets();
    size_t next = 0;
    for (auto _ : state) {
        shown.view->layout.Update(packets[next]);
        next = (next + 1) % packets.size();
        shown.view->repaint();
    }
    // ZAVORA_BENCH_SAVE names a folder to keep the last picture in, to look at.
    if (qEnvironmentVariableIsSet("ZAVORA_BENCH_SAVE"))
        shown.view->grab().save(qEnvironmentVariable("ZAVORA_BENCH_SAVE") + QStringLiteral("/view.png"));
}
BENCHMARK(ViewWholePaint)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// How the window after the data messages differs from a whole repaint of the same state.
struct RepaintDifference {
    int largestChannel = 0;
    qsizetype pixels = 0;
};
std::optional<RepaintDifference> packetRepaintDifference;

RepaintDifference Compare(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return {256, qsizetype(a.width()) * a.height()};
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    RepaintDifference difference;
    for (int y = 0; y < left.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            const int channel = std::max({std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                std::abs(qBlue(p[x]) - qBlue(q[x]))});
            difference.largestChannel = std::max(difference.largestChannel, channel);
            difference.pixels += channel > 0 ? 1 : 0;
        }
    }
    return difference;
}

void ViewPacket(benchmark::State& state)
{
    ShownView shown;
    const std::vector<QString> texts = PacketTexts();
    size_t next = 0;
    for (auto _ : state) {
        // Storing the packet is the acquisition thread's work.
        state.PauseTiming();
        if (!DataManager::PutDataPacket(texts[next]))
            qFatal("benchmark packet is not stored");
        next = (next + 1) % texts.size();
        state.ResumeTiming();
        shown.view->OnDataUpdated();
    }
    // The window's pixels as they stand, then a paint of the whole view afresh.
    const QImage window = shown.view->screen()->grabWindow(shown.view->winId()).toImage();
    const QImage whole = shown.view->grab().toImage();
    packetRepaintDifference = Compare(window, whole);
    // ZAVORA_BENCH_SAVE names a folder to keep both pictures in, to look at.
    if (qEnvironmentVariableIsSet("ZAVORA_BENCH_SAVE")) {
        window.save(qEnvironmentVariable("ZAVORA_BENCH_SAVE") + QStringLiteral("/after-messages.png"));
        whole.save(qEnvironmentVariable("ZAVORA_BENCH_SAVE") + QStringLiteral("/whole-repaint.png"));
    }
}
BENCHMARK(ViewPacket)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void FillAndCopyFloor(benchmark::State& state)
{
    QImage frame(screenWidth, screenHeight, QImage::Format_RGB32);
    // The copy's speed depends on where the two images lie relative to each other: rows copied
    // between addresses a multiple of 4 KiB apart run several times slower on x86. The target's
    // rows get a little padding so that each row pair lies differently, as in a real window,
    // instead of the floor hanging on where the allocator happened to put the second image.
    constexpr qsizetype paddedRow = qsizetype(screenWidth) * 4 + 192;
    std::vector<uchar> targetBytes(size_t(paddedRow) * screenHeight);
    QImage target(targetBytes.data(), screenWidth, screenHeight, paddedRow, QImage::Format_RGB32);
    for (auto _ : state) {
        frame.fill(QColor(20, 20, 40));
        QPainter painter(&target);
        painter.drawImage(0, 0, frame);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(FillAndCopyFloor)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With --benchmark_repetitions, the median of the runs stands for each.
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[name] = run.GetAdjustedCPUTime();
            else if (run.run_type == Run::RT_Iteration)
                milliseconds[name] = run.GetAdjustedCPUTime();
        }
        for (const auto& [name, median] : medians)
            milliseconds[name] = median;
    }

    void PrintRatio() const
    {
        const auto floor = milliseconds.find("FillAndCopyFloor");
        if (floor == milliseconds.end() || floor->second <= 0)
            return;
        std::printf("\nat %d x %d, milliseconds of CPU and times the floor:\n", screenWidth, screenHeight);
        const std::pair<const char*, const char*> rows[] = {
            {"UpdateAndDraw", "layout: update + full draw"},
            {"ViewWholePaint", "view: update + whole paint"},
            {"ViewPacket", "view: one data message"},
        };
        for (const auto& [name, label] : rows) {
            const auto found = milliseconds.find(name);
            if (found != milliseconds.end())
                std::printf("%-34s %8.3f ms  %5.1fx\n", label, found->second, found->second / floor->second);
        }
        std::printf("%-34s %8.3f ms\n", "floor: fill + copy of one image", floor->second);
        if (packetRepaintDifference)
            std::printf("\nwindow after the data messages against a whole repaint: %lld pixels differ, "
                        "by at most %d in a channel\n",
                static_cast<long long>(packetRepaintDifference->pixels), packetRepaintDifference->largestChannel);
    }

private:
    std::map<std::string, double> milliseconds;
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (qEnvironmentVariableIntValue("QT_MAX_CACHED_GLYPH_SIZE") > 64)
        std::printf("QT_MAX_CACHED_GLYPH_SIZE is above 64: text from 65 pixels up to that size is not drawn, "
                    "and the figures leave it out\n\n");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    return 0;
}
