#!/usr/bin/env bash
# The main job end to end: prints the sample design through the whole
# image-processing road into a print file under $QZ_ROOT/demo/ and shows it,
# in the viewer when a display and the viewer starter are there, otherwise as
# PNG previews of every layer. Safe to run again: the data files are
# rewritten only when they differ, the job and the pictures are replaced.
#
#   scripts/demo.sh [--small] [--no-install] [--no-build] [--no-display]
#
#   --small       the 96 x 64 test page instead of the 8400 x 9600 platen page
#   --no-install  skip scripts/install-deps.sh
#   --no-build    skip configuring and building; use the programs as built
#   --no-display  write the PNG previews even when a display is there
#
# Environment: QZ_ROOT (default ~/.local/share/qzk8n); QZ_BIN_DIR, the
# folder of the programs (default build/release/bin of this checkout).
set -euo pipefail

usage() { sed -n '8,14p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

small=0 install=1 build=1 display=1
for arg in "$@"; do
  case "$arg" in
    --small) small=1 ;;
    --no-install) install=0 ;;
    --no-build) build=0 ;;
    --no-display) display=0 ;;
    *) echo "demo: unknown option '$arg'" >&2; usage ;;
  esac
done

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export QZ_ROOT=${QZ_ROOT:-$HOME/.local/share/qzk8n}
bin=${QZ_BIN_DIR:-$repo/build/release/bin}
demo_dir=$QZ_ROOT/demo
driver_dir=$QZ_ROOT/Windows/System32/spool/drivers/x64/3
settings=$repo/data/sample/headline.settings
if [ "$small" = 1 ]; then width=96 height=64; else width=8400 height=9600; fi

fail() { echo "demo: FAILED: $*" >&2; exit 1; }
step() { printf '\n== %s\n' "$*"; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/qzdemo.XXXXXX") || fail "cannot make a temporary folder"
trap 'rm -rf "$scratch"' EXIT

# 1. Packages and the release build.
step "1/5 packages and build"
if [ "$install" = 1 ]; then
  bash "$repo/scripts/install-deps.sh" || fail "installing the Debian packages (scripts/install-deps.sh)"
fi
if [ "$build" = 1 ]; then
  targets=(qzsample qzraster qzpreview qzdatagen)
  [ -d "$repo/tools/viewstart" ] && targets+=(viewstart jobview)
  (cd "$repo" && cmake --preset release >/dev/null) || fail "configuring the release preset (cmake --preset release)"
  (cd "$repo" && cmake --build --preset release --target "${targets[@]}" -j "$(nproc)") ||
    fail "building ${targets[*]} (cmake --build --preset release)"
fi
for program in qzsample qzraster qzpreview qzdatagen; do
  [ -x "$bin/$program" ] || fail "$bin/$program is missing: run without --no-build, or set QZ_BIN_DIR"
done
echo "programs: $bin"

# 2. The machine root and the reference data set, written only where a file
# differs, so that a second run touches no data file.
step "2/5 reference data set in $driver_dir"
mkdir -p "$driver_dir" "$demo_dir" || fail "cannot create $driver_dir or $demo_dir"
"$bin/qzdatagen" --out "$scratch/refdata" >/dev/null || fail "generating the reference data set (qzdatagen)"
total=0 changed=0
for made in "$scratch/refdata"/*; do
  name=$(basename "$made")
  total=$((total + 1))
  if ! cmp -s "$made" "$driver_dir/$name"; then
    cp "$made" "$driver_dir/.$name.new" && mv -f "$driver_dir/.$name.new" "$driver_dir/$name" ||
      fail "cannot write $driver_dir/$name"
    changed=$((changed + 1))
  fi
done
echo "$total files, $changed written, $((total - changed)) already up to date"

# 3. The page, streamed band by band from the sample command into qzraster:
# the PPM is never stored.
step "3/5 printing the ${width} x ${height} sample design in bands of 64 lines"
partial=$demo_dir/.sample-design.partial
rm -f "$partial"
start_ns=$(date +%s%N)
set +e
"$bin/qzsample" "$width" "$height" - | "$bin/qzraster" --progress "$settings" - "$partial"
status=("${PIPESTATUS[@]}")
set -e
end_ns=$(date +%s%N)
[ "${status[0]}" = 0 ] || fail "qzsample exited with ${status[0]}"
[ "${status[1]}" = 0 ] || fail "qzraster exited with ${status[1]} (its message is above)"
# The file's extension: ".ymk8f" when byte 12 of the start command (after
# the lead-in of 2432 zero bytes) has any of its top three bits set.
ink_byte=$(od -An -tu1 -j 2444 -N 1 "$partial" | tr -d ' ')
[ -n "$ink_byte" ] || fail "$partial is too short to hold a start command"
if [ $((ink_byte & 0xE0)) -ne 0 ]; then ext=ymk8f; other=ymk8; else ext=ymk8; other=ymk8f; fi
job=$demo_dir/sample-design.$ext
mv -f "$partial" "$job" || fail "cannot move the job to $job"
rm -f "$demo_dir/sample-design.$other"
"$bin/qzsample" --png --scale 8 "$width" "$height" "$demo_dir/sample-design.png" ||
  fail "writing the 1/8-scale picture of the design"
echo "design picture: $demo_dir/sample-design.png (1/8 scale)"

# 4. Summary.
step "4/5 summary"
size=$(stat -c %s "$job")
echo "file:            $job"
echo "size:            $size bytes"
"$bin/qzpreview" --info "$job" || fail "the reader cannot read $job"
awk -v ns=$((end_ns - start_ns)) -v px=$((width * height)) 'BEGIN {
  s = ns / 1e9; if (s <= 0) s = 1e-9
  printf "elapsed:         %.2f s\ninput:           %.2f Mpx/s\n", s, px / 1e6 / s }'

# 5. Show it: the viewer when there is a display and it is built, otherwise
# (or when it fails) every entry of the layer list as a PNG.
step "5/5 showing the job"
if [ "$display" = 1 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$bin/viewstart" ]; then
  if "$bin/viewstart" "$job"; then
    echo "done"
    exit 0
  fi
  echo "demo: the viewer did not start; writing PNG previews instead" >&2
fi
rm -f "$demo_dir"/preview-*.png
"$bin/qzpreview" "$job" "$demo_dir" || fail "rendering the previews of $job"
echo "done: the job and its pictures are in $demo_dir"
