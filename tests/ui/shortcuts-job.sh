#!/usr/bin/env bash
# Help > "Keyboard Shortcuts" on a 1366x768 screen under openbox, opened by
# real key events (Alt+H, K): the dialog must lie whole on the screen, its
# Close button included. Prints the dialog's frame and the screen, and
# saves a picture of the screen when asked.
#
#   tests/ui/shortcuts-job.sh QUILLSTONE [SCREENSHOT.png]
#
# Exits 77 (skipped) when Xvfb, xdotool, sox or openbox is missing.
set -euo pipefail
app="${1:?usage: shortcuts-job.sh QUILLSTONE [SCREENSHOT]}"
shot="${2:-}"
command -v openbox >/dev/null || { echo "skipped: openbox is not installed"; exit 77; }
job_name=shortcuts
screen_size=1366x768
. "$(dirname "$0")/x-session.sh"

openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
trap 'kill "$wm_pid" 2>/dev/null || true; cleanup' EXIT
sleep 1

start_app
help="$(keys_until_shown "$main" '^Keyboard Shortcuts$' alt+h k)"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$help")"
echo "dialog at ${X},${Y}, ${WIDTH}x${HEIGHT} on a ${screen_size} screen"
[ -n "$shot" ] && command -v import >/dev/null && import -window root "$shot"
screen_w="${screen_size%x*}"
screen_h="${screen_size#*x}"
if (( X < 0 || Y < 0 || X + WIDTH > screen_w || Y + HEIGHT > screen_h )); then
  echo "the dialog does not lie whole on the screen"
  exit 1
fi
# Esc closes it.
keys_until_gone "$help" '^Keyboard Shortcuts$' Escape
echo "ok"
