#pragma once

// What the benchmarks that drive the window or its controls share.

#include "app/WindowServices.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>

// The window's services for a run without a person: each file prompt takes the next of answers
// (none left: cancelled); each error box counts in failures and goes to standard error after
// label; no settings file. answers and failures must outlive the window.
inline sulvana::WindowServices scriptedServices(QStringList &answers, int &failures, const char *label = "")
{
    sulvana::WindowServices services;
    services.filePrompt = [&answers](QWidget *, const sulvana::FilePromptRequest &) {
        return answers.isEmpty() ? QString() : answers.takeFirst();
    };
    services.errorBox = [&failures, label](QWidget *, const QString &text) {
        ++failures;
        std::fprintf(stderr, "%s%s\n", label, qPrintable(text));
    };
    // Nothing of a run without a person is kept in the user's settings, nor read from them.
    services.settingsFile = [] { return QString(); };
    return services;
}

// The offscreen platform unless QT_QPA_PLATFORM names another; before the application exists.
inline void defaultToOffscreen()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The seconds of step, with the events it causes processed.
template <typename Step> double timed(Step step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    QApplication::processEvents();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A field of /proc/PID/status given in KiB ("VmRSS:", "VmHWM:"); pid 0 is this process. -1 when
// it cannot be read.
inline long statusKib(qint64 pid, const QByteArray &field)
{
    QFile status(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}
