#!/usr/bin/env bash
# recognize: a page's line tells the staves found and the stage times; an unreadable image is reported by
# name and the run goes on with the next page; a run in which no page was recognized fails and writes
# nothing; a wrong command line is refused; --text and --tablature hold for their run only (nothing
# reaches the settings store, or the next run would read with them).
set -uo pipefail
recognize=$1
page=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

: >"$dir/empty.tif"
out=$("$recognize" --threads 1 --musicxml "$dir/one.musicxml" --zar "$dir/one.zar" "$dir/empty.tif" "$page" 2>&1)
status=$?
[ $status -eq 0 ] || fail "a readable page after an empty file: status $status"
grep -q "empty.tif: not a readable image file" <<<"$out" || fail "the empty file is not named: $out"
grep -q "score-partwise" "$dir/one.musicxml" 2>/dev/null || fail "no MusicXML written"
[ -s "$dir/one.zar" ] || fail "no score file written"
grep -Eq '^2 +page-1\.tif +[1-9][0-9]* +[0-9.]+ +[0-9.]+ +[0-9.]+ +[0-9.]+ +[0-9.]+ +[0-9.]+$' <<<"$out" ||
    fail "no staves and stage times for the page: $out"

"$recognize" --musicxml "$dir/none.musicxml" "$dir/empty.tif" >/dev/null 2>&1
status=$?
[ $status -eq 1 ] || fail "no page recognized: status $status"
[ ! -e "$dir/none.musicxml" ] || fail "a file written although no page was recognized"

VELMORA_CONFIG_DIR="$dir/config" "$recognize" --threads 1 --text --tablature --musicxml "$dir/words.musicxml" \
    "$page" >/dev/null 2>&1 || fail "a run with --text and --tablature failed"
[ -z "$(ls -A "$dir/config" 2>/dev/null)" ] || fail "the run stored settings: $(cat "$dir/config"/* 2>/dev/null)"

"$recognize" --threads 0 --musicxml "$dir/x.musicxml" "$page" >/dev/null 2>&1
[ $? -eq 2 ] || fail "--threads 0 accepted"
"$recognize" "$page" >/dev/null 2>&1
[ $? -eq 2 ] || fail "a run without --musicxml accepted"

exit $((failures > 0))
