#!/usr/bin/env python3
"""The whole road of a lock: Ornaby locks a DOS program through its windows
under Wine, then DOSBox starts the locked file, the password is typed, and
the program is restored in place and runs.

  road_test.py --wine-run W --tool ornaby_lock_tool.exe --ornaby Ornaby.exe
               --bin DIR(KEYFEED.COM SCRDUMP.COM PAYLOAD.COM) --header StubImage.h
               --stub LockStub.exe --stub-tests DIR(stub_case.py)
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile


def winpath(p):
    return "Z:" + os.path.abspath(p).replace("/", "\\")


def main():
    ap = argparse.ArgumentParser()
    for opt in ("wine-run", "tool", "ornaby", "bin", "header", "stub", "stub-tests"):
        ap.add_argument("--" + opt, required=True)
    a = ap.parse_args()
    # The stub's DOSBox harness: its key words, screen dumps and checks.
    sys.path.insert(0, a.stub_tests)
    import stub_case as dos

    layout = dos.Layout(a.header)
    password, word, back = "Road42", 14, 1
    work = tempfile.mkdtemp(prefix="ornaby-road-")
    try:
        cdir, edir = os.path.join(work, "c"), os.path.join(work, "e")
        os.makedirs(cdir)
        os.makedirs(edir)
        payload = dos.read(os.path.join(a.bin, "PAYLOAD.COM"))
        # A .COM image under an .exe name: DOS goes by the missing "MZ".
        prog = os.path.join(cdir, "PROG.EXE")
        with open(prog, "wb") as f:
            f.write(payload)

        run = subprocess.run([a.wine_run, a.tool, winpath(a.ornaby), winpath(cdir), "PROG.EXE",
                              str(word), str(back), password],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        out = run.stdout.decode("latin-1", "replace")
        dos.check(run.returncode == 0, "Ornaby did not lock PROG.EXE:\n" + out[-2000:])
        locked = dos.read(prog)
        dos.check(locked == dos.lock(dos.read(a.stub), layout, password, payload,
                                     locked[layout.addend_pos], back, word),
                  "PROG.EXE is the stub, the scrambled password and the program")
        dos.check(not os.path.exists(os.path.join(cdir, dos.TEMP_NAME)), "no temporary file beside it")

        for helper in ("KEYFEED.COM", "SCRDUMP.COM"):
            shutil.copy(os.path.join(a.bin, helper), edir)
        with open(os.path.join(edir, "KEYS.BIN"), "wb") as f:
            f.write(b"".join(struct.pack("<H", k) for k in dos.typed(password)))
        log = dos.run_dosbox(work, ["@echo off", "mount c " + cdir, "mount e " + edir, "c:",
                                    r"E:\KEYFEED.COM E:\KEYS.BIN", r"C:\PROG.EXE",
                                    r"E:\SCRDUMP.COM", "exit"])
        dumps = sorted(n for n in os.listdir(edir) if n.upper().startswith("SCR") and n.upper().endswith(".BIN"))
        dos.check(len(dumps) == 2, "a screen at the prompt and one at the end; DOSBox said:\n" + log[-2000:])
        prompt = dos.Screen(dos.read(os.path.join(edir, dumps[0])))
        dos.check_banner(prompt, back, word, 0)
        dos.check(dos.read(prog) == payload, "PROG.EXE restored byte for byte")
        ran = [n for n in os.listdir(cdir) if n.upper() == "RAN.TXT"]
        dos.check(len(ran) == 1, "the restored program ran")
    except dos.Failure as e:
        sys.stderr.write("FAIL: %s\n" % e)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok: locked by Ornaby, unlocked in DOSBox, restored and run")
    return 0


if __name__ == "__main__":
    sys.exit(main())
