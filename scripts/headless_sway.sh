# Sourced by scripts that need a private Wayland compositor (bash).
#
#   start_headless_sway WxH FOLDER [xwayland]
#       -> sets $sway (the compositor's pid) and
#          $wayland_env (XDG_RUNTIME_DIR=... WAYLAND_DISPLAY=...);
#          with xwayland, also $xwayland_display (":N", the compositor's X
#          server for X11 clients, started with it) and $xwayland (its pid)
#
# sway on wlroots' headless backend, drawn by the CPU, with one output of
# WxH and no input devices. FOLDER (made here, mode 0700) is its runtime
# folder; the caller removes it after the compositor has ended. sway refuses
# to run as root: under root it runs as nobody, and root's clients still
# connect to it.
start_headless_sway() {
  local size="$1" runtime="$2" mode="${3:-disable}" socket="" s x
  local as_user=()
  mkdir -m 700 "$runtime"
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody:nogroup "$runtime"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  # force: Xwayland starts with the compositor, not at its first client
  [ "$mode" = xwayland ] && mode=force
  printf 'xwayland %s\noutput HEADLESS-1 mode %s\ndefault_border none\n' "$mode" "$size" > "$runtime/config"
  chmod 644 "$runtime/config"
  env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "${as_user[@]}" sway -c "$runtime/config" \
    >"$runtime/log" 2>&1 &
  sway=$!
  for _ in $(seq 300); do
    for s in "$runtime"/wayland-*; do
      [ -S "$s" ] && socket="$(basename "$s")" && break
    done
    [ -n "$socket" ] && break
    kill -0 "$sway" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$socket" ]; then
    kill "$sway" 2>/dev/null || true
    echo "$(basename "$0"): sway would not start:" >&2
    cat "$runtime/log" >&2
    exit 1
  fi
  wayland_env="XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket"
  xwayland_display=
  xwayland=
  [ "$mode" = force ] || return 0
  # The compositor starts it through a double fork: it is known by the
  # runtime folder in its environment.
  for _ in $(seq 300); do
    for x in $(pgrep -x Xwayland || true); do
      tr '\0' '\n' < "/proc/$x/environ" 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$runtime" || continue
      xwayland_display="$(tr '\0' '\n' < "/proc/$x/cmdline" | grep -m 1 '^:[0-9]' || true)"
      xwayland=$x
    done
    [ -n "$xwayland_display" ] && [ -S "/tmp/.X11-unix/X${xwayland_display#:}" ] && break
    xwayland_display=
    sleep 0.1
  done
  if [ -z "$xwayland_display" ]; then
    echo "$(basename "$0"): sway started no Xwayland:" >&2
    cat "$runtime/log" >&2
    exit 1
  fi
}
