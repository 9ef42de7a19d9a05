#!/usr/bin/env bash
# Measures whole runs on the ~250-row example, one per output form, for the
# default dynamic build, for the Debian package's build (the same sources
# with Debian's build flags, packaging/debian/build_flags.sh) and for the
# static musl build of the release, beside /bin/true (loader and C runtime
# start-up alone) and cp of the same file: instructions with callgrind,
# which repeat exactly on a busy machine, and peak resident memory with GNU
# time (%M, the largest of several runs, since it moves with address-space
# layout).
#
# Every run gets the same environment, set below, and the budget is defined
# in it: glibc's start-up reads the whole environment, so /bin/true's count
# and the dynamic builds' grow with its size (about 14 instructions a byte)
# while the static build's does not, and an inherited one would make the
# ratios depend on who runs the script.
#
# Then checks the budget, which bench/runs_budget.sh holds and judges (the
# dynamic and package builds by instructions and memory, the static build by
# instructions), and exits 1 when it is broken or a run measured nothing.
#
# usage: bench/measure_runs.sh [DYNAMIC_BUILD PACKAGE_BUILD STATIC_BUILD]
#   (default: build-release, build-package and build-musl, configured here
#   from the presets release, package and release with the static-musl
#   platform's toolchain, and built)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -eq 0 ]; then
  set -- build-release build-package build-musl
  . packaging/debian/build_flags.sh
  . packaging/platforms.sh
  cmake --preset release >/dev/null
  cmake --build build-release -j >/dev/null
  cmake --preset package >/dev/null
  cmake --build build-package -j >/dev/null
  cmake --preset release -B build-musl \
    -DCMAKE_TOOLCHAIN_FILE="$(platform_field "$(platform_names release static-musl | head -n 1)" toolchain)" \
    >/dev/null
  cmake --build build-musl -j >/dev/null
fi
dynamic=$(realpath "$1")/kelpwyn
package=$(realpath "$2")/kelpwyn
static=$(realpath "$3")/kelpwyn
example=$PWD/examples/long_arpeggio.ins
rss_runs=20
. bench/runs_budget.sh

# A desktop user's terminal: 40 variables, 1,378 bytes.
measure_env=(
  HOME=/home/user USER=user LOGNAME=user SHELL=/bin/bash
  PATH=/home/user/.local/bin:/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/games:/usr/local/games
  LANG=C.UTF-8 LANGUAGE=en TERM=xterm-256color COLORTERM=truecolor PWD=/home/user/game
  OLDPWD=/home/user SHLVL=1 EDITOR=vim PAGER=less LESSCLOSE="/usr/bin/lesspipe %s %s"
  LESSOPEN="| /usr/bin/lesspipe %s"
  DISPLAY=:0 WAYLAND_DISPLAY=wayland-0 XDG_RUNTIME_DIR=/run/user/1000 XDG_SESSION_TYPE=wayland
  XDG_SESSION_DESKTOP=gnome XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_CLASS=user XDG_MENU_PREFIX=gnome-
  XDG_DATA_DIRS=/usr/share/gnome:/usr/local/share/:/usr/share/ XDG_CONFIG_DIRS=/etc/xdg/xdg-gnome:/etc/xdg
  DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus DESKTOP_SESSION=gnome GDMSESSION=gnome
  SSH_AUTH_SOCK=/run/user/1000/keyring/ssh GNOME_TERMINAL_SCREEN=/org/gnome/Terminal/screen/0
  GNOME_TERMINAL_SERVICE=:1.104 VTE_VERSION=7006
  SESSION_MANAGER=local/host:@/tmp/.ICE-unix/1234,unix/host:/tmp/.ICE-unix/1234
  QT_ACCESSIBILITY=1 QT_IM_MODULE=ibus GTK_MODULES=gail:atk-bridge XMODIFIERS=@im=ibus
  LS_COLORS="rs=0:di=01;34:ln=01;36:mh=00:pi=40;33:so=01;35:do=01;35:bd=40;33;01:cd=40;33;01:or=40;31;01:mi=00:su=37;41:sg=30;43:ca=00:tw=30;42:ow=34;42:st=37;44:ex=01;32:*.tar=01;31:*.tgz=01;31:*.zip=01;31:*.gz=01;31:*.bz2=01;31:*.xz=01;31:*.jpg=01;35:*.png=01;35:*.mp3=00;36:*.ogg=00;36:*.wav=00;36"
  _=/usr/bin/kelpwyn
)
valgrind=$(command -v valgrind)
time_command=/usr/bin/time

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

instructions() {
  env -i "${measure_env[@]}" "$valgrind" --tool=callgrind --callgrind-out-file=/dev/null "$@" \
    2>&1 >/dev/null | awk '/Collected :/ { print $4 }'
}

peak_rss_kib() {
  local peak=0 rss
  for _ in $(seq "$rss_runs"); do
    env -i "${measure_env[@]}" "$time_command" -f '%M' -o "$scratch/rss" "$@" >/dev/null 2>&1
    rss=$(tail -n 1 "$scratch/rss")
    if [ "$rss" -gt "$peak" ]; then peak=$rss; fi
  done
  echo "$peak"
}

# One array per command, in the order of run_names (bench/runs_budget.sh),
# so that paths with blanks stay whole.
command_0=(/bin/true)
command_1=(cp "$example" "$scratch/copy")
command_2=("$dynamic" "$example" "$scratch/out.s")
command_3=("$dynamic" "$example" "$scratch/out.h" -c)
command_4=("$dynamic" "$example" "$scratch/out.bin" -b)
command_5=("$package" "$example" "$scratch/out.s")
command_6=("$package" "$example" "$scratch/out.h" -c)
command_7=("$package" "$example" "$scratch/out.bin" -b)
command_8=("$static" "$example" "$scratch/out.s")
command_9=("$static" "$example" "$scratch/out.h" -c)
command_10=("$static" "$example" "$scratch/out.bin" -b)
# A line a run for judge_runs: its instructions and peak RSS.
for i in "${!run_names[@]}"; do
  unset -n command
  declare -n command="command_$i"
  echo "$(instructions "${command[@]}") $(peak_rss_kib "${command[@]}")"
done >"$scratch/figures"

echo "machine: $(nproc) cores, $(uname -m), $(. /etc/os-release && echo "$PRETTY_NAME"), glibc $(ldd --version | head -n 1 | sed 's/.* //'); example: examples/long_arpeggio.ins"
judge_runs "in the environment above" <"$scratch/figures"
