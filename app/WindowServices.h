#pragma once

#include "app/ErrorReport.h"
#include "app/FilePrompt.h"
#include "app/NetworkConsent.h"
#include "app/ParamsPrompt.h"
#include "app/PrintPrompt.h"
#include "app/SavePrompt.h"
#include "commands/NetworkStylesheet.h"
#include "io/DataBound.h"
#include "io/WriteCalls.h"
#include "memo/view/LinePrompt.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

#include <functional>

namespace sulvana {

class WorkControl;

// The user's settings file in the configuration folder, the one savedNetworkConsent() keeps its
// folders in (Qt's native format is an INI file there).
inline QString userSettingsFile()
{
    return QSettings(QStringLiteral("sulvana"), QStringLiteral("sulvana")).fileName();
}

// What the window takes from outside itself, given once to its constructor. As initialised here,
// the real program's; tests pass their own (recording prompts, fault doubles, folders of their
// own).
struct WindowServices {
    // The writes and closes of the files the handlers write; must outlive the window.
    const WriteCalls *writeCalls = &systemWriteCalls();
    // Where "temp.res" goes when this user may write there.
    std::function<QString()> programFolder = &QCoreApplication::applicationDirPath;
    // The data-size bound long work runs under (see DataBound); an empty rule leaves the limit as
    // it is.
    DataBoundRule dataBound = DataBound::forSystem;
    // The modal questions: the error box (also for failures the application guard catches while
    // this window is in front), the file prompt, the memos' go-to-line prompt, "Parameetrid" and
    // the print dialog.
    ErrorBoxFn errorBox = showErrorBox;
    FilePromptFn filePrompt = promptForFile;
    LinePromptFn linePrompt = promptForLine;
    ParamsPromptFn paramsPrompt = promptForParams;
    PrintPromptFn printPrompt = promptForPrinter;
    // The browser module's file; empty: beside the installed program's libraries, else beside
    // the program.
    QString browserModule;
    // Called on the window's thread with the control of each long work as it starts (tests stop
    // or watch the work through it).
    std::function<void(WorkControl &)> longWorkStarted;
    // The folders whose rendered pages may use the network without asking.
    NetworkConsent networkConsent = savedNetworkConsent();
    // Hands an address to the desktop: a web page to the user's browser, a mail address to the
    // mail program, a local file to the program the desktop opens its type with.
    std::function<void(const QUrl &)> openExternally = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    // Where the stylesheets fetched from the network are kept, with their modules.
    // Empty when the user has no cache folder. Shared with sulvana-cli.
    std::function<QString()> webStylesheetCache = &sulvana::webStylesheetCache;
    // How long a fetch from the network waits for its next byte.
    int networkTimeoutMs = 10000;
    // The file the window keeps its place, its dialogs' folders and the recent files in (INI);
    // empty: nothing is read or kept.
    std::function<QString()> settingsFile = &userSettingsFile;
    // Certificate authorities (PEM) a fetch from the network trusts besides the system's. Only
    // tests set them, for a server of their own: the program trusts the system's alone.
    QByteArray extraAuthorities;
    // "Salvesta muudatused?" when the window closes with memos edited and not saved.
    SaveQuestionFn saveQuestion = askToSaveChanges;
};

} // namespace sulvana
