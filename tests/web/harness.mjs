// The browser tests' set-up: velkoda-server on a free loopback port serving
// the staged browser build (--web-root), and Debian's Chromium, headless
// with SwiftShader's WebGL 2, driven by puppeteer-core, in an emulated phone.
//   VELKODA_SERVER  the server binary
//   VELKODA_WEB_SITE the staged folder (build/web/site)
//   VELKODA_CHROMIUM the browser (default /usr/bin/chromium)
import { execFileSync, spawn } from 'node:child_process';
import { createHash, createPublicKey } from 'node:crypto';
import { cpSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { decodePng, pngWidth } from './png.mjs';

export const site = process.env.VELKODA_WEB_SITE;
const serverBinary = process.env.VELKODA_SERVER;
const chromium = process.env.VELKODA_CHROMIUM || '/usr/bin/chromium';

// A phone: 390 × 844 CSS pixels at devicePixelRatio 3, touch.
export const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
export const phoneAgent =
  'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36';

// A copy of the staged folder to spoil (a missing or damaged file).
export function copySite() {
  const dir = mkdtempSync(join(tmpdir(), 'velkoda-site-'));
  cpSync(site, dir, { recursive: true });
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

// A certificate for 127.0.0.1 made for this run, and the Chromium flag that
// trusts exactly its key (the hash of its public key), so the page is a
// secure one as on a phone with a certificate it trusts.
function makeCertificate(dir) {
  const cert = join(dir, 'cert.pem'), key = join(dir, 'key.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
    '-keyout', key, '-out', cert, '-days', '2', '-subj', '/CN=127.0.0.1',
    '-addext', 'subjectAltName=IP:127.0.0.1'], { stdio: 'ignore' });
  const publicKey = createPublicKey(readFileSync(cert, 'utf8')).export({ type: 'spki', format: 'der' });
  const spki = createHash('sha256').update(publicKey).digest('base64');
  return { cert, key, browserArgs: [`--ignore-certificate-errors-spki-list=${spki}`] };
}

// Resolves to { url, browserArgs, caFile, stop() } once the server prints its
// port; with tls, caFile is the certificate, for a desktop game to trust.
export async function startServer(root = site, { tls = false } = {}) {
  if (process.env.VELKODA_WEB_STATIC === '1') {
    const { serveFolder } = await import('./static-server.mjs');
    return serveFolder(root);
  }
  if (!serverBinary || !root) throw new Error('VELKODA_SERVER and VELKODA_WEB_SITE must be set');
  const dataDir = mkdtempSync(join(tmpdir(), 'velkoda-web-'));
  const certificate = tls ? makeCertificate(dataDir) : null;
  const tlsArgs = certificate ? ['--tls-cert', certificate.cert, '--tls-key', certificate.key] : [];
  const proc = spawn(serverBinary,
    ['--listen', '127.0.0.1:0', '--data-dir', join(dataDir, 'state'), '--web-root', root, ...tlsArgs], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
  let stderr = '';
  proc.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => proc.on('exit', resolve));
  const port = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('server did not start: ' + stderr)), 10000);
    let out = '';
    proc.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/listening on [\d.]+:(\d+)/);
      if (m) { clearTimeout(timer); resolve(Number(m[1])); }
    });
    proc.on('exit', (code) => { clearTimeout(timer); reject(new Error(`server exited ${code}: ${stderr}`)); });
  });
  return {
    url: `${certificate ? 'https' : 'http'}://127.0.0.1:${port}/`,
    browserArgs: certificate ? certificate.browserArgs : [],
    caFile: certificate ? certificate.cert : null,
    async stop() {
      if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGTERM');
      await exited;
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

// A server and a browser for a whole test file: started before its first
// test, stopped after its last (`before` and `after` from node:test). Read
// them from the returned object inside the tests.
export function serverAndBrowserFor({ before, after }, { tls = false } = {}) {
  const run = { server: null, browser: null };
  before(async () => {
    run.server = await startServer(undefined, { tls });
    run.browser = await launchBrowser(run.server.browserArgs);
  });
  after(async () => {
    await run.browser?.close();
    await run.server?.stop();
  });
  return run;
}

export async function launchBrowser(extraArgs = []) {
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    // Chromium's sandbox cannot start as root (CI); a user keeps it.
    args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--use-angle=swiftshader',
      '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required', '--mute-audio', ...extraArgs],
  });
}

// A page in the emulated phone that keeps what the game logs.
export async function phonePage(browser, { viewport = phone } = {}) {
  const page = await browser.newPage();
  await page.emulate({ viewport, userAgent: phoneAgent });
  page.logs = [];
  page.on('console', (m) => page.logs.push(m.text()));
  page.on('pageerror', (e) => page.logs.push('pageerror: ' + e.message));
  return page;
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function probe(page) {
  return page.evaluate(() => window.velkodaProbe());
}

// What the game has said to a screen reader: the lines of the page's live
// region, oldest first.
export async function liveRegion(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('#velkoda-live p'), (p) => p.textContent));
}

// The six symbols' names, in face order.
export const symbolNames = ['sun', 'moon', 'star', 'heart', 'leaf', 'anchor'];

// The smallest a control may be, both ways, in CSS pixels.
export const smallestControl = 48;

// Waits until the game's state satisfies `ok` (polled, bounded).
export async function waitFor(page, ok, what, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  let last = null;
  while (Date.now() < end) {
    last = await probe(page);
    if (last.started && ok(last)) return last;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}; last state: ${JSON.stringify(last).slice(0, 600)}\n` +
    page.logs.slice(-10).join('\n'));
}

export const waitScene = (page, scene, timeoutMs) => waitFor(page, (s) => s.scene === scene, `scene ${scene}`, timeoutMs);

// The control `name` as the game places it, once it can be tapped.
export async function control(page, name, timeoutMs = 20000) {
  const s = await waitFor(page, (st) => st.controls.some((c) => c.name === name && c.tappable),
    `a tappable control ${name}`, timeoutMs);
  return s.controls.find((c) => c.name === name);
}

// Where the game's canvas lies on the page (CSS pixels): all of it on a
// phone; on a computer's window, a column of the game's shape in the middle.
export async function canvasOffset(page) {
  return page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { x: r.left, y: r.top };
  });
}

// A real touch at the centre of the control `name`.
export async function tap(page, name) {
  const c = await control(page, name);
  const at = await canvasOffset(page);
  await page.touchscreen.tap(at.x + c.x + c.w / 2, at.y + c.y + c.h / 2);
  await sleep(150);
  return c;
}

// Looks at a screenshot (PNG): for each rectangle (CSS pixels of the phone;
// the picture may be at devicePixelRatio scale) the mean colour, the spread
// of its brightness and how many colours it has.
export function looks(png, rects, scale = 1) {
  const img = decodePng(png);
  return rects.map((r) => {
    const x = Math.max(0, Math.round(r.x * scale)), y = Math.max(0, Math.round(r.y * scale));
    const w = Math.min(img.width - x, Math.round(r.w * scale)), h = Math.min(img.height - y, Math.round(r.h * scale));
    let n = 0, lum = 0, lum2 = 0;
    const sum = [0, 0, 0];
    const colours = new Set();
    for (let yy = y; yy < y + h; yy++) {
      for (let xx = x + (yy % 3); xx < x + w; xx += 3) { // every third pixel is plenty
        const i = (yy * img.width + xx) * 4;
        const [rr, gg, bb] = [img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]];
        sum[0] += rr; sum[1] += gg; sum[2] += bb;
        const l = 0.299 * rr + 0.587 * gg + 0.114 * bb;
        lum += l; lum2 += l * l; n++;
        colours.add((rr >> 3) << 10 | (gg >> 3) << 5 | (bb >> 3));
      }
    }
    n = Math.max(1, n);
    const mean = lum / n;
    return { mean: sum.map((v) => v / n), spread: Math.sqrt(Math.max(0, lum2 / n - mean * mean)),
      colours: colours.size, width: img.width, height: img.height };
  });
}

// A screenshot of the phone's screen, saved under VELKODA_WEB_SHOTS when set.
export async function screenshot(page, name) {
  const png = await page.screenshot({ type: 'png' });
  if (process.env.VELKODA_WEB_SHOTS) {
    const { writeFileSync, mkdirSync } = await import('node:fs');
    mkdirSync(process.env.VELKODA_WEB_SHOTS, { recursive: true });
    writeFileSync(join(process.env.VELKODA_WEB_SHOTS, name + '.png'), png);
  }
  return png;
}

// The screen is a picture, not one flat colour, and every control the game
// says is there shows something (a button's face and label). The picture's
// scale is the page's devicePixelRatio (3 in the emulated phone).
export async function checkScreen(page, png, names, assert, { scale = phone.deviceScaleFactor } = {}) {
  const state = await probe(page);
  const controls = names.map((n) => {
    const c = state.controls.find((k) => k.name === n);
    assert.ok(c, `the control ${n} is on the screen (scene ${state.scene})`);
    assert.ok(c.tappable, `the control ${n} can be tapped`);
    assert.ok(c.x >= 0 && c.y >= 0 && c.x + c.w <= state.width + 1 && c.y + c.h <= state.height + 1,
      `the control ${n} lies inside the screen: ${JSON.stringify(c)}`);
    return c;
  });
  for (const c of state.controls.filter((k) => k.tappable))
    assert.ok(c.w >= smallestControl - 0.5 && c.h >= smallestControl - 0.5,
      `the control ${c.name} is at least ${smallestControl} CSS pixels both ways: ${JSON.stringify(c)}`);
  const whole = { x: 0, y: 0, w: state.width, h: state.height };
  const [all, ...parts] = looks(png, [whole, ...controls], scale);
  assert.ok(Math.abs(all.width - state.width * scale) <= scale, `the screenshot is at devicePixelRatio ${scale}`);
  assert.ok(all.colours > 20 && all.spread > 8, `the screen is not blank: ${JSON.stringify(all)}`);
  parts.forEach((p, i) => assert.ok(p.spread > 6 && p.colours > 4,
    `the control ${names[i]} shows something where it is: ${JSON.stringify(p)}`));
  return state;
}

// A shake of the phone as the browser reports it: a burst of device-motion
// samples swinging well past the shake threshold, then the phone at rest
// (lying face up: gravity along +z, in m/s²).
export async function shakePhone(page) {
  await page.evaluate(async () => {
    const send = (x, y, z) => window.dispatchEvent(new DeviceMotionEvent('devicemotion', {
      accelerationIncludingGravity: { x, y, z }, acceleration: { x: 0, y: 0, z: 0 }, interval: 16,
    }));
    const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
    for (let i = 0; i < 6; i++) {
      send(i % 2 ? -24 : 24, i % 2 ? -15 : 15, 9.81);
      await frame(); await frame();
    }
    send(0, 0, 9.81);
  });
}

export async function phoneAtRest(page) {
  await page.evaluate(() => window.dispatchEvent(new DeviceMotionEvent('devicemotion', {
    accelerationIncludingGravity: { x: 0, y: 0, z: 9.81 }, acceleration: { x: 0, y: 0, z: 0 }, interval: 16,
  })));
}

// From the first start to the menu: a profile by taps (the name typed), the
// tutorial skipped; a friend who came by an invitation goes to the menu at once.
export async function firstStart(page, url, { photo = 'M3', name = 'Zovu' } = {}) {
  await openGame(page, url);
  await waitScene(page, 'Account', 20000);
  await tap(page, photo.startsWith('F') ? 'Female' : 'Male');
  await tap(page, 'Photo ' + photo.slice(1));
  await tap(page, 'NameInput');
  await page.keyboard.type(name, { delay: 30 });
  await tap(page, 'Submit');
  if (!url.includes('?room=')) {
    await waitScene(page, 'Tutorial', 20000);
    await tap(page, 'SkipTutorial');
  }
  await waitScene(page, 'MainScene', 20000);
  await sleep(1500); // the menu's opening animation
}

// The page's history as the game's device keeps it: the entry's step and
// what the game asked for.
export async function historyStep(page) {
  return page.evaluate(() => ({ state: history.state, nav: Module.velkodaDevice.navigation() }));
}

// The entry's step once the page has settled it to the game's.
export async function settledStep(page, depth, what) {
  const end = Date.now() + 5000;
  let h;
  while (Date.now() < end) {
    h = await historyStep(page);
    if (h.state && h.state.velkoda === depth && h.nav.depth === depth && h.nav.want === depth) return h;
    await sleep(100);
  }
  throw new Error(`the history entry did not settle at step ${depth} (${what}): ${JSON.stringify(h)}`);
}

// The page hidden as by another app in front (a page of its own brought
// forward): no frames, no sound. Resolves to a function that brings it back.
export async function hide(page) {
  const other = await page.browserContext().newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'hidden', { timeout: 5000 });
  return async () => {
    await page.bringToFront();
    await other.close();
    await page.waitForFunction(() => document.visibilityState === 'visible', { timeout: 5000 });
  };
}

// DevTools' offline mode for the page (navigator.onLine, no new connections).
export async function setOffline(page, offline) {
  page.networkSession ??= await page.createCDPSession().then(async (cdp) => {
    await cdp.send('Network.enable');
    return cdp;
  });
  await page.networkSession.send('Network.emulateNetworkConditions',
    { offline, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
}

// The phone's share sheet, caught: what the page shares is kept in
// window.velkodaShared.
export async function catchShare(page) {
  await page.evaluateOnNewDocument(() => {
    window.velkodaShared = [];
    navigator.share = (data) => { window.velkodaShared.push(data); return Promise.resolve(); };
  });
}

// On the menu of a page whose share sheet is caught: a room created and
// its invitation shared; the link it carries and the room's code.
export async function createAndShare(page, assert) {
  await tap(page, 'Online');
  await tap(page, 'CreateRoom');
  await tap(page, 'ShareCode');
  const text = await (await page.waitForFunction(() => window.velkodaShared.length > 0 && window.velkodaShared[0].text,
    { timeout: 10000 })).jsonValue();
  const link = text.match(/https?:\/\/\S+\/\?room=(\d{8,11})\S*/);
  assert.ok(link, 'the invitation carries the link: ' + text);
  return { link: link[0], code: link[1] };
}

// Waits for the game's first drawn frame (of the page as it is now loaded).
export async function waitFirstFrame(page) {
  await page.waitForFunction(() => window.velkodaTiming && window.velkodaTiming().firstFrame !== null,
    { timeout: 60000, polling: 100 });
}

// Loads the page again and waits for the game's first frame.
export async function reloadGame(page) {
  await page.reload();
  await waitFirstFrame(page);
}

// Opens the game and waits for its first drawn frame.
export async function openGame(page, url) {
  await page.goto(url);
  await waitFirstFrame(page);
}

// The six symbols' main colours, in face order (the baked die atlas).
const symbolColours = [[240, 170, 60], [80, 125, 215], [150, 95, 210], [225, 80, 95], [85, 170, 90], [50, 160, 160]];

// Which symbol a screenshot shows around each point (CSS pixels): the
// colour most of the strongly coloured pixels there are nearest to, by
// chroma; -1 where none is.
export function symbolsAt(png, points, scale) {
  const img = decodePng(png);
  const norm = (p) => { const t = p[0] + p[1] + p[2] + 1e-9; return [p[0] / t, p[1] / t, p[2] / t]; };
  const ref = symbolColours.map(norm);
  return points.map((pt) => {
    const cx = Math.round(pt.x * scale), cy = Math.round(pt.y * scale), half = Math.max(2, Math.round(pt.half * scale));
    const x0 = Math.max(0, cx - half), y0 = Math.max(0, cy - half);
    const x1 = Math.min(img.width, cx + half + 1), y1 = Math.min(img.height, cy + half + 1);
    if (x1 <= x0 || y1 <= y0) return -1;
    const votes = [0, 0, 0, 0, 0, 0];
    for (let y = y0; y < y1; y++) {
      for (let x = x0; x < x1; x++) {
        const i = (y * img.width + x) * 4;
        const p = [img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]];
        const mx = Math.max(...p), mn = Math.min(...p);
        if (mx < 60 || mx - mn < 60) continue; // ivory, outline, shadow
        const n = norm(p);
        let best = 0, bestD = Infinity;
        ref.forEach((r, k) => {
          const d = Math.hypot(n[0] - r[0], n[1] - r[1], n[2] - r[2]);
          if (d < bestD) { bestD = d; best = k; }
        });
        votes[best]++;
      }
    }
    const best = votes.indexOf(Math.max(...votes));
    return votes[best] > 0 ? best + 1 : -1;
  });
}

// Six dice at rest; the face each one shows from above (the top view's
// picture) is the face the game reads.
export async function checkThrowResult(page, assert, shotName) {
  const rest = await waitFor(page, (s) => s.dice.length === 6 && s.dice.every((d) => d.atRest),
    'six dice at rest', 30000);
  rest.dice.forEach((d) => assert.ok(d.face >= 1 && d.face <= 6, `${d.name} has a face up: ${d.face}`));
  if (!rest.dice[0].screenX) {
    await tap(page, 'TopViewButton');
    await sleep(800);
  }
  const top = await waitFor(page, (s) => s.dice.every((d) => d.screenX !== undefined), 'the top view', 5000);
  const png = await screenshot(page, shotName);
  const onScreen = top.dice.filter((d) => d.screenX > d.screenSize / 2 && d.screenY > d.screenSize / 2 &&
    d.screenX < top.width - d.screenSize / 2 && d.screenY < top.height - d.screenSize / 2);
  assert.ok(onScreen.length >= 5, `most dice are on the screen: ${JSON.stringify(top.dice)}`);
  const scale = pngWidth(png) / top.width;
  const seen = symbolsAt(png, onScreen.map((d) => ({ x: d.screenX, y: d.screenY, half: d.screenSize * 0.3 })), scale);
  assert.deepEqual(seen, onScreen.map((d) => d.face), 'the symbols drawn on top are the faces the game reads');
  return top;
}

// A TCP relay on a loopback port of its own to the server's port, for a page
// whose network is to vanish: cut() stops carrying bytes either way and
// leaves every connection open, as a network that goes away without a reset
// (nothing answers the server's pings any more); new connections are refused.
export async function startRelay(serverUrl) {
  const net = await import('node:net');
  const target = Number(new URL(serverUrl).port);
  const pairs = new Set();
  let cut = false;
  const relay = net.createServer((inbound) => {
    if (cut) return inbound.destroy();
    const outbound = net.connect(target, '127.0.0.1');
    const pair = [inbound, outbound];
    pairs.add(pair);
    for (const s of pair) {
      s.on('error', () => {});
      s.on('close', () => { pairs.delete(pair); if (!cut) pair.forEach((o) => o.destroy()); });
    }
    inbound.pipe(outbound);
    outbound.pipe(inbound);
  });
  await new Promise((resolve) => relay.listen(0, '127.0.0.1', resolve));
  const url = new URL(serverUrl);
  url.port = String(relay.address().port);
  return {
    url: url.href,
    cut() {
      cut = true;
      for (const [a, b] of pairs) {
        a.unpipe(b); b.unpipe(a);
        a.pause(); b.pause();
      }
    },
    async close() {
      for (const pair of pairs) pair.forEach((s) => s.destroy());
      await new Promise((resolve) => relay.close(resolve));
    },
  };
}

// The two networks the load figures are measured on, as Chromium's DevTools
// throttle them (bytes a second, latency added to every request in ms): a
// good mobile network and a poor one.
export const networks = {
  good: { name: '10 Mbit/s, 40 ms', download: 10e6 / 8, upload: 5e6 / 8, latency: 40 },
  poor: { name: '1.6 Mbit/s, 150 ms', download: 1.6e6 / 8, upload: 0.75e6 / 8, latency: 150 },
};

// Throttles the page's network (before it navigates: the page itself is
// throttled too), with its cache off, as on a first visit.
export async function throttle(page, network) {
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: network.latency, downloadThroughput: network.download, uploadThroughput: network.upload,
  });
  return cdp;
}
