#!/usr/bin/env python3
"""The soak run's operator and its checks (started by scripts/soak.sh, which
has set up the X server, PulseAudio, speech-dispatcher and the radio).

Every choice comes from the seed; the times are the machine's own. At the
first breach it prints the seed, what broke and the last 200 events, and ends
with code 1.

Allowed growth of the panel after its warm-up (the first WARMUP seconds of
each life): descriptors at most 6 and threads at most 3 over their warm-up
peak. The sound device, opened for a phrase and closed two seconds after it,
holds five descriptors (the PulseAudio connection, its shared memory and
wake-ups) and two threads while it is open, and a warm-up whose samples all
fell while it was closed would otherwise read the next phrase as growth; a
speech-dispatcher reconnection or a CAT program's port brings one more. A
leak of one a key or one a phrase passes these within minutes. RSS at most 4 MB over its warm-up peak (the audio stream's
buffers and the text renderer's glyph cache grow with what has been said and
drawn, and glibc keeps freed memory in its arenas), and no steady climb: over
a life of at least 10 minutes the RSS of its last quarter may not stand more
than 1 MB above that of its second quarter (a leak of one allocation per poll
would show as megabytes there).

CAT sessions: hamlib's rigctl through the panel's --cat-link port, at
hamlib's own waits, reading the frequency, setting it and reading it back.
A session that does not get all its answers is a breach unless it overlapped
a time when no answer is owed: a fault spell of the radio and CAT_FAULT_GRACE
after it, the radio unplugged and CAT_PLUG_GRACE after it is back, or a panel
ending (Q, kill) or starting, until it says "connected" and CAT_START_GRACE
after. A read-back other than the frequency set is a breach unless it also
overlapped such a time or an operator's key that may change the frequency
(pressed within CAT_KEY_LAG before the session or during it).
"""
import argparse
import collections
import ctypes
import os
import random
import re
import signal
import subprocess
import sys
import threading
import time

TICK = 0.05
PROBE_LIMIT = 1.0  # seconds from the key to its first prompt
QUIET = 0.8  # no prompt for this long: the panel waits for the operator
QUIET_LIMIT = 60.0  # the longest a panel may talk or wait on the radio
WARMUP_MAX = 45.0
FD_MARGIN = 6
THREAD_MARGIN = 3
RSS_MARGIN_KB = 4096
RSS_CLIMB_KB = 1024
# CPU allowed besides the idle poll: per key (with its prompts' decoding
# counted separately), per prompt played, per CAT session, per fault
# change, and a fixed slack per interval for the process's own bookkeeping.
CPU_PER_KEY = 0.040
CPU_PER_PROMPT = 0.020
CPU_PER_CAT = 0.060
CPU_PER_FAULT = 0.020
CPU_SLACK = 0.10
IDLE_FACTOR = 3.0
# When a CAT program is owed no answer (see the top).
CAT_FAULT_GRACE = 3.0
CAT_PLUG_GRACE = 4.0
CAT_START_GRACE = 1.0
CAT_KEY_LAG = 10.0
# Keys that never change the frequency.
STILL_KEYS = {"f", "o", "s", "h"}

# The key table, by X key name: the operator's keys (Q is an action of its own).
KEYS = (
    [str(d) for d in range(10)]
    + ["e", "f", "period", "Return", "Prior", "Next", "plus", "minus", "bracketleft", "bracketright"]
    + ["Up", "Down", "Left", "Right", "z", "b", "v", "c", "g", "u", "m", "x", "w", "p", "r", "a", "l"]
    + ["o", "s", "space", "t", "k", "n", "slash", "h"]
    + [f"F{i}" for i in range(1, 13)]
)
FAULTS = ["silent", "slow", "split", "garbage", "noise", "cut"]
SIM_COMMAND = re.compile(rb"^[0-9]+\.[0-9]{6}\t([\x20-\x7e]*);$")


class Breach(Exception):
    pass


class Xkeys:
    """Key presses through XTest: a press and a release, the server synced."""

    def __init__(self):
        self.x = ctypes.CDLL("libX11.so.6")
        self.xt = ctypes.CDLL("libXtst.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xt.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.d = self.x.XOpenDisplay(None)
        if not self.d:
            sys.exit("soak: cannot open the X display")
        self.codes = {}

    def press(self, name):
        code = self.codes.get(name)
        if code is None:
            code = self.x.XKeysymToKeycode(self.d, self.x.XStringToKeysym(name.encode()))
            self.codes[name] = code
        self.xt.XTestFakeKeyEvent(self.d, code, 1, 0)
        self.x.XSync(self.d, 0)
        t = time.monotonic()
        time.sleep(0.03)
        self.xt.XTestFakeKeyEvent(self.d, code, 0, 0)
        self.x.XSync(self.d, 0)
        return t


def proc_sample(pid):
    """RSS (kB), open descriptors, threads and processor seconds of a process."""
    rss = threads = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
            elif line.startswith("Threads:"):
                threads = int(line.split()[1])
    fds = len(os.listdir(f"/proc/{pid}/fd"))
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    return rss, fds, threads, cpu


def memory_file_problem(data):
    """Why savmem.dat would not load as the panel wrote it, or None."""
    text = data.decode("latin-1")
    if not text.endswith("\n"):
        return "its last line has no end"
    lines = text.split("\n")[:-1]
    lines = [ln[:-1] if ln.endswith("\r") else ln for ln in lines]
    if len(lines) != 23:
        return f"{len(lines)} lines, not 23"
    # Character 20 of the header is the band as the character 48 + its number (0-12).
    if not lines[0].startswith("Vorlin v3.3 ") or len(lines[0]) < 20 or not "0" <= lines[0][19] <= "<":
        return f"header {lines[0]!r}"
    band = re.compile(r"^[0-9]{2}A[0-9]{11}B[0-9]{11}[01]$")
    channel = re.compile(r"^(9|[01][0-9]{3}FA[0-9]{11}F[AB][0-9]{11}[01])$")
    for i, ln in enumerate(lines[1:13], 1):
        if not band.match(ln):
            return f"band record {i} {ln!r}"
    for i, ln in enumerate(lines[13:], 0):
        if not channel.match(ln):
            return f"channel record {i} {ln!r}"
    return None


class Life:
    """One run of the panel, from its start to its Q or kill."""

    def __init__(self, number, mode, pid, speech_log, sim_pos, started):
        self.number = number
        self.mode = mode
        self.pid = pid
        self.speech_log = speech_log
        self.sim_pos = sim_pos
        self.started = started
        self.speech_pos = 0
        self.prompts = 0
        self.announced = 0
        self.carriers = 0
        self.last_two = ["", ""]
        self.samples = []  # (t, rss, fds, threads, cpu, keys, prompts, cat, faults)
        self.warm = None  # peaks at the end of the warm-up
        self.keys = 0
        self.tuning = False  # "tune" "on" said last: every key but T and S says "ton"


class Soak:
    def __init__(self, a):
        self.a = a
        self.rng = random.Random(a.seed)
        self.t0 = time.monotonic()
        self.end = self.t0 + a.minutes * 60
        self.events = collections.deque(maxlen=200)
        self.event_file = open(os.path.join(a.work, "events.log"), "w")
        self.res_file = open(os.path.join(a.work, "resources.tsv"), "w")
        self.res_file.write("seconds\tlife\tmode\tage\trss_kb\tfds\tthreads\tcpu_s\n")
        self.sim_log = os.path.join(a.work, "sim.log")
        self.sim_pos = 0
        self.sim_partial = b""
        self.open_carriers = 0
        self.carriers_total = 0
        self.unplugged = False
        self.fault_words = ""
        self.fault_until = 0.0
        self.keys = None
        self.life = None
        self.lives = 0
        self.idle_per_tick = None
        self.warmup = min(WARMUP_MAX, max(8.0, a.minutes * 60 / 8))
        self.mean_life = min(300.0, a.minutes * 60 / 3)
        self.lock = threading.Lock()
        self.cat_stop = False
        self.cat_breach = None
        self.cat_ms = []  # (milliseconds, with the radio healthy and the panel up) of each answered session
        # Times when a CAT program is owed no answer: [start, end or None
        # while it lasts, why]; and the last key that may tune.
        self.excused = []
        self.fault_excuse = None
        self.plug_excuse = None
        self.life_excuse = None
        self.last_tuning_key = -1e9
        self.counts = collections.Counter()
        self.curve = []  # (life, age, rss, fds, threads) at each life's warm-up end and end

    # ---- events and breaches
    def event(self, text):
        line = f"{time.monotonic() - self.t0:9.3f}  {text}"
        with self.lock:
            self.events.append(line)
            self.event_file.write(line + "\n")
            self.event_file.flush()

    def breach(self, what):
        raise Breach(what)

    # ---- times when a CAT program is owed no answer
    def excuse_begin(self, why, at=None):
        item = [time.monotonic() if at is None else at, None, why]
        with self.lock:
            self.excused.append(item)
        return item

    def excuse_end(self, item, grace, at=None):
        """Ends an excuse GRACE seconds from now (or from AT); returns None."""
        if item is not None:
            with self.lock:
                item[1] = (time.monotonic() if at is None else at) + grace
        return None

    def excuse_for(self, t0, t1):
        """Why no answer was owed at some moment of [t0, t1], or None."""
        with self.lock:
            for start, end, why in reversed(self.excused):
                if start <= t1 and (end is None or end >= t0):
                    return why
        return None

    # ---- the radio's log
    def read_sim(self):
        """New whole lines of radiosim's log."""
        with open(self.sim_log, "rb") as f:
            f.seek(self.sim_pos)
            data = f.read()
        self.sim_pos += len(data)
        data = self.sim_partial + data
        lines = data.split(b"\n")
        self.sim_partial = lines.pop()
        return lines

    def check_sim(self):
        for raw in self.read_sim():
            stamp, _, rest = raw.partition(b"\t")
            if rest.startswith(b"# "):
                note = rest[2:].decode("latin-1")
                if note.startswith("carrier on:"):
                    self.open_carriers += 1
                    self.carriers_total += 1
                    if self.life is not None:
                        self.life.carriers += 1
                    self.event(f"radio: {note}")
                elif note.startswith("carrier off:"):
                    self.open_carriers = max(0, self.open_carriers - 1)
                    self.event(f"radio: {note}")
                elif note.startswith("unplugged"):
                    self.unplugged = True
                    self.event(f"radio: {note}")
                elif note.startswith("plugged in"):
                    self.unplugged = False
                    self.event(f"radio: {note}")
                    self.plug_excuse = self.excuse_end(self.plug_excuse, CAT_PLUG_GRACE, float(stamp))
                elif note.startswith('no ";" after') or note.startswith("fault file not understood"):
                    self.event(f"radio: {note}")
                    self.breach(f"radiosim: {note}")
                elif note.startswith("faults:") or note.startswith("band change"):
                    self.event(f"radio: {note}")
                continue
            if not SIM_COMMAND.match(raw):
                self.event(f"radio got {raw!r}")
                self.breach(f"a command to the radio that is not printable and ended by ';': {raw!r}")
            self.counts["commands"] += 1
        if self.life is not None and self.life.carriers > self.life.announced:
            self.breach(
                f"the radio keyed {self.life.carriers} carriers in life {self.life.number}, "
                f"the panel announced {self.life.announced}"
            )

    # ---- the panel's speech log
    def read_speech(self):
        life = self.life
        try:
            with open(life.speech_log, "rb") as f:
                f.seek(life.speech_pos)
                data = f.read()
        except FileNotFoundError:
            return []
        end = data.rfind(b"\n") + 1
        life.speech_pos += end
        names = []
        for raw in data[:end].split(b"\n")[:-1]:
            fields = raw.decode("latin-1").split("\t")
            if len(fields) < 2:
                continue
            name = fields[1].lower()
            names.append(name)
            life.prompts += 1
            # "tx" "on" and "tune" "on" come before every carrier the panel keys.
            if (life.last_two[1], name) in (("tx", "on"), ("tune.wav", "on.wav"), ("tune", "on")):
                life.announced += 1
            if life.last_two[1] in ("tune.wav", "tune"):
                life.tuning = name in ("on.wav", "on")
            life.last_two = [life.last_two[1], name]
        if names:
            self.event("said: " + " ".join(names))
        return names

    # ---- the panel's life
    def alive(self):
        life = self.life
        if life is None:
            return False
        rc = life.pid.poll()
        if rc is not None:
            self.breach(f"the panel (life {life.number}) ended by itself with code {rc}: {self.panel_out()}")
        return True

    def panel_out(self):
        try:
            with open(os.path.join(self.a.work, f"vorlin-{self.life.number}.out")) as f:
                return f.read()[-2000:]
        except OSError:
            return ""

    def start_panel(self):
        if self.life_excuse is None:
            self.life_excuse = self.excuse_begin("panel starting")
        self.lives += 1
        mode = "speech-dispatcher" if self.lives % 2 == 0 else "recordings"
        self.counts[f"lives with {mode}"] += 1
        speech_log = os.path.join(self.a.work, f"speech-{self.lives}.log")
        env = dict(os.environ)
        env["PULSE_SERVER"] = self.a.pulse
        env["SDL_AUDIODRIVER"] = "pulseaudio"
        env["SPEECHD_ADDRESS"] = self.a.speechd
        args = [self.a.vorlin, "--speech-log", speech_log, "--cat-link", os.path.join(self.a.panel, "cat-link")]
        if mode == "speech-dispatcher":
            args += ["--speech", "speech-dispatcher"]
        out = open(os.path.join(self.a.work, f"vorlin-{self.lives}.out"), "w")
        self.check_sim()
        pid = subprocess.Popen(args, cwd=self.a.panel, env=env, stdout=out, stderr=subprocess.STDOUT)
        out.close()
        self.life = Life(self.lives, mode, pid, speech_log, self.sim_pos, time.monotonic())
        self.event(f"start: life {self.lives}, {mode}, pid {pid.pid}")
        deadline = time.monotonic() + 30
        while "connected" not in self.read_speech():
            self.alive()
            if time.monotonic() > deadline:
                self.breach(f"life {self.lives}: no \"connected\" within 30 s of the start")
            time.sleep(0.1)
        self.life_excuse = self.excuse_end(self.life_excuse, CAT_START_GRACE)
        self.focus()
        self.memory_at_start = self.read_memory()

    def focus(self):
        pid = self.life.pid.pid
        out = subprocess.run(
            ["timeout", "10", "xdotool", "search", "--sync", "--pid", str(pid), "--name", "Orevo"],
            capture_output=True,
            text=True,
        ).stdout.split()
        if not out:
            self.breach(f"life {self.life.number}: no panel window")
        subprocess.run(["timeout", "5", "xdotool", "windowfocus", "--sync", out[0]], capture_output=True)

    def read_memory(self):
        try:
            with open(os.path.join(self.a.panel, "savmem.dat"), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def end_life(self, how):
        life = self.life
        if self.life_excuse is None:
            self.life_excuse = self.excuse_begin("panel ending or starting")
        self.sample(final=True)
        if life.tuning and how != "kill":
            # While tuning, Q only says "ton": the operator ends the tune first.
            self.press("t")
            self.wait_quiet()
        if how == "q":
            self.press("q")
            deadline = time.monotonic() + 30
            while life.pid.poll() is None:
                if time.monotonic() > deadline:
                    self.breach(f"life {life.number}: still running 30 s after Q")
                time.sleep(0.05)
            if life.pid.returncode != 0:
                self.breach(f"life {life.number}: ended with code {life.pid.returncode} after Q")
            self.counts["Q and restart"] += 1
        else:
            if how == "kill-in-save":
                self.press("q")
                time.sleep(self.rng.uniform(0.0, 1.2))
                self.counts["kills after Q (while saving)"] += 1
            else:
                self.counts["kills at a random moment"] += 1
            life.pid.send_signal(signal.SIGKILL)
            life.pid.wait()
        self.event(f"end: life {life.number} by {how} (code {life.pid.returncode})")
        time.sleep(0.3)
        self.read_speech()
        self.check_sim()
        if how == "q" and not self.unplugged and self.open_carriers > 0:
            self.breach(f"a carrier outlived the panel's Q ({self.open_carriers} still on)")
        memory = self.read_memory()
        if memory is None:
            self.breach("savmem.dat is gone")
        if how != "q" or memory != self.memory_at_start:
            problem = memory_file_problem(memory)
            if problem is not None and memory != self.memory_at_start:
                self.breach(f"savmem.dat after {how} is neither the old file nor a whole new one: {problem}")
            self.event("savmem.dat: " + ("the old file" if memory == self.memory_at_start else "a whole new file"))
        self.life = None

    # ---- the radio's faults
    def set_faults(self, words):
        self.fault_words = words
        if words and self.fault_excuse is None:
            self.fault_excuse = self.excuse_begin("fault spell")
        elif not words:
            self.fault_excuse = self.excuse_end(self.fault_excuse, CAT_FAULT_GRACE)
        tmp = os.path.join(self.a.work, "faults.tmp")
        with open(tmp, "w") as f:
            f.write(words + "\n")
        os.replace(tmp, os.path.join(self.a.work, "faults.txt"))
        self.event(f"faults: {words or 'none'}")
        if self.life is not None:
            self.life_faults += 1

    def start_spell(self):
        kinds = self.rng.sample(FAULTS, self.rng.choice([1, 1, 1, 2]))
        words = list(kinds)
        if "slow" in kinds or "split" in kinds:
            words.append(f"delay-ms={self.rng.choice([60, 150, 300, 700])}")
        for k in kinds:
            self.counts[f"fault spells: {k}"] += 1
        self.set_faults(" ".join(words))
        self.fault_until = time.monotonic() + self.rng.uniform(2, 15)

    def unplug(self):
        self.counts["unplugs"] += 1
        self.event("unplug the radio (3 s)")
        if self.plug_excuse is None:
            self.plug_excuse = self.excuse_begin("radio unplugged")
        os.kill(self.a.sim_pid, signal.SIGALRM)
        deadline = time.monotonic() + 2
        while not self.unplugged and time.monotonic() < deadline:
            time.sleep(0.05)
            self.check_sim()

    def healthy_radio(self):
        if self.fault_words:
            self.set_faults("")
        deadline = time.monotonic() + 10
        while self.unplugged:
            if time.monotonic() > deadline:
                self.breach("radiosim did not plug the radio in again")
            time.sleep(0.1)
            self.check_sim()

    # ---- keys and the probe
    def press(self, name):
        t = self.keys.press(name)
        if name not in STILL_KEYS:
            self.last_tuning_key = t
        self.event(f"key {name}")
        self.counts["keys"] += 1
        if self.life is not None:
            self.life.keys += 1
        return t

    def wait_quiet(self):
        """Until the panel has said nothing for QUIET seconds."""
        start = time.monotonic()
        last = start
        while time.monotonic() - last < QUIET:
            self.alive()
            if self.read_speech():
                last = time.monotonic()
            if time.monotonic() - start > QUIET_LIMIT:
                self.breach(f"the panel talked or waited on for {QUIET_LIMIT:.0f} s without a pause")
            time.sleep(0.05)

    def probe(self):
        self.wait_quiet()
        self.read_speech()
        t = self.press("f")
        self.counts["probes"] += 1
        while True:
            said = self.read_speech()
            if said:
                took = time.monotonic() - t
                self.counts["probe_ms_max"] = max(self.counts["probe_ms_max"], int(took * 1000))
                return
            self.alive()
            if time.monotonic() - t > PROBE_LIMIT:
                self.breach(f"F answered nothing within {PROBE_LIMIT:.0f} s (radio {self.radio_state()})")
            time.sleep(0.01)

    def radio_state(self):
        return "unplugged" if self.unplugged else (f"faults: {self.fault_words}" if self.fault_words else "healthy")

    # ---- resources
    def sample(self, final=False):
        life = self.life
        now = time.monotonic()
        age = now - life.started
        rss, fds, threads, cpu = proc_sample(life.pid.pid)
        with self.lock:
            cat = self.counts["CAT sessions"]
        row = (now, rss, fds, threads, cpu, life.keys, life.prompts, cat, self.life_faults)
        self.res_file.write(f"{now - self.t0:.1f}\t{life.number}\t{life.mode}\t{age:.1f}\t{rss}\t{fds}\t{threads}\t{cpu:.2f}\n")
        self.res_file.flush()
        if life.warm is None and age >= self.warmup:
            life.warm = (
                max([s[1] for s in life.samples] + [rss]),
                max([s[2] for s in life.samples] + [fds]),
                max([s[3] for s in life.samples] + [threads]),
            )
            self.curve.append((life.number, "warm", age, rss, fds, threads))
            self.event(f"warm-up peaks: RSS {life.warm[0]} kB, {life.warm[1]} descriptors, {life.warm[2]} threads")
        if life.samples:
            self.check_cpu(life.samples[-1], row)
        life.samples.append(row)
        if final:
            self.curve.append((life.number, "end", age, rss, fds, threads))
        if life.warm is not None:
            wrss, wfds, wthreads = life.warm
            if fds > wfds + FD_MARGIN:
                self.breach(f"open descriptors grew from {wfds} to {fds} (allowed {FD_MARGIN} more)")
            if threads > wthreads + THREAD_MARGIN:
                self.breach(f"threads grew from {wthreads} to {threads} (allowed {THREAD_MARGIN} more)")
            if rss > wrss + RSS_MARGIN_KB:
                self.breach(f"RSS grew from {wrss} kB to {rss} kB (allowed {RSS_MARGIN_KB} kB more)")
            if final and age >= 600:
                warm = [s for s in life.samples if s[0] - life.started >= self.warmup]
                q = len(warm) // 4
                if q >= 2:
                    second = sum(s[1] for s in warm[q : 2 * q]) / q
                    last = sum(s[1] for s in warm[-q:]) / q
                    if last > second + RSS_CLIMB_KB:
                        self.breach(f"RSS climbed from {second:.0f} kB to {last:.0f} kB over the life")

    def check_cpu(self, before, after):
        if self.idle_per_tick is None or after[0] - self.life.started < 10:
            return
        wall = after[0] - before[0]
        used = after[4] - before[4]
        keys = after[5] - before[5]
        prompts = after[6] - before[6]
        cat = after[7] - before[7]
        faults = after[8] - before[8]
        allowed = (
            wall / TICK * self.idle_per_tick * IDLE_FACTOR
            + keys * CPU_PER_KEY
            + prompts * CPU_PER_PROMPT
            + cat * CPU_PER_CAT
            + faults * CPU_PER_FAULT
            + CPU_SLACK
        )
        self.counts["cpu_checks"] += 1
        if used > allowed:
            self.breach(
                f"processor time {used:.2f} s in {wall:.1f} s ({keys} keys, {prompts} prompts, {cat} CAT "
                f"sessions, {faults} fault changes); allowed {allowed:.2f} s"
            )

    def measure_idle(self):
        if self.a.idle_percent is not None:
            self.idle_per_tick = self.a.idle_percent / 100 * TICK
            self.event(f"idle figure given: {self.a.idle_percent} % of a core")
            return
        self.wait_quiet()
        _, _, _, c0 = proc_sample(self.life.pid.pid)
        w0 = time.monotonic()
        time.sleep(8)
        _, _, _, c1 = proc_sample(self.life.pid.pid)
        wall = time.monotonic() - w0
        # The clock ticks of /proc are 10 ms: a floor keeps a lucky zero from
        # making every later interval a breach.
        self.idle_per_tick = max((c1 - c0) / (wall / TICK), 0.0002)
        self.event(f"idle figure measured: {100 * (c1 - c0) / wall:.2f} % of a core")
        self.counts["idle_percent_x100"] = int(10000 * (c1 - c0) / wall)

    # ---- the CAT client
    def cat_client(self):
        link = os.path.join(self.a.panel, "cat-link")
        rng = random.Random(self.a.seed + 1)
        while not self.cat_stop:
            time.sleep(rng.uniform(1, 4))
            if self.cat_stop or not os.path.islink(link):
                continue
            freq = rng.choice([14000000, 14100000, 14200000, 7100000]) + 10 * rng.randrange(0, 5000)
            t0 = time.monotonic()
            try:
                r = subprocess.run(
                    # hamlib's own waits; no answers from its cache, so that
                    # the read-back asks the radio.
                    ["rigctl", "-m", "2045", "-r", link, "-s", "38400", "-C", "cache_timeout=0"]
                    + ["f", "F", str(freq), "f"],
                    capture_output=True,
                    # A garbled radio's bytes reach the CAT program as they came.
                    encoding="latin-1",
                    timeout=30,
                )
                # rigctl ends with 0 also when a command after the opening
                # failed: the two readings are what shows it answered.
                out = r.stdout.split()
                ok = r.returncode == 0 and len(out) == 2 and all(v.isdigit() for v in out)
                if not ok:
                    out += [f"exit {r.returncode}"] + r.stderr.strip().splitlines()[-1:]
            except subprocess.TimeoutExpired:
                ok = False
                out = ["no end within 30 s"]
            t1 = time.monotonic()
            took = f"{1000 * (t1 - t0):.0f} ms"
            if ok and out[1] != str(freq):
                why = self.excuse_for(t0, t1) or (
                    "a key that may tune" if self.last_tuning_key >= t0 - CAT_KEY_LAG else None
                )
                self.event(f"cat: f F {freq} f -> read back {out[1]} ({why or 'no excuse'}), {took}")
                with self.lock:
                    self.counts["CAT sessions"] += 1
                    self.counts[f"CAT read-backs changed meanwhile: {why}" if why else "CAT read-backs wrong"] += 1
                    if why is None and self.cat_breach is None:
                        self.cat_breach = f"a CAT session set {freq} and read back {out[1]} with nothing to change it"
                continue
            why = self.excuse_for(t0, t1)
            self.event(f"cat: f F {freq} f -> {'ok' if ok else 'failed'} {' '.join(out)[:160]}, {took}"
                       + (f" ({why})" if why and not ok else ""))
            with self.lock:
                self.counts["CAT sessions"] += 1
                if ok:
                    self.counts["CAT sessions ok"] += 1
                    self.cat_ms.append((1000 * (t1 - t0), why is None))
                elif why:
                    self.counts[f"CAT sessions failed, none owed: {why}"] += 1
                else:
                    self.counts["CAT sessions failed"] += 1
                    if self.cat_breach is None:
                        self.cat_breach = (f"a CAT session got no answer with the radio healthy and the panel up "
                                           f"({took}): {' '.join(out)[:200]}")

    def check_cat(self):
        with self.lock:
            what = self.cat_breach
        if what is not None:
            self.breach(what)

    # ---- the run
    def step(self):
        self.check_cat()
        now = time.monotonic()
        r = self.rng.random()
        if self.fault_words and now > self.fault_until:
            self.set_faults("")
        if now > self.life_end:
            self.healthy_radio()
            how = self.rng.choice(["q", "q", "kill", "kill-in-save"])
            self.end_life(how)
            self.start_panel()
            self.life_faults = 0
            self.life_end = time.monotonic() + self.rng.uniform(0.5, 1.5) * self.mean_life
            return
        if r < 0.08 and not self.fault_words and not self.unplugged:
            self.start_spell()
        elif r < 0.11 and not self.unplugged:
            self.unplug()
        elif r < 0.13:
            # A hard kill at a moment nobody chose, then a restart.
            self.event("kill at a random moment")
            self.end_life("kill")
            self.healthy_radio()
            self.start_panel()
            self.life_faults = 0
            self.life_end = time.monotonic() + self.rng.uniform(0.5, 1.5) * self.mean_life
            return
        elif r < 0.45:
            # Hurried: a burst of keys 60-200 ms apart.
            for _ in range(self.rng.randint(2, 6)):
                self.press(self.rng.choice(KEYS))
                time.sleep(self.rng.uniform(0.06, 0.2))
        else:
            self.press(self.rng.choice(KEYS))
            time.sleep(self.rng.uniform(0.4, 2.5))
        self.read_speech()
        self.check_sim()
        self.probe()
        self.check_sim()
        self.sample()

    def run(self):
        self.keys = Xkeys()
        self.life_faults = 0
        self.start_panel()
        self.measure_idle()
        cat = threading.Thread(target=self.cat_client, daemon=True)
        cat.start()
        # The first life ends within the first third, so that even a short
        # run has a Q or a kill and a restart.
        self.life_end = time.monotonic() + self.rng.uniform(0.3, 1.0) * self.mean_life
        while time.monotonic() < self.end:
            self.step()
        self.cat_stop = True
        self.healthy_radio()
        self.probe()
        self.end_life("q")
        cat.join(timeout=40)
        self.check_sim()
        self.check_cat()

    def report(self):
        c = self.counts
        print(f"soak: seed {self.a.seed}, {self.a.minutes} minutes: no breach")
        for name in sorted(c):
            if name not in ("probe_ms_max", "idle_percent_x100", "cpu_checks"):
                print(f"  {name}: {c[name]}")
        print(f"  carriers keyed (all announced): {self.carriers_total}")
        print(f"  slowest answer to F: {c['probe_ms_max']} ms; processor checks: {c['cpu_checks']}")
        if c["idle_percent_x100"]:
            print(f"  idle figure measured at the start: {c['idle_percent_x100'] / 100:.2f} % of a core")
        for label, times in (
            ("all", sorted(ms for ms, _ in self.cat_ms)),
            ("with the radio healthy and the panel up", sorted(ms for ms, healthy in self.cat_ms if healthy)),
        ):
            if times:
                print(
                    f"  CAT sessions answered, {label}: {len(times)}, median {times[len(times) // 2]:.0f} ms, "
                    f"90th percentile {times[int(0.9 * (len(times) - 1))]:.0f} ms, max {times[-1]:.0f} ms"
                )
        print("  life  point  age(s)  RSS(kB)  descriptors  threads")
        for life, point, age, rss, fds, threads in self.curve:
            print(f"  {life:4d}  {point:5s}  {age:6.0f}  {rss:7d}  {fds:11d}  {threads:7d}")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--seed", type=int, required=True)
    p.add_argument("--minutes", type=float, required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--panel", required=True)
    p.add_argument("--vorlin", required=True)
    p.add_argument("--sim-pid", type=int, required=True)
    p.add_argument("--pulse", required=True)
    p.add_argument("--speechd", required=True)
    p.add_argument("--idle-percent", type=float)
    a = p.parse_args()
    soak = Soak(a)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    try:
        soak.run()
    except Breach as b:
        soak.cat_stop = True
        print(f"soak: BREACH (seed {a.seed}): {b}", file=sys.stderr)
        print("soak: the last 200 events:", file=sys.stderr)
        with soak.lock:
            for line in soak.events:
                print(line, file=sys.stderr)
        if soak.life is not None and soak.life.pid.poll() is None:
            soak.life.pid.kill()
        sys.exit(1)
    finally:
        if soak.life is not None and soak.life.pid.poll() is None:
            soak.life.pid.kill()
    soak.report()


if __name__ == "__main__":
    main()
