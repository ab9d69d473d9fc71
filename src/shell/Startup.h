#pragma once

#include <QString>

#include <functional>

class AppSettings;

// The questions and dialogs that start-up and the wizard's Finish may show. Each empty member
// takes the program's own: a Yes/No message box, ConfigureThroughWizard, RunLanguageDialog and an
// error box.
struct StartupDialogs {
    // Asks the question of string `textId` (149: the settings, 150: the connection) with Yes and No;
    // true for Yes.
    std::function<bool(unsigned textId)> askYesNo;
    std::function<bool(AppSettings&, bool centreOnFirstDisplay)> runConfigWizard;
    std::function<bool(AppSettings&)> runLanguageDialog;
    // Shows an error: in the program's own box, topmost and centred on the first display, when
    // `centred`; otherwise in a plain box titled with the program's name.
    std::function<void(const QString& text, bool centred)> showError;
    // True once the program has been asked to end (a signal), so that a question or dialog that
    // closed for that reason is not logged as the user's answer; empty: never.
    std::function<bool()> exitRequested;
};

constexpr unsigned configurationQuestionId = 149;
constexpr unsigned connectionQuestionId = 150;

// Loads the settings or has the user create them (language dialog and wizard); false ends the
// start-up.
bool StartupConfiguration(AppSettings& settings, const StartupDialogs& dialogs = {});

// For a start-up that ends before its configuration step: loads the settings file without asking
// anything, so that the exit saves what it holds. A file that is missing or cannot be read is not
// written at the exit, so that the next start still asks for it.
void LoadConfigurationForExit(AppSettings& settings);

// Replaces the data source with one made from the settings and starts the acquisition thread
// with it; when that fails, offers the wizard. False ends the start-up; when the user chose so
// (No, or the wizard cancelled), the settings' exitRequested is set as well.
bool ConnectDataSource(AppSettings& settings, const StartupDialogs& dialogs = {});
