#!/usr/bin/env bash
# A QZK-8n to maintain: the printer simulator on a loopback address and the
# queues that reach it, in the emulated machine under $QZ_ROOT, so that
# servicetool and fwupdate list the printer. Safe to run again: a simulator
# of ours that runs already on the address is kept (one on another address
# is refused: stop it first), the driver is installed again, and the queue
# "QZK-8n LAN" is moved to the address's port when it names another. A
# printer that answers on the address but was not started here is used only
# when it runs as this user: the jobs sent to it are the user's.
# Everything it makes is the user's alone (umask 077).
#
#   scripts/printer.sh [--usb] [--address ADDR]    make the printer
#   scripts/printer.sh --restart                   restart the printer
#   scripts/printer.sh --stop                      stop the simulator
#
#   --usb           also the queue "QZK-8n USB" on the emulated USB device
#   --address ADDR  the simulator's loopback address (default
#                   $QZ_SIM_ADDRESS, else 127.0.0.8)
#
# The simulator runs sim/examples/printer.json; its log is
# $QZ_ROOT/sim/qzsim.log (one line per request, #N; the log of the run before
# is added to qzsim-earlier.log), every request's bytes land in
# $QZ_ROOT/sim/record/job-N.bin, numbered on across runs. Environment:
# QZ_ROOT (default ~/.local/share/qzk8n); QZ_BIN_DIR, the folder of the built
# programs and the driver package (default build/release/bin of this
# checkout).
set -euo pipefail
umask 077

usage() { sed -n '12,19p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
# A line that names what is wrong with the command line, then the usage.
bad_usage() { echo "printer: $*" >&2; usage; }

usb=0 action=make address=${QZ_SIM_ADDRESS:-127.0.0.8}
while [ $# -gt 0 ]; do
  case "$1" in
    --usb) usb=1 ;;
    --address)
      case "${2:-}" in
        "" | -*) bad_usage "--address needs a value, a loopback address such as 127.0.0.8" ;;
      esac
      address=$2; shift ;;
    --restart) action=restart ;;
    --stop) action=stop ;;
    *) bad_usage "unknown option '$1'" ;;
  esac
  shift
done
case "$address" in
  127.*) ;;
  *) echo "printer: $address is not a loopback address (127.0.0.0/8)" >&2; exit 2 ;;
esac

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export QZ_ROOT=${QZ_ROOT:-$HOME/.local/share/qzk8n}
bin=${QZ_BIN_DIR:-$repo/build/release/bin}
state=$QZ_ROOT/sim
pid_file=$state/qzsim.pid
log=$state/qzsim.log
control=$state/control
driver="Kestova QZK-8n"
lan_queue="QZK-8n LAN"
usb_queue="QZK-8n USB"
usb_port=USB001
usb_instance='USB\\VID_0A1B&PID_2C3D\\SIM00001'
usb_interface='\\\\?\\usb#vid_0a1b&pid_2c3d#sim00001#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}'

fail() { echo "printer: FAILED: $*" >&2; exit 1; }

# Whether process PID has ended: it is gone, or a zombie not yet reaped
# (which passes `kill -0` but has closed its files and sockets).
ended() {  # pid
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  case "${stat##*) }" in
    Z* | X* | "") return 0 ;;
  esac
  return 1
}

# Waits up to 10 s for process PID to end.
wait_ended() {  # pid
  for _ in $(seq 100); do ended "$1" && return 0; sleep 0.1; done
  ended "$1"
}

# The simulator this script started, when it still runs. One that is ending
# (a zombie, or one whose command line is gone already) is waited for and
# does not run.
running_pid() {
  local pid
  [ -f "$pid_file" ] || return 1
  pid=$(cat "$pid_file")
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = qzsim ] || return 1
  if ended "$pid" || [ -z "$(running_address "$pid")" ]; then
    wait_ended "$pid" || echo "printer: simulator $pid is ending and still there after 10 s" >&2
    return 1
  fi
  echo "$pid"
}

# The address a running simulator listens on, from its command line.
running_address() {  # pid
  { tr '\0' '\n' <"/proc/$1/cmdline"; } 2>/dev/null | awk 'after == "--listen" { print; exit } { after = $0 }'
}

case "$action" in
  stop)
    if pid=$(running_pid); then
      kill "$pid"
      wait_ended "$pid" || fail "simulator $pid did not end within 10 s of its stop"
      echo "printer: simulator $pid stopped"
    else
      echo "printer: no simulator of ours runs"
    fi
    rm -f "$pid_file"
    exit 0 ;;
  restart)
    running_pid >/dev/null || fail "no simulator of ours runs (start it with scripts/printer.sh)"
    echo restart >"$control"
    echo "printer: restart sent; the simulator's answer is in $log"
    exit 0 ;;
esac

for program in qzsim qzspool rundll32 printui.dll QZK-8n.inf langmon.dll; do
  [ -e "$bin/$program" ] || fail "$bin/$program is missing: run 'make demo' first, or set QZ_BIN_DIR"
done
# The machine root is checked (and made) by the programs: one they refuse
# is named by them, and nothing is made in it here.
"$bin/qzspool" list >/dev/null || fail "the machine root $QZ_ROOT cannot be used (above)"
mkdir -p "$state/record" || fail "cannot create $state"

# A simulator of ours on another address is not the printer asked for.
# One that ends while this looks names no address: it is waited for.
if pid=$(running_pid); then
  running=$(running_address "$pid")
  if [ -z "$running" ]; then
    wait_ended "$pid" || fail "simulator $pid is ending and still there after 10 s"
  elif [ "$running" != "$address" ]; then
    fail "a simulator of ours runs already (pid $pid) on $running, not on $address: stop it with scripts/printer.sh --stop, or ask for --address $running"
  fi
fi

# The simulator's ports: requests, and raw print jobs.
ports="48000 9100"

# Something answers on ADDR:48000: the printer port of a simulator.
listening() { (exec 3<>"/dev/tcp/$address/48000") 2>/dev/null; }

# A column of the sockets that listen on ADDR:PORT, or on PORT of every
# address, from the kernel's tables (addresses and ports in hex, an IPv4
# address with its bytes reversed, as a little-endian machine keeps it):
# 8 their user ids, 10 their inodes.
listeners() {  # column port
  local v4 p
  v4=$(printf '%02X%02X%02X%02X' $(echo "$address" | awk -F. '{ print $4, $3, $2, $1 }'))
  p=$(printf ':%04X' "$2")
  { cat /proc/net/tcp /proc/net/tcp6 2>/dev/null || true; } | awk -v v4="$v4" -v p="$p" -v column="$1" '
    $4 == "0A" && ($2 == v4 p || $2 == "00000000" p || $2 == "0000000000000000FFFF0000" v4 p ||
                   $2 == "00000000000000000000000000000000" p) { print $column }' | sort -u
}

# Whether process PID listens on both ports of ADDR: a listening socket
# there is one of its descriptors. A simulator that no longer does is not a
# printer, however long it lives.
serves() {  # pid
  local held port inode found
  held=$(for fd in /proc/"$1"/fd/*; do readlink "$fd"; done 2>/dev/null)
  for port in $ports; do
    found=0
    for inode in $(listeners 10 "$port"); do
      case "$held" in *"socket:[$inode]"*) found=1 ;; esac
    done
    [ "$found" = 1 ] || return 1
  done
}

# The user a uid names, for the message.
user_name() { id -nu "$1" 2>/dev/null || echo "uid $1"; }

# 1. The USB device: one printer in the device store, its endpoint served by
# the simulator. A store that lists other devices is left alone.
store=$QZ_ROOT/usb/devices.json
if [ "$usb" = 1 ]; then
  mkdir -p "$QZ_ROOT/usb" && chmod 700 "$QZ_ROOT/usb" || fail "cannot create $QZ_ROOT/usb"
  if [ -f "$store" ] && ! grep -qF 'PID_2C3D\\SIM00001' "$store"; then
    fail "$store lists other USB devices; move it away to use the emulated printer"
  fi
  cat >"$store.new" <<JSON
{ "controllers": [ { "path": "\\\\\\\\?\\\\pci#ven_8086&dev_a36d#3&11583659&0&a0#{3abf6f2d-71c4-462a-8a92-1e6861e6af27}",
                     "root_hub": "USB#ROOT_HUB30#4&1&0#{f18a0e88-c30c-11d0-8815-00a0c906bed8}" } ],
  "hubs": [ { "name": "USB#ROOT_HUB30#4&1&0#{f18a0e88-c30c-11d0-8815-00a0c906bed8}",
              "ports": [ null, { "device": "$usb_instance" }, null, null ] } ],
  "devices": [ { "instance_id": "$usb_instance",
                 "vid": 2587, "pid": 11325, "serial": "SIM00001", "language_ids": [1033], "present": true,
                 "pipes": [ { "address": 1, "max_packet": 512 }, { "address": 130, "max_packet": 64 } ],
                 "printer": { "port_name": "$usb_port", "interface_path": "$usb_interface",
                              "endpoint": "$usb_port.sock" } } ] }
JSON
  mv -f "$store.new" "$store" || fail "cannot write $store"
fi

# 2. The simulator, unless one answers on the address already. Its standard
# input is a pipe the script keeps open in both directions, so that
# `--restart` can write to it and it never sees the end of its input.
if pid=$(running_pid) && ! serves "$pid"; then
  echo "printer: simulator $pid runs but does not listen on $address:48000 and $address:9100 (its log: $log); it is stopped and started again" >&2
  kill "$pid"
  wait_ended "$pid" || fail "simulator $pid did not end within 10 s of its stop"
  rm -f "$pid_file"
fi
if pid=$(running_pid); then
  echo "simulator: runs already (pid $pid) on $(running_address "$pid")"
  if [ "$usb" = 1 ] && ! grep -qF "USB printing device" "$log"; then
    fail "the running simulator has no USB device: scripts/printer.sh --stop, then again with --usb"
  fi
elif listening; then
  # Another user's listener would take the user's jobs, names and bytes.
  for port in $ports; do
    owners=$(listeners 8 "$port")
    [ -n "$owners" ] || fail "no listener on $address:$port whose owner can be told; the printer on $address is not used: stop it, or use --address"
    for owner in $owners; do
      if [ "$owner" != "$(id -u)" ]; then
        fail "another user, $(user_name "$owner"), listens on $address:$port; a printer of another user is not used: ask for another --address"
      fi
    done
  done
  if [ "$usb" = 1 ]; then
    fail "a simulator this script did not start answers on $address:48000; it serves no USB device here: stop it, or use --address"
  fi
  echo "simulator: a printer answers on $address:48000 already; it is used as it is"
else
  rm -f "$control" && mkfifo -m 600 "$control" || fail "cannot make $control"
  if [ -s "$log" ]; then cat "$log" >>"$state/qzsim-earlier.log" || fail "cannot keep the earlier log"; fi
  args=(--listen "$address" --config "$repo/sim/examples/printer.json" --record "$state/record")
  [ "$usb" = 1 ] && args+=(--usb "$QZ_ROOT/usb/$usb_port.sock")
  setsid "$bin/qzsim" "${args[@]}" <>"$control" >"$log" 2>&1 &
  started=$!
  echo "$started" >"$pid_file"
  for _ in $(seq 100); do
    grep -q "listening on" "$log" 2>/dev/null && { [ "$usb" = 0 ] || grep -q "USB printing device" "$log"; } && break
    kill -0 "$started" 2>/dev/null || fail "qzsim ended at once: $(cat "$log")"
    sleep 0.1
  done
  grep -q "listening on" "$log" || fail "qzsim did not start within 10 s: $(cat "$log")"
  serves "$started" || fail "qzsim started but does not listen on $address:48000 and $address:9100: $(cat "$log")"
  echo "simulator: started (pid $(cat "$pid_file")) on $address, log $log"
fi

# 3. The driver under the name the programs look for, with its language
# monitor, from the driver package beside the programs: the system's
# printer-installation entry, which needs the administrator right.
QZ_ELEVATED=1 "$bin/rundll32" printui.dll,PrintUIEntry /ia /m "$driver" /f "$bin/QZK-8n.inf" /h x64
"$bin/qzspool" list | grep -qxF "  $driver" || fail "the driver \"$driver\" was not installed from $bin/QZK-8n.inf"

# 4. The port and the queues; one that exists already is kept, and the
# network queue follows the simulator's address.
queue_exists() { "$bin/qzspool" list | grep -q "^  $1	"; }
queue_port() { "$bin/qzspool" list | awk -F '\t' -v q="  $1" '$1 == q { sub(/^port /, "", $2); print $2; exit }'; }
port=IP_$address
if ! "$bin/qzspool" list | grep -q "^  $port	"; then
  "$bin/qzspool" add-port "$port" --host "$address" || fail "adding the port $port"
fi
if ! queue_exists "$lan_queue"; then
  "$bin/qzspool" add-printer "$lan_queue" --driver "$driver" --port "$port" || fail "adding \"$lan_queue\""
else
  was=$(queue_port "$lan_queue")
  if [ "$was" != "$port" ]; then
    "$bin/qzspool" set "$lan_queue" --port "$port" || fail "moving \"$lan_queue\" from $was to $port"
    echo "queue: \"$lan_queue\" moved from port $was to $port"
  fi
fi
if [ "$usb" = 1 ] && ! queue_exists "$usb_queue"; then
  "$bin/qzspool" add-printer "$usb_queue" --driver "$driver" --port "$usb_port" || fail "adding \"$usb_queue\""
fi

# 5. The programs list a network printer only when its address answers ping:
# a datagram ICMP socket, which the kernel gives a process whose group lies
# in net.ipv4.ping_group_range, or a raw one, which needs CAP_NET_RAW (bit 13
# of the effective capabilities; root has it unless a container took it).
ping_allowed() {
  local caps low high group
  caps=$(awk '/^CapEff:/ { print $2 }' /proc/self/status)
  [ -n "$caps" ] && [ $(((16#$caps >> 13) & 1)) = 1 ] && return 0
  read -r low high </proc/sys/net/ipv4/ping_group_range || return 1
  for group in $(id -G); do
    [ "$group" -ge "$low" ] && [ "$group" -le "$high" ] && return 0
  done
  return 1
}

echo
echo "printer made under $QZ_ROOT:"
echo "  \"$lan_queue\"  port $port (printer $address:9100, requests $address:48000), driver \"$driver\""
[ "$usb" = 1 ] && echo "  \"$usb_queue\"  port $usb_port (the emulated USB device), driver \"$driver\" with its language monitor"
if ! ping_allowed; then
  echo
  echo "note: this user may not send ping (net.ipv4.ping_group_range is $(tr -s "\t" " " </proc/sys/net/ipv4/ping_group_range)),"
  echo "  so servicetool and fwupdate leave \"$lan_queue\" out. To allow it:"
  echo "  sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\""
fi
echo
echo "maintain it:        $bin/servicetool"
echo "update its firmware: $bin/fwupdate  (package: $(dirname "$bin")/samples/QZK-8n_sample.vfx)"
echo "restart it:         scripts/printer.sh --restart   (when fwupdate asks for the restart)"
echo "stop it:            scripts/printer.sh --stop"
