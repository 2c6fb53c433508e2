#pragma once

#include "app/MessageStrip.h"
#include "commands/XmlDocComponent.h"
#include "io/StylesheetParams.h"

#include <QByteArray>
#include <QPointF>
#include <QString>

#include <deque>
#include <optional>

// One page the user was on in page "Vaata tulemust HTMLina", as the window held it when it was
// left: everything a step back or forward puts back.
struct PageVisit {
    QByteArray xmlText; // mXML
    QByteArray xslText; // mXSL
    QByteArray result; // mRes
    QString sourceFile; // the XML file last loaded (sourceFile()), else empty
    QString documentFile; // the file XMLDoc was loaded from (for a packed file, its unpacked copy)
    QString stylesheetFile;
    sulvana::StylesheetParams params;
    bool packed = false;
    // XMLDoc itself, while the visit is near; else loaded again from documentFile.
    std::optional<sulvana::XmlDocComponent> document;
    QString plainFile; // a file shown as it is, else empty: the result was shown
    QString fragment; // the place in the page it was opened at, without '#'
    QPointF scroll; // CSS pixels
    // Whether mXML and mXSL held edits not saved, and how sourceFile was read.
    bool xmlEdited = false;
    bool xslEdited = false;
    bool sourcePacked = false;
    MessageStrip::Shown messages; // the strip under mRes
};

// The pages before and after the one shown. Kept to a number of visits and of bytes; loaded
// documents only for the visits a few steps away.
class PageHistory
{
public:
    static constexpr std::size_t kVisits = 50;
    static constexpr qint64 kTextBytes = qint64(256) << 20;
    static constexpr std::size_t kDocuments = 3; // on each side

    bool canGoBack() const { return !m_back.empty(); }
    bool canGoForward() const { return !m_forward.empty(); }
    // The visit a step (-1 back, +1 forward) would give; null when there is none.
    const PageVisit *peek(int step) const;

    // Leaving now for a new page: now is the one before it, and nothing is after it any more.
    void visit(PageVisit now);
    // Leaving now a step back (-1) or forward (+1): the visit there, which now is on the other
    // side of; nothing (and now dropped) when there is none.
    std::optional<PageVisit> step(int step, PageVisit now);

private:
    void trim();

    std::deque<PageVisit> m_back; // the nearest last
    std::deque<PageVisit> m_forward; // the nearest last
};
