#!/usr/bin/env python3
"""The lock stub as a person meets it: DOSBox in a window on a private
Xvfb, the banner waited for on screen and kept as a screenshot
(artifacts/stub-banner.png), the password typed with xdotool, and the
restored program's marker file checked.

  stub_window.py --bin DIR --header StubImage.h --stub LockStub.exe --artifacts DIR
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stub_case  # noqa: E402

PASSWORD = "Lk7pw9"
BACK, WORD = 4, 14          # yellow on red
RED = (0xAA, 0x00, 0x00)    # VGA red, the banner's background


def fail(msg):
    sys.stderr.write("FAIL typed_at_the_window: " + msg + "\n")
    sys.exit(1)


def start_xvfb():
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"], pass_fds=(w,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    deadline = time.time() + 20
    num = b""
    while time.time() < deadline and not num.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            break
        num += chunk
    os.close(r)
    if not num.strip():
        proc.kill()
        fail("Xvfb did not start")
    return proc, ":" + num.decode().strip()


def tool(env, *cmd, timeout=10):
    try:
        out = subprocess.run(["timeout", str(timeout)] + list(cmd), env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             timeout=timeout + 5)
    except subprocess.TimeoutExpired:
        return None
    return out.stdout if out.returncode == 0 else None


def red_share(env, wid, png):
    """Share of the window's pixels in the banner's red, from a screenshot."""
    if tool(env, "import", "-window", wid, png) is None:
        return 0.0
    raw = tool(env, "convert", png, "rgb:-")
    if not raw:
        return 0.0
    pixels = len(raw) // 3
    red = bytes(RED)
    count = sum(1 for i in range(0, pixels * 3, 3) if raw[i:i + 3] == red)
    return count / max(pixels, 1)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--header", required=True)
    ap.add_argument("--stub", required=True)
    ap.add_argument("--artifacts", required=True)
    a = ap.parse_args()

    layout = stub_case.Layout(a.header)
    stub = open(a.stub, "rb").read()
    payload = open(os.path.join(a.bin, "PAYLOAD.COM"), "rb").read()
    locked = stub_case.lock(stub, layout, PASSWORD, payload, 0x77, BACK, WORD)
    os.makedirs(a.artifacts, exist_ok=True)

    work = tempfile.mkdtemp(prefix="stub-window-")
    xvfb = dosbox = None
    try:
        cdir = os.path.join(work, "c")
        os.makedirs(cdir)
        with open(os.path.join(cdir, "PROG.COM"), "wb") as f:
            f.write(locked)
        conf = os.path.join(work, "dosbox.conf")
        with open(conf, "w", newline="") as f:
            f.write(stub_case.dosbox_conf([
                "@echo off", "mount c " + cdir, "c:", r"C:\PROG.COM",
                r"if errorlevel 1 echo nonzero>C:\RC.TXT",
                r"if not errorlevel 1 echo zero>C:\RC.TXT", "exit"]))
        xvfb, display = start_xvfb()
        home = os.path.join(work, "home")
        os.makedirs(home)
        # X11 only: without it SDL falls back to drawing the screen as text
        # on the terminal, and no window ever appears.
        env = dict(os.environ, DISPLAY=display, HOME=home, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="x11")
        # The display is used only once it takes a client.
        deadline = time.time() + 20
        while tool(env, "xdpyinfo", timeout=5) is None:
            if time.time() > deadline:
                fail("the Xvfb on %s takes no client" % display)
            time.sleep(0.1)
        dosbox_log = os.path.join(work, "dosbox.log")

        def start_dosbox():
            with open(dosbox_log, "wb") as log:
                return subprocess.Popen(["dosbox", "-conf", conf], env=env, stdout=log, stderr=subprocess.STDOUT)

        dosbox = start_dosbox()

        def dosbox_state():
            """What DOSBox did, for a failure message: its exit code and output."""
            rc = dosbox.poll()
            state = "still running" if rc is None else "ended with exit code %d" % rc
            text = open(dosbox_log, "rb").read().decode("latin-1", "replace").strip()
            lines = text.splitlines()[-15:]
            return "DOSBox %s; its output:\n  " % state + ("\n  ".join(lines) if lines else "(none)")

        wid = None
        deadline = time.time() + 30
        again = True
        while time.time() < deadline and wid is None:
            if dosbox.poll() is not None:
                # Seen on a loaded machine only: SDL could not open a display
                # that xdpyinfo had just reached. Started once more, and said.
                said = open(dosbox_log, "rb").read().decode("latin-1", "replace")
                if not (again and "Can't init SDL" in said and tool(env, "xdpyinfo", timeout=5)):
                    break
                again = False
                print("DOSBox could not open the display %s (%s); started once more" %
                      (display, " ".join(said.split()[-8:])))
                dosbox = start_dosbox()
            out = tool(env, "xdotool", "search", "--name", "DOSBox", timeout=5)
            if out and out.split():
                wid = out.split()[0].decode()
            else:
                time.sleep(0.2)
        if wid is None:
            fail("no DOSBox window appeared. " + dosbox_state())

        shot = os.path.join(work, "shot.png")
        deadline = time.time() + 30
        share = 0.0
        while time.time() < deadline:
            share = red_share(env, wid, shot)
            if share > 0.4:
                break
            time.sleep(0.3)
        if share <= 0.4:
            fail("banner not on screen (red share %.2f). " % share + dosbox_state())
        shutil.copy(shot, os.path.join(a.artifacts, "stub-banner.png"))

        tool(env, "xdotool", "mousemove", "--window", wid, "20", "20")
        tool(env, "xdotool", "windowfocus", "--sync", wid)
        tool(env, "xdotool", "type", "--delay", "80", PASSWORD, timeout=20)
        tool(env, "xdotool", "key", "--delay", "80", "Return")

        ran = os.path.join(cdir, "RAN.TXT")
        deadline = time.time() + 30
        while time.time() < deadline and dosbox.poll() is None:
            time.sleep(0.2)
        if dosbox.poll() is None:
            fail("DOSBox still running 30 s after the password was typed. " + dosbox_state())
        if not os.path.exists(ran):
            fail("restored program did not run")
        if open(os.path.join(cdir, "PROG.COM"), "rb").read() != payload:
            fail("program not restored byte for byte")
        rc = os.path.join(cdir, "RC.TXT")
        if not os.path.exists(rc) or open(rc, "rb").read().strip() != b"zero":
            fail("stub did not end with exit code 0")
    finally:
        for p in (dosbox, xvfb):
            if p is not None and p.poll() is None:
                p.kill()
                p.wait()
        shutil.rmtree(work, ignore_errors=True)
    print("ok typed_at_the_window")
    return 0


if __name__ == "__main__":
    sys.exit(main())
