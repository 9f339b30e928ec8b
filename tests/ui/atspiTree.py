"""What the AT-SPI walks share: finding a program on the accessibility bus and
listing its tree as (role, name, description)."""

import time

import pyatspi


def find_app(name, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def walk(node, found, depth=0):
    if node is None or depth > 40:
        return
    try:
        found.append((node.getRoleName(), node.name or "", node.description or ""))
        for child in node:
            walk(child, found, depth + 1)
    except Exception:  # a node that went away while walking
        pass
