#pragma once

#include <memory>

class AppSettings;
class QWidget;

// Creates the program's main window (the frame holding the display view) for the settings; the
// view loads its template and registers for the acquisition's messages as it is created. Null
// when the window cannot be created, which ends the start-up.
std::unique_ptr<QWidget> CreateMainFrame(AppSettings& settings);
