"""The event logs of the full-setup simulator and the wizard's stand-in: one JSON object a line,
each with its "event" (tools/fullsetup/event_record.h)."""

import json
import os
import time


def read_events(path):
    """The events so far; none while the file does not exist."""
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]


def has_event(path, name, timeout):
    """Waits up to timeout seconds for an event of that name; whether it came."""
    deadline = time.monotonic() + timeout
    while True:
        if any(e.get("event") == name for e in read_events(path)):
            return True
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.1)


def wait_event(path, name, timeout=30):
    """As has_event; raises AssertionError with the log when the event does not come."""
    if not has_event(path, name, timeout):
        raise AssertionError("no %r event in %s: %s" % (name, path, read_events(path)))
