#include "cli/RenderCommand.h"

#include "io/Errors.h"
#include "io/OutOfMemory.h"
#include "io/Work.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace sulvana::cli {

namespace {

// A path to compare files by: links followed where the file is there.
QString identity(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QString stemIn(const QString &folder, const QString &file)
{
    return QDir::cleanPath(folder + u'/' + QFileInfo(file).completeBaseName());
}

// A folder's XML files by path. Only ".xml": the folder of a site also holds its stylesheets,
// pictures and the pages made from it; a hidden file may be a save in progress.
QStringList xmlFilesIn(const QString &folder, QString skipped)
{
    // Only an output folder inside this one is left out: the outputs of an earlier run.
    const QString root = identity(folder) + u'/';
    if (skipped == root || !skipped.startsWith(root))
        skipped.clear();
    QStringList files;
    QDirIterator it(folder, { QStringLiteral("*.xml") }, QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!skipped.isEmpty() && QString(identity(path) + u'/').startsWith(skipped))
            continue;
        const QFileInfo info = it.fileInfo();
        if (!info.isDir() && info.suffix().compare(u"xml", Qt::CaseInsensitive) == 0)
            files.append(path);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Every thread's stack counts against the data bound, reserved whole: side by side, the
// transformations take a quarter of the largest one each (still a depth of about a million).
constexpr std::size_t kSideBySideStack = std::size_t(256) << 20;

} // namespace

RenderList renderList(const QStringList &names, const std::optional<QString> &outputFolder)
{
    RenderList list;
    QSet<QString> seen;
    QHash<QString, QString> stems; // output stem (absolute) -> the document it is for
    const QString skipped = outputFolder ? identity(*outputFolder) + u'/' : QString();
    const auto add = [&](const QString &source, const QString &stem) {
        if (seen.contains(identity(source)))
            return;
        seen.insert(identity(source));
        const QString key = QDir::cleanPath(QFileInfo(stem).absoluteFilePath());
        const auto other = stems.constFind(key);
        if (other != stems.constEnd()) {
            list.refused.append({ source,
                QStringLiteral("its output would have the name of the output of %1; nothing was written")
                    .arg(*other) });
            return;
        }
        stems.insert(key, source);
        list.jobs.append({ source, stem });
    };
    for (const QString &name : names) {
        const QFileInfo info(name);
        if (!info.isDir()) {
            add(name, stemIn(outputFolder.value_or(info.path()), name));
            continue;
        }
        const QDir folder(info.absoluteFilePath());
        for (const QString &file : xmlFilesIn(name, skipped)) {
            const QString below = QFileInfo(folder.relativeFilePath(QFileInfo(file).absoluteFilePath())).path();
            const QString target = outputFolder ? *outputFolder + u'/' + below : QFileInfo(file).path();
            add(file, stemIn(target, file));
        }
    }
    return list;
}

QByteArray renderProgressText(const RenderProgress &progress, qint64 seconds)
{
    QByteArray text = "sulvana-cli: rendering, " + QByteArray::number(progress.done.load()) + " of "
        + QByteArray::number(progress.total) + " done";
    if (const qsizetype failed = progress.failed.load())
        text += " (" + QByteArray::number(failed) + " failed)";
    text += ", " + QByteArray::number(seconds) + " s";
    return text;
}

qsizetype renderAll(const QList<RenderJob> &jobs, int threads, const WebStylesheets &web,
    const std::function<void(const QString &)> &report, RenderProgress &progress)
{
    QSet<QString> inputs;
    for (const RenderJob &job : jobs) {
        const QString canonical = QFileInfo(job.source).canonicalFilePath();
        if (!canonical.isEmpty())
            inputs.insert(canonical);
    }
    std::atomic<qsizetype> next { 0 };
    std::atomic<bool> outOfMemory { false };
    std::mutex reporting;
    const auto say = [&](const QString &lines) {
        const std::lock_guard lock(reporting);
        report(lines);
    };

    const int count = int(std::clamp<qsizetype>(jobs.size(), 1, std::max(threads, 1)));
    const std::size_t largestStack = count > 1 ? kSideBySideStack : 0;
    const auto worker = [&] {
        StylesheetTexts texts;
        for (qsizetype i; !outOfMemory && (i = next++) < jobs.size();) {
            const RenderJob &job = jobs[i];
            QString lines;
            std::optional<QString> failure;
            // Nothing is thrown out of a thread: each failure is the document's line.
            try {
                WorkControl work;
                renderFile(
                    job, inputs, texts, web, &work,
                    [&](const StylesheetMessageView &message) {
                        lines
                            += QStringLiteral("%1: xsl:message: %2\n").arg(job.source, QString::fromUtf8(message.text));
                    },
                    largestStack);
            } catch (const std::bad_alloc &) {
                failure = QStringLiteral("Out of memory");
            } catch (const Error &e) {
                failure = memoryRanOut() ? QStringLiteral("Out of memory") : e.message();
            } catch (const std::exception &e) {
                failure = memoryRanOut() ? QStringLiteral("Out of memory") : QString::fromUtf8(e.what());
            } catch (...) {
                failure = QStringLiteral("Internal error");
            }
            if (failure) {
                // One line each: a parse error's excerpt and the processor's lines are joined.
                QString text = *failure;
                text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                QStringList parts = text.split(u'\n', Qt::SkipEmptyParts);
                for (QString &part : parts)
                    part = part.trimmed();
                parts.removeAll(QString());
                lines += QStringLiteral("%1: %2\n").arg(job.source, parts.join(QStringLiteral(" | ")));
                ++progress.failed;
                if (memoryRanOut())
                    outOfMemory = true; // the rest would fail the same way
            }
            if (!lines.isEmpty())
                say(lines);
            ++progress.done;
        }
    };
    if (count == 1) {
        worker();
    } else {
        std::vector<std::thread> pool;
        pool.reserve(std::size_t(count));
        try {
            for (int t = 0; t < count; ++t)
                pool.emplace_back(worker);
        } catch (const std::system_error &) {
            // Fewer threads than asked for: those started do the work, or this one alone.
            if (pool.empty())
                worker();
        }
        for (std::thread &thread : pool)
            thread.join();
    }
    return progress.failed + (jobs.size() - progress.done);
}

} // namespace sulvana::cli
