#!/usr/bin/env python3
"""The installer's cycle in a fresh Wine prefix: build the MSI from the staged package, install it,
check it (the files, the registry against what DllRegisterServer writes, a sample streaming a clip
through the installed filter), uninstall it and check that the registry and Program Files are as they
were before. Then the shared category with a second product holding it, a help path list already
there, and the upgrade to the next version.

    msi_cycle.py --stage DIR --version V --work DIR --sample EXE --clip FILE --expect PATTERNS
"""

import argparse
import pathlib
import re
import shutil
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, str(ROOT / "tools"))
import znt_registry  # noqa: E402

INSTALL_FOLDER = r"C:\Program Files\Zantwerk\ZNTCalBk2"
CATEGORY_KEY = (r"Software\Classes\CLSID\{DA4E3DA0-D07D-11D0-BD50-00A0C911CE86}\Instance"
                r"\{F07EDB25-A730-49D4-BE3F-7DC7EA044154}")
FILTER_KEY = r"Software\Classes\CLSID\{3381006D-4866-451C-BCCF-FF0A7E889A2E}"
HELP_KEY = r"Software\Zantwerk\DShow\Help"
# Changes Wine makes whatever runs: its display device class (under ControlSet001 in Wine 10) and the
# device enumerator's cache of audio devices, which Wine 10 fills when the sample builds a graph.
# Windows Installer's own record keys (of products, features, components, upgrade codes) stay after
# the last product goes, empty.
NOISE = [r"HKLM\\System\\(CurrentControlSet|ControlSet\d+)\\Control\\Class\\",
         r"HKCU\\Software\\Microsoft\\ActiveMovie\\devenum\\"]
INSTALLER_RECORDS = [r"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\",
                     r"HKLM\\Software\\Classes\\Installer\\"]

failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
        print("FAIL: " + text)
    return condition


def classes(snapshot):
    """The values under HKLM\\Software\\Classes, less the installer's own records."""
    out = {}
    for (hive, low), (key, values) in snapshot.items():
        if hive == "HKLM" and low.startswith("software\\classes\\") and not low.startswith("software\\classes\\installer\\"):
            for vlow, (name, kind, data) in values.items():
                out[(low, vlow)] = (key, name, kind, data)
    return out


def files(prefix):
    root = znt_registry.drive_c(prefix, r"C:\Program Files")
    return sorted(p.relative_to(root).as_posix() + ("/" if p.is_dir() else "") for p in root.rglob("*"))


def msiexec(prefix, *args, cwd):
    rc = znt_registry.wine(prefix, "msiexec", *args, "/qn", cwd=cwd, check=False)
    znt_registry.wait_for_server(prefix)
    return rc


def shown(values):
    return "\n  ".join("%s\\%s [%s] = %r" % v[:4] if len(v) > 4 else repr(v) for v in values[:20])


def other_product(work, msi):
    """A second product that holds the category component: one file and that component, its rows
    taken from this package's tables."""
    def table(name):
        text = subprocess.run(["msiinfo", "export", str(msi), name], check=True, stdout=subprocess.PIPE,
                              text=True).stdout
        return [line.split("\t") for line in text.split("\n")[3:] if line]

    component = [row for row in table("Component") if row[0] == "ZANXVideoProcessorsCategory"][0]
    rows = [row for row in table("Registry") if row[5] == "ZANXVideoProcessorsCategory"]
    folder = work / "other"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    (folder / "other.txt").write_text("another product of the category\n")
    values = []
    for _, root, key, name, value, _ in rows:
        kind, value = ("integer", value[1:]) if value.startswith("#") else ("string", value)
        values.append('<RegistryValue Root="HKLM" Key="%s" Name="%s" Type="%s" Value="%s"%s/>'
                      % (key, name, kind, value, ' KeyPath="yes"' if row_is_key(component, rows, name) else ""))
    (folder / "other.wxs").write_text("""<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="6E1F4B8A-2C1D-4D57-9E55-0B8E4C2B7A11" Name="Other ZANX Processor" Language="1033" Version="1.0.0"
           Manufacturer="Zantwerk" UpgradeCode="6E1F4B8A-2C1D-4D57-9E55-0B8E4C2B7A12">
    <Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine"/>
    <Media Id="1" Cabinet="other.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFilesFolder">
        <Directory Id="OtherFolder" Name="OtherZANX">
          <Component Id="OtherFile" Guid="*"><File Id="other.txt" Source="other.txt" KeyPath="yes"/></Component>
          <Component Id="ZANXVideoProcessorsCategory" Guid="%s">
            %s
          </Component>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Other" Level="1"><ComponentRef Id="OtherFile"/><ComponentRef Id="ZANXVideoProcessorsCategory"/></Feature>
  </Product>
</Wix>
""" % (component[1].strip("{}"), "\n            ".join(values)))
    subprocess.run(["wixl", "-a", "x86", "-o", "other.msi", "other.wxs"], cwd=folder, check=True)
    return folder / "other.msi"


def row_is_key(component, rows, name):
    keyRow = component[5]
    return any(r[0] == keyRow and r[3] == name for r in rows)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--stage", required=True, type=pathlib.Path)
    parser.add_argument("--version", required=True)
    parser.add_argument("--work", required=True, type=pathlib.Path)
    parser.add_argument("--sample", required=True, type=pathlib.Path)
    parser.add_argument("--clip", required=True, type=pathlib.Path)
    parser.add_argument("--expect", required=True)
    args = parser.parse_args()
    args.sample, args.clip, args.stage = args.sample.resolve(), args.clip.resolve(), args.stage.resolve()
    work = args.work.resolve()
    work.mkdir(parents=True, exist_ok=True)
    msi = work / ("ZNTCalBk2-%s.msi" % args.version)
    subprocess.run([str(ROOT / "tools/make-msi"), "--stage", str(args.stage), "--version", args.version,
                    "--out", str(msi), "--work", str(work / "make")], check=True)

    prefix = znt_registry.fresh_prefix(work / "prefix-template", work / "prefix")
    znt_registry.wait_for_server(prefix)
    before, beforeFiles = znt_registry.snapshot(prefix), files(prefix)

    # Install.
    check(msiexec(prefix, "/i", msi.name, cwd=msi.parent) == 0, "msiexec /i failed")
    installed, installedFiles = znt_registry.snapshot(prefix), files(prefix)
    # The 32-bit module's folder (x86/) and the shared files, side by side in the install folder.
    shipped = sorted(f[len("x86/"):] if f.startswith("x86/") else f
                     for f in (p.relative_to(args.stage).as_posix() for p in args.stage.rglob("*") if p.is_file()
                               and p.name not in ("INSTALL.txt", "SHA256SUMS"))
                     if not f.startswith("x64/"))
    placed = [f[len("Zantwerk/ZNTCalBk2/"):] for f in installedFiles
              if f.startswith("Zantwerk/ZNTCalBk2/") and not f.endswith("/")]
    check(placed == shipped, "installed files [%s], expected [%s]" % (placed, shipped))
    check(any(f.startswith("Filters/") for f in placed), "no Filters\\ beside the module")
    help = installed.get(("HKLM", HELP_KEY.lower()), (None, {}))[1].get("path")
    check(help is not None and help[2] == INSTALL_FOLDER + "\\",
          "the help path list, absent before, is %r, expected the install folder" % (help,))

    # What the installer wrote is what the module's registration writes: registering the installed
    # module again changes nothing. (The type library's HELPDIR is the folder without its final
    # backslash there; the installer can name the folder only with it.)
    znt_registry.wine(prefix, "regsvr32", "/s", INSTALL_FOLDER + "\\ZNTCalBk2.dll")
    znt_registry.wait_for_server(prefix)
    registered = znt_registry.snapshot(prefix)
    a, b = classes(installed), classes(registered)
    for where in set(a) & set(b):
        if where[0].endswith("\\helpdir") and a[where][3] == b[where][3] + "\\":
            b[where] = a[where]
    differing = sorted(set(a.items()) ^ set(b.items()))
    check(not differing, "DllRegisterServer over the install changed:\n  " + shown([v for _, v in differing]))
    check(set(classes(installed)) - set(classes(before)), "the install wrote no classes")

    # A sample streams the clip through the installed filter.
    run = subprocess.run([str(ROOT / "tools/wine"), "--prefix", str(prefix), str(args.sample), args.clip.name],
                         cwd=args.clip.parent, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True)
    out = run.stdout.replace("\r", "")
    check(run.returncode == 0, "the sample exited with %d:\n%s" % (run.returncode, out))
    for pattern in args.expect.split("|"):
        check(re.search("^" + pattern + "$", out, re.M), "the sample printed no line %r:\n%s" % (pattern, out))
    znt_registry.wait_for_server(prefix)

    # Uninstall: nothing of the product is left, in the registry or in Program Files.
    check(msiexec(prefix, "/x", msi.name, cwd=msi.parent) == 0, "msiexec /x failed")
    after, afterFiles = znt_registry.snapshot(prefix), files(prefix)
    changed, removed, addedKeys, removedKeys = znt_registry.diff(before, after, NOISE)
    addedKeys = [k for k in addedKeys if not any(re.match(p, "\\".join(k), re.I) for p in INSTALLER_RECORDS)]
    check(not changed and not addedKeys, "left after uninstalling:\n  " + shown(changed + addedKeys))
    check(not removed and not removedKeys, "removed by uninstalling:\n  " + shown(removed + removedKeys))
    left = sorted(set(afterFiles) - set(beforeFiles))
    check(not left and afterFiles == beforeFiles, "Program Files after uninstalling differs: %s" % left)

    # The category is shared: uninstalling this product leaves it while another holds it.
    other = other_product(work, msi)
    check(msiexec(prefix, "/i", msi.name, cwd=msi.parent) == 0, "msiexec /i (again) failed")
    check(msiexec(prefix, "/i", other.name, cwd=other.parent) == 0, "msiexec /i of the other product failed")
    check(msiexec(prefix, "/x", msi.name, cwd=msi.parent) == 0, "msiexec /x (with the other product) failed")
    state = znt_registry.snapshot(prefix)
    check(("HKLM", CATEGORY_KEY.lower()) in state, "the category went with this product while another holds it")
    check(("HKLM", FILTER_KEY.lower()) not in state, "the filter's class stayed after uninstalling")
    check(msiexec(prefix, "/x", other.name, cwd=other.parent) == 0, "msiexec /x of the other product failed")
    state = znt_registry.snapshot(prefix)
    check(("HKLM", CATEGORY_KEY.lower()) not in state, "the category stayed after its last product went")

    # A help path list already there is another product's: the installer leaves it as it is.
    znt_registry.wine(prefix, "reg", "add", "HKLM\\" + HELP_KEY, "/v", "Path", "/d", r"C:\Other;D:\Help", "/f")
    check(msiexec(prefix, "/i", msi.name, cwd=msi.parent) == 0, "msiexec /i (with a help path) failed")
    state = znt_registry.snapshot(prefix)
    path = state.get(("HKLM", HELP_KEY.lower()), (None, {}))[1].get("path", (None, None, None))[2]
    check(path == r"C:\Other;D:\Help", "the installer changed the help path list to %r" % path)
    check(msiexec(prefix, "/x", msi.name, cwd=msi.parent) == 0, "msiexec /x (with a help path) failed")
    state = znt_registry.snapshot(prefix)
    path = state.get(("HKLM", HELP_KEY.lower()), (None, {}))[1].get("path", (None, None, None))[2]
    check(path == r"C:\Other;D:\Help", "uninstalling changed the help path list to %r" % path)

    # A newer version replaces this one: one product afterwards, the same registry, and nothing left
    # once it goes too.
    # The release after this one in its last field, which Windows Installer alone does not compare.
    newer = args.version.rsplit(".", 1)[0] + "." + str(int(args.version.rsplit(".", 1)[1]) + 1)
    newerMsi = work / ("ZNTCalBk2-%s.msi" % newer)
    subprocess.run([str(ROOT / "tools/make-msi"), "--stage", str(args.stage), "--version", newer,
                    "--out", str(newerMsi), "--work", str(work / "make")], check=True)
    before = znt_registry.snapshot(prefix)
    check(msiexec(prefix, "/i", msi.name, cwd=msi.parent) == 0, "msiexec /i (before the upgrade) failed")
    first = znt_registry.snapshot(prefix)
    check(msiexec(prefix, "/i", newerMsi.name, cwd=msi.parent) == 0, "msiexec /i of version %s failed" % newer)
    upgraded = znt_registry.snapshot(prefix)
    products = [k for (hive, low), (k, v) in upgraded.items()
                if re.match(r"software\\classes\\installer\\products\\[0-9a-f]{32}$", low)]
    check(len(products) == 1, "after the upgrade Windows Installer lists %d products: %s" % (len(products), products))
    differing = sorted(set(classes(first).items()) ^ set(classes(upgraded).items()))
    check(not differing, "the upgrade changed the classes:\n  " + shown([v for _, v in differing]))
    check(files(prefix) == installedFiles, "the upgrade left other files in Program Files")
    check(msiexec(prefix, "/x", newerMsi.name, cwd=msi.parent) == 0, "msiexec /x of version %s failed" % newer)
    changed, removed, addedKeys, removedKeys = znt_registry.diff(before, znt_registry.snapshot(prefix), NOISE)
    addedKeys = [k for k in addedKeys if not any(re.match(p, "\\".join(k), re.I) for p in INSTALLER_RECORDS)]
    check(not changed and not addedKeys and not removed and not removedKeys,
          "left after uninstalling the upgrade:\n  " + shown(changed + addedKeys + removed + removedKeys))

    if failures:
        sys.exit("msi cycle: %d failures" % len(failures))
    print("msi cycle: installed, checked, uninstalled, nothing left; the shared category held")


if __name__ == "__main__":
    main()
