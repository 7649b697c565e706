"""A file manager's bus service for the tests: owns org.freedesktop.FileManager1 on the session
bus, prints "ready" once it does and "asked URI…" for each ShowItems call, and holds the call
until a line on standard input says how to answer it: "ok" or "fail"."""
import sys

from gi.repository import Gio, GLib

INTERFACE = """<node><interface name="org.freedesktop.FileManager1">
  <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>"""

held = []


def say(text):
    print(text, flush=True)


def on_call(_bus, _sender, _path, _interface, method, args, invocation):
    if method != "ShowItems":
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)
        return
    held.append(invocation)
    say("asked " + " ".join(args.unpack()[0]))


def on_line(channel, _condition):
    line = channel.readline().strip()
    if not line:
        loop.quit()
        return False
    invocation = held.pop(0)
    if line == "ok":
        invocation.return_value(None)
    else:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.Failed", "no window for it")
    return True


def on_bus(bus, _name):
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    bus.register_object("/org/freedesktop/FileManager1", node.interfaces[0], on_call, None, None)


loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE,
                 on_bus, lambda *_: say("ready"), lambda *_: loop.quit())
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_line)
loop.run()
