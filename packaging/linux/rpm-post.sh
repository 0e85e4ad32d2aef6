# After install and upgrade: the menus learn of the entries, and the icon
# theme's folder, touched, tells every program that caches it of the new icons.
touch --no-create /usr/share/icons/hicolor >/dev/null 2>&1 || :
update-desktop-database -q /usr/share/applications >/dev/null 2>&1 || :
