#!/usr/bin/env python3
"""Writes builtins.tsv, constants.tsv, structs.tsv and variables.tsv from the
reference description of the prelude (a markdown document).

    extract_tables.py REFERENCE.md OUTDIR

The reference holds
  - a table with the header "| name | overloads |", one row per function name,
    each overload written "NUMBER: (PARAMETERS) RESULT" and overloads separated
    by "; ";
  - a paragraph starting "Constants (" followed by a bullet list, one bullet per
    const statement, items "NAME = VALUE" separated by ", ", a value of a float
    constant followed by " (float)";
  - a line naming the destructor numbers of struct types, written
    "`Type` (NUMBER, `function`)";
  - a paragraph starting "Struct types of the text" followed by a bullet list,
    one bullet per struct type ("`Name`: members." or, for a hidden type,
    "\" Name\" (declared `__internal`): members."), member groups separated by
    "; ", each group a type and names separated by ", ", the group marked
    "`__internal`" when its members are hidden; the last bullet, starting
    "In the variables section: ", holds several types separated by ". ";
  - a line starting "Variables of the variables section, in order: " with the
    variables separated by "; ".

Hidden names are written in the tables as they are in the source, with
"__internal " in front.

The tables are generated once and committed; the build never reads the
reference. Run it again only when the reference changes, and review the diff.
"""
import os
import re
import sys


def split_top(text, sep):
    """Splits text at sep where no parenthesis is open."""
    parts, depth, start, i = [], 0, 0, 0
    while i < len(text):
        c = text[i]
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        elif depth == 0 and text.startswith(sep, i):
            parts.append(text[start:i])
            i += len(sep)
            start = i
            continue
        i += 1
    parts.append(text[start:])
    return [p.strip() for p in parts]


def parse_overload(entry):
    number, rest = entry.split(":", 1)
    rest = rest.strip()
    if not rest.startswith("("):
        raise ValueError("overload without parameter list: " + entry)
    depth = 0
    for i, c in enumerate(rest):
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth == 0:
                break
    params = rest[1:i].strip()
    result = rest[i + 1 :].strip()
    if result not in ("int", "float", "void"):
        raise ValueError("unexpected result type: " + entry)
    return int(number.strip()), params, result


def read_builtins(lines):
    start = next(i for i, l in enumerate(lines) if l.strip() == "| name | overloads |")
    rows = []
    for line in lines[start + 2 :]:
        if not line.startswith("|"):
            break
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 2:
            raise ValueError("bad table row: " + line)
        name, overloads = cells
        for entry in split_top(overloads, "; "):
            number, params, result = parse_overload(entry)
            rows.append((name, number, params, result))
    return rows


def read_constants(lines):
    start = next(i for i, l in enumerate(lines) if l.startswith("Constants ("))
    i = start + 1
    while not lines[i].strip():
        i += 1
    rows, group = [], 0
    while i < len(lines) and lines[i].startswith("- "):
        group += 1
        for item in split_top(lines[i][2:].strip(), ", "):
            name, value = (s.strip() for s in item.split("=", 1))
            kind = "int"
            if value.endswith(" (float)"):
                kind = "float"
                value = value[: -len(" (float)")].strip()
            rows.append((name, value, kind, group))
        i += 1
    return rows


def hidden(name):
    """A name as the source writes it: "\" X\"" becomes "__internal X"."""
    name = name.strip("`")
    if name.startswith('"') and name.endswith('"'):
        return "__internal " + name.strip('"').strip()
    return name


def read_destructors(lines):
    pattern = re.compile(r"`(\w+)` \((\d+), `(\w+)`\)")
    line = next(l for l in lines if len(pattern.findall(l)) > 1)
    return {name: int(number) for name, number, _ in pattern.findall(line)}


def parse_members(body):
    members = []
    for group in split_top(body, "; "):
        hide = group.startswith("`__internal` ")
        if hide:
            group = group[len("`__internal` ") :]
        kind, names = group.split(" ", 1)
        for item in split_top(names, ", "):
            default, count = "", ""
            if "=" in item:
                item, default = (s.strip() for s in item.split("=", 1))
            m = re.fullmatch(r"(\w+)\[(\d+)\]", item)
            if m:
                item, count = m.group(1), m.group(2)
            if not re.fullmatch(r"\w+", item):
                raise ValueError("bad member: " + group)
            members.append((kind, ("__internal " if hide else "") + item, default, count))
    return members


def read_structs(lines, destructors):
    start = next(i for i, l in enumerate(lines) if l.startswith("Struct types of the text"))
    head = re.compile(r'(`\w+`|"[^"]+")(?: \(declared `__internal`\))?: ')
    rows = []
    for line in lines[start + 1 :]:
        if not line.startswith("- "):
            break
        text, section = line[2:].strip(), "top"
        if text.startswith("In the variables section: "):
            text, section = text[len("In the variables section: ") :], "variables"
        # Remarks in parentheses are commentary, not members.
        text = re.sub(r" \((?!declared `__internal`)[^)]*\)", "", text)
        heads = list(head.finditer(text))
        for n, m in enumerate(heads):
            end = heads[n + 1].start() if n + 1 < len(heads) else len(text)
            body = text[m.end() : end].strip().rstrip(".")
            name = hidden(m.group(1))
            destructor = destructors.get(name, "")
            for kind, member, default, count in parse_members(body):
                rows.append((name, destructor, section, kind, member, default, count))
    return rows


def read_variables(lines):
    prefix = "Variables of the variables section, in order: "
    line = next(l for l in lines if l.startswith(prefix))[len(prefix) :]
    line = line.split(". ")[0].rstrip(".")
    rows = []
    for item in split_top(line, "; "):
        init = ""
        if " = " in item:
            item, init = item.split(" = ", 1)
        words = re.findall(r'`[^`]+`|"[^"]+"|\S+', item)
        marker = "`__internal`"
        # The last word is the variable; a marker in front of it, or in front of
        # a base type keyword, hides the variable's name.
        name = words[-1]
        rest = words[:-1]
        hide = bool(rest) and rest[-1] == marker
        if hide:
            rest = rest[:-1]
        if rest and rest[0] == marker and len(rest) == 2 and rest[1] in ("int", "float"):
            hide, rest = True, rest[1:]
        if rest and rest[0] == marker:
            rest = rest[1:]  # "__internal \" Type\"": the type's own spelling
        if len(rest) != 1:
            raise ValueError("bad variable: " + item)
        count = ""
        m = re.fullmatch(r"(\w+)\[(\d+)\]", name)
        if m:
            name, count = m.group(1), m.group(2)
        rows.append((hidden(rest[0]), ("__internal " if hide else "") + name, count, init))
    return rows


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = f.read().splitlines()
    outdir = sys.argv[2]
    builtins = read_builtins(lines)
    constants = read_constants(lines)
    structs = read_structs(lines, read_destructors(lines))
    variables = read_variables(lines)
    with open(os.path.join(outdir, "builtins.tsv"), "w", encoding="utf-8", newline="\n") as f:
        f.write("# name\tnumber\tparameters\tresult\n")
        for name, number, params, result in builtins:
            f.write(f"{name}\t{number}\t{params}\t{result}\n")
    with open(os.path.join(outdir, "constants.tsv"), "w", encoding="utf-8", newline="\n") as f:
        f.write("# name\tvalue\ttype\tgroup\n")
        for name, value, kind, group in constants:
            f.write(f"{name}\t{value}\t{kind}\t{group}\n")
    with open(os.path.join(outdir, "structs.tsv"), "w", encoding="utf-8", newline="\n") as f:
        f.write("# struct\tdestructor\tsection\ttype\tmember\tdefault\tcount\n")
        for row in structs:
            f.write("\t".join(str(c) for c in row) + "\n")
    with open(os.path.join(outdir, "variables.tsv"), "w", encoding="utf-8", newline="\n") as f:
        f.write("# type\tname\tcount\tinitializer\n")
        for row in variables:
            f.write("\t".join(row) + "\n")
    print(f"{len(structs)} struct members, {len(variables)} variables")
    print(f"{len(builtins)} prototypes, {len(constants)} constants in "
          f"{constants[-1][3] if constants else 0} groups")


if __name__ == "__main__":
    main()
