# At the end of the whole transaction, once: the icon cache is rebuilt with
# the new icons.
gtk-update-icon-cache -q /usr/share/icons/hicolor >/dev/null 2>&1 || :
