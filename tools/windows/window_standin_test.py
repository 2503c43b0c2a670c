#!/usr/bin/env python3
"""varnel.exe's window under wine, against the tests' stand-in WebView2 runtime.

usage: window_standin_test.py VARNEL_EXE STANDIN_DLL UI_DIST ASSETS_H [TEST_NAME...]

No WebView2 runtime exists on these machines. The stand-in (tools/windows/standin_webview2) is
laid out as an installed runtime and registered in the prefix the way the runtime's installer
does; varnel.exe finds it by its own lookup, and the stand-in records every call the window makes
and plays a fixed scenario (page requests, web messages, foreign navigations, a new window, a
permission request) before it closes the window. These tests check that record. Without the
registry value the program finds no runtime: it says so and offers browser mode.

Runs beside a booted private wine prefix (tools/windows/with-wine.sh, which sets wine's null
graphics driver so the window can be created without a display). Both tests change the same
registry value, so ctest runs them under one resource lock.
"""

import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

PROGRAM, STANDIN, UI_DIST, ASSETS_H = (os.path.abspath(a) for a in (sys.argv[1:5] if len(sys.argv) > 4 else [""] * 4))
ORIGIN = "https://app.varnel.example/"
RUNTIME_VERSION = "130.0.2903.40"
CLIENT_STATE = r"HKCU\Software\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
READY = re.compile(r"^Varnel is running at (http://127\.0\.0\.1:(\d+)/)#token=([0-9a-f]{64})$")
# A cold prefix and a busy machine make the first start slow; the stand-in itself closes the
# window at the latest 15 s after the page was asked for.
RUN_SECONDS = 150
# The first statement of every injected script keeps it out of frames: WebView2 runs these
# scripts in every frame of the page.
TOP_FRAME_GUARD = re.compile(
    r"""^(?:\s|//[^\n]*\n|/\*.*?\*/)*                     # comments
        (?:["']use\ strict["'];?\s*)?
        (?:\(\s*(?:function\s*\(\s*\)|\(\s*\)\s*=>)\s*\{\s*(?:["']use\ strict["'];?\s*)?)?   # an IIFE
        if\s*\(\s*(?:(?:window\.self|window|self|globalThis)\s*[!=]==?\s*(?:window\.top|top)
                   |(?:window\.top|top)\s*[!=]==?\s*(?:window\.self|window|self|globalThis))\s*\)""",
    re.S | re.X)


def windows_path(path):
    """The Linux path as the program under wine names it: drive Z: is the Linux root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def security_headers():
    """kSecurityHeaders of host/assets.h: the headers every page file is served with."""
    with open(ASSETS_H, encoding="utf-8") as f:
        text = f.read()
    block = text[text.index("kSecurityHeaders"):]
    block = block[:block.index("}};")]
    headers = {}
    for name, literals in re.findall(r'\{\s*"([^"]+)",\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\}', block):
        headers[name] = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', literals))
    if len(headers) < 3:
        raise RuntimeError("kSecurityHeaders not found in " + ASSETS_H)
    return headers


def wine_reg(*args):
    return subprocess.run(["wine", "reg", *args, "/reg:32"], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=120)


def remove_runtime_value():
    wine_reg("delete", CLIENT_STATE, "/v", "EBWebView", "/f")


def run(env, timeout=RUN_SECONDS):
    """Runs the program to its end; returns (exit code, stdout, stderr)."""
    try:
        done = subprocess.run(["wine", PROGRAM], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, encoding="utf-8", errors="replace", timeout=timeout)
    except subprocess.TimeoutExpired as expired:
        raise AssertionError(f"varnel.exe did not end within {timeout} s: {expired.stderr!r}") from None
    return done.returncode, done.stdout, done.stderr


def read_lines(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\r\n") for line in f if line.strip()]


def files_under(folder):
    return [os.path.join(d, f) for d, _, files in os.walk(folder) for f in files]


class WineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        prefix = os.environ.get("WINEPREFIX", "")
        if not os.path.isdir(prefix) or "varnel-wine." not in os.path.basename(prefix):
            raise RuntimeError("run it through tools/windows/with-wine.sh (make test-windows): "
                               "it writes into the wine prefix's registry")

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="varnel-wine-window-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        self.data = os.path.join(self.tmp, "data")
        self.url_log = os.path.join(self.tmp, "opened-urls")
        self.dialog_log = os.path.join(self.tmp, "dialogs")
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("VARNEL_")}
        self.env.update(VARNEL_DATA_DIR=windows_path(self.data), VARNEL_TEST_URL_LOG=windows_path(self.url_log),
                        VARNEL_TEST_DIALOG_LOG=windows_path(self.dialog_log))


class WindowAgainstStandinRuntime(WineTest):
    """One run of the window through the stand-in's whole scenario; each test checks a part of it."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.tmp = tempfile.mkdtemp(prefix="varnel-wine-window-")
        cls.data = os.path.join(cls.tmp, "data")
        cls.url_log = os.path.join(cls.tmp, "opened-urls")
        cls.dialog_log = os.path.join(cls.tmp, "dialogs")
        cls.standin_log = os.path.join(cls.tmp, "standin.jsonl")
        with open(os.path.join(UI_DIST, "index.html"), "rb") as f:
            cls.index_html = f.read()
        cls.asset = re.search(rb'src="(/assets/[^"]+\.js)"', cls.index_html).group(1).decode()
        with open(os.path.join(UI_DIST, cls.asset.lstrip("/")), "rb") as f:
            cls.asset_bytes = f.read()

        runtime = os.path.join(cls.tmp, "EdgeWebView", "Application", RUNTIME_VERSION)
        os.makedirs(os.path.join(runtime, "EBWebView", "x64"))
        shutil.copy(STANDIN, os.path.join(runtime, "EBWebView", "x64", "EmbeddedBrowserWebView.dll"))
        added = wine_reg("add", CLIENT_STATE, "/v", "EBWebView", "/t", "REG_SZ", "/d", windows_path(runtime), "/f")
        if added.returncode != 0:
            raise RuntimeError("wine reg add failed: " + added.stderr)
        try:
            env = {k: v for k, v in os.environ.items() if not k.startswith("VARNEL_")}
            env.update(VARNEL_DATA_DIR=windows_path(cls.data), VARNEL_TEST_URL_LOG=windows_path(cls.url_log),
                       VARNEL_TEST_DIALOG_LOG=windows_path(cls.dialog_log),
                       VARNEL_STANDIN_LOG=windows_path(cls.standin_log), VARNEL_STANDIN_ASSET=cls.asset)
            cls.code, cls.stdout, cls.stderr = run(env)
        finally:
            remove_runtime_value()
        cls.lines = read_lines(cls.standin_log)
        cls.records = [json.loads(line) for line in cls.lines]
        cls.opened = read_lines(cls.url_log)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        pass

    # What the record holds, found by call and fields.
    def find(self, call, **fields):
        return [r for r in self.records if r["call"] == call and all(r.get(k) == v for k, v in fields.items())]

    def one(self, call, **fields):
        found = self.find(call, **fields)
        self.assertEqual(len(found), 1, f"{call} {fields}: {found}\n{self.context()}")
        return found[0]

    def index(self, record):
        return self.records.index(record)

    def context(self):
        return ("exit code %s; stderr: %s\nthe stand-in's record:\n%s" %
                (self.code, self.stderr[-3000:], "\n".join(line[:400] for line in self.lines)))

    def response(self, uri):
        decision = self.one("decision", event="WebResourceRequested", uri=uri)
        answer = decision["response"]
        self.assertIsNotNone(answer, f"{uri} was not answered\n{self.context()}")
        headers = {}
        for line in answer["headers"]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        return answer["status"], headers, base64.b64decode(answer["body"] or "")

    def answers(self):
        """The program's answers to the page, by id."""
        found = {}
        for r in self.find("PostWebMessageAsJson"):
            try:
                message = json.loads(r["message"])
            except ValueError:
                self.fail("an answer that is not JSON: " + r["message"])
            found.setdefault(message.get("id"), []).append(message)
        return found

    def test_the_program_ran_the_whole_scenario_and_ended_cleanly(self):
        self.assertTrue(self.records, "the stand-in was never loaded\n" + self.context())
        self.assertEqual(self.code, 0, self.context())
        end = self.one("scenario_end")
        self.assertTrue(end["answered"], self.context())
        self.assertTrue(self.find("Controller.Close"), "the controller was never closed\n" + self.context())
        for wrong in ("wrong_thread", "overreleased", "not_filtered", "deferral_dropped", "handler_failed",
                      "AddHostObjectToScript", "OpenDevToolsWindow"):
            self.assertEqual(self.find(wrong), [], self.context())
        for r in self.find("not_implemented"):
            print(f"note: the program called an unimplemented slot: {r}", file=sys.stderr)

    def test_environment_in_the_portable_folder_on_the_window_thread(self):
        created = self.one("CreateWebViewEnvironmentWithOptionsInternal")
        self.assertEqual(created["checkRunningInstance"], True)
        self.assertEqual(created["runtimeType"], 0)
        self.assertEqual(created["apartment"], "STA")
        self.assertEqual((created["userDataFolder"] or "").rstrip("\\").lower(),
                         windows_path(os.path.join(self.data, "webview")).lower())
        self.assertTrue(os.path.isdir(os.path.join(self.data, "webview")))
        controller = self.one("CreateCoreWebView2Controller")
        self.assertTrue(controller["isWindow"] and controller["windowThreadIsCaller"], controller)

    def test_settings_keep_the_browser_features_off(self):
        final = self.find("settings_final")
        self.assertTrue(final, self.context())
        values = final[-1]["values"]
        for name in ("AreDevToolsEnabled", "IsStatusBarEnabled", "AreHostObjectsAllowed",
                     "AreBrowserAcceleratorKeysEnabled", "IsGeneralAutofillEnabled", "IsPasswordAutosaveEnabled",
                     "AreDefaultScriptDialogsEnabled"):
            self.assertIs(values[name], False, name)
        self.assertIs(values["IsWebMessageEnabled"], True)
        # The default menu is off, or kept and trimmed to text editing by a ContextMenuRequested handler.
        if values["AreDefaultContextMenusEnabled"]:
            menu = self.one("decision", event="ContextMenuRequested")
            kept = set(menu["items"]) - {"selectAll"}
            self.assertTrue(menu["handled"] or kept == {"cut", "copy", "paste"}, menu)

    def test_scripts_and_filter_are_in_place_before_navigate_and_keep_out_of_frames(self):
        navigate = self.one("Navigate")
        self.assertEqual(navigate["uri"], ORIGIN)
        scripts = self.find("AddScriptToExecuteOnDocumentCreated")
        self.assertGreaterEqual(len(scripts), 1, self.context())
        for script in scripts:
            self.assertLess(self.index(script), self.index(navigate))
            self.assertRegex(script["script"], TOP_FRAME_GUARD, script["script"][:300])
        page_filter = self.one("AddWebResourceRequestedFilter", uri=ORIGIN + "*")
        self.assertEqual(page_filter["context"], 0)
        self.assertLess(self.index(page_filter), self.index(navigate))
        for event in ("WebResourceRequested", "NavigationStarting", "FrameNavigationStarting", "NewWindowRequested",
                      "WebMessageReceived", "PermissionRequested"):
            registered = self.find("add_event", event=event)
            self.assertTrue(registered, event)
            self.assertLess(self.index(registered[0]), self.index(navigate), event)

    def test_page_files_served_from_the_program_with_the_security_headers(self):
        self.assertEqual(self.one("decision", event="NavigationStarting", uri=ORIGIN)["cancel"], False)
        expected = security_headers()
        for uri, body, kind in ((ORIGIN, self.index_html, "text/html"),
                                (ORIGIN + "reports/by-month", self.index_html, "text/html"),
                                (ORIGIN + self.asset.lstrip("/"), self.asset_bytes, "javascript")):
            with self.subTest(uri=uri):
                status, headers, served = self.response(uri)
                self.assertEqual(status, 200)
                self.assertIn(kind, headers.get("content-type", ""))
                for name, value in expected.items():
                    self.assertEqual(headers.get(name.lower()), value, name)
                self.assertEqual(served, body)

    def test_commands_answered_only_for_the_programs_own_origin(self):
        answers = self.answers()
        status = answers.get(101)
        self.assertIsNotNone(status, self.context())
        self.assertEqual(len(status), 1)
        self.assertEqual(set(status[0]), {"id", "ok"}, status)
        self.assertEqual(status[0]["ok"]["mode"], "portable")
        self.assertEqual(answers.get(102), [{"id": 102, "error": "Command no_such_command not found"}])
        # Foreign sources, one of them a look-alike of the program's host: dropped, never answered.
        self.assertNotIn(103, answers)
        self.assertNotIn(104, answers)
        # The cut-off message: dropped or answered with an error, and the ones after it still answered.
        for answer in answers.get(100, []):
            self.assertIn("error", answer)

    def test_foreign_addresses_stay_out_of_the_window(self):
        help_link = self.one("decision", event="NavigationStarting", uri="https://example.com/help")
        self.assertTrue(help_link["cancel"])
        frame = self.one("decision", event="FrameNavigationStarting", uri="https://evil.example/frame")
        self.assertTrue(frame["cancel"])
        new_window = self.one("decision", event="NewWindowRequested", uri="https://example.org/x")
        self.assertTrue(new_window["handled"])
        # The user's links go to the default browser; the page's own frame navigation does not.
        self.assertEqual(sorted(self.opened), ["https://example.com/help", "https://example.org/x"])
        self.assertEqual(self.one("decision", event="PermissionRequested")["state"], "deny")


class NoRuntime(WineTest):
    """Without the registry value the program finds no runtime: a message, and browser mode if asked."""

    def setUp(self):
        super().setUp()
        remove_runtime_value()

    def no_runtime_boxes(self):
        boxes = [json.loads(line) for line in read_lines(self.dialog_log)]
        found = [b for b in boxes if b.get("box") == "no_runtime"]
        self.assertEqual(len(found), 1, boxes)
        self.assertIn("WebView2 Runtime", found[0].get("message", ""))
        return found

    def test_declined_it_ends_with_an_error_and_writes_nothing(self):
        code, stdout, stderr = run({**self.env, "VARNEL_TEST_CONFIRM_ANSWER": "no"})
        self.assertNotEqual(code, 0, stdout + stderr)
        self.no_runtime_boxes()
        self.assertEqual(files_under(self.data), [])

    def test_accepted_it_starts_browser_mode(self):
        process = subprocess.Popen(["wine", PROGRAM], env={**self.env, "VARNEL_TEST_CONFIRM_ANSWER": "yes"},
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   text=True, encoding="utf-8", errors="replace")
        stderr = []
        drain = threading.Thread(target=lambda: stderr.extend(process.stderr), daemon=True)
        drain.start()
        watchdog = threading.Timer(RUN_SECONDS, process.kill)
        watchdog.start()
        line = process.stdout.readline().rstrip("\r\n")
        watchdog.cancel()
        try:
            self.assertRegex(line, READY, "".join(stderr))
            self.no_runtime_boxes()
        finally:
            # A window program has no console for a Ctrl+C to reach: it is ended from outside.
            process.kill()
            process.wait(timeout=30)
            process.stdout.close()
            drain.join(timeout=10)
            process.stderr.close()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[5:], verbosity=2)
