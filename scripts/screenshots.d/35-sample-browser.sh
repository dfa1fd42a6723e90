# The sample browser: a search typed, a sample row with its loop panel open, the batch-rename
# sheet with its preview, and the import alert. Sourced by scripts/screenshots; the window stands
# at 0,0 in its default size, the browser in its third column.
browser_search=(955 75)  # the search field
browser_first_row=(915 108) # the name of the first sample shown

start_app
xdotool mousemove "${browser_search[@]}" click 1
xdotool type --delay 60 "a"
shot sample-browser-search

# The loop panel of the one sample with loop settings.
xdotool key ctrl+a BackSpace
xdotool type --delay 60 "loop"
settle
xdotool mousemove 1181 "${browser_first_row[1]}" click 1
shot sample-row-loop-panel

# Every sample selected, then Rename Selected….
xdotool mousemove "${browser_search[@]}" click 1
xdotool key ctrl+a BackSpace
settle
xdotool mousemove "${browser_first_row[@]}" click 1
xdotool key ctrl+a
shot sample-browser-selection
