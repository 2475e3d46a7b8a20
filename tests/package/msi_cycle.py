#!/usr/bin/env python3
"""The installer's cycle in a fresh Wine prefix: build the MSI from the staged package, install it,
check it (the files, the registry against what DllRegisterServer writes, a sample streaming a clip
through the installed filter), uninstall it and check that the registry and Program Files are as they
were before. Then the shared category with a second product holding it, a help path list already
there, and the upgrade to the next version.

    msi_cycle.py [--arch x86|x64] --stage DIR --version V --work DIR --sample EXE [--sample EXE]
                 --clip FILE --expect PATTERNS

--arch x86 (the default) takes the x86 package into a 32-bit prefix; --arch x64 the x64 package,
which carries both modules, into a 64-bit prefix, where each module is checked in its own registry
view and Program Files folder, each sample (one of each bitness) streams the clip, and the x86
package installed first is replaced by the x64 one.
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
CATEGORY_KEY = (r"CLSID\{DA4E3DA0-D07D-11D0-BD50-00A0C911CE86}\Instance"
                r"\{F07EDB25-A730-49D4-BE3F-7DC7EA044154}")   # under a view's classes
FILTER_KEY = r"CLSID\{3381006D-4866-451C-BCCF-FF0A7E889A2E}"
HELP_KEY = r"Zantwerk\DShow\Help"                           # under a view's Software


class Module:
    """An installed module: its bitness, the folder it is installed in, the regsvr32 of its bitness,
    and its registry view's Software and classes keys as the prefix holds them (a 32-bit prefix has
    the 32-bit view alone, in the plain keys; a 64-bit one keeps it under Wow6432Node)."""

    def __init__(self, arch, folder, regsvr32, software, classes):
        self.arch, self.folder, self.regsvr32 = arch, folder, regsvr32
        self.helpKey = software + HELP_KEY
        self.categoryKey = classes + CATEGORY_KEY
        self.filterKey = classes + FILTER_KEY


# The modules of each package, the first holding the shared files.
PACKAGES = {
    "x86": [Module("x86", INSTALL_FOLDER, "regsvr32", "Software\\", "Software\\Classes\\")],
    "x64": [Module("x64", INSTALL_FOLDER, "regsvr32", "Software\\", "Software\\Classes\\"),
            Module("x86", r"C:\Program Files (x86)\Zantwerk\ZNTCalBk2", r"C:\windows\syswow64\regsvr32.exe",
                   "Software\\Wow6432Node\\", "Software\\Classes\\Wow6432Node\\")],
}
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
    """What the Program Files folders hold (both on a 64-bit system), below drive_c."""
    root = znt_registry.drive_c(prefix, "C:\\")
    return sorted(p.relative_to(root).as_posix() + ("/" if p.is_dir() else "")
                  for folder in ("Program Files", "Program Files (x86)") for p in (root / folder).rglob("*"))


def value(snapshot, key, name):
    return snapshot.get(("HKLM", key.lower()), (None, {}))[1].get(name.lower(), (None, None, None))[2]


def make_msi(args, version, out, package=None):
    subprocess.run([str(ROOT / "tools/make-msi"), "--package", package or args.arch, "--stage", str(args.stage),
                    "--version", version, "--out", str(out), "--work", str(args.work / "make")], check=True)


def msiexec(prefix, *args, cwd):
    rc = znt_registry.wine(prefix, "msiexec", *args, "/qn", cwd=cwd, check=False)
    znt_registry.wait_for_server(prefix)
    return rc


def shown(values):
    return "\n  ".join("%s\\%s [%s] = %r" % v[:4] if len(v) > 4 else repr(v) for v in values[:20])


def table(msi, name):
    """The rows of one of the package's tables, as lists of fields."""
    text = subprocess.run(["msiinfo", "export", str(msi), name], check=True, stdout=subprocess.PIPE,
                          text=True).stdout
    return [line.split("\t") for line in text.split("\n")[3:] if line]


def places(msi, snapshot, wow64):
    """Where each registry row of the package lands, as a lower-case key under HKLM and a value name:
    a 32-bit component's row on a 64-bit system in the 32-bit view (under Wow6432Node), and through
    the links the prefix's registry holds (the keys the two views share)."""
    links = {}
    for (hive, low), (key, values) in snapshot.items():
        target = values.get("symboliclinkvalue", (None, None, None))
        if hive == "HKLM" and target[1] == "hex(6)":
            links[low] = re.sub(r"^\\registry\\machine\\", "", target[2].decode("utf-16-le"), flags=re.I).lower()
    bits64 = {row[0] for row in table(msi, "Component") if int(row[3]) & 256}
    out = []
    for _, root, key, name, _, component in table(msi, "Registry"):
        key = key.lower()
        if wow64 and component not in bits64:
            key = re.sub(r"^software\\", r"software\\wow6432node\\", key)
        for _ in range(8):   # a link may lead to another
            link = next((l for l in links if key == l or key.startswith(l + "\\")), None)
            if link is None:
                break
            key = links[link] + key[len(link):]
        out.append((root, key, name.lower(), component))
    return out


def other_product(work, msi, module):
    """A second product that holds the category component of the module's view: one file and that
    component, its rows taken from this package's tables."""
    name = "ZANXVideoProcessorsCategory" + ("64" if module.arch == "x64" else "")
    component = [row for row in table(msi, "Component") if row[0] == name][0]
    rows = [row for row in table(msi, "Registry") if row[5] == name]
    win64 = ' Win64="%s"' % ("yes" if module.arch == "x64" else "no")   # wixl's default differs by version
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
      <Directory Id="%s">
        <Directory Id="OtherFolder" Name="OtherZANX">
          <Component Id="OtherFile" Guid="*"%s><File Id="other.txt" Source="other.txt" KeyPath="yes"/></Component>
          <Component Id="ZANXVideoProcessorsCategory" Guid="%s"%s>
            %s
          </Component>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Other" Level="1"><ComponentRef Id="OtherFile"/><ComponentRef Id="ZANXVideoProcessorsCategory"/></Feature>
  </Product>
</Wix>
""" % ("ProgramFiles64Folder" if win64 else "ProgramFilesFolder", win64, component[1].strip("{}"), win64,
       "\n            ".join(values)))
    subprocess.run(["wixl", "-a", module.arch, "-o", "other.msi", "other.wxs"], cwd=folder, check=True)
    return folder / "other.msi"


def row_is_key(component, rows, name):
    keyRow = component[5]
    return any(r[0] == keyRow and r[3] == name for r in rows)


def msi_name(arch, version):
    return "ZNTCalBk2-%s%s.msi" % (version, "-x64" if arch == "x64" else "")


def products(snapshot):
    return [k for (hive, low), (k, v) in snapshot.items()
            if re.match(r"software\\classes\\installer\\products\\[0-9a-f]{32}$", low)]


def left_over(before, after):
    """What differs from before in the registry, less Windows Installer's own empty record keys."""
    changed, removed, addedKeys, removedKeys = znt_registry.diff(before, after, NOISE)
    addedKeys = [k for k in addedKeys if not any(re.match(p, "\\".join(k), re.I) for p in INSTALLER_RECORDS)]
    return changed + addedKeys, removed + removedKeys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--arch", choices=sorted(PACKAGES), default="x86")
    parser.add_argument("--stage", required=True, type=pathlib.Path)
    parser.add_argument("--version", required=True)
    parser.add_argument("--work", required=True, type=pathlib.Path)
    parser.add_argument("--sample", required=True, type=pathlib.Path, action="append")
    parser.add_argument("--clip", required=True, type=pathlib.Path)
    parser.add_argument("--expect", required=True)
    args = parser.parse_args()
    args.sample = [s.resolve() for s in args.sample]
    args.clip, args.stage = args.clip.resolve(), args.stage.resolve()
    work = args.work = args.work.resolve()
    work.mkdir(parents=True, exist_ok=True)
    modules = PACKAGES[args.arch]
    msi = work / msi_name(args.arch, args.version)
    make_msi(args, args.version, msi)

    wineArch = "win64" if args.arch == "x64" else "win32"
    # Beside make-msi's own templates: a 64-bit one takes more than a gigabyte.
    prefix = znt_registry.fresh_prefix(work / "make", "cycle-prefix", wineArch)
    znt_registry.wait_for_server(prefix)
    before, beforeFiles = znt_registry.snapshot(prefix), files(prefix)

    # Install.
    check(msiexec(prefix, "/i", msi.name, cwd=msi.parent) == 0, "msiexec /i failed")
    installed, installedFiles = znt_registry.snapshot(prefix), files(prefix)
    # Each module's stage folder in its install folder, the shared files beside the first.
    shipped = {m.folder: [] for m in modules}
    for f in sorted(p.relative_to(args.stage).as_posix() for p in args.stage.rglob("*") if p.is_file()
                    and p.name not in ("INSTALL.txt", "SHA256SUMS")):
        top, _, rest = f.partition("/")
        owner = [m for m in modules if m.arch == top]
        if owner:
            shipped[owner[0].folder].append(rest)
        elif top not in ("x86", "x64"):
            shipped[modules[0].folder].append(f)
    for m in modules:
        below = m.folder[3:].replace("\\", "/") + "/"
        placed = [f[len(below):] for f in installedFiles if f.startswith(below) and not f.endswith("/")]
        check(placed == sorted(shipped[m.folder]), "installed files in %s [%s], expected [%s]"
              % (m.folder, placed, sorted(shipped[m.folder])))
        check(any(f.startswith("Filters/") for f in placed), "no Filters\\ beside the %s module" % m.arch)
        help = value(installed, m.helpKey, "Path")
        check(help == m.folder + "\\", "the %s view's help path list, absent before, is %r, expected the"
              " module's folder" % (m.arch, help))

    # What the installer wrote is what the modules' registration writes: registering each installed
    # module again, with the regsvr32 of its bitness, changes nothing. (The type library's HELPDIR is
    # the folder without its final backslash there; the installer can name the folder only with it.)
    for m in modules:
        znt_registry.wine(prefix, m.regsvr32, "/s", m.folder + "\\ZNTCalBk2.dll")
        znt_registry.wait_for_server(prefix)
        registered = znt_registry.snapshot(prefix)
        a, b = classes(installed), classes(registered)
        for where in set(a) & set(b):
            if where[0].endswith("\\helpdir") and a[where][3] == b[where][3] + "\\":
                b[where] = a[where]
        differing = sorted(set(a.items()) ^ set(b.items()))
        check(not differing, "DllRegisterServer of the %s module over the install changed:\n  %s"
              % (m.arch, shown([v for _, v in differing])))
    check(set(classes(installed)) - set(classes(before)), "the install wrote no classes")
    # No two rows of the package write one value (their components would fight over it, and the
    # module registered second would find it changed); the views' shared keys count once.
    landed = places(msi, installed, args.arch == "x64")
    twice = sorted({p[:3] for p in landed if sum(1 for q in landed if q[:3] == p[:3]) > 1})
    check(not twice, "values two rows of the package write:\n  " + "\n  ".join(map(str, twice[:20])))

    # Each sample streams the clip through the installed filter of its bitness.
    for sample in args.sample:
        run = subprocess.run([str(ROOT / "tools/wine"), "--prefix", str(prefix), "--arch", wineArch, str(sample),
                              args.clip.name], cwd=args.clip.parent, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        out = run.stdout.replace("\r", "")
        check(run.returncode == 0, "%s exited with %d:\n%s" % (sample, run.returncode, out))
        for pattern in args.expect.split("|"):
            check(re.search("^" + pattern + "$", out, re.M), "%s printed no line %r:\n%s" % (sample, pattern, out))
        znt_registry.wait_for_server(prefix)

    # Uninstall: nothing of the product is left, in the registry or in Program Files.
    check(msiexec(prefix, "/x", msi.name, cwd=msi.parent) == 0, "msiexec /x failed")
    after, afterFiles = znt_registry.snapshot(prefix), files(prefix)
    added, removed = left_over(before, after)
    check(not added, "left after uninstalling:\n  " + shown(added))
    check(not removed, "removed by uninstalling:\n  " + shown(removed))
    left = sorted(set(afterFiles) - set(beforeFiles))
    check(not left and afterFiles == beforeFiles, "Program Files after uninstalling differs: %s" % left)

    # The category is shared: uninstalling this product leaves it while another holds it (in the
    # first module's view; the other view's, which this product alone held, goes).
    first = modules[0]
    other = other_product(work, msi, first)
    check(msiexec(prefix, "/i", msi.name, cwd=msi.parent) == 0, "msiexec /i (again) failed")
    check(msiexec(prefix, "/i", other.name, cwd=other.parent) == 0, "msiexec /i of the other product failed")
    check(msiexec(prefix, "/x", msi.name, cwd=msi.parent) == 0, "msiexec /x (with the other product) failed")
    state = znt_registry.snapshot(prefix)
    check(("HKLM", first.categoryKey.lower()) in state, "the category went with this product while another holds it")
    for m in modules:
        check(("HKLM", m.filterKey.lower()) not in state, "the %s filter's class stayed after uninstalling" % m.arch)
    for m in modules[1:]:
        check(("HKLM", m.categoryKey.lower()) not in state, "the %s view's category stayed" % m.arch)
    check(msiexec(prefix, "/x", other.name, cwd=other.parent) == 0, "msiexec /x of the other product failed")
    state = znt_registry.snapshot(prefix)
    check(("HKLM", first.categoryKey.lower()) not in state, "the category stayed after its last product went")

    # A help path list already there (in the first module's view) is another product's: the installer
    # leaves it as it is. A view without one gets one naming its module's folder, until uninstalling.
    view = ["/reg:64"] if args.arch == "x64" else []
    znt_registry.wine(prefix, "reg", "add", "HKLM\\Software\\" + HELP_KEY, "/v", "Path", "/d", r"C:\Other;D:\Help",
                      "/f", *view)
    check(msiexec(prefix, "/i", msi.name, cwd=msi.parent) == 0, "msiexec /i (with a help path) failed")
    state = znt_registry.snapshot(prefix)
    path = value(state, first.helpKey, "Path")
    check(path == r"C:\Other;D:\Help", "the installer changed the help path list to %r" % path)
    for m in modules[1:]:
        path = value(state, m.helpKey, "Path")
        check(path == m.folder + "\\", "the %s view's help path list, absent before, is %r" % (m.arch, path))
    check(msiexec(prefix, "/x", msi.name, cwd=msi.parent) == 0, "msiexec /x (with a help path) failed")
    state = znt_registry.snapshot(prefix)
    path = value(state, first.helpKey, "Path")
    check(path == r"C:\Other;D:\Help", "uninstalling changed the help path list to %r" % path)
    for m in modules[1:]:
        check(("HKLM", m.helpKey.lower()) not in state, "the %s view's help path list stayed" % m.arch)

    # A newer version replaces this one: one product afterwards, the same registry, and nothing left
    # once it goes too.
    # The release after this one in its last field, which Windows Installer alone does not compare.
    newer = args.version.rsplit(".", 1)[0] + "." + str(int(args.version.rsplit(".", 1)[1]) + 1)
    newerMsi = work / msi_name(args.arch, newer)
    make_msi(args, newer, newerMsi)
    before = znt_registry.snapshot(prefix)
    check(msiexec(prefix, "/i", msi.name, cwd=msi.parent) == 0, "msiexec /i (before the upgrade) failed")
    alone = znt_registry.snapshot(prefix)
    check(msiexec(prefix, "/i", newerMsi.name, cwd=msi.parent) == 0, "msiexec /i of version %s failed" % newer)
    upgraded = znt_registry.snapshot(prefix)
    check(len(products(upgraded)) == 1, "after the upgrade Windows Installer lists %d products: %s"
          % (len(products(upgraded)), products(upgraded)))
    differing = sorted(set(classes(alone).items()) ^ set(classes(upgraded).items()))
    check(not differing, "the upgrade changed the classes:\n  " + shown([v for _, v in differing]))
    check(files(prefix) == installedFiles, "the upgrade left other files in Program Files")
    check(msiexec(prefix, "/x", newerMsi.name, cwd=msi.parent) == 0, "msiexec /x of version %s failed" % newer)
    added, removed = left_over(before, znt_registry.snapshot(prefix))
    check(not added and not removed, "left after uninstalling the upgrade:\n  " + shown(added + removed))

    # On 64-bit Windows the x64 package replaces the x86 one of the same version (one product): the
    # same state as the x64 package alone, both modules in place, and nothing left when it goes.
    if args.arch == "x64":
        x86Msi = work / msi_name("x86", args.version)
        make_msi(args, args.version, x86Msi, "x86")
        check(msiexec(prefix, "/i", x86Msi.name, cwd=msi.parent) == 0, "msiexec /i of the x86 package failed")
        check(value(znt_registry.snapshot(prefix), modules[1].filterKey + "\\InprocServer32", "")
              == modules[1].folder + "\\ZNTCalBk2.dll", "the x86 package did not register the 32-bit module")
        check(msiexec(prefix, "/i", msi.name, cwd=msi.parent) == 0, "msiexec /i of the x64 over the x86 package failed")
        both = znt_registry.snapshot(prefix)
        check(len(products(both)) == 1, "the x64 package over the x86 one: Windows Installer lists %d products: %s"
              % (len(products(both)), products(both)))
        for m in modules:
            path = value(both, m.filterKey + "\\InprocServer32", "")
            check(path == m.folder + "\\ZNTCalBk2.dll", "the %s module is registered at %r" % (m.arch, path))
        changed, removed, addedKeys, removedKeys = znt_registry.diff(alone, both, NOISE + INSTALLER_RECORDS)
        check(not (changed or removed or addedKeys or removedKeys), "the x64 package over the x86 one differs from"
              " it alone:\n  " + shown(changed + removed + addedKeys + removedKeys))
        check(files(prefix) == installedFiles, "the x64 package over the x86 one left other files in Program Files")
        check(msiexec(prefix, "/x", msi.name, cwd=msi.parent) == 0, "msiexec /x (after the x86 package) failed")
        added, removed = left_over(before, znt_registry.snapshot(prefix))
        check(not added and not removed, "left after uninstalling the x64 package that replaced the x86 one:\n  "
              + shown(added + removed))
        check(files(prefix) == beforeFiles, "Program Files after uninstalling (after the x86 package) differs")

    if failures:
        sys.exit("msi cycle: %d failures (the prefix is kept: %s)" % (len(failures), prefix))
    znt_registry.remove_prefix(prefix)
    print("msi cycle (%s): installed, checked, uninstalled, nothing left; the shared category held" % args.arch)


if __name__ == "__main__":
    main()
