# A blank WebKitGTK page in a window of the given size: the floor that the program's idle CPU is
# measured against. Further arguments: "never" turns compositing off, as the program does on
# software GL; "media" turns on Web Audio and media streams, as the program has them.
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gtk, WebKit2  # noqa: E402

width, height = int(sys.argv[1]), int(sys.argv[2])
window = Gtk.Window(title="Blank WebKitGTK page")
window.set_default_size(width, height)
view = WebKit2.WebView()
if "never" in sys.argv[3:]:
    view.get_settings().set_hardware_acceleration_policy(WebKit2.HardwareAccelerationPolicy.NEVER)
if "media" in sys.argv[3:]:
    view.get_settings().set_enable_media_stream(True)
    view.get_settings().set_enable_webaudio(True)
view.load_uri("about:blank")
window.add(view)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
