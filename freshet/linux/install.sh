#!/bin/sh
# Registers the updater for the current user: the "lumoraplus:" URI scheme, the
# ".varsk" launch files and the loader service of the session bus. Run by an
# installation, never by the build or ./scripts/run.
#   install.sh PROGRAM_FOLDER
set -eu
folder=$(cd "$1" && pwd)
data=${XDG_DATA_HOME:-$HOME/.local/share}
mkdir -p "$data/applications" "$data/mime/packages" "$data/dbus-1/services"
sed "s|^Exec=Freshet|Exec=$folder/Freshet|" "$folder/share/freshet/freshet-lumoraplus.desktop" \
  > "$data/applications/freshet-lumoraplus.desktop"
cp "$folder/share/freshet/freshet-varsk.xml" "$data/mime/packages/"
sed "s|^Exec=[^ ]*|Exec=$folder/Freshet|" "$folder/share/freshet/Freshet.VarskLoader.service" \
  > "$data/dbus-1/services/Freshet.VarskLoader.service"
update-mime-database "$data/mime" 2>/dev/null || true
update-desktop-database "$data/applications" 2>/dev/null || true
xdg-mime default freshet-lumoraplus.desktop x-scheme-handler/lumoraplus application/x-varsk-launch 2>/dev/null || true
