#!/usr/bin/python3
"""Every command of the window started as a screen reader starts it, on the real program.

Each button is pressed and each page turned through its accessible action; each file dialog
gets its name through the name field's editable text and is answered with its own button's
action. Every action must be answered at once (the screen reader waits for that answer), the
program must live through all of it, and the files and memos must come out right. The whole
session is repeated, because what goes wrong here goes wrong by timing.

Usage: check_commands.py --binary PATH [--runs N] [--shots DIR]
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_session import (CheckFailed, Session, describe_status, dump, find, find_all, press, set_text,  # noqa: E402
                           text_of, wait_until)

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

# An accessible action is answered before its command runs; far below a screen reader's patience.
ANSWER_SECONDS = 3.0

PAGES = ("XML lähtefail", "XSL fail", "Tulemus", "Vaata tulemust HTMLina", "XML puu")


def act(acc, action="Press"):
    """Does the action and checks that the bus call came back at once."""
    started = time.monotonic()
    press(acc, action)
    took = time.monotonic() - started
    if took > ANSWER_SECONDS:
        raise CheckFailed(f"the action {action!r} of {acc.name!r} was answered only after {took:.1f} s")


def turn(app, page):
    tabs = find(app.root, "page tab list")
    act(find(tabs, "page tab", page))
    wait_until(lambda: tabs.name == page, 20, f"page {page!r}")


def answer_file_dialog(app, title, path, button):
    dialog = find(app.root, "dialog", title, timeout=20)
    field = find(dialog, "text", pred=lambda a: a.name.rstrip(":") in ("File name", "Faili nimi"))
    set_text(field, path)
    act(find(dialog, "push button", pred=lambda a: a.name.replace("&", "") == button or
             a.name.replace("&", "") in BUTTON_NAMES.get(button, ())))
    wait_until(lambda: not find_all(app.root, "dialog", title), 20, f"the dialog {title!r} to close")


# The dialog buttons in English and Estonian: the check holds whichever language Qt speaks.
BUTTON_NAMES = {"Open": ("Ava",), "Save": ("Salvesta",), "OK": ("Olgu", "Sobib")}


def save_through(app, button, path, expected, timeout=20):
    """Presses a save button, answers its prompt ("Salvesta tulemus faili") and waits for the file."""
    act(find(app.root, "push button", button))
    answer_file_dialog(app, "Salvesta tulemus faili", path, "Save")
    wait_until(lambda: os.path.exists(path) and expected in open(path, encoding="utf-8").read(), timeout,
               f"the file {os.path.basename(path)}")


def memo_text(app, name):
    return text_of(find(app.root, "text", name))


def one_session(session, binary, work, shots, run):
    for name in ("saved.txt", "page.txt"):
        if os.path.exists(os.path.join(work, name)):
            os.unlink(os.path.join(work, name))
    app = session.start_app([binary], cwd=work)
    step = "start"
    try:
        step = "the tree page without a document: its box"
        turn(app, "XML puu")
        box = find(app.root, "alert", timeout=20)
        if "No active document" not in dump(box):
            raise CheckFailed(f"unexpected box:\n{dump(box)}")
        act(find(box, "push button", pred=lambda a: a.name.replace("&", "") in ("OK", "Olgu", "Sobib")))
        wait_until(lambda: not find_all(app.root, "alert"), 10, "the box to close")

        step = "Lae XML fail"
        turn(app, "XML lähtefail")
        act(find(app.root, "push button", "Lae XML fail"))
        answer_file_dialog(app, "Ava XML fail", os.path.join(work, "arved.xml"), "Open")
        wait_until(lambda: "Pirn AS" in memo_text(app, "XML lähtefail"), 20, "the document in its memo")

        step = "Lae XLS fail"
        turn(app, "XSL fail")
        act(find(app.root, "push button", "Lae XLS fail"))
        answer_file_dialog(app, "Ava XSL fail", os.path.join(work, "arved.xsl"), "Open")
        wait_until(lambda: "xsl:for-each" in memo_text(app, "XSL fail"), 20, "the stylesheet in its memo")

        step = "page Tulemus"
        turn(app, "Tulemus")
        wait_until(lambda: "Pirn AS: 7" in memo_text(app, "Tulemus"), 20, "the result")

        step = "Salvesta tulemus faili"
        save_through(app, "Salvesta tulemus faili", os.path.join(work, "saved.txt"), "Pirn AS: 7")

        step = "page Vaata tulemust HTMLina"
        turn(app, "Vaata tulemust HTMLina")
        wait_until(lambda: find_all(app.root, "document web"), 30, "the rendered page")

        step = "Salvesta tekstina"
        save_through(app, "Salvesta tekstina", os.path.join(work, "page.txt"), "Õun OÜ: 12.50", timeout=30)

        step = "page XML puu"
        turn(app, "XML puu")
        wait_until(lambda: find_all(app.root, "tree item", pred=lambda a: "arve" in a.name) or
                   find_all(app.root, "table cell", pred=lambda a: "arve" in a.name), 20, "the tree")

        step = "the end"
        if find_all(app.root, "alert"):
            raise CheckFailed("a box is open at the end:\n" + "\n".join(dump(b) for b in find_all(app.root, "alert")))
        if shots:
            session.screenshot(os.path.join(shots, f"run{run}.png"))
    except Exception as failure:
        if shots:
            session.screenshot(os.path.join(shots, f"run{run}-failed.png"))
        status = describe_status(app.proc.poll()) if not app.alive() else "still running"
        raise CheckFailed(f"run {run}, {step}: {failure}\nprogram: {status}\n{app.output()[-3000:]}") from None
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
    work = tempfile.mkdtemp(prefix="sulvana-atspi-")
    try:
        with open(os.path.join(work, "arved.xml"), "w", encoding="utf-8") as f:
            f.write(SOURCE)
        with open(os.path.join(work, "arved.xsl"), "w", encoding="utf-8") as f:
            f.write(STYLESHEET)
        failures = []
        with Session() as session:
            for run in range(args.runs):
                try:
                    one_session(session, os.path.abspath(args.binary), work, args.shots, run)
                    print(f"run {run}: ok", flush=True)
                except CheckFailed as failure:
                    failures.append(str(failure))
                    print(f"run {run}: FAILED\n{failure}", flush=True)
        print(f"{args.runs - len(failures)} of {args.runs} runs passed")
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
