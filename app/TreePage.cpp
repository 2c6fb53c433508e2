#include "app/TreePage.h"

#include "app/LongWork.h"
#include "app/TreeModel.h"
#include "commands/TreeLog.h"
#include "commands/XmlDocComponent.h"
#include "tree/DumpXMLNode.h"

#include <exception>

using namespace sulvana;

void runTreePage(QWidget *window, QStatusBar *statusBar, XmlDocComponent &doc, TreeModel &model)
{
    if (!doc.active()) {
        writeTreeLog(doc, kTreeLogFileName); // empties the file, then "No active document"
        return;
    }
    // The text is built and loaded aside first, so that Esc finds the file and the tree as
    // they were; once the file is written the work runs to its end. The tree gets the very
    // text the file does.
    TreeData loaded;
    std::exception_ptr refused;
    runLongWork(window, statusBar, [&] {
        enterPhase(WorkControl::Phase::Formatting);
        const QByteArray text = DumpXMLNode(doc.documentElement(), 0);
        try {
            loaded.loadFromText(text);
        } catch (const TreeLoadError &) {
            refused = std::current_exception(); // the nodes before the line stay, as the file gets written
        }
        throwIfCancelled();
        writeTreeLogText(text, kTreeLogFileName);
    });
    model.replaceData(std::move(loaded));
    if (refused)
        std::rethrow_exception(refused);
}
