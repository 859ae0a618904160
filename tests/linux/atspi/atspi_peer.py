#!/usr/bin/python3
# A program on an accessibility bus of the tests' own that shows the tree it is given, as a toolkit
# would, and can misbehave as one may: calls it never answers, a Collection answer longer than asked,
# children that lead back up. It also stands in for the registry: the desktop's children are its own
# application. Usage: atspi_peer.py <bus address> <tree.json>; prints "ready <unique name>" once it is
# on the bus.
#
# The tree: {"toolkit": "GTK", "collection": true, "ignoreCount": false, "hang": ["GetText", ...],
#            "log": "/file/questions/are/written/to",
#            "nodes": {"/path": {"role": n, "states": [n, ...], "name": "", "text": "", "children": [...],
#                                "parent": "/path", "selection": [start, end], "caret": n}}}
# The application's root is "/app".
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

ROOT = "/org/a11y/atspi/accessible/root"
REGISTRY = "org.a11y.atspi.Registry"

address, tree_file = sys.argv[1], sys.argv[2]
with open(tree_file, encoding="utf-8") as f:
    tree = json.load(f)
nodes = tree["nodes"]
nodes.setdefault(ROOT, {"role": 14, "children": ["/app"]})  # the desktop, as the registry shows it
hang = set(tree.get("hang", []))

connection = Gio.DBusConnection.new_for_address_sync(
    address,
    Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
    None,
    None,
)
me = connection.get_unique_name()

parents = {}
for path, node in nodes.items():
    for child in node.get("children", []):
        parents.setdefault(child, path)


def ref(path):
    return (me, path) if path else (me, "/org/a11y/atspi/null")


def parent_of(path):
    node = nodes[path]
    if "parent" in node:
        return node["parent"]
    return parents.get(path, ROOT if path == "/app" else None)


def state_words(states):
    words = [0, 0]
    for s in states:
        words[s // 32] |= 1 << (s % 32)
    return words


def bits(words):
    out = set()
    for i, w in enumerate(words):
        for b in range(32):
            if (w & 0xFFFFFFFF) >> b & 1:
                out.add(32 * i + b)
    return out


def matches(start, rule, count):
    states, roles = bits(rule[0]), bits(rule[4])
    found, seen, queue = [], {start}, list(nodes.get(start, {}).get("children", []))
    while queue:
        path = queue.pop(0)
        if path in seen or path not in nodes:
            continue
        seen.add(path)
        node = nodes[path]
        if states <= set(node.get("states", [])) and (not roles or node.get("role", 0) in roles):
            found.append(path)
        queue.extend(node.get("children", []))
    if count > 0 and not tree.get("ignoreCount", False):
        found = found[:count]
    return found


def note(path, interface, member, args):
    # One line per question, for the test to see what was read: "<path> <Interface>.<member>[ <property>]".
    if not tree.get("log"):
        return
    what = "%s %s.%s" % (path, interface.rsplit(".", 1)[-1], member)
    if member == "Get" and args:
        what += " " + args[1]
    with open(tree["log"], "a", encoding="utf-8") as log:
        log.write(what + "\n")


def answer(message):
    path, interface, member = message.get_path(), message.get_interface(), message.get_member()
    body = message.get_body()
    args = body.unpack() if body is not None else ()
    note(path, interface or "", member, args)
    if member in hang:
        return None
    if interface == "org.freedesktop.DBus.Peer":
        return GLib.Variant("()", ()) if member == "Ping" else None
    node = nodes.get(path)
    if node is None:
        return ("org.freedesktop.DBus.Error.UnknownObject", "no such object")
    if interface == "org.freedesktop.DBus.Properties" and member == "Get":
        name = args[1]
        values = {
            "Name": lambda: GLib.Variant("s", node.get("name", "")),
            "Parent": lambda: GLib.Variant("(so)", ref(parent_of(path))),
            "ChildCount": lambda: GLib.Variant("i", len(node.get("children", []))),
            "CaretOffset": lambda: GLib.Variant("i", node.get("caret", 0)),
            "ToolkitName": lambda: GLib.Variant("s", tree.get("toolkit", "GTK")),
        }
        if name not in values:
            return ("org.freedesktop.DBus.Error.UnknownProperty", name)
        return GLib.Variant("(v)", (values[name](),))
    if interface == "org.a11y.atspi.Accessible":
        if member == "GetChildren":
            return GLib.Variant("(a(so))", ([ref(c) for c in node.get("children", [])],))
        if member == "GetChildAtIndex":
            kids = node.get("children", [])
            return GLib.Variant("((so))", (ref(kids[args[0]] if 0 <= args[0] < len(kids) else None),))
        if member == "GetRole":
            return GLib.Variant("(u)", (node.get("role", 0),))
        if member == "GetRoleName":
            return GLib.Variant("(s)", ("role %d" % node.get("role", 0),))
        if member == "GetState":
            return GLib.Variant("(au)", (state_words(node.get("states", [])),))
        if member == "GetInterfaces":
            return GLib.Variant("(as)", (node.get("interfaces", ["org.a11y.atspi.Accessible", "org.a11y.atspi.Text"]),))
        if member == "GetApplication":
            return GLib.Variant("((so))", (ref("/app"),))
    if interface == "org.a11y.atspi.Text" and "text" in node:
        text = node["text"]
        if member == "GetText":
            start, end = args
            end = len(text) if end < 0 else end
            return GLib.Variant("(s)", (text[max(start, 0):end],))
        if member == "GetNSelections":
            return GLib.Variant("(i)", (1 if "selection" in node else 0,))
        if member == "GetSelection":
            return GLib.Variant("(ii)", tuple(node.get("selection", [0, 0])))
    if interface == "org.a11y.atspi.Collection" and member == "GetMatches":
        if not tree.get("collection", False):
            return ("org.freedesktop.DBus.Error.UnknownMethod", "no Collection")
        return GLib.Variant("(a(so))", ([ref(p) for p in matches(path, args[0], args[2])],))
    return ("org.freedesktop.DBus.Error.UnknownMethod", member)


def filter_message(conn, message, incoming):
    if not incoming or message.get_message_type() != Gio.DBusMessageType.METHOD_CALL:
        return message
    if message.get_sender() == me:
        return message
    result = answer(message)
    if result is None:
        return None
    if isinstance(result, tuple):
        reply = message.new_method_error_literal(result[0], result[1])
    else:
        reply = message.new_method_reply()
        reply.set_body(result)
    conn.send_message(reply, Gio.DBusSendMessageFlags.NONE)
    return None


connection.add_filter(filter_message)
connection.call_sync(
    "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
    GLib.Variant("(su)", (REGISTRY, 4)), None, Gio.DBusCallFlags.NONE, -1, None,
)
print("ready " + me, flush=True)
GLib.MainLoop().run()
