#!/usr/bin/env python3
"""Keldara on big folders, beside yardsticks measured in the same run.

The win64 setup program installs Keldara into a Wine prefix of its own on a
private Xvfb; for each size a folder of that many 1 KiB files is made and

  list     Keldara started in the folder until its plain list holds every
           file, beside Wine's `cmd /c dir /b` of the folder (cmd's start
           included); "longest wait" is the longest the window took to
           answer a question (a list's item count) meanwhile;
  encrypt  Encrypt All over the folder (no recursion, one password for the
           list), beside the plain Win32 disk-work loop (bench/diskloop)
           over a copy of the folder;
  decrypt  the whole encrypted list selected (Home, Shift+End) and
           decrypted with the Decrypt button, one password for the list.

Keldara is driven by real mouse and key input (xdotool) and read from its
windows by winspy, as the journey test does. Times are from the input that
starts the work until the lists and the disk show it done.

  bench/folders.py [--sizes 500,5000,20000] [--build build/win64]
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "journeys"))
import journey_test as jt  # noqa: E402
from journey_test import Failure, Input, Spy, center, check, poll  # noqa: E402
from setup_test import Installation, Prefix  # noqa: E402

PASSWORD = "Secret12"
ONE_PER_LIST = "One password for a file list"


def make_files(path, n):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    for i in range(n):
        name = "file%06d.txt" % i
        seed = (name + "\r\n").encode()
        with open(os.path.join(path, name), "wb") as f:
            f.write((seed * (1024 // len(seed) + 1))[:1024])


class Bench:
    def __init__(self, a, prefix):
        self.a, self.prefix = a, prefix
        self.env = prefix.env
        self.x = Input(self.env, a.artifacts)
        self.spy = Spy(self.env, "Z:" + os.path.abspath(a.winspy).replace("/", "\\"))
        self.app = None
        self.aside = None

    def unix(self, win):
        return os.path.join(self.prefix.c(), *win[3:].split("\\"))

    def dir_seconds(self, win):
        out = os.path.join(self.prefix.dir, "dir.out")
        with open(out, "wb") as f:
            t = time.time()
            r = subprocess.run(["wine", "cmd", "/c", "dir", "/b", win], env=self.env, stdin=subprocess.DEVNULL,
                               stdout=f, stderr=subprocess.DEVNULL, timeout=600)
            took = time.time() - t
        check(r.returncode == 0, "cmd /c dir ended with %d" % r.returncode)
        return took

    def diskloop(self, win, n):
        exe = "Z:" + os.path.abspath(self.a.diskloop).replace("/", "\\")
        r = subprocess.run(["wine", exe, win], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=3600)
        words = r.stdout.decode(errors="replace").split()
        check(r.returncode == 0 and len(words) == 4,
              "diskloop: exit code %d %s" % (r.returncode, r.stderr.decode(errors="replace")[-500:]))
        check(int(words[1]) == n, "diskloop did %s files of %d" % (words[1], n))
        return float(words[3])

    def count(self, lst):
        got = self.spy.ask("count %d" % lst["hwnd"], timeout=60)
        return got.get("count", -1) if got else -1

    def start(self, win, n):
        """Keldara started in the folder: (seconds until the plain list held n, longest wait for an answer)."""
        t = time.time()
        proc = subprocess.Popen(["wine", jt.INSTDIR + "\\Keldara.exe"], cwd=self.unix(win), env=self.env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        k = jt.Keldara.__new__(jt.Keldara)
        k.j, k.spy, k.x, k.folder, k.proc = self, self.spy, self.x, win, proc
        self.app = k

        def main():
            for w in self.spy.ask("top"):
                if w["class"] == "KelForm" and w["text"] == jt.MAIN_CAPTION and w["visible"]:
                    return w
            return None
        k.main = poll("Keldara's main window", main, timeout=600, interval=0.05)
        k.pid = k.main["pid"]
        asked = time.time()
        lists = sorted((c for c in self.spy.ask("kids %d" % k.main["hwnd"], timeout=600)
                        if c["class"] == "SysListView32"), key=lambda c: c["rect"][1])
        longest = time.time() - asked
        check(len(lists) == 2, "two file lists")
        k.plain, k.crypted = lists
        while True:
            asked = time.time()
            got = self.count(k.plain)
            now = time.time()
            longest = max(longest, now - asked)
            if got == n:
                listed = now - t
                break
            check(now - t < 3600, "the plain list holds %d of %d files after an hour" % (got, n))
            time.sleep(0.02)
        k.controls()
        tip = k.wait_top("Tip of the day", timeout=600)
        k.press(tip, "OK")
        k.gone(tip, timeout=600)
        k.wait_idle(timeout=600)
        return listed, longest

    def run_done(self, k, win, n, plain_left, done):
        folder = self.unix(win)
        poll("the run over %s" % win, lambda: done(os.listdir(folder)), timeout=36000, interval=0.1)
        poll("the lists after the run", lambda: self.count(k.plain) == plain_left and
             self.count(k.crypted) == n - plain_left and k.idle(), timeout=3600, interval=0.1)

    def prompt(self, k, caption, twice):
        d = k.wait_top(caption, timeout=600)
        k.press(d, ONE_PER_LIST)
        poll("%r ticked" % ONE_PER_LIST,
             lambda: self.spy.ask("win %d" % k.child(d, "Button", ONE_PER_LIST)["hwnd"]).get("check") == 1, 10)
        self.x.type(d, PASSWORD)
        if twice:
            self.x.key(d, "Tab")
            self.x.type(d, PASSWORD)
        self.x.key(d, "Return")
        return time.time()

    def encrypt_all(self, k, win, n):
        name = win.rsplit("\\", 1)[1]
        x, y = center(jt.dir_entry(k, name)["rect"])
        self.x.click(k.main, x, y, 3)
        k.popup_choose(k.popup(), jt.POPUP1, "Encrypt All", "directory box > Encrypt All")
        q, text = k.box()
        check(text == "Recurse subdirectories?", "the folder run's question: %r" % text)
        k.press(q, "No")
        t = self.prompt(k, "Encryption procedure", True)
        self.run_done(k, win, n, 0, lambda names: len(names) == n and all(m.endswith(".cry") for m in names))
        return time.time() - t

    def decrypt_selection(self, k, win, n):
        r = k.crypted["rect"]
        self.x.click(k.main, (r[0] + r[2]) // 2, r[1] + 40)
        self.x.key(k.main, "Home", "shift+End")
        poll("every encrypted file selected", lambda: self.selected(k.crypted) == n, 60)
        k.click_tool("Decrypt_Button")
        t = self.prompt(k, "Decryption procedure", False)
        self.run_done(k, win, n, n, lambda names: len(names) == n and not any(m.endswith(".cry") for m in names))
        return time.time() - t

    def selected(self, lst):
        got = self.spy.ask("count %d" % lst["hwnd"])
        return got.get("selected", -1) if got else -1

    def size(self, n):
        win = "C:\\bench\\n%d" % n
        make_files(self.unix(win), n)
        make_files(self.unix(win + "loop"), n)
        row = {"n": n}
        row["dir"] = self.dir_seconds(win)
        row["list"], row["wait"] = self.start(win, n)
        k = self.app
        row["loop"] = self.diskloop(win + "loop", n)
        row["encrypt"] = self.encrypt_all(k, win, n)
        row["decrypt"] = self.decrypt_selection(k, win, n)
        k.exit()
        self.app = None
        shutil.rmtree(self.unix(win + "loop"), ignore_errors=True)
        shutil.rmtree(self.unix(win), ignore_errors=True)
        return row

    def stop_app(self):
        if self.app:
            self.app.kill()
            self.app = None


def report(row):
    n = row["n"]
    print("%6d files  list %7.2f s  dir %6.2f s  ratio %5.2f  longest wait %5.2f s" %
          (n, row["list"], row["dir"], row["list"] / row["dir"], row["wait"]))
    loop = n / row["loop"]
    for what in ("encrypt", "decrypt"):
        rate = n / row[what]
        print("%6s %-8s %8.1f files/s  loop %8.1f files/s  ratio %5.2f" % ("", what, rate, loop, rate / loop))
    sys.stdout.flush()


def main():
    ap = argparse.ArgumentParser(description="Keldara on big folders beside yardsticks of the same run")
    ap.add_argument("--sizes", default="500,5000,20000", help="numbers of 1 KiB files, comma-separated")
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "win64"), help="the win64 build folder")
    a = ap.parse_args()
    a.setup = os.path.join(a.build, "installer", "KeldaraSetup.exe")
    a.winspy = os.path.join(a.build, "tests", "journeys", "winspy.exe")
    a.diskloop = os.path.join(a.build, "bench", "diskloop", "diskloop.exe")
    a.artifacts = os.path.join(a.build, "..", "artifacts")
    for f in (a.setup, a.winspy, a.diskloop):
        if not os.path.isfile(f):
            sys.stderr.write("FAIL: %s is missing (build the win64 configuration)\n" % f)
            return 1
    for tool in ("wine", "wineboot", "wineserver", "xdotool", "Xvfb"):
        if shutil.which(tool) is None:
            sys.stderr.write("FAIL: %s is missing\n" % tool)
            return 1
    sizes = [int(s) for s in a.sizes.split(",") if s]
    wine_run = os.path.join(ROOT, "scripts", "wine-run")
    xvfb, prefix, b = None, None, None
    try:
        xvfb, display = jt.start_xvfb()
        prefix = Prefix(wine_run)
        prefix.env["DISPLAY"] = display
        prefix.start()
        for exe in ("Keldara.exe", "winspy.exe"):
            prefix.run(["reg", "add", "HKCU\\Software\\Wine\\AppDefaults\\%s\\X11 Driver" % exe, "/v", "Managed",
                        "/t", "REG_SZ", "/d", "N", "/f"], "the window setting of " + exe)
        prefix.run(["Z:" + os.path.abspath(a.setup).replace("/", "\\"), "/S"], "setup /S")
        jt.INSTDIR = Installation(prefix, False).instdir
        b = Bench(a, prefix)
        print("Keldara beside its yardsticks, 1 KiB files (ratio: Keldara's time over dir's; "
              "Keldara's files/s over the loop's)")
        for n in sizes:
            report(b.size(n))
    except Failure as e:
        sys.stderr.write("FAIL: %s\n" % e)
        return 1
    finally:
        if b:
            b.stop_app()
            b.spy.stop()
        if prefix:
            prefix.stop()
        if xvfb:
            xvfb.kill()
            xvfb.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
