# The kit sidebar and the tag sheet: a search typed into the sidebar, the New Kit sheet, a kit
# row's context menu and the Edit Tags sheet. Sourced by scripts/screenshots, which defines
# start_app, stop_app, find_window, shot and settle, $card, $window and $out.

start_app
# The search field sits at the top of the first column, under the toolbar.
xdotool mousemove --window "$window" 120 68 click 1
xdotool type --delay 80 "o"
shot kit-sidebar-search
xdotool key ctrl+a BackSpace

# The New Kit button fills the bar at the foot of the first column.
xdotool mousemove --window "$window" 130 742 click 1
find_window '^New Kit$' >/dev/null
shot new-kit-sheet
xdotool key Escape

# The context menu of the first kit's row.
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" 130 118 click 3
shot kit-row-menu
xdotool key Escape

xdotool windowfocus --sync "$window"
xdotool key ctrl+t
find_window '^Edit Tags$' >/dev/null
shot tag-sheet
xdotool key Escape
stop_app
