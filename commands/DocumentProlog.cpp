#include "commands/DocumentProlog.h"

#include "io/FileServices.h"

#include <QFile>
#include <QXmlStreamReader>

#include <unistd.h>

namespace sulvana {

namespace {

// A prolog with a long internal subset still fits; past this the file is not what we look for.
constexpr qint64 kPrologLimit = 256 * 1024;
constexpr qint64 kChunk = 4096;

} // namespace

std::optional<DocumentProlog> readDocumentProlog(const QString &path)
{
    int err = 0;
    const int fd = openRegularFile(path, err);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QXmlStreamReader reader;
    DocumentProlog prolog;
    qint64 fed = 0;
    while (fed < kPrologLimit) {
        const QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty())
            return std::nullopt;
        fed += chunk.size();
        reader.addData(chunk);
        // Fed piece by piece: running out of data is the reader's cue for the next piece.
        while (!reader.atEnd()) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::StartElement) {
                prolog.rootName = reader.name().toString();
                prolog.rootNamespace = reader.namespaceUri().toString();
                return prolog;
            }
            if (token == QXmlStreamReader::ProcessingInstruction)
                prolog.instructions.append(
                    { reader.processingInstructionTarget().toString(), reader.processingInstructionData().toString() });
        }
        if (reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return std::nullopt;
    }
    return std::nullopt;
}

bool isStylesheetRoot(const DocumentProlog &prolog)
{
    return prolog.rootNamespace == QStringLiteral("http://www.w3.org/1999/XSL/Transform");
}

} // namespace sulvana
