#!/usr/bin/python3
# A stand-in for the desktop's notification service on the session bus: owns
# org.freedesktop.Notifications and appends each Notify call to <record file>
# as one JSON line. Creates <record file>.ready once it owns the name.
# Usage: notification_service.py <record file>
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

INTERFACE = "org.freedesktop.Notifications"


class Notifications(dbus.service.Object):
    def __init__(self, bus, record):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.record = record
        self.last_id = 0

    @dbus.service.method(INTERFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        self.last_id += 1
        call = {
            "app_name": str(app_name),
            "app_icon": str(app_icon),
            "summary": str(summary),
            "body": str(body),
            "urgency": int(hints.get("urgency", -1)),
            "desktop_entry": str(hints.get("desktop-entry", "")),
        }
        with open(self.record, "a") as record:
            record.write(json.dumps(call) + "\n")
        return self.last_id

    @dbus.service.method(INTERFACE, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(INTERFACE, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("stand-in", "tests", "1", "1.2")

    @dbus.service.method(INTERFACE, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        pass


def main():
    record = sys.argv[1]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    service = Notifications(bus, record)
    name = dbus.service.BusName(INTERFACE, bus, do_not_queue=True)
    open(record + ".ready", "w").close()
    GLib.MainLoop().run()
    del service, name


if __name__ == "__main__":
    main()
