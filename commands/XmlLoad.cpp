#include "commands/XmlLoad.h"

#include "io/Work.h"

namespace sulvana {

XmlLoad::XmlLoad(QString chosen, bool packed, const WriteCalls &calls)
    : m_chosen(std::move(chosen))
    , m_packed(packed)
    , m_calls(calls)
{
}

void XmlLoad::run(WorkControl *work)
{
    try {
        m_outcome = loadXmlCommand(m_loaded, m_chosen, m_packed, m_calls, work);
        if (m_outcome.loaded)
            xmlMemoText(m_loaded, work);
    } catch (const Cancelled &) {
        throw;
    } catch (...) {
        m_failure = std::current_exception();
    }
}

const QByteArray *XmlLoad::swapIn(XmlDocComponent &doc)
{
    if (m_packed || m_outcome.loaded || m_failure) // else the command never touched the document
        doc = std::move(m_loaded);
    if (m_failure)
        std::rethrow_exception(m_failure);
    return m_outcome.loaded ? &xmlMemoText(doc) : nullptr;
}

} // namespace sulvana
