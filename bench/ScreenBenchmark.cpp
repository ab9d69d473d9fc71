// One packet on the live display at 1920 x 1080: ScreenLayout::Update with a new packet, then a
// full Draw of the banner, both drive-thru columns and a two-lane template with bar, line and pie
// charts into an off-screen image, as the view paints. Beside it the floor: filling one
// 1920 x 1080 image and copying it, which every repaint costs whatever is drawn. Prints
// milliseconds per packet, the floor and their ratio.

#include "Box.h"
#include "ChartBox.h"
#include "ChartClock.h"
#include "DataPacket.h"
#include "ScreenLayout.h"
#include "TemplateXmlReader.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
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

// Packets of the two lanes whose times move on from one packet to the next, so that values,
// colours and charts change as they do while cars pass.
std::vector<DataPacket> Packets()
{
    std::vector<DataPacket> packets;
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
        DataPacket packet;
        if (!DataPacket::Parse(text, packet))
            qFatal("benchmark packet does not parse");
        packets.push_back(packet);
    }
    return packets;
}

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
BENCHMARK(UpdateAndDraw)->Unit(benchmark::kMillisecond);

void FillAndCopyFloor(benchmark::State& state)
{
    QImage frame(screenWidth, screenHeight, QImage::Format_RGB32);
    QImage target(screenWidth, screenHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        frame.fill(QColor(20, 20, 40));
        QPainter painter(&target);
        painter.drawImage(0, 0, frame);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(FillAndCopyFloor)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                milliseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }

    void PrintRatio() const
    {
        const auto packet = milliseconds.find("UpdateAndDraw");
        const auto floor = milliseconds.find("FillAndCopyFloor");
        if (packet == milliseconds.end() || floor == milliseconds.end() || floor->second <= 0)
            return;
        std::printf(
            "\none packet, update + full draw at %d x %d: %.3f ms\n", screenWidth, screenHeight, packet->second);
        std::printf("floor, fill + copy of one image:          %.3f ms\n", floor->second);
        std::printf("ratio:                                     %.1fx\n", packet->second / floor->second);
    }

private:
    std::map<std::string, double> milliseconds;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    return 0;
}
