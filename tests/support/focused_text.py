#!/usr/bin/python3
# Prints {"text": ...} for the focused text box of the process whose pid is the argument, as the
# accessibility bus reads it; exits 1 when that process shows no focused text box. The Wayland rig reads
# what a program shows through this, from outside the program under test.
import json
import sys
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

warnings.simplefilter("ignore")


def text_of(node):
    try:
        return node.get_text_iface()
    except Exception:
        return None


def focused(node, depth=0):
    if node is None or depth > 40:
        return None
    try:
        states = node.get_state_set()
        if states.contains(Atspi.StateType.FOCUSED) and text_of(node) is not None:
            return node
        for i in range(node.get_child_count()):
            found = focused(node.get_child_at_index(i), depth + 1)
            if found is not None:
                return found
    except Exception:
        return None
    return None


def main():
    pid = int(sys.argv[1])
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        node = focused(app)
        if node is None:
            continue
        text = text_of(node)
        print(json.dumps({"text": text.get_text(0, text.get_character_count())}))
        return 0
    return 1


sys.exit(main())
