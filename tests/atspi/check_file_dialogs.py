#!/usr/bin/python3
"""Every file dialog of the window answered as a screen reader user answers it, after the pages
were turned by clicks on their tabs.

The memos get their text through their editable text, the pages are turned by mouse clicks on
the tabs (the first visit to the browser page replaces the window's native window while the
button is still down), and then each
of the five file dialogs (the two loads, "Salvesta tekstina", "Salvesta PDF-ina", "Salvesta
tulemus faili") gets its name through the name field's editable text and is answered either with
Return on the keyboard or with its accept button's accessible action. The program must live
through every dialog and write or read the right file. Each way of answering runs in a fresh
program, and the whole is repeated, because what goes wrong here goes wrong by timing.

Usage: check_file_dialogs.py --binary PATH [--runs N] [--shots DIR]
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_session import (PATIENCE, CheckFailed, ProgramRun, act, answer_file_dialog, click, find, find_all,  # noqa: E402
                           has_text, run_check, set_text, text_of, turn_page, wait_for_file, wait_until)

SOURCE = '<?xml version="1.0"?><r><i n="1">õun</i><i n="2">pirn</i></r>'
STYLESHEET = """<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html"/>
<xsl:template match="/"><html><body><h1>Asjad</h1><table>
<xsl:for-each select="//i"><tr><td><xsl:value-of select="@n"/></td><td><xsl:value-of select="."/></td></tr>\
</xsl:for-each></table></body></html></xsl:template>
</xsl:stylesheet>
"""
# Loaded through the dialogs at the end, so that the memos show they were read.
LOADED_SOURCE = '<?xml version="1.0"?><r><i n="3">ploom</i></r>\n'
LOADED_STYLESHEET = STYLESHEET.replace("Asjad", "Laetud asjad")

WAYS = ("Return", "button")

# How long one try at the browser page's menu waits for the dialog its entry opens.
MENU_TRY_SECONDS = 15.0


def answer(session, app, title, path, way, accept):
    answer_file_dialog(app, title, path, accept, keyboard=session if way == "Return" else None)


def click_tab(session, app, page):
    """Turns the page as a mouse user does: a click on its tab."""
    turn_page(app, page, lambda tab: click(session, tab))


def save_pdf_from_menu(session, app, view):
    """Chooses the last entry of the browser page's own menu from the keyboard. The menu stays out
    of the accessibility tree, so only the dialog it opens shows that it was open in time; keys
    that came before it went to the page, which takes no harm from them, and the menu is opened
    again, given longer each time."""
    end = time.monotonic() + PATIENCE
    pause = 0.5
    while True:
        click(session, view, "3")
        time.sleep(pause)
        session.xdotool("key", "Up", "Return")
        try:
            return find(app.root, "dialog", "Salvesta PDF-ina", timeout=MENU_TRY_SECONDS)
        except CheckFailed:
            if time.monotonic() > end:
                raise
        session.xdotool("key", "Escape")  # a menu that opened late
        pause *= 2


def one_session(session, binary, work, shots, label, way):
    out = os.path.join(work, label.replace(" (", "-").replace(")", "").replace(" ", ""))
    os.makedirs(out)
    with ProgramRun(session, binary, out, label, shots) as run:
        app = run.app
        run.step = "the memos through their editable text, the pages by clicks"
        set_text(find(app.root, "text", "XML lähtefail"), SOURCE)
        click_tab(session, app, "XSL fail")
        set_text(find(app.root, "text", "XSL fail"), STYLESHEET)
        click_tab(session, app, "Tulemus")
        wait_until(lambda: "pirn" in text_of(find(app.root, "text", "Tulemus")), what="the result")
        click_tab(session, app, "Vaata tulemust HTMLina")
        view = wait_until(lambda: find_all(app.root, "filler", "Vaata tulemust HTMLina"), what="the browser page")[0]
        wait_until(lambda: find_all(app.root, "document web"), what="the rendered page")

        run.step = "Salvesta tekstina"
        act(find(app.root, "push button", "Salvesta tekstina"))
        path = os.path.join(out, "leht.txt")
        answer(session, app, "Salvesta tulemus faili", path, way, "Save")
        wait_for_file(app, path, has_text("pirn"), "the page text")

        run.step = "Salvesta PDF-ina"
        save_pdf_from_menu(session, app, view)
        path = os.path.join(out, "leht.pdf")
        answer(session, app, "Salvesta PDF-ina", path, way, "Save")
        wait_for_file(app, path, lambda b: b.startswith(b"%PDF") and len(b) > 500, "the PDF")

        run.step = "Salvesta tulemus faili"
        click_tab(session, app, "Tulemus")
        act(find(app.root, "push button", "Salvesta tulemus faili"))
        path = os.path.join(out, "tulemus.html")
        answer(session, app, "Salvesta tulemus faili", path, way, "Save")
        wait_for_file(app, path, has_text("pirn"), "the result file")

        run.step = "Lae XML fail"
        click_tab(session, app, "XML lähtefail")
        act(find(app.root, "push button", "Lae XML fail"))
        answer(session, app, "Ava XML fail", os.path.join(work, "laetud.xml"), way, "Open")
        wait_until(lambda: "ploom" in text_of(find(app.root, "text", "XML lähtefail")), what="the document in its memo")

        run.step = "Lae XLS fail"
        click_tab(session, app, "XSL fail")
        act(find(app.root, "push button", "Lae XLS fail"))
        answer(session, app, "Ava XSL fail", os.path.join(work, "laetud.xsl"), way, "Open")
        wait_until(lambda: "Laetud asjad" in text_of(find(app.root, "text", "XSL fail")),
                   what="the stylesheet in its memo")


if __name__ == "__main__":
    sys.exit(run_check("sulvana-dialogs-", {"laetud.xml": LOADED_SOURCE, "laetud.xsl": LOADED_STYLESHEET}, WAYS,
                       one_session))
