"""What a user hears from the real program: a private sound server, a private
speech-dispatcher whose only voice takes a while per text and writes down the
texts it finished (a text cancelled meanwhile is never written), an X server of
its own and the program under it, typed at by xdotool.

    with ListeningStack() as stack:
        stack.start_program(tape)
        stack.keys("Down")
        stack.wait_heard("002 ")

Everything lives in one temporary folder (sockets, runtime folders, the
settings), so stacks of tests running side by side never meet. A program the
stack needs and cannot find raises Missing; scenario scripts then exit with
SKIP (77), which ctest reports as skipped."""

import os
import shutil
import signal
import subprocess
import tempfile
import time

SKIP = 77

# Long enough that a text cut by the next one a few milliseconds later is
# never written down; short enough that a walk through a list stays quick.
SECONDS_PER_TEXT = 0.15

# A bound on every wait, so a broken program fails a test instead of hanging
# it; a loaded machine may take long to bring servers and windows up.
PATIENCE = 60


class Missing(Exception):
    """A program the stack needs is not installed."""


def need(*programs):
    for program in programs:
        if not (os.path.isabs(program) and os.access(program, os.X_OK)) and shutil.which(program) is None:
            raise Missing(program)


def wait_for(done, seconds=PATIENCE, what="a condition"):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if done():
            return True
        time.sleep(0.05)
    raise TimeoutError("waited %d s for %s" % (seconds, what))


# The voice: the module runs it once per text and kills it when the text is
# cancelled. A text is one line of the heard file, its line breaks spaces.
SAY = """#!/bin/sh
sleep {seconds}
printf '%s\\n' "$(printf '%s' "$1" | tr '\\r\\n' '  ')" >> {heard}
"""

# A text the module cuts into parts (at a blank line) is heard as several lines.
MODULE_CONF = """GenericExecuteSynth "{say} \\'$DATA\\'"
GenericCmdDependency "sleep"
GenericLanguage "ja" "ja" "utf-8"
GenericLanguage "en" "en" "utf-8"
GenericLanguage "en-US" "en-US" "utf-8"
AddVoice "ja" "female1" "ja"
AddVoice "en" "female1" "en"
AddVoice "en-US" "female1" "en-US"
GenericMaxChunkLength 100000
"""

SPEECHD_CONF = """AddModule "heard" "sd_generic" "heard.conf"
DefaultModule heard
DefaultLanguage "ja"
LogLevel 3
AudioOutputMethod "pulse"
"""


class ListeningStack:
    """Sound server, speech service, X server and, once started, the program."""

    def __init__(self, session_bus=False, system_bus=False, settings=None):
        """session_bus: a session bus of the stack's own for the program (and
        the accessibility bus); system_bus: a private bus in place of the
        system bus with a mock logind (python3-dbusmock), its address in
        self.system_bus."""
        need("pulseaudio", "speech-dispatcher", "Xvfb", "xdotool", "sleep")
        if session_bus or system_bus:
            need("dbus-daemon", "dbus-send")
        if system_bus:
            try:
                subprocess.run(["/usr/bin/python3", "-c", "import dbusmock"], check=True,
                               stderr=subprocess.DEVNULL)
            except (OSError, subprocess.CalledProcessError):
                raise Missing("python3-dbusmock")
        self.want_system_bus = system_bus
        self.system_bus = None
        self.dir = tempfile.mkdtemp(prefix="tavisto-listening-")
        self.heard_path = os.path.join(self.dir, "heard.txt")
        self.session_bus = session_bus
        self.settings = settings or {}
        self.processes = []
        self.program = None
        self.env = dict(os.environ)
        self.marked = 0

    # -- the stack -------------------------------------------------------

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def start(self):
        for sub in ("home/Documents", "runtime", "pulse", "config/tavisto", "speechd/modules", "cache", "tapes"):
            os.makedirs(self.path(sub), exist_ok=True)
        os.chmod(self.path("runtime"), 0o700)
        os.chmod(self.path("pulse"), 0o700)
        open(self.heard_path, "w").close()
        self.env.update(HOME=self.path("home"), XDG_RUNTIME_DIR=self.path("runtime"),
                        PULSE_RUNTIME_PATH=self.path("pulse"), XDG_CONFIG_HOME=self.path("config"),
                        XDG_CACHE_HOME=self.path("cache"), XDG_DOCUMENTS_DIR=self.path("tapes"),
                        PULSE_SERVER="unix:" + self.path("native"),
                        SPEECHD_ADDRESS="unix_socket:" + self.path("speechd.sock"),
                        LANG="C.UTF-8", LC_ALL="C.UTF-8")
        for drop in ("DBUS_SESSION_BUS_ADDRESS", "SPEECHD_HOST", "SPEECHD_PORT", "WAYLAND_DISPLAY"):
            self.env.pop(drop, None)
        self._start_x()
        if self.session_bus:
            self._start_session_bus()
        if self.want_system_bus:
            self._start_system_bus()
        self._start_pulse()
        self._start_speechd()

    def _spawn(self, args, log):
        out = open(self.path(log), "wb")
        p = subprocess.Popen(args, env=self.env, stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
        self.processes.append(p)
        return p

    def _start_x(self):
        # Xvfb picks a free display and writes its number on the pipe.
        read, write = os.pipe()
        p = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                             pass_fds=(write,), env=self.env, stdout=subprocess.DEVNULL,
                             stderr=open(self.path("xvfb.log"), "wb"), start_new_session=True)
        os.close(write)
        self.processes.append(p)
        number = b""
        with os.fdopen(read, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def _start_session_bus(self):
        p = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"], env=self.env,
                             stdout=subprocess.PIPE, stderr=open(self.path("dbus.log"), "wb"),
                             start_new_session=True)
        self.processes.append(p)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = p.stdout.readline().decode().strip()

    def _start_system_bus(self):
        p = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"], env=self.env,
                             stdout=subprocess.PIPE, stderr=open(self.path("system-bus.log"), "wb"),
                             start_new_session=True)
        self.processes.append(p)
        self.system_bus = p.stdout.readline().decode().strip()
        mock_env = dict(self.env, DBUS_SYSTEM_BUS_ADDRESS=self.system_bus)
        self.processes.append(subprocess.Popen(
            ["/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "logind"], env=mock_env,
            stdout=open(self.path("logind.log"), "wb"), stderr=subprocess.STDOUT, start_new_session=True))

        def owned():
            out = subprocess.run(["dbus-send", "--bus=" + self.system_bus, "--print-reply",
                                  "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.login1"],
                                 env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
            return b"boolean true" in out
        wait_for(owned, what="the mock logind")

    def _start_pulse(self):
        self._spawn(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
                     "--use-pid-file=no", "-L", "module-null-sink sink_name=test",
                     "-L", "module-native-protocol-unix socket=%s auth-anonymous=1" % self.path("native")],
                    "pulse.log")
        wait_for(lambda: os.path.exists(self.path("native")), what="the sound server")

    def _start_speechd(self):
        say = self.path("say")
        with open(say, "w") as f:
            f.write(SAY.format(seconds=SECONDS_PER_TEXT, heard=self.heard_path))
        os.chmod(say, 0o755)
        with open(self.path("speechd", "modules", "heard.conf"), "w") as f:
            f.write(MODULE_CONF.format(say=say))
        with open(self.path("speechd", "speechd.conf"), "w") as f:
            f.write(SPEECHD_CONF)
        self._spawn(["speech-dispatcher", "-s", "-t", "0", "-l", "3", "-c", "unix_socket",
                     "-S", self.path("speechd.sock"), "-C", self.path("speechd"), "-L", self.dir,
                     "-m", "/usr/lib/speech-dispatcher-modules"], "speechd.out")
        wait_for(lambda: os.path.exists(self.path("speechd.sock")), what="speech-dispatcher")

    def stop(self):
        if self.program is not None:
            self.stop_program()
        for p in reversed(self.processes):
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
        self.processes = []
        if os.environ.get("TAVISTO_KEEP_LISTENING") is None:
            shutil.rmtree(self.dir, ignore_errors=True)
        else:
            print("kept " + self.dir)

    # -- the program -----------------------------------------------------

    def write_settings(self, sections):
        """The settings file the program starts with: {section: {key: value}}.
        The reader is speech-dispatcher unless a section says otherwise."""
        merged = {"Reader": {"Reader": 3}}
        for section, keys in sections.items():
            merged.setdefault(section, {}).update(keys)
        with open(self.path("config", "tavisto", "Tavisto.ini"), "w", encoding="utf-8") as f:
            for section, keys in merged.items():
                f.write("[%s]\n" % section)
                for key, value in keys.items():
                    f.write("%s= %s\n" % (key, value))

    def start_program(self, args=(), program=None, env=None, wait_window=True):
        program = program or os.environ["TAVISTO_PROGRAM"]
        self.write_settings(self.settings)
        run_env = dict(self.env, QT_QPA_PLATFORM="xcb", TAVISTO_AUDIO="simulated", QT_ACCESSIBILITY="1")
        run_env.update(env or {})
        self.program = subprocess.Popen([program] + list(args), env=run_env, cwd=self.path("tapes"),
                                        stdout=open(self.path("program.log"), "wb"), stderr=subprocess.STDOUT,
                                        start_new_session=True)
        if wait_window:
            self.wait_window("Tavisto")
            self.focus("Tavisto")
        return self.program

    def focus(self, title):
        """Gives the keys to the window whose title contains title. Without a
        window manager a window has the keys only while the pointer is over
        it, and Qt does not count it as active then (no shortcuts, no menu
        keys); a closed dialog gives the focus back to nobody."""
        self.give_focus(self.xdotool("search", "--onlyvisible", "--name", title).split()[0])

    def stop_program(self):
        p, self.program = self.program, None
        if p.poll() is None:
            os.killpg(p.pid, signal.SIGTERM)
            try:
                p.wait(15)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, check=False).stdout.decode()

    def wait_window(self, title):
        """Waits for a visible window whose title contains title."""
        def shown():
            if self.program is not None and self.program.poll() is not None:
                raise RuntimeError("the program ended (%d); see %s" % (self.program.returncode,
                                                                       self.path("program.log")))
            return self.xdotool("search", "--onlyvisible", "--name", title).strip() != ""
        wait_for(shown, what="a window titled " + title)

    def keys(self, *keys):
        """Types keys (xdotool names: "Down", "ctrl+z", "Return") one by one,
        each after the program handled the one before."""
        for key in keys:
            self.refocus()
            self.xdotool("key", key)
            self.idle()

    def refocus(self):
        """As a window manager would: when the window that had the keys
        closed, the last window shown gets them."""
        shown = self.xdotool("search", "--onlyvisible", "--name", ".").split()  # titled: the program's
        if shown and self.xdotool("getwindowfocus").strip() not in shown:
            self.give_focus(shown[-1])

    def give_focus(self, window):
        self.xdotool("windowfocus", window)
        # The program takes the window's activation as an event of its own;
        # a key sent before it would find no active window.
        time.sleep(0.3)
        self.idle()

    def type_text(self, text):
        self.xdotool("type", "--delay", "30", text)
        self.idle()

    def idle(self):
        # xdotool returns once the X server has the key; a round trip to
        # the program's window lets it take the key before the next one.
        self.xdotool("search", "--onlyvisible", "--name", "")
        time.sleep(0.05)

    # -- what was heard --------------------------------------------------

    def heard(self):
        with open(self.heard_path, encoding="utf-8", errors="replace") as f:
            return [line.rstrip("\n") for line in f]

    def mark(self):
        """From now on: heard_since() and wait_heard() look at later texts only."""
        self.marked = len(self.heard())

    def heard_since(self):
        return self.heard()[self.marked:]

    def wait_heard(self, part, seconds=PATIENCE):
        """Waits until a text containing part is heard after the mark;
        returns everything heard since the mark."""
        try:
            wait_for(lambda: any(part in line for line in self.heard_since()), seconds,
                     "hearing " + repr(part))
        except TimeoutError:
            raise AssertionError("never heard %r; heard since the mark: %r" % (part, self.heard_since()))
        return self.heard_since()

    def quiet(self, seconds=1.5):
        """Waits until nothing new was heard for a while (and the speech that
        was under way had time to finish); returns what was heard since the mark."""
        last = [len(self.heard()), time.monotonic()]

        def still():
            n = len(self.heard())
            if n != last[0]:
                last[0], last[1] = n, time.monotonic()
            return time.monotonic() - last[1] >= seconds
        wait_for(still, what="quiet")
        return self.heard_since()


def run_scenarios(scenarios):
    """Runs each (name, function(stack)) on a stack of its own; prints each
    result; exits 0 when all passed, 1 when one failed, SKIP when a program
    is missing."""
    import sys
    import traceback
    failed = 0
    for name, scenario in scenarios:
        try:
            with ListeningStack(**getattr(scenario, "stack_options", {})) as stack:
                scenario(stack)
            print("PASSED " + name)
        except Missing as m:
            print("SKIPPED: %s is not installed" % m)
            sys.exit(SKIP)
        except Exception:
            failed += 1
            print("FAILED " + name)
            traceback.print_exc()
        sys.stdout.flush()
    sys.exit(1 if failed else 0)
