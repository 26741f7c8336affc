#!/usr/bin/env python3
"""Compares a C++ import's topics with Doxygen's XML for the same headers.

Usage: cpp_real_compare.py TOPICS.txt IMPORT_LOG.txt DOXYGEN_XML_DIR HEADER...

Prints one line of figures, then up to 15 examples of each fault:
  topics      topics the import made
  bad_names   topics named by a C++ keyword, punctuation or a #defined word
  doxy_members  public functions and variables Doxygen places in a class
  in_globals  of those, members the import files under Globals instead
  lost        of those, members the import does not have at all
              (class_missing: their class has no topic of its own)
  recovery    parser stack recovery lines and skipped nameless declarations
"""
import glob
import os
import re
import sys
import xml.etree.ElementTree as ET

KEYWORDS = set("""alignas alignof and asm auto bitand bitor bool break case catch char char8_t
char16_t char32_t class compl concept const consteval constexpr constinit const_cast continue
co_await co_return co_yield decltype default delete do double dynamic_cast else enum explicit
export extern false float for friend goto if inline int long mutable namespace new noexcept not
nullptr operator or private protected public register reinterpret_cast requires return short
signed sizeof static static_assert static_cast struct switch template this thread_local throw
true try typedef typeid typename union unsigned using virtual void volatile wchar_t while xor
override final""".split())


def op_name(name):
    """Doxygen's "operator==" as the import names it: "operator ==" ."""
    m = re.match(r"operator\s*(.*)$", name)
    if not m or not name.startswith("operator"):
        return name
    rest = m.group(1).strip()
    if not rest:
        return name
    if re.match(r"[A-Za-z_]", rest):
        return "operator " + " ".join(rest.split())
    return "operator " + rest.replace(" ", "")


# How many examples of each fault are printed (QV_CPP_REAL_ALL=1: all).
LIMIT = None if os.environ.get("QV_CPP_REAL_ALL") else 15


def outside(md, headers):
    """True for a member Doxygen found in a header outside the set (inherited documentation)."""
    loc = md.find("location")
    return loc is not None and headers and not any(
        loc.get("file", "").endswith(os.path.basename(h)) for h in headers)


def main():
    topics_file, log_file, xml_dir = sys.argv[1:4]
    headers = sys.argv[4:]
    topics = [l.rstrip("\r\n") for l in open(topics_file, encoding="latin-1") if l.strip()]
    log = [l.rstrip("\r\n") for l in open(log_file, encoding="latin-1")] if os.path.exists(log_file) else []

    macros = set()
    for h in headers:
        with open(h, encoding="latin-1") as f:
            for line in f:
                m = re.match(r"\s*#\s*define\s+([A-Za-z_]\w*)", line)
                if m:
                    macros.add(m.group(1))

    members = {}  # class -> set of member names
    bad = []
    for t in topics:
        parts = t.split(".", 2)
        last = parts[-1]
        if len(parts) == 3:
            members.setdefault(parts[0], set()).add(parts[2])
        if len(parts) == 1 or len(parts) == 3:
            plain = last.lstrip("~")
            if (plain in KEYWORDS or plain in macros
                    or (not re.search(r"\w", plain) and not last.startswith("operator"))):
                bad.append(t)
    classes = {t for t in topics if "." not in t}
    globals_ = members.get("Globals", set())

    doxy = 0
    in_globals, lost, missing = [], [], []
    for path in glob.glob(os.path.join(xml_dir, "*.xml")):
        base = os.path.basename(path)
        if not (base.startswith("class") or base.startswith("struct")):
            continue
        try:
            root = ET.parse(path).getroot()
        except ET.ParseError:
            continue
        for cd in root.iter("compounddef"):
            if cd.get("kind") not in ("class", "struct") or cd.get("prot", "public") != "public":
                continue
            cname = cd.findtext("compoundname") or ""
            if "<" in cname:
                continue  # a specialisation documents its template
            scopes = cname.split("::")
            cls = None
            for i in range(len(scopes)):
                cand = "::".join(scopes[i:])
                if cand in classes:
                    cls = cand
                    break
            for md in cd.iter("memberdef"):
                if md.get("prot") != "public" or md.get("kind") not in ("function", "variable"):
                    continue
                if md.get("static") == "yes" and md.get("kind") == "variable":
                    pass
                name = op_name(md.findtext("name") or "")
                if not name or name.startswith("@"):
                    continue
                if outside(md, headers):
                    continue
                doxy += 1
                where = "%s::%s" % (cname, name)
                if cls is None:
                    missing.append(where)
                elif name in members.get(cls, set()):
                    continue
                elif name in globals_:
                    in_globals.append(where)
                else:
                    lost.append(where)

    # Alias declarations ("using name = type;") Doxygen lists, in any scope,
    # and those the import made a type topic for.
    aliases, alias_missing = set(), []
    for path in glob.glob(os.path.join(xml_dir, "*.xml")):
        try:
            root = ET.parse(path).getroot()
        except ET.ParseError:
            continue
        for md in root.iter("memberdef"):
            if md.get("kind") != "typedef" or md.get("prot", "public") not in ("public", "protected"):
                continue
            if not (md.findtext("definition") or "").lstrip().startswith("using"):
                continue
            if outside(md, headers):
                continue
            aliases.add(md.findtext("name") or "")
    for a in sorted(aliases):
        if a not in classes:
            alias_missing.append(a)

    recovery = [l for l in log if "Parser Stack" in l or "without a name skipped" in l
                or "could not be read" in l]
    print("topics=%d bad_names=%d doxy_members=%d in_globals=%d lost=%d class_missing=%d recovery=%d"
          " aliases=%d aliases_found=%d"
          % (len(topics), len(bad), doxy, len(in_globals), len(lost) + len(missing), len(missing),
             len(recovery), len(aliases), len(aliases) - len(alias_missing)))
    for title, items in (("bad names", bad), ("under Globals", in_globals), ("lost", lost),
                         ("class missing", missing), ("recovery", recovery),
                         ("aliases without a topic", alias_missing)):
        if items:
            print("  %s (%d), e.g.: %s" % (title, len(items), "; ".join(items[:LIMIT])))


if __name__ == "__main__":
    main()
