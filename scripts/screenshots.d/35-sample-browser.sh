# The sample browser: a search typed, a sample row with its loop panel open, every row selected,
# the batch-rename sheet with its preview, and the import alert. Sourced by scripts/screenshots;
# the window stands at 0,0 in its default size, the browser in its third column.
browser_search=(955 75)     # the search field
browser_first_row=(900 108) # the name of the first sample shown
browser_loop_button=(1181 108)

start_app
xdotool mousemove "${browser_search[@]}" click 1
xdotool type --delay 60 "a"
shot sample-browser-search

# The loop panel of the one sample with loop settings.
xdotool key ctrl+a BackSpace
xdotool type --delay 60 "loop"
settle
xdotool mousemove "${browser_loop_button[@]}" click 1
shot sample-row-loop-panel

# Every sample selected; Tab leads from the list to Rename Selected….
xdotool mousemove "${browser_search[@]}" click 1
xdotool key ctrl+a BackSpace
settle
xdotool mousemove "${browser_first_row[@]}" click 1
xdotool key ctrl+a
shot sample-browser-selection
xdotool key Tab space
sheet=$(find_window '^Rename Sounds$')
xdotool windowmove "$sheet" 420 160
xdotool key ctrl+a
xdotool type --delay 60 "Kick"
shot batch-rename-sheet
xdotool key Escape

# A failed import: the staging folder of bank 2 cannot be made, since a file holds its name.
staging_bank="$XDG_DATA_HOME/padwright/staging/02"
rm -rf "$staging_bank"
mkdir -p "$(dirname "$staging_bank")" "$work/import"
: >"$staging_bank"
printf 'RIFF' >"$work/import/Kick 2.wav"
xdotool windowfocus --sync "$window"
xdotool mousemove "${browser_first_row[@]}" click 1
xdotool key Tab space
importer=$(find_window '^Import Wav$')
xdotool windowmove "$importer" 300 120
xdotool type --delay 20 "$work/import/Kick 2.wav"
xdotool key Return
alert=$(find_window "^Couldn't Import$")
xdotool windowmove "$alert" 480 300
shot import-alert
xdotool key Return
stop_app
rm -f "$staging_bank"
