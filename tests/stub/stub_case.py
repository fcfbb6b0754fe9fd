#!/usr/bin/env python3
"""End-to-end cases of the lock stub in DOSBox, one case per run.

A case builds a locked file from the assembled stub (patched at the
positions of the generated StubImage.h), a scrambled password and a test
program, runs it in a headless DOSBox whose keyboard is fed by KEYFEED.COM,
and checks the screens KEYFEED dumps, the files left behind and the exit
code.

  stub_case.py --list
  stub_case.py --case NAME --bin DIR --header StubImage.h --stub LockStub.exe
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

PROMPT = b"Please input Password: "
PW_ERROR = b"Password error..."
NOT_RESTORED = b"The program could not be restored."
TEMP_NAME = "abcabc.abc"
PARK_NAME = "abcabc.lck"   # the locked file while the restored one takes its name
BANNER_TEXTS = [
    b"This program is locked by Ornaby.",
    b"Ask the owner of this program for its password.",
    b"",
    b"Ornaby program locker",
]

# Key words as INT 16h delivers them: scan code high, character low.
ENTER, ESC, BACKSPACE, DUMP = 0x1C0D, 0x011B, 0x0E08, 0xFFFF
F1, LEFT, CTRL_BREAK, TAB, CTRL_C = 0x3B00, 0x4B00, 0x0000, 0x0F09, 0x2E03


def chars(text):
    return [0x0200 | c for c in text.encode("latin-1")]


def typed(text):
    return [DUMP] + chars(text) + [ENTER]


class Layout:
    def __init__(self, header_path):
        text = open(header_path, encoding="utf-8").read()
        def const(name):
            m = re.search(r"\b%s\s*=\s*(\d+)\s*[,;]" % name, text)
            if not m:
                raise SystemExit("no %s in %s" % (name, header_path))
            return int(m.group(1))
        self.stub_size = const("StubSize")
        self.payload_offset = self.stub_size + 6
        self.addend_pos = const("AddendPatchPos")
        self.back_pos = const("BackColorPatchPos")
        self.word_pos = const("WordColorPatchPos")


def lock(stub, layout, password, payload, addend=0x5A, back=1, word=15):
    """A locked file as the locker writes it."""
    img = bytearray(stub)
    assert len(img) == layout.stub_size
    img[layout.word_pos] = word
    img[layout.addend_pos] = addend
    img[layout.back_pos] = back
    scrambled = bytes((c + addend) & 0xFF for c in password.encode("latin-1"))
    assert len(scrambled) == 6
    return bytes(img) + scrambled + payload


class Screen:
    def __init__(self, data):
        assert len(data) == 4004, len(data)
        self.chars = data[0:4000:2]
        self.attrs = data[1:4000:2]
        self.mode, self.col, self.row, self.bells = data[4000:4004]

    def row_text(self, r):
        return self.chars[r * 80:(r + 1) * 80]

    def show(self):
        return "\n".join(self.row_text(r).decode("cp437") for r in range(25))


class Failure(Exception):
    pass


def check(cond, what, screen=None):
    if not cond:
        if screen is not None:
            what += "\n--- screen (mode %d, cursor %d,%d, bells %d) ---\n%s" % (
                screen.mode, screen.col, screen.row, screen.bells, screen.show())
        raise Failure(what)


def banner_rows():
    rows = [b"\xc9" + b"\xcd" * 78 + b"\xbb"]
    for t in BANNER_TEXTS:
        left = (78 - len(t)) // 2 + 1
        rows.append(b"\xba" + b" " * left + t + b" " * (78 - left - len(t)) + b"\xba")
    rows.append(b"\xc8" + b"\xcd" * 78 + b"\xbc")
    return rows


def check_banner(s, back, word, stars):
    """The banner in its colours, row 7 empty, the prompt and `stars`
    asterisks from row 8 on, the rest of the screen cleared to `back`."""
    attr = (back << 4) | word
    for r, want in enumerate(banner_rows()):
        check(s.row_text(r) == want, "banner row %d" % (r + 1), s)
        check(all(a == attr for a in s.attrs[r * 80:(r + 1) * 80]),
              "banner row %d colours, want %02x" % (r + 1, attr), s)
    written = PROMPT + b"*" * stars
    tail = s.chars[6 * 80:]
    want = b" " * 80 + written + b" " * (len(tail) - 80 - len(written))
    check(tail == want, "rows 7 on: prompt and %d asterisks" % stars, s)
    for i in range(6 * 80, 2000):
        a = s.attrs[i]
        if 7 * 80 <= i < 7 * 80 + len(written):
            check(a == attr, "prompt cell %d colour %02x, want %02x" % (i, a, attr), s)
        else:
            check((a >> 4) & 7 == back, "cleared cell %d background %02x" % (i, a), s)
    end = 7 * 80 + len(written)
    check((s.col, s.row) == (end % 80, end // 80), "cursor after the echo", s)
    check(s.mode == 3, "text mode 3", s)


def check_line_screen(s, text, bells, attr=0x07):
    """Mode 3 in the start-up colours `attr` with `text` alone on row 1."""
    check(s.mode == 3, "mode 3 after the stub", s)
    want = text + b" " * (2000 - len(text))
    check(s.chars == want, "screen holds only %r" % text, s)
    check(all(a == attr for a in s.attrs), "start-up colours %02x" % attr, s)
    check(s.bells == bells, "bells %d, want %d" % (s.bells, bells), s)


# ------------------------------------------------------------------ cases
# Each case: keys, a locked file (or a builder), where things are, and the
# outcome: "restored", "wrong", "silent", "not_restored", "no_comspec".
# Every case starts the stub with the DOS BREAK check on (break_at_start
# "OFF": off) and expects it back as it was, whichever way the stub ends,
# and already so for the program it starts.

def P(name, **kw):
    kw["name"] = name
    return kw


CASES = [
    P("right_white_on_blue", password="secret", keys=typed("secret"),
      colours=(1, 15), args=" xyz", outcome="restored"),
    P("right_yellow_on_red_wrapping_addend", password="Ab9#x~", addend=0xF0,
      keys=typed("Ab9#x~"), colours=(4, 14), outcome="restored"),
    P("right_black_on_cyan_with_blanks", password=" pw 1 ", addend=0,
      keys=typed(" pw 1 "), colours=(3, 0), outcome="restored"),
    P("right_password_plus_blank_is_wrong", password="secret",
      keys=typed("secret "), colours=(2, 15), outcome="wrong"),
    P("other_letter_case_is_wrong", password="secret", keys=typed("SECRET"),
      outcome="wrong"),
    P("too_short_is_wrong", password="secret", keys=typed("secre"), outcome="wrong"),
    P("only_the_last_character_wrong", password="secret", keys=typed("secrex"),
      outcome="wrong"),
    P("empty_line_is_wrong", password="secret", keys=typed(""), outcome="wrong"),
    P("esc_and_backspace_edit_the_line", password="secret",
      keys=[DUMP] + chars("xyz") + [DUMP, ESC, DUMP] + chars("secreX") +
      [BACKSPACE, DUMP] + chars("t") + [ENTER],
      stars=[0, 3, 0, 5], outcome="restored"),
    P("control_and_extended_keys_ignored", password="secret",
      keys=[DUMP] + chars("sec") + [F1, LEFT, CTRL_BREAK, TAB, CTRL_C, DUMP] +
      chars("ret") + [ENTER], stars=[0, 3], outcome="restored"),
    # 126 characters are taken, the 127th is not; 120 Backspaces (across the
    # row boundary) then leave exactly the password.
    P("127th_character_refused", password="secret",
      keys=[DUMP] + chars("secret" + "x" * 120 + "y") + [DUMP] +
      [BACKSPACE] * 120 + [DUMP, ENTER], stars=[0, 126, 6], outcome="restored"),
    # A file under either name beside the locked one may be another
    # program's only copy: it stays as it is, and so does the locked file.
    P("temp_name_taken_beside_is_kept", password="secret", keys=typed("secret"),
      stale={"c": TEMP_NAME}, outcome="not_restored"),
    P("parking_name_taken_beside_is_kept", password="secret", keys=typed("secret"),
      stale={"c": PARK_NAME}, outcome="not_restored"),
    P("empty_payload_leaves_empty_file", password="secret", keys=typed("secret"),
      payload="empty", fake_shell=True, outcome="restored"),
    # Three of the six password bytes present: the rest read as 1Ah and
    # unscramble to 'A' (1Ah - D9h); nothing follows them.
    P("file_of_stubsize_plus_3", password="abcAAA", addend=0xD9, truncate=3,
      keys=typed("abcAAA"), payload="empty", fake_shell=True, outcome="restored"),
    P("comspec_gets_slash_c_and_own_path", password="secret",
      keys=typed("secret"), fake_shell=True, break_at_start="OFF", outcome="restored"),
    P("comspec_absent_restore_stands", password="secret", keys=typed("secret"),
      no_comspec=True, outcome="no_comspec"),
    P("comspec_names_missing_program", password="secret", keys=typed("secret"),
      no_comspec=True, comspec=r"E:\NOSHELL.COM", outcome="no_comspec"),
    # The restore works beside the locked file, never in the current
    # directory, whose temporary file may hold another program.
    P("current_dir_on_other_drive", password="secret", keys=typed("secret"),
      other_drive=True, stale={"d": TEMP_NAME}, outcome="restored"),
    P("current_dir_above_the_program", password="secret", keys=typed("secret"),
      folder="SUB", stale={"c": TEMP_NAME}, fake_shell=True, outcome="restored"),
    P("read_only_file_ends_silently", password="secret", keys=typed("secret"),
      read_only=True, break_at_start="OFF", outcome="silent"),
    P("temp_name_taken_by_directory", password="secret", keys=typed("secret"),
      temp_is_dir=True, outcome="not_restored"),
    # The locked file can be written but not replaced in its folder.
    P("program_folder_read_only", password="secret", keys=typed("secret"),
      folder_read_only=True, outcome="not_restored"),
    P("graphics_mode_gives_way_to_text", password="secret", keys=typed("secret"),
      prep="G", outcome="restored"),
    P("start_up_colours_back_after_wrong_password", password="secret",
      keys=typed("secret!"), prep="C", start_attr=0x1E, colours=(0, 10),
      break_at_start="OFF", outcome="wrong"),
    P("stub_alone_ends_silently", password="secret", keys=typed("secret"),
      truncate=0, outcome="silent"),
    P("locked_twice_asks_twice", password="inner1", keys=typed("outer2") + typed("inner1"),
      colours=(1, 15), twice=("outer2", 5, 11), outcome="restored"),
    P("inner_password_of_twice_locked_is_wrong", password="inner1",
      keys=typed("outer2") + typed("outer2"), twice=("outer2", 5, 11), outcome="inner_wrong"),
    # Restoring a file that itself carries the temporary name would empty
    # it; DOS starts such a name only through EXEC, hence LAUNCH.COM.
    P("locked_file_named_like_temp_file_kept", password="secret",
      keys=typed("secret"), prog_name="ABCABC.ABC", launch=True, outcome="not_restored"),
    P("locked_file_named_like_the_stepped_aside_file_kept", password="secret",
      keys=typed("secret"), prog_name="ABCABC.LCK", launch=True, outcome="not_restored"),
    # FAULT.COM fails DOS calls of the restore: a rename that does not put
    # the program in place gives the locked file its place back; when that
    # fails too, both copies stay beside it. An erase of the stepped-aside
    # locked file that fails leaves it as a spare; the restore stands.
    P("program_not_put_in_place_locked_file_back", password="secret", keys=typed("secret"),
      fault="F 56 2 1", outcome="not_restored"),
    P("locked_file_not_put_back_both_copies_kept", password="secret", keys=typed("secret"),
      fault="F 56 2 2", outcome="both_kept"),
    P("stepped_aside_file_not_erased_restore_stands", password="secret", keys=typed("secret"),
      fault="F 41 1 1", outcome="restored", spare=True),
] + [
    # The stub ended at each step of the restore in turn, as by a reset:
    # the program is always whole under a name of the three.
    P("ended_before_" + step, password="secret", keys=typed("secret"), fault="K " + call,
      break_at_start="OFF", outcome="killed")
    for step, call in (("the_temp_file_is_made", "5B 1"), ("the_second_block", "3F 3"),
                       ("the_first_flush", "0D 1"), ("the_locked_file_steps_aside", "56 1"),
                       ("the_program_takes_its_place", "56 2"), ("the_second_flush", "0D 2"),
                       ("the_locked_file_is_erased", "41 1"))
]


def dosbox_conf(autoexec):
    return """[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=4
[render]
frameskip=0
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
mididevice=none
[dos]
keyboardlayout=none
[autoexec]
""" + "\r\n".join(autoexec) + "\r\n"


def run_dosbox(work, autoexec, user=None, timeout=40, env_extra=None):
    conf = os.path.join(work, "dosbox.conf")
    with open(conf, "w", newline="") as f:
        f.write(dosbox_conf(autoexec))
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, HOME=home, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    env.pop("DISPLAY", None)
    if env_extra:
        env.update(env_extra)
    cmd = ["dosbox", "-conf", conf]
    if user is not None:
        cmd = ["setpriv", "--reuid=%d" % user, "--regid=%d" % user, "--clear-groups"] + cmd
    try:
        out = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure("DOSBox did not finish within %d s" % timeout)
    return out.stdout.decode("latin-1", "replace")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run_case(case, a):
    layout = Layout(a.header)
    stub = read(a.stub)
    check(len(stub) == layout.stub_size, "LockStub.exe has StubSize bytes")
    payload = read(os.path.join(a.bin, "PAYLOAD.COM"))
    if case.get("payload") == "empty":
        payload = b""
    back, word = case.get("colours", (1, 15))
    addend = case.get("addend", 0x5A)
    locked = lock(stub, layout, case["password"], payload, addend, back, word)
    banners = [(back, word)]
    if "twice" in case:
        outer_pw, oback, oword = case["twice"]
        locked = lock(stub, layout, outer_pw, locked, 0x21, oback, oword)
        banners = [(oback, oword), (back, word)]
    if "truncate" in case:
        locked = locked[:layout.stub_size + case["truncate"]]

    work = tempfile.mkdtemp(prefix="stub-%s-" % case["name"])
    try:
        os.chmod(work, 0o755)
        cdir, ddir, edir = (os.path.join(work, n) for n in "cde")
        for d in (cdir, ddir, edir):
            os.makedirs(d)
        # E: holds the tools, the keys and the dumps; C: the locked file.
        for helper in ("KEYFEED.COM", "SCRDUMP.COM", "SHELL.COM", "LAUNCH.COM", "PREP.COM",
                       "BRK.COM", "FAULT.COM"):
            shutil.copy(os.path.join(a.bin, helper), edir)
        with open(os.path.join(edir, "KEYS.BIN"), "wb") as f:
            f.write(b"".join(struct.pack("<H", k) for k in case["keys"]))
        prog = case.get("prog_name", "PROG.COM")
        pdir = os.path.join(cdir, case["folder"]) if "folder" in case else cdir
        os.makedirs(pdir, exist_ok=True)
        prog_path = os.path.join(pdir, prog)
        with open(prog_path, "wb") as f:
            f.write(locked)
        stale = {}
        for drive, name in case.get("stale", {}).items():
            stale[drive] = os.path.join(work, drive, name)
            with open(stale[drive], "wb") as f:
                f.write(b"another program " * 300)
        if case.get("temp_is_dir"):
            os.makedirs(os.path.join(pdir, TEMP_NAME))

        user = None
        if case.get("read_only") or case.get("folder_read_only"):
            # C: not writable. Root writes anyway, so root runs DOSBox as
            # nobody.
            os.chmod(prog_path, 0o444 if case.get("read_only") else 0o666)
            os.chmod(cdir, 0o555)
            if os.getuid() == 0:
                user = 65534
                home = os.path.join(work, "home")
                os.makedirs(home)
                for d in (ddir, edir, home):
                    os.chmod(d, 0o777)

        auto = ["@echo off", "mount c " + cdir, "mount d " + ddir, "mount e " + edir, "c:",
                r"E:\KEYFEED.COM E:\KEYS.BIN"]
        if case.get("prep"):
            auto.append(r"E:\PREP.COM " + case["prep"])
        auto.append(r"E:\SCRDUMP.COM")
        if case.get("no_comspec"):
            auto.append("set COMSPEC=" + case.get("comspec", ""))
        if case.get("fake_shell"):
            auto.append(r"set COMSPEC=E:\SHELL.COM")
        if case.get("other_drive") or case.get("folder_read_only"):
            auto.append("d:")
        brk = case.get("break_at_start", "ON")
        auto.append(r"E:\BRK.COM " + ("1" if brk == "ON" else "0"))
        if case.get("fault"):
            auto.append(r"E:\FAULT.COM " + case["fault"])
        run = "C:\\" + os.path.relpath(prog_path, cdir).replace("/", "\\") + case.get("args", "")
        if case.get("launch"):
            run = "E:\\LAUNCH.COM " + run
        auto += [run,
                 # The shell opens a redirection even when the test is false.
                 r"if errorlevel 1 echo nonzero>>E:\RC.TXT",
                 r"if not errorlevel 1 echo zero>>E:\RC.TXT",
                 r"E:\BRK.COM ?", r"E:\SCRDUMP.COM", "exit"]
        log = run_dosbox(work, auto, user=user)

        def cfile(name, d=cdir):
            for n in os.listdir(d):
                if n.lower() == name.lower():
                    return os.path.join(d, n)
            return None

        dumps = sorted(n for n in os.listdir(edir) if re.fullmatch(r"SCR\d\.BIN", n, re.I))
        check(len(dumps) >= 2, "screen dumps missing; DOSBox said:\n" + log[-2000:])
        screens = [Screen(read(os.path.join(edir, n))) for n in dumps]
        before, during, final = screens[0], screens[1:-1], screens[-1]
        outcome = case["outcome"]
        rc = cfile("RC.TXT", edir)
        rc_want = b"nonzero" if outcome == "killed" else b"zero"
        check(rc is not None and read(rc).strip() == rc_want, "exit code: %s" % rc_want.decode())
        brk_after = cfile("BRK.TXT", edir)
        brk_after = read(brk_after).decode("latin-1") if brk_after else None
        check(brk_after == brk, "BREAK %s after the stub, want %s as before it" % (brk_after, brk))

        ran = cfile("RAN.TXT")
        child_brk = cfile("CHILDBRK.TXT")
        shell = cfile("SHELL.TXT")
        now = read(prog_path) if cfile(prog, pdir) else None

        if outcome == "silent":
            check(not during, "the stub asked for nothing")
            check(final.chars == before.chars and final.attrs == before.attrs,
                  "screen untouched", final)
            check(now == locked, "locked file unchanged")
            check(ran is None, "nothing started")
            return

        # The banner as first drawn, in the colours of each stub in turn,
        # then the echo after each marked point of the typing.
        stars = case.get("stars", [0])
        check(len(during) >= len(banners), "a dump per prompt")
        if "twice" in case:
            for s, (b, w) in zip(during, banners):
                check_banner(s, b, w, 0)
        else:
            for s, n in zip(during, stars):
                check_banner(s, back, word, n)
            check(len(during) == len(stars), "one dump per marked point")

        # Of the restore's two names nothing is left but what stood there
        # before, each as it was, whichever way the stub ended.
        for path in stale.values():
            check(os.path.isfile(path) and read(path) == b"another program " * 300,
                  "%s left as it was" % path)
        there_before = set(stale.values())
        if outcome in ("killed", "both_kept") or case.get("spare"):
            there_before = None  # checked below
        elif case.get("temp_is_dir"):
            there_before.add(os.path.join(pdir, TEMP_NAME))
        if prog.lower() in (TEMP_NAME, PARK_NAME):
            there_before.add(prog_path)
        left = {cfile(n, d) for n in (TEMP_NAME, PARK_NAME) for d in {pdir, cdir, ddir}} - {None}
        if there_before is not None:
            check(left == there_before, "left behind: %s" % sorted(left - there_before))
        temp_c, park_c = cfile(TEMP_NAME, pdir), cfile(PARK_NAME, pdir)
        temp_now = read(temp_c) if temp_c and os.path.isfile(temp_c) else None
        park_now = read(park_c) if park_c else None
        start_attr = case.get("start_attr", 0x07)
        if outcome == "wrong":
            check_line_screen(final, PW_ERROR, 1, start_attr)
            check(now == locked, "locked file unchanged")
            check(ran is None, "nothing started")
        elif outcome == "inner_wrong":
            check_line_screen(final, PW_ERROR, 1)
            inner = locked[layout.payload_offset:]
            check(now == inner, "outer lock removed, inner locked file in place")
            check(ran is None, "payload not started")
        elif outcome == "no_comspec":
            check_line_screen(final, b"", 0)
            check(now == payload, "restore stands")
            check(ran is None, "nothing started")
        elif outcome == "restored":
            check_line_screen(final, b"", 0)
            check(now == payload, "program restored byte for byte")
            if case.get("spare"):
                check(park_now == locked and temp_c is None, "the locked file left as a spare")
            seen = read(child_brk).decode("latin-1") if child_brk else None
            check(seen == brk, "started program saw BREAK %s, want %s" % (seen, brk))
            if case.get("fake_shell"):
                check(shell is not None, "command interpreter started")
                check(read(shell) == b"RAN:/c " + run.encode(),
                      "command line %r" % read(shell))
            else:
                check(ran is not None, "restored program started")
                check(read(ran) == b"RAN:", "no arguments passed on: %r" % read(ran))
        elif outcome == "not_restored":
            check_line_screen(final, NOT_RESTORED, 0)
            check(ran is None and shell is None, "nothing started")
            check(now == locked, "locked file unchanged")
            if case.get("temp_is_dir"):
                check(os.path.isdir(os.path.join(pdir, TEMP_NAME)),
                      "directory in the temp file's way left alone")
        elif outcome == "both_kept":
            check_line_screen(final, NOT_RESTORED, 0)
            check(ran is None, "nothing started")
            check(now is None and park_now == locked and temp_now == payload,
                  "the locked file stepped aside, the program whole beside it")
        elif outcome == "killed":
            check(ran is None, "nothing started")
            left_as = "%s, %s %s, %s %s" % (
                "locked" if now == locked else "program" if now == payload else now and len(now),
                TEMP_NAME, temp_now and len(temp_now), PARK_NAME, park_now and len(park_now))
            if now == locked:
                # The temp file may be unfinished; the locked file is whole.
                check(park_c is None, "locked file in place, nothing stepped aside: " + left_as)
            elif now == payload:
                check(temp_c is None and park_now in (None, locked), "program in place: " + left_as)
            else:
                check(now is None and temp_now == payload and park_now == locked,
                      "nothing at the locked path: both copies whole beside it: " + left_as)
            check(left <= {temp_c, park_c}, "left behind: %s" % sorted(left))
        else:
            raise Failure("unknown outcome " + outcome)
    finally:
        if os.environ.get("KEL_KEEP_STUB_WORK"):
            sys.stderr.write("kept " + work + "\n")
        else:
            if os.path.isdir(os.path.join(work, "c")):
                os.chmod(os.path.join(work, "c"), 0o755)
            shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--case")
    ap.add_argument("--bin")
    ap.add_argument("--header")
    ap.add_argument("--stub")
    a = ap.parse_args()
    if a.list:
        print(";".join(c["name"] for c in CASES))
        return 0
    case = next((c for c in CASES if c["name"] == a.case), None)
    if case is None:
        sys.stderr.write("unknown case %s\n" % a.case)
        return 2
    try:
        run_case(case, a)
    except Failure as e:
        sys.stderr.write("FAIL %s: %s\n" % (case["name"], e))
        return 1
    print("ok", case["name"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
