// Reads any bytes as a template file, in view and in preview mode. Besides crashes and sanitizer
// reports it checks that a template that loads also lays out and draws, and that its written text
// loads again and is written again unchanged.
#include "ScreenLayout.h"
#include "TemplateWriter.h"
#include "TemplateXmlReader.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "fuzz_template";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return app;
}

void Check(const QByteArray& bytes, bool preview)
{
    ScreenLayout layout;
    if (!LoadTemplateFromMemory(1, layout, bytes, preview, 3, 5))
        return;
    layout.showLeftColumn = true;
    layout.CreateLeftColumn(4, false);
    const PixRect area {0, 0, 320, 200};
    layout.Arrange(&area);
    QImage image(320, 200, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        layout.Draw(painter);
    }

    // What loads is written within the reader's limit, so it always loads again.
    const QByteArray written = ComposeTemplateText(*layout.grid, layout.driveThruWidth).toUtf8();
    ScreenLayout again;
    if (!LoadTemplateFromMemory(1, again, written, preview, 3, 5))
        std::abort();
    if (ComposeTemplateText(*again.grid, again.driveThruWidth).toUtf8() != written)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    App();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Check(bytes, false);
    Check(bytes, true);
    return 0;
}
