#!/usr/bin/env python3
"""Writes cmake/UnityGroups.cmake: the sources of each library and test
program in groups that are compiled as one file each (unity build). Needs Universal Ctags
(the Debian package universal-ctags).

Two files go into one group only when they define no file-local name in
common (names in an anonymous namespace, static functions and variables,
classes, enums, type names and macros defined in the .cpp): such names
would be defined twice in the group's file. Names are read with Universal
Ctags. A group holds at most --lines lines of source.

Files the list does not name (new files) are compiled on their own, so the
list never breaks the build when files are added; run this again now and
then to group them too, and after a rename that leaves two files of one
group with a name in common:

    python3 scripts/unity-groups.py
"""
import argparse
import glob
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "cmake", "UnityGroups.cmake")

WINDOW_DIRS = ["shell", "accounting", "cheques", "stock", "clients", "documents"]
TEST_DIRS = ["data", "ui", "report", "shell", "accounting", "cheques", "stock", "clients",
             "documents", "journey"]

# The files of each target, as the CMakeLists.txt files glob them.
def targets():
    t = [
        ("zelkaf_fb", sorted(glob.glob("data/fb/*.cpp"))),
        ("zelkaf_data", sorted(glob.glob("data/*.cpp"))),
        ("zelkaf_report", sorted(glob.glob("report/*.cpp"))),
        ("zelkaf_ui", sorted(glob.glob("ui/*.cpp"))),
        ("zelkaf_windows", sorted(sum((glob.glob(d + "/*.cpp") for d in WINDOW_DIRS), []))),
        ("zelkaf_test_support", sorted(glob.glob("tests/support/*.cpp"))),
    ]
    for d in TEST_DIRS:
        t.append(("tests_" + d, sorted(glob.glob("tests/%s/*.cpp" % d))))
    return [(name, files) for name, files in t if files]

# Macro-made names that ctags reads as functions (each test macro defines
# a class of its own name, never the macro's).
IGNORED = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "INSTANTIATE_TEST_SUITE_P",
           "Q_OBJECT", "Q_DECLARE_METATYPE", "Q_GLOBAL_STATIC"}
TYPE_KINDS = {"class", "struct", "enum", "typedef", "union", "alias", "macro"}
LOCAL_KINDS = TYPE_KINDS | {"function", "variable", "enumerator", "name", "using"}


def local_names(path):
    out = subprocess.run(
        ["ctags", "--language-force=C++", "--c++-kinds=+ANU-l-p-x-z", "--fields=+sZKEk",
         "--extras=-q", "-o", "-", path],
        capture_output=True, text=True, check=True).stdout
    names, used = set(), set()
    for line in out.splitlines():
        parts = line.split("\t")
        if len(parts) < 4:
            continue
        name, fields = parts[0], parts[3:]
        kind = fields[0] if fields else ""
        scope = next((f[len("scope:"):] for f in fields if f.startswith("scope:")), "")
        if name in IGNORED or kind not in LOCAL_KINDS:
            continue
        scope_kind = scope.split(":", 1)[0]
        if scope_kind in ("class", "struct", "union", "function"):
            continue
        anonymous = "__anon" in scope
        file_scope = "file:" in fields
        if kind == "using":
            # "using namespace x;": every name of x is seen in the next files.
            if anonymous or scope_kind == "":
                used.add("namespace " + name)
            continue
        if kind == "name":
            # "using x::y;": the same declaration may stand in several files,
            # another "using z::y;" may not.
            if anonymous or scope_kind == "":
                m = re.search(r"using\s+([A-Za-z0-9_:]+)\s*;", parts[2])
                used.add(m.group(1) if m else name)
            continue
        if kind == "enumerator":
            # An unscoped enum's values share the enclosing scope.
            if "__anon" in scope or scope_kind == "":
                names.add(name)
            continue
        if anonymous or file_scope or kind in TYPE_KINDS:
            names.add(name)
    return names, used


HEADER_DIRS = ["data", "data/fb", "data/files", "report", "ui"] + WINDOW_DIRS + ["tests/support"]


def header_names(dirs):
    """Names the headers of Dirs declare at the global scope: a file that
    gives such a name to something of its own would hide it from the next
    files of its group."""
    names = set()
    for h in sorted(sum((glob.glob(d + "/*.h") for d in dirs), [])):
        out = subprocess.run(
            ["ctags", "--language-force=C++", "--c++-kinds=+px-l-z", "--fields=+sZKEk",
             "--extras=-q", "-o", "-", h],
            capture_output=True, text=True, check=True).stdout
        for line in out.splitlines():
            parts = line.split("\t")
            scopes = [f for f in parts[3:] if f.startswith("scope:")]
            if len(parts) >= 4 and (not scopes or "__anon" in scopes[0]):
                names.add(parts[0])
    return names


def namespace_members(dirs):
    """The names each namespace of the headers of Dirs declares."""
    members = {}
    for h in sorted(sum((glob.glob(d + "/*.h") for d in dirs), [])):
        out = subprocess.run(
            ["ctags", "--language-force=C++", "--c++-kinds=+px-l-z", "--fields=+sZKEk",
             "--extras=-q", "-o", "-", h],
            capture_output=True, text=True, check=True).stdout
        for line in out.splitlines():
            parts = line.split("\t")
            scopes = [f for f in parts[3:] if f.startswith("scope:namespace:")]
            if scopes:
                ns = scopes[0][len("scope:namespace:"):].split("::")[-1]
                members.setdefault(ns, set()).add(parts[0])
    return members


def own_flags():
    """Files given compile definitions of their own in a CMakeLists.txt: CMake
    compiles them on their own anyway."""
    found = set()
    for cm in glob.glob("**/CMakeLists.txt", recursive=True):
        if cm.startswith("build"):
            continue
        with open(cm, encoding="utf-8") as f:
            for line in f:
                if "SOURCE" in line or "set_source_files_properties" in line:
                    found.update(re.findall(r"([A-Za-z0-9_]+\.cpp)\b", line))
    return found


def lines(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return sum(1 for _ in f)


def group(files, limit, hidden, members):
    groups = []   # [names defined, names used, lines, files]
    for f in files:
        (names, used), size = local_names(f), lines(f)
        if names & hidden:
            continue
        for u in [u for u in used if u.startswith("namespace ")]:
            used.discard(u)
            used |= {u[len("namespace "):] + "::" + m for m in members.get(u[len("namespace "):], ())}
        short = {u.split("::")[-1] for u in used}
        for g in groups:
            g_short = {u.split("::")[-1] for u in g[1]}
            clash = (g[0] & (names | short)) or (g_short & names) \
                or any(u.split("::")[-1] in g_short and u not in g[1] for u in used)
            if not clash and g[2] + size <= limit:
                g[0] |= names
                g[1] |= used
                g[2] += size
                g[3].append(f)
                break
        else:
            groups.append([set(names), set(used), size, [f]])
    return [g[3] for g in groups if len(g[3]) > 1]


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--lines", type=int, default=3000, help="most lines of source in one group")
    args = p.parse_args()
    os.chdir(ROOT)
    text = ["# Written by scripts/unity-groups.py; run it again rather than editing by hand.",
            "# Each GROUP is compiled as one file (see cmake/Unity.cmake); files not",
            "# named here are compiled on their own.", ""]
    skipped = own_flags()
    hidden = header_names(HEADER_DIRS)
    members = namespace_members(HEADER_DIRS + ["tests/" + d for d in TEST_DIRS])
    for target, files in targets():
        own = header_names(sorted({os.path.dirname(f) for f in files}) if target.startswith("tests_") else [])
        groups = group([f for f in files if os.path.basename(f) not in skipped], args.lines, hidden | own, members)
        if not groups:
            continue
        text.append("zelkaf_unity_groups(%s" % target)
        for g in groups:
            text.append("  GROUP")
            text.extend("    " + f for f in g)
        text.append(")")
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(text) + "\n")
    print("wrote", os.path.relpath(OUT, ROOT))


if __name__ == "__main__":
    sys.exit(main())
