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
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "installer"))
from setup_test import Failure, Prefix, check  # noqa: E402

MAIN_CAPTION = "Keldara 95 ( IDEA )"
INSTDIR = r"C:\Program Files\Keldara"
PASSWORD = "Secret12"     # DES takes 6 to 8 characters
METHOD_TEXT = "Since your default encryption method has changed, you will be prompted to assign a new password."
BUSY_TEXT = "Please wait until the process is finished."

# Every command of the main window, with the journey that reaches it by real
# input. A journey records each use as it happens; an entry no journey used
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
}

# Tool button command ids, in the tool bar's order.
TOOL_IDS = {"Encrypt_Button": 1, "Decrypt_Button": 2, "MasterPwdExpire_Button": 3, "PwdExpire_Button": 4,
            "StopProcess_Button": 5, "Help_Button": 6}

used = {}      # command -> journey that used it
current = [""]  # the journey running


def use(command):
    check(command in COMMANDS, "a command outside the table: %s" % command)
    used.setdefault(command, current[0])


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
        self.focus(top)
        args = ["mousemove", "--sync", x, y]
        for m in mods:
            args += ["keydown", m]
        args += ["click"] + (["--repeat", "2", "--delay", "80"] if double else []) + [button]
        for m in reversed(mods):
            args += ["keyup", m]
        self.xdo(*args)

    def key(self, top, *keys):
        self.focus(top)
        self.xdo("key", "--delay", "60", *keys)

    def type(self, top, text):
        self.focus(top)
        self.xdo("type", "--delay", "40", text, timeout=30)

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

    def __init__(self, j, folder):
        self.j, self.spy, self.x = j, j.spy, j.x
        self.folder = folder
        self.proc = subprocess.Popen(["wine", INSTDIR + "\\Keldara.exe"], cwd=j.unix(folder), env=j.env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.main = poll("Keldara's main window", self._find_main, timeout=60, interval=0.3)
        self.pid = self.main["pid"]
        self.controls()

    def _find_main(self):
        for w in self.spy.ask("top"):
            if w["class"] == "KelForm" and w["text"] == MAIN_CAPTION and w["visible"]:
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


JOURNEYS = [("a", journey_a), ("b", journey_b), ("g", journey_g), ("f", journey_f)]


def main():
    ap = argparse.ArgumentParser()
    for opt in ("wine-run", "setup", "winspy", "reader", "artifacts"):
        ap.add_argument("--" + opt, required=True)
    ap.add_argument("--only", default="")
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
        prefix.env.update(LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8")
        prefix.start()
        # Without a window manager Wine waits for one on every hidden window
        # unless it manages them itself.
        for exe in ("Keldara.exe", "notepad.exe", "winspy.exe"):
            prefix.run(["reg", "add", "HKCU\\Software\\Wine\\AppDefaults\\%s\\X11 Driver" % exe, "/v", "Managed",
                        "/t", "REG_SZ", "/d", "N", "/f"], "the window setting of " + exe)
        prefix.run(["Z:" + os.path.abspath(a.setup).replace("/", "\\"), "/S", "/ALLUSERS"], "setup /S /ALLUSERS")
        log("installed after %.0f s" % (time.time() - started))
        j = Journeys(a, prefix.env)
        j.drive_c = prefix.c()
        j.tmp = tempfile.mkdtemp(dir=prefix.dir)
        for name, run in JOURNEYS:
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
        if not only:
            for command, journey in COMMANDS.items():
                if command not in used:
                    failed.append(command)
                    sys.stderr.write("FAIL: %s was not reached by real input (journey %s)\n" % (command, journey))
    except Failure as e:
        sys.stderr.write("FAIL: %s\n" % e)
        failed.append("set-up")
    finally:
        if j:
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
    print("ok: every journey, every command reached")
    return 0


if __name__ == "__main__":
    sys.exit(main())
