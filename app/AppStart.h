#pragma once

class QApplication;

// What must happen before the application object exists (GL and browser sandbox settings,
// the indentation table, the XML libraries).
void prepareApplicationStart();
// Title, version and other application-wide settings (the memos' accessible interface among them).
void configureApplication(QApplication &app);
