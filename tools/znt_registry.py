"""Wine prefixes' registries as data: read the hives Wine saves (system.reg, user.reg), diff two
snapshots, and run programs in a prefix of the project's (tools/wine). Used by tools/make-msi, which
turns what the module's registration writes into the installer's rows, and by the installer's test.

A snapshot maps (hive, lower-case key) to (key, {lower-case value name: (name, type, data)}); hive is
"HKLM" or "HKCU", keys are relative to it, the default value's name is "". Types: "sz", "expand_sz",
"multi_sz", "dword", "binary", or "hex(N)" for others; data is a str, an int, or bytes.
"""

import os
import pathlib
import re
import shutil
import subprocess

ROOT = pathlib.Path(__file__).resolve().parent.parent

_HIVES = {"system.reg": "HKLM", "user.reg": "HKCU"}
_STRING_TYPES = {None: "sz", 2: "expand_sz", 7: "multi_sz"}


def _unescape(text):
    """Wine's string escapes: \\\\, \\", \\n, \\r, \\t, \\0 and \\xHHHH."""
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        n = text[i + 1]
        if n == "x":
            m = re.match(r"[0-9a-fA-F]{1,4}", text[i + 2 :])
            out.append(chr(int(m.group(0), 16)))
            i += 2 + len(m.group(0))
            continue
        out.append({"n": "\n", "r": "\r", "t": "\t", "0": "\0"}.get(n, n))
        i += 2
    return "".join(out)


def _quoted_end(line, start):
    """Index of the closing quote of the string opening at line[start]."""
    i = start + 1
    while line[i] != '"':
        i += 2 if line[i] == "\\" else 1
    return i


def _value(data):
    m = re.match(r'^(?:str\((\d+)\):)?"', data)
    if m:
        kind = int(m.group(1)) if m.group(1) else None
        text = _unescape(data[m.end() : _quoted_end(data, m.end() - 1)])
        return _STRING_TYPES.get(kind, "hex(%d)" % (kind or 1)), text
    if data.startswith("dword:"):
        return "dword", int(data[6:], 16)
    m = re.match(r"^hex(?:\((\w+)\))?:(.*)$", data)
    if m:
        raw = bytes(int(b, 16) for b in m.group(2).split(",") if b.strip())
        kind = int(m.group(1), 16) if m.group(1) else 3
        if kind == 3:
            return "binary", raw
        if kind in (2, 7, 1):
            text = raw.decode("utf-16-le").rstrip("\0")
            return _STRING_TYPES.get(kind if kind != 1 else None), text
        return "hex(%d)" % kind, raw
    raise ValueError("unknown registry value form: " + data[:40])


def read_hive(path, hive):
    """The keys and values of one hive file Wine saved."""
    keys = {}
    current = None
    lines = pathlib.Path(path).read_text(encoding="utf-8", errors="surrogateescape").split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        while line.endswith("\\") and i < len(lines):   # a long hex value goes on
            line = line[:-1] + lines[i].strip()
            i += 1
        if line.startswith("["):
            name = _unescape(line[1 : line.rindex("]")])
            current = (name, {})
            keys[(hive, name.lower())] = current
        elif current is not None and (line.startswith('"') or line.startswith("@=")):
            if line.startswith("@="):
                name, data = "", line[2:]
            else:
                end = _quoted_end(line, 0)
                name, data = _unescape(line[1:end]), line[end + 2 :]
            current[1][name.lower()] = (name,) + _value(data)
    return keys


def snapshot(prefix):
    """The prefix's registry; its wineserver must have ended (wait_for_server)."""
    keys = {}
    for file, hive in _HIVES.items():
        keys.update(read_hive(pathlib.Path(prefix) / file, hive))
    return keys


def diff(before, after, ignore=()):
    """(added or changed values, removed values, added keys, removed keys) from before to after;
    values as (hive, key, name, type, data), keys as (hive, key). Keys matching one of the ignore
    patterns (regular expressions on "HIVE\\key", case-insensitive) are left out."""
    def kept(hive, key):
        return not any(re.match(p, hive + "\\" + key, re.I) for p in ignore)

    changed, removed, addedKeys, removedKeys = [], [], [], []
    for where in sorted(set(before) | set(after)):
        key = (after.get(where) or before.get(where))[0]
        if not kept(where[0], key):
            continue
        old, new = before.get(where, (key, {}))[1], after.get(where, (key, {}))[1]
        if where not in before:
            addedKeys.append((where[0], key))
        if where not in after:
            removedKeys.append((where[0], key))
        for low, (name, kind, data) in sorted(new.items()):
            if old.get(low, (None, None, None))[1:] != (kind, data):
                changed.append((where[0], key, name, kind, data))
        for low, (name, kind, data) in sorted(old.items()):
            if low not in new:
                removed.append((where[0], key, name, kind, data))
    return changed, removed, addedKeys, removedKeys


def prefix_arch(prefix):
    """The prefix's bitness as Wine recorded it when it booted (win32 or win64); win32 for a prefix
    not booted yet."""
    try:
        with open(pathlib.Path(prefix) / "system.reg", encoding="utf-8", errors="replace") as hive:
            for line in hive:
                if line.startswith("#arch="):
                    return line.strip()[len("#arch="):]
                if line.startswith("["):
                    break
    except FileNotFoundError:
        pass
    return "win32"


def wine_env(prefix, arch=None):
    """The environment tools/wine gives its programs, for wineserver calls on the prefix."""
    out = subprocess.run(
        ["bash", "-c", 'source "$0/tools/wine-env.sh"; znt_wine_env "$1" "$2"; env -0', str(ROOT), str(prefix),
         arch or prefix_arch(prefix)],
        check=True, stdout=subprocess.PIPE).stdout
    return dict(item.split("=", 1) for item in out.decode().split("\0") if "=" in item)


def wine(prefix, *args, cwd=None, check=True, arch=None):
    """Runs a program in the prefix (booting it first when it is new, as a prefix of arch, win32 by
    default); returns its exit code. A booted prefix keeps its own bitness: Wine refuses another."""
    prefix = pathlib.Path(prefix).resolve()   # the program may run in another folder
    command = [str(ROOT / "tools/wine"), "--prefix", str(prefix), "--arch", arch or prefix_arch(prefix)]
    rc = subprocess.run(command + [str(a) for a in args], cwd=cwd,
                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    if check and rc != 0:
        raise RuntimeError("%s exited with %d in %s" % (" ".join(map(str, args)), rc, prefix))
    return rc


def wait_for_server(prefix):
    """Waits until the prefix's wineserver has ended and so written the registry to its files."""
    # No server of the prefix (a prefix never run) is no error: there is nothing to wait for.
    subprocess.run(["wineserver", "-w"], env=wine_env(pathlib.Path(prefix).resolve()), stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def fresh_prefix(folder, name, arch="win32"):
    """A new prefix folder/name of that bitness (win32, or win64, which runs 32- and 64-bit programs),
    as a copy of a booted template beside it, one per bitness (booted once: wineboot takes seconds, a
    copy less than one)."""
    folder = pathlib.Path(folder).resolve()
    template = folder / ("prefix-template-" + arch)
    if not (template / ".znt-ready").exists():
        wine(template, "cmd", "/c", "exit", arch=arch)
        wait_for_server(template)
    prefix = folder / name
    remove_prefix(prefix)
    shutil.copytree(template, prefix, symlinks=True)
    return prefix


def remove_prefix(prefix):
    """Removes a prefix once its wineserver has ended (a 64-bit prefix takes more than a gigabyte)."""
    prefix = pathlib.Path(prefix).resolve()
    if prefix.exists():
        wait_for_server(prefix)
        shutil.rmtree(prefix)


def drive_c(prefix, windowsPath):
    """The host path of C:\\... in the prefix."""
    assert windowsPath[:3].upper() == "C:\\"
    return pathlib.Path(prefix) / "drive_c" / windowsPath[3:].replace("\\", os.sep)
