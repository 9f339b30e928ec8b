#!/usr/bin/python3
"""A desktop portal for tests, on the session bus given by
DBUS_SESSION_BUS_ADDRESS: org.freedesktop.portal.GlobalShortcuts as far as a
program that binds shortcuts needs it, and a control interface through which
the test reads what was bound and presses keys.

  --absent   the portal has no global shortcuts
  --refuse   the user declines the binding (response 1)
"""

import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

BUS_NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
REQUEST = "org.freedesktop.portal.Request"
SESSION = "org.freedesktop.portal.Session"
PROPERTIES = "org.freedesktop.DBus.Properties"
CONTROL = "org.tavisto.test.FakePortal"

absent = "--absent" in sys.argv
refuse = "--refuse" in sys.argv


def sender_part(sender):
    return sender[1:].replace(".", "_")


class Request(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)

    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, response, results):
        pass


class Session(dbus.service.Object):
    def __init__(self, bus, path, portal):
        super().__init__(bus, path)
        self.portal = portal
        self.path = path

    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        self.portal.closed.append(self.path)
        if self.portal.session == self.path:
            self.portal.session = None
        self.remove_from_connection()

    @dbus.service.signal(SESSION, signature="a{sv}")
    def Closed(self, details):
        pass


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.session = None
        self.bound = []
        self.closed = []

    def respond(self, path, response, results):
        # After the method's reply, as a real portal answers later.
        request = Request(self.bus, path)

        def send():
            request.Response(dbus.UInt32(response), dbus.Dictionary(results, signature="sv"))
            request.remove_from_connection()
            return False

        GLib.timeout_add(20, send)

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if absent or interface != SHORTCUTS or name != "version":
            raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.InvalidArgs")
        return dbus.UInt32(1, variant_level=1)

    @dbus.service.method(SHORTCUTS, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        if absent:
            raise dbus.exceptions.DBusException("no global shortcuts", name="org.freedesktop.DBus.Error.UnknownMethod")
        who = sender_part(sender)
        handle = "%s/request/%s/%s" % (PATH, who, options["handle_token"])
        self.session = "%s/session/%s/%s" % (PATH, who, options["session_handle_token"])
        self.bound = []
        Session(self.bus, self.session, self)
        self.respond(handle, 0, {"session_handle": dbus.String(self.session)})
        return dbus.ObjectPath(handle)

    @dbus.service.method(SHORTCUTS, in_signature="oa(sa{sv})sa{sv}", out_signature="o", sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent, options, sender=None):
        handle = "%s/request/%s/%s" % (PATH, sender_part(sender), options["handle_token"])
        if refuse:
            self.respond(handle, 1, {})
            return dbus.ObjectPath(handle)
        self.bound = [(str(i), str(o.get("description", "")), str(o.get("preferred_trigger", ""))) for i, o in shortcuts]
        results = dbus.Array([dbus.Struct((i, {"description": d, "trigger_description": t}), signature="sa{sv}")
                              for i, d, t in self.bound], signature="(sa{sv})")
        self.respond(handle, 0, {"shortcuts": results})
        return dbus.ObjectPath(handle)

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Activated(self, session, shortcut, timestamp, options):
        pass

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Deactivated(self, session, shortcut, timestamp, options):
        pass

    # What the test asks and does.
    @dbus.service.method(CONTROL, in_signature="", out_signature="a(sss)")
    def Bound(self):
        return self.bound if self.session else []

    @dbus.service.method(CONTROL, in_signature="", out_signature="as")
    def ClosedSessions(self):
        return self.closed

    @dbus.service.method(CONTROL, in_signature="sb", out_signature="b")
    def Press(self, shortcut, released):
        if not self.session:
            return False
        signal = self.Deactivated if released else self.Activated
        signal(dbus.ObjectPath(self.session), shortcut, dbus.UInt64(0), dbus.Dictionary({}, signature="sv"))
        return True


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus)
    name = dbus.service.BusName(BUS_NAME, bus)
    GLib.MainLoop().run()
    del portal, name


if __name__ == "__main__":
    main()
