#!/usr/bin/env python3
"""Writes data/T_DIC_OKSM.csv, the states of the citizenship rows, from the
ISO 3166-1 list of Debian's iso-codes package and its Russian translation.

Run it by hand after an iso-codes update (the build reads only the CSV):
    python3 db/make_states.py [--iso-codes /usr/share/iso-codes] [--locale /usr/share/locale]
"""
import argparse
import csv
import gettext
import json
import os
import sys

# Two entries that the national classifier of countries holds beside ISO 3166-1.
EXTRA = {"895": "Абхазия", "896": "Южная Осетия"}
# Names the translation lacks (the ISO name changed after it was made).
UNTRANSLATED = {"792": "Турция"}
# The CIS, the Baltic states, Georgia, Abkhazia and South Ossetia: the states
# of the lists of rows 02 and 05; every other state is listed under 03 and 06.
SNG = {"031", "051", "112", "233", "268", "398", "417", "428", "440", "498", "643",
       "762", "795", "804", "860", "895", "896"}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--iso-codes", default="/usr/share/iso-codes")
    ap.add_argument("--locale", default="/usr/share/locale")
    ap.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "T_DIC_OKSM.csv"))
    a = ap.parse_args()
    with open(os.path.join(a.iso_codes, "json", "iso_3166-1.json"), encoding="utf-8") as f:
        countries = json.load(f)["3166-1"]
    ru = gettext.translation("iso_3166-1", localedir=a.locale, languages=["ru"])
    names = {}
    for c in countries:
        name = UNTRANSLATED.get(c["numeric"]) or ru.gettext(c["name"])
        if name == c["name"]:
            sys.exit(f"no Russian name for {c['numeric']} {c['name']}")
        names[c["numeric"]] = name
    for code, name in EXTRA.items():
        if code in names:
            sys.exit(f"{code} is already in ISO 3166-1")
        names[code] = name
    missing = SNG - names.keys()
    if missing:
        sys.exit(f"states of the CIS list missing: {sorted(missing)}")
    tmp = a.out + ".part"
    with open(tmp, "w", encoding="utf-8", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(["ID_DIC", "KOD", "NAME", "KOD_NAME", "SNG"])
        for code in sorted(names):
            w.writerow([8000 + int(code), code, names[code], f"{code} {names[code]}", int(code in SNG)])
    os.replace(tmp, a.out)


if __name__ == "__main__":
    main()
