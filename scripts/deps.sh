#!/usr/bin/env bash
# Installs every Debian package the project needs, and nothing when all of them are already there.
set -euo pipefail

packages=(
  # toolchain and test frameworks
  g++ cmake ninja-build ccache pkg-config
  # the linker of the sanitizer builds (their test executables are of 150-350 MB; GNU ld takes three times
  # as long over them)
  lld
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # drawing, images and text
  libpixman-1-dev libpng-dev libjpeg-dev libfreetype-dev libfontconfig-dev
  # the fonts the tests are written against (they see these and no others: cmake/TestFonts.cmake)
  fonts-dejavu-core fonts-dejavu-extra
  # the fonts the program prefers: metric-compatible stand-ins for the forms' "MS Sans Serif" and "Arial"
  fonts-liberation2
  # help, the home page and opening files in the desktop's programs
  xdg-utils
  # the X11 backend and its tests (openbox, xfwm4, metacity and icewm: the window managers some of them run
  # under, on an Xvfb of their own; xfwm4 and metacity read their settings through a session bus, started for
  # them by dbus-run-session)
  libx11-dev libxext-dev libxtst-dev xvfb x11-xserver-utils openbox xfwm4 metacity icewm dbus-bin
  # the real programs the clipboard's tests paste from: xclip (long texts in pieces announced without a
  # size) and xsel (in small pieces announced with it)
  xclip xsel
  # the load the tests that must hold on a busy machine run beside (a long paste from xsel, among others),
  # and the stress script's
  stress-ng
  # driving the program by hand on a display of one's own (keys, clicks, moving windows)
  xdotool
  # the start-up benchmark: xmessage (x11-utils), the program it is measured against, and the DAMAGE client
  # library its observer loads to see each window's first pixels
  x11-utils libxdamage1
  # Firebird: client library, embedded engine, tools, server (started privately by the tests), headers
  libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server firebird-dev
  # a FUSE file system (and fusermount) for the tests of a backup root on a FUSE mount
  bindfs
  # the locales' sources, for the locale of the program's users below
  locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# The locale the program's users run it under, whose decimal sign is a comma: the tests of numbers in
# stored text run under it as well as under the C locale. Generated once, after the packages.
add_locale() {
  if ! locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8'; then
    echo "Generating the locale ru_RU.UTF-8"
    # 1: generated, with warnings
    "${sudo_cmd[@]}" localedef -i ru_RU -f UTF-8 ru_RU.UTF-8 || [ $? -le 1 ]
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  add_locale
  exit 0
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# The server package registers a system Firebird service and starts it on install; the tests start their
# own private server instead, and a system one would hold its port. A policy-rc.d that refuses every start
# (exit 101) keeps the service from starting during this install; it is put in place only when the machine
# has none, and taken away again on every way out.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\n# placed by scripts/deps.sh while it installs packages\nexit 101\n' |
    "${sudo_cmd[@]}" tee "$policy" >/dev/null
  "${sudo_cmd[@]}" chmod 755 "$policy"
  trap '"${sudo_cmd[@]}" rm -f "$policy"' EXIT
fi
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
add_locale
