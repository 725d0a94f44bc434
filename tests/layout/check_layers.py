#!/usr/bin/env python3
"""Each folder of src/ includes only the folders it may use, so the folders form no circle and a
subsystem cannot reach into the main window; every view of controls (src/ and tests/) is built by
name. Exits non-zero, naming each offence."""
import pathlib
import re
import sys
import xml.etree.ElementTree as ElementTree

# What each folder may include besides itself; mirrors the libraries' links in each CMakeLists.txt.
ALLOWED = {
    "base": set(),
    "lobby": {"base"},
    "irc": {"base"},
    "platform": {"base"},
    "session": {"base", "irc", "lobby", "platform"},
    "getwad": {"base", "lobby", "platform"},
    "portmap": {"base"},
    "chat": {"base", "session", "irc", "lobby", "platform"},
    "game": {"base", "session", "getwad", "irc", "lobby", "platform", "portmap"},
    "settings": {"base", "session", "irc", "lobby", "platform"},
    "app": {"base", "chat", "game", "getwad", "irc", "lobby", "platform", "portmap", "session", "settings"},
}
# Folders whose code is protocol code: standard library only (the IRC engine's Qt adapter aside).
NO_QT = {"base": set(), "lobby": set(), "irc": {"VortexSocket.h", "VortexSocket.cpp"}}
MAIN_WINDOW = re.compile(r'#include\s*[<"](app/Main\.h|ui_Main\.h)[>"]')
OWN = re.compile(r'#include\s*"([a-z]+)/')
QT = re.compile(r"#include\s*<Q")
# A view's controls are named at each place it is built (designated initializers): neighbours of one
# type given by position would compile swapped and miswire a tab without a word.
VIEW_BUILT = re.compile(r"(?<!struct )(?<!class )(?<!public )\b([A-Z]\w*View)\s*\{\s*(?P<first>\S)")


def circle(allowed):
    """A folder that reaches itself through the table, or None."""
    def reaches(start, node, seen):
        for nxt in allowed.get(node, ()):
            if nxt == start or (nxt not in seen and reaches(start, nxt, seen | {nxt})):
                return True
        return False
    return next((f for f in allowed if reaches(f, f, {f})), None)


def problems(src: pathlib.Path):
    if (c := circle(ALLOWED)) is not None:
        yield f"tests/layout/check_layers.py: {c} depends on itself through the table"
    for folder in sorted(p for p in src.iterdir() if p.is_dir()):
        name = folder.name
        if name not in ALLOWED:
            yield f"{folder}: a folder with no entry in tests/layout/check_layers.py"
            continue
        for file in sorted(folder.rglob("*")):
            if file.suffix not in (".h", ".cpp"):
                continue
            for number, line in enumerate(file.read_text(errors="replace").splitlines(), 1):
                where = f"{file}:{number}: {line.strip()}"
                if name != "app" and MAIN_WINDOW.search(line):
                    yield f"{where}: only src/app includes the main window's headers"
                match = OWN.search(line)
                if match and match.group(1) != name and match.group(1) not in ALLOWED[name]:
                    yield f"{where}: {name} may not use {match.group(1)}"
                if name in NO_QT and file.name not in NO_QT[name] and QT.search(line):
                    yield f"{where}: protocol code uses no Qt"


def positional_views(root: pathlib.Path):
    for file in sorted(root.rglob("*")):
        if file.suffix not in (".h", ".cpp"):
            continue
        text = file.read_text(errors="replace")
        for match in VIEW_BUILT.finditer(text):
            if match.group("first") not in ".}":
                number = text.count("\n", 0, match.start()) + 1
                yield f"{file}:{number}: {match.group(1)} is built by position; name its controls"


VIEW_STRUCT = re.compile(r"struct (\w+View) \{(.*?)\n\};", re.S)
MEMBER = re.compile(r"^\s*[\w:<>]+\*\s+(\w+);", re.M)


def configuration_controls(form: pathlib.Path):
    """The names of the controls on the form's Configuration tab."""
    root = ElementTree.parse(form).getroot()
    tab = next(w for w in root.iter("widget") if w.get("name") == "tabConfigure")
    return {w.get("name") for w in tab.iter() if w.tag in ("widget", "layout") and w.get("name")}


def foreign_configuration_controls(src: pathlib.Path, form: pathlib.Path):
    """The Configuration tab is the only object that holds its controls; the others read the settings."""
    controls = configuration_controls(form) - {"tabConfigure"}
    for header in sorted(src.rglob("*.h")):
        for view in VIEW_STRUCT.finditer(header.read_text(errors="replace")):
            if view.group(1) == "SettingsView":
                continue
            for member in MEMBER.finditer(view.group(2)):
                if member.group(1) in controls:
                    yield (f"{header}: {view.group(1)} holds {member.group(1)} of the Configuration tab; "
                           "read the settings model instead")


def main() -> int:
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    found = list(problems(src))
    for root in (src, src.parent / "tests"):
        if root.is_dir():
            found += list(positional_views(root))
    form = src.parent / "forms" / "Main.ui"
    if form.is_file():
        found += list(foreign_configuration_controls(src, form))
    for p in found:
        print(p)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
