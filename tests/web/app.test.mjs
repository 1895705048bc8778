// The page as an app a phone keeps: what the server sends for it (the
// service worker, the manifest and its icons), a second start without a
// network from what the worker kept, a new build taken whole at the next
// load, the screen kept on while a table is shown, sound and frames paused
// while the page is hidden, and the newest build as a reload.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { decodePng } from './png.mjs';
import {
  checkScreen, copySite, firstStart, hide, launchBrowser, liveRegion, openGame, phonePage, probe, reloadGame,
  screenshot, setOffline, site, sleep, startServer, tap, waitFirstFrame, waitFor, waitScene,
} from './harness.mjs';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

test('the server sends the worker, the manifest and the icons as an app needs them', async () => {
  const server = await startServer();
  try {
    const get = (name) => fetch(new URL(name, server.url));
    const worker = await get('sw.js');
    assert.equal(worker.status, 200);
    assert.match(worker.headers.get('content-type'), /^text\/javascript/);
    assert.equal(worker.headers.get('cache-control'), 'no-cache', 'the worker is revalidated on every load');
    assert.equal(worker.headers.get('service-worker-allowed'), null, 'at the root its scope needs no widening');
    const manifestResponse = await get('manifest.webmanifest');
    assert.match(manifestResponse.headers.get('content-type'), /^application\/manifest\+json/);
    const manifest = await manifestResponse.json();
    assert.equal(manifest.display, 'standalone');
    assert.equal(manifest.orientation, 'portrait');
    assert.equal(manifest.background_color, '#221a16', 'the splash\'s backdrop');
    const icons = [...manifest.icons, { src: 'apple-touch-icon.png', sizes: '180x180' }];
    assert.ok(manifest.icons.some((i) => i.purpose === 'maskable'), 'a maskable icon');
    for (const icon of icons) {
      const r = await get(icon.src);
      assert.equal(r.status, 200, icon.src);
      assert.equal(r.headers.get('content-type'), 'image/png');
      const png = decodePng(Buffer.from(await r.arrayBuffer()));
      assert.equal(`${png.width}x${png.height}`, icon.sizes, icon.src);
    }
    // A maskable icon and the home-screen icon are opaque to their corners.
    for (const name of ['icon-maskable-512.png', 'apple-touch-icon.png']) {
      const png = decodePng(readFileSync(join(site, name)));
      assert.equal(png.rgba[3], 255, `${name} has no transparent corner`);
    }
    const favicon = await get('favicon.ico');
    assert.equal(favicon.headers.get('content-type'), 'image/x-icon');
    const ico = Buffer.from(await favicon.arrayBuffer());
    assert.deepEqual([...ico.subarray(0, 6)], [0, 0, 1, 0, 1, 0], 'an icon file with one image');
    const page = await (await get('')).text();
    for (const link of ['rel="manifest" href="manifest.webmanifest"', 'rel="apple-touch-icon" href="apple-touch-icon.png"',
      'rel="icon" href="favicon.ico"'])
      assert.ok(page.includes(link), link);
  } finally {
    await server.stop();
  }
});

// The files the worker's cache holds, by their names on the server.
async function keptFiles(page) {
  return page.evaluate(async () => {
    const cache = await caches.open((await caches.keys())[0]);
    return (await cache.keys()).map((r) => new URL(r.url).pathname.slice(1));
  });
}

// The first start leaves a worker with this build's files; the second
// start has no network at all (the server is gone and the browser is
// offline): the page and its files come from the worker, the profile from
// the browser's storage, local play works and online play is not offered.
test('a second start without a network plays from what the worker kept', async () => {
  const server = await startServer();
  const context = await browser.createBrowserContext();
  const page = await phonePage(context);
  try {
    await firstStart(page, server.url);
    assert.ok(await page.evaluate(() => velkodaShell.offlineReady()), 'the worker keeps the build');
    assert.equal(await page.evaluate(() => velkodaShell.worker), 'registered');
    const kept = await keptFiles(page);
    const fetched = await page.evaluate(() => Object.values(BUILD.files).map((f) => f.url));
    assert.deepEqual(fetched.filter((url) => !kept.includes(url)), [],
      'the worker keeps every file the loader fetches, each pack among them');
    await server.stop();
    await setOffline(page, true);
    await reloadGame(page);
    await waitScene(page, 'MainScene', 20000);
    await sleep(1500);
    const menu = await checkScreen(page, await screenshot(page, 'web-offline-start'), ['Play', 'HowToPlay'], assert);
    assert.ok(!menu.controls.some((c) => c.name === 'Online'), 'no online play without a network');
    assert.ok((await liveRegion(page)).some((line) => line.includes('Online play needs a network')), 'and the menu says why');
    await tap(page, 'Play');
    await waitScene(page, 'Lawkal', 15000);
    await tap(page, 'ScreenClickBtn');
    await waitFor(page, (s) => s.dice.length === 6 && s.dice.every((d) => d.atRest), 'six dice at rest offline', 30000);
  } finally {
    await page.close();
    await context.close();
  }
});

// A new build on the server: the next load runs it (the page comes from the
// network first), its worker keeps it whole and drops the old build, and a
// start without a network then runs the new build, never a mix.
test('a new build is taken whole at the next load', async () => {
  const copy = copySite();
  const server = await startServer(copy.dir);
  const context = await browser.createBrowserContext();
  const page = await phonePage(context);
  try {
    await openGame(page, server.url);
    assert.ok(await page.evaluate(() => velkodaShell.offlineReady()));
    const oldCaches = await page.evaluate(() => caches.keys());

    // The new build: the program's script under another hashed name (its
    // bytes, size and checksum as before), the page naming it, a new worker.
    const oldJs = readdirSync(copy.dir).find((f) => /^velkoda\.[0-9a-f]+\.js$/.test(f));
    const newJs = 'velkoda.' + oldJs.split('.')[1].split('').reverse().join('') + '.js';
    renameSync(join(copy.dir, oldJs), join(copy.dir, newJs));
    for (const twin of ['.gz', '.br']) rmSync(join(copy.dir, oldJs + twin), { force: true });
    for (const name of ['index.html', 'sw.js'])
      for (const twin of ['.gz', '.br']) rmSync(join(copy.dir, name + twin), { force: true });
    writeFileSync(join(copy.dir, 'index.html'), readFileSync(join(copy.dir, 'index.html'), 'utf8').replaceAll(oldJs, newJs));
    execFileSync(process.execPath, [join(repo, 'scripts/web/stage-app.mjs'), copy.dir, copy.dir, join(repo, 'web')]);

    await reloadGame(page);
    assert.equal(await page.evaluate(() => BUILD.files['velkoda.js'].url), newJs, 'the new build runs at once');
    await page.waitForFunction((old) => caches.keys().then((k) => k.length === 1 && k[0] !== old[0]),
      { timeout: 30000, polling: 500 }, oldCaches);

    await server.stop();
    await reloadGame(page);
    assert.equal(await page.evaluate(() => BUILD.files['velkoda.js'].url), newJs, 'offline, the new build');
    const kept = await keptFiles(page);
    assert.ok(kept.includes(newJs) && !kept.includes(oldJs), `only the new build is kept: ${kept}`);
  } finally {
    await page.close();
    await context.close();
    await server.stop().catch(() => {});
    copy.remove();
  }
});

// The screen stays on while a table is shown and goes with it; a hidden page
// (another app in front) gets no frames and no sound, and both come back
// with it, as does the wake lock.
test('the screen stays on at a table, and a hidden page pauses and comes back', async () => {
  const server = await startServer();
  const context = await browser.createBrowserContext();
  const page = await phonePage(context);
  try {
    await firstStart(page, server.url);
    const keptOn = () => page.evaluate(() => Module.velkodaDevice.screenKeptOn());
    const sound = () => page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state);
    assert.equal(await keptOn(), false, 'the menu lets the screen dim');
    await tap(page, 'Play');
    await waitScene(page, 'Lawkal', 15000);
    await page.waitForFunction(() => Module.velkodaDevice.screenKeptOn(), { timeout: 5000 });
    assert.equal(await sound(), 'running');

    const show = await hide(page);
    await page.waitForFunction(() => Module.SDL2.audioContext.state === 'suspended', { timeout: 5000 });
    const hiddenAt = (await probe(page)).frames;
    await sleep(1500);
    assert.equal((await probe(page)).frames, hiddenAt, 'no frames while hidden');
    assert.equal(await keptOn(), false, 'the wake lock goes with the page');

    await show();
    await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', { timeout: 5000 });
    await waitFor(page, (s) => s.frames > hiddenAt + 5, 'frames again', 10000);
    await page.waitForFunction(() => Module.velkodaDevice.screenKeptOn(), { timeout: 5000 });

    await tap(page, 'BackButton');
    await waitScene(page, 'MainScene', 15000);
    await page.waitForFunction(() => !Module.velkodaDevice.screenKeptOn(), { timeout: 5000 });
  } finally {
    await page.close();
    await context.close();
    await server.stop();
  }
});

// "About this version": in the browser there is no store; the newest build
// comes with a reload, which the control does.
test('the update panel offers the newest build as a reload', async () => {
  const server = await startServer();
  const page = await phonePage(await browser.createBrowserContext());
  try {
    await firstStart(page, server.url);
    await tap(page, 'CheckUpdate');
    const shown = await waitFor(page, (s) => s.active.includes('UpdatePanel'), 'the update panel', 5000);
    assert.ok(shown.texts.includes('Load the newest version'), 'the control says what it does');
    assert.ok(!shown.texts.includes('Open the store'), 'no store in the browser');
    await page.evaluate(() => { window.velkodaBeforeReload = true; });
    await Promise.all([page.waitForNavigation({ timeout: 20000 }), tap(page, 'UpdateApp')]);
    assert.equal(await page.evaluate(() => window.velkodaBeforeReload), undefined, 'the page was loaded again');
    await waitFirstFrame(page);
  } finally {
    await page.close();
    await server.stop();
  }
});
