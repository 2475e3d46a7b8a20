#!/usr/bin/env python3
"""The package's guide names only what the package holds: every file or folder it names in inline code
or as a link's target is in the unpacked package (a bare name anywhere in it, a path at that place),
but for the few names of things outside it, listed here with the reason. Its links to its own
sections lead to headings it has.

    check_guide.py <unpacked package folder>   (the guide is its README.md)
"""

import pathlib
import re
import sys

# Named by the guide, not shipped in the package.
OUTSIDE = {
    "regsvr32.exe": "Windows' own",
    "%WINDIR%/SysWOW64/regsvr32.exe": "Windows' own",
    "%WINDIR%/System32/regsvr32.exe": "Windows' own",
    "Filters/ZANTVideoCallbackFilter(2.0).htm": "the page the help lookup looks for in a folder; the package has it"
                                                " under x86/ and x64/",
    "znfilters.chm": "a compiled help file other products may install, which the help lookup looks for",
    "Filters/ZANTVideoCallbackFilter(2.0)_UI.htm": "the second page the help lookup looks for",
    "libstdc++-6.dll": "MinGW's runtime, which the C++ sample links statically instead",
    "libgcc_s_dw2-1.dll": "MinGW's runtime, which the C++ sample links statically instead",
    "Interop.ZNTCallbackLib.dll": "what tlbimp writes",
    "clip.mp4": "a video file of the user's",
    "contact-sheet.bmp": "what the demo writes",
}
OUTSIDE_PATTERNS = [
    (r"^ZNTCalBk2-[0-9.]+(-x64)?\.msi$", "the installers, published beside the zip"),
    (r"^(samples/[a-z]+/)?sample_[a-z]+\.exe$", "what a sample's Makefile builds"),
]
FILE_NAME = re.compile(r"^[A-Za-z0-9_.()%+\-/\\]+\.(dll|exe|h|c|cpp|cs|pas|tlb|md|png|htm|chm|txt|msi|zip|idl|ocx|bmp)$"
                       r"|^[A-Za-z0-9_.()\-/\\]*Makefile$|^[A-Za-z0-9_.()\-]+[/\\]$|^samples/[a-z]+$")


def slug(heading):
    text = re.sub(r"[`*_]", "", heading.strip().lower())
    return re.sub(r"[^a-z0-9 \-]", "", text).replace(" ", "-")


def main():
    package = pathlib.Path(sys.argv[1])
    guide = (package / "README.md").read_text(encoding="utf-8")
    shipped = {p.relative_to(package).as_posix() for p in package.rglob("*")}
    names = {p.name for p in package.rglob("*")}
    prose = re.sub(r"^```.*?^```", "", guide, flags=re.M | re.S)   # code blocks show programs' text
    prose = re.sub(r"^    .*$", "", prose, flags=re.M)              # and so do indented ones
    tokens = re.findall(r"`([^`\n]+)`", prose)
    links = re.findall(r"\]\(([^)\s]+)\)", guide)
    anchors = {slug(h) for h in re.findall(r"^#+ (.+)$", guide, flags=re.M)}
    failures = []
    for token in tokens + [l for l in links if not l.startswith(("http:", "https:", "#"))]:
        name = token.replace("\\", "/")
        if not FILE_NAME.match(token) or re.match(r"^[A-Za-z]:/", name):
            continue   # not a file name, or a path of the target system
        bare = name.rstrip("/")
        if name in OUTSIDE or any(re.match(p, name) for p, _ in OUTSIDE_PATTERNS):
            continue
        found = bare in shipped if "/" in bare else bare in names
        # A package made by a build of one bitness (a test build) lacks the other's folder as a
        # whole; the guide describes the release package, which holds both.
        if not found and bare.split("/", 1)[0] in ("x86", "x64") and bare.split("/", 1)[0] not in shipped:
            continue
        if not found:
            failures.append("the guide names %s, which the package does not hold" % token)
    for link in links:
        if link.startswith("#") and link[1:] not in anchors:
            failures.append("the guide links to #%s, a section it does not have" % link[1:])
    for leftover in re.findall(r"@[A-Z_]+@|<!-- include shared: [a-z-]+ -->", guide):
        failures.append("the guide keeps the placeholder %s" % leftover)
    if failures:
        sys.exit("\n".join(sorted(set(failures))))
    print("guide: %d names and %d links, all in the package" % (len(tokens), len(links)))


if __name__ == "__main__":
    main()
