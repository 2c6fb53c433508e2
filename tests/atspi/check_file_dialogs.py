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

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_session import (CheckFailed, Session, describe_status, dump, find, find_all, set_text,  # noqa: E402
                           text_of, wait_until)
from check_commands import BUTTON_NAMES, act  # noqa: E402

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


def xdotool(session, *args):
    subprocess.run(["xdotool", *args], env=session.env, check=True)


# How long a person holds the button down in a click; xdotool's own click lasts a few milliseconds.
CLICK_SECONDS = 0.1


def click(session, acc, button="1"):
    """Clicks in the middle of acc as a person does: the button held down a moment."""
    e = acc.queryComponent().getExtents(0)  # desktop coordinates
    xdotool(session, "mousemove", str(e.x + e.width // 2), str(e.y + e.height // 2), "mousedown", button)
    time.sleep(CLICK_SECONDS)
    xdotool(session, "mouseup", button)


def click_tab(session, app, page):
    """Turns the page as a mouse user does: a click on its tab."""
    tabs = find(app.root, "page tab list")
    click(session, find(tabs, "page tab", page))
    wait_until(lambda: tabs.name == page, 20, f"page {page!r}")


def answer(session, app, title, path, way, accept):
    import pyatspi
    dialog = find(app.root, "dialog", title, timeout=20)
    field = find(dialog, "text", pred=lambda a: a.name.rstrip(":") in ("File name", "Faili nimi"))
    set_text(field, path)
    if way == "Return":
        # The key goes where the keyboard focus is: the dialog's name field, as for the user.
        wait_until(lambda: field.getState().contains(pyatspi.STATE_FOCUSED), 10, "the name field to have the focus")
        xdotool(session, "key", "Return")
    else:
        act(find(dialog, "push button", pred=lambda a: a.name.replace("&", "") in (accept,) + BUTTON_NAMES[accept]))
    wait_until(lambda: not app.alive() or not find_all(app.root, "dialog", title), 20, f"the dialog {title!r} to close")
    if not app.alive():
        raise CheckFailed(f"the program ended as the dialog {title!r} closed")


def wait_for_file(app, path, check, what):
    def written():
        if not app.alive():
            raise CheckFailed(f"the program ended before {what} was written")
        if not os.path.exists(path):
            return False
        with open(path, "rb") as f:
            return check(f.read())
    wait_until(written, 30, what)


def one_session(session, binary, work, way, shots, run):
    out = os.path.join(work, f"run{run}-{way}")
    os.makedirs(out)
    app = session.start_app([binary], cwd=out)
    step = "start"
    try:
        step = "the memos through their editable text, the pages by clicks"
        set_text(find(app.root, "text", "XML lähtefail"), SOURCE)
        click_tab(session, app, "XSL fail")
        set_text(find(app.root, "text", "XSL fail"), STYLESHEET)
        click_tab(session, app, "Tulemus")
        wait_until(lambda: "pirn" in text_of(find(app.root, "text", "Tulemus")), 20, "the result")
        click_tab(session, app, "Vaata tulemust HTMLina")
        view = wait_until(lambda: find_all(app.root, "filler", "Vaata tulemust HTMLina"), 30, "the browser page")[0]
        time.sleep(2)

        step = "Salvesta tekstina"
        act(find(app.root, "push button", "Salvesta tekstina"))
        path = os.path.join(out, "leht.txt")
        answer(session, app, "Salvesta tulemus faili", path, way, "Save")
        wait_for_file(app, path, lambda b: "pirn" in b.decode("utf-8", "replace"), "the page text")

        step = "Salvesta PDF-ina"
        # The browser page's own menu: its last entry, chosen from the keyboard.
        click(session, view, "3")
        time.sleep(0.5)
        xdotool(session, "key", "Up", "Return")
        path = os.path.join(out, "leht.pdf")
        answer(session, app, "Salvesta PDF-ina", path, way, "Save")
        wait_for_file(app, path, lambda b: b.startswith(b"%PDF") and len(b) > 500, "the PDF")

        step = "Salvesta tulemus faili"
        click_tab(session, app, "Tulemus")
        act(find(app.root, "push button", "Salvesta tulemus faili"))
        path = os.path.join(out, "tulemus.html")
        answer(session, app, "Salvesta tulemus faili", path, way, "Save")
        wait_for_file(app, path, lambda b: "pirn" in b.decode("utf-8", "replace"), "the result file")

        step = "Lae XML fail"
        click_tab(session, app, "XML lähtefail")
        act(find(app.root, "push button", "Lae XML fail"))
        answer(session, app, "Ava XML fail", os.path.join(work, "laetud.xml"), way, "Open")
        wait_until(lambda: "ploom" in text_of(find(app.root, "text", "XML lähtefail")), 20, "the document in its memo")

        step = "Lae XLS fail"
        click_tab(session, app, "XSL fail")
        act(find(app.root, "push button", "Lae XLS fail"))
        answer(session, app, "Ava XSL fail", os.path.join(work, "laetud.xsl"), way, "Open")
        wait_until(lambda: "Laetud asjad" in text_of(find(app.root, "text", "XSL fail")), 20,
                   "the stylesheet in its memo")

        step = "the end"
        if find_all(app.root, "alert"):
            raise CheckFailed("a box is open at the end:\n" + "\n".join(dump(b) for b in find_all(app.root, "alert")))
        if not app.alive():
            raise CheckFailed("the program has ended")
    except Exception as failure:
        if shots:
            session.screenshot(os.path.join(shots, f"run{run}-{way}-failed.png"))
        status = describe_status(app.proc.poll()) if not app.alive() else "still running"
        raise CheckFailed(f"run {run} ({way}), {step}: {failure}\nprogram: {status}\n{app.output()[-3000:]}") from None
    finally:
        app.kill()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--shots")
    args = parser.parse_args()
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="sulvana-dialogs-")
    try:
        with open(os.path.join(work, "laetud.xml"), "w", encoding="utf-8") as f:
            f.write(LOADED_SOURCE)
        with open(os.path.join(work, "laetud.xsl"), "w", encoding="utf-8") as f:
            f.write(LOADED_STYLESHEET)
        failures = []
        sessions = 0
        with Session() as session:
            for run in range(args.runs):
                for way in WAYS:
                    sessions += 1
                    try:
                        one_session(session, os.path.abspath(args.binary), work, way, args.shots, run)
                        print(f"run {run} ({way}): ok", flush=True)
                    except CheckFailed as failure:
                        failures.append(str(failure))
                        print(f"run {run} ({way}): FAILED\n{failure}", flush=True)
        print(f"{sessions - len(failures)} of {sessions} sessions passed")
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
