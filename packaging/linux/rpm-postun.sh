# After removal and upgrade: the menus forget the entries; once the package is
# gone for good ($1 is 0), so are its icons from the theme's cache.
update-desktop-database -q /usr/share/applications >/dev/null 2>&1 || :
if [ "$1" -eq 0 ]; then
    touch --no-create /usr/share/icons/hicolor >/dev/null 2>&1 || :
    gtk-update-icon-cache -q /usr/share/icons/hicolor >/dev/null 2>&1 || :
fi
