// The game in another engine phones run (VELKODA_WEB_ENGINE: firefox for
// Gecko, webkit for WebKit), on a phone-sized page: a first start to the
// menu, a local throw to rest with the faces read back from the picture,
// sound after the first tap, a reload that keeps the profile, the clip
// playing, and a second start without a network from the service worker.
// What an engine cannot show here is skipped with the reason.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import {
  checkScreen, checkThrowResult, firstStart, looks, probe, reloadGame, screenshot, sleep, startServer, tap, waitFor,
  waitScene,
} from './harness.mjs';
import { launchEngine, missing } from './engines.mjs';
import { pngWidth } from './png.mjs';

const engine = process.env.VELKODA_WEB_ENGINE;
const why = (!engine ? 'VELKODA_WEB_ENGINE is not set' : missing(engine)) || false;
let server, browser, page;

before(async () => {
  if (why) return;
  server = await startServer();
  browser = await launchEngine(engine);
  page = await browser.newPage({ width: 390, height: 844 });
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

const scaleOf = async (png) => pngWidth(png) / (await probe(page)).width;

test(`${engine}: a first start to the menu`, { skip: why }, async () => {
  await firstStart(page, server.url, { photo: 'F4', name: 'Lumi' });
  const png = await screenshot(page, `web-${engine}-menu`);
  const menu = await checkScreen(page, png, ['Play', 'HowToPlay'], assert, { scale: await scaleOf(png) });
  assert.ok(menu.controls.some((c) => c.name === 'Online'), 'online play is offered');
  // The drawing buffer covers the viewport (WebKit lays out 100vw at a
  // fraction of a pixel less, which rounded down left a strip).
  const size = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { buffer: c.width, css: c.getBoundingClientRect().width, viewport: innerWidth, dpr: devicePixelRatio };
  });
  assert.ok(size.css >= size.viewport && size.buffer >= Math.floor(size.viewport * size.dpr),
    `the canvas covers the viewport: ${JSON.stringify(size)}`);
});

test(`${engine}: sound plays after the first tap`, { skip: why }, async (t) => {
  if (browser.soundWhy) return t.skip(browser.soundWhy);
  const state = await page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state);
  assert.equal(state, 'running', 'the audio runs once the page had a tap');
});

test(`${engine}: a local throw comes to rest and its faces read back`, { skip: why }, async () => {
  await tap(page, 'Play');
  await waitScene(page, 'Lawkal', 15000);
  await sleep(500);
  await tap(page, 'ScreenClickBtn');
  await waitFor(page, (s) => s.dice.length === 6, 'six dice thrown by the tap', 10000);
  await checkThrowResult(page, assert, `web-${engine}-throw`);
  await page.evaluate(() => history.back());
  await waitScene(page, 'MainScene', 15000);
});

test(`${engine}: touch reaches the game`, { skip: why }, async (t) => {
  if (engine === 'webkit') return t.skip('WebKitGTK\'s driver sends touch actions as mouse events: the touch path is tested in Chromium and Firefox');
  await page.evaluate(() => {
    window.velkodaTouches = 0;
    document.getElementById('canvas').addEventListener('touchstart', () => window.velkodaTouches++);
  });
  await tap(page, 'HowToPlay');
  await waitScene(page, 'OnlineVideo Tutorial', 15000);
  assert.ok(await page.evaluate(() => window.velkodaTouches) > 0, 'the tap came as touch events');
  await page.evaluate(() => history.back());
  await waitScene(page, 'MainScene', 15000);
});

test(`${engine}: a reload keeps the profile`, { skip: why }, async () => {
  await page.waitForFunction(() => window.velkodaTiming().stored !== null, { timeout: 10000 });
  await reloadGame(page);
  await waitScene(page, 'MainScene', 15000);
});

// The phone turned for the clip: a landscape window, the menu a column in it
// until the clip asks for landscape.
test(`${engine}: the clip plays`, { skip: why }, async () => {
  await page.setViewport({ width: 844, height: 390 });
  await tap(page, 'HowToPlay');
  await waitScene(page, 'OnlineVideo Tutorial', 15000);
  const start = await waitFor(page, (s) => s.video && s.video.playing && s.video.serial > 1, 'the clip playing', 30000);
  const later = await waitFor(page, (s) => s.video.frame - start.video.frame >= 24 && s.video.serial - start.video.serial >= 12,
    'the clip moving on', 30000);
  assert.ok(later.width > later.height, `the clip is shown in landscape: ${later.width}x${later.height}`);
  const png = await screenshot(page, `web-${engine}-clip`);
  const [middle] = looks(png, [{ x: later.width * 0.3, y: later.height * 0.3, w: later.width * 0.4, h: later.height * 0.4 }],
    await scaleOf(png));
  assert.ok(middle.spread > 8 && middle.colours > 20, `the clip's picture is drawn: ${JSON.stringify(middle)}`);
  await page.evaluate(() => history.back());
  await waitScene(page, 'MainScene', 15000);
  await page.setViewport({ width: 390, height: 844 });
});

test(`${engine}: a second start without a network, from the service worker`, { skip: why }, async () => {
  assert.equal(await page.evaluate(() => velkodaShell.worker), 'registered');
  assert.ok(await page.evaluate(() => velkodaShell.offlineReady()), 'the worker keeps the build');
  await server.stop();
  server = null;
  await reloadGame(page);
  await waitScene(page, 'MainScene', 20000);
  await sleep(1000);
  await screenshot(page, `web-${engine}-offline-start`);
  await tap(page, 'Play');
  await waitScene(page, 'Lawkal', 15000);
  await tap(page, 'ScreenClickBtn');
  await waitFor(page, (s) => s.dice.length === 6 && s.dice.every((d) => d.atRest), 'six dice at rest offline', 40000);
});
