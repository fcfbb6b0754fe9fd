#!/usr/bin/env python3
"""The installed Keldara used as a person does. The setup program installs it
into a fresh Wine prefix; Keldara.exe is started from its program folder in
a work folder, and driven only from outside, by real mouse and key input
through a private X server (xdotool). What it shows is read from its windows
by winspy, a reading-only Win32 program run under Wine beside it. Each
journey ends with a look at the files on disk; the ".cry" files are read by
the independent libgcrypt reader. Screenshots go to the artifacts folder.

  journey_test.py --wine-run W --setup KeldaraSetup.exe --winspy winspy.exe
                  --reader cry_gcrypt_read --artifacts DIR [--only a,b,...]
"""
import argparse
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "installer"))
from setup_test import UNINSTALL, Failure, Installation, Prefix, check  # noqa: E402

MAIN_CAPTION = "Keldara 95 ( IDEA )"
INSTDIR = ""  # where the setup program installed Keldara
PASSWORD = "Secret12"     # DES takes 6 to 8 characters
METHOD_TEXT = "Since your default encryption method has changed, you will be prompted to assign a new password."
BUSY_TEXT = "Please wait until the process is finished."

# Every command of the main window and its dialogs, the list gestures and the
# keys, with the journey that reaches it by real input. A journey records each use as it happens; an entry no journey used
# in this run fails the test.
COMMANDS = {
    "File > Encrypt": "a",
    "File > Decrypt": "b",
    "File > Options...": "f",
    "File > Exit": "f",
    "View > File lists > Large icons": "view",
    "View > File lists > Small icons": "view",
    "View > File lists > List": "view",
    "View > File lists > Details": "view",
    "View > Status Bars": "view",
    "View > ToolBar": "view",
    "Help > Contents": "help",
    "Help > Tips": "tips",
    "Help > About...": "about",
    "directory box > Encrypt All": "d",
    "directory box > Decrypt All": "d",
    "plain list > Encrypt": "h",
    "plain list > Open": "c",
    "plain list > Print": "c",
    "plain list > Delete": "e",
    "encrypted list > Decrypt": "h",
    "encrypted list > Open": "c",
    "encrypted list > Print": "c",
    "encrypted list > Delete": "e",
    "Encrypt_Button": "b",
    "Decrypt_Button": "b",
    "MasterPwdExpire_Button": "master",
    "PwdExpire_Button": "i",
    "StopProcess_Button": "stop",
    "Help_Button": "help",
    "DES_Button": "f",
    "TDES_Button": "f",
    "IDEA_Button": "f",
    "main window > F1": "h",
    "list > Shift+F10": "h",
    "list > context-menu key": "h",
    "Preferences > F1": "prefhelp",
    "plain list > double-click": "dblclick",
    "encrypted list > double-click": "dblclick",
    "plain list > drag to the encrypted list": "drag",
    "encrypted list > drag to the plain list": "drag",
    "plain list > column click": "sort",
    "encrypted list > column click": "sort",
    "drive box > mouse": "drive",
    "drive box > keys": "drive",
    "drive picker > Ok": "drive",
    "splitter": "splitter",
    "main window > close box": "settings",
    "command line > One password for a file list": "cmdline",
}

# Tool button command ids, in the tool bar's order.
TOOL_IDS = {"Encrypt_Button": 1, "Decrypt_Button": 2, "MasterPwdExpire_Button": 3, "PwdExpire_Button": 4,
            "StopProcess_Button": 5, "Help_Button": 6}

used = {}      # command -> the journeys that used it
current = [""]  # the journey running


def use(command):
    check(command in COMMANDS, "a command outside the table: %s" % command)
    used.setdefault(command, set()).add(current[0])


def log(msg):
    sys.stdout.write("  %s\n" % msg)
    sys.stdout.flush()


def poll(what, probe, timeout=20, interval=0.1):
    """probe()'s first true answer; fails naming what when the time is up."""
    end = time.time() + timeout
    while True:
        got = probe()
        if got:
            return got
        if time.time() > end:
            raise Failure("%s (waited %g s)" % (what, timeout))
        time.sleep(interval)


def center(rect):
    return (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2


def bare(caption):
    return caption.replace("&", "")


# ---------------------------------------------------------------- X server

def start_xvfb():
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    num, end = b"", time.time() + 20
    while time.time() < end and not num.endswith(b"\n"):
        ready, _, _ = select.select([r], [], [], 1)
        if ready:
            chunk = os.read(r, 16)
            if not chunk:
                break
            num += chunk
    os.close(r)
    if not num.strip():
        proc.kill()
        raise Failure("Xvfb did not start")
    return proc, ":" + num.decode().strip()


class Input:
    """Real input through the X server, every call under a time-out; each
    action first gives the top-level window the focus."""

    def __init__(self, env, artifacts):
        self.env, self.artifacts = env, artifacts

    def xdo(self, *args, timeout=10):
        try:
            r = subprocess.run(["timeout", str(timeout), "xdotool"] + [str(a) for a in args], env=self.env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout + 5)
        except subprocess.TimeoutExpired:
            raise Failure("xdotool %s did not end" % " ".join(map(str, args)))
        check(r.returncode == 0, "xdotool %s: %s" % (" ".join(map(str, args)), r.stderr.decode(errors="replace")))
        return r.stdout.decode(errors="replace")

    def focus(self, top):
        check(top.get("xid"), "no X window for %s" % top.get("text"))
        self.xdo("windowfocus", "--sync", top["xid"])

    def click(self, top, x, y, button=1, mods=(), double=False):
        # A pop-up menu closes when it is given the focus: its owner has it.
        if top.get("class") != "#32768":
            self.focus(top)
        args = ["mousemove", x, y]
        for m in mods:
            args += ["keydown", m]
        args += ["click"] + (["--repeat", "2", "--delay", "80"] if double else []) + [button]
        for m in reversed(mods):
            args += ["keyup", m]
        self.xdo(*args)

    def drag(self, top, start, end, steps=8):
        """Presses the left button at start, moves to end in steps, releases it there."""
        self.focus(top)
        # As a hand does: held a moment, then a first short move along the row.
        # Wine's list view starts an item's drag only while the pointer is
        # still over the item when the move leaves the drag threshold.
        args = ["mousemove", start[0], start[1], "mousedown", 1, "sleep", 0.3,
                "mousemove", start[0] + 6, start[1], "sleep", 0.1]
        for i in range(1, steps + 1):
            args += ["sleep", 0.05, "mousemove", start[0] + (end[0] - start[0]) * i // steps,
                     start[1] + (end[1] - start[1]) * i // steps]
        args += ["sleep", 0.1, "mouseup", 1]
        self.xdo(*args)

    def key(self, top, *keys):
        self.focus(top)
        self.xdo("key", "--delay", "60", *keys)

    def type(self, top, text):
        self.focus(top)
        self.xdo("type", "--delay", "40", text, timeout=30)

    def type_here(self, text):
        """Types where the keyboard is now, as a person does who has just seen a
        window come up: no window is given the focus first."""
        self.xdo("type", "--delay", "40", text, timeout=30)

    def key_here(self, *keys):
        self.xdo("key", "--delay", "60", *keys)

    def shot(self, name):
        path = os.path.join(self.artifacts, "journey-%s.png" % name)
        try:
            subprocess.run(["timeout", "20", "import", "-window", "root", path], env=self.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        except subprocess.TimeoutExpired:
            pass


# ---------------------------------------------------------------- reading

class Spy:
    """winspy in its persistent mode: a command a line, a JSON answer a line."""

    def __init__(self, env, exe):
        self.proc = subprocess.Popen(["wine", exe], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.buf = b""

    def ask(self, line, timeout=30):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()
        end = time.time() + timeout
        while b"\n" not in self.buf:
            left = end - time.time()
            check(left > 0 and self.proc.poll() is None, "winspy gave no answer to %r" % line)
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 65536)
                check(chunk, "winspy ended")
                self.buf += chunk
        line_out, self.buf = self.buf.split(b"\n", 1)
        return json.loads(line_out.decode("latin-1"))

    def stop(self):
        try:
            self.proc.stdin.write(b"quit\n")
            self.proc.stdin.flush()
            self.proc.wait(timeout=10)
        except Exception:
            self.proc.kill()


class Keldara:
    """One run of the installed program, seen from outside."""

    def __init__(self, j, folder, args=()):
        self.j, self.spy, self.x = j, j.spy, j.x
        self.folder = folder
        self.proc = subprocess.Popen(["wine", INSTDIR + "\\Keldara.exe"] + list(args), cwd=j.unix(folder), env=j.env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.main = poll("Keldara's main window", self._find_main, timeout=60, interval=0.3)
        self.pid = self.main["pid"]
        self.controls()

    def _find_main(self):
        aside = getattr(self.j, "aside", None)
        for w in self.spy.ask("top"):
            if w["class"] == "KelForm" and w["text"] == MAIN_CAPTION and w["visible"] and \
                    not (aside and aside.main["hwnd"] == w["hwnd"]):
                return w
        return None

    def controls(self):
        kids = [k for k in self.spy.ask("kids %d" % self.main["hwnd"])]
        lists = sorted((k for k in kids if k["class"] == "SysListView32"), key=lambda k: k["rect"][1])
        check(len(lists) == 2, "two file lists in the main window")
        self.plain, self.crypted = lists
        self.toolbar = [k for k in kids if k["class"] == "ToolbarWindow32"][0]
        self.coolbar = [k for k in kids if k["class"] == "ReBarWindow32"][0]
        self.dirbox = [k for k in kids if k["class"] == "ListBox" and k["visible"]][0]
        bars = [k for k in kids if k["class"] == "msctls_statusbar32"]
        self.statusline = [b for b in bars if len(self.spy.ask("sb %d" % b["hwnd"])["parts"]) == 1][0]
        self.methods = {k["text"]: k for k in kids if k["class"] == "Button" and k["text"] in ("DES", "3xDES", "IDEA")}
        check(len(self.methods) == 3, "the three method buttons")

    # What it shows.
    def tops(self):
        return [w for w in self.spy.ask("top %d" % self.pid) if w["visible"]]

    def top(self, caption, cls=None):
        for w in self.tops():
            if w["text"] == caption and (cls is None or w["class"] == cls):
                return w
        return None

    def wait_top(self, caption, cls=None, timeout=20):
        return poll("a window %r" % caption, lambda: self.top(caption, cls), timeout)

    def gone(self, win, timeout=20):
        poll("%r closed" % win["text"], lambda: not any(w["hwnd"] == win["hwnd"] for w in self.tops()), timeout)

    def kids(self, win):
        return self.spy.ask("kids %d" % win["hwnd"]) or []

    def child(self, win, cls, text=None, visible=True):
        for k in self.kids(win):
            if k["class"].lower() == cls.lower() and (text is None or bare(k["text"]) == bare(text)) and \
                    (not visible or k["visible"]):
                return k
        raise Failure("no %s %r in %r" % (cls, text, win["text"]))

    def texts(self, win):
        """The texts of a box: its static texts, joined."""
        return " ".join(k["text"] for k in self.kids(win) if k["class"].lower() == "static" and k["text"]).strip()

    def items(self, lst):
        return self.spy.ask("lv %d" % lst["hwnd"])["items"]

    def names(self, lst):
        return sorted(i["texts"][0] for i in self.items(lst))

    def item(self, lst, name):
        for i in self.items(lst):
            if i["texts"][0] == name:
                return i
        raise Failure("no item %r in the list (%s)" % (name, self.names(lst)))

    def status(self):
        return self.spy.ask("sb %d" % self.statusline["hwnd"])["parts"][0]

    def tool(self, name):
        for b in self.spy.ask("tb %d" % self.toolbar["hwnd"])["buttons"]:
            if b["id"] == TOOL_IDS[name]:
                return b
        raise Failure("no tool button %s" % name)

    def method_down(self):
        return [t for t, k in self.methods.items() if self.spy.ask("win %d" % k["hwnd"]).get("check") == 1]

    def idle(self):
        """No window but the main one, and the main one takes input."""
        w = self.spy.ask("win %d" % self.main["hwnd"])
        return w and w["enabled"] and all(t["hwnd"] == self.main["hwnd"] for t in self.tops())

    def wait_idle(self, timeout=30):
        poll("Keldara idle", self.idle, timeout)

    # What the user does.
    def press(self, win, caption):
        b = self.child(win, "Button", caption)
        self.x.click(win, *center(b["rect"]))

    def click_item(self, lst, name, button=1, mods=(), double=False):
        x, y = center(self.item(lst, name)["rect"])
        self.x.click(self.main, x, y, button, mods, double)

    def select(self, lst, *names):
        """Clicks the first name, Ctrl+clicks the others; checks the selection."""
        self.click_item(lst, names[0])
        for n in names[1:]:
            self.click_item(lst, n, mods=("ctrl",))
        poll("%s selected" % (names,),
             lambda: sorted(i["texts"][0] for i in self.items(lst) if i["selected"]) == sorted(names), 5)

    def click_tool(self, name):
        b = self.tool(name)
        check(b["enabled"], "%s is enabled" % name)
        self.x.click(self.main, *center(b["rect"]))
        use(name)

    def menu(self, command, *keys):
        """A main-menu command by its keys (Alt+letter, then its letters)."""
        self.x.key(self.main, *keys)
        use(command)

    def popup(self):
        return poll("a pop-up menu", lambda: next((w for w in self.tops() if w["class"] == "#32768"), None), 5)

    def popup_choose(self, menu, items, name, command):
        """Clicks the item of a shown pop-up menu; items are its captions in order."""
        r = menu["rect"]
        h = (r[3] - r[1]) / len(items)
        i = items.index(name)
        self.x.click(menu, (r[0] + r[2]) // 2, int(r[1] + h * (i + 0.5)))
        use(command)

    def password(self, caption, pwd, twice):
        """Types the password into the prompt, Tab to the second field, Enter."""
        d = self.wait_top(caption)
        before = self.texts(d)
        self.x.type(d, pwd)
        if twice:
            self.x.key(d, "Tab")
            self.x.type(d, pwd)
        self.x.key(d, "Return")
        # The same dialog comes back for the next file of a run.
        poll("%r closed" % caption, lambda: self.top(caption) is None or self.texts(d) != before)

    def box(self, caption="Keldara", timeout=20):
        """A message box: (window, its text)."""
        b = poll("a message box %r" % caption,
                 lambda: next((w for w in self.tops() if w["text"] == caption and w["hwnd"] != self.main["hwnd"]),
                              None), timeout)
        return b, self.texts(b)

    def close_tip(self):
        tip = self.wait_top("Tip of the day")
        self.press(tip, "OK")
        self.gone(tip)

    def exit(self):
        self.menu("File > Exit", "alt+f", "x")
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            raise Failure("Keldara did not end after File > Exit")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


# ---------------------------------------------------------------- the run

class Journeys:
    def __init__(self, a, env):
        self.a, self.env = a, env
        self.x = Input(env, a.artifacts)
        self.spy = Spy(env, "Z:" + os.path.abspath(a.winspy).replace("/", "\\"))
        self.root = None

    def unix(self, winpath):
        return os.path.join(self.drive_c, *winpath[3:].split("\\"))

    def unix_any(self, winpath):
        """A path on any drive of the prefix, by its dosdevices link."""
        top = os.path.realpath(os.path.join(self.prefix.dir, "dosdevices", winpath[:2].lower()))
        return os.path.join(top, *[p for p in winpath[3:].split("\\") if p])

    def folder(self, name, files):
        """A fresh work folder C:\\journeys\\name with files {relative path: bytes}."""
        win = "C:\\journeys\\" + name
        path = self.unix(win)
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        for rel, data in files.items():
            p = os.path.join(path, *rel.split("/"))
            os.makedirs(os.path.dirname(p), exist_ok=True)
            with open(p, "wb") as f:
                f.write(data)
        return win

    def on_disk(self, win):
        """{relative path: bytes} of every file below the folder."""
        top, out = self.unix(win), {}
        for d, _, files in os.walk(top):
            for n in files:
                p = os.path.join(d, n)
                with open(p, "rb") as f:
                    out[os.path.relpath(p, top).replace(os.sep, "/")] = f.read()
        return out

    def read_cry(self, path, pwd):
        """The plain bytes of a .cry (Unix path) by the libgcrypt reader."""
        out = tempfile.mktemp(dir=self.tmp)
        r = subprocess.run([self.a.reader, path, pwd, out], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        check(r.returncode == 0, "libgcrypt reads %s: %s" % (os.path.basename(path), r.stdout.decode(errors="replace")))
        with open(out, "rb") as f:
            data = f.read()
        os.remove(out)
        return data

    def stop_app(self):
        if getattr(self, "app", None):
            self.app.kill()
            self.app = None

    def keep_aside(self):
        """The running Keldara goes on beside the next ones, untouched."""
        self.aside, self.app = self.app, None

    def take_back(self):
        self.stop_app()
        self.app, self.aside = getattr(self, "aside", None), None
        return self.app

    def start(self, folder, tip=True):
        self.stop_app()
        k = Keldara(self, folder)
        self.app = k
        if tip:
            k.close_tip()
        k.wait_idle()
        return k


def content(name, size=300):
    """Bytes of a test file, different for every name."""
    seed = name.encode()
    out = bytearray()
    while len(out) < size:
        out += seed + b" %d\r\n" % len(out)
    return bytes(out[:size])


def encrypted(j, folder, name, pwd, plain, method=None):
    """name.cry in the folder reads back as plain; its method byte when asked."""
    path = os.path.join(j.unix(folder), name + ".cry")
    check(os.path.isfile(path), "%s.cry written" % name)
    check(j.read_cry(path, pwd) == plain, "%s.cry holds the file" % name)
    if method:
        with open(path, "rb") as f:
            sig = f.read(4)
        check(sig[3:4] == method, "%s.cry written with method %r (signature %r)" % (name, method, sig))


# a: the first file encrypted by keys.
def journey_a(j):
    data = content("report.txt", 5000)
    folder = j.folder("a", {"report.txt": data, "other.txt": content("other.txt")})
    j.stop_app()
    k = Keldara(j, folder)
    j.app = k
    tip = k.wait_top("Tip of the day")
    j.x.shot("a-tip")
    k.press(tip, "OK")
    k.gone(tip)
    k.wait_idle()
    k.select(k.plain, "report.txt")
    k.menu("File > Encrypt", "alt+f", "e")
    d = k.wait_top("Encryption procedure")
    j.x.shot("a-prompt")
    method = k.texts(d)
    check("DES" in method, "the prompt names the method: %r" % method)
    k.password("Encryption procedure", PASSWORD, twice=True)
    poll("report.txt moved to the encrypted list",
         lambda: k.names(k.plain) == ["other.txt"] and k.names(k.crypted) == ["report.txt"])
    j.x.shot("a-encrypted")
    disk = j.on_disk(folder)
    check(sorted(disk) == ["other.txt", "report.txt.cry"], "on disk after encrypting: %s" % sorted(disk))
    encrypted(j, folder, "report.txt", PASSWORD, data, b"B")


# b: the tool bar's decrypt button, the right password and a wrong one.
def journey_b(j):
    k, folder = j.app, j.app.folder
    data = content("report.txt", 5000)
    k.click_item(k.crypted, "report.txt")
    poll("the decrypt button enabled", lambda: k.tool("Decrypt_Button")["enabled"], 5)
    k.click_tool("Decrypt_Button")
    k.password("Decryption procedure", PASSWORD, twice=False)
    poll("report.txt back in the plain list", lambda: "report.txt" in k.names(k.plain) and not k.names(k.crypted))
    disk = j.on_disk(folder)
    check(disk.get("report.txt") == data and "report.txt.cry" not in disk, "report.txt back byte for byte")
    # Encrypted again with the tool button, then a wrong password.
    k.click_item(k.plain, "report.txt")
    poll("the encrypt button enabled", lambda: k.tool("Encrypt_Button")["enabled"], 5)
    k.click_tool("Encrypt_Button")
    k.password("Encryption procedure", PASSWORD, twice=True)
    poll("report.txt encrypted again", lambda: k.names(k.crypted) == ["report.txt"])
    before = j.on_disk(folder)["report.txt.cry"]
    k.click_item(k.crypted, "report.txt")
    k.menu("File > Decrypt", "alt+f", "d")
    k.password("Decryption procedure", "Wrong99", twice=False)
    box, text = k.box()
    j.x.shot("b-wrong-password")
    check(text.startswith("Invalid password for the file") and "report.txt" in text,
          "the wrong-password message: %r" % text)
    k.press(box, "OK")
    k.gone(box)
    k.wait_idle()
    disk = j.on_disk(folder)
    check(disk.get("report.txt.cry") == before and "report.txt" not in disk, "the .cry unchanged by a wrong password")
    check(k.names(k.crypted) == ["report.txt"], "the encrypted list unchanged")
    encrypted(j, folder, "report.txt", PASSWORD, data)
    k.exit()


# overwrite: a file whose ".cry" is there already; the question refused leaves
# both, the question taken replaces the ".cry" with the new encryption.
def journey_overwrite(j):
    old, new = content("memo.txt", 700), content("memo.txt", 2100)[::-1]
    folder = j.folder("overwrite", {"memo.txt": old})
    j.stop_app()
    k = Keldara(j, folder)
    j.app = k
    tip = k.wait_top("Tip of the day")
    k.press(tip, "OK")
    k.gone(tip)
    k.wait_idle()
    k.select(k.plain, "memo.txt")
    k.menu("File > Encrypt", "alt+f", "e")
    k.password("Encryption procedure", PASSWORD, twice=True)
    poll("memo.txt encrypted", lambda: k.names(k.crypted) == ["memo.txt"] and not k.names(k.plain))
    k.exit()
    with open(os.path.join(j.unix(folder), "memo.txt"), "wb") as f:
        f.write(new)
    k = Keldara(j, folder)
    j.app = k
    tip = k.wait_top("Tip of the day")
    k.press(tip, "OK")
    k.gone(tip)
    k.wait_idle()
    want = "File %s\\memo.txt.cry already exist in the list of encrypted files. Overwrite?" % folder
    for answer in ("Cancel", "OK"):
        k.select(k.plain, "memo.txt")
        k.menu("File > Encrypt", "alt+f", "e")
        k.password("Encryption procedure", PASSWORD, twice=True)
        box, text = k.box()
        check(text == want, "the overwrite question: %r" % text)
        k.press(box, answer)
        k.gone(box)
        k.wait_idle()
        if answer == "Cancel":
            check(sorted(j.on_disk(folder)) == ["memo.txt", "memo.txt.cry"], "both files left by Cancel")
            encrypted(j, folder, "memo.txt", PASSWORD, old)
            check(k.names(k.plain) == ["memo.txt"] and k.names(k.crypted) == ["memo.txt"], "both lists unchanged")
    poll("memo.txt encrypted over the older one",
         lambda: k.names(k.crypted) == ["memo.txt"] and not k.names(k.plain))
    check(sorted(j.on_disk(folder)) == ["memo.txt.cry"], "only the new .cry on disk: %s" % sorted(j.on_disk(folder)))
    encrypted(j, folder, "memo.txt", PASSWORD, new)
    k.exit()


# g: two files Ctrl+clicked and encrypted together; Cancel All in the second prompt.
def journey_g(j):
    one, two = content("one.txt"), content("two.txt")
    folder = j.folder("g", {"one.txt": one, "two.txt": two})
    k = j.start(folder)
    k.select(k.plain, "one.txt", "two.txt")
    j.x.shot("g-two-selected")
    k.click_tool("Encrypt_Button")
    k.password("Encryption procedure", PASSWORD, twice=True)
    d = k.wait_top("Encryption procedure")
    check("two.txt" in k.texts(d), "the second prompt names two.txt: %r" % k.texts(d))
    k.press(d, "Cancel All")
    k.gone(d)
    k.wait_idle()
    poll("one.txt encrypted, two.txt not",
         lambda: k.names(k.plain) == ["two.txt"] and k.names(k.crypted) == ["one.txt"])
    disk = j.on_disk(folder)
    check(sorted(disk) == ["one.txt.cry", "two.txt"] and disk["two.txt"] == two,
          "on disk after Cancel All: %s" % sorted(disk))
    encrypted(j, folder, "one.txt", PASSWORD, one)
    k.exit()


def options(k):
    k.menu("File > Options...", "alt+f", "o")
    return k.wait_top("Preferences")


def set_check(k, win, caption, on):
    box = k.child(win, "Button", caption)
    if (box.get("check") == 1) != on:
        k.x.click(win, *center(box["rect"]))
        poll("%r %s" % (caption, "ticked" if on else "unticked"),
             lambda: (k.child(win, "Button", caption).get("check") == 1) == on, 5)


SHOWCRY = 'Show ".cry" extensions for crypted files'


# f: a setting and the method changed in the preferences, kept over a restart;
# the method buttons choose the next file's method.
def journey_f(j):
    files = {n: content(n) for n in ("m1.txt", "m2.txt", "m3.txt")}
    folder = j.folder("f", dict(files, **{"old.txt": b"already"}))
    k = j.start(folder)
    # A file in the encrypted list shows whether its caption has ".cry".
    k.click_item(k.plain, "old.txt")
    k.click_tool("Encrypt_Button")
    k.password("Encryption procedure", PASSWORD, twice=True)
    poll("old.txt encrypted", lambda: k.names(k.crypted) == ["old.txt"])
    p = options(k)
    set_check(k, p, SHOWCRY, True)
    radio = k.child(p, "Button", "Triple DES")
    k.x.click(p, *center(radio["rect"]))
    poll("Triple DES chosen", lambda: k.child(p, "Button", "Triple DES").get("check") == 1, 5)
    j.x.shot("f-preferences")
    k.press(p, "Ok")
    k.gone(p)
    poll("the encrypted list shows .cry", lambda: k.names(k.crypted) == ["old.txt.cry"], 10)
    check(k.method_down() == ["3xDES"], "3xDES down after the preferences: %s" % k.method_down())
    check(k.status() == METHOD_TEXT, "the method message: %r" % k.status())
    k.exit()

    k = j.start(folder)
    check(k.names(k.crypted) == ["old.txt.cry"], "ShowCry kept over the restart: %s" % k.names(k.crypted))
    check(k.method_down() == ["3xDES"], "the method kept over the restart: %s" % k.method_down())
    p = options(k)
    check(k.child(p, "Button", SHOWCRY).get("check") == 1, "the preferences show ShowCry on")
    check(k.child(p, "Button", "Triple DES").get("check") == 1, "the preferences show Triple DES")
    k.press(p, "Cancel")
    k.gone(p)
    for button, caption, name, sig in (("IDEA_Button", "IDEA", "m1.txt", b"8"), ("TDES_Button", "3xDES", "m2.txt", b"C"),
                                       ("DES_Button", "DES", "m3.txt", b"B")):
        b = k.methods[caption]
        k.x.click(k.main, *center(b["rect"]))
        use(button)
        poll("%s down" % caption, lambda: k.method_down() == [caption], 5)
        poll("the method message", lambda: k.status() == METHOD_TEXT, 5)
        k.click_item(k.plain, name)
        k.click_tool("Encrypt_Button")
        d = k.wait_top("Encryption procedure")
        check(caption in k.texts(d), "the prompt names %s: %r" % (caption, k.texts(d)))
        pwd = "Secret12" if caption == "DES" else "LongerSecret12"
        k.password("Encryption procedure", pwd, twice=True)
        poll("%s encrypted" % name, lambda: name + ".cry" in k.names(k.crypted))
        encrypted(j, folder, name, pwd, files[name], sig)
    p = options(k)
    set_check(k, p, SHOWCRY, False)
    k.press(p, "Ok")
    k.gone(p)
    poll("the encrypted list without .cry", lambda: "old.txt" in k.names(k.crypted), 10)
    k.exit()



def notepad(j, name, timeout=20):
    """Wine's notepad showing the file name: its window."""
    def find():
        for w in j.spy.ask("top"):
            if w["class"] == "Notepad" and w["visible"] and name.lower() in w["text"].lower():
                return w
        return None
    return poll("notepad showing %s" % name, find, timeout)


def close_notepad(j, w):
    j.x.key(w, "alt+F4")
    poll("notepad closed", lambda: not any(t["hwnd"] == w["hwnd"] and t["visible"] for t in j.spy.ask("top")), 20)


def notepad_text(j, w):
    edit = [k for k in j.spy.ask("kids %d" % w["hwnd"]) if k["class"].lower() == "edit"]
    check(edit, "notepad's text field")
    return edit[0]["text"]


# view: the four list styles, the status bars and the tool bar, by keys.
def journey_view(j):
    folder = j.folder("view", {"seen.txt": content("seen.txt")})
    k = j.start(folder)
    # The View menu opens at "File lists"; Right opens that submenu.
    for command, letter, view in (("View > File lists > Large icons", "g", 0),
                                  ("View > File lists > Small icons", "m", 2),
                                  ("View > File lists > List", "l", 3),
                                  ("View > File lists > Details", "d", 1)):
        k.menu(command, "alt+v", "Right", letter)
        poll("%s shown" % command,
             lambda: all(j.spy.ask("lv %d" % l["hwnd"])["view"] == view for l in (k.plain, k.crypted)), 5)
        j.x.shot("view-%s" % letter)
    for command, downs, bar in (("View > Status Bars", 1, k.coolbar), ("View > ToolBar", 2, k.toolbar)):
        for on in (False, True):
            k.menu(command, "alt+v", *(["Down"] * downs + ["Return"]))
            poll("%s %s" % (command, "shown" if on else "hidden"),
                 lambda: j.spy.ask("win %d" % bar["hwnd"])["visible"] == on, 5)
            if not on:
                j.x.shot("view-%s-hidden" % bar["class"])
        check(k.names(k.plain) == ["seen.txt"], "the plain list after %s" % command)
    k.exit()


# tips: Help > Tips shows a tip, Next Tip another, OK closes it.
def journey_tips(j):
    folder = j.folder("tips", {})
    k = j.start(folder)
    k.menu("Help > Tips", "alt+h", "t")
    tip = k.wait_top("Tip of the day")
    memo = lambda: next(c for c in k.kids(tip) if c["class"].lower() == "edit")["text"]
    first = memo()
    check(len(first) > 40, "a tip is shown: %r" % first)
    k.press(tip, "Next Tip")
    poll("another tip", lambda: memo() != first, 5)
    j.x.shot("tips")
    k.press(tip, "OK")
    k.gone(tip)
    k.exit()


# about: Help > About... shows the name, the version, Windows and the memory.
def journey_about(j):
    folder = j.folder("about", {})
    k = j.start(folder)
    k.menu("Help > About...", "alt+h", "a")
    box = k.wait_top("About Keldara 95")
    text = k.texts(box)
    j.x.shot("about")
    for part in ("Keldara 95 IDEA", "Version 2.0", "OS version:", "Windows ", "Total memory , Kb:"):
        check(part in text, "the about box shows %r: %r" % (part, text))
    k.press(box, "Ok")
    k.gone(box)
    k.exit()


def help_file(j, text=b"Keldara help, as the test put it here.\r\n"):
    """A help file in the program folder that the prefix opens with notepad."""
    path = j.unix(INSTDIR + "\\Keldara.hlp")
    with open(path, "wb") as f:
        f.write(text)
    if not getattr(j, "hlp_type", False):
        j.prefix.run(["reg", "add", "HKLM\\Software\\Classes\\.hlp", "/ve", "/d", "txtfile", "/f"], "the help file type")
        j.hlp_type = True
    return text


# help: Help > Contents and the help button open the help file.
def journey_help(j):
    text = help_file(j)
    folder = j.folder("help", {})
    k = j.start(folder)
    k.menu("Help > Contents", "alt+h", "c")
    w = notepad(j, "Keldara.hlp")
    j.x.shot("help-contents")
    check(notepad_text(j, w).encode() == text.rstrip(b"\r\n") or notepad_text(j, w).encode() == text,
          "the help file shown: %r" % notepad_text(j, w))
    close_notepad(j, w)
    k.click_tool("Help_Button")
    w = notepad(j, "Keldara.hlp")
    close_notepad(j, w)
    k.wait_idle()
    k.exit()


def answer_prompts(k, caption, pwd, twice, done, timeout=60):
    """Types the password into every prompt shown until done() holds."""
    end = time.time() + timeout
    while not done():
        check(time.time() < end, "the run ended (%s prompts answered)" % caption)
        if k.top(caption):
            k.password(caption, pwd, twice)
        else:
            time.sleep(0.1)


def answer_run(k, caption, pwd, twice, done, timeout=60):
    """As answer_prompts, and every box of the run is read and answered
    with OK until done() holds and the run has ended; their texts."""
    told, end = [], time.time() + timeout
    while not (done() and not k.tool("StopProcess_Button")["enabled"]):
        check(time.time() < end, "the run ended (%s prompts answered, boxes %s)" % (caption, told))
        if k.top(caption):
            k.password(caption, pwd, twice)
            continue
        b = next((w for w in k.tops() if w["text"] == "Keldara" and w["hwnd"] != k.main["hwnd"]), None)
        if b:
            told.append(k.texts(b))
            k.press(b, "OK")
            k.gone(b)
            continue
        time.sleep(0.1)
    return told


# stop: the Stop button during a long encryption, confirmed.
def journey_stop(j):
    # About 4 s of Triple DES here (14 MiB/s); Stop lands within 2 s.
    block = os.urandom(1 << 20)
    big = block * 64
    folder = j.folder("stop", {"big.bin": big})
    k = j.start(folder)
    # Triple DES, the slowest method, leaves time to reach the button.
    k.x.click(k.main, *center(k.methods["3xDES"]["rect"]))
    poll("3xDES down", lambda: k.method_down() == ["3xDES"], 5)
    k.click_item(k.plain, "big.bin")
    k.click_tool("Encrypt_Button")
    k.password("Encryption procedure", "LongerSecret12", twice=True)
    poll("the stop button enabled", lambda: k.tool("StopProcess_Button")["enabled"], 10, 0.05)
    started = time.time()
    k.click_tool("StopProcess_Button")
    q, text = k.box()
    j.x.shot("stop-question")
    check(text == "Do you really want to cancel the process?", "the stop question: %r" % text)
    k.press(q, "OK")
    b, text = k.box()
    check(text == "You have aborted processing big.bin.", "the stop message: %r" % text)
    log("stopped %.1f s into the encryption" % (time.time() - started))
    k.press(b, "OK")
    k.wait_idle()
    disk = j.on_disk(folder)
    check(sorted(disk) == ["big.bin"] and disk["big.bin"] == big, "after the stop: %s" % sorted(disk))
    check(k.names(k.plain) == ["big.bin"] and not k.names(k.crypted), "the lists after the stop")
    k.x.click(k.main, *center(k.methods["DES"]["rect"]))
    poll("DES down", lambda: k.method_down() == ["DES"], 5)
    k.exit()


MASTER = "MasterKey77"


# master: the password store with a master password for the session; the
# expire button makes the next look-up ask for it again.
def journey_master(j):
    data = content("kept.txt")
    folder = j.folder("master", {"kept.txt": data})
    k = j.start(folder)
    p = options(k)
    set_check(k, p, "Store passwords on disk", True)
    set_check(k, p, "One master password for a session", True)
    path = next(c for c in k.kids(p) if c["class"].lower() == "edit" and c["visible"] and ":\\" in c["text"])["text"]
    k.press(p, "Ok")
    k.gone(p)
    k.click_item(k.plain, "kept.txt")
    k.click_tool("Encrypt_Button")
    d = k.wait_top("Encryption procedure")
    check(k.child(d, "Button", "Save password on disk").get("check") == 1, "Save password on disk ticked")
    k.password("Encryption procedure", PASSWORD, twice=True)
    k.password("The Master password", MASTER, twice=True)
    poll("kept.txt encrypted", lambda: k.names(k.crypted) == ["kept.txt"])
    poll("the master password's expire button enabled", lambda: k.tool("MasterPwdExpire_Button")["enabled"], 5)
    with open(j.unix(path), "rb") as f:
        check(f.read(4) == b"PT98", "the password database at %s" % path)
    k.click_tool("MasterPwdExpire_Button")
    poll("the master password's expire button disabled", lambda: not k.tool("MasterPwdExpire_Button")["enabled"], 5)
    # The stored password decrypts once the master password is given again.
    k.click_item(k.crypted, "kept.txt")
    k.click_tool("Decrypt_Button")
    m = k.wait_top("The Master password")
    j.x.shot("master-again")
    k.password("The Master password", MASTER, twice=True)
    poll("kept.txt decrypted by its stored password", lambda: k.names(k.plain) == ["kept.txt"])
    check(k.top("Decryption procedure") is None, "no password prompt for a stored password")
    check(j.on_disk(folder) == {"kept.txt": data}, "kept.txt back")
    p = options(k)
    set_check(k, p, "Store passwords on disk", False)
    k.press(p, "Ok")
    k.gone(p)
    k.exit()


# i: one password for a session, expiring after a minute by the real timer.
# Its Keldara waits out the minute beside the journeys run meanwhile, each
# in a Keldara of its own: none of them can touch its session password.
I_FILES = {"i%d.txt" % n: content("i%d.txt" % n) for n in range(1, 5)}


def i_encrypt(j, k, folder, name, asked):
    k.click_item(k.plain, name)
    k.click_tool("Encrypt_Button")
    if asked:
        k.password("Encryption procedure", PASSWORD, twice=True)
    poll("%s encrypted" % name, lambda: name in k.names(k.crypted) or k.top("Encryption procedure"))
    check(k.top("Encryption procedure") is None, "%s: %s" % (name, "asked" if asked else "not asked again"))
    encrypted(j, folder, name, PASSWORD, I_FILES[name])


def journey_i_begin(j):
    folder = j.folder("i", I_FILES)
    k = j.start(folder)
    p = options(k)
    set_check(k, p, "One password for a session", True)
    minutes = poll("the minutes field", lambda: next((c for c in k.kids(p) if c["class"].lower() == "edit"
                                                      and c["visible"] and c["style"] & 0x2000), None), 5)
    k.x.click(p, *center(minutes["rect"]))
    k.x.key(p, "End", "BackSpace", "BackSpace", "BackSpace", "1")
    poll("1 minute", lambda: k.spy.ask("win %d" % minutes["hwnd"])["text"] == "1", 5)
    j.x.shot("i-preferences")
    k.press(p, "Ok")
    k.gone(p)
    i_encrypt(j, k, folder, "i1.txt", True)
    k.entered = time.time()
    check(k.tool("PwdExpire_Button")["enabled"], "the expire button enabled by the session password")
    i_encrypt(j, k, folder, "i2.txt", False)
    j.keep_aside()


def journey_i_end(j):
    k = j.take_back()
    check(k, "journey i's Keldara is not running")
    folder = k.folder
    poll("the session password expired by its timer", lambda: not k.tool("PwdExpire_Button")["enabled"],
         max(5, 90 - (time.time() - k.entered)), 0.5)
    waited = time.time() - k.entered
    check(waited > 55, "expired after %.0f s, not before the minute" % waited)
    i_encrypt(j, k, folder, "i3.txt", True)
    k.click_tool("PwdExpire_Button")
    poll("the expire button disabled", lambda: not k.tool("PwdExpire_Button")["enabled"], 5)
    i_encrypt(j, k, folder, "i4.txt", True)
    p = options(k)
    set_check(k, p, "One password for a session", False)
    k.press(p, "Ok")
    k.gone(p)
    k.exit()


# Journeys c, d, e and h reach the lists' pop-up menus (right-click, the
# context-menu key, Shift+F10) and F1; they fail while the window does not
# show those menus or F1 does not reach the help.
POPUP1 = ["Encrypt All", "Decrypt All"]
POPUP2 = ["Encrypt", "Open", "Print", "Delete"]
POPUP3 = ["Decrypt", "Open", "Print", "Delete"]


def right_click(k, lst, name):
    k.click_item(k.plain if lst == "plain" else k.crypted, name, button=3)
    return k.popup()


def printed(j, k, w, data):
    """notepad /p with the file: its print box (a prefix has no printer) answered, notepad closed."""
    check(notepad_text(j, w).encode() == data, "notepad prints the file: %r" % notepad_text(j, w))
    pr = poll("the print box", lambda: next((t for t in j.spy.ask("top %d" % w["pid"])
                                               if t["visible"] and t["text"] == "Print"), None))
    buttons = [bare(c["text"]) for c in k.kids(pr) if c["class"].lower() == "button" and c["visible"]]
    k.press(pr, "Cancel" if "Cancel" in buttons else "OK")
    poll("the print box closed", lambda: not any(t["hwnd"] == pr["hwnd"] and t["visible"] for t in j.spy.ask("top")))
    if any(t["hwnd"] == w["hwnd"] and t["visible"] for t in j.spy.ask("top")):
        close_notepad(j, w)


def print_box(j, w):
    return next((t for t in j.spy.ask("top %d" % w["pid"]) if t["visible"] and t["text"] == "Print"), None)


def opened(j, w, data):
    """notepad showing the file, opened and not printed: no print box comes."""
    check(notepad_text(j, w).encode() == data, "notepad shows the file: %r" % notepad_text(j, w))
    # Printing shows its box with the window; none within this time is an open.
    end = time.time() + 1.5
    while time.time() < end:
        check(not print_box(j, w), "Open printed %s: notepad shows its print box" % w["text"])
        time.sleep(0.1)


def encrypt_each(k, names):
    """Each plain file in turn: clicked, the Encrypt button, the password."""
    for name in names:
        k.click_item(k.plain, name)
        k.click_tool("Encrypt_Button")
        k.password("Encryption procedure", PASSWORD, twice=True)
        poll("%s encrypted" % name, lambda: name in k.names(k.crypted))


# c: opened and printed in the associated application, encrypted again after.
def journey_c(j):
    note, memo, plain = b"A note for notepad.", b"Printed, then shut.", b"Opened as it is."
    folder = j.folder("c", {"note.txt": note, "memo.txt": memo, "plain.txt": plain})
    k = j.start(folder)
    encrypt_each(k, ("note.txt", "memo.txt"))
    # Open: the decrypted file in notepad; closed, it is encrypted again.
    k.popup_choose(right_click(k, "crypted", "note.txt"), POPUP3, "Open", "encrypted list > Open")
    k.password("Decryption procedure", PASSWORD, twice=False)
    w = notepad(j, "note.txt")
    j.x.shot("c-open")
    opened(j, w, note)
    check("note.txt.cry" not in j.on_disk(folder), "the .cry replaced by the open file")
    close_notepad(j, w)
    poll("note.txt encrypted again", lambda: sorted(j.on_disk(folder)) == ["memo.txt.cry", "note.txt.cry", "plain.txt"])
    encrypted(j, folder, "note.txt", PASSWORD, note)
    # Print: notepad's print dialog for the decrypted file, cancelled.
    k.popup_choose(right_click(k, "crypted", "memo.txt"), POPUP3, "Print", "encrypted list > Print")
    k.password("Decryption procedure", PASSWORD, twice=False)
    w = notepad(j, "memo.txt")
    j.x.shot("c-print")
    printed(j, k, w, memo)
    poll("memo.txt encrypted again", lambda: sorted(j.on_disk(folder)) == ["memo.txt.cry", "note.txt.cry", "plain.txt"])
    encrypted(j, folder, "memo.txt", PASSWORD, memo)
    # The plain list's Open and Print hand the file over as it is.
    k.popup_choose(right_click(k, "plain", "plain.txt"), POPUP2, "Open", "plain list > Open")
    w = notepad(j, "plain.txt")
    opened(j, w, plain)
    close_notepad(j, w)
    k.popup_choose(right_click(k, "plain", "plain.txt"), POPUP2, "Print", "plain list > Print")
    printed(j, k, notepad(j, "plain.txt"), plain)
    k.wait_idle()
    check(j.on_disk(folder)["plain.txt"] == plain, "the plain file untouched")
    k.exit()


NO_APPLICATION = "No application is associated with the type of the file %s ."


# firstopen: as a new user meets it, in a prefix made by the run command's
# own steps: an encrypted text file opens in the prefix's text editor, and
# one whose type has no application is named so and encrypted again.
def journey_firstopen(j):
    text, odd = b"A new user's first note.", b"No program opens this type."
    folder = j.folder("firstopen", {"first.txt": text, "data.zzq": odd})
    k = j.start(folder)
    encrypt_each(k, ("first.txt", "data.zzq"))
    k.popup_choose(right_click(k, "crypted", "first.txt"), POPUP3, "Open", "encrypted list > Open")
    k.password("Decryption procedure", PASSWORD, twice=False)
    w = notepad(j, "first.txt")
    j.x.shot("firstopen-txt")
    check(k.top("Keldara") is None, "no box beside the opened file")
    opened(j, w, text)
    close_notepad(j, w)
    poll("first.txt encrypted again", lambda: sorted(j.on_disk(folder)) == ["data.zzq.cry", "first.txt.cry"])
    encrypted(j, folder, "first.txt", PASSWORD, text)
    k.popup_choose(right_click(k, "crypted", "data.zzq"), POPUP3, "Open", "encrypted list > Open")
    k.password("Decryption procedure", PASSWORD, twice=False)
    box, msg = k.box()
    j.x.shot("firstopen-no-application")
    check(msg == NO_APPLICATION % (folder + "\\data.zzq"), "the message of a type without an application: %r" % msg)
    k.press(box, "OK")
    k.gone(box)
    k.wait_idle()
    check(sorted(j.on_disk(folder)) == ["data.zzq.cry", "first.txt.cry"], "on disk: %s" % sorted(j.on_disk(folder)))
    encrypted(j, folder, "data.zzq", PASSWORD, odd)
    k.exit()


def dir_entry(k, name):
    for item in k.spy.ask("lb %d" % k.dirbox["hwnd"])["items"]:
        if item["text"].strip() == name:
            return item
    raise Failure("no directory %r in the directory box" % name)


# d: a folder run over a folder with a sub-folder, both ways; a link to a
# folder outside the tree is not followed.
def journey_d(j):
    files = {"top.txt": content("top.txt"), "sub/inner.txt": content("inner.txt"),
             "sub/deep/deepest.txt": content("deepest.txt")}
    folder = j.folder("d", files)
    outside = {"outside.txt": content("outside.txt")}
    beyond = j.folder("d-beyond", outside)
    # Its name sorts first: the run meets it before the real sub-folder.
    os.symlink(os.path.join("..", "d-beyond"), os.path.join(j.unix(folder), "beyond"))
    k = j.start(folder)
    check(dir_entry(k, "beyond"), "the link shown as a folder")
    for item, command, caption, twice, want in (
            ("Encrypt All", "directory box > Encrypt All", "Encryption procedure", True,
             sorted(n + ".cry" for n in files)),
            ("Decrypt All", "directory box > Decrypt All", "Decryption procedure", False, sorted(files))):
        x, y = center(dir_entry(k, "d")["rect"])
        k.x.click(k.main, x, y, 3)
        k.popup_choose(k.popup(), POPUP1, item, command)
        q, text = k.box()
        check(text == "Recurse subdirectories?", "the folder run's question: %r" % text)
        k.press(q, "Yes")
        told = answer_run(k, caption, PASSWORD, twice, lambda: sorted(j.on_disk(folder)) == want)
        k.wait_idle()
        j.x.shot("d-" + item.split()[0].lower())
        check(told == ["The folder %s\\beyond is a link and was skipped." % folder],
              "%s named the link it skipped: %s" % (item, told))
        poll("the end of the run counts the link", lambda: k.status() == "Idle. 1 link was skipped.", 10)
        check(j.on_disk(beyond) == outside, "%s left the linked folder alone: %s" % (item, sorted(j.on_disk(beyond))))
    check(j.on_disk(folder) == files, "every file back byte for byte")
    k.exit()


def first_field(k, d):
    """The first password field of a password dialog."""
    edits = sorted((c for c in k.kids(d) if c["class"].lower() == "edit" and c["visible"]), key=lambda c: c["rect"][1])
    check(edits, "a password field in %r" % d["text"])
    return edits[0]


def typed_straight(k, caption, pwd, twice, before=None):
    """Waits for the next prompt, checks that it opened with the focus in its
    first field, and types the password straight away (Tab to the second
    field, Enter). before(dialog), when given, runs first."""
    d = k.wait_top(caption)
    if before:
        before(d)
    field = first_field(k, d)
    # Read from outside, the dialog may show a moment before it is active.
    focus = lambda: k.spy.ask("focus %d" % d["hwnd"]).get("focus")
    poll("%r opened with the focus in its first field %d (it is in %s)" % (caption, field["hwnd"], focus()),
         lambda: focus() == field["hwnd"], 2)
    shown = k.texts(d)
    # The hand leaves the mouse where it likes: what is typed must still
    # reach the dialog.
    k.x.xdo("mousemove", 1275, 1019)
    k.x.type_here(pwd)
    if twice:
        k.x.key_here("Tab")
        k.x.type_here(pwd)
    k.x.key_here("Return")
    # Closed, or back for the next file, or a box about what was typed.
    poll("%r took what was typed (Enter would close it, show the next file or a box)" % caption,
         lambda: k.top(caption) is None or k.texts(d) != shown or k.top("Keldara"), 10)


def folder_run_typed(j, k, folder, item, command, answer, caption, twice, want, before=None):
    """A folder run from the directory box's pop-up menu, its question answered
    by answer(box); every prompt typed into straight away."""
    x, y = center(dir_entry(k, folder.split("\\")[-1])["rect"])
    k.x.click(k.main, x, y, 3)
    k.popup_choose(k.popup(), POPUP1, item, command)
    q, text = k.box()
    check(text == "Recurse subdirectories?", "the folder run's question: %r" % text)
    answer(q)
    end, n = time.time() + 90, 0
    while sorted(j.on_disk(folder)) != want:
        check(time.time() < end, "%s: the run ended with %s on disk" % (item, sorted(j.on_disk(folder))))
        b = k.top("Keldara")
        check(b is None, "%s: a box during the run: %r" % (item, b and k.texts(b)))
        if k.top(caption):
            typed_straight(k, caption, PASSWORD, twice, before if n == 0 else None)
            n += 1
        else:
            time.sleep(0.1)
    k.wait_idle()
    return n


# typed: the password dialogs of folder runs take what is typed straight
# away, however the run was started: its question answered by mouse or by
# key, a check box clicked first, and for each later file.
def journey_typed(j):
    files = {"one.txt": content("one.txt"), "two.txt": content("two.txt"), "sub/three.txt": content("three.txt")}
    folder = j.folder("typed", files)
    k = j.start(folder)
    crypted = sorted(n + ".cry" for n in files)

    def by_mouse(q):
        k.press(q, "Yes")

    def by_key(q):
        k.x.key_here("y")

    def by_enter(q):
        k.x.key_here("Return")

    def tick_twice(d):
        # Ticked and unticked again: every file still asks.
        box = k.child(d, "Button", "One password for a file list")
        if box["enabled"]:
            for _ in range(2):
                k.x.click(d, *center(box["rect"]))

    for item, command, answer, caption, twice, want in (
            ("Encrypt All", "directory box > Encrypt All", by_mouse, "Encryption procedure", True, crypted),
            ("Decrypt All", "directory box > Decrypt All", by_key, "Decryption procedure", False, sorted(files)),
            ("Encrypt All", "directory box > Encrypt All", by_key, "Encryption procedure", True, crypted),
            ("Decrypt All", "directory box > Decrypt All", by_enter, "Decryption procedure", False, sorted(files)),
            ("Encrypt All", "directory box > Encrypt All", by_enter, "Encryption procedure", True, crypted),
            ("Decrypt All", "directory box > Decrypt All", by_mouse, "Decryption procedure", False, sorted(files))):
        before = tick_twice if item == "Encrypt All" and answer is by_key else None
        n = folder_run_typed(j, k, folder, item, command, answer, caption, twice, want, before)
        check(n == len(files), "%s: %d prompts typed into, one per file" % (item, n))
    for name, data in files.items():
        check(j.on_disk(folder)[name] == data, "%s back byte for byte" % name)
    k.exit()


def holds(disk, data):
    return [n for n, b in disk.items() if data in b]


# e: Delete from both lists, Yes and No; a file with a second name (a hard
# link made on the Unix side) loses only its name.
def journey_e(j):
    src = j.on_disk("C:\\journeys\\a")["report.txt.cry"]
    gone, keep, twin = content("gone.txt", 2000), content("keep.txt", 2000), content("twin.txt", 2000)
    folder = j.folder("e", {"gone.txt": gone, "keep.txt": keep, "old.txt.cry": src, "stays.txt.cry": src,
                            "twin.txt": twin})
    os.makedirs(os.path.join(j.unix(folder), "else"))
    os.link(os.path.join(j.unix(folder), "twin.txt"), os.path.join(j.unix(folder), "else", "twin2.txt"))
    k = j.start(folder)
    for lst, name, popup, command in (("plain", "keep.txt", POPUP2, "plain list > Delete"),
                                      ("crypted", "stays.txt", POPUP3, "encrypted list > Delete")):
        k.popup_choose(right_click(k, lst, name), popup, "Delete", command)
        d = k.wait_top("Please confirm this action")
        check(name in k.texts(d), "the confirmation names %s: %r" % (name, k.texts(d)))
        k.press(d, "Cancel")
        k.gone(d)
    check(sorted(j.on_disk(folder)) == ["else/twin2.txt", "gone.txt", "keep.txt", "old.txt.cry", "stays.txt.cry",
                                        "twin.txt"], "No leaves both")
    for lst, name in (("plain", "gone.txt"), ("crypted", "old.txt")):
        k.popup_choose(right_click(k, lst, name), POPUP2 if lst == "plain" else POPUP3, "Delete",
                       "plain list > Delete" if lst == "plain" else "encrypted list > Delete")
        d = k.wait_top("Please confirm this action")
        j.x.shot("e-confirm-" + lst)
        k.press(d, "Delete")
        k.gone(d)
        k.wait_idle()
    k.popup_choose(right_click(k, "plain", "twin.txt"), POPUP2, "Delete", "plain list > Delete")
    d = k.wait_top("Please confirm this action")
    k.press(d, "Delete")
    k.gone(d)
    box, text = k.box()
    j.x.shot("e-other-names")
    check(text == "The file %s\\twin.txt has other names. Only this name was deleted; its contents stay under the "
                  "other names." % folder, "the box of a file with other names: %r" % text)
    k.press(box, "OK")
    k.gone(box)
    k.wait_idle()
    disk = j.on_disk(folder)
    check(sorted(disk) == ["else/twin2.txt", "keep.txt", "stays.txt.cry"], "after Delete: %s" % sorted(disk))
    check(not holds(disk, gone[:64]), "no file holds the deleted file's bytes")
    check(disk["else/twin2.txt"] == twin, "the second name keeps its bytes")
    check(k.names(k.plain) == ["keep.txt"] and k.names(k.crypted) == ["stays.txt"], "the lists after Delete")
    k.exit()


# h: the context-menu key and Shift+F10 on a focused list; F1.
def journey_h(j):
    data = content("keyed.txt")
    folder = j.folder("h", {"keyed.txt": data})
    help_file(j)
    k = j.start(folder)
    k.click_item(k.plain, "keyed.txt")
    k.x.key(k.main, "shift+F10")
    use("list > Shift+F10")
    m = k.popup()
    j.x.shot("h-shift-f10")
    k.popup_choose(m, POPUP2, "Encrypt", "plain list > Encrypt")
    k.password("Encryption procedure", PASSWORD, twice=True)
    poll("keyed.txt encrypted", lambda: k.names(k.crypted) == ["keyed.txt"])
    k.click_item(k.crypted, "keyed.txt")
    k.x.key(k.main, "Menu")
    use("list > context-menu key")
    m = k.popup()
    j.x.shot("h-menu-key")
    k.popup_choose(m, POPUP3, "Decrypt", "encrypted list > Decrypt")
    k.password("Decryption procedure", PASSWORD, twice=False)
    poll("keyed.txt decrypted", lambda: k.names(k.plain) == ["keyed.txt"])
    check(j.on_disk(folder) == {"keyed.txt": data}, "keyed.txt back")
    k.x.key(k.main, "F1")
    use("main window > F1")
    w = notepad(j, "Keldara.hlp")
    close_notepad(j, w)
    k.exit()


# dblclick: a double-click on a file of either list encrypts or decrypts it.
def journey_dblclick(j):
    data = content("twice.txt", 2000)
    folder = j.folder("dblclick", {"twice.txt": data})
    k = j.start(folder)
    k.click_item(k.plain, "twice.txt", double=True)
    use("plain list > double-click")
    d = k.wait_top("Encryption procedure")
    j.x.shot("dblclick-prompt")
    check("twice.txt" in k.texts(d), "the prompt names twice.txt: %r" % k.texts(d))
    k.password("Encryption procedure", PASSWORD, twice=True)
    poll("twice.txt moved to the encrypted list",
         lambda: not k.names(k.plain) and k.names(k.crypted) == ["twice.txt"])
    check(sorted(j.on_disk(folder)) == ["twice.txt.cry"], "on disk: %s" % sorted(j.on_disk(folder)))
    encrypted(j, folder, "twice.txt", PASSWORD, data)
    k.click_item(k.crypted, "twice.txt", double=True)
    use("encrypted list > double-click")
    k.password("Decryption procedure", PASSWORD, twice=False)
    poll("twice.txt back in the plain list", lambda: k.names(k.plain) == ["twice.txt"] and not k.names(k.crypted))
    check(j.on_disk(folder) == {"twice.txt": data}, "twice.txt back byte for byte")
    k.exit()


def client_point(lst, dy=-12):
    """A point of a list's client area below its items: its lower edge less dy."""
    c = lst["client"]
    return (c[0] + c[2]) // 2, c[3] + dy


# drag: a file dragged to the other list is encrypted or decrypted; dropped
# on the list it came from, nothing happens.
def journey_drag(j):
    data = content("dragged.txt", 2000)
    folder = j.folder("drag", {"dragged.txt": data})
    k = j.start(folder)

    def nothing(lst, name, disk):
        j.x.drag(k.main, center(k.item(lst, name)["rect"]), client_point(lst))
        # Nothing to wait for: a prompt would show within this time.
        time.sleep(1.5)
        check(k.idle(), "a drop on its own list asks nothing: %s" % [w["text"] for w in k.tops()])
        check(j.on_disk(folder) == disk, "a drop on its own list leaves the files: %s" % sorted(j.on_disk(folder)))

    nothing(k.plain, "dragged.txt", {"dragged.txt": data})
    j.x.drag(k.main, center(k.item(k.plain, "dragged.txt")["rect"]), client_point(k.crypted))
    use("plain list > drag to the encrypted list")
    k.password("Encryption procedure", PASSWORD, twice=True)
    poll("dragged.txt moved to the encrypted list",
         lambda: not k.names(k.plain) and k.names(k.crypted) == ["dragged.txt"])
    j.x.shot("drag-encrypted")
    check(sorted(j.on_disk(folder)) == ["dragged.txt.cry"], "on disk: %s" % sorted(j.on_disk(folder)))
    encrypted(j, folder, "dragged.txt", PASSWORD, data)
    nothing(k.crypted, "dragged.txt", j.on_disk(folder))
    j.x.drag(k.main, center(k.item(k.crypted, "dragged.txt")["rect"]), client_point(k.plain))
    use("encrypted list > drag to the plain list")
    k.password("Decryption procedure", PASSWORD, twice=False)
    poll("dragged.txt back in the plain list", lambda: k.names(k.plain) == ["dragged.txt"] and not k.names(k.crypted))
    check(j.on_disk(folder) == {"dragged.txt": data}, "dragged.txt back byte for byte")
    k.exit()


# sort: a click on a column header sorts that list by the column; every
# accepted click flips the one direction that both lists share.
def journey_sort(j):
    sizes = {"a.txt": 200, "b.txt": 300, "c.txt": 100, "x.cry": 50, "y.cry": 500, "z.cry": 5}
    folder = j.folder("sort", {n: content(n, size) for n, size in sizes.items()})
    k = j.start(folder)
    order = lambda lst: [i["texts"][0] for i in k.items(lst)]

    last = [0.0]

    def header_click(lst, column, command):
        # Two clicks on one header within the double-click time are a
        # double-click to it, not two column clicks.
        time.sleep(max(0.0, last[0] + 0.8 - time.time()))
        hd = k.child(lst, "SysHeader32")
        k.x.click(k.main, *center(k.spy.ask("hd %d" % hd["hwnd"])["items"][column]["rect"]))
        last[0] = time.time()
        use(command)

    check(order(k.plain) == ["a.txt", "b.txt", "c.txt"] and order(k.crypted) == ["x", "y", "z"],
          "by name at start: %s %s" % (order(k.plain), order(k.crypted)))
    check([i["texts"][1] for i in k.items(k.plain)] == ["200", "300", "100"], "the sizes shown")
    for lst, column, want, command in (
            (k.plain, 1, ["b.txt", "a.txt", "c.txt"], "plain list > column click"),   # the first click: descending
            (k.plain, 1, ["c.txt", "a.txt", "b.txt"], "plain list > column click"),   # again: ascending
            (k.plain, 0, ["c.txt", "b.txt", "a.txt"], "plain list > column click"),   # a new column keeps the flip
            (k.crypted, 1, ["z", "x", "y"], "encrypted list > column click")):
        header_click(lst, column, command)
        poll("sorted %s" % want, lambda: order(lst) == want, 5)
        j.x.shot("sort-%s" % "-".join(want))
    # The plain list's clicks left the encrypted list as it was until its own.
    check(order(k.plain) == ["c.txt", "b.txt", "a.txt"], "the plain list after the other's click: %s" % order(k.plain))
    k.exit()


# prefhelp: F1 in the preferences reaches the help as Contents does; the
# dialog still works after.
def journey_prefhelp(j):
    text = help_file(j)
    folder = j.folder("prefhelp", {})
    k = j.start(folder)
    p = options(k)
    k.x.key(p, "F1")
    use("Preferences > F1")
    w = notepad(j, "Keldara.hlp")
    j.x.shot("prefhelp")
    check(notepad_text(j, w).encode() in (text, text.rstrip(b"\r\n")), "the help file shown: %r" % notepad_text(j, w))
    close_notepad(j, w)
    check(k.top("Preferences"), "the preferences still open after the help")
    set_check(k, p, SHOWCRY, True)
    k.press(p, "Cancel")
    k.gone(p)
    k.wait_idle()
    p = options(k)
    check(k.child(p, "Button", SHOWCRY).get("check") != 1, "Cancel kept nothing")
    k.press(p, "Cancel")
    k.gone(p)
    k.exit()


def shown_dir(k):
    """The folder the directory box shows: its entries down to the current one."""
    lb = k.spy.ask("lb %d" % k.dirbox["hwnd"])
    parts = [i["text"].strip() for i in lb["items"][:lb["current"] + 1]]
    return parts[0] + "\\".join(parts[1:])  # the root entry ends in a backslash


def lists_follow(j, k, win):
    """The directory box shows win, and both lists hold its files."""
    poll("the directory box at %s" % win, lambda: shown_dir(k).lower() == win.lower(), 10)
    top = j.unix_any(win)
    files = [n for n in os.listdir(top) if os.path.isfile(os.path.join(top, n))]
    plain = sorted(n for n in files if not n.lower().endswith(".cry"))
    crypted = sorted(n[:-4] for n in files if n.lower().endswith(".cry"))
    poll("the lists of %s: %s %s" % (win, plain, crypted),
         lambda: k.names(k.plain) == plain and k.names(k.crypted) == crypted, 10)


def pick_drive(k, owner, combo, letter):
    """Opens the drive box with the mouse and clicks the drive's entry."""
    k.x.click(owner, *center(combo["rect"]))
    drop = poll("the drive list dropped", lambda: next((w for w in k.tops() if w["class"] == "ComboLBox"), None), 5)
    entry = next((i for i in k.spy.ask("lb %d" % drop["hwnd"])["items"] if i["text"].startswith(letter)), None)
    check(entry, "%s in the drive list" % letter)
    k.x.click(owner, *center(entry["rect"]))


# drive: another drive picked in the drive box with the mouse and with keys;
# a drive that is not ready brings the drive picker, which closes on a ready one.
def journey_drive(j):
    folder = j.folder("drive", {"here.txt": b"here"})
    k = j.start(folder)
    combo = k.child(k.main, "ComboBox")
    drives = k.spy.ask("cb %d" % combo["hwnd"])["items"]
    check([d[:2] for d in drives] == ["C:", "X:", "Y:", "Z:"], "the drives in capitals: %s" % drives)
    pick_drive(k, k.main, combo, "Y:")
    use("drive box > mouse")
    lists_follow(j, k, "Y:\\")
    j.x.shot("drive-y")
    check(bare(k.spy.ask("win %d" % combo["hwnd"])["text"]).startswith("Y:"), "the drive box shows Y:")
    # The drive box keeps the focus: Home picks the first drive.
    k.x.key(k.main, "Home")
    use("drive box > keys")
    poll("C: in the drive box", lambda: k.spy.ask("win %d" % combo["hwnd"])["text"].startswith("C:"), 5)
    lists_follow(j, k, shown_dir(k))
    check(shown_dir(k).upper().startswith("C:\\"), "the directory box on C: %r" % shown_dir(k))
    # X: is mapped to a folder that is not there.
    k.x.key(k.main, "Down")
    picker = k.wait_top("Error!")
    j.x.shot("drive-picker")
    text = k.texts(picker)
    check("Device is not ready." in text and "Please specify another" in text, "the picker's text: %r" % text)
    pcombo = k.child(picker, "ComboBox")
    check(k.spy.ask("cb %d" % pcombo["hwnd"])["current"] == 0, "the picker opens on its first drive")
    pick_drive(k, picker, pcombo, "X:")
    poll("X: in the picker", lambda: k.spy.ask("win %d" % pcombo["hwnd"])["text"].startswith("X:"), 5)
    k.press(picker, "Ok")
    # Nothing to wait for: the picker would close within this time.
    time.sleep(1)
    check(k.top("Error!"), "Ok on a drive that is not ready keeps the picker")
    pick_drive(k, picker, pcombo, "Y:")
    poll("Y: in the picker", lambda: k.spy.ask("win %d" % pcombo["hwnd"])["text"].startswith("Y:"), 5)
    k.press(picker, "Ok")
    use("drive picker > Ok")
    k.gone(picker)
    lists_follow(j, k, "Y:\\")
    check(k.spy.ask("win %d" % combo["hwnd"])["text"].startswith("Y:"), "the drive box shows Y:")
    k.wait_idle()
    k.exit()


# splitter: dragged to the right, the directory box and the drive box widen
# and the lists narrow by as much; no height changes.
def journey_splitter(j):
    folder = j.folder("splitter", {"wide.txt": b"wide"})
    k = j.start(folder)
    combo = k.child(k.main, "ComboBox")
    parts = [k.dirbox, combo, k.plain, k.crypted]
    rect = lambda w: k.spy.ask("win %d" % w["hwnd"])["rect"]
    before = [rect(w) for w in parts]
    bar = k.child(k.main, "KelSplitter")
    x, y = center(bar["rect"])
    j.x.drag(k.main, (x, y), (x + 80, y))
    use("splitter")
    width = lambda r: r[2] - r[0]
    poll("the directory box 80 wider", lambda: width(rect(k.dirbox)) == width(before[0]) + 80, 5)
    j.x.shot("splitter")
    after = [rect(w) for w in parts]
    for name, b, a, grow in zip(("directory box", "drive box", "plain list", "encrypted list"), before, after,
                                (80, 80, -80, -80)):
        check(width(a) == width(b) + grow and a[3] - a[1] == b[3] - b[1], "%s: %s, then %s" % (name, b, a))
    check(k.names(k.plain) == ["wide.txt"], "the plain list after the move")
    k.exit()


# names: a file whose name has accented letters and a blank, made from Unix
# in UTF-8 in a folder with an accented name: listed with its size and type,
# encrypted and decrypted by real input, its bytes checked from Unix.
def journey_names(j):
    name = "Gr\u00f6\u00dfe \u00dcbung.txt"
    data = content("names", 4321)
    folder = j.folder("\u00dcbungen", {"plain.txt": content("plain.txt", 10)})
    unix = j.unix(folder).encode("utf-8")
    with open(os.path.join(unix, name.encode("utf-8")), "wb") as f:
        f.write(data)
    k = j.start(folder)
    # winspy gives the program's ANSI bytes as Latin-1, which spells these.
    row = k.item(k.plain, name)["texts"]
    check(row[1] == str(len(data)), "the size shown for %r: %r" % (name, row))
    check(row[4] and row[4] == k.item(k.plain, "plain.txt")["texts"][4], "the type of a text file: %r" % row)
    j.x.shot("names-listed")

    k.select(k.plain, name)
    k.click_tool("Encrypt_Button")
    d = k.wait_top("Encryption procedure")
    check(name in k.texts(d), "the prompt names the file: %r" % k.texts(d))
    k.password("Encryption procedure", PASSWORD, twice=True)
    poll("%r moved to the encrypted list" % name, lambda: k.names(k.crypted) == [name] and name not in k.names(k.plain))
    k.wait_idle()
    cry = (name + ".cry").encode("utf-8")
    check(sorted(os.listdir(unix)) == sorted([b"plain.txt", cry]), "on disk: %s" % sorted(os.listdir(unix)))
    check(j.read_cry(os.path.join(unix, cry), PASSWORD) == data, "the .cry holds the file")

    k.click_item(k.crypted, name)
    poll("the decrypt button enabled", lambda: k.tool("Decrypt_Button")["enabled"], 5)
    k.click_tool("Decrypt_Button")
    k.password("Decryption procedure", PASSWORD, twice=False)
    poll("%r back in the plain list" % name, lambda: name in k.names(k.plain) and not k.names(k.crypted))
    k.wait_idle()
    plain = name.encode("utf-8")
    check(sorted(os.listdir(unix)) == sorted([b"plain.txt", plain]), "on disk: %s" % sorted(os.listdir(unix)))
    with open(os.path.join(unix, plain), "rb") as f:
        check(f.read() == data, "%r back byte for byte" % name)
    k.exit()


SETTINGS_OPTIONS = "Software\\Classes\\crypt file\\Settings\\Options"
METHOD_NUMBERS = {"IDEA": 1, "DES": 3, "3xDES": 4}


def close_box(k):
    """Clicks the main window's close box, at the right end of its caption."""
    w = k.spy.ask("win %d" % k.main["hwnd"])
    frame = w["client"][0] - w["rect"][0]
    k.x.click(k.main, w["client"][2] - 9, w["rect"][1] + frame + 9)
    use("main window > close box")
    try:
        k.proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        raise Failure("Keldara did not end after a click on its close box")


def stored_method(j, root):
    """The "Method" value under root's settings (None when there is none)."""
    key = "%s\\%s" % (root, SETTINGS_OPTIONS)
    return j.prefix.export([key]).get(key.lower(), {}).get("method")


def method_kept(j, folder, close):
    """A method button clicked, the program closed and started again: the
    button is still down. The method chosen."""
    k = j.start(folder)
    caption = "3xDES" if k.method_down() == ["IDEA"] else "IDEA"
    k.x.click(k.main, *center(k.methods[caption]["rect"]))
    use({"IDEA": "IDEA_Button", "3xDES": "TDES_Button"}[caption])
    poll("%s down" % caption, lambda: k.method_down() == [caption], 5)
    close(k)
    k = j.start(folder)
    check(k.method_down() == [caption], "the method over the restart: %s, expected %s" % (k.method_down(), caption))
    k.exit()
    return caption


# settings: a method chosen by its button is kept over a restart in the
# user's own keys, installed for the current user and then for all users,
# where the machine's keys stay as they were installed.
def journey_settings(j):
    global INSTDIR
    folder = j.folder("settings", {"kept.txt": b"kept"})
    caption = method_kept(j, folder, close_box)
    check(stored_method(j, "HKEY_CURRENT_USER") == ("dword", METHOD_NUMBERS[caption]),
          "the method in the user's keys: %s" % (stored_method(j, "HKEY_CURRENT_USER"),))
    check(stored_method(j, "HKEY_LOCAL_MACHINE") is None, "no machine's keys for the current user")

    user = Installation(j.prefix, False)
    uninstall = user.export().get(("HKEY_CURRENT_USER\\" + UNINSTALL).lower(), {}).get("uninstallstring")
    check(uninstall, "the current user's uninstall command")
    # The help file the help journeys put there is not the uninstaller's.
    hlp = j.unix(INSTDIR + "\\Keldara.hlp")
    if os.path.exists(hlp):
        os.remove(hlp)
    user.uninstall(uninstall[1])
    j.prefix.run([j.setup, "/S", "/ALLUSERS"], "setup /S /ALLUSERS")
    INSTDIR = Installation(j.prefix, True).instdir
    machine = Installation(j.prefix, True).settings("HKEY_LOCAL_MACHINE")
    caption = method_kept(j, folder, Keldara.exit)
    check(stored_method(j, "HKEY_CURRENT_USER") == ("dword", METHOD_NUMBERS[caption]),
          "all users: the method in the user's keys: %s" % (stored_method(j, "HKEY_CURRENT_USER"),))
    check(Installation(j.prefix, True).settings("HKEY_LOCAL_MACHINE") == machine,
          "all users: the machine's keys as installed")


# Journey i's minute is waited out while the journeys between its two halves run.
# ---------------------------------------------------------------- crashes

BIG = os.urandom(1 << 20) * 96  # long enough to be killed in the middle of


def keldara_pids(k):
    """The Unix process of this run of Keldara: the one that wine started,
    or its descendant that runs Keldara.exe."""
    parents = {}
    for p in os.listdir("/proc"):
        if p.isdigit():
            try:
                with open("/proc/%s/stat" % p) as f:
                    parents[int(p)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                pass
    mine, grew = {k.proc.pid}, True
    while grew:
        more = {p for p, parent in parents.items() if parent in mine} - mine
        grew = bool(more)
        mine |= more
    pids = []
    for p in mine:
        try:
            with open("/proc/%d/cmdline" % p, "rb") as f:
                if b"Keldara.exe" in f.read():
                    pids.append(p)
        except OSError:
            pass
    check(pids, "Keldara's process is running")
    return pids


def kill_keldara(j, k, pids=None):
    """kill -9 of the running Keldara's own process, as a crash ends it."""
    for pid in pids or keldara_pids(k):
        os.kill(pid, signal.SIGKILL)
    try:
        k.proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        k.proc.kill()
        k.proc.wait()
    poll("Keldara's window gone", lambda: not any(w["hwnd"] == k.main["hwnd"] for w in j.spy.ask("top")), 30)
    j.app = None


def kill_when(j, k, path, ready, done, timeout=120):
    """Kills Keldara as soon as ready(size of path) holds; True when it
    held, False when done() came first (the work got past that point)."""
    pids = keldara_pids(k)
    end = time.time() + timeout
    while time.time() < end:
        try:
            if ready(os.stat(path).st_size):
                kill_keldara(j, k, pids)
                return True
        except FileNotFoundError:
            if done():
                break
    kill_keldara(j, k, pids)
    return False


def restart_after_crash(j, folder):
    """Keldara started again on the folder: the one box that tells what was
    cleaned, then the tip. The box's text."""
    k = Keldara(j, folder)
    j.app = k
    b, text = k.box(timeout=120)
    j.x.shot("crash-told")
    k.press(b, "OK")
    k.gone(b)
    k.close_tip()
    k.wait_idle()
    return k, text


def no_plain_left(j, folder, plain, what):
    sample = plain[(1 << 20) + 4096:(1 << 20) + 4160]
    where = holds(j.on_disk(folder), sample)
    check(not where, "%s: no byte of the plain file left, found in %s" % (what, where))


def encrypt_big(j, k, name="big.bin"):
    k.click_item(k.plain, name)
    poll("the encrypt button enabled", lambda: k.tool("Encrypt_Button")["enabled"], 5)
    k.click_tool("Encrypt_Button")
    k.password("Encryption procedure", PASSWORD, twice=True)


def decrypt_big(j, k, name="big.bin"):
    k.click_item(k.crypted, name)
    poll("the decrypt button enabled", lambda: k.tool("Decrypt_Button")["enabled"], 5)
    k.click_tool("Decrypt_Button")
    k.password("Decryption procedure", PASSWORD, twice=False)


# crash_decrypt: Keldara killed in the middle of a decryption; the next
# start wipes the partial plain output and says so.
def journey_crash_decrypt(j):
    folder = j.folder("crash-dec", {"big.bin": BIG})
    k = j.start(folder)
    encrypt_big(j, k)
    # Read from the disk: the window answers no question while it wipes.
    poll("big.bin encrypted", lambda: sorted(os.listdir(j.unix(folder))) == ["big.bin.cry"], 120)
    k.wait_idle(120)
    before = j.on_disk(folder)
    check(sorted(before) == ["big.bin.cry"], "only the .cry before the decryption: %s" % sorted(before))
    part = os.path.join(j.unix(folder), "big.bin.~kd0.tmp")
    decrypt_big(j, k)
    plain = os.path.join(j.unix(folder), "big.bin")
    check(kill_when(j, k, part, lambda size: size >= 16 << 20, lambda: os.path.exists(plain)),
          "killed in the middle of the decryption")
    left = j.on_disk(folder)
    check(BIG.startswith(left.get("big.bin.~kd0.tmp", b"-")[:1 << 20]),
          "the kill left plain text beside the .cry: %s" % sorted(left))
    k, text = restart_after_crash(j, folder)
    want = "%s\\big.bin.~kd0.tmp (part of the decrypted file %s\\big.bin) was wiped." % (folder, folder)
    check(text.startswith("Keldara was ended before its work was finished.") and want in text,
          "the box of the next start: %r" % text)
    check(j.on_disk(folder) == before, "nothing but the .cry afterwards: %s" % sorted(j.on_disk(folder)))
    no_plain_left(j, folder, BIG, "after the decryption's crash")
    check(k.names(k.crypted) == ["big.bin"] and not k.names(k.plain), "the lists after the restart")
    k.exit()


# crash_wipe: Keldara killed while it wipes the plain file it has just
# encrypted; the next start wipes what is left under the throw-away name.
def journey_crash_wipe(j):
    for attempt in range(3):
        folder = j.folder("crash-wipe", {"big.bin": BIG})
        k = j.start(folder)
        encrypt_big(j, k)
        unix = j.unix(folder)
        rest = os.path.join(unix, "~")
        wiped = lambda: not any(os.path.exists(os.path.join(unix, n)) for n in ("big.bin", "~~~~~~~~.~~~", "~"))
        if kill_when(j, k, rest, lambda size: size > 0, wiped, 60):
            left = j.on_disk(folder)
            if "~" in left:
                break
        log("attempt %d: the kill came after the wipe" % attempt)
    else:
        raise Failure("never killed while the wipe was under way")
    check(holds(left, BIG[(1 << 20) + 4096:(1 << 20) + 4160]) and sorted(left) == ["big.bin.cry", "~"],
          "the kill left the rest of the plain file under ~: %s" % sorted(left))
    k, text = restart_after_crash(j, folder)
    want = "%s\\~ (the rest of %s\\big.bin, which was being wiped) was wiped." % (folder, folder)
    check(want in text, "the box of the next start: %r" % text)
    disk = j.on_disk(folder)
    check(sorted(disk) == ["big.bin.cry"] and disk["big.bin.cry"] == left["big.bin.cry"],
          "only the .cry afterwards, unchanged: %s" % sorted(disk))
    no_plain_left(j, folder, BIG, "after the wipe's crash")
    encrypted(j, folder, "big.bin", PASSWORD, BIG)
    k.exit()


# crash_encrypt: Keldara killed in the middle of an encryption; the next
# start deletes the partial ".cry" and the plain file stays as it was.
def journey_crash_encrypt(j):
    folder = j.folder("crash-enc", {"big.bin": BIG})
    k = j.start(folder)
    encrypt_big(j, k)
    part = os.path.join(j.unix(folder), "big.bin.cry.~kd0.tmp")
    cry = os.path.join(j.unix(folder), "big.bin.cry")
    check(kill_when(j, k, part, lambda size: size >= 16 << 20, lambda: os.path.exists(cry)),
          "killed in the middle of the encryption")
    check(sorted(j.on_disk(folder)) == ["big.bin", "big.bin.cry.~kd0.tmp"],
          "the kill left a partial .cry: %s" % sorted(j.on_disk(folder)))
    k, text = restart_after_crash(j, folder)
    want = "%s\\big.bin.cry.~kd0.tmp (part of the encrypted file %s\\big.bin.cry) was deleted." % (folder, folder)
    check(want in text, "the box of the next start: %r" % text)
    check(j.on_disk(folder) == {"big.bin": BIG}, "the plain file alone, as it was: %s" % sorted(j.on_disk(folder)))
    check(k.names(k.plain) == ["big.bin"] and not k.names(k.crypted), "the lists after the restart")
    k.exit()


# profile: Encrypt All over the user's profile, which holds the installed
# program's folder and the password database: both are skipped and
# reported, and stay as they were. The profile is put back afterwards.
def journey_profile(j):
    user = j.prefix.user
    profile = "C:\\users\\" + user
    top = j.unix(profile)
    database = j.unix(profile + "\\AppData\\Roaming\\Keldara\\xwords.001")
    os.makedirs(os.path.dirname(database), exist_ok=True)
    if not os.path.exists(database):
        with open(database, "wb") as f:
            f.write(b"PT98" + os.urandom(200))
    keep = tempfile.mkdtemp(dir=j.tmp)
    # Keldara's own folder is not the run's to change, and holds the records
    # of the Keldaras running meanwhile: it is neither kept nor put back.
    data = os.path.join(top, "AppData", "Local", "Keldara")
    shutil.copytree(top, os.path.join(keep, "profile"), symlinks=True,
                    ignore=lambda d, names: names if os.path.abspath(d) == os.path.abspath(data) else [])
    own = {}
    for p in [database] + [os.path.join(j.unix(INSTDIR), n) for n in ("Keldara.exe", "Ornaby.exe", "Uninstall.exe")]:
        with open(p, "rb") as f:
            own[p] = f.read()
    try:
        k = j.start(profile)
        x, y = center(dir_entry(k, user)["rect"])
        k.x.click(k.main, x, y, 3)
        k.popup_choose(k.popup(), POPUP1, "Encrypt All", "directory box > Encrypt All")
        q, text = k.box()
        check(text == "Recurse subdirectories?", "the folder run's question: %r" % text)
        k.press(q, "Yes")
        told = []
        end = time.time() + 300
        while not (k.idle() and not k.tool("StopProcess_Button")["enabled"]):
            check(time.time() < end, "the profile run ended (boxes: %s)" % told)
            if k.top("Encryption procedure"):
                k.password("Encryption procedure", PASSWORD, twice=True)
                continue
            b = next((w for w in k.tops() if w["text"] == "Keldara" and w["hwnd"] != k.main["hwnd"]), None)
            if b:
                told.append(k.texts(b))
                k.press(b, "OK")
                k.gone(b)
                continue
            time.sleep(0.1)
        j.x.shot("profile-run")
        log("the run told: %s" % told)
        for p, data in own.items():
            check(os.path.exists(p) and open(p, "rb").read() == data, "%s stays as it was" % p)
            check(not os.path.exists(p + ".cry"), "%s not encrypted" % p)
        for folder in (INSTDIR, profile + "\\AppData\\Local\\Keldara"):
            want = "The folder %s is Keldara's own and was skipped." % folder
            check(want in told, "the run reported %s: %s" % (folder, told))
        want = "The file %s\\AppData\\Roaming\\Keldara\\xwords.001 is Keldara's password database and was skipped." % profile
        check(want in told, "the run reported the database: %s" % told)
        check(k.status().endswith(" 3 items of Keldara's own were skipped."), "the end of the run: %r" % k.status())
        k.exit()
    finally:
        j.stop_app()
        put_back(os.path.join(keep, "profile"), top, data)
        shutil.rmtree(keep, ignore_errors=True)


MASTER_PASS_KEY = "HKCU\\Software\\Classes\\crypt file\\Settings\\MasterPass"


# db_spelling: the settings give the database's path with a trailing space,
# which the system drops: Encrypt All over its folder skips it all the same
# and leaves it as it was, and encrypts the folder's other file.
def journey_db_spelling(j):
    key = MASTER_PASS_KEY.replace("HKCU", "HKEY_CURRENT_USER").lower()
    before = j.prefix.export([MASTER_PASS_KEY.replace("HKCU", "HKEY_CURRENT_USER")]).get(key, {}).get("dir")
    database = b"PT98" + os.urandom(200)
    files = {"xwords.001": database, "letter.txt": content("letter.txt")}
    folder = j.folder("db_spelling", files)
    spelled = folder + "\\xwords.001 "
    j.prefix.run(["reg", "add", MASTER_PASS_KEY, "/v", "Dir", "/t", "REG_SZ", "/d", spelled, "/f"],
                 "the database path with a trailing space")
    try:
        got = j.prefix.export([MASTER_PASS_KEY.replace("HKCU", "HKEY_CURRENT_USER")]).get(key, {}).get("dir")
        check(got == ("sz", spelled), "the setting as written: %r" % (got,))
        k = j.start(folder)
        x, y = center(dir_entry(k, "db_spelling")["rect"])
        k.x.click(k.main, x, y, 3)
        k.popup_choose(k.popup(), POPUP1, "Encrypt All", "directory box > Encrypt All")
        q, text = k.box()
        check(text == "Recurse subdirectories?", "the folder run's question: %r" % text)
        k.press(q, "Yes")
        told = answer_run(k, "Encryption procedure", PASSWORD, True,
                          lambda: "letter.txt.cry" in j.on_disk(folder))
        k.wait_idle()
        j.x.shot("db_spelling-run")
        want = "The file %s\\xwords.001 is Keldara's password database and was skipped." % folder
        check(told == [want], "the run named the database it skipped: %s" % told)
        disk = j.on_disk(folder)
        check(disk.get("xwords.001") == database, "the database stays as it was")
        check(sorted(disk) == ["letter.txt.cry", "xwords.001"], "the folder after the run: %s" % sorted(disk))
        check(j.read_cry(j.unix(folder + "\\letter.txt.cry"), PASSWORD) == files["letter.txt"],
              "the folder's other file encrypted")
        k.exit()
    finally:
        j.stop_app()
        if before:
            j.prefix.run(["reg", "add", MASTER_PASS_KEY, "/v", "Dir", "/t",
                          "REG_EXPAND_SZ" if before[0] == "expand" else "REG_SZ", "/d", before[1], "/f"],
                         "the database path put back")


def put_back(kept, top, leave):
    """The tree at top made what kept holds again, leave (a folder) aside."""
    for d, dirs, files in os.walk(top):
        if os.path.abspath(d) == os.path.abspath(leave):
            dirs[:] = []
            continue
        for n in files:
            p = os.path.join(d, n)
            if not os.path.lexists(os.path.join(kept, os.path.relpath(p, top))):
                os.remove(p)
    for d, dirs, files in os.walk(kept):
        here = os.path.join(top, os.path.relpath(d, kept))
        os.makedirs(here, exist_ok=True)
        for n in files:
            src, dst = os.path.join(d, n), os.path.join(here, n)
            if os.path.islink(src):
                continue  # links were never followed nor changed
            with open(src, "rb") as f:
                want = f.read()
            if not os.path.isfile(dst) or open(dst, "rb").read() != want:
                shutil.copy2(src, dst)



# cmdline: several files handed over on the command line, as the shell's
# Send To hands them: the first prompt offers "One password for a file
# list"; ticked by the mouse, it serves the second file as well, and the
# program ends by itself.
def journey_cmdline(j):
    data = {"first.txt": content("first.txt"), "second.txt": content("second.txt")}
    folder = j.folder("cmdline", data)
    j.stop_app()
    k = Keldara(j, folder, [folder + "\\first.txt", folder + "\\second.txt"])
    j.app = k
    d = k.wait_top("Encryption procedure")
    box = k.child(d, "Button", "One password for a file list")
    check(k.spy.ask("win %d" % box["hwnd"]).get("enabled"), "the prompt offers one password for the file list")
    k.x.click(d, *center(box["rect"]))
    poll("one password for the file list ticked", lambda: k.spy.ask("win %d" % box["hwnd"]).get("check") == 1, 5)
    use("command line > One password for a file list")
    # The click gave the focus back to the password field.
    k.password("Encryption procedure", PASSWORD, twice=True)
    try:
        k.proc.wait(timeout=60)
    except subprocess.TimeoutExpired:
        raise Failure("Keldara did not end after its command line (a second prompt?): %s" %
                      [w["text"] for w in k.tops()])
    j.app = None
    disk = j.on_disk(folder)
    check(sorted(disk) == ["first.txt.cry", "second.txt.cry"], "on disk after the command line: %s" % sorted(disk))
    for name, plain in data.items():
        encrypted(j, folder, name, PASSWORD, plain)


# ---------------------------------------------------------------- races

CHANGED_TEXT = ("The file %s was changed while it was encrypted, and was left as it is. Its encrypted file holds "
                "the version read before the change.")


def saver(j):
    """The helper that saves as a Windows program does (beside winspy)."""
    return "Z:" + os.path.join(os.path.dirname(os.path.abspath(j.a.winspy)), "saver.exe").replace("/", "\\")


def shown_box(k):
    """A message box of this Keldara, if one is shown."""
    return next((w for w in k.tops() if w["text"] == "Keldara" and w["hwnd"] != k.main["hwnd"]), None)


def growing(path, size):
    def probe():
        try:
            return os.stat(path).st_size >= size
        except FileNotFoundError:
            return False
    return probe


# save_by_rename: while Keldara encrypts doc.bin, another program saves a
# new version by moving doc.bin.new over it, tried every millisecond from
# the middle of the read on. Windows refuses to replace a file that is open,
# so the save gets through only once Keldara has let go of the file: before
# the wipe (the plain file is then left as it is, and a box says so) or
# after it. Either way the new version survives and the .cry holds the one
# read.
def journey_save_by_rename(j):
    folder = j.folder("save-by-rename", {"doc.bin": BIG})
    unix = j.unix(folder)
    k = j.start(folder)
    encrypt_big(j, k, "doc.bin")
    poll("the .cry under way", growing(os.path.join(unix, "doc.bin.cry.~kd0.tmp"), 16 << 20), 120, 0.05)
    new = content("doc.bin, the new version", 5000)
    with open(os.path.join(unix, "doc.bin.new"), "wb") as f:
        f.write(new)
    r = subprocess.run(["wine", saver(j), folder + "\\doc.bin.new", folder + "\\doc.bin", "180000"], env=j.env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=240)
    said = r.stdout.decode(errors="replace").strip()
    log("the save: %s" % said)
    check(r.returncode == 0, "the other program's save got through in the end: %s" % said)
    check("first refusal 5" in said, "the save was refused (access denied) while Keldara read: %s" % said)
    poll("Keldara idle or a box", lambda: k.idle() or shown_box(k), 120)
    b = shown_box(k)
    if b:
        text = k.texts(b)
        j.x.shot("save-by-rename-box")
        check(text == CHANGED_TEXT % (folder + "\\doc.bin"), "the box: %r" % text)
        k.press(b, "OK")
        k.gone(b)
        k.wait_idle()
        check(k.names(k.plain) == ["doc.bin"], "the plain list still shows doc.bin: %s" % k.names(k.plain))
    else:
        log("no box: the save came after the wipe, or the new version was lost")
    disk = j.on_disk(folder)
    check(sorted(disk) == ["doc.bin", "doc.bin.cry"], "on disk: %s" % sorted(disk))
    check(disk["doc.bin"] == new, "doc.bin holds the new version, untouched")
    encrypted(j, folder, "doc.bin", PASSWORD, BIG)
    k.exit()


# appears_during_decrypt: big.bin made by another program while big.bin.cry
# is decrypted (no big.bin was there, so nothing was asked before): the
# question comes when the decryption ends; Cancel leaves the new file and
# the .cry, and wipes the decrypted output.
def journey_appears_during_decrypt(j):
    folder = j.folder("appears-dec", {"big.bin": BIG})
    unix = j.unix(folder)
    k = j.start(folder)
    encrypt_big(j, k)
    poll("big.bin encrypted", lambda: sorted(os.listdir(unix)) == ["big.bin.cry"], 120)
    k.wait_idle(120)
    cry = j.on_disk(folder)["big.bin.cry"]
    decrypt_big(j, k)
    poll("the decryption under way", growing(os.path.join(unix, "big.bin.~kd0.tmp"), 16 << 20), 120, 0.05)
    theirs = content("big.bin, another program's", 4000)
    with open(os.path.join(unix, "big.bin"), "wb") as f:
        f.write(theirs)
    box, text = k.box(timeout=120)
    j.x.shot("appears-during-decrypt-question")
    want = "File %s\\big.bin already exist in the list of non encrypted files. Overwrite?" % folder
    check(text == want, "the overwrite question at the end: %r" % text)
    k.press(box, "Cancel")
    k.gone(box)
    k.wait_idle(120)
    check(not shown_box(k), "no box after the question")
    disk = j.on_disk(folder)
    check(sorted(disk) == ["big.bin", "big.bin.cry"], "on disk after Cancel: %s" % sorted(disk))
    check(disk["big.bin"] == theirs, "the other program's big.bin untouched")
    check(disk["big.bin.cry"] == cry, "big.bin.cry as it was")
    no_plain_left(j, folder, BIG, "after Cancel")
    k.exit()


# two_cmdlines: two Keldaras started on the same big.bin from their command
# lines, one /3xdes and one /des under another password. The first to end
# takes big.bin.cry (its wipe fails while the other reads the file); the
# other is asked before its output would take that name, and Cancel keeps
# the first's file under its password. The plain file is never deleted
# unwiped.
def journey_two_cmdlines(j):
    folder = j.folder("two-cmdlines", {"big.bin": BIG})
    unix = j.unix(folder)
    j.stop_app()
    other = "Another9"
    # The slower method first: it is still reading when the other is done.
    first = Keldara(j, folder, ["/3xdes", folder + "\\big.bin"])
    j.app = first
    first.password("Encryption procedure", other, twice=True)
    poll("the first one under way", growing(os.path.join(unix, "big.bin.cry.~kd0.tmp"), 1), 60, 0.05)
    j.keep_aside()
    second = Keldara(j, folder, ["/des", folder + "\\big.bin"])
    j.app = second
    # Side by side: each one's boxes come up over its own window, where a
    # click reaches them.
    j.x.xdo("windowmove", first.main["xid"], 0, 0)
    j.x.xdo("windowmove", second.main["xid"], 590, 540)
    second.password("Encryption procedure", PASSWORD, twice=True)
    check(first.proc.poll() is None and os.path.exists(os.path.join(unix, "big.bin.cry.~kd0.tmp")),
          "the first one still under way when the second starts")
    want = "File %s\\big.bin.cry already exist in the list of encrypted files. Overwrite?" % folder
    seen = {}
    end = time.time() + 300
    while time.time() < end and (first.proc.poll() is None or second.proc.poll() is None):
        for name, k in (("first", first), ("second", second)):
            if k.proc.poll() is not None:
                continue
            b = shown_box(k)
            if not b:
                continue
            text = k.texts(b)
            log("%s Keldara: %r" % (name, text))
            j.x.shot("two-cmdlines-%s-box" % name)
            seen.setdefault(name, []).append(text)
            j.x.xdo("windowraise", b["xid"])
            k.press(b, "Cancel" if text == want else "OK")
            k.gone(b)
        time.sleep(0.1)
    for k in (first, second):
        if k.proc.poll() is None:
            raise Failure("a Keldara did not end after its command line: %s" % [w["text"] for w in k.tops()])
    j.app, j.aside = None, None
    asked = [name for name, texts in seen.items() if want in texts]
    check(len(asked) == 1, "the second to end was asked before replacing: %s" % seen)
    disk = j.on_disk(folder)
    check(sorted(disk) == ["big.bin", "big.bin.cry"], "on disk: %s" % sorted(disk))
    check(disk["big.bin"] == BIG, "the plain file left whole, never deleted unwiped")
    # Cancel: the .cry is the other one's, under its password.
    if asked == ["first"]:
        encrypted(j, folder, "big.bin", PASSWORD, BIG, b"B")
    else:
        encrypted(j, folder, "big.bin", other, BIG, b"C")


JOURNEYS = [("a", journey_a), ("b", journey_b), ("overwrite", journey_overwrite), ("firstopen", journey_firstopen), ("g", journey_g), ("f", journey_f),
            ("stop", journey_stop), ("master", journey_master), ("c", journey_c), ("d", journey_d),
            ("typed", journey_typed), ("e", journey_e), ("h", journey_h),
            ("dblclick", journey_dblclick), ("drag", journey_drag), ("i", journey_i_begin), ("view", journey_view),
            ("tips", journey_tips), ("about", journey_about), ("help", journey_help), ("sort", journey_sort),
            ("splitter", journey_splitter), ("drive", journey_drive), ("prefhelp", journey_prefhelp),
            ("names", journey_names), ("crash_decrypt", journey_crash_decrypt), ("crash_wipe", journey_crash_wipe),
            ("crash_encrypt", journey_crash_encrypt), ("profile", journey_profile), ("i", journey_i_end),
            ("settings", journey_settings),
            ("cmdline", journey_cmdline)]

def start_told_nothing(j, folder):
    """Keldara started on the folder: its tip is the first thing it shows,
    no box of what a crash left."""
    j.stop_app()
    k = Keldara(j, folder)
    j.app = k
    first = poll("the tip or a box", lambda: next((w for w in k.tops() if w["text"] in ("Keldara", "Tip of the day")
                                                  and w["hwnd"] != k.main["hwnd"]), None), 60)
    check(first["text"] == "Tip of the day", "no box at the start: %r" % k.texts(first))
    k.close_tip()
    k.wait_idle()
    return k


# record: the record of an ended Keldara, written by another hand, names
# the user's files, by a relative name, a way up and a name of another
# form: the next start touches none of them, says nothing, and the lines
# are gone from the record.
def journey_record(j):
    files = {"thesis.doc": content("thesis.doc"), "photo.jpg": content("photo.jpg"),
             "rel.txt.~kd0.tmp": content("rel"), "up.txt.~kd0.tmp": content("up"),
             "long.txt.~kd0.tmp": content("long"), "sub/kept.txt": content("kept")}
    folder = j.folder("record", files)
    j.stop_app()
    lines = [("W", folder + "\\thesis.doc", folder + "\\thesis.doc"),
             ("D", folder + "\\photo.jpg", folder + "\\photo"),
             ("D", "rel.txt.~kd0.tmp", "rel.txt"),
             ("D", folder + "\\sub\\..\\up.txt.~kd0.tmp", folder + "\\up.txt"),
             ("D", "\\\\?\\" + folder + "\\long.txt.~kd0.tmp", "\\\\?\\" + folder + "\\long.txt")]
    data = record_folder(j)
    os.makedirs(data, exist_ok=True)
    # A slot whose lock nobody holds: its program has ended.
    with open(os.path.join(data, "names.6"), "wb") as f:
        f.write("".join("%s\t%s\t%s\n" % l for l in lines).encode())
    k = start_told_nothing(j, folder)
    locks = [n for n in os.listdir(data) if n.startswith("names.") and n.endswith(".lock")]
    check(locks, "the running Keldara holds its record in %s: %s" % (data, sorted(os.listdir(data))))
    check(j.on_disk(folder) == files, "every file as it was: %s" % sorted(j.on_disk(folder)))
    for n in os.listdir(data):
        if n.startswith("names."):
            with open(os.path.join(data, n), "rb") as f:
                text = f.read().decode(errors="replace")
            for l in lines:
                check(l[1] not in text, "%s gone from the record %s: %r" % (l[1], n, text))
    k.exit()


# open_kill: Keldara opens doc.txt.cry from its command line in notepad and
# is killed while notepad shows it: the next start names doc.txt, left
# decrypted, and leaves it as it is.
def journey_open_kill(j):
    text = b"Left open when Keldara was killed."
    folder = j.folder("open-kill", {"doc.txt": text})
    k = j.start(folder)
    encrypt_each(k, ("doc.txt",))
    k.exit()
    j.app = None
    check(sorted(j.on_disk(folder)) == ["doc.txt.cry"], "doc.txt encrypted: %s" % sorted(j.on_disk(folder)))
    k = Keldara(j, folder, ["/open", folder + "\\doc.txt.cry"])
    j.app = k
    k.password("Decryption procedure", PASSWORD, twice=False)
    w = notepad(j, "doc.txt")
    check(notepad_text(j, w).encode() == text, "notepad shows doc.txt: %r" % notepad_text(j, w))
    kill_keldara(j, k)
    close_notepad(j, w)
    check(j.on_disk(folder) == {"doc.txt": text}, "the kill left doc.txt decrypted: %s" % sorted(j.on_disk(folder)))
    k, told = restart_after_crash(j, folder)
    want = "%s\\doc.txt was left decrypted for its application. Encrypt it again." % folder
    check(told.startswith("Keldara was ended before its work was finished.") and want in told,
          "the box of the next start: %r" % told)
    check(j.on_disk(folder) == {"doc.txt": text}, "doc.txt left as it was: %s" % sorted(j.on_disk(folder)))
    k.exit()
    # Named once.
    k = start_told_nothing(j, folder)
    k.exit()

    # Killed while it encrypts the file again once notepad closed: the next
    # start deletes the partial ".cry" and names the file left decrypted.
    big = b"A line of a long document, encrypted again once notepad closes.\r\n" * (400 << 10)
    for attempt in range(3):
        folder = j.folder("open-kill-big", {"doc.txt": big})
        unix = j.unix(folder)
        k = j.start(folder)
        encrypt_each(k, ("doc.txt",))
        poll("doc.txt encrypted and wiped", lambda: sorted(os.listdir(unix)) == ["doc.txt.cry"], 120)
        k.wait_idle(120)
        k.exit()
        j.app = None
        k = Keldara(j, folder, ["/open", folder + "\\doc.txt.cry"])
        j.app = k
        k.password("Decryption procedure", PASSWORD, twice=False)
        w = notepad(j, "doc.txt", 120)
        part, cry = os.path.join(unix, "doc.txt.cry.~kd0.tmp"), os.path.join(unix, "doc.txt.cry")
        close_notepad(j, w)
        if kill_when(j, k, part, lambda size: size >= 1 << 20, lambda: os.path.exists(cry)):
            left = sorted(os.listdir(unix))
            if left == ["doc.txt", "doc.txt.cry.~kd0.tmp"]:
                break
        log("attempt %d: the kill came after the encryption" % attempt)
    else:
        raise Failure("never killed while the file was encrypted again")
    k, told = restart_after_crash(j, folder)
    for want in ("%s\\doc.txt.cry.~kd0.tmp (part of the encrypted file %s\\doc.txt.cry) was deleted." % (folder, folder),
                 "%s\\doc.txt was left decrypted for its application. Encrypt it again." % folder):
        check(want in told, "the box of the next start names %r: %r" % (want, told))
    check(j.on_disk(folder) == {"doc.txt": big}, "doc.txt alone, as it was: %s" % sorted(j.on_disk(folder)))
    k.exit()


# status: the status line names the step at work for as long as it runs,
# a long encryption and a long decryption read by their window meanwhile.
def journey_status(j):
    folder = j.folder("status", {"big.bin": BIG})
    unix = j.unix(folder)
    k = j.start(folder)

    def during(part, want):
        """The status line while part grows reads want; what it read else."""
        seen, end, began = [], time.time() + 120, False
        while time.time() < end:
            try:
                under_way = os.stat(os.path.join(unix, part)).st_size > 0
            except FileNotFoundError:
                under_way = False
            if began and not under_way:
                break  # the step has ended
            began = began or under_way
            if under_way:
                text = k.status()
                if text == want:
                    return
                if text not in seen:
                    seen.append(text)
            time.sleep(0.05)
        raise Failure("%r in the status line while %s grows: it read %r" % (want, part, seen))

    encrypt_big(j, k)
    during("big.bin.cry.~kd0.tmp", "Encrypting file big.bin ...")
    poll("big.bin encrypted", lambda: sorted(os.listdir(unix)) == ["big.bin.cry"], 120)
    k.wait_idle(120)
    decrypt_big(j, k)
    during("big.bin.~kd0.tmp", "Decrypting file big.bin ...")
    poll("big.bin decrypted", lambda: sorted(os.listdir(unix)) == ["big.bin"], 120)
    k.wait_idle(120)
    check(k.status() == "Idle.", "the status line once the work has ended: %r" % k.status())
    check(j.on_disk(folder) == {"big.bin": BIG}, "the file back as it was")
    k.exit()


# damaged_db: a password database cut short behind its signature is said
# when the master password is given, before anything is entrusted to it,
# and stays as it was.
def journey_damaged_db(j):
    data = content("noted.txt")
    folder = j.folder("damaged-db", {"noted.txt": data})
    k = j.start(folder)
    p = options(k)
    set_check(k, p, "Store passwords on disk", True)
    path = next(c for c in k.kids(p) if c["class"].lower() == "edit" and c["visible"] and ":\\" in c["text"])["text"]
    k.press(p, "Ok")
    k.gone(p)
    damaged = b"PT98" + os.urandom(61)
    with open(j.unix(path), "wb") as f:
        f.write(damaged)
    k.click_item(k.plain, "noted.txt")
    k.click_tool("Encrypt_Button")
    k.password("Encryption procedure", PASSWORD, twice=True)
    d = k.wait_top("The Master password")
    k.x.type(d, MASTER)
    k.x.key(d, "Tab")
    k.x.type(d, MASTER)
    k.x.key(d, "Return")
    b, text = k.box()
    j.x.shot("damaged-db-said")
    check(text == "Error occured while accessing database of passwords.", "the box at the master password: %r" % text)
    check(k.top("The Master password") is not None, "said by the master password's test, its dialog still up")
    # The store that follows says it again; the file is encrypted all the same.
    while True:
        k.press(b, "OK")
        k.gone(b)
        poll("noted.txt encrypted or another box", lambda: k.names(k.crypted) == ["noted.txt"] or
             any(w["text"] == "Keldara" and w["hwnd"] != k.main["hwnd"] for w in k.tops()), 60)
        if k.names(k.crypted) == ["noted.txt"] and k.idle():
            break
        b, text = k.box()
        check(text == "Error occured while accessing database of passwords.", "the box of the store: %r" % text)
    with open(j.unix(path), "rb") as f:
        check(f.read() == damaged, "the damaged database left as it was")
    encrypted(j, folder, "noted.txt", PASSWORD, data)
    p = options(k)
    set_check(k, p, "Store passwords on disk", False)
    k.press(p, "Ok")
    k.gone(p)
    k.exit()
    os.remove(j.unix(path))


# The moments between two steps: another program, or a second Keldara,
# changing what Keldara looked at; what a crash's record is trusted with;
# and what the window shows while a long step runs. A set of its own, run
# beside the one above in a prefix of its own.
RACE_JOURNEYS = [("record", journey_record), ("open_kill", journey_open_kill), ("db_spelling", journey_db_spelling),
                 ("save_by_rename", journey_save_by_rename), ("appears_during_decrypt", journey_appears_during_decrypt),
                 ("two_cmdlines", journey_two_cmdlines), ("status", journey_status),
                 ("damaged_db", journey_damaged_db)]

JOURNEY_SETS = {"main": JOURNEYS, "races": RACE_JOURNEYS}


def record_folder(j):
    """Where Keldara keeps its record of throw-away names: the machine's own
    application data."""
    return j.unix("C:\\users\\%s\\AppData\\Local\\Keldara" % j.prefix.user)


def forget_leftovers(j):
    """A Keldara killed by a failed journey leaves its record of throw-away
    names: forgotten, so that the next journey's start has nothing to say."""
    data = record_folder(j)
    for n in os.listdir(data) if os.path.isdir(data) else []:
        if n.startswith("names.") and n[len("names."):].isdigit():
            os.remove(os.path.join(data, n))


def make_drives(top):
    """Drive X: mapped to a folder that is not there (not ready) and Y: to a
    folder with a file and a sub-folder: made before the prefix's services
    start, which read the drives once."""
    os.makedirs(os.path.join(top, "ydrive", "sub"))
    with open(os.path.join(top, "ydrive", "onY.txt"), "wb") as f:
        f.write(b"on drive Y")
    os.symlink(os.path.join(top, "missing"), os.path.join(top, "dosdevices", "x:"))
    os.symlink(os.path.join(top, "ydrive"), os.path.join(top, "dosdevices", "y:"))


def main():
    ap = argparse.ArgumentParser()
    for opt in ("wine-run", "setup", "winspy", "reader", "artifacts"):
        ap.add_argument("--" + opt, required=True)
    ap.add_argument("--only", default="")
    ap.add_argument("--set", default="main", choices=sorted(JOURNEY_SETS))
    a = ap.parse_args()
    for tool in ("wine", "wineboot", "wineserver", "xdotool", "Xvfb", "import"):
        if shutil.which(tool) is None:
            sys.stderr.write("FAIL: %s is missing\n" % tool)
            return 1
    if not os.access(a.reader, os.X_OK):
        sys.stderr.write("FAIL: the libgcrypt reader %s is missing (native build)\n" % a.reader)
        return 1
    os.makedirs(a.artifacts, exist_ok=True)
    only = [n for n in a.only.split(",") if n]
    started = time.time()
    xvfb, prefix, j = None, None, None
    failed = []
    try:
        xvfb, display = start_xvfb()
        prefix = Prefix(a.wine_run)
        prefix.env["DISPLAY"] = display
        # On this display without a window manager the prefix leaves the
        # windows to Wine, as the run command's does on its own X server.
        prefix.start(booted=lambda: make_drives(prefix.dir))
        setup = "Z:" + os.path.abspath(a.setup).replace("/", "\\")
        prefix.run([setup, "/S"], "setup /S")
        global INSTDIR
        INSTDIR = Installation(prefix, False).instdir
        log("installed after %.0f s" % (time.time() - started))
        j = Journeys(a, prefix.env)
        j.prefix = prefix
        j.setup = setup
        j.drive_c = prefix.c()
        j.tmp = tempfile.mkdtemp(dir=prefix.dir)
        for name, run in JOURNEY_SETS[a.set]:
            if only and name not in only:
                continue
            current[0] = name
            t = time.time()
            try:
                run(j)
                log("journey %s: ok (%.1f s)" % (name, time.time() - t))
            except Exception as e:
                failed.append(name)
                j.x.shot("%s-failed" % name)
                what = str(e) if isinstance(e, Failure) else traceback.format_exc()
                sys.stderr.write("FAIL journey %s: %s\n" % (name, what))
                # The next journey starts its own Keldara.
                j.stop_app()
                forget_leftovers(j)
        if not only and a.set == "main":
            for command, journey in COMMANDS.items():
                if journey not in used.get(command, ()):
                    failed.append(command)
                    sys.stderr.write("FAIL: %s was not reached by real input (journey %s)\n" % (command, journey))
    except Failure as e:
        sys.stderr.write("FAIL: %s\n" % e)
        failed.append("set-up")
    finally:
        if j:
            j.stop_app()
            j.take_back()
            j.stop_app()
            j.spy.stop()
        if prefix:
            prefix.stop()
        if xvfb:
            xvfb.kill()
            xvfb.wait()
    log("%.0f s in all" % (time.time() - started))
    if failed:
        return 1
    if a.set != "main":
        print("ok: " + ("journeys " + a.only if only else "every journey of the set " + a.set))
    else:
        print("ok: " + ("journeys " + a.only if only else "every journey, every command reached"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
