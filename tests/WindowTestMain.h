#pragma once

#include "app/AppStart.h"
#include "app/BrowserView.h"
#include "app/ErrorReport.h"
#include "start/AllocatorSetup.h"

#include <QApplication>
#include <QtTest>

// The main of a window test: the same start-up order, allocator and application object as the
// program (browser settings before the application object), the browser module of this build,
// then the test object runs.
#define SULVANA_WINDOW_TEST_MAIN(TestObject)                                                                           \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        sulvana::prepareAllocator();                                                                                   \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                                    \
        prepareApplicationStart();                                                                                     \
        sulvana::GuardedApplication app(argc, argv);                                                                   \
        configureApplication(app);                                                                                     \
        BrowserView::setModulePath(QStringLiteral(SULVANA_BROWSER_MODULE));                                            \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
