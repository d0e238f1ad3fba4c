#!/usr/bin/python3
"""Reads what a screen reader reads of a running program, through the accessibility bus.

    read_screen.py PID REGEX [SECONDS]

Walks the accessible objects of the program whose process is PID (its windows, their
widgets, the grid's cells) until one whose name matches REGEX (Python, searched) is
showing, and prints that name. Waits up to SECONDS (default 20) for it, walking again
every 0.2 s; exits 1 with the names it saw when none matched in time.
"""

import re
import sys
import time

import pyatspi

MOST_OBJECTS = 20000


def names(app):
    """The names of the showing objects under app, breadth first."""
    seen = []
    queue = [app]
    while queue and len(seen) < MOST_OBJECTS:
        node = queue.pop(0)
        try:
            showing = node.getState().contains(pyatspi.STATE_SHOWING)
            name = node.name or ""
            children = [node.getChildAtIndex(i) for i in range(node.childCount)]
        except Exception:  # an object gone while walked: the screen changed under us
            continue
        if name and (showing or node is app):
            seen.append(name)
        queue.extend(c for c in children if c is not None)
    return seen


def program(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def main():
    pid = int(sys.argv[1])
    pattern = re.compile(sys.argv[2])
    limit = time.monotonic() + (float(sys.argv[3]) if len(sys.argv) > 3 else 20.0)
    last = []
    while True:
        app = program(pid)
        if app is not None:
            last = names(app)
            for name in last:
                if pattern.search(name):
                    print(name)
                    return 0
        if time.monotonic() > limit:
            break
        time.sleep(0.2)
    where = "the program is not on the accessibility bus" if app is None else "names seen:"
    print(f"nothing matched {pattern.pattern!r}; {where}", file=sys.stderr)
    for name in last[:200]:
        print("  " + name, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
