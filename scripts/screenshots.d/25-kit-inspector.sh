# The pad inspector of the first kit's first pad with its "Sub" group open, the apply-to-all
# sheet, and the kit effects panel with both units on. Sourced by scripts/screenshots.
#
# There is no window manager and no way to name a widget from outside, so the controls are found
# by their place in a window of the screen's size, scrolled from the top or to the bottom of the
# editor column (places taken from the fixture card's first kit).

# Scrolls the editor column by wheel steps (positive down, negative up), with the pointer on the
# column's left margin: a wheel step over a slider would move the slider instead.
scroll_editor() { # steps
  local button=5 steps=$1
  if [ "$steps" -lt 0 ]; then button=4; steps=$((-steps)); fi
  for ((i = 0; i < steps; i++)); do
    xdotool mousemove --window "$window" 266 500 click "$button"
  done
  settle
}

click_at() { # x y, in the window
  xdotool mousemove --window "$window" "$1" "$2" click 1
  settle
}

start_app
xdotool windowsize "$window" 1400 900
settle

# Five steps down bring the whole inspector into view.
scroll_editor 5

# The sheet: two settings ticked from the keyboard (the first toggle has the focus), then
# cancelled, so the card is not changed.
click_at 765 407
sheet=$(find_window '^Apply to All Pads$')
xdotool windowmove "$sheet" 500 200
xdotool key space Tab space
shot kit-apply-to-all
xdotool key Escape
xdotool windowfocus --sync "$window"

# The "Sub" group opened, then the inspector scrolled up into the middle of the column.
click_at 327 760
scroll_editor 3
shot kit-inspector

# The effects: the group opened at the bottom of the column, FX2 switched on and given the
# Reverb type from its menu.
scroll_editor 30
click_at 323 842
scroll_editor 30
click_at 295 842
click_at 420 842
xdotool type --delay 50 Rev
xdotool key Return
scroll_editor 30
shot kit-effects
stop_app
