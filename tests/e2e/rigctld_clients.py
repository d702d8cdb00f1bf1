#!/usr/bin/env python3
"""Two programs sharing the radio through rigctld at once, as a logger and a
digital-mode program do: each holds its own connection to rigctld's network
port (the plain rigctl protocol, one request a line).

  reader  asks for the frequency ("f") once a second;
  setter  changes band and mode for each HZ:MODE given ("F", "M" with the
          mode's default passband), reads both back ("f", "m"), and waits
          --pause seconds before the next.

The reader runs until the setter is done and then --tail seconds more.
Checks: every request answered (a request without an answer within
--timeout seconds, or answered with an error "RPRT -n", fails); every
setting acknowledged "RPRT 0" and read back as set; every reading the
frequency at the start (--start-hz) or one the setter set. Prints one line
per request (client, request, answer, milliseconds) and a summary line per
client; exits 1 at the first failure of either client, after both end.

  rigctld_clients.py PORT --start-hz HZ [--pause S] [--tail S] [--timeout S] HZ:MODE...
"""
import argparse
import socket
import statistics
import sys
import threading
import time


class Client:
    def __init__(self, name, port, timeout):
        self.name = name
        self.port = port
        self.timeout = timeout
        self.connect()
        self.times = []
        self.unanswered = 0
        self.failures = []
        self.lock = threading.Lock()

    def connect(self):
        self.sock = socket.create_connection(("127.0.0.1", self.port), timeout=self.timeout)
        self.file = self.sock.makefile("rb")

    def ask(self, request, lines):
        """Sends one request and returns its answer lines, or None on a failure."""
        t0 = time.monotonic()
        try:
            self.sock.sendall(request.encode() + b"\n")
            answer = []
            for _ in range(lines):
                line = self.file.readline()
                if not line:
                    raise OSError("rigctld closed the connection")
                text = line.decode("latin-1").rstrip("\n")
                answer.append(text)
                if text.startswith("RPRT ") and text != "RPRT 0":
                    break
        except OSError as e:
            answer = [f"no answer ({e})"]
            # An answer that comes later would be taken for the next one's.
            self.sock.close()
            self.connect()
        took = (time.monotonic() - t0) * 1000
        self.times.append(took)
        print(f"{self.name}\t{request}\t{' | '.join(answer)}\t{took:.0f} ms", flush=True)
        bad = [a for a in answer if a.startswith("no answer") or (a.startswith("RPRT ") and a != "RPRT 0")]
        if bad or len(answer) != lines:
            self.unanswered += 1
            self.failures.append(f"{request!r} -> {' | '.join(answer)}")
            return None
        return answer

    def fail(self, what):
        self.failures.append(what)

    def summary(self):
        t = sorted(self.times)
        if not t:
            return f"{self.name}: no requests"
        return (
            f"{self.name}: {len(t) - self.unanswered} of {len(t)} requests answered; "
            f"median {statistics.median(t):.0f} ms, max {t[-1]:.0f} ms"
        )


def main():
    p = argparse.ArgumentParser()
    p.add_argument("port", type=int)
    p.add_argument("rows", nargs="+", help="HZ:MODE")
    p.add_argument("--start-hz", type=int, required=True)
    p.add_argument("--pause", type=float, default=2.0)
    p.add_argument("--tail", type=float, default=2.0)
    p.add_argument("--timeout", type=float, default=15.0)
    a = p.parse_args()
    rows = [(int(hz), mode) for hz, mode in (r.split(":") for r in a.rows)]

    reader = Client("reader", a.port, a.timeout)
    setter = Client("setter", a.port, a.timeout)
    allowed = {a.start_hz}
    setter_done = threading.Event()

    def read_loop():
        end = None
        tick = time.monotonic()
        while end is None or time.monotonic() < end:
            answer = reader.ask("f", 1)
            if answer is not None:
                hz = answer[0]
                with reader.lock:
                    ok = hz.isdigit() and int(hz) in allowed
                if not ok:
                    reader.fail(f"read {hz!r}, which no client set")
            if setter_done.is_set() and end is None:
                end = time.monotonic() + a.tail
            tick += 1.0
            time.sleep(max(0.0, tick - time.monotonic()))

    def set_loop():
        for i, (hz, mode) in enumerate(rows):
            if i:
                time.sleep(a.pause)
            with reader.lock:
                allowed.add(hz)
            if setter.ask(f"F {hz}", 1) is None or setter.ask(f"M {mode} 0", 1) is None:
                continue
            got = setter.ask("f", 1)
            if got is not None and got[0] != str(hz):
                setter.fail(f"set {hz} and read back {got[0]}")
            got = setter.ask("m", 2)
            if got is not None and got[0] != mode:
                setter.fail(f"set {mode} and read back {got[0]}")
        setter_done.set()

    threads = [threading.Thread(target=read_loop), threading.Thread(target=set_loop)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print(reader.summary())
    print(setter.summary())
    failures = [f"{c.name}: {f}" for c in (reader, setter) for f in c.failures]
    for f in failures:
        print(f"FAILED {f}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
