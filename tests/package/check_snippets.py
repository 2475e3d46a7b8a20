#!/usr/bin/env python3
"""The C++, C# and Delphi snippets of the README and the guide compile. A snippet is a part of a
program: the declarations it shows, and the statements after a comment line "// On the UI thread" or
"// In the main form" (or, in Pascal, after its own "var" line). Each is put into a small program that
supplies the names the text takes as given (the graph, a pin helper, the filter's interface), and
compiled against the shipped headers and the samples' declarations of the type library.

    check_snippets.py --work DIR [--cxx "compiler and flags"] [--mcs mcs --interop FILE.cs]
                      [--fpc "compiler and flags" --pascal-units DIR] MARKDOWN...
"""

import argparse
import pathlib
import re
import shlex
import subprocess
import sys

STATEMENTS = re.compile(r"^// (On the UI thread|In the main form)")

CPP_PROGRAM = """#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include "zntcallback.h"
#include "znt_function_callback.h"

extern "C" const CLSID CLSID_NullRenderer;
using Microsoft::WRL::ComPtr;
ComPtr<IPin> FirstPin(IBaseFilter *pFilter, PIN_DIRECTION wanted);
void Darken(BYTE *pData, LONG lSize);

void Snippet(IGraphBuilder *graph, IMediaControl *mediaControl, const wchar_t *file)
{
    LONG frames = 0;
%s
}
"""

CSHARP_PROGRAM = """%s

static class SnippetStatements
{
    static void Run()
    {
%s
    }
}
"""

PASCAL_PROGRAM = """program snippet;
{$mode delphi}
uses
  Windows, ActiveX, ComObj, Variants%s;

%s

procedure Run(Info: IZNXCommon);
var
  FControl: IZNTCallback;
%s
begin
%s
end;

begin
end.
"""


def blocks(text, language):
    return re.findall(r"^```%s\n(.*?)^```" % language, text, flags=re.M | re.S)


def split(block):
    """(declarations, statements) at the first statements comment."""
    lines = block.split("\n")
    for i, line in enumerate(lines):
        if STATEMENTS.match(line):
            return "\n".join(lines[:i]), "\n".join(lines[i:])
    return block, ""


def compile(command, what, cwd):
    run = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if run.returncode != 0:
        return ["%s does not compile:\n%s" % (what, run.stdout[-3000:])]
    return []


def pascal_parts(block):
    declarations, statements = split(block)
    units = ""
    m = re.match(r"^uses ([A-Za-z0-9_, ]+);.*\n", declarations)
    if m:
        units = ", " + m.group(1)
        declarations = declarations[m.end():]
    variables = []
    if not statements:   # the variables and statements of a procedure, after comments of their own
        lines = declarations.split("\n")
        starts = [i for i, l in enumerate(lines) if l.startswith("var ")]
        if starts:
            variables = [lines[starts[0]][4:]]
            declarations = "\n".join(lines[:starts[0]])
            statements = "\n".join(lines[starts[0] + 1:])
    return units, declarations, "\n".join("  " + v for v in variables), statements


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True, type=pathlib.Path)
    parser.add_argument("--cxx")
    parser.add_argument("--mcs")
    parser.add_argument("--interop", type=pathlib.Path)
    parser.add_argument("--fpc")
    parser.add_argument("--pascal-units", type=pathlib.Path)
    parser.add_argument("markdown", nargs="+", type=pathlib.Path)
    args = parser.parse_args()
    work = args.work.resolve()
    interop = args.interop.resolve() if args.interop else None
    pascalUnits = args.pascal_units.resolve() if args.pascal_units else None
    work.mkdir(parents=True, exist_ok=True)
    failures, compiled = [], 0
    for m, markdown in enumerate(args.markdown):
        text = markdown.read_text(encoding="utf-8")
        for n, block in enumerate(blocks(text, "cpp") if args.cxx else []):
            source = work / ("doc%d_%d.cpp" % (m, n))
            source.write_text(CPP_PROGRAM % block)
            failures += compile(shlex.split(args.cxx) + ["-std=c++17", "-fsyntax-only", str(source)],
                                "%s's C++ snippet %d" % (markdown.name, n + 1), work)
            compiled += 1
        for n, block in enumerate(blocks(text, "csharp") if args.mcs else []):
            declarations, statements = split(block)
            source = work / ("doc%d_%d.cs" % (m, n))
            source.write_text(CSHARP_PROGRAM % (declarations, statements))
            failures += compile([args.mcs, "-nologo", "-target:library", "-platform:x86",
                                 "-out:%s" % source.with_suffix(".dll"), str(source), str(interop)],
                                "%s's C# snippet %d" % (markdown.name, n + 1), work)
            compiled += 1
        for n, block in enumerate(blocks(text, "pascal") if args.fpc else []):
            units, declarations, variables, statements = pascal_parts(block)
            source = work / ("doc%d_%d.pas" % (m, n))
            source.write_text(PASCAL_PROGRAM % (units or ", ZNTCallbackLib_TLB", declarations, variables,
                                                statements))
            units_dir = work / "pascal-units"
            units_dir.mkdir(exist_ok=True)
            failures += compile(shlex.split(args.fpc) + ["-Mdelphi", "-Twin32", "-Pi386", "-Fu%s" % pascalUnits,
                                                         "-FU%s" % units_dir, "-FE%s" % work, str(source)],
                                "%s's Pascal snippet %d" % (markdown.name, n + 1), work)
            compiled += 1
    if failures:
        sys.exit("\n\n".join(failures))
    if compiled == 0:
        sys.exit("no snippet found in %s" % ", ".join(map(str, args.markdown)))
    print("snippets: %d compiled" % compiled)


if __name__ == "__main__":
    main()
