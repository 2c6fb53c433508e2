#!/usr/bin/python3
"""Every command of the window started as a screen reader starts it, on the real program.

Each button is pressed and each page turned through its accessible action; each file dialog
gets its name through the name field's editable text and is answered with its own button's
action. Every action must be answered at once (the screen reader waits for that answer), the
program must live through all of it, and the files and memos must come out right. The whole
session is repeated, because what goes wrong here goes wrong by timing.

Usage: check_commands.py --binary PATH [--runs N] [--shots DIR]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_session import (CheckFailed, ProgramRun, act, answer_file_dialog, dump, find, find_all,  # noqa: E402
                           has_text, is_button, run_check, text_of, turn_page, wait_for_file, wait_until)

SOURCE = """<?xml version="1.0" encoding="UTF-8"?>
<arved><arve nr="1"><klient>Õun OÜ</klient><summa>12.50</summa></arve>\
<arve nr="2"><klient>Pirn AS</klient><summa>7</summa></arve></arved>
"""
STYLESHEET = """<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>
<xsl:template match="/"><html><body><h1>Arved</h1>
<xsl:for-each select="//arve"><p><xsl:value-of select="klient"/>: <xsl:value-of select="summa"/></p></xsl:for-each>
</body></html></xsl:template>
</xsl:stylesheet>
"""

def save_through(app, button, path, expected):
    """Presses a save button, answers its prompt ("Salvesta tulemus faili") and waits for the file."""
    act(find(app.root, "push button", button))
    answer_file_dialog(app, "Salvesta tulemus faili", path, "Save")
    wait_for_file(app, path, has_text(expected), f"the file {os.path.basename(path)}")


def memo_text(app, name):
    return text_of(find(app.root, "text", name))


def one_session(session, binary, work, shots, label, _case):
    for name in ("saved.txt", "page.txt"):
        if os.path.exists(os.path.join(work, name)):
            os.unlink(os.path.join(work, name))
    with ProgramRun(session, binary, work, label, shots) as run:
        app = run.app
        run.step = "the tree page without a document: its box"
        turn_page(app, "XML puu")
        box = find(app.root, "alert")
        if "No active document" not in dump(box):
            raise CheckFailed(f"unexpected box:\n{dump(box)}")
        act(find(box, "push button", pred=lambda a: is_button(a, "OK")))
        wait_until(lambda: not find_all(app.root, "alert"), what="the box to close")

        run.step = "Lae XML fail"
        turn_page(app, "XML lähtefail")
        act(find(app.root, "push button", "Lae XML fail"))
        answer_file_dialog(app, "Ava XML fail", os.path.join(work, "arved.xml"), "Open")
        wait_until(lambda: "Pirn AS" in memo_text(app, "XML lähtefail"), what="the document in its memo")

        run.step = "Lae XLS fail"
        turn_page(app, "XSL fail")
        act(find(app.root, "push button", "Lae XLS fail"))
        answer_file_dialog(app, "Ava XSL fail", os.path.join(work, "arved.xsl"), "Open")
        wait_until(lambda: "xsl:for-each" in memo_text(app, "XSL fail"), what="the stylesheet in its memo")

        run.step = "page Tulemus"
        turn_page(app, "Tulemus")
        wait_until(lambda: "Pirn AS: 7" in memo_text(app, "Tulemus"), what="the result")

        run.step = "Salvesta tulemus faili"
        save_through(app, "Salvesta tulemus faili", os.path.join(work, "saved.txt"), "Pirn AS: 7")

        run.step = "page Vaata tulemust HTMLina"
        turn_page(app, "Vaata tulemust HTMLina")
        wait_until(lambda: find_all(app.root, "document web"), what="the rendered page")

        run.step = "Salvesta tekstina"
        save_through(app, "Salvesta tekstina", os.path.join(work, "page.txt"), "Õun OÜ: 12.50")

        run.step = "page XML puu"
        turn_page(app, "XML puu")
        wait_until(lambda: find_all(app.root, "tree item", pred=lambda a: "arve" in a.name) or
                   find_all(app.root, "table cell", pred=lambda a: "arve" in a.name), what="the tree")


if __name__ == "__main__":
    sys.exit(run_check("sulvana-atspi-", {"arved.xml": SOURCE, "arved.xsl": STYLESHEET}, (None,), one_session))
