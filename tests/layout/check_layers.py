#!/usr/bin/env python3
"""Each folder of src/ includes only the folders it may use, so the folders form no circle and a
subsystem cannot reach into the main window; the libraries of rules link no Qt, or no widgets; every
view of controls (src/ and tests/) is built by name, and only the Configuration tab's holds that tab's
controls. Exits non-zero, naming each offence."""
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


# Libraries that link no Qt at all, and libraries that link Qt Core (and Network) but no widgets; each
# with everything it links, directly or through another library of src/.
NO_QT_LIBRARIES = {"kestrune_base", "kestrune_lobby", "kestrune_irc", "kestrune_profiletext",
                   "kestrune_shortpath", "kestrune_gamesearch", "kestrune_session_rules",
                   "kestrune_game_rules", "kestrune_portmap_core"}
NO_WIDGET_LIBRARIES = {"kestrune_chat_rules", "kestrune_textbytes", "kestrune_ircsocket", "kestrune_portmap"}
CMAKE_CALL = re.compile(r"\b(add_library|target_link_libraries)\s*\(([^)]*)\)", re.S)
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "STATIC", "SHARED"}


def library_links(src: pathlib.Path):
    """Each library of src/ with the targets and libraries it links directly."""
    links = {}
    for cmake in sorted(src.rglob("CMakeLists.txt")):
        text = re.sub(r"#.*", "", cmake.read_text(errors="replace"))
        for call, arguments in CMAKE_CALL.findall(text):
            words = arguments.split()
            if not words:
                continue
            entry = links.setdefault(words[0], set())
            if call == "target_link_libraries":
                entry.update(w for w in words[1:] if w not in LINK_KEYWORDS)
    return links


def qt_in_libraries(src: pathlib.Path):
    links = library_links(src)

    def reached(name, seen):
        for nxt in links.get(name, ()):
            if nxt not in seen:
                seen.add(nxt)
                reached(nxt, seen)
        return seen

    for name in sorted(NO_QT_LIBRARIES | NO_WIDGET_LIBRARIES):
        if name not in links:
            yield f"tests/layout/check_layers.py: no library {name} in src/"
            continue
        qt = sorted(d for d in reached(name, set()) if d.lower().startswith("qt"))
        if name in NO_QT_LIBRARIES and qt:
            yield f"{name} may use no Qt but links {', '.join(qt)}"
        elif name in NO_WIDGET_LIBRARIES and set(qt) & {"Qt6::Widgets", "Qt6::Gui", "qt6keychain"}:
            yield f"{name} may use no widgets but links {', '.join(qt)}"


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
    found += list(qt_in_libraries(src))
    form = src.parent / "forms" / "Main.ui"
    if form.is_file():
        found += list(foreign_configuration_controls(src, form))
    for p in found:
        print(p)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
