#!/usr/bin/env python3
"""`make run` on a machine with no desktop session: no display, no session bus, a fresh home.

usage: run_headless_test.py SOURCE_DIR BUILD_DIR

Starts what the run target starts (tools/run.sh) with an environment that holds nothing but
PATH and temporary HOME and XDG folders, and talks to it through the browser-mode protocol.
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import unittest
import urllib.request

SOURCE = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
BUILD = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ""
RUN = os.path.join(SOURCE, "tools", "run.sh")
READY = re.compile(r"^Varnel is running at (http://127\.0\.0\.1:(\d+)/)#token=([0-9a-f]{64})$")
FOLDER = "app.varnel.desktop-portable"
PASSPHRASE = "slow river 1987"
HINT = ("To keep your data in a passphrase-protected folder instead, set VARNEL_DATA_DIR to that folder "
        "and start again.")


def status(locked, needs_setup):
    return {"ok": {"mode": "portable", "locked": locked, "needsSetup": needs_setup, "remembered": False}}


class Started:
    """One start of a program; `address` and `token` are set once its ready line has come."""

    def __init__(self, command, env):
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.stderr = ""
        self.address = self.token = None
        self.drain = threading.Thread(target=self._read_stderr, daemon=True)
        self.drain.start()
        # The ready line, or the end of a program that could not start; a watchdog bounds the wait.
        watchdog = threading.Timer(20, self.process.kill)
        watchdog.start()
        self.ready_line = self.process.stdout.readline().rstrip("\n")
        watchdog.cancel()
        match = READY.match(self.ready_line)
        if match:
            self.address, self.token = match.group(1), match.group(3)
        else:
            self.process.wait(timeout=10)
            self.drain.join(timeout=10)

    def _read_stderr(self):
        for line in self.process.stderr:
            self.stderr += line

    def call(self, command, args=None):
        request = urllib.request.Request(self.address + "ipc/" + command, data=json.dumps(args or {}).encode(),
                                         headers={"Authorization": "Bearer " + self.token,
                                                  "Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=60) as answer:
            return json.loads(answer.read())

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        code = self.process.wait(timeout=20)
        self.drain.join(timeout=10)
        self.process.stdout.close()
        self.process.stderr.close()
        return code


class Headless(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="varnel-run-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        self.home = os.path.join(self.tmp, "home")
        self.data_home = os.path.join(self.tmp, "data")
        runtime = os.path.join(self.tmp, "run")  # empty: no user bus to be found in it
        for folder in (self.home, self.data_home, os.path.join(self.tmp, "config"), runtime):
            os.makedirs(folder, mode=0o700)
        # Nothing else of this process's environment: no display, no session bus.
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
                    "XDG_DATA_HOME": self.data_home, "XDG_CONFIG_HOME": os.path.join(self.tmp, "config"),
                    "XDG_RUNTIME_DIR": runtime}

    def start(self, env=None, build=BUILD, program=None):
        command = program or [RUN, build, "--port", "0", "--no-open"]
        started = Started(command, env or self.env)
        self.addCleanup(started.stop)
        return started

    def test_the_run_target_starts_through_the_script(self):
        # Not the settings of a make this test may be running under.
        env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
        recipe = subprocess.run(["make", "-n", "--no-print-directory", "-C", SOURCE, "run", "BUILD=" + BUILD],
                                env=env, capture_output=True, text=True, check=True).stdout.strip().splitlines()
        self.assertEqual(recipe[-1], "exec tools/run.sh " + BUILD)

    def test_first_start_asks_for_a_passphrase_and_the_second_opens_the_same_folder(self):
        folder = os.path.join(self.data_home, FOLDER)
        first = self.start()
        self.assertIsNotNone(first.address, first.ready_line + first.stderr)
        self.assertEqual(first.call("db_status"), status(locked=True, needs_setup=True))
        self.assertEqual(first.call("db_setup_portable", {"passphrase": PASSPHRASE, "remember": False}), {"ok": None})
        self.assertEqual(first.call("db_status"), status(locked=False, needs_setup=False))
        self.assertEqual(first.call("db_execute", {"sql": "INSERT INTO book (id, name, kind, created_at, updated_at) "
                                                          "VALUES ('book_x', 'Home', 'personal', 1, 1)", "params": []})["ok"]
                         ["rowsAffected"], 1)
        self.assertEqual(first.stop(), 0)
        self.assertIn("Varnel keeps its data in " + folder, first.stderr)
        self.assertIn("set VARNEL_DATA_DIR to choose another folder", first.stderr)
        self.assertTrue(os.path.isfile(os.path.join(folder, "varnel.db")))
        self.assertTrue(os.path.isfile(os.path.join(folder, "varnel.portable.json")))

        second = self.start()
        self.assertIsNotNone(second.address, second.ready_line + second.stderr)
        self.assertEqual(second.call("db_status"), status(locked=True, needs_setup=False))
        self.assertEqual(second.call("db_unlock", {"passphrase": PASSPHRASE, "remember": False}), {"ok": None})
        self.assertEqual(second.call("db_select", {"sql": "SELECT name FROM book WHERE id = 'book_x'",
                                                   "params": []}), {"ok": [{"name": "Home"}]})
        self.assertEqual(os.listdir(self.data_home), [FOLDER])

    def test_the_default_folder_follows_the_data_home_rules(self):
        in_home = os.path.join(self.home, ".local", "share", FOLDER)
        for name, change, folder in [
            ("XDG_DATA_HOME set", {}, os.path.join(self.data_home, FOLDER)),
            ("XDG_DATA_HOME unset", {"XDG_DATA_HOME": None}, in_home),
            ("XDG_DATA_HOME relative", {"XDG_DATA_HOME": "relative/data"}, in_home),
            ("VARNEL_DATA_DIR blank", {"VARNEL_DATA_DIR": "  "}, os.path.join(self.data_home, FOLDER)),
        ]:
            with self.subTest(name):
                env = {k: v for k, v in {**self.env, **change}.items() if v is not None}
                started = self.start(env)
                self.assertIsNotNone(started.address, started.ready_line + started.stderr)
                self.assertEqual(started.call("db_status"), status(locked=True, needs_setup=True))
                self.assertEqual(started.stop(), 0)
                self.assertTrue(os.path.isdir(folder), folder)
                shutil.rmtree(folder)

    def test_a_folder_the_user_chose_is_left_alone(self):
        chosen = os.path.join(self.tmp, "chosen")
        started = self.start({**self.env, "VARNEL_DATA_DIR": chosen})
        self.assertIsNotNone(started.address, started.ready_line + started.stderr)
        self.assertEqual(started.call("db_status"), status(locked=True, needs_setup=True))
        self.assertEqual(started.stop(), 0)
        self.assertNotIn(FOLDER, started.stderr)
        self.assertTrue(os.path.isdir(chosen))
        self.assertEqual(os.listdir(self.data_home), [])

        # The marker beside the program chooses its own folder too.
        build = os.path.join(self.tmp, "build")
        os.makedirs(build)
        shutil.copy2(os.path.join(BUILD, "varnel-web"), build)
        open(os.path.join(build, "Varnel-Portable.txt"), "w").close()
        started = self.start(build=build)
        self.assertIsNotNone(started.address, started.ready_line + started.stderr)
        self.assertEqual(started.call("db_status"), status(locked=True, needs_setup=True))
        self.assertEqual(started.stop(), 0)
        self.assertTrue(os.path.isdir(os.path.join(build, "data")))
        self.assertEqual(os.listdir(self.data_home), [])

    def test_started_directly_it_stays_installed_and_says_how_to_go_portable(self):
        started = self.start(program=[os.path.join(BUILD, "varnel-web"), "--port", "0", "--no-open"])
        self.assertIsNone(started.address, started.ready_line)
        self.assertNotEqual(started.process.returncode, 0)
        lines = started.stderr.splitlines()
        self.assertEqual(len(lines), 2, started.stderr)
        self.assertRegex(lines[0], r"^database init failed: secret store unavailable: .+")
        self.assertEqual(lines[1], HINT)
        self.assertFalse(os.path.exists(os.path.join(self.data_home, "app.varnel.desktop", "varnel.db")))
        self.assertFalse(os.path.exists(os.path.join(self.data_home, FOLDER)))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
