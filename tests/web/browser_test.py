#!/usr/bin/env python3
"""Plays the browser build in Debian's headless chromium, over the DevTools protocol.

It serves build-web/ as `scripts/web serve` does, opens the page in a fresh
profile and, with key presses only, goes from the title through the main menu
into a game until the battle, back to the title with Escape, then changes a
setting on the system settings screen and reloads the page to see it kept.
Screenshots of the title, the menu and the battle go to the output folder; the
title must show hundreds of colours and resemble the desktop build's title.

The protocol runs over a pipe (--remote-debugging-pipe), so nothing but the
standard library is needed.
"""
import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# DOM key, code and Windows key code of the keys the test presses.
KEYS = {
    'Z': ('z', 'KeyZ', 90),
    'X': ('x', 'KeyX', 88),
    'C': ('c', 'KeyC', 67),
    'UP': ('ArrowUp', 'ArrowUp', 38),
    'DOWN': ('ArrowDown', 'ArrowDown', 40),
    'RIGHT': ('ArrowRight', 'ArrowRight', 39),
    'ESCAPE': ('Escape', 'Escape', 27),
}

# Title screens and game phases as the state reports them.
SCREEN_TITLE, SCREEN_MAIN_MENU, SCREEN_SYSTEM_SETTINGS = 1, 2, 5


class Failure(Exception):
    pass


class DevTools:
    """One browser process and its protocol pipe: commands and their answers."""

    def __init__(self, command):
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()

        def wire():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.process = subprocess.Popen(command, pass_fds=(3, 4), preexec_fn=wire,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._next_id = 0
        self._answers = {}
        self._events = []
        self._cond = threading.Condition()
        self._closed = False
        threading.Thread(target=self._read, daemon=True).start()
        self.stderr_lines = []
        threading.Thread(target=self._read_stderr, daemon=True).start()

    def _read(self):
        pending = b''
        while True:
            chunk = os.read(self._from_browser, 65536)
            if not chunk:
                break
            pending += chunk
            while b'\0' in pending:
                raw, pending = pending.split(b'\0', 1)
                message = json.loads(raw)
                with self._cond:
                    if 'id' in message:
                        self._answers[message['id']] = message
                    else:
                        self._events.append(message)
                    self._cond.notify_all()
        with self._cond:
            self._closed = True
            self._cond.notify_all()

    def _read_stderr(self):
        for line in self.process.stderr:
            self.stderr_lines.append(line.decode(errors='replace').rstrip())

    def send(self, method, params=None, session=None, timeout=30):
        with self._cond:
            self._next_id += 1
            ident = self._next_id
        message = {'id': ident, 'method': method, 'params': params or {}}
        if session:
            message['sessionId'] = session
        os.write(self._to_browser, json.dumps(message).encode() + b'\0')
        deadline = time.monotonic() + timeout
        with self._cond:
            while ident not in self._answers:
                left = deadline - time.monotonic()
                if self._closed or left <= 0:
                    raise Failure(f'no answer to {method}' + (' (the browser has gone)' if self._closed else ''))
                self._cond.wait(left)
            answer = self._answers.pop(ident)
        if 'error' in answer:
            raise Failure(f'{method}: {answer["error"]}')
        return answer.get('result', {})

    def take_events(self):
        with self._cond:
            events, self._events = self._events, []
        return events

    def close(self):
        try:
            self.send('Browser.close', timeout=5)
        except Failure:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Page:
    def __init__(self, browser, session, log):
        self.browser = browser
        self.session = session
        self.log = log
        self.console = []

    def send(self, method, params=None, timeout=30):
        return self.browser.send(method, params, self.session, timeout)

    def pump_events(self):
        for e in self.browser.take_events():
            if e.get('method') == 'Runtime.consoleAPICalled':
                text = ' '.join(str(a.get('value', a.get('description', ''))) for a in e['params']['args'])
                self.console.append(text)
                self.log(f'  console: {text}')
            elif e.get('method') == 'Runtime.exceptionThrown':
                text = e['params']['exceptionDetails'].get('exception', {}).get('description', 'exception')
                self.console.append(text)
                self.log(f'  page exception: {text}')

    def evaluate(self, expression):
        # A question asked while the page reloads is asked again of the new page.
        for attempt in range(50):
            try:
                result = self.send('Runtime.evaluate',
                                   {'expression': expression, 'returnByValue': True, 'awaitPromise': True})
                break
            except Failure as e:
                if attempt == 49 or not any(m in str(e) for m in ('navigated or closed', 'context was destroyed',
                                                                  'Cannot find default execution context')):
                    raise
                time.sleep(0.1)
        self.pump_events()
        if 'exceptionDetails' in result:
            raise Failure(f'{expression}: {result["exceptionDetails"].get("text")}')
        return result['result'].get('value')

    def state(self):
        text = self.evaluate("typeof Module !== 'undefined' && Module.nimbrelStarted ? "
                             "Module.UTF8ToString(Module._nimbrel_web_state()) : '{}'")
        return json.loads(text or '{}')

    def wait_for(self, what, predicate, timeout):
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            last = self.state()
            if predicate(last):
                return last
            time.sleep(0.1)
        raise Failure(f'timed out waiting for {what}; last state: {json.dumps(last)[:400]}')

    def key(self, name, hold=0.12):
        key, code, vk = KEYS[name]
        base = {'key': key, 'code': code, 'windowsVirtualKeyCode': vk, 'nativeVirtualKeyCode': vk}
        down = dict(base, type='keyDown')
        if len(key) == 1:
            down['text'] = key
        self.send('Input.dispatchKeyEvent', down)
        time.sleep(hold)
        self.send('Input.dispatchKeyEvent', dict(base, type='keyUp'))
        time.sleep(0.05)

    def press_until(self, name, what, predicate, tries=10, wait=1.5):
        """Presses a key until the state shows its effect: a menu takes no input while it moves."""
        for _ in range(tries):
            self.key(name)
            deadline = time.monotonic() + wait
            while time.monotonic() < deadline:
                state = self.state()
                if predicate(state):
                    return state
                time.sleep(0.05)
        raise Failure(f'{name} pressed {tries} times, still not {what}; last state: {json.dumps(state)[:400]}')

    def move_cursor(self, target):
        for _ in range(20):
            cursor = self.state()['title']['cursor']
            if cursor == target:
                return
            self.press_until('DOWN' if cursor < target else 'UP', 'moving the cursor',
                             lambda s: s['title']['cursor'] != cursor)
        raise Failure(f'the cursor did not reach item {target}')

    def wait_until(self, what, expression, timeout):
        deadline = time.monotonic() + timeout
        while not self.evaluate(expression):
            if time.monotonic() > deadline:
                raise Failure(f'timed out waiting for {what}')
            time.sleep(0.1)

    def click(self, element_id):
        x, y = self.evaluate(f"(() => {{ const r = document.getElementById('{element_id}').getBoundingClientRect();"
                             " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        for kind in ('mousePressed', 'mouseReleased'):
            self.send('Input.dispatchMouseEvent', {'type': kind, 'x': x, 'y': y, 'button': 'left', 'clickCount': 1})

    def screenshot(self, path):
        rect = self.evaluate("(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
                             " return [r.x, r.y, r.width, r.height]; })()")
        clip = {'x': rect[0], 'y': rect[1], 'width': rect[2], 'height': rect[3], 'scale': 1}
        data = base64.b64decode(self.send('Page.captureScreenshot', {'format': 'png', 'clip': clip})['data'])
        with open(path, 'wb') as f:
            f.write(data)
        return decode_png(data)


def decode_png(data):
    """Width, height and RGB rows of an 8-bit RGB or RGBA, non-interlaced PNG."""
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise Failure('not a PNG')
    pos, idat, header = 8, b'', None
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], 'big')
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            header = body
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    width, height = int.from_bytes(header[0:4], 'big'), int.from_bytes(header[4:8], 'big')
    depth, colour, interlace = header[8], header[9], header[12]
    if depth != 8 or colour not in (2, 6) or interlace:
        raise Failure(f'unexpected PNG layout (depth {depth}, colour type {colour})')
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line) if channels == 3 else bytes(b for j, b in enumerate(line) if j % 4 != 3))
        previous = line
    return width, height, rows


def colour_count(picture):
    _, _, rows = picture
    return len({row[i:i + 3] for row in rows for i in range(0, len(row), 3)})


def mean_difference(a, b, cells=(32, 24)):
    """Mean absolute difference (0..255) of two pictures averaged over a coarse grid."""
    def grid(picture):
        width, height, rows = picture
        out = []
        for gy in range(cells[1]):
            band = rows[gy * height // cells[1]:(gy + 1) * height // cells[1]]
            for gx in range(cells[0]):
                x0, x1 = gx * width // cells[0], (gx + 1) * width // cells[0]
                n = len(band) * (x1 - x0)
                out.append([sum(sum(row[3 * x0 + c:3 * x1:3]) for row in band) / n for c in range(3)])
        return out
    ga, gb = grid(a), grid(b)
    return sum(abs(p - q) for ca, cb in zip(ga, gb) for p, q in zip(ca, cb)) / (3 * len(ga))


def native_title(build, out_dir, frame):
    """The desktop build's title at a frame, drawn by the headless tool in a scratch copy of its data."""
    tool = os.path.join(build, 'nimbrel-headless')
    if not os.path.exists(tool):
        return None
    scratch = tempfile.mkdtemp(prefix='nimbrel-web-ref-')
    try:
        shutil.copytree(os.path.join(build, 'DATA'), os.path.join(scratch, 'DATA'))
        path = os.path.join(out_dir, 'native-title.png')
        subprocess.run([tool, '--data', scratch, '--frames', str(frame + 1), '--shot', f'{frame}:{path}'],
                       check=True, stdout=subprocess.DEVNULL)
        with open(path, 'rb') as f:
            return decode_png(f.read())
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def start_server(site):
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, 'web', 'serve.py'), site, '--port', '0', '--quiet'],
                              stdout=subprocess.PIPE, text=True)
    line = server.stdout.readline()
    if 'http://' not in line:
        server.kill()
        raise Failure(f'the server did not start: {line!r}')
    return server, line.split()[-1]


# A game pad for the page: the browser's Gamepad API answers with this pad once
# the test plugs it in. Everything from there on (Emscripten's gamepad events,
# SDL's joystick and controller layers, the game's input) is the real thing.
FAKE_PAD = """
(() => {
  const released = () => ({pressed: false, touched: false, value: 0});
  const pad = {id: 'test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
               timestamp: 0, axes: [0, 0, 0, 0], buttons: Array.from({length: 17}, released)};
  let plugged = false;
  navigator.getGamepads = () => [plugged ? pad : null, null, null, null];
  window.testPad = {
    plug() {
      plugged = true;
      const e = new Event('gamepadconnected');
      e.gamepad = pad;
      window.dispatchEvent(e);
    },
    set(button, down) {
      pad.buttons[button] = {pressed: down, touched: down, value: down ? 1 : 0};
      pad.timestamp = performance.now();
    },
  };
})();
"""


def open_page(browser, url, log):
    target = browser.send('Target.createTarget', {'url': 'about:blank'})['targetId']
    session = browser.send('Target.attachToTarget', {'targetId': target, 'flatten': True})['sessionId']
    page = Page(browser, session, log)
    page.send('Page.enable')
    page.send('Runtime.enable')
    page.send('Page.addScriptToEvaluateOnNewDocument', {'source': FAKE_PAD})
    # 800x600 gives the page's picture exactly 640x480 CSS pixels.
    page.send('Emulation.setDeviceMetricsOverride', {'width': 800, 'height': 600, 'deviceScaleFactor': 1,
                                                     'mobile': False})
    page.send('Page.navigate', {'url': url})
    return page


def wait_started(page, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        shown = page.evaluate("(() => { const m = document.getElementById('message');"
                              " return m && !m.hidden ? document.getElementById('message-text').textContent : ''; })()")
        if shown:
            raise Failure(f'the page says: {shown}')
        if page.state().get('scene'):
            return
        time.sleep(0.2)
    raise Failure('the game did not start')


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--site', default=os.path.join(ROOT, 'build-web'))
    parser.add_argument('--native-build', default=os.path.join(ROOT, os.environ.get('NIMBREL_BUILD_DIR', 'build')))
    parser.add_argument('--out', default=os.path.join(ROOT, 'build-web', 'test'))
    parser.add_argument('--chromium', default='/usr/bin/chromium')
    parser.add_argument('--no-pictures', action='store_true', help='do not judge the screenshots')
    parser.add_argument('--timeout', type=float, default=120, help='seconds for loading and for each step')
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    started = time.monotonic()

    def log(text):
        print(f'[{time.monotonic() - started:6.1f}s] {text}', flush=True)

    server, url = start_server(args.site)
    profile = tempfile.mkdtemp(prefix='nimbrel-web-profile-')
    browser = DevTools([
        args.chromium, '--headless=new', '--remote-debugging-pipe', f'--user-data-dir={profile}',
        '--no-first-run', '--no-default-browser-check', '--disable-extensions', '--mute-audio',
        # WebGL 2 on the CPU: no GPU is needed.
        '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
        # Running as root (CI containers) needs this.
        *(['--no-sandbox'] if os.geteuid() == 0 else []),
    ])
    page = None
    try:
        version = browser.send('Browser.getVersion')
        log(f'browser: {version["product"]}')
        page = open_page(browser, url, log)
        wait_started(page, args.timeout)
        loaded = page.evaluate('Module.nimbrelLoaded || 0')
        log(f'the data arrived (the loading bar reached {100 * loaded:.0f}%) and the game started')
        if loaded != 1:
            raise Failure('the loading bar did not follow the download')
        audio = page.evaluate("Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'")
        log(f'audio before any key: {audio}')

        state = page.wait_for('the title', lambda s: s.get('title', {}).get('screen') == SCREEN_TITLE, args.timeout)
        # The game's pacer runs 60 frames a second whatever the display's rate: never more.
        first, t0 = state['frames'], time.monotonic()
        time.sleep(2.0)
        state = page.state()
        rate = (state['frames'] - first) / (time.monotonic() - t0)
        log(f'frame rate on the title: {rate:.1f} per second')
        if rate > 62:
            raise Failure(f'the game ran {rate:.1f} frames a second, faster than its 60')
        # The title's opening has settled by this frame; the desktop picture is taken at the same one.
        title_frame = 399
        state = page.wait_for(f'title frame {title_frame}', lambda s: s.get('sceneFrame', 0) >= title_frame,
                              args.timeout)
        title = page.screenshot(os.path.join(args.out, 'title.png'))
        colours = colour_count(title)
        log(f'title: {title[0]}x{title[1]}, {colours} colours (scene frame {state.get("sceneFrame")})')
        if args.no_pictures:
            log('the pictures are not judged (--no-pictures): this build draws nothing yet')
        elif colours < 200:
            raise Failure(f'the title shows only {colours} colours')
        reference = None if args.no_pictures else native_title(args.native_build, args.out, title_frame)
        if reference:
            difference = mean_difference(title, reference)
            log(f'title against the desktop build: mean difference {difference:.1f} of 255')
            # Measured: 2.4 for the same title; the main menu over it already gives 12.
            if difference > 6:
                raise Failure(f'the title differs from the desktop build by {difference:.1f}')

        def on_screen(screen):
            return lambda s: s.get('scene') == 'title' and s.get('title', {}).get('screen') == screen

        page.press_until('Z', 'on the main menu', on_screen(SCREEN_MAIN_MENU))
        audio = page.evaluate("Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'")
        log(f'audio after the first key: {audio}')
        if audio != 'running':
            raise Failure(f'the audio did not start with the first key press ({audio})')
        time.sleep(1.0)
        page.screenshot(os.path.join(args.out, 'menu.png'))
        log('main menu')

        # Decide on the first item starts a normal game; Demo skip skips its opening.
        page.move_cursor(0)
        page.press_until('Z', 'in a game', lambda s: s.get('scene') == 'game')
        log('the game started')
        page.press_until('C', 'past the opening', lambda s: s.get('game', {}).get('phase') != 'Opening', tries=30,
                         wait=0.5)
        state = page.wait_for('the battle', lambda s: s.get('game', {}).get('phase') == 'Battle', args.timeout)
        log(f'battle, day {state["game"]["day"] + 1}')
        time.sleep(1.5)
        battle = page.screenshot(os.path.join(args.out, 'battle.png'))
        log(f'battle: {colour_count(battle)} colours; '
            f'WebAssembly memory {page.evaluate("Module.HEAP8.buffer.byteLength") / 2**20:.0f} MiB')

        # The full-screen button: the picture fills a wider screen, 4:3 kept.
        page.send('Emulation.setDeviceMetricsOverride', {'width': 1000, 'height': 600, 'deviceScaleFactor': 1,
                                                         'mobile': False})
        page.click('fullscreen')
        page.wait_until('full screen', "document.fullscreenElement && document.fullscreenElement.id === 'stage'", 10)
        time.sleep(0.5)
        rect = page.evaluate("(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
                             " return [r.width, r.height, innerWidth, innerHeight]; })()")
        log(f'full screen: the picture is {rect[0]:.0f}x{rect[1]:.0f} on {rect[2]}x{rect[3]}')
        if abs(rect[0] * 3 - rect[1] * 4) > 4 or (abs(rect[0] - rect[2]) > 1 and abs(rect[1] - rect[3]) > 1):
            raise Failure('in full screen the picture does not fill the screen at 4:3')
        page.evaluate('document.exitFullscreen().then(() => true)')
        page.send('Emulation.setDeviceMetricsOverride', {'width': 800, 'height': 600, 'deviceScaleFactor': 1,
                                                         'mobile': False})

        # Escape leaves the game for the title, as in the window (once: on the title it quits).
        page.press_until('ESCAPE', 'on the title', lambda s: s.get('scene') == 'title', tries=1, wait=args.timeout)
        log('Escape: back on the title')

        # System settings: difficulty one step to the right, then Cancel saves.
        difficulty = page.state()['settings']['difficulty']
        page.press_until('Z', 'on the main menu', on_screen(SCREEN_MAIN_MENU))
        page.move_cursor(3)
        page.press_until('Z', 'on the system settings', on_screen(SCREEN_SYSTEM_SETTINGS))
        state = page.press_until('RIGHT', 'a new difficulty', lambda s: s['settings']['difficulty'] != difficulty)
        changed = state['settings']['difficulty']
        page.press_until('X', 'back on the main menu', on_screen(SCREEN_MAIN_MENU))
        deadline = time.monotonic() + 10
        while page.evaluate('Module.nimbrelSyncPending() || Module.nimbrelSyncsDone === 0'):
            if time.monotonic() > deadline:
                raise Failure('the save did not reach the browser storage')
            time.sleep(0.1)
        log(f'difficulty {difficulty} -> {changed}, saved')

        page.send('Page.reload')
        wait_started(page, args.timeout)
        state = page.wait_for('the settings after the reload', lambda s: 'settings' in s, args.timeout)
        kept = state['settings']['difficulty']
        log(f'after the reload: difficulty {kept}')
        if kept != changed:
            raise Failure(f'the changed difficulty was not kept ({kept}, not {changed})')

        # A reload while a save is on its way to the database keeps the files whole.
        page.evaluate('Module._nimbrel_web_save(); location.reload(); true')
        wait_started(page, args.timeout)
        state = page.wait_for('the settings after a reload during a save', lambda s: 'settings' in s, args.timeout)
        if state['settings']['difficulty'] != changed:
            raise Failure(f'a reload during a save lost the settings ({state["settings"]})')
        log('a reload during a save kept the settings')

        # A game pad: its A button is Decide.
        page.wait_for('the title after the reload', lambda s: s.get('title', {}).get('screen') == SCREEN_TITLE,
                      args.timeout)
        page.evaluate('testPad.plug(); true')
        time.sleep(1.0)
        if page.state()['title']['screen'] != SCREEN_TITLE:
            raise Failure('the title went on before the pad was pressed')
        for _ in range(10):
            page.evaluate('testPad.set(0, true); true')
            time.sleep(0.2)
            page.evaluate('testPad.set(0, false); true')
            time.sleep(1.3)
            if page.state()['title']['screen'] == SCREEN_MAIN_MENU:
                break
        else:
            raise Failure('the pad\'s A button did not go on to the main menu')
        log('game pad: A went on to the main menu')

        # Escape in the title scene closes the game, as in the window; the page offers a restart.
        page.key('ESCAPE')
        deadline = time.monotonic() + 20
        while 'closed' not in page.evaluate("document.getElementById('message').hidden ? '' : "
                                            "document.getElementById('message-text').textContent"):
            if time.monotonic() > deadline:
                raise Failure('Escape on the title did not close the game')
            time.sleep(0.2)
        log('Escape: the game closed')
        log('PASS')
        return 0
    except Failure as e:
        log(f'FAIL: {e}')
        if page:
            try:
                page.screenshot(os.path.join(args.out, 'failure.png'))
            except Failure:
                pass
        for line in [l for l in browser.stderr_lines if 'dbus' not in l][-20:]:
            log(f'  chromium: {line}')
        return 1
    finally:
        browser.close()
        server.terminate()
        server.wait()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
