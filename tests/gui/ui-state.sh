# The program's own report of its menus, for the scripts that drive it: with
# CORVELA_UI_STATE naming a file, the program keeps in it the open menu's
# enabled items and the highlighted one (UiStateReport). A script waits on
# that file, not on pictures of the screen, for a menu to open and for each
# key to move in it. Sourced; the state file is named by CORVELA_UI_STATE.

ui_state() { cat "$CORVELA_UI_STATE" 2>/dev/null || true; }
ui_menu() { ui_state | sed -n 's/^menu: //p'; }
ui_highlighted() { ui_state | sed -n 's/^highlighted: //p'; }
menu_open() { [ -n "$(ui_menu)" ]; }
ui_state_is_not() { [ "$(ui_state)" != "$1" ]; }

# ui_poll <seconds> <command...>: polls the command until it succeeds; false
# once the limit, which only guards against a hang, has passed.
ui_poll() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.1
  done
}
# menu_opens <seconds>: waits until a menu is open.
menu_opens() { ui_poll "$1" menu_open; }
# ui_state_moves <seconds> <state before>: waits until the state is another.
ui_state_moves() { ui_poll "$1" ui_state_is_not "$2"; }

# menu_keys <key>...: each key to the open menu, the next only once the menu
# has moved (another highlighted item, another menu, or none left open). A key
# that moved nothing in 15 s was lost on the way and is pressed again. Fails,
# with the reason in menu_failure, when no menu is open for a key or a key
# moves nothing twice.
menu_keys() {
  local key before
  menu_failure=""
  for key in "$@"; do
    before=$(ui_state)
    if ! menu_open; then menu_failure="no menu was open for $key"; return 1; fi
    if only_item_highlighted && { [ "$key" = Down ] || [ "$key" = Up ]; }; then
      xdotool key "$key"   # comes back round to the same item: nothing to wait for
      continue
    fi
    xdotool key "$key"
    if ! ui_state_moves 15 "$before"; then
      echo "  $key moved nothing in the menu in 15 s: pressed again"
      xdotool key "$key"
      if ! ui_state_moves 30 "$before"; then menu_failure="$key moved nothing in the menu"; return 1; fi
    fi
    # Right and Left go from one menu of the menu bar to the next, which
    # opens once the other has closed.
    case "$key" in
      Right|Left) menu_opens 30 || { menu_failure="no menu opened after $key"; return 1; } ;;
    esac
  done
}

# only_item_highlighted: the open menu has one enabled item, highlighted.
only_item_highlighted() {
  local items; items=$(ui_menu)
  [ "${items/|/}" = "$items" ] && [ "$(ui_highlighted)" = "$items" ]
}
