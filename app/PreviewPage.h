#pragma once

#include "io/WriteCalls.h"

#include <QString>

class QWidget;
class BrowserView;

// Page "Vaata tulemust HTMLina": writes the result to "temp.res" and shows it. A failed write
// leaves the browser on the page it showed.
void runPreviewPage(
    const QString &resultText, BrowserView &browser, const sulvana::WriteCalls &calls = sulvana::systemWriteCalls());
// "Salvesta tulemus faili": the result text to a chosen file.
void saveResultCommand(
    QWidget *parent, const QString &resultText, const sulvana::WriteCalls &calls = sulvana::systemWriteCalls());
// "Salvesta tekstina": the rendered text of the page's body to a chosen file.
void savePageTextCommand(
    QWidget *parent, BrowserView &browser, const sulvana::WriteCalls &calls = sulvana::systemWriteCalls());

// The work file "temp.res": in the program's folder when this user may write there, otherwise in
// "sulvana" under $XDG_RUNTIME_DIR (or the user's cache folder), created owner-only.
QString previewWorkFilePath();
// Tests put the program's folder elsewhere; an empty folder restores the real one.
void setProgramFolderForTests(const QString &folder);
