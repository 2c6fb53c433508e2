#!/usr/bin/python3
"""Every text the window and its dialogs show speaks Estonian, Qt's own included.

Starts the real program on the session of atspi_session.py, opens each dialog and context menu
a user can meet (with clicks and keys, as a user does; context menus only exist while open),
lists every string that assistive technology gets from it (names, descriptions, texts of labels and menu items) and fails on any English word.
English is what Qt says untranslated: the source texts of our .ts, plus a few words Qt and the
system take from elsewhere (file types, sizes, times).

Usage: check_estonian.py --binary SULVANA --translation SULVANA_ET.TS [--shots DIR]
       [--expect-english]
--expect-english runs the program from a copy that has no translation beside it and passes only
when the check finds English there, so that the check itself is known to see it.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

import atspi_session
from atspi_session import CheckFailed, Session, has_role

pyatspi = None  # imported once the session's buses exist

# Words Qt shows in English that are not source texts of Qt's own translations: file types from
# the MIME database, the C locale's sizes and times, Chromium's own menu texts.
EXTRA_ENGLISH = {
    "document", "documents", "plain", "text", "file", "files", "folder", "bytes", "byte", "am",
    "pm", "untitled", "home", "desktop", "directory", "inspect", "source", "print", "save", "page",
    "reload", "back", "forward", "emoji", "spelling", "language", "settings", "cancel", "yes", "no",
}
# Words that Estonian writes the same way, and the home folder of the user the tests run as.
SHARED_WORDS = {"ok", "xml", "xsl", "xls", "html", "txt", "unicode", "link", "alias", "terminal",
                "root"}

# Whole texts that are not Qt's: the window's caption and the messages the program has always
# shown word for word from its document layer.
ALLOWED_TEXTS = {"Sulvana :: IT Virelant 2005", "No active document."}

ROLE_TEXT = {"label", "push button", "menu item", "check menu item", "radio menu item",
             "table column header", "page tab", "list item", "table cell", "tool tip", "heading",
             "static", "alert"}


def english_words(ts_path):
    words = set(EXTRA_ENGLISH)
    for message in ET.parse(ts_path).getroot().iter("message"):
        source = message.findtext("source") or ""
        translation = message.findtext("translation") or ""
        estonian = set(re.findall(r"[^\W\d_]+", translation.replace("&", "").lower()))
        for word in re.findall(r"[^\W\d_]+", source.replace("&", "").lower()):
            if len(word) > 1 and word not in estonian:
                words.add(word)
    return words - SHARED_WORDS


ON_FAILURE = []  # what shows the state at a failure (a screenshot)


def fail(message):
    for show in ON_FAILURE:
        try:
            show()
        except Exception:  # the session may be gone already
            pass
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def pump():
    """Delivers the accessibility events that have arrived."""
    from gi.repository import GLib
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_until(fn, what, listing=None):
    def pumped():
        pump()
        return fn()
    try:
        return atspi_session.wait_until(pumped, what=what, interval=0.2)
    except CheckFailed as failure:
        fail(str(failure) + (listing() if listing else ""))


def children(acc):
    for i in range(acc.childCount):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            yield child


def walk(acc, depth=0):
    yield acc
    if depth < 60:
        for child in children(acc):
            yield from walk(child, depth + 1)


def showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:  # gone from the bus
        return False


def find(root, role, name=None):
    for acc in walk(root):
        try:
            if has_role(acc, role) and (name is None or acc.name == name):
                return acc
        except Exception:
            continue
    return None


def find_showing(root, role, name):
    return next((acc for acc in walk(root) if has_role(acc, role) and acc.name == name and showing(acc)), None)


def strings_of(root):
    """(role, text) of every string a screen reader gets from the tree under root."""
    found = []
    for acc in walk(root):
        try:
            role = acc.getRoleName()
            found.append((role, acc.name))
            # Qt describes the application by its file's path: the folder it runs from is not a
            # text of ours (a clone under /check/ would read as English).
            if not has_role(acc, "application"):
                found.append((role, acc.description))
            if any(has_role(acc, r) for r in ROLE_TEXT):
                text = acc.queryText()
                found.append((role, text.getText(0, min(text.characterCount, 2000))))
        except Exception:
            continue
    return [(role, s) for role, s in found if s and s.strip()]


class Check:
    def __init__(self, session, app, english, allowed, shots):
        self.session, self.app, self.english, self.allowed = session, app, english, allowed
        self.shots = shots
        self.problems = []
        self.places = []
        self.seen = 0
        self.focused_item = None

    def top_levels(self):
        """The windows on screen: Qt 6.8 also lists the hidden window a QQuickWidget renders into
        (a frame "Offscreen"), which would pass for the newest window."""
        return [top for top in children(self.app) if showing(top)]

    def new_window(self, role, what, besides=None):
        """The newest top-level window holding role: the dialog or box just opened."""
        def appeared():
            tops = self.top_levels()
            newest = tops[-1] if len(tops) > 1 else None
            if newest is not None and newest != besides and find(newest, role) is not None:
                return newest
            return None
        return wait_until(appeared, what, listing=self.listing)

    def alive(self, window):
        try:
            return window in self.top_levels() and window.getState().contains(pyatspi.STATE_SHOWING)
        except Exception:  # gone from the bus
            return False

    def gone(self, window):
        wait_until(lambda: not self.alive(window), "a window to close")

    def open_menu(self, open_it, where):
        """Opens a context menu with open_it and returns the item of it that has the focus. Qt
        keeps popup menus out of the tree, so the menu is reached through the item that takes the
        focus when one is chosen with a key: Down, pressed until one does. Keys that came before
        the menu went to the control under it, which takes no harm from them."""
        self.focused_item = None
        open_it()
        pressed = [0.0]

        def focused():
            if self.focused_item is None and time.monotonic() - pressed[0] > 1.0:
                self.press_key("Down")
                pressed[0] = time.monotonic()
            return self.focused_item
        return wait_until(focused, "the " + where)

    def close_menu(self, item):
        self.press_key("Escape")
        wait_until(lambda: not showing(item), "the menu to close")

    def menu_of(self, acc, where, shot=None):
        """Opens acc's context menu and checks it."""
        item = self.open_menu(lambda: self.click(acc, "3"), where)
        self.look(item.parent, where, shot)
        self.close_menu(item)

    def on_focus(self, event):
        try:
            if event.detail1 and has_role(event.source, "menu item"):
                self.focused_item = event.source
        except Exception:
            pass

    def listing(self):
        lines = ["", "windows of the program:"]
        for top in self.top_levels():
            for acc in walk(top):
                try:
                    lines.append(f"  [{acc.getRoleName()}] {acc.name!r}")
                except Exception:
                    pass
        return "\n".join(lines[:200])

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.session.env, check=True)

    def click(self, acc, button="1"):
        e = acc.queryComponent().getExtents(0)  # desktop coordinates
        self.xdotool("mousemove", str(e.x + e.width // 2), str(e.y + e.height // 2), "click", button)

    def look(self, root, where, shot=None):
        if shot and self.shots:
            time.sleep(0.5)
            self.session.screenshot(os.path.join(self.shots, shot))
        found = strings_of(root)
        self.places.append(f"{where}: {len(found)}")
        for role, text in found:
            self.seen += 1
            if text in ALLOWED_TEXTS:
                continue
            words = set(re.findall(r"[^\W\d_]+", text.replace("&", "").lower()))
            bad = sorted((words & self.english) - self.allowed)
            if bad:
                self.problems.append(f"{where}: [{role}] {text!r} ({', '.join(bad)})")

    def press_key(self, *keys):
        self.xdotool("key", *keys)


PAGE_OF_BUTTON = {"Lae XML fail": "XML lähtefail", "Lae XLS fail": "XSL fail",
                  "Salvesta tulemus faili": "Tulemus", "Salvesta tekstina": "Vaata tulemust HTMLina"}


def file_dialog_cases(check, button, shot=None, typed=None, answer_shot=None):
    """Opens a file dialog with its button and checks it with the menus of its name field, file
    list and column heads; then types a name (if any) and checks the box that answers it."""
    check.click(find(check.app, "page tab", PAGE_OF_BUTTON[button]))
    check.click(wait_until(lambda: find_showing(check.app, "push button", button), button))
    dialog = check.new_window("dialog", "the file dialog of " + button)
    row = wait_until(lambda: next((acc for acc in walk(dialog) if has_role(acc, "table cell")
                                   and acc.name.startswith(("proov.", "olemas."))), None),
                     "the file list of " + button)
    check.look(dialog, "file dialog of " + button, shot)
    if not typed:
        check.menu_of(row, "menu of the file list")
        heads = [acc for acc in walk(dialog) if has_role(acc, "table column header")]
        check.menu_of(heads[-1], "menu of the column heads")
    name_field = find(dialog, "text")
    check.click(name_field)
    check.xdotool("type", typed or "nimi")
    if not typed:  # a name that matches opens the completion list, which takes the clicks
        check.menu_of(name_field, "menu of the file name field")
    else:
        check.press_key("Return")
        if answer_shot:
            box = check.new_window("push button", "the box after typing " + typed, besides=dialog)
            check.look(box, "box after typing " + typed, answer_shot)
            check.press_key("Escape")
            check.gone(box)
        else:
            wait_until(lambda: not check.alive(dialog), "the dialog to take the name " + typed)
    if check.alive(dialog):
        check.press_key("Escape")
        check.gone(dialog)


def run(args):
    english = english_words(args.translation)
    folder = tempfile.mkdtemp(prefix="sulvana-atspi-")
    program = os.path.abspath(args.binary)
    try:
        with open(os.path.join(folder, "proov.xml"), "w") as f:
            # It names its stylesheet, so that loading it brings the bar that offers it.
            f.write('<?xml version="1.0"?>\n<?xml-stylesheet type="text/xsl" href="proov.xsl"?>\n'
                    '<tervitus>tere</tervitus>\n')
        with open(os.path.join(folder, "proov.xsl"), "w") as f:
            f.write('<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">'
                    '<xsl:param name="pealkiri" select="\'tere\'"/>'
                    '<xsl:template match="/"><html><body><p><xsl:value-of select="tervitus"/></p>'
                    # A picture from the network, held back: the page's bar asks for it.
                    '<img src="http://127.0.0.1:9/pilt.png"/>'
                    '</body></html></xsl:template></xsl:stylesheet>\n')
        with open(os.path.join(folder, "olemas.txt"), "w") as f:
            f.write("vana\n")
        if args.expect_english:
            # A copy with nothing beside it finds no translation.
            bare = tempfile.mkdtemp(prefix="sulvana-bare-", dir=os.path.dirname(os.path.abspath(program)))
            program = os.path.join(bare, "bin", "sulvana")
            os.makedirs(os.path.dirname(program))
            try:
                os.link(os.path.abspath(args.binary), program)
            except OSError:
                shutil.copy2(os.path.abspath(args.binary), program)
        allowed = {"proov", "olemas", "tervitus", "tere", "nimi"}
        # The dialogs show the temporary folder, whose random name may hold an English word.
        allowed |= set(re.findall(r"[^\W\d_]+", os.path.basename(folder).lower()))
        with Session() as session:
            global pyatspi
            import pyatspi  # after the session: it connects to the buses it finds then

            # Whatever the environment's language, the program speaks Estonian.
            app = session.start_app([program], cwd=folder, extra_env={"LANG": "C", "LC_ALL": "C", "LANGUAGE": ""},
                                    timeout=60).root
            wait_until(lambda: find(app, "page tab", "XML puu"), "the main window")
            check = Check(session, app, english, allowed, args.shots)
            if args.shots:
                ON_FAILURE.append(lambda: session.screenshot(os.path.join(args.shots, "failure.png")))
            pyatspi.Registry.registerEventListener(check.on_focus, "object:state-changed:focused")
            check.look(app, "main window", "main-window.png")
            if args.expect_english:
                file_dialog_cases(check, "Lae XML fail", None)
            else:
                scenario(check)
        print("strings looked at: " + ", ".join(check.places))
        if args.expect_english:
            if not check.problems:
                fail("no English found in a program without its translation: the check sees nothing")
            print(f"as expected, {len(check.problems)} English strings without the translation, e.g.")
            print("  " + check.problems[0])
            return 0
        if check.problems:
            print("English where the user looks:", file=sys.stderr)
            for p in check.problems:
                print("  " + p, file=sys.stderr)
            return 1
        print("all Estonian")
        return 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        if args.expect_english:
            shutil.rmtree(os.path.dirname(os.path.dirname(program)), ignore_errors=True)


def scenario(check):
    app = check.app
    # The tree page without a document brings an error box.
    check.click(find(app, "page tab", "XML puu"))
    box = check.new_window("push button", "the error box")
    check.look(box, "error box", "error-box.png")
    check.press_key("Return")
    check.gone(box)

    file_dialog_cases(check, "Lae XML fail", "file-dialog-open.png")
    file_dialog_cases(check, "Lae XML fail", typed="proov.xml")
    bar = wait_until(lambda: find_showing(app, "push button", "Lae"), "the bar offering the stylesheet")
    check.look(bar.parent, "bar offering the stylesheet", "stylesheet-bar.png")
    file_dialog_cases(check, "Lae XLS fail", typed="proov.xsl")
    file_dialog_cases(check, "Salvesta tulemus faili", "file-dialog-save.png", typed="olemas.txt",
                      answer_shot="overwrite-question.png")
    file_dialog_cases(check, "Salvesta tekstina")

    # A memo's own menu, the go-to-line prompt and its number field's menu.
    check.click(find(app, "page tab", "XML lähtefail"))
    memo = wait_until(lambda: find(app, "text", "XML lähtefail"), "the source memo")
    check.menu_of(memo, "menu of a memo", "memo-menu.png")
    check.click(memo)
    check.press_key("ctrl+g")
    prompt = check.new_window("dialog", "the go-to-line prompt")
    check.look(prompt, "go-to-line prompt", "line-prompt.png")
    check.menu_of(find(prompt, "spin button") or find(prompt, "text"), "menu of the line number field")
    check.press_key("Escape")
    check.gone(prompt)

    # The stylesheet memo's menu from the keyboard, its last entry pressed through its accessible
    # action: the parameters dialog of proov.xsl, and its value field's menu.
    check.click(find(app, "page tab", "XSL fail"))
    xsl_memo = wait_until(lambda: find(app, "text", "XSL fail"), "the stylesheet memo")
    check.click(xsl_memo)
    menu = check.open_menu(lambda: check.press_key("shift+F10"), "stylesheet memo's menu").parent
    item = [acc for acc in children(menu) if has_role(acc, "menu item")][-1]
    if item.name != "Parameetrid…":
        fail("the last entry of the stylesheet memo's menu is " + repr(item.name))
    check.look(menu, "menu of the stylesheet memo", "xsl-memo-menu.png")
    action = item.queryAction()
    action.doAction(next(i for i in range(action.nActions) if action.getName(i) in ("Press", "press", "click")))
    dialog = check.new_window("dialog", "the parameters dialog")
    field = wait_until(lambda: find(dialog, "text", "Väärtus: pealkiri"), "the value field of param pealkiri")
    check.click(field)
    check.xdotool("type", "uus")
    check.look(dialog, "parameters dialog", "params-dialog.png")
    check.menu_of(field, "menu of a parameter field")
    check.press_key("Escape")
    check.gone(dialog)

    # The browser's own menu over the page.
    check.click(find(app, "page tab", "Vaata tulemust HTMLina"))
    view = wait_until(lambda: find(app, "filler", "Vaata tulemust HTMLina"), "the browser page")
    wait_until(lambda: find(app, "document web"), "the rendered page")
    check.menu_of(view, "menu of the browser page", "browser-menu.png")

    # The bar that holds back the network, and the page's find bar.
    allow = wait_until(lambda: find_showing(app, "push button", "Luba"), "the network bar over the page")
    check.look(allow.parent, "network bar", "network-bar.png")
    check.click(view)
    check.press_key("ctrl+f")
    field = wait_until(lambda: find_showing(app, "text", "Otsi"), "the page's find bar")
    check.xdotool("type", "tere")
    time.sleep(0.5)
    check.look(field.parent, "page's find bar", "page-find-bar.png")
    check.press_key("Escape")

    # The print dialog, opened with Ctrl+P over the page, its options shown.
    check.click(view)
    check.press_key("ctrl+p")
    dialog = check.new_window("dialog", "the print dialog")
    options = wait_until(lambda: next((acc for acc in walk(dialog) if has_role(acc, "push button")
                                       and ">>" in acc.name), None), "the options button of the print dialog")
    check.click(options)
    time.sleep(0.5)
    check.look(dialog, "print dialog", "print-dialog.png")
    check.press_key("Escape")
    check.gone(dialog)

    # Last, as it replaces the stylesheet: a failure of page "Tulemus" in the messages strip, from
    # a stylesheet that calls a function nobody defined.
    check.click(find(app, "page tab", "XSL fail"))
    xsl_memo = wait_until(lambda: find(app, "text", "XSL fail"), "the stylesheet memo")
    check.click(xsl_memo)
    check.press_key("ctrl+a")
    check.xdotool("type", "<x xsl:version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                          "<xsl:value-of select='puudub()'/></x>")
    check.click(find(app, "page tab", "Tulemus"))
    strip = wait_until(lambda: find_showing(app, "list", "Teated"), "the messages strip")
    wait_until(lambda: strip.childCount > 0, "the failure in the messages strip")
    check.look(strip.parent, "messages strip", "messages-strip.png")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--translation", required=True)
    parser.add_argument("--shots")
    parser.add_argument("--expect-english", action="store_true")
    args = parser.parse_args()
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    return run(args)


if __name__ == "__main__":
    try:
        sys.exit(main())
    except CheckFailed as failure:
        fail(str(failure))
