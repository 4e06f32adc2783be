#!/bin/sh
# check_states.sh SOURCE_DIR WORK_DIR: 77 (skip) without iso-codes.
[ -f /usr/share/iso-codes/json/iso_3166-1.json ] || exit 77
python3 "$1/db/make_states.py" --out "$2/states.csv" && cmp "$2/states.csv" "$1/db/data/T_DIC_OKSM.csv"
