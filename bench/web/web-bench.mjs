// The browser build's figures (a timed driver, not a test):
//   download  every file the page can fetch, raw and as served (brotli where
//             the folder has a .br twin), and when the page fetches it;
//   load      navigation to the first drawn frame (the splash) through
//             Chromium's network throttling (DevTools protocol), on a good
//             and a poor mobile network, a cold cache each time: the median
//             of VELKODA_BENCH_RUNS loads (7), with the bytes that came
//             before the first frame and when everything a local game needs
//             was in;
//   playable  on the good network, navigation to the first throw the local
//             table accepts (the page opened on the table, ?scene=Lawkal,
//             tapped until the dice fly);
//   loopback  the first frame without throttling;
//   frames    the frame time of the local table while six dice fly (five
//             throws, a tap every 3 s) at devicePixelRatio 3 and 2: the
//             interval between the browser's frames and the game's own work
//             per frame, throw by throw, with the 3D scene's resolution scale
//             the renderer had chosen by then.
// VELKODA_BENCH_PARTS picks some of them (comma-separated; all by default).
// Run after scripts/build-web (tests/web/node_modules in place):
//   VELKODA_SERVER=build/web-host/bin/velkoda-server VELKODA_WEB_SITE=build/web/site node bench/web/web-bench.mjs
import { existsSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import {
  launchBrowser, networks, openGame, phone, phoneAtRest, phonePage, probe, site, sleep, startServer, tap, throttle,
  waitFor,
} from '../../tests/web/harness.mjs';

const runs = Number(process.env.VELKODA_BENCH_RUNS || 7);
const parts = new Set((process.env.VELKODA_BENCH_PARTS || 'download,load,playable,loopback,frames').split(','));
const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const mid = Math.floor(s.length / 2);
  return { median: s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2, min: s[0], max: s[s.length - 1],
    p95: s[Math.min(s.length - 1, Math.floor(s.length * 0.95))] };
};
const mb = (n) => (n / 1e6).toFixed(3) + ' MB';
const ms = (n) => (n === undefined || n === null ? '-' : n.toFixed(0) + ' ms');
const seconds = (xs) => xs.map((x) => (x / 1000).toFixed(2)).join(' ');

const html = readFileSync(join(site, 'index.html'), 'utf8');
const build = JSON.parse(html.match(/var BUILD = (\{.*?\});?\n/)[1]);
const served = (name) => {
  const br = join(site, name + '.br');
  return existsSync(br) ? statSync(br).size : statSync(join(site, name)).size;
};

// 1. The download, file by file.
if (parts.has('download')) {
  const rows = [['index.html', 'page', statSync(join(site, 'index.html')).size, served('index.html')]];
  for (const [name, f] of Object.entries(build.files))
    rows.push([name, f.when || 'start', statSync(join(site, f.url)).size, served(f.url)]);
  for (const c of Object.values(build.clips || {}))
    rows.push([c.url, 'clip', statSync(join(site, c.url)).size, statSync(join(site, c.url)).size]);
  const sums = {};
  console.log('download (raw → as served):');
  for (const [name, when, raw, sent] of rows) {
    sums[when] = (sums[when] || 0) + sent;
    console.log(`  ${name.padEnd(28)} ${when.padEnd(7)} ${mb(raw).padStart(10)} → ${mb(sent).padStart(10)}`);
  }
  const before = (sums.page || 0) + (sums.start || 0);
  const local = before + (sums.splash || 0);
  console.log(`download: before the first frame ${mb(before)}; everything a local game needs ${mb(local)}; ` +
    `online adds ${mb(sums.online || 0)}; the clip ${mb(sums.clip || 0)} (when shown)`);
}

const server = await startServer(site, { tls: true });
const browser = await launchBrowser(server.browserArgs);

// One cold load through `network` (null: none); resolves with the page's
// own timings once the first frame is drawn and every file it fetches
// during the splash is in.
async function load(network, query = '') {
  const context = await browser.createBrowserContext();
  const page = await phonePage(context);
  if (network) await throttle(page, network);
  await openGame(page, server.url + query);
  await page.waitForFunction(() => {
    const t = window.velkodaTiming();
    return !t.pending || t.pending.length === 0;
  }, { timeout: 120000, polling: 100 });
  const t = await page.evaluate(() => {
    const timing = window.velkodaTiming();
    const entries = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')];
    const paint = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
    const bytesBy = (end) => entries.filter((e) => e.responseEnd <= end).reduce((s, e) => s + (e.transferSize || 0), 0);
    const allIn = Math.max(...entries.map((e) => e.responseEnd));
    return { ...timing, firstPaint: paint ? paint.startTime : null, allIn, bytesBefore: bytesBy(timing.firstFrame),
      bytesAll: bytesBy(allIn), encodings: entries.map((e) => [e.name.split('/').pop() || 'index.html', e.transferSize]) };
  });
  return { page, context, t };
}

// 2. First frame through throttled networks.
if (parts.has('load'))
  for (const network of [networks.good, networks.poor]) {
    const firsts = [], paints = [], ready = [];
    let before = 0, all = 0;
    for (let i = 0; i < runs; i++) {
      const { context, t } = await load(network);
      firsts.push(t.firstFrame);
      paints.push(t.firstPaint);
      ready.push(t.allIn);
      before = t.bytesBefore;
      all = t.bytesAll;
      await context.close();
    }
    const f = stats(firsts), r = stats(ready), p = stats(paints);
    console.log(`load at ${network.name} (${runs} cold loads): first frame median ${ms(f.median)} ` +
      `(${ms(f.min)}–${ms(f.max)}; s: ${seconds(firsts)}); the page's first paint median ${ms(p.median)}; ` +
      `all files of a local game in: median ${ms(r.median)}; transferred before the first frame ${mb(before)}, ` +
      `in all ${mb(all)}`);
  }

// 3. Playable: the first throw the local table accepts.
if (parts.has('playable')) {
  const accepted = [];
  for (let i = 0; i < runs; i++) {
    const context = await browser.createBrowserContext();
    const page = await phonePage(context);
    await throttle(page, networks.good);
    await page.goto(server.url + '?scene=Lawkal');
    let at = null;
    const end = Date.now() + 60000;
    while (at === null && Date.now() < end) {
      const s = await probe(page);
      const c = s.started && s.scene === 'Lawkal' && s.controls.find((k) => k.name === 'ScreenClickBtn' && k.tappable);
      if (!c) { await sleep(20); continue; }
      const t = await page.evaluate(() => performance.now());
      await page.touchscreen.tap(c.x + c.w / 2, c.y + c.h / 2);
      try {
        await waitFor(page, (st) => st.dice.length === 6 && st.dice.some((d) => !d.atRest), 'a throw', 400);
        at = t;
      } catch { /* not yet accepted: tap again */ }
    }
    if (at === null) throw new Error('the local table never accepted a throw');
    accepted.push(at);
    await context.close();
  }
  const a = stats(accepted);
  console.log(`playable at ${networks.good.name} (${runs} cold loads of ?scene=Lawkal): a throw accepted at median ` +
    `${ms(a.median)} (${ms(a.min)}–${ms(a.max)}; s: ${seconds(accepted)})`);
}

// 4. Loopback, for the program's own start-up.
if (parts.has('loopback')) {
  const firsts = [];
  let marks = '';
  for (let i = 0; i < runs; i++) {
    const { context, t } = await load(null);
    firsts.push(t.firstFrame);
    marks = Object.entries(t.marks).map(([k, v]) => `${k} ${v.toFixed(0)}`).join(', ');
    await context.close();
  }
  const f = stats(firsts);
  console.log(`loopback: first frame median ${ms(f.median)} (${ms(f.min)}–${ms(f.max)}); the last start's steps: ${marks}`);
}

// 5. Frame times of throws on the local table: the interval between the
// browser's frames while the dice fly (every frame changes, so each is
// drawn), throw by throw, with the 3D scale the renderer had chosen.
if (parts.has('frames'))
  for (const dpr of [3, 2]) {
    const context = await browser.createBrowserContext();
    const page = await phonePage(context, { viewport: { ...phone, deviceScaleFactor: dpr } });
    await openGame(page, server.url + '?scene=Lawkal');
    await waitFor(page, (s) => s.scene === 'Lawkal', 'the local table');
    await phoneAtRest(page);
    await sleep(1000);
    await page.evaluate(() => {
      window.benchFrames = [];
      let t0 = 0;
      Module.preMainLoop = () => { t0 = performance.now(); };
      const post = Module.postMainLoop;
      Module.postMainLoop = () => {
        const now = performance.now();
        window.benchFrames.push([now, now - t0]);
        if (post) post();
      };
    });
    const throws = [];
    for (let i = 0; i < 5; i++) {
      const from = await page.evaluate(() => performance.now());
      const scale = await page.evaluate(() => Module.velkodaSceneScale);
      await tap(page, 'ScreenClickBtn');
      await sleep(3000);
      const { gaps, work } = await page.evaluate((from) => {
        const f = window.benchFrames.filter(([t]) => t > from + 100 && t < from + 1600); // the dice in flight
        return { gaps: f.slice(1).map(([t], k) => t - f[k][0]), work: f.map(([, w]) => w) };
      }, from);
      throws.push({ scale, gaps: stats(gaps), work: stats(work), frames: gaps.length });
    }
    const end = await page.evaluate(() => Module.velkodaSceneScale);
    console.log(`throws on the local table, 390x844 @${dpr}: ` + throws.map((t, i) =>
      `throw ${i + 1} at 3D scale ${t.scale.toFixed(2)}: frame interval median ${t.gaps.median.toFixed(1)} ms ` +
      `(p95 ${t.gaps.p95.toFixed(1)}, ${t.frames} frames), game work median ${t.work.median.toFixed(2)} ms`).join('; ') +
      `; scale after them ${end.toFixed(2)} pixels per CSS pixel`);
    await context.close();
  }

await browser.close();
await server.stop();
