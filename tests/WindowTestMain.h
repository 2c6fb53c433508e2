#pragma once

#include "app/AppStart.h"

#include <QApplication>
#include <QtTest>

// The main of a window test: the program's own start-up (allocator, locale, application guard,
// Qt's Estonian texts, ...), then the test object runs.
#define SULVANA_WINDOW_TEST_MAIN(TestObject)                                                                           \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        ApplicationStart start;                                                                                        \
        start.run = [&](QApplication &app) {                                                                           \
            app.setAttribute(Qt::AA_Use96Dpi, true);                                                                   \
            TestObject tc;                                                                                             \
            QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
            return QTest::qExec(&tc, argc, argv);                                                                      \
        };                                                                                                             \
        return startApplication(argc, argv, start);                                                                    \
    }
