#pragma once

#include "io/WriteCalls.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace sulvana {

// The work file "temp.res": in programFolder when this user may write there, otherwise in
// "sulvana" under $XDG_RUNTIME_DIR (or the user's cache folder), created owner-only.
QString previewWorkFilePath(const QString &programFolder);

// The work file as written: where it is, and its bytes. The page is shown from these bytes, not
// from the file, which another window of the same program folder may write over at any time.
struct PreviewFile {
    QString path;
    QByteArray bytes;
};

// Page "Vaata tulemust HTMLina": the result text written to the work file and closed. A failed
// write throws before any navigation.
PreviewFile writePreviewFile(
    const QString &programFolder, const QString &resultText, const WriteCalls &calls = systemWriteCalls());

// The folder a result page is shown in: that of sourceFile, the XML file it was made from, so
// that relative references find the files beside it; with none (text typed), the work file's.
QString pageBaseFolder(const QString &sourceFile, const QString &workFile);

// "Salvesta tulemus faili": the result text (UTF-8) to the chosen file.
void saveResultFile(const QString &name, const QByteArray &resultUtf8, const WriteCalls &calls = systemWriteCalls());

// What "Salvesta tekstina" saves of the browser's page.
struct PageText {
    bool isHtml = false;
    bool hasBody = false;
    QString bodyText;
};

// "Salvesta tekstina": the rendered text of the page's body to the chosen file. The new file is
// made before page is asked (nothing from it: the browser has no document, an assertion box);
// the chosen file is replaced only when the text is written whole.
void savePageText(const QString &name, const std::function<std::optional<PageText>()> &page,
    const WriteCalls &calls = systemWriteCalls());

// "Salvesta PDF-ina": the page as PDF, whose bytes pdf gives (empty: the browser made none), to
// the chosen file. The new file is made before pdf is asked; the chosen file is replaced only
// when the PDF is written whole. The messages are the program's own, in Estonian.
void savePagePdf(
    const QString &name, const std::function<QByteArray()> &pdf, const WriteCalls &calls = systemWriteCalls());

} // namespace sulvana
