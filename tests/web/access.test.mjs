// Playing without the screen or without a finger, in a desktop browser:
// the keyboard goes from the splash through the profile and the tutorial to
// a throw (Tab rings each control in turn, Enter presses, Space throws,
// Escape is back), and a screen reader finds the screen's controls named in
// a list and hears what happens in the live region. On a phone 360 pixels
// wide every control is at least 48 pixels both ways; the system's
// reduce-motion setting reaches the game.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import {
  liveRegion, looks, openGame, phonePage, probe, screenshot, serverAndBrowserFor, sleep, smallestControl,
  symbolNames, tap, waitFor, waitScene,
} from './harness.mjs';

const run = serverAndBrowserFor({ before, after });

// A desktop browser's window, portrait like the game; no touch.
const desktopWindow = { width: 480, height: 860, deviceScaleFactor: 1, isMobile: false, hasTouch: false };

async function key(page, name, times = 1) {
  for (let i = 0; i < times; i++) {
    await page.keyboard.press(name);
    await sleep(120);
  }
}

// Tab until the ring is on `name` (a bounded walk round the screen's stops).
async function tabTo(page, name) {
  for (let i = 0; i < 20; i++) {
    await key(page, 'Tab');
    const s = await probe(page);
    if (s.focus === name) return s;
  }
  throw new Error(`Tab never reached ${name}; stops: ${JSON.stringify((await probe(page)).controls.map((c) => c.name))}`);
}

test('by keyboard: splash, profile, tutorial and a throw; the ring shows and the list names the controls', async () => {
  const page = await phonePage(await run.browser.createBrowserContext(), { viewport: desktopWindow });
  await openGame(page, run.server.url);
  await waitScene(page, 'Splash');
  await sleep(300);
  await key(page, 'Enter'); // the splash goes at once
  await waitScene(page, 'Account', 3000);

  // The ring is drawn round the control in focus, and the page's focus is
  // on that control's button in the list, named as the screen names it.
  const male = await tabTo(page, 'Male');
  const c = male.controls.find((k) => k.name === 'Male');
  const png = await screenshot(page, 'web-keyboard-focus');
  const [ring, inside] = looks(png, [
    { x: c.x - 2, y: c.y + c.h / 2 - 6, w: 1, h: 12 }, // the ring's light band, just outside
    { x: c.x + 4, y: c.y + c.h / 2 - 6, w: 2, h: 12 },
  ]);
  assert.ok(ring.mean.every((v) => v > 200), `a light ring just outside the control: ${JSON.stringify(ring)}`);
  assert.ok(inside.mean.some((v) => v < 150), `the control itself is not ringed over: ${JSON.stringify(inside)}`);
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Male');

  await key(page, 'Enter');
  await tabTo(page, 'Photo 3');
  await key(page, 'Space');
  await tabTo(page, 'NameInput');
  await page.keyboard.type('Kay', { delay: 40 });
  await key(page, 'Enter'); // Enter in the field submits
  await waitScene(page, 'Tutorial', 5000);

  // A computer has no motion: Space throws and does the shake's step.
  await sleep(500);
  await key(page, 'Space');
  await waitFor(page, (s) => s.dice.length === 6, 'six dice thrown by Space', 5000);
  await waitFor(page, (s) => s.active.includes('Tutorial2'), 'the touch hint after the tapped step', 6000);
  await tabTo(page, 'SkipTutorial');
  await key(page, 'Enter');
  await waitScene(page, 'MainScene', 5000);

  // Through the list, as a screen reader presses a control.
  await sleep(1000);
  const labels = await page.evaluate(() => Array.from(document.querySelectorAll('#velkoda-controls button'),
    (b) => b.getAttribute('aria-label')));
  for (const label of ['Edit profile', 'Play on this phone', 'How to play'])
    assert.ok(labels.includes(label), `the list names "${label}": ${JSON.stringify(labels)}`);
  await page.evaluate(() => Array.from(document.querySelectorAll('#velkoda-controls button'))
    .find((b) => b.getAttribute('aria-label') === 'Play on this phone').click());
  await waitScene(page, 'Lawkal', 5000);
  await sleep(500);
  await key(page, 'Space');
  const rest = await waitFor(page, (s) => s.dice.length === 6 && s.dice.every((d) => d.atRest), 'the dice at rest', 30000);
  const faces = rest.dice.map((d) => symbolNames[d.face - 1]).join(', ');
  await page.waitForFunction((f) => document.getElementById('velkoda-live').textContent.includes(f), { timeout: 5000 },
    faces);
  const lines = await liveRegion(page);
  for (const heard of ['Menu', 'The table. Tap it, or press Space, to throw the dice.', faces])
    assert.ok(lines.includes(heard), `heard "${heard}": ${JSON.stringify(lines)}`);

  // Escape is the back key: on the table it does what the table's back
  // control does (a browser tab cannot quit): back to the menu.
  await key(page, 'Escape');
  await waitScene(page, 'MainScene', 15000);
  await page.close();
});

test('a phone 360 pixels wide: every control at least 48 pixels; the reduce-motion setting reaches the game', async () => {
  const narrow = { width: 360, height: 740, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
  const page = await phonePage(await run.browser.createBrowserContext(), { viewport: narrow });
  await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
  await openGame(page, run.server.url);
  await tap(page, 'SplashTap');
  await waitScene(page, 'Account', 3000);
  assert.equal((await probe(page)).reducedMotion, true, 'the game keeps its motion short');
  const small = (s) => s.controls.filter((c) => c.tappable && (c.w < smallestControl - 0.5 || c.h < smallestControl - 0.5));
  for (const step of ['Male', 'Photo 2']) {
    assert.deepEqual(small(await probe(page)), [], 'no control under 48 pixels');
    await tap(page, step);
  }
  await tap(page, 'Submit'); // no name yet: the field says why, and nothing is stored
  await sleep(300);
  assert.ok((await liveRegion(page)).includes('Type your name first'));
  assert.equal((await probe(page)).scene, 'Account');
  await page.close();
});
