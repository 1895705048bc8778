// However the phone is held: in landscape every portrait screen shows the
// same "Turn your phone upright" cover, and turned upright again the screen
// is back; the clip, where the browser will not turn the screen, plays
// upright, letterboxed, with its controls; a notch and a home bar (the
// safe-area insets) keep every control clear of them.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  looks, openGame, phone, phonePage, probe, screenshot, serverAndBrowserFor, sleep, tap, waitFor,
} from './harness.mjs';

const env = serverAndBrowserFor({ before, after });

// Held sideways: 844 × 390 (drawn at 2 device pixels a CSS pixel, to spare the software renderer).
const sideways = { ...phone, width: phone.height, height: phone.width, deviceScaleFactor: 2, isLandscape: true };
const upright = { ...phone, deviceScaleFactor: 2 };

for (const scene of ['Splash', 'Account', 'MainScene', 'Tutorial', 'Lawkal']) {
  test(`held sideways, ${scene} is covered by "Turn your phone upright", and is back upright`, async () => {
    const page = await phonePage(await env.browser.createBrowserContext(), { viewport: sideways });
    await openGame(page, env.server.url + '?scene=' + scene);
    const held = await waitFor(page, (s) => s.scene === scene && s.active.includes('OrientationWaitingOverlay'),
      'the upright cover', 15000);
    assert.ok(held.texts.includes('Turn your phone upright'), 'the cover says what to do');
    const onScreen = (c) => c.x + c.w / 2 < held.width && c.y + c.h / 2 < held.height;
    assert.deepEqual(held.controls.filter((c) => c.tappable && onScreen(c)).map((c) => c.name), [],
      'no control can be tapped');
    await sleep(300);
    const png = await screenshot(page, 'web-landscape-' + scene.toLowerCase());
    // The backdrop everywhere but the words in the middle: nothing of the screen below.
    const [edge, words] = looks(png, [{ x: 0, y: 0, w: 200, h: 390 }, { x: 222, y: 170, w: 400, h: 50 }], 2);
    assert.ok(edge.spread < 2 && edge.colours <= 2, `only the cover's backdrop at the side: ${JSON.stringify(edge)}`);
    assert.ok(words.spread > 20, `the words show: ${JSON.stringify(words)}`);
    assert.ok(Math.abs(edge.mean[0] - 34) < 3 && Math.abs(edge.mean[1] - 26) < 3, 'in the splash\'s backdrop colour');

    await page.setViewport(upright);
    await waitFor(page, (s) => !s.active.includes('OrientationWaitingOverlay') && s.width < s.height,
      'the screen back upright', 15000);
    await page.close();
  });
}

// Where the browser does not turn the screen (headless Chromium refuses the
// lock, as iOS Safari does), the clip plays upright, letterboxed, with the
// way home; never a black screen.
test('the clip upright plays letterboxed with its controls', async () => {
  const page = await phonePage(await env.browser.createBrowserContext(), { viewport: upright });
  await openGame(page, env.server.url + '?scene=' + encodeURIComponent('OnlineVideo Tutorial'));
  const start = await waitFor(page, (s) => s.video && s.video.playing && s.video.serial > 1, 'the clip playing', 20000);
  assert.ok(start.height > start.width, 'held upright');
  await waitFor(page, (s) => s.video.serial - start.video.serial >= 12, 'the clip moving on', 20000);
  const state = await probe(page);
  assert.ok(state.controls.some((c) => c.name === 'Home' && c.tappable), 'the way home is there');
  const png = await screenshot(page, 'web-clip-upright');
  // 16:9 across the width, in the middle; black bands above and below.
  const band = state.width * 9 / 16;
  const [picture, above] = looks(png, [
    { x: state.width * 0.1, y: (state.height - band) / 2 + band * 0.1, w: state.width * 0.8, h: band * 0.8 },
    { x: 0, y: state.height * 0.2, w: state.width, h: 40 },
  ], 2);
  assert.ok(picture.spread > 8 && picture.colours > 20, `the clip's picture is drawn: ${JSON.stringify(picture)}`);
  assert.ok(above.mean.every((v) => v < 20), `a dark band above it: ${JSON.stringify(above)}`);
  await tap(page, 'Home');
  await waitFor(page, (s) => s.scene === 'MainScene', 'the menu', 15000);
  await page.close();
});

// A notch of 47 CSS pixels and a home bar of 34 (an iPhone's), as the
// DevTools protocol overrides env(safe-area-inset-*): the table's corner
// controls sit below the notch and the throw control above the home bar, by
// the insets more than on a phone without them.
test('the safe-area insets keep the controls clear of the notch and the home bar', async () => {
  const where = async (insets) => {
    const page = await phonePage(await env.browser.createBrowserContext(), { viewport: upright });
    const cdp = await page.createCDPSession();
    if (insets) await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets });
    await openGame(page, env.server.url + '?scene=Lawkal');
    const s = await waitFor(page, (st) => st.scene === 'Lawkal' && st.controls.some((c) => c.name === 'ThrowControl'),
      'the local table', 15000);
    await sleep(500);
    const shot = insets ? await screenshot(page, 'web-safe-area') : null;
    await page.close();
    return { s, shot, at: (n) => s.controls.find((c) => c.name === n) };
  };
  const plain = await where(null);
  const notched = await where({ top: 47, bottom: 34, left: 0, right: 0 });
  for (const name of ['SettingsButton', 'BackButton', 'TopViewButton']) {
    const c = notched.at(name);
    assert.ok(c.y >= 47, `${name} is below the notch: ${JSON.stringify(c)}`);
    assert.ok(Math.abs(c.y - plain.at(name).y - 47) < 1, `${name} moved down by the notch`);
  }
  const t = notched.at('ThrowControl');
  assert.ok(t.y + t.h <= notched.s.height - 34, `the throw control is above the home bar: ${JSON.stringify(t)}`);
  assert.ok(Math.abs(plain.at('ThrowControl').y - t.y - 34) < 1, 'the throw control moved up by the home bar');
  // The table's backdrop still reaches the screen's edges behind the notch.
  const [top] = looks(notched.shot, [{ x: 0, y: 0, w: notched.s.width, h: 40 }], 2);
  assert.ok(top.colours > 3, `the table is drawn under the notch too: ${JSON.stringify(top)}`);
});
