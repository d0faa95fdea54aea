#!/usr/bin/env bash
# A tiny training run twice must give the same bytes, and the models must load and read their held-out
# samples.
set -euo pipefail
trainer=$1
work=$2
rm -rf "$work"
mkdir -p "$work/a" "$work/b"
"$trainer" --tiny --seed 7 --out "$work/a" > "$work/a.log"
"$trainer" --tiny --seed 7 --out "$work/b" > "$work/b.log"
for f in "$work"/a/*.vcm; do
    cmp "$f" "$work/b/$(basename "$f")"
done
[ "$(ls "$work"/a/*.vcm | wc -l)" -eq 5 ]
"$trainer" --tiny --seed 7 --evaluate "$work/a" --require 30
