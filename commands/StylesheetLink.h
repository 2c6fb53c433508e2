#pragma once

#include "commands/DocumentProlog.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <optional>

namespace sulvana {

// The pseudo-attributes of an xml-stylesheet instruction's data (name="value" or name='value',
// whitespace around and between), the five predefined entities and character references
// replaced. Nothing when the data is malformed or names an attribute twice.
std::optional<QList<QPair<QString, QString>>> pseudoAttributes(QStringView data);

// The local stylesheet a document names in its prolog, as a browser would pick it: the first
// xml-stylesheet instruction of an XSLT type that is not an alternate and is meant for the
// screen. Nothing when there is none, or when the one picked is not a local file (another
// scheme, another host, an embedded stylesheet): that is never fetched.
std::optional<QString> linkedStylesheet(const QList<PrologInstruction> &instructions, const QString &documentPath);

// The stylesheet the same instruction names, local or on the web: exactly one of the two is set.
struct NamedStylesheet {
    QString file; // a local file, as linkedStylesheet gives it
    QString address; // an http or https address as shown to the user, without a password (never fetched here)
};

// As linkedStylesheet, but an http or https address is told too. Nothing for any other kind.
std::optional<NamedStylesheet> namedStylesheet(
    const QList<PrologInstruction> &instructions, const QString &documentPath);

} // namespace sulvana
