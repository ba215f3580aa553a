#!/usr/bin/env bash
# Grabs every page and dialog of servicetool and fwupdate (each page by its
# template id, the examples, the About boxes) in all eleven interface
# languages, offscreen, through the programs' screen tests (their printers
# are simulators on loopback, their machine roots fresh), and writes the PNGs into one
# folder with their SHA-256 sums. Two runs on the same build give the same
# bytes, so a folder grabbed before a change and one grabbed after compare
# with `cmp` or `sha256sum -c`.
#
#   scripts/grab-wizard-pages.sh [--preset NAME] [--no-build] OUT [BEFORE]
#
# OUT is emptied first. With BEFORE (an earlier OUT) the two folders are
# compared file by file; the script fails when a file differs or is missing
# on either side. The default preset is asan.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=asan
build=1
while [[ $# -gt 0 ]]; do
    case "$1" in
        --preset) preset=$2; shift 2 ;;
        --no-build) build=0; shift ;;
        -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        -*) echo "unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
done
[[ $# -ge 1 && $# -le 2 ]] || { echo "usage: $0 [--preset NAME] [--no-build] OUT [BEFORE]" >&2; exit 2; }
out=$1
before=${2:-}

bin="$here/build/$preset/bin"
artifacts="$here/build/$preset/artifacts"
programs=(servicetool_gui_test fwupdate_gui_test)

if [[ $build == 1 ]]; then
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "${JOBS:-4}" --target "${programs[@]}"
fi

# The grabs land in the build's artifacts folder; only this run's stay.
mkdir -p "$artifacts"
rm -f "$artifacts"/servicetool-*.png "$artifacts"/fwupdate-*.png

export QT_QPA_PLATFORM=offscreen
# One wall time for every process the screen tests start.
export QZ_FIXED_TIME=1767225600
export TZ=UTC LANG=C.UTF-8 LC_ALL=C.UTF-8
# One machine root path for every test (the pages show paths under it).
root=/tmp/qz-wizard-pages-root
export QZ_TEST_ROOT=$root
for program in "${programs[@]}"; do
    rm -rf "$root"
    "$bin/$program" --gtest_filter='*Screens*' --gtest_brief=1
done
rm -rf "$root"

rm -rf "$out"
mkdir -p "$out"
cp "$artifacts"/servicetool-*.png "$artifacts"/fwupdate-*.png "$out"/
(cd "$out" && sha256sum -- *.png > SHA256SUMS)
echo "$(ls "$out"/*.png | wc -l) pictures in $out"

if [[ -n $before ]]; then
    differ=0
    for f in "$before"/*.png; do
        name=$(basename "$f")
        if [[ ! -f "$out/$name" ]]; then
            echo "missing now: $name"; differ=1
        elif ! cmp -s "$f" "$out/$name"; then
            echo "differs: $name"; differ=1
        fi
    done
    for f in "$out"/*.png; do
        [[ -f "$before/$(basename "$f")" ]] || { echo "new: $(basename "$f")"; differ=1; }
    done
    if [[ $differ == 0 ]]; then
        echo "$(ls "$out"/*.png | wc -l) pictures byte-identical to $before"
    fi
    exit $differ
fi
