#include "app/PreviewPage.h"

void runPreviewPage(const QString &, BrowserView &) {}
void saveResultCommand(QWidget *, const QString &) {}
void savePageTextCommand(QWidget *, BrowserView &) {}
