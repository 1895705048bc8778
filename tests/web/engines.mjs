// The two other engines phones run, as Debian packages them: Firefox ESR
// (Gecko) and WebKitGTK's MiniBrowser (WebKit). Neither draws WebGL 2
// headless here, so both run on a virtual X display of their own (Xvfb);
// both get a sound device of their own (a PulseAudio null sink), without
// which Firefox's audio never leaves "suspended". Firefox is driven by
// puppeteer-core over WebDriver BiDi; WebKitGTK by selenium-webdriver over
// classic WebDriver (WebKitWebDriver). A WebKit page is wrapped so that the
// harness's helpers (evaluate, a tap, typing, a screenshot) work on it as on
// a puppeteer page.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { sleep } from './harness.mjs';

export const firefoxBinary = process.env.VELKODA_FIREFOX || '/usr/bin/firefox-esr';
export const webkitDriver = process.env.VELKODA_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
export const miniBrowser = process.env.VELKODA_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// Why an engine cannot run here, or null.
export function missing(engine) {
  const need = engine === 'firefox' ? [firefoxBinary] : [webkitDriver, miniBrowser];
  for (const path of [...need, '/usr/bin/Xvfb'])
    if (!existsSync(path)) return `${path} is missing (scripts/install-deps installs it)`;
  return null;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// A child that ends with the test; `ready` resolves with what it printed on fd 3, if asked.
function start(command, args, env, { fd3 = false } = {}) {
  const proc = spawn(command, args, { env, stdio: ['ignore', 'ignore', 'pipe', ...(fd3 ? ['pipe'] : [])] });
  let err = '';
  proc.stderr.on('data', (d) => { err += d; });
  const exited = new Promise((resolve) => proc.on('exit', resolve));
  return {
    proc,
    stderr: () => err,
    async stop() {
      if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGTERM');
      await Promise.race([exited, sleep(5000)]);
      if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGKILL');
    },
  };
}

// A virtual display: Xvfb picks a free display number and says which.
async function startDisplay() {
  const x = start('/usr/bin/Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    process.env, { fd3: true });
  const number = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('Xvfb did not start: ' + x.stderr())), 15000);
    let out = '';
    x.proc.stdio[3].on('data', (d) => {
      out += d;
      if (out.includes('\n')) { clearTimeout(timer); resolve(out.trim()); }
    });
    x.proc.on('exit', (code) => { clearTimeout(timer); reject(new Error(`Xvfb exited ${code}: ${x.stderr()}`)); });
  });
  return { display: ':' + number, stop: () => x.stop() };
}

// A PulseAudio server of its own with a null sink: a sound device nothing
// hears. Null (and the reason) when there is no pulseaudio.
async function startSound(dir) {
  const pulse = process.env.VELKODA_PULSEAUDIO || '/usr/bin/pulseaudio';
  if (!existsSync(pulse)) return { env: {}, why: `${pulse} is missing: no sound device for the browser`, stop() {} };
  const socket = join(dir, 'pulse', 'native');
  const env = { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir, PULSE_RUNTIME_PATH: join(dir, 'pulse'),
    PULSE_STATE_PATH: join(dir, 'pulse-state') };
  const p = start(pulse, ['-n', '--daemonize=no', '--exit-idle-time=-1', '--disable-shm', '--use-pid-file=no',
    '--system=false', '-L', 'module-null-sink sink_name=velkoda', '-L',
    `module-native-protocol-unix socket=${socket} auth-anonymous=1`], env);
  for (let i = 0; i < 100 && !existsSync(socket); i++) await sleep(100);
  if (!existsSync(socket)) {
    await p.stop();
    return { env: {}, why: 'pulseaudio did not start: ' + p.stderr().slice(0, 300), stop() {} };
  }
  return { env: { PULSE_SERVER: 'unix:' + socket }, why: null, stop: () => p.stop() };
}

// A WebKit page that answers as the harness asks of a puppeteer page.
class WebDriverPage {
  constructor(driver) {
    this.driver = driver;
    this.logs = []; // WebKitWebDriver hands out no console
    this.touchscreen = { tap: (x, y) => this.click(x, y) };
    this.keyboard = {
      type: async (text) => {
        for (const ch of text) {
          await this.driver.actions({ async: true }).sendKeys(ch).perform();
          await sleep(30);
        }
      },
      press: async (key) => {
        const { Key } = await import('selenium-webdriver');
        await this.driver.actions({ async: true }).sendKeys(Key[key.toUpperCase()] || key).perform();
      },
    };
  }
  async click(x, y) {
    // WebKitGTK's driver sends touch actions as mouse events anyway.
    await this.driver.actions({ async: true }).move({ x: Math.round(x), y: Math.round(y), origin: 'viewport' })
      .press().release().perform();
  }
  evaluate(fn, ...args) {
    return this.driver.executeScript(`return (${fn}).apply(null, arguments);`, ...args);
  }
  async waitForFunction(fn, { timeout = 30000, polling = 100 } = {}, ...args) {
    const end = Date.now() + timeout;
    for (;;) {
      const value = await this.evaluate(fn, ...args).catch(() => false);
      if (value) return { jsonValue: async () => value };
      if (Date.now() > end) throw new Error('timed out waiting for ' + String(fn).slice(0, 120));
      await sleep(polling);
    }
  }
  goto(url) { return this.driver.get(url); }
  reload() { return this.driver.navigate().refresh(); }
  url() { return this.driver.getCurrentUrl(); }
  async screenshot() { return Buffer.from(await this.driver.takeScreenshot(), 'base64'); }
  // The window so that the page's viewport is about `width` × `height`
  // (MiniBrowser has a toolbar and a least width of its own).
  async setViewport({ width, height }) {
    const inner = await this.evaluate(() => [window.innerWidth, window.innerHeight]);
    const rect = await this.driver.manage().window().getRect();
    await this.driver.manage().window().setRect({ width: width + (rect.width - inner[0]),
      height: height + (rect.height - inner[1]) });
    await sleep(300);
  }
  async close() {}
}

// { name, newPage({ width, height }), soundWhy, close() }: the engine on a
// display and a sound device of its own. `page.engine` says which.
export async function launchEngine(engine) {
  const dir = mkdtempSync(join(tmpdir(), `velkoda-${engine}-`));
  const display = await startDisplay();
  const sound = await startSound(dir);
  const env = { ...process.env, DISPLAY: display.display, ...sound.env };
  const stops = [() => sound.stop(), () => display.stop(), () => rmSync(dir, { recursive: true, force: true })];
  if (engine === 'firefox') {
    const browser = await puppeteer.launch({
      browser: 'firefox', executablePath: firefoxBinary, headless: false, env,
      extraPrefsFirefox: {
        'webgl.force-enabled': true, 'gfx.webrender.software': true, 'media.autoplay.default': 0,
        'dom.w3c_touch_events.enabled': 1,
      },
    });
    return {
      name: engine, soundWhy: sound.why,
      async newPage({ width, height }) {
        const page = await browser.newPage();
        await page.setViewport({ width, height });
        page.logs = [];
        page.on('console', (m) => page.logs.push(m.text()));
        page.on('pageerror', (e) => page.logs.push('pageerror: ' + e.message));
        return page;
      },
      async close() {
        await browser.close().catch(() => {});
        for (const s of stops) await s();
      },
    };
  }
  const { Builder } = await import('selenium-webdriver');
  const port = await freePort();
  const driverProc = start(webkitDriver, [`--port=${port}`, '--host=127.0.0.1'], env);
  stops.unshift(() => driverProc.stop());
  await sleep(500);
  const drivers = [];
  return {
    name: engine, soundWhy: sound.why,
    async newPage({ width, height }) {
      let driver = null;
      for (let i = 0; i < 20 && !driver; i++) {
        driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
          browserName: 'MiniBrowser',
          'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] },
        }).build().catch(() => null);
        if (!driver) await sleep(250);
      }
      if (!driver) throw new Error('WebKitWebDriver did not start: ' + driverProc.stderr());
      drivers.push(driver);
      const page = new WebDriverPage(driver);
      await driver.get('about:blank');
      await page.setViewport({ width, height });
      page.close = () => driver.quit().catch(() => {});
      return page;
    },
    async close() {
      for (const d of drivers) await d.quit().catch(() => {});
      for (const s of stops) await s();
    },
  };
}
