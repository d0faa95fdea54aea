#!/usr/bin/env bash
# The layer check passes a tidy tree and names every planted breach, each in a temporary tree.
set -uo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

plant()
{
    local dir=$1 file=$2 line=$3
    mkdir -p "$tree/$dir"
    printf '#pragma once\n%s\n' "$line" >"$tree/$dir/$file"
}

# expect STATUS PATTERN: runs the check on the tree and compares.
expect()
{
    local want=$1 pattern=$2 out status
    out=$("$check" "$tree" 2>&1)
    status=$?
    if [ "$status" -ne "$want" ] || ! grep -qE -- "$pattern" <<<"$out"; then
        echo "FAIL: wanted status $want and /$pattern/, got $status:"
        echo "$out"
        failures=$((failures + 1))
    fi
}

# A tidy tree: every folder includes only its floor and below.
plant score Score.h '#include "score/Measure.h"'
plant elements Op.h '#include "host/ScoreHost.h"'
plant render Draw.h '#include "platform/gdi/DC.h"'
plant render Text.h '#include "score/records/ETextStyleMgr.h"'
plant app Frame.h '#include <QMainWindow>'
plant images/ui View.h '#include "app/MainFrame.h"'
plant platform/core Types.h '#include <cstdint>'
expect 0 '^$'

cases=(
    'score|Bad.h|#include "app/Velmora4Doc.h"|score/Bad.h: includes "app/Velmora4Doc.h"'
    'elements|Bad.cpp|#include "view/ScoreView.h"|elements/Bad.cpp: includes "view/ScoreView.h"'
    'midi|Bad.cpp|#include "midiedit/MidiOverView.h"|midi/Bad.cpp'
    'edit|Bad.cpp|#include "midiedit/MidiOverView.h"|edit/Bad.cpp'
    'edit|Bad.h|#include "dialogs/NoteDlg.h"|edit/Bad.h'
    'recognition/driver|Bad.cpp|#include "platform/dlg/Dialog.h"|recognition/driver/Bad.cpp'
    'interchange|Bad.cpp|#include <QWidget>|interchange/Bad.cpp: includes "QWidget"'
    'images|Bad.cpp|#include "images/ui/ImageDoc.h"|images/Bad.cpp'
    'render|Bad.h|#include "score/Measure.h"|render/Bad.h'
    'platform/core|Bad.h|#include "score/Score.h"|platform/core/Bad.h'
    'timerlib|Bad.cpp|#include "platform/wnd/Wnd.h"|timerlib/Bad.cpp'
    'pdf2image|Bad.cpp|#include "platform/core/Types.h"|pdf2image/Bad.cpp'
)
for c in "${cases[@]}"; do
    IFS='|' read -r dir file line pattern <<<"$c"
    plant "$dir" "$file" "$line"
    expect 1 "$pattern"
    rm "$tree/$dir/$file"
done
expect 0 '^$'

[ "$failures" -eq 0 ] && echo "check-layers: all cases passed"
exit "$failures"
