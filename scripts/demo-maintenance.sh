#!/usr/bin/env bash
# The maintenance road: a print shop's printer (scripts/printer.sh: the
# simulator and its queues under $QZ_ROOT), then, headless, servicetool and
# fwupdate driven by scripts through four procedures, each leaving a picture
# in $QZ_ROOT/demo/: the firing adjustment up to its first test print, the
# circulation schedule written and read back, the log download into
# $QZ_ROOT/demo/, and a firmware update with the sample package, with the
# printer's restart. It ends with what the printer received. On a desktop
# it opens servicetool on the printer instead. The road starts from the
# printer's configured state: a simulator of ours that runs already (its
# firmware updated by an earlier road) is stopped and started afresh, so the
# road runs again as it ran the first time.
#
#   scripts/demo-maintenance.sh [--no-install] [--no-build] [--no-display]
#
#   --no-install  skip scripts/install-deps.sh
#   --no-build    skip configuring and building; use the programs as built
#   --no-display  walk the road offscreen even when a display is there
#
# Environment: QZ_ROOT (default ~/.local/share/qzk8n); QZ_BIN_DIR, the
# folder of the programs and the driver package (default build/release/bin
# of this checkout); QZ_VFX, the firmware package (default
# <QZ_BIN_DIR>/../samples/QZK-8n_sample.vfx); QZ_SIM_ADDRESS, the printer's
# loopback address (default 127.0.0.8).
set -euo pipefail

usage() { sed -n '14,18p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

install=1 build=1 display=1
for arg in "$@"; do
  case "$arg" in
    --no-install) install=0 ;;
    --no-build) build=0 ;;
    --no-display) display=0 ;;
    *) echo "demo-maintenance: unknown option '$arg'" >&2; usage ;;
  esac
done

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export QZ_ROOT=${QZ_ROOT:-$HOME/.local/share/qzk8n}
export QZ_BIN_DIR=${QZ_BIN_DIR:-$repo/build/release/bin}
bin=$QZ_BIN_DIR
vfx=${QZ_VFX:-$(dirname "$bin")/samples/QZK-8n_sample.vfx}
demo_dir=$QZ_ROOT/demo
log=$QZ_ROOT/sim/qzsim.log
if [ "$display" = 1 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then desktop=1; else desktop=0; fi

fail() { echo "demo-maintenance: FAILED: $*" >&2; exit 1; }
step() { printf '\n== %s\n' "$*"; }

# The simulator's log from line `from` on: each request with its number and
# transport, then its items one a line (the status item every request
# carries left out), and each print job on the raw port.
received() {  # from
  tail -n "+$1" "$log" | awk '
    /^#[0-9]+ [a-z]+ [^ ]* P / { n = $1; t = $2; sub(/^#[0-9]+ [a-z]+ [^ ]* P /, ""); printf "  %-4s %-4s print job, %s\n", n, t, $0; next }
    /^#[0-9]+ / && index($0, " [") {
      items = substr($0, index($0, " [") + 1)
      if (items != "[Status]") gsub(/\[Status\] ?/, "", items)
      gsub(/\] \[/, "\n            ", items)
      gsub(/^\[|\]$/, "", items)
      printf "  %-4s %-4s %s\n", $1, $2, items
    }'
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/qzmaint.XXXXXX") || fail "cannot make a temporary folder"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$scratch/runtime" && export XDG_RUNTIME_DIR=$scratch/runtime
fi
trap 'rm -rf "$scratch"' EXIT

# 1. Packages and the release build of the target `demo`, which holds the
# maintenance programs, the simulator and the sample package too.
step "1/7 packages and build"
if [ "$install" = 1 ]; then
  bash "$repo/scripts/install-deps.sh" || fail "installing the Debian packages (scripts/install-deps.sh)"
fi
if [ "$build" = 1 ]; then
  (cd "$repo" && cmake --preset release >/dev/null) || fail "configuring the release preset (cmake --preset release)"
  (cd "$repo" && cmake --build --preset release --target demo -j "$(nproc)") ||
    fail "building demo (cmake --build --preset release)"
fi
for program in servicetool fwupdate qzsim qzspool; do
  [ -x "$bin/$program" ] || fail "$bin/$program is missing: run without --no-build, or set QZ_BIN_DIR"
done
[ -f "$vfx" ] || fail "the firmware package $vfx is missing: run without --no-build, or set QZ_VFX"
# What the road makes from here on is the user's alone, as what the
# programs make.
umask 077
# The programs check the machine root, every folder and link on the way to
# it, and make it; nothing is made here before. One they refuse is named by
# them.
"$bin/qzspool" list >/dev/null || fail "the machine root $QZ_ROOT cannot be used (above)"
mkdir -p "$demo_dir" || fail "cannot create $demo_dir"

# 2. The printer, both queues, started afresh from its configuration.
step "2/7 the printer"
bash "$repo/scripts/printer.sh" --stop || fail "stopping the printer an earlier road left (scripts/printer.sh --stop)"
bash "$repo/scripts/printer.sh" --usb | tee "$scratch/printer.txt" || fail "making the printer (scripts/printer.sh)"
if grep -q "used as it is" "$scratch/printer.txt"; then
  fail "a simulator this road did not start answers on the address: stop it, or set QZ_SIM_ADDRESS to another loopback address"
fi
start_line=$(($(wc -l <"$log") + 1))

if [ "$desktop" = 1 ]; then
  step "3/7 servicetool on the desktop"
  echo "pick \"QZK-8n LAN\" or \"QZK-8n USB\" and a procedure; close the window to end"
  "$bin/servicetool" || true
  step "what the printer received"
  received "$start_line"
  exit 0
fi

# Runs `program` offscreen with the script on standard input; its output
# goes to $scratch/<name>.out and is shown when it fails.
run_scripted() {  # name program
  local name=$1 program=$2 status
  cat >"$scratch/$name.script"
  set +e
  QT_QPA_PLATFORM=offscreen QZ_UI_SCRIPT="$scratch/$name.script" "$bin/$program" >"$scratch/$name.out" 2>&1
  status=$?
  set -e
  if [ "$status" != 0 ] || grep -q "QZ_UI_SCRIPT\|no answer" "$scratch/$name.out"; then
    cat "$scratch/$name.out" >&2
    fail "$program ($name) exited with $status or missed a step of its script"
  fi
}

# The programs' printer lists are sorted: "QZK-8n LAN", then "QZK-8n USB".
# The log comes over USB, the other procedures use the network queue, or
# the USB one when this user may not ping (see scripts/printer.sh).
if grep -q "may not send ping" "$scratch/printer.txt"; then
  main=0 main_queue="QZK-8n USB" usb=0
else
  main=0 main_queue="QZK-8n LAN" usb=1
fi
rm -f "$demo_dir"/maintenance-*.png "$demo_dir"/firmware-update.png "$demo_dir"/QZK-8n_*.log

# Wizard buttons: Back 12323, Next 12324, Finish 12325, Cancel 2.
# 3. The firing adjustment: the procedure (1051), its confirmation (1181),
# the head, the paper, and the first test print.
step "3/7 firing adjustment on \"$main_queue\", up to its first test print"
run_scripted firing servicetool <<SCRIPT
grab $demo_dir/maintenance-main.png
select 1042 $main
click 1051
click 12324
click 1181
click 12324
click 12324
click 12324
wait 500
grab $demo_dir/maintenance-firing.png
click 2
SCRIPT
echo "picture: $demo_dir/maintenance-firing.png"

# 4. The circulation schedule (1049): the times are read from the printer,
# the first (01:00, the long circulation) typed over as 03:00 in its field
# (1329), the schedule written with Next (the box that says so is answered)
# and read again.
step "4/7 circulation schedule on \"$main_queue\" written and read back"
run_scripted circulation servicetool <<SCRIPT
select 1042 $main
click 1049
click 12324
click 12324
click 1329
type 0300
click 12324
ok
click 1049
click 12324
click 12324
wait 1000
grab $demo_dir/maintenance-circulation.png
click 2
SCRIPT
echo "picture: $demo_dir/maintenance-circulation.png"

# 5. The log download (1047) into the demo folder, chosen with Browse (1150).
# Cancel (2) is enabled once the download has ended; on a loaded machine under
# the sanitizers that takes several seconds, so the picture waits for it.
step "5/7 log download from \"QZK-8n USB\" into $demo_dir"
run_scripted log servicetool <<SCRIPT
select 1042 $usb
click 1047
click 12324
click 1150
folder $demo_dir
click 12324
wait 6000
grab $demo_dir/maintenance-log.png
click 2
SCRIPT
log_file=$(ls "$demo_dir"/QZK-8n_*.log 2>/dev/null | head -n 1)
[ -n "$log_file" ] && [ -s "$log_file" ] || fail "no log file was downloaded into $demo_dir"
echo "log: $log_file ($(stat -c %s "$log_file") bytes)"
echo "picture: $demo_dir/maintenance-log.png"

# 6. The firmware update: the package (Browse 1032), the warning, the
# printer, the list; Next sends the parts. The printer then holds them until
# it restarts: the road restarts it once they arrived, and the wizard,
# confirmed (1027), compares the versions and shows the result.
step "6/7 firmware update of \"$main_queue\" with $(basename "$vfx")"
parts_before=$(grep -c "FirmwarePart" "$log" || true)
cat >"$scratch/fwupdate.script" <<SCRIPT
click 1032
file $vfx
click 12324
click 12324
select 1001 $main
click 12324
wait 1500
click 12324
wait 3000
click 1027
click 12324
wait 1000
grab $demo_dir/firmware-update.png
click 12325
SCRIPT
QT_QPA_PLATFORM=offscreen QZ_UI_SCRIPT="$scratch/fwupdate.script" "$bin/fwupdate" >"$scratch/fwupdate.out" 2>&1 &
fw_pid=$!
restarted=0
while kill -0 "$fw_pid" 2>/dev/null; do
  if [ "$restarted" = 0 ] && [ "$(grep -c "FirmwarePart" "$log" || true)" -gt "$parts_before" ]; then
    bash "$repo/scripts/printer.sh" --restart >/dev/null
    restarted=1
  fi
  sleep 0.1
done
set +e
wait "$fw_pid"
fw_status=$?
set -e
if [ "$fw_status" != 0 ] || [ "$restarted" = 0 ] || grep -q "QZ_UI_SCRIPT\|no answer" "$scratch/fwupdate.out"; then
  cat "$scratch/fwupdate.out" >&2
  fail "fwupdate exited with $fw_status, or the parts never reached the printer, or it missed a step of its script"
fi
for _ in $(seq 50); do grep -q "qzsim: restart:" "$log" && break; sleep 0.1; done
grep -q "qzsim: restart: firmware applied" "$log" || fail "the printer's restart applied no firmware: $(tail -n 5 "$log")"
echo "picture: $demo_dir/firmware-update.png"

# 7. What the printer received on this road, by request.
step "7/7 what the printer received"
received "$start_line"
echo "firmware after the restart:"
sed -n 's/^qzsim:   \([0-9a-f]\{4\}\) /  \1 /p' "$log"
numbers=$(tail -n "+$start_line" "$log" | sed -n 's/^#\([0-9]\{1,\}\) .*/\1/p')
echo "every request's bytes: $QZ_ROOT/sim/record/job-N.bin for each #N above" \
  "(job-$(echo "$numbers" | head -n 1).bin to job-$(echo "$numbers" | tail -n 1).bin); the simulator's log: $log"
echo "done: the pictures and the log are in $demo_dir; the printer runs on (scripts/printer.sh --stop)"
