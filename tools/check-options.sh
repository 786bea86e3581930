#!/bin/bash
# Drives the program options dialog of the real program under Xvfb with real X input (xdotool)
# and checks what it stored: opened from the mixer's CUE question on the Audio Devices page, 48 kHz
# output turned off and applied with the device settings and an unoffered pitch range kept, a
# colour chosen and applied through the close question, Help and F1 on every page opening the
# shipped help page, and the trigger method switched back and forth on the spinner before OK.
#   tools/check-options.sh [BUILD_DIR]        (needs Xvfb, xdotool, python3)
set -u
CHECK=options
MATCH_TAILS=1
. "$(dirname "$0")/checklib.sh" "$@"

# The integer at OFFSET of the stored options.
option_at() { od -An -t d4 -j "$1" -N 4 "$DATA/Settings/Data/zelpopt.dat" 2>/dev/null | tr -d ' '; }
option_is() { [ "$(option_at "$1")" = "$2" ]; }
INI=$DATA/Settings/settings.ini
ini_has() { grep -qP "^\Q$1\E\s*$" "$INI" 2>/dev/null; }
dialog_shown() { window_titled "Quintaro Studio 9 - Program Options"; }
no_dialog() { ! dialog_shown; }
apply_off() { ! enabled "$O/cmdApply"; }
no_box() { ! window_titled "Quintaro Studio: $1"; }
expect_option() {  # expect_option OFFSET VALUE NAME
  wait_for 10 option_is "$1" "$2" && ok "$3 (offset $1) $2" || fail "$3 (offset $1) is $(option_at "$1"), not $2"
}
O=frmOptions

# --- the data folder: the stored defaults, PitchRange 3, the null device and no preview ---
mkdir -p "$DATA"
"$BIN/zelcli" --data "$DATA" options defaults --save --set PitchRange=3 --set ConfirmExit=2 >/dev/null ||
  { say "zelcli options failed"; exit 1; }
z settings set Settings "Audio Device Pri" null
z settings set Settings "Audio Device Sec" none
stub_xdg_open
option_is 116 3 || fail "PitchRange is not stored as 3 ($(option_at 116))"

start_display

launch_program
wait_for 90 shown "ctlMain1/btnHP" || { fail "the mixer panel did not come up"; tail -20 "$WORK/zel.log"; exit 1; }
wait_started

# --- the CUE question opens the dialog on the Audio Devices page ---
read -r BX BY <<<"$(corner ctlMain1/btnHP)"
xdotool mousemove $((BX + 60)) $((BY + 20)) click 1
if answer "Quintaro Studio: Feature Not Enabled"; then
  ok "the CUE button asks \"Quintaro Studio: Feature Not Enabled\""
else
  fail "the CUE button asked nothing"
fi
if wait_for 20 dialog_shown; then
  ok "Yes opens \"Quintaro Studio 9 - Program Options\""
  wait_for 10 shown "$O/fSelection_2" && ok "it shows fSelection_2" || fail "fSelection_2 is not shown"
  disabled "$O/fSelection_2/chkUseSecondary" && ok "chkUseSecondary is disabled" || fail "chkUseSecondary: $(line_of $O/fSelection_2/chkUseSecondary)"
else
  fail "no options dialog"
fi

# --- Playback: 48 kHz off and applied ---
click "$O/lblSelection_3"
wait_for 10 shown "$O/fSelection_3/chk48k" || fail "lblSelection_3 does not show chk48k"
click "$O/fSelection_3/chk48k"
wait_for 10 enabled "$O/cmdApply" || fail "chk48k does not enable cmdApply"
click "$O/cmdApply"
expect_option 396 0 "Upscale48k"
option_is 116 3 && ok "PitchRange stays 3" || fail "PitchRange became $(option_at 116)"
for kv in "Audio Device Pri=null" "Audio Device Sec=none"; do
  wait_for 10 ini_has "$kv" && ok "settings.ini: $kv" || fail "settings.ini lacks \"$kv\" ($(grep "^${kv%%=*}=" "$INI"))"
done
wait_for 10 apply_off || fail "cmdApply stays enabled after Apply"

# --- Colors: a swatch, then Esc asks; Esc keeps the dialog; Esc and Yes apply and close ---
click "$O/lblSelection_1"
wait_for 10 shown "$O/fSelection_1/pColor_9" || fail "lblSelection_1 does not show pColor_9"
click "$O/fSelection_1/pColor_9"
settle
xdotool key Escape
if answer "Quintaro Studio: Confirm Close Window" Escape; then
  ok "Esc asks \"Quintaro Studio: Confirm Close Window\"; Esc closes the question"
  settle
  dialog_shown && ok "Esc keeps the dialog" || fail "Esc to the question closed the dialog"
  wait_for 10 keyboard_in "Quintaro Studio 9 - Program Options" || say "note: the options dialog has no keyboard back"
  xdotool key Escape
  answer "Quintaro Studio: Confirm Close Window" || fail "the second Esc asked nothing"
  expect_option 80 8421631 "ColorNormalItem"
  wait_for 10 no_dialog && ok "Yes closes it" || fail "Yes did not close the dialog"
else
  fail "Esc asked nothing"
fi
settle

# --- the mixer's menu opens it on the General page; the trigger spinner; OK ---
click "ctlMain1/iOpts"
menu_click "mnuOptions/mnuProgOpts" || fail "ctlMain1/iOpts shows no mnuOptions/mnuProgOpts"
if wait_for 20 dialog_shown; then
  wait_for 10 shown "$O/fSelection_0" && ok "the menu opens it on fSelection_0" || fail "fSelection_0 is not shown"
  # Help: F1 on each of the six pages, then the Help button; each time the dialog has the
  # keyboard back before the next key.
  for pg in 0 1 2 3 4 5; do
    click "$O/lblSelection_$pg"
    wait_for 10 shown "$O/fSelection_$pg" || fail "lblSelection_$pg does not show fSelection_$pg"
    wait_keyboard "Quintaro Studio 9 - Program Options" || say "note: the options dialog has no keyboard"
    xdotool key F1
    help_opens "F1 on page $pg" $((pg + 1)) support
  done
  wait_keyboard "Quintaro Studio 9 - Program Options" || say "note: the options dialog has no keyboard"
  click "$O/cmdHelp"
  help_opens "the options' Help" 7 support
  wait_keyboard "Quintaro Studio 9 - Program Options" || say "note: the options dialog has no keyboard"
  click "$O/lblSelection_0"
  wait_for 10 shown "$O/fSelection_0" || fail "lblSelection_0 does not show fSelection_0"
  click "$O/lblSelection_4"
  wait_for 10 shown "$O/fSelection_4/opXFMethod_0" || fail "lblSelection_4 does not show opXFMethod_0"
  click "$O/fSelection_4/opXFMethod_0"
  wait_for 10 value_is "$O/fSelection_4/lblTrigger" 3 && value_is "$O/fSelection_4/Label2" Seconds && ok "opXFMethod_0 shows 3 Seconds" ||
    fail "opXFMethod_0 shows \"$(value_of $O/fSelection_4/lblTrigger)\" \"$(value_of $O/fSelection_4/Label2)\""
  click "$O/fSelection_4/opXFMethod_1"
  wait_for 10 value_is "$O/fSelection_4/lblTrigger" -18 && value_is "$O/fSelection_4/Label2" Decibels && ok "opXFMethod_1 shows -18 Decibels" ||
    fail "opXFMethod_1 shows \"$(value_of $O/fSelection_4/lblTrigger)\" \"$(value_of $O/fSelection_4/Label2)\""
  enabled "$O/cmdApply" && ok "the trigger changes enable cmdApply" || fail "cmdApply is not enabled before OK"
  click "$O/cmdOk"
  wait_for 10 no_dialog && ok "cmdOk closes it" || fail "cmdOk did not close the dialog"
  expect_option 136 1 "TriggerMethod"
  expect_option 132 3 "TriggerSeconds"
  expect_option 128 -18 "TriggerLevelDb"
else
  fail "mnuOptions/mnuProgOpts opened no options dialog"
fi

close_program

finish
