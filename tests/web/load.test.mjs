// The streamed load on a poor mobile network (DevTools' throttling, a cold
// cache): the page's cover shows at once, never a blank page; its loading
// bar moves with the bytes; the splash is drawn once the program and the
// splash's own pack are in, before the rest of the assets, which come while
// it shows; each screen after it waits for its packs; the recorded throws
// are fetched only when online play starts.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import {
  looks, networks, phone, phonePage, serverAndBrowserFor, sleep, tap, throttle, waitFor, waitScene,
} from './harness.mjs';

const shared = serverAndBrowserFor({ before, after });

// When each file of the build was asked for and was in (ms after
// navigation), by its name before the hash ("menu.pack").
async function fetches(page) {
  return page.evaluate(() => {
    const out = {};
    for (const e of performance.getEntriesByType('resource')) {
      const m = e.name.split('/').pop().match(/^([a-z]+)\.[0-9a-f]{16}\.([a-z]+)$/);
      if (m) out[m[1] + '.' + m[2]] = { asked: e.requestStart || e.startTime, in: e.responseEnd };
    }
    return out;
  });
}

test('on a poor network the splash comes first and every screen after its own packs', async () => {
  const context = await shared.browser.createBrowserContext();
  const page = await phonePage(context);
  await throttle(page, networks.poor);
  await page.goto(shared.server.url, { waitUntil: 'domcontentloaded' });

  // The cover, at once: the title and the bar, drawn (not a blank page).
  const cover = await page.evaluate(() => {
    const c = document.getElementById('cover');
    const r = c.querySelector('h1').getBoundingClientRect();
    return { shown: getComputedStyle(c).display !== 'none', title: c.querySelector('h1').textContent,
      rect: { x: r.x, y: r.y, w: r.width, h: r.height } };
  });
  assert.ok(cover.shown, 'the cover shows while the game loads');
  assert.equal(cover.title, 'VELKODA');
  const [title] = looks(await page.screenshot({ type: 'png' }), [cover.rect], phone.deviceScaleFactor);
  assert.ok(title.spread > 20, `the title is drawn on the cover: ${JSON.stringify(title)}`);

  // The bar follows the bytes as they come, up to the first frame.
  const widths = [];
  for (let i = 0; i < 400; i++) {
    const s = await page.evaluate(() => ({ width: document.querySelector('#bar div').style.width,
      first: window.velkodaTiming ? window.velkodaTiming().firstFrame : null }));
    if (s.first !== null) break;
    if (s.width && widths[widths.length - 1] !== s.width) widths.push(s.width);
    await sleep(50);
  }
  const percents = widths.map((w) => parseFloat(w));
  assert.ok(percents.filter((p) => p > 0 && p < 100).length >= 3, `the bar moves: ${widths.join(' ')}`);
  assert.deepEqual(percents, [...percents].sort((a, b) => a - b), 'and never goes back');

  // The first frame is the splash, drawn after the program and the splash's
  // pack and before the rest, which was not asked for until they were in.
  const first = await waitFor(page, () => true, 'the first frame', 60000);
  assert.equal(first.scene, 'Splash');
  const timing = await page.evaluate(() => window.velkodaTiming());
  let files = await fetches(page);
  for (const name of ['velkoda.js', 'velkoda.wasm', 'start.pack'])
    assert.ok(files[name] && files[name].in <= timing.firstFrame, `${name} is in before the first frame`);
  assert.ok(timing.pending.length > 0, `some packs are still coming at the first frame: ${JSON.stringify(files)}`);
  const firstIn = Math.max(...['velkoda.js', 'velkoda.wasm', 'start.pack'].map((n) => files[n].in));
  for (const name of Object.keys(files).filter((n) => n.endsWith('.pack') && n !== 'start.pack'))
    assert.ok(files[name].asked >= firstIn - 1, `${name} waits for the first screen's files: ${JSON.stringify(files)}`);

  // The profile screen (a first start) comes once its packs are in.
  await waitScene(page, 'Account', 40000);
  const shown = await page.evaluate(() => performance.now());
  const marks = (await page.evaluate(() => window.velkodaTiming())).marks;
  assert.ok(marks['pack menu'] !== undefined && marks['pack menu'] <= shown, 'the menu pack came before its screen');
  files = await fetches(page);
  assert.ok(!files['online.pack'], 'the recorded throws are not fetched for a local game');
  await context.close();
});

test('online play fetches the recorded throws when it starts', async () => {
  const context = await shared.browser.createBrowserContext();
  const page = await phonePage(context);
  await page.goto(shared.server.url + '?scene=MainScene');
  await waitScene(page, 'MainScene', 30000);
  await sleep(1500); // the menu's opening animation
  assert.ok(!(await fetches(page))['online.pack'], 'not before online play');
  await tap(page, 'Online');
  await tap(page, 'CreateRoom');
  await waitFor(page, () => true, 'a frame');
  for (let i = 0; i < 100 && !(await fetches(page))['online.pack']?.in; i++) await sleep(100);
  const files = await fetches(page);
  assert.ok(files['online.pack'] && files['online.pack'].in > 0, 'the recorded throws came when a room was made');
  await context.close();
});
