// The browser build's figures (a timed driver, not a test):
//   - the download as served: every file the page fetches, brotli-compressed
//     where the folder has a .br twin (what a browser that accepts br gets);
//   - navigation to the first drawn frame in headless Chromium on loopback,
//     a fresh browser profile each time (nothing cached);
//   - the frame time of the local table while six dice are thrown (a tap
//     every 3 s): the game's own work per frame (emscripten's main loop
//     iteration) and the interval between the browser's frames.
// Run after scripts/build-web (tests/web/node_modules in place):
//   VELKODA_SERVER=build/web-host/bin/velkoda-server VELKODA_WEB_SITE=build/web/site node bench/web/web-bench.mjs
import { existsSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import {
  launchBrowser, openGame, phone, phoneAtRest, phonePage, site, sleep, startServer, tap, waitFor,
} from '../../tests/web/harness.mjs';

const runs = Number(process.env.VELKODA_BENCH_RUNS || 5);
const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return { median: s[Math.floor(s.length / 2)], p95: s[Math.min(s.length - 1, Math.floor(s.length * 0.95))],
    mean: s.reduce((a, b) => a + b, 0) / s.length };
};
const mb = (n) => (n / 1e6).toFixed(2) + ' MB';

// 1. The download.
const html = readFileSync(join(site, 'index.html'), 'utf8');
const build = JSON.parse(html.match(/var BUILD = (\{.*?\});?\n/)[1]);
const served = (name) => {
  const br = join(site, name + '.br');
  return existsSync(br) ? statSync(br).size : statSync(join(site, name)).size;
};
const files = ['index.html', ...Object.values(build.files).map((f) => f.url)];
let total = 0;
for (const f of files) {
  const raw = statSync(join(site, f)).size, sent = served(f);
  total += sent;
  console.log(`  ${f.padEnd(34)} ${mb(raw).padStart(9)} → ${mb(sent).padStart(9)} served`);
}
const clips = Object.values(build.clips || {});
const clipBytes = clips.reduce((s, c) => s + statSync(join(site, c.url)).size, 0);
console.log(`download, compressed: ${mb(total)} without the clip; the clip ${mb(clipBytes)} (streamed when shown)`);

// 2. Navigation → first drawn frame.
const server = await startServer();
const firsts = [];
for (let i = 0; i < runs; i++) {
  const browser = await launchBrowser();
  const page = await phonePage(browser);
  const encodings = {};
  page.on('response', (r) => { encodings[r.url().split('/').pop() || 'index.html'] = r.headers()['content-encoding'] || 'none'; });
  await openGame(page, server.url);
  if (i === 0) console.log('  sent as: ' + Object.entries(encodings).map(([k, v]) => `${k} ${v}`).join(', '));
  const t = await page.evaluate(() => window.velkodaTiming());
  firsts.push(t.firstFrame);
  const m = Object.entries(t.marks).map(([k, v]) => `${k} ${v.toFixed(0)}`).join(', ');
  console.log(`  start ${i + 1}: ${m}, first frame ${t.firstFrame.toFixed(0)} ms`);
  await browser.close();
}
const f = stats(firsts);
console.log(`navigation to the first drawn frame (${runs} fresh starts, 390x844 @3): median ${f.median.toFixed(0)} ms, ` +
  `max ${Math.max(...firsts).toFixed(0)} ms`);

// 3. Frame time of throws on the local table, at devicePixelRatio 3 and 1.
for (const dpr of [3, 1]) {
  const browser = await launchBrowser();
  const page = await phonePage(browser, { viewport: { ...phone, deviceScaleFactor: dpr } });
  await openGame(page, server.url + '?scene=Lawkal');
  await waitFor(page, (s) => s.scene === 'Lawkal', 'the local table');
  await phoneAtRest(page);
  await sleep(1000);
  await page.evaluate(() => {
    window.benchFrames = { work: [], gaps: [] };
    let t0 = 0, last = 0;
    Module.preMainLoop = () => { t0 = performance.now(); };
    const post = Module.postMainLoop;
    Module.postMainLoop = () => {
      const now = performance.now();
      window.benchFrames.work.push(now - t0);
      if (last) window.benchFrames.gaps.push(now - last);
      last = now;
      if (post) post();
    };
  });
  for (let i = 0; i < 3; i++) {
    await tap(page, 'ScreenClickBtn');
    await sleep(3000);
  }
  const { work, gaps } = await page.evaluate(() => window.benchFrames);
  const w = stats(work), g = stats(gaps);
  console.log(`throws on the local table, 390x844 @${dpr} (${work.length} frames): game work per frame ` +
    `median ${w.median.toFixed(2)} ms, p95 ${w.p95.toFixed(2)} ms; frame interval median ${g.median.toFixed(1)} ms, ` +
    `p95 ${g.p95.toFixed(1)} ms`);
  await browser.close();
}
await server.stop();
