#!/usr/bin/env python3
"""varnel-web.exe under wine, answering a client outside wine over loopback.

usage: web_round_trip.py VARNEL_WEB_EXE

Runs beside a booted private wine prefix (tools/windows/with-wine.sh sets WINEPREFIX). The client
is this Linux process: it reads the ready line, talks the browser-mode protocol with the token,
sets up and unlocks a portable folder whose name has a non-ASCII letter and a space, and starts
the installed mode twice, whose key lives in the prefix's credential store.
"""

import glob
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
import urllib.error
import urllib.request

PROGRAM = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
READY = re.compile(r"^Varnel is running at (http://127\.0\.0\.1:(\d+)/)#token=([0-9a-f]{64})$")
PASSPHRASE = "slow river 1987"
BOOK = "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_x', 'Home', 'personal', 1, 1)"
SELECT = {"sql": "SELECT name FROM book WHERE id = 'book_x'", "params": []}
# A slow first start of wine (a cold prefix) must not count as a hung program.
START_SECONDS = 90


def windows_path(path):
    """The Linux path as the program under wine names it: drive Z: is the Linux root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Started:
    """One start of the program under wine; `address` and `token` are set once its ready line came."""

    def __init__(self, env):
        self.process = subprocess.Popen(["wine", PROGRAM, "--port", "0", "--no-open"], env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, encoding="utf-8")
        self.stderr = ""
        self.address = self.token = None
        self.drain = threading.Thread(target=self._read_stderr, daemon=True)
        self.drain.start()
        watchdog = threading.Timer(START_SECONDS, self.process.kill)
        watchdog.start()
        self.ready_line = self.process.stdout.readline().rstrip("\r\n")
        watchdog.cancel()
        match = READY.match(self.ready_line)
        if match:
            self.address, self.token = match.group(1), match.group(3)

    def _read_stderr(self):
        for line in self.process.stderr:
            self.stderr += line

    def post(self, path, body, token=True):
        headers = {"Content-Type": "application/json"}
        if token:
            headers["Authorization"] = "Bearer " + self.token
        request = urllib.request.Request(self.address + path, data=json.dumps(body).encode(), headers=headers)
        try:
            with urllib.request.urlopen(request, timeout=60) as answer:
                return answer.status, json.loads(answer.read())
        except urllib.error.HTTPError as error:
            return error.code, None

    def call(self, command, args=None):
        status, answer = self.post("ipc/" + command, args or {})
        if status != 200:
            raise AssertionError(f"{command}: HTTP {status}")
        return answer

    def stop(self):
        """Ends the program as a terminal's Ctrl+C would; returns its exit code."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.process.kill()
        code = self.process.wait(timeout=30)
        self.drain.join(timeout=10)
        self.process.stdout.close()
        self.process.stderr.close()
        return code


class WebRoundTrip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Installed mode writes into the prefix: never into a developer's own.
        prefix = os.environ.get("WINEPREFIX", "")
        if not os.path.isdir(prefix) or "varnel-wine." not in os.path.basename(prefix):
            raise RuntimeError("run it through tools/windows/with-wine.sh (make test-windows): "
                               "it writes into the wine prefix")
        cls.prefix = prefix

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="varnel-wine-trip-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        self.env = {k: v for k, v in os.environ.items() if k != "VARNEL_DATA_DIR"}

    def start(self, env):
        started = Started(env)
        self.addCleanup(started.stop)
        self.assertIsNotNone(started.address, "no ready line: " + started.ready_line + started.stderr)
        return started

    def test_portable_folder_with_non_ascii_name_set_up_then_unlocked_on_the_next_start(self):
        folder = os.path.join(self.tmp, "Daten ü 2026")
        env = {**self.env, "VARNEL_DATA_DIR": windows_path(folder)}

        first = self.start(env)
        with urllib.request.urlopen(first.address + "settings/books", timeout=60) as page:
            self.assertEqual(page.status, 200)
            self.assertIn('<div id="root">', page.read().decode())
            self.assertIn("default-src 'self'", page.headers["Content-Security-Policy"])
        self.assertEqual(first.post("ipc/db_status", {}, token=False), (401, None))
        self.assertEqual(first.call("db_status"),
                         {"ok": {"mode": "portable", "locked": True, "needsSetup": True, "remembered": False}})
        self.assertEqual(first.call("db_setup_portable", {"passphrase": PASSPHRASE, "remember": False}), {"ok": None})
        self.assertEqual(first.call("db_execute", {"sql": BOOK, "params": []})["ok"]["rowsAffected"], 1)
        self.assertEqual(first.call("no_such_command"), {"error": "Command no_such_command not found"})
        first.stop()
        self.assertTrue(os.path.isfile(os.path.join(folder, "varnel.db")), os.listdir(self.tmp))
        self.assertTrue(os.path.isfile(os.path.join(folder, "varnel.portable.json")))

        second = self.start(env)
        self.assertEqual(second.call("db_status"),
                         {"ok": {"mode": "portable", "locked": True, "needsSetup": False, "remembered": False}})
        self.assertEqual(second.call("db_unlock", {"passphrase": "not it at all", "remember": False}).keys(),
                         {"error"})
        self.assertEqual(second.call("db_unlock", {"passphrase": PASSPHRASE, "remember": False}), {"ok": None})
        self.assertEqual(second.call("db_select", SELECT), {"ok": [{"name": "Home"}]})

    def test_installed_mode_keeps_its_key_in_the_credential_store_across_starts(self):
        first = self.start(self.env)
        status = first.call("db_status")
        self.assertEqual(status["ok"]["mode"], "installed", status)
        self.assertFalse(status["ok"]["locked"], status)
        self.assertEqual(first.call("db_execute", {"sql": BOOK, "params": []})["ok"]["rowsAffected"], 1)
        first.stop()
        databases = glob.glob(os.path.join(self.prefix, "drive_c", "users", "*", "AppData", "Roaming",
                                           "app.varnel.desktop", "varnel.db"))
        self.assertEqual(len(databases), 1, first.stderr)

        second = self.start(self.env)
        self.assertFalse(second.call("db_status")["ok"]["locked"])
        self.assertEqual(second.call("db_select", SELECT), {"ok": [{"name": "Home"}]})


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
