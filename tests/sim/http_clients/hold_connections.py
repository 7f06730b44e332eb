#!/usr/bin/env python3
"""Holds HTTP connections open against a server: idle ones that send nothing,
or slow ones that send a request line and then one header line every few
seconds without ever ending the request.

  hold_connections.py HOST PORT (--idle N | --slow N) [--every S] [--reconnect]
                      [--status FILE]

Writes "open=A closed=B" to the status file (and standard output) every
second: A connections held now, B closed by the server so far. With
--reconnect a closed connection is opened again. Ends on SIGTERM or SIGINT.
"""
import argparse
import os
import selectors
import signal
import socket
import sys
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("host")
    ap.add_argument("port", type=int)
    kind = ap.add_mutually_exclusive_group(required=True)
    kind.add_argument("--idle", type=int)
    kind.add_argument("--slow", type=int)
    ap.add_argument("--every", type=float, default=2.0)
    ap.add_argument("--reconnect", action="store_true")
    ap.add_argument("--status")
    a = ap.parse_args()
    slow = a.slow is not None
    count = a.slow if slow else a.idle

    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    signal.signal(signal.SIGINT, lambda *_: stop.append(1))
    sel = selectors.DefaultSelector()
    held = {}
    closed = 0

    def open_one():
        s = socket.socket()
        try:
            s.connect((a.host, a.port))
        except OSError:
            s.close()
            return
        if slow:
            s.sendall(b"POST /openapi/controller/get-status HTTP/1.1\r\nHost: x\r\n")
        s.setblocking(False)
        sel.register(s, selectors.EVENT_READ)
        held[s] = 0

    for _ in range(count):
        open_one()
    last_line = 0.0
    next_send = time.monotonic() + a.every
    n = 0
    while not stop:
        for key, _ in sel.select(timeout=0.2):
            s = key.fileobj
            try:
                data = s.recv(4096)
            except OSError:
                data = b""
            if not data:
                sel.unregister(s)
                s.close()
                del held[s]
                closed += 1
                if a.reconnect:
                    open_one()
        now = time.monotonic()
        if slow and now >= next_send:
            next_send = now + a.every
            n += 1
            for s in list(held):
                try:
                    s.send(b"X-Slow-%d: %d\r\n" % (n, n))
                except OSError:
                    pass
        if now - last_line >= 1.0:
            last_line = now
            line = "open=%d closed=%d\n" % (len(held), closed)
            sys.stdout.write(line)
            sys.stdout.flush()
            if a.status:
                with open(a.status + ".tmp", "w") as f:
                    f.write(line)
                os.replace(a.status + ".tmp", a.status)


if __name__ == "__main__":
    main()
