#!/usr/bin/env python3
"""The debug client in a real X window (Xvfb) against the sample world, pressed from outside.

Signs in with keys and pointer, presses the dock's map and "more" buttons with pointer events and photographs the
window after each. Fails on a blank or unchanged window, a crash or a warning of the client's
own; skips (exit 77) where no X server can be started.
"""
import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77
WIDTH, HEIGHT = 1080, 1920


def fail(message):
    print("window smoke: " + message, file=sys.stderr)
    sys.exit(1)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_x(work):
    # The client opens at 88 % of the screen's height, 9:16: a screen this tall gives 1080x1920.
    screen = "%dx%dx24" % (WIDTH + 200, int(HEIGHT / 0.88) + 2)
    read, write = os.pipe()
    x = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", screen, "-nolisten", "tcp"],
                         pass_fds=[write], stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "xvfb.log"), "w"))
    os.close(write)
    number = b""
    deadline = time.time() + 20
    while time.time() < deadline and not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    if not number.strip():
        x.kill()
        return None, None
    return x, ":" + number.decode().strip()


def places(path):
    found = {}
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                parts = line.split()
                if len(parts) == 5:
                    found[parts[0]] = tuple(int(v) for v in parts[1:])
    except OSError:
        pass
    return found


def wait_for(test, seconds, client, what):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if client.poll() is not None:
            fail("the client ended (code %d) while waiting for %s" % (client.returncode, what))
        value = test()
        if value:
            return value
        time.sleep(0.25)
    fail("timed out waiting for " + what)


def photo(env, path):
    subprocess.run(["import", "-window", "root", "-crop", "%dx%d+0+0" % (WIDTH, HEIGHT), path],
                   env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def spread(path):
    # How much the picture varies: a blank window is one colour.
    out = subprocess.run(["convert", path, "-colorspace", "Gray", "-format", "%[fx:standard_deviation]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return float(out.strip() or 0)


def differs(a, b):
    out = subprocess.run(["compare", "-metric", "AE", "-fuzz", "2%", a, b, "null:"],
                         capture_output=True, text=True)
    try:
        return int(float(out.stderr.split()[0]))
    except (IndexError, ValueError):
        fail("cannot compare %s and %s: %s" % (a, b, out.stderr.strip()))


def settled(env, path, client, what):
    # Photographs until two pictures a second apart agree, the view having arrived and painted,
    # or for a few seconds where clouds and marches keep moving.
    last = path + ".last.png"
    photo(env, last)
    deadline = time.time() + 6
    while time.time() < deadline:
        time.sleep(1)
        if client.poll() is not None:
            fail("the client ended (code %d) on %s" % (client.returncode, what))
        photo(env, path)
        if differs(last, path) < WIDTH * HEIGHT // 200:
            break
        shutil.copyfile(path, last)
    os.remove(last)


def press(env, where, name, text=None):
    x, y, w, h = where[name]
    # A text field's editor fills its lower part, under the field's label.
    at_y = y + h * 3 // 4 if text is not None else y + h // 2
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(at_y), "click", "1"], env=env, check=True)
    if text is not None:
        time.sleep(0.3)
        subprocess.run(["xdotool", "type", "--delay", "30", text], env=env, check=True)


def main():
    args = argparse.ArgumentParser()
    args.add_argument("--client", required=True)
    args.add_argument("--server", required=True)
    args.add_argument("--assets", required=True)
    args.add_argument("--out", required=True)
    args.add_argument("--docs", help="also open the store (key 8) and write small pictures here")
    opts = args.parse_args()
    for tool in ("Xvfb", "xdotool", "import", "compare", "convert"):
        if not shutil.which(tool):
            print("window smoke skipped: %s is not installed (scripts/setup.sh installs it)" % tool)
            return SKIP
    os.makedirs(opts.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="kv-window-")
    x, display = start_x(work)
    if not x:
        print("window smoke skipped: no X server could be started (see %s/xvfb.log)" % work)
        return SKIP
    server = client = None
    try:
        port = free_port()
        assets = os.path.join(work, "assets")
        shutil.copytree(opts.assets, assets, symlinks=True)
        settings = os.path.join(assets, "Kavrolin", "client-settings.json")
        with open(settings, encoding="utf-8") as f:
            text = f.read()
        with open(settings, "w", encoding="utf-8") as f:
            f.write(text.replace("http://127.0.0.1:8765/", "http://127.0.0.1:%d/" % port))
        server = subprocess.Popen([opts.server, "--port", str(port)], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        deadline = time.time() + 20
        while time.time() < deadline:
            with socket.socket() as s:
                if s.connect_ex(("127.0.0.1", port)) == 0:
                    break
            time.sleep(0.1)
        else:
            fail("the sample world did not start")

        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", KV_ASSETS_DIR=assets,
                   QT_MESSAGE_PATTERN="%{type} %{category}: %{message}",
                   XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_CACHE_HOME=os.path.join(work, "cache"), XDG_RUNTIME_DIR=work)
        where_file = os.path.join(work, "places.txt")
        log_path = os.path.join(opts.out, "client.log")
        log = open(log_path, "w")
        client = subprocess.Popen([opts.client, "-places=" + where_file], env=env,
                                  stdout=log, stderr=subprocess.STDOUT)

        where = wait_for(lambda: "submit" in places(where_file) and places(where_file), 90, client,
                         "the login view")
        previous = os.path.join(opts.out, "window-login.png")
        settled(env, previous, client, "login view")
        if spread(previous) < 0.02:
            fail("the window is blank on the login view (%s)" % previous)
        press(env, where, "name", "demo")
        press(env, where, "password", "demo1234")
        steps = [("village", "submit", "nav-map"), ("map", "nav-map", "nav-more"), ("more", "nav-more", None)]
        for shot, pressed, next_button in steps:
            press(env, where, pressed)
            if next_button:
                where = wait_for(lambda: next_button in places(where_file) and places(where_file), 90, client,
                                 "the button " + next_button)
            path = os.path.join(opts.out, "window-%s.png" % shot)
            settled(env, path, client, shot)
            if spread(path) < 0.02:
                fail("the window is blank on the %s (%s)" % (shot, path))
            if differs(previous, path) < WIDTH * HEIGHT // 50:
                fail("the window did not change after pressing %s (%s)" % (pressed, path))
            print("window smoke: %s photographed in %s" % (shot, path))
            previous = path

        if opts.docs:
            subprocess.run(["xdotool", "key", "8"], env=env, check=True)
            path = os.path.join(opts.out, "window-store.png")
            time.sleep(1)
            settled(env, path, client, "store")
            if differs(previous, path) < WIDTH * HEIGHT // 50:
                fail("the store did not open on the key 8 (%s)" % path)
            os.makedirs(opts.docs, exist_ok=True)
            for shot in ("login", "village", "map", "store"):
                subprocess.run(["convert", os.path.join(opts.out, "window-%s.png" % shot), "-resize", "360x",
                                "-strip", "-colors", "256", os.path.join(opts.docs, shot + ".png")], check=True)

        client.send_signal(signal.SIGTERM)
        try:
            client.wait(20)
        except subprocess.TimeoutExpired:
            client.kill()
            fail("the client did not quit on SIGTERM")
        client = None
        log.close()
        with open(log_path, encoding="utf-8", errors="replace") as f:
            own = [line for line in f if line.split(" ", 1)[0] in ("warning", "critical", "fatal")
                   and line.split(" ", 2)[1].startswith("kv.")]
        if own:
            fail("the client warned:\n" + "".join(own))
        return 0
    finally:
        for p in (client, server, x):
            if p and p.poll() is None:
                p.kill()
                p.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
