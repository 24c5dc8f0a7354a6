#!/usr/bin/env bash
# A private Firebird server on loopback for the tests of remote paths: its own root folder, port, lock
# folder and security database; nothing under /etc or /var/lib is touched.
#   scripts/fbserver.sh start <state-file>   starts it and writes shell variables to <state-file>
#   scripts/fbserver.sh stop  <state-file>   stops it by its process id (TERM, then KILL after 5 s)
set -euo pipefail
cmd="${1:?start|stop}"
state="${2:?state file}"
lib=/usr/lib/x86_64-linux-gnu/firebird/3.0

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

case "$cmd" in
start)
  root="$(mktemp -d)"
  pass="vorn-test-$$"
  # Servers started at the same moment (several test runs on one machine) would pick the same free port;
  # the choice is made under a machine-wide lock, held until this server answers on its port. The lock is
  # in /tmp whatever TMPDIR says (runs with temp folders of their own share the machine's ports), readable
  # and writable by every user, and taken through a descriptor opened for reading, which a lock file
  # another user made still allows.
  lock=/tmp/vorn-fbserver-start.lock
  (umask 0 && : >>"$lock") 2>/dev/null || true
  exec 9<"$lock"
  flock 9
  port=3050
  if ! port_free "$port"; then
    port=3055
    while ! port_free "$port"; do port=$((port + 1)); done
  fi
  mkdir -p "$root/intl" "$root/lock"
  # Providers = Engine12: what the server attaches for itself (the security database its user mapping
  # reads, the databases of a backup or restore it runs) is opened by its own engine only. With the
  # default list a local open that fails under load falls through to the loopback provider, and the
  # server then talks to itself, or to another server on the machine, over the network.
  printf 'RemoteBindAddress = 127.0.0.1\nRemoteServicePort = %s\nSecurityDatabase = %s/security3.fdb\nProviders = Engine12\n' \
    "$port" "$root" >"$root/firebird.conf"
  ln -s "$lib/firebird.msg" "$root/firebird.msg"
  cp "$lib/intl/libfbintl.so" "$root/intl/"   # a copy: a symlink breaks every character set
  [ -f "$lib/intl/fbintl.conf" ] && cp "$lib/intl/fbintl.conf" "$root/intl/"
  # The security database is complete (created, its user committed, the creating engine gone) before
  # the server starts: a server that opens it half made fails its first logins.
  if ! printf "create database '%s/security3.fdb';\ncreate user SYSDBA password '%s';\ncommit;\n" "$root" "$pass" |
    FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" isql-fb -q -bail -user SYSDBA >"$root/isql.log" 2>&1 ||
    [ ! -s "$root/security3.fdb" ]; then
    echo "fbserver: the security database of the private server could not be made:" >&2
    cat "$root/isql.log" >&2 || true
    rm -rf "$root"
    exit 1
  fi
  FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" setsid /usr/sbin/firebird >"$root/server.log" 2>&1 </dev/null 9>&- &
  pid=$!
  if [ "$port" = 3050 ]; then server=localhost; else server="localhost/$port"; fi
  ok=0
  for _ in $(seq 200); do
    if fbsvcmgr "$server:service_mgr" user SYSDBA password "$pass" info_server_version >/dev/null 2>&1; then ok=1; break; fi
    sleep 0.05
  done
  {
    echo "VORN_FB_SERVER_PID=$pid"
    echo "VORN_FB_SERVER_ROOT=$root"
    echo "VORN_FB_SERVER=$server"
    echo "VORN_FB_SERVER_PORT=$port"
    echo "VORN_FB_SERVER_PASSWORD=$pass"
  } >"$state"
  flock -u 9
  exec 9>&-
  if [ "$ok" != 1 ]; then
    echo "fbserver: the private Firebird server did not answer; its log:" >&2
    cat "$root/server.log" >&2 || true
    "$0" stop "$state"
    exit 1
  fi
  ;;
stop)
  [ -f "$state" ] || exit 0
  # shellcheck disable=SC1090
  . "$state"
  if [ -n "${VORN_FB_SERVER_PID:-}" ] && kill -0 "$VORN_FB_SERVER_PID" 2>/dev/null; then
    kill -TERM "$VORN_FB_SERVER_PID" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$VORN_FB_SERVER_PID" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$VORN_FB_SERVER_PID" 2>/dev/null || true
    # the server forks no daemons in this mode, but take its process group down too
    kill -KILL -- "-$VORN_FB_SERVER_PID" 2>/dev/null || true
  fi
  [ -n "${VORN_FB_SERVER_ROOT:-}" ] && rm -rf "$VORN_FB_SERVER_ROOT"
  rm -f "$state"
  ;;
*)
  echo "usage: $0 start|stop <state-file>" >&2
  exit 2
  ;;
esac
