#!/usr/bin/env python3
"""A stand-in braille display for brltty's virtual driver (vr).

Listens on a Unix socket for brltty (started with -b vr -d client:SOCKET),
says it has 40 cells, and appends every line brltty sends ("Visual" carries
the text shown, "Braille" the dots) to LOG, with the seconds since start.
"""
import socket
import sys
import time

path, log = sys.argv[1], sys.argv[2]
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path)
server.listen(1)
start = time.monotonic()
with open(log, "a", buffering=1) as out:
    while True:
        conn, _ = server.accept()
        conn.sendall(b"cells 40\n")
        pending = b""
        while True:
            data = conn.recv(4096)
            if not data:
                break
            pending += data
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                out.write("%.3f\t%s\n" % (time.monotonic() - start, line.decode("latin-1").rstrip("\r")))
        conn.close()
