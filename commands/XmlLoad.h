#pragma once

#include "commands/Commands.h"
#include "commands/XmlDocComponent.h"

#include <QByteArray>
#include <QString>

#include <exception>

namespace sulvana {

// "Lae XML fail" loaded aside: run() does the work, off the GUI thread if need be, into a
// component of its own; swapIn() then puts it in XMLDoc's place. Work stopped by Esc
// (Cancelled out of run()) never reaches swapIn(), so XMLDoc stays as it was.
class XmlLoad
{
public:
    XmlLoad(QString chosen, bool packed, const WriteCalls &calls = systemWriteCalls());

    // The load and the text mXML gets. Cancelled passes through; any other failure is kept for
    // swapIn(), since a failed load still leaves XMLDoc as the command left it. work as for
    // loadXmlCommand.
    void run(WorkControl *work = nullptr);
    // The loaded component takes doc's place where the command touched it, then a kept failure
    // is rethrown. Returns the text mXML gets, or null when the chosen name was no file.
    const QByteArray *swapIn(XmlDocComponent &doc);

private:
    QString m_chosen;
    bool m_packed;
    const WriteCalls &m_calls;
    XmlDocComponent m_loaded;
    LoadOutcome m_outcome;
    std::exception_ptr m_failure;
};

} // namespace sulvana
