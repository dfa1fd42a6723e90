# The kit editor (sourced by scripts/screenshots): the pad grid with a selected pad, then the
# kit after an edit and after its save. The window sits at the top left of the screen, so the
# editor's fields are at fixed places.
start_app
# A click selects the second pad (an arrow key would too, and play it: there is no sound
# server here for the player to reach).
xdotool mousemove 490 245 click 1
shot kit-editor

# The context menu of pad 1, with its "Exchange With" submenu open.
xdotool mousemove 347 245 click 3
sleep 0.5
xdotool key Down Down Down Down Right
shot kit-pad-menu
xdotool key Escape Escape

# "Reset Pad" asks first; Escape cancels.
xdotool mousemove 347 245 click 3
sleep 0.5
xdotool key Down Down Down Down Down Return
shot kit-pad-reset
xdotool key Escape

# Rename the kit in its name field, then pick pad 6, which ends the editing.
xdotool mousemove 300 111 click --repeat 3 1
xdotool key ctrl+a
xdotool type --delay 40 "Rock II"
xdotool mousemove 632 316 click 1
shot kit-editor-edited
xdotool key ctrl+s
shot kit-editor-saved
stop_app
# "Rock II" in the kit's name codes.
if ! tr -d '\r' <"$card/KIT/kit000.spd" | grep -q '<Nm5>73</Nm5>'; then
  echo "the renamed kit was not saved to the card" >&2
  exit 1
fi
