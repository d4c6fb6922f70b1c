# Sourced by scripts that need a private X server (bash).
#
#   start_virtual_display WxH   -> sets $display (":N") and $xvfb (the server's pid)
#
# Xvfb picks a free display number itself and writes it to a file once it
# accepts connections; a number guessed here could be taken by another server
# starting at the same moment, and the script would then draw on that one.
# -noreset keeps the server from resetting (and dropping connections being
# set up) each time its last client leaves.
start_virtual_display() {
  local ready number
  ready="$(mktemp /tmp/velloria-display-XXXXXX)"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$ready" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 300); do
    number="$(head -n 1 "$ready")"
    [ -n "$number" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$ready"
  if [ -z "$number" ]; then
    kill "$xvfb" 2>/dev/null || true
    echo "$(basename "$0"): no X server would start" >&2
    exit 1
  fi
  display=":$number"
}
