#!/usr/bin/python3
# The rig's GTK 4 program: a sign-in window whose only box is a Gtk.PasswordEntry, focused. What the
# entry holds is printed when the window closes.
import gi

gi.require_version("Gtk", "4.0")
from gi.repository import Gtk  # noqa: E402

entry = None


def activate(app):
    global entry
    window = Gtk.ApplicationWindow(application=app, title="Sign in")
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=6)
    box.append(Gtk.Label(label="Password"))
    entry = Gtk.PasswordEntry()
    box.append(entry)
    window.set_child(box)
    window.connect("close-request", lambda *_: print(entry.get_text(), flush=True) or False)
    window.present()
    entry.grab_focus()


app = Gtk.Application(application_id="org.parlune.RigPassword")
app.connect("activate", activate)
app.run([])
