#!/usr/bin/env python3
"""The setup program in a Wine prefix of its own, made fresh for the run:
installed for all users (/ALLUSERS) and for the current user, silently (/S),
each time checked in the registry and on disk, read and changed through
Keldara's own settings reader and writer, run from the command line, and
uninstalled again.

  setup_test.py --wine-run W --setup KeldaraSetup.exe --check settings_check.exe
                --keldara Keldara.exe --ornaby Ornaby.exe
"""
import argparse
import os
import shutil
import subprocess
import struct
import sys
import tempfile
import time

CLASS = "crypt file"
UNINSTALL = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Keldara"
# Present in every prefix: an export that lacks it did not run at all.
CONTROL_KEY = r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\AeDebug"


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


def first_values(dir_value):
    """(key below the class, value name, kind, first value) of a fresh installation;
    dir_value is (kind, value) of the database path."""
    rows = [("Settings\\MainWin", "Width", "dword", 591), ("Settings\\MainWin", "Height", "dword", 479)]
    for lst, last in (("Source", "FileType"), ("Crypted", "EncryptedBy")):
        for name, width in zip(("Name", "Size", "Date", "Attributes", last), (100, 80, 50, 50, 50)):
            rows.append(("Settings\\ListView\\" + lst, name, "dword", width))
    bands = ((1, 405, "StatusBar2"), (1, 185, "StatusBar1"), (1, 185, "Method_Panel"), (0, 392, "StatusBar3"))
    for n, (brk, width, control) in enumerate(bands, 1):
        key = "Settings\\CoolBands\\%d" % n
        rows += [(key, "Break", "dword", brk), (key, "Width", "dword", width), (key, "Control", "sz", control)]
    for name, value in (("OnePassword", 0), ("Expire", 0), ("OnePerList", 0), ("ShowCry", 0),
                        ("ShowTIP", 1), ("Method", 3)):
        rows.append(("Settings\\Options", name, "dword", value))
    for name, kind, value in (("Store", "dword", 0), ("Dir",) + dir_value,
                              ("Expires", "dword", 0), ("ExpTime", "dword", 0)):
        rows.append(("Settings\\MasterPass", name, kind, value))
    return rows


def parse_reg(text):
    """{key path, lower case: {value name, lower case ("" the default): (kind, value)}}"""
    keys, cur = {}, None
    lines = []
    for line in text.splitlines():
        # A long hex value goes on over lines that end in a backslash.
        if lines and lines[-1].endswith("\\"):
            lines[-1] = lines[-1][:-1] + line.strip()
        else:
            lines.append(line)
    for line in lines:
        if line.startswith("[") and line.endswith("]"):
            cur = keys.setdefault(line[1:-1].lower(), {})
            continue
        if cur is None or "=" not in line or not (line.startswith('"') or line.startswith("@")):
            continue
        if line.startswith("@"):
            name, rest = "", line[2:]
        else:
            end = 1
            while line[end] != '"':
                end += 2 if line[end] == "\\" else 1
            name, rest = unescape(line[1:end]), line[end + 2:]
        if rest.startswith('"'):
            cur[name.lower()] = ("sz", unescape(rest[1:-1]))
        elif rest.startswith("dword:"):
            cur[name.lower()] = ("dword", int(rest[6:], 16))
        elif rest.startswith("hex(2):"):
            data = bytes(int(b, 16) for b in rest[7:].split(",") if b)
            cur[name.lower()] = ("expand", data.decode("utf-16-le").rstrip("\0"))
        else:
            cur[name.lower()] = ("other", rest)
    return keys


def unescape(s):
    out, i = [], 0
    while i < len(s):
        if s[i] == "\\" and i + 1 < len(s):
            i += 1
        out.append(s[i])
        i += 1
    return "".join(out)


def wine_locale(wine_run):
    """The locale scripts/wine-run gives Wine, from the file beside it."""
    path = os.path.join(os.path.dirname(os.path.abspath(wine_run)), "wine-locale")
    with open(path) as f:
        lines = [l.strip() for l in f if l.strip() and not l.startswith("#")]
    check(len(lines) == 1, "%s names no single locale" % path)
    return lines[0]


class Prefix:
    def __init__(self, wine_run):
        self.wine_run = wine_run
        self.dir = tempfile.mkdtemp(prefix="keldara-setup-")
        # Every Wine program started here, through wine-run or not, runs
        # in the locale wine-run pins.
        locale = wine_locale(wine_run)
        self.env = dict(os.environ, WINEPREFIX=self.dir, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", LANG=locale, LC_ALL=locale)
        self.server = False

    def tool(self, args, timeout):
        """Runs args; its output goes to a file, never a pipe: a Wine service the
        program starts keeps its handles open long after it ended."""
        with tempfile.TemporaryFile() as out:
            try:
                rc = subprocess.run(args, env=self.env, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT, timeout=timeout).returncode
            except subprocess.TimeoutExpired:
                raise Failure("%s did not end within %d s" % (" ".join(args), timeout))
            out.seek(0)
            return rc, out.read().decode("latin-1", "replace")

    def start(self, booted=None):
        """Makes the prefix as the run command makes its own (scripts/wine-prefix).
        booted(), when given, runs while no Wine process is up, before the
        server that serves the rest starts (drives made then are seen)."""
        maker = os.path.join(os.path.dirname(os.path.abspath(self.wine_run)), "wine-prefix")
        rc, out = self.tool([maker, self.dir], 300)
        check(rc == 0, "%s failed:\n%s" % (maker, out[-2000:]))
        if booted:
            booted()
        self.tool(["wineserver", "-p"], 30)
        self.server = True
        # A crash must end the program with its own code, not wait in a debugger.
        self.run(["reg", "add", CONTROL_KEY, "/v", "Debugger", "/t", "REG_SZ",
                  "/d", r"Z:\bin\true %ld %ld", "/f"], "the debugger setting")
        users = [u for u in os.listdir(self.c("users")) if u.lower() != "public"]
        check(len(users) == 1, "one user in the new prefix: %s" % users)
        self.user = users[0]

    def stop(self):
        if self.server:
            try:
                self.tool(["wineserver", "-k"], 30)
            except Failure:
                pass
        shutil.rmtree(self.dir, ignore_errors=True)

    def c(self, *parts):
        return os.path.join(self.dir, "drive_c", *parts)

    def run(self, args, what, timeout=120):
        rc, out = self.tool([self.wine_run] + args, timeout)
        check(rc == 0, "%s: exit code %d\n%s" % (what, rc, out[-2000:]))
        return out

    def export(self, keys):
        """The registry keys (full paths) with their subkeys, as parse_reg gives them."""
        work = tempfile.mkdtemp(dir=self.dir)
        lines = ["@echo off"]
        for i, key in enumerate([CONTROL_KEY] + keys):
            lines.append('reg export "%s" "Z:%s" /y >nul 2>nul' % (key, os.path.join(work, "%d.reg" % i).replace("/", "\\")))
        bat = os.path.join(work, "export.bat")
        with open(bat, "w", newline="\r\n") as f:
            f.write("\n".join(lines) + "\n")
        self.tool(["wine", "cmd", "/c", "Z:" + bat.replace("/", "\\")], 120)
        found = {}
        for name in os.listdir(work):
            if name.endswith(".reg"):
                with open(os.path.join(work, name), "rb") as f:
                    found.update(parse_reg(f.read().decode("utf-16")))
        shutil.rmtree(work, ignore_errors=True)
        check(CONTROL_KEY.lower() in found, "reg export did not run")
        return found


def pe_debug_parts(path):
    """The debugging sections (".debug_*", long names resolved through the
    COFF string table) and whether a symbol table is left, of a PE file."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:2] == b"MZ", "%s is a program" % path)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    check(data[pe:pe + 4] == b"PE\0\0", "%s has a PE header" % path)
    sections, symbols_at, symbols, optional = struct.unpack_from("<2xH4xIIH", data, pe + 4)
    table = pe + 24 + optional
    strings = symbols_at + 18 * symbols
    names = []
    for i in range(sections):
        raw = data[table + 40 * i:table + 40 * i + 8].rstrip(b"\0")
        if raw.startswith(b"/") and symbols_at:
            at = strings + int(raw[1:])
            raw = data[at:data.index(b"\0", at)]
        names.append(raw.decode("latin-1"))
    return [n for n in names if n.startswith((".debug", ".zdebug"))], symbols_at != 0


def win(path):
    return path.replace("/", "\\")


class Installation:
    """Where one mode puts things: root key of the file types, program folder."""

    def __init__(self, prefix, all_users):
        self.prefix = prefix
        user = prefix.user
        if all_users:
            self.root, self.other = "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"
            self.instdir = r"C:\Program Files\Keldara"
        else:
            self.root, self.other = "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"
            self.instdir = "C:\\users\\%s\\AppData\\Local\\Programs\\Keldara" % user
        self.mode = "for all users" if all_users else "for the current user"
        self.data_dir = "C:\\users\\%s\\AppData\\Roaming\\Keldara" % user
        # For all users a path each user's Keldara takes as that user's own.
        self.dir_value = ("expand", "%APPDATA%\\Keldara\\xwords.001") if all_users else \
            ("sz", self.data_dir + "\\xwords.001")
        self.all_users = all_users
        self.sendto = prefix.c("users", user, "AppData", "Roaming", "Microsoft", "Windows", "SendTo",
                               "Keldara.lnk")
        menus = {True: prefix.c("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs", "Keldara"),
                 False: prefix.c("users", user, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
                                 "Programs", "Keldara")}
        # The Start menu of the users it is for, and the one it must leave alone.
        self.menu, self.other_menu = menus[all_users], menus[not all_users]

    def unix(self, winpath):
        return self.prefix.c(*winpath[3:].split("\\"))

    def keys(self, root):
        return [root + "\\Software\\Classes\\.cry", root + "\\Software\\Classes\\" + CLASS,
                root + "\\" + UNINSTALL]

    def export(self):
        return self.prefix.export(self.keys(self.root) + self.keys(self.other))

    def settings(self, root):
        """The values under root's settings key: {key path: {name: (kind, value)}}."""
        top = (root + "\\Software\\Classes\\" + CLASS + "\\Settings").lower()
        return {k: v for k, v in self.export().items() if k == top or k.startswith(top + "\\")}

    def check_installed(self, built):
        reg = self.export()
        classes = (self.root + "\\Software\\Classes\\").lower()
        cls = classes + CLASS

        def value(key, name):
            return reg.get(key, {}).get(name.lower())

        exe = self.instdir + "\\Keldara.exe"
        for key, name, want, what in (
                (classes + ".cry", "", ("sz", CLASS), "the file type of .cry"),
                (cls + "\\defaulticon", "", ("sz", exe), "DefaultIcon: the program's path"),
                (cls + "\\shell\\open\\command", "", ("sz", '"%s" "%%1"' % exe), "the open command")):
            check(value(key, name) == want, "%s: %s: %s, expected %s" % (self.mode, what, value(key, name), want))
        description = value(cls, "")
        check(description is not None and description[0] == "sz" and description[1],
              "%s: the file type has a name" % self.mode)
        for key, name, kind, first in first_values(self.dir_value):
            got = value(cls + "\\" + key.lower(), name)
            check(got == (kind, first),
                  "%s: %s\\%s is %s, expected %s" % (self.mode, key, name, got, (kind, first)))

        entry = reg.get((self.root + "\\" + UNINSTALL).lower(), {})
        check(entry.get("displayname") == ("sz", "Keldara"), "%s: an Add/Remove Programs entry" % self.mode)
        check(entry.get("installlocation") == ("sz", self.instdir), "%s: its install location" % self.mode)
        uninstall = entry.get("uninstallstring", ("", ""))[1]
        check(uninstall.startswith('"%s\\Uninstall.exe"' % self.instdir),
              "%s: the uninstall command %r" % (self.mode, uninstall))
        for key in self.keys(self.other):
            check(key.lower() not in reg, "%s: nothing under %s" % (self.mode, key))

        for name, path in built.items():
            installed = self.unix(self.instdir + "\\" + name)
            check(os.path.isfile(installed), "%s: %s installed" % (self.mode, name))
            with open(installed, "rb") as f, open(path, "rb") as g:
                check(f.read() == g.read(), "%s: %s installed as built for shipping" % (self.mode, name))
            debug, symbols = pe_debug_parts(installed)
            check(not debug and not symbols, "%s: %s installed without debugging information: sections %s, %s"
                  % (self.mode, name, debug, "a symbol table" if symbols else "no symbol table"))
        check(os.path.isfile(self.unix(self.instdir + "\\Uninstall.exe")), "%s: the uninstaller" % self.mode)
        # For all users the folder is each user's Keldara's to make.
        check(os.path.isdir(self.unix(self.data_dir)) != self.all_users,
              "%s: the folder of the password database %s" % (self.mode, "left" if self.all_users else "made"))
        check(os.path.isfile(self.sendto), "%s: the Send To shortcut" % self.mode)
        with open(self.sendto, "rb") as f:
            link = f.read()
        check(link[:4] == b"L\0\0\0" and exe.encode("latin-1") in link,
              "%s: the Send To shortcut points at %s" % (self.mode, exe))
        for program in ("Keldara", "Ornaby"):
            entry = os.path.join(self.menu, program + ".lnk")
            check(os.path.isfile(entry), "%s: the Start-menu entry %s" % (self.mode, entry))
            with open(entry, "rb") as f:
                link = f.read()
            target = "%s\\%s.exe" % (self.instdir, program)
            check(link[:4] == b"L\0\0\0" and target.encode("latin-1") in link,
                  "%s: the Start-menu entry %s points at %s" % (self.mode, program, target))
        check(not os.path.exists(self.other_menu), "%s: nothing in %s" % (self.mode, self.other_menu))
        return uninstall

    def uninstall(self, command):
        # The settings under the user's own classes are the user's to keep.
        kept = None if self.all_users else self.settings(self.root)
        exe, args = command[1:].split('"', 1)
        self.prefix.run([exe] + args.split() + ["/S"], "%s: the uninstaller" % self.mode)
        # The uninstaller runs on from a copy of itself; its folder goes last.
        end = time.time() + 30
        while os.path.exists(self.unix(self.instdir)) and time.time() < end:
            time.sleep(0.2)
        check(not os.path.exists(self.unix(self.instdir)), "%s: the program folder removed" % self.mode)
        reg = self.export()
        cls = (self.root + "\\Software\\Classes\\" + CLASS).lower()
        for key in self.keys(self.root):
            if key.lower() == cls and kept is not None:
                continue
            check(key.lower() not in reg, "%s: %s removed" % (self.mode, key))
        if kept is not None:
            check(kept, "current user: settings before the uninstaller")
            rest = sorted(k for k in reg if k == cls or k.startswith(cls + "\\"))
            check(all(k == cls or k.startswith(cls + "\\settings") for k in rest) and "" not in reg.get(cls, {}),
                  "current user: the file type removed, only its settings left: %s %s" % (rest, reg.get(cls)))
            check(self.settings(self.root) == kept, "current user: the user's settings kept by the uninstaller")
        check(not os.path.exists(self.sendto), "%s: the Send To shortcut removed" % self.mode)
        check(not os.path.exists(self.menu), "%s: the Start-menu entries removed" % self.mode)


def command_line(prefix, inst, reader):
    """Keldara started through the Send To shortcut with a file and a password,
    then from its own command line: each run encrypts or decrypts and ends with
    no window left (a box saying it was not installed correctly would keep it
    open)."""
    work = prefix.c("keldara work")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    plain = os.path.join(work, "two words.txt")
    text = b"handed over by Send To"
    with open(plain, "wb") as f:
        f.write(text)
    # The user's own settings, whichever way it was installed.
    settings = "HKEY_CURRENT_USER\\Software\\Classes\\%s\\Settings" % CLASS
    # The password of the command line goes without a dialog; no database.
    prefix.run(["reg", "add", settings + "\\Options", "/v", "OnePassword", "/t", "REG_DWORD", "/d", "1", "/f"],
               "the one-password setting")
    prefix.run(["reg", "add", settings + "\\MasterPass", "/v", "Store", "/t", "REG_DWORD", "/d", "0", "/f"],
               "the store setting")
    target = "C:\\keldara work\\two words.txt"
    # Send To runs the shortcut's program (the installed Keldara.exe, checked
    # above) with the chosen file as its argument; the password comes first.
    prefix.run([inst.instdir + "\\Keldara.exe", "/pass:Secret12", target], "Keldara as Send To starts it", timeout=60)
    check(os.path.isfile(plain + ".cry") and not os.path.exists(plain), "Send To: the file encrypted")
    out = os.path.join(tempfile.mkdtemp(dir=prefix.dir), "plain")
    rc = subprocess.run([reader, plain + ".cry", "Secret12", out], stdout=subprocess.DEVNULL,
                        stderr=subprocess.STDOUT).returncode
    check(rc == 0, "Send To: libgcrypt reads the .cry (exit code %d)" % rc)
    with open(out, "rb") as f:
        check(f.read() == text, "Send To: the .cry holds the file")
    # Its own command line, option and extension in capitals.
    prefix.run([inst.instdir + "\\Keldara.exe", "/PASS:Secret12", target.upper() + ".CRY"],
               "Keldara decrypting from its command line", timeout=60)
    check(os.path.isfile(plain) and not os.path.exists(plain + ".cry"), "command line: the file decrypted")
    with open(plain, "rb") as f:
        check(f.read() == text, "command line: the decrypted file")


def main():
    ap = argparse.ArgumentParser()
    for opt in ("wine-run", "setup", "check", "keldara", "ornaby", "reader"):
        ap.add_argument("--" + opt, required=True)
    a = ap.parse_args()
    for tool in ("wine", "wineboot", "wineserver"):
        if shutil.which(tool) is None:
            sys.stderr.write("FAIL: %s is missing (Debian packages wine, wine64)\n" % tool)
            return 1
    if not os.access(a.reader, os.X_OK):
        sys.stderr.write("FAIL: the libgcrypt reader %s is missing (native build)\n" % a.reader)
        return 1
    built = {"Keldara.exe": a.keldara, "Ornaby.exe": a.ornaby}
    setup = "Z:" + win(os.path.abspath(a.setup))
    checker = "Z:" + win(os.path.abspath(a.check))
    prefix = Prefix(a.wine_run)
    try:
        prefix.start()

        machine = Installation(prefix, True)
        prefix.run([setup, "/S", "/ALLUSERS"], "setup /S /ALLUSERS")
        command = machine.check_installed(built)
        installed = machine.settings("HKEY_LOCAL_MACHINE")
        # The user's Keldara reads the machine's keys and makes the user's
        # database folder; what the user changes goes into the user's keys.
        print(prefix.run([checker, "roundtrip", machine.instdir], "the settings round trip").strip())
        mine = machine.settings("HKEY_CURRENT_USER")
        options = ("hkey_current_user\\software\\classes\\%s\\settings\\options" % CLASS)
        check(mine.get(options, {}).get("method") == ("dword", 4),
              "all users: the changed method in the user's keys: %s" % mine.get(options))
        check(machine.settings("HKEY_LOCAL_MACHINE") == installed, "all users: the machine's keys unchanged")
        # Installing again replaces the programs; the machine's keys and the
        # user's changes stay.
        prefix.run([setup, "/S", "/ALLUSERS"], "setup /S /ALLUSERS, a second time")
        check(machine.settings("HKEY_LOCAL_MACHINE") == installed, "all users: the machine's keys kept")
        print(prefix.run([checker, "changed", machine.instdir], "the settings kept").strip())
        command_line(prefix, machine, os.path.abspath(a.reader))
        check(machine.settings("HKEY_LOCAL_MACHINE") == installed, "all users: the program left the machine's keys")
        machine.uninstall(command)
        check(not os.path.exists(machine.unix(machine.data_dir)), "all users: the empty data folder removed")
        # The user's own settings are the user's: the machine's uninstaller
        # leaves them, as it must leave every other user's.
        check(machine.settings("HKEY_CURRENT_USER") != {}, "all users: the user's own settings left")
        prefix.run(["reg", "delete", "HKCU\\Software\\Classes\\" + CLASS, "/f"], "a user without settings")

        user = Installation(prefix, False)
        prefix.run([setup, "/S"], "setup /S")
        command = user.check_installed(built)
        print(prefix.run([checker, "roundtrip", user.instdir], "the per-user settings round trip").strip())
        prefix.run([setup, "/S"], "setup /S, a second time")
        print(prefix.run([checker, "changed", user.instdir], "the per-user settings kept").strip())
        command_line(prefix, user, os.path.abspath(a.reader))
        # A password database the user made stays, and with it its folder.
        database = user.unix(user.data_dir + "\\xwords.001")
        with open(database, "wb") as f:
            f.write(b"PT98")
        user.uninstall(command)
        check(os.path.isfile(database), "current user: the password database kept")
    except Failure as e:
        sys.stderr.write("FAIL: %s\n" % e)
        return 1
    finally:
        prefix.stop()
    print("ok: installed, read, changed and uninstalled for all users and for the current user")
    return 0


if __name__ == "__main__":
    sys.exit(main())
