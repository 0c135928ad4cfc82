"""The library's one list of projection families and EPSG methods.

Read from src/projections/families.h as text, so that the generator keeps
no copy of it: the X(...) lines of ZONVERT_LEGACY_FAMILIES and
ZONVERT_EXACT_FAMILIES (enumerator, catalogue name, ...) and of
ZONVERT_EPSG_METHODS (EPSG method code, family enumerator, method name,
definition template).
"""

import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
FAMILIES_HEADER = os.path.join(HERE, "..", "..", "src", "projections", "families.h")
_FAMILY_RE = re.compile(r'X\((k\w+),\s*"(\w+)"')
_METHOD_RE = re.compile(r'X\((\d+),\s*(k\w+),\s*"([^"]+)",\s*"([^"]+)"\)')
_METHOD_START_RE = re.compile(r'X\(\d+')


def _text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def read_families(path=FAMILIES_HEADER):
    """Family enumerator -> catalogue name."""
    families = dict(_FAMILY_RE.findall(_text(path)))
    if not families:
        raise SystemExit(f"zonegen: {path}: no family entries")
    return families


def read_methods(path=FAMILIES_HEADER):
    """EPSG method code -> (catalogue name of its family, method name,
    definition template)."""
    families = read_families(path)
    text = _text(path)
    entries = _METHOD_RE.findall(text)
    if len(entries) != len(_METHOD_START_RE.findall(text)):
        raise SystemExit(f"epsg: {path}: an EPSG method line without its four arguments")
    methods = {}
    for code, family, label, template in entries:
        if family not in families:
            raise SystemExit(f"epsg: {path}: method {code} names no family ({family})")
        methods[int(code)] = (families[family], label, template)
    if not methods:
        raise SystemExit(f"epsg: {path}: no EPSG methods")
    return methods
