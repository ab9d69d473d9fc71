#include "MainFrameFactory.h"

#include <QWidget>

// The frame and its view are not part of the program yet: without a window the start-up ends
// after the connection, as it would when the window could not be created.
std::unique_ptr<QWidget> CreateMainFrame(AppSettings&)
{
    return nullptr;
}
