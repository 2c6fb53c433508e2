#pragma once

#include <QString>

class QWidget;
class BrowserView;

// Page "Vaata tulemust HTMLina": writes the result to "temp.res" beside the program and shows it.
void runPreviewPage(const QString &resultText, BrowserView &browser);
// "Salvesta tulemus faili": the result text to a chosen file.
void saveResultCommand(QWidget *parent, const QString &resultText);
// "Salvesta tekstina": the rendered text of the page's body to a chosen file.
void savePageTextCommand(QWidget *parent, BrowserView &browser);
