#!/usr/bin/env bash
# The main job end to end, on a print shop's road: installs the driver into
# the emulated machine under $QZ_ROOT with drvsetup, prints the sample design
# through qzprint and the driver's plug-ins into the file-output printer,
# whose port hands the print file to the messenger; the viewer's preview lets
# the user save it into $QZ_ROOT/demo/. Headless (no display, or
# --no-display) the preview runs offscreen: a script grabs its window,
# presses Save and answers the Save As, and the layers are written as PNG
# previews. Safe to run again: the driver is reinstalled, the job replaced.
#
#   scripts/demo.sh [--small] [--no-install] [--no-build] [--no-display] [--direct]
#
#   --small       the 96 x 64 test page instead of the 8400 x 9600 platen page
#   --no-install  skip scripts/install-deps.sh
#   --no-build    skip configuring and building; use the programs as built
#   --no-display  run the preview offscreen and write the PNG previews even
#                 when a display is there
#   --direct      the road without the driver: qzraster writes the job file
#                 straight from the image
#
# Environment: QZ_ROOT (default ~/.local/share/qzk8n); QZ_BIN_DIR, the
# folder of the programs and the driver package (default build/release/bin
# of this checkout).
set -euo pipefail

usage() { sed -n '11,23p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

small=0 install=1 build=1 display=1 direct=0
for arg in "$@"; do
  case "$arg" in
    --small) small=1 ;;
    --no-install) install=0 ;;
    --no-build) build=0 ;;
    --no-display) display=0 ;;
    --direct) direct=1 ;;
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
# A desktop to show windows on; otherwise everything runs offscreen.
if [ "$display" = 1 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then desktop=1; else desktop=0; fi

fail() { echo "demo: FAILED: $*" >&2; exit 1; }
step() { printf '\n== %s\n' "$*"; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/qzdemo.XXXXXX") || fail "cannot make a temporary folder"
# Qt wants a private runtime folder and says so once per program without
# one; the demo's programs share one of their own.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$scratch/runtime" && export XDG_RUNTIME_DIR=$scratch/runtime
fi
messenger_pid=
cleanup() {
  # Only the messenger this run started is ended.
  if [ -n "$messenger_pid" ]; then
    "$bin/qzsync" set 'Global\QZK-8n_TerminalEvent' >/dev/null 2>&1 || true
    for _ in $(seq 50); do kill -0 "$messenger_pid" 2>/dev/null || break; sleep 0.1; done
    kill "$messenger_pid" 2>/dev/null || true
    wait "$messenger_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# The file's extension: ".ymk8f" when byte 12 of the start command (after
# the lead-in of 2432 zero bytes) has any of its top three bits set.
job_extension() {
  local ink_byte
  ink_byte=$(od -An -tu1 -j 2444 -N 1 "$1" | tr -d ' ')
  [ -n "$ink_byte" ] || fail "$1 is too short to hold a start command"
  if [ $((ink_byte & 0xE0)) -ne 0 ]; then echo ymk8f; else echo ymk8; fi
}

summary() {  # job start_ns end_ns
  local size
  size=$(stat -c %s "$1")
  echo "file:            $1"
  echo "size:            $size bytes"
  "$bin/qzpreview" --info "$1" || fail "the reader cannot read $1"
  awk -v ns=$(($3 - $2)) -v px=$((width * height)) 'BEGIN {
    s = ns / 1e9; if (s <= 0) s = 1e-9
    printf "elapsed:         %.2f s\ninput:           %.2f Mpx/s\n", s, px / 1e6 / s }'
}

layer_previews() {  # job
  rm -f "$demo_dir"/preview-*.png
  "$bin/qzpreview" "$1" "$demo_dir" || fail "rendering the previews of $1"
}

design_picture() {
  "$bin/qzsample" --png --scale 8 "$width" "$height" "$demo_dir/sample-design.png" ||
    fail "writing the 1/8-scale picture of the design"
  echo "design picture: $demo_dir/sample-design.png (1/8 scale)"
}

# 1. Packages and the release build: the target `demo` (scripts/CMakeLists.txt)
# builds every file both roads use.
if [ "$direct" = 1 ]; then
  programs=(qzsample qzraster qzpreview qzdatagen qzspool)
  steps=5
else
  programs=(qzsample qzpreview qzprint qzsync drvsetup statusmsg qzspool)
  steps=6
fi
targets=(demo)
step "1/$steps packages and build"
if [ "$install" = 1 ]; then
  bash "$repo/scripts/install-deps.sh" || fail "installing the Debian packages (scripts/install-deps.sh)"
fi
if [ "$build" = 1 ]; then
  (cd "$repo" && cmake --preset release >/dev/null) || fail "configuring the release preset (cmake --preset release)"
  (cd "$repo" && cmake --build --preset release --target "${targets[@]}" -j "$(nproc)") ||
    fail "building ${targets[*]} (cmake --build --preset release)"
fi
for program in "${programs[@]}"; do
  [ -x "$bin/$program" ] || fail "$bin/$program is missing: run without --no-build, or set QZ_BIN_DIR"
done
echo "programs: $bin"
# What the demo makes from here on is the user's alone, as what the
# programs make: its folders, copies and pictures included.
umask 077
# The programs check the machine root, every folder and link on the way to
# it, and make it; nothing is made here before. One they refuse is named by
# them.
"$bin/qzspool" list >/dev/null || fail "the machine root $QZ_ROOT cannot be used (above)"
mkdir -p "$demo_dir" || fail "cannot create $demo_dir"

if [ "$direct" = 1 ]; then
  # 2. The machine root and the reference data set, written only where a
  # file differs, so that a second run touches no data file.
  step "2/5 reference data set in $driver_dir"
  mkdir -p "$driver_dir" || fail "cannot create $driver_dir"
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

  # 3. The page, streamed band by band from the sample command into
  # qzraster: the PPM is never stored.
  step "3/5 printing the ${width} x ${height} sample design in bands of 64 lines"
  partial=$demo_dir/.sample-design.partial
  rm -f "$partial"
  start_ns=$(date +%s%N)
  set +e
  # Its 'wrote' line names the file by its temporary name: it is said once
  # the job has its own.
  "$bin/qzsample" "$width" "$height" - | "$bin/qzraster" --progress "$settings" - "$partial" >"$scratch/wrote"
  status=("${PIPESTATUS[@]}")
  set -e
  end_ns=$(date +%s%N)
  [ "${status[0]}" = 0 ] || fail "qzsample exited with ${status[0]}"
  [ "${status[1]}" = 0 ] || fail "qzraster exited with ${status[1]} (its message is above)"
  ext=$(job_extension "$partial")
  if [ "$ext" = ymk8f ]; then other=ymk8; else other=ymk8f; fi
  job=$demo_dir/sample-design.$ext
  mv -f "$partial" "$job" || fail "cannot move the job to $job"
  rm -f "$demo_dir/sample-design.$other"
  wrote=$(<"$scratch/wrote")
  echo "${wrote//"$partial"/"$job"}"
  design_picture

  # 4. Summary.
  step "4/5 summary"
  summary "$job" "$start_ns" "$end_ns"

  # 5. Show it: the viewer when there is a display and it is built,
  # otherwise (or when it fails) every entry of the layer list as a PNG.
  step "5/5 showing the job"
  if [ "$desktop" = 1 ] && [ -x "$bin/viewstart" ]; then
    if "$bin/viewstart" "$job"; then
      echo "done"
      exit 0
    fi
    echo "demo: the viewer did not start; writing PNG previews instead" >&2
  fi
  layer_previews "$job"
  echo "done: the job and its pictures are in $demo_dir"
  exit 0
fi

# ---- The driver road --------------------------------------------------------
printer="Kestova QZK-8n FileOutput"
messenger_mutex='Global\QZK-8n_DovEzo_Mutex'
fileport_dir=$QZ_ROOT/spool/fileport
# What the user is shown by default in the Save As: the document's name; the
# headless run answers with this file (the extra ink kind would make it
# ".ymk8f").
saved_base=$demo_dir/sample-design

messenger_runs() { "$bin/qzsync" list 2>/dev/null | grep -qF "$messenger_mutex"; }

# 2. The driver, its port monitor and the file-output printer, from the
# package beside the installer, with the administrator right.
step "2/6 installing the driver into $QZ_ROOT"
for f in QZK-8n.inf FPort/QZK8nFportmon.dll FPort/QZK8nFportui.dll; do
  [ -f "$bin/$f" ] || fail "the driver package is incomplete: $bin/$f is missing (build the demo target)"
done
# Headless, a box the installer shows is answered "cancel" and named on
# stderr; the exit code says whether the installation failed.
printf '# no answers: every box is cancelled and named on stderr\n' >"$scratch/setup.script"
set +e
if [ "$desktop" = 1 ]; then
  QZ_ELEVATED=1 "$bin/drvsetup" 1033
else
  QZ_ELEVATED=1 QZ_UI_SCRIPT="$scratch/setup.script" QT_QPA_PLATFORM=offscreen "$bin/drvsetup" 1033
fi
setup_status=$?
set -e
[ "$setup_status" = 0 ] || fail "drvsetup exited with $setup_status (its error box is above)"
echo "driver installed: printer \"$printer\" on QZK8nFPort"

# 3. The messenger that shows the print file: the one that runs, or one of
# our own, started in the demo folder.
step "3/6 messenger"
rm -f "$saved_base.ymk8" "$saved_base.ymk8f" "$demo_dir/viewer-window.png"
if messenger_runs; then
  echo "a messenger runs already: it will show the print file"
else
  if [ "$desktop" = 1 ]; then
    (cd "$demo_dir" && exec "$bin/statusmsg") &
  else
    # The viewer's preview: a picture of its window, Save, and the answer to
    # the Save As.
    cat >"$scratch/viewer.script" <<SCRIPT
grab $demo_dir/viewer-window.png
click 4045
file $saved_base.ymk8
SCRIPT
    (cd "$demo_dir" && exec env QT_QPA_PLATFORM=offscreen QZ_UI_SCRIPT="$scratch/viewer.script" "$bin/statusmsg") &
  fi
  messenger_pid=$!
  for _ in $(seq 100); do
    messenger_runs && break
    kill -0 "$messenger_pid" 2>/dev/null || fail "statusmsg ended at once"
    sleep 0.1
  done
  messenger_runs || fail "statusmsg did not start within 10 s"
  echo "messenger started (pid $messenger_pid)"
fi

# 4. The page, streamed band by band from the sample command into qzprint,
# which plays the printing system around the driver's plug-ins: the job goes
# through the language monitor to the file-output port, which hands it to the
# messenger. qzprint returns once the messenger has answered.
step "4/6 printing the ${width} x ${height} sample design to \"$printer\""
if [ "$desktop" = 1 ]; then
  echo "the preview window opens: press Save to keep the job, or close it"
fi
start_ns=$(date +%s%N)
set +e
"$bin/qzsample" "$width" "$height" - |
  "$bin/qzprint" --printer "$printer" --set whiteEnhance=0 --set finishingFluid=0 \
    --document "QZK-8n demo" --copies 1 -
status=("${PIPESTATUS[@]}")
set -e
end_ns=$(date +%s%N)
[ "${status[0]}" = 0 ] || fail "qzsample exited with ${status[0]}"
[ "${status[1]}" = 0 ] || fail "qzprint exited with ${status[1]} (its message is above)"

# 5. The messenger's answer: the saved file is there, or the temporary print
# file is gone (closed without saving).
step "5/6 the messenger's answer"
job=
for _ in $(seq 300); do
  for ext in ymk8 ymk8f; do
    [ -f "$saved_base.$ext" ] && job=$saved_base.$ext
  done
  [ -n "$job" ] && break
  compgen -G "$fileport_dir/*.tmp" >/dev/null || break
  sleep 0.1
done
if [ -z "$job" ]; then
  echo "the preview was closed without saving into $demo_dir: nothing more to show"
  exit 0
fi
echo "saved: $job"
design_picture

# 6. Summary and, headless, the layer previews of the saved file.
step "6/6 summary"
summary "$job" "$start_ns" "$end_ns"
if [ "$desktop" = 0 ]; then
  layer_previews "$job"
  if [ -f "$demo_dir/viewer-window.png" ]; then echo "preview window: $demo_dir/viewer-window.png"; fi
fi
echo "done: the job and its pictures are in $demo_dir"
