// The local table in a phone's browser: a throw by a tap and one by a shake
// of the phone (device motion); both end with six dice at rest whose drawn
// top faces are the faces the game reads. Where the browser refuses the
// motion permission, a tap still throws and motion is not listened to; it is
// asked inside a tap (a user activation), and asked again after a failed ask.
// Escape, the back key, does what the table's back control does: back to
// the menu, in the same page. The first tap makes the page fullscreen.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  checkThrowResult, liveRegion, openGame, phoneAtRest, phonePage, probe, serverAndBrowserFor, shakePhone, sleep,
  symbolNames, tap, waitFor,
} from './harness.mjs';

const env = serverAndBrowserFor({ before, after });

test('a throw by tap, then one by a shake', async () => {
  const page = await phonePage(env.browser);
  await openGame(page, env.server.url + '?scene=Lawkal');
  await waitFor(page, (s) => s.scene === 'Lawkal', 'the local table');
  await phoneAtRest(page);
  assert.equal(await page.evaluate(() => document.fullscreenElement), null);
  await tap(page, 'ScreenClickBtn');
  await waitFor(page, (s) => s.dice.length === 6, 'six dice thrown by the tap', 5000);
  // A phone's first tap asks for the whole screen, as games do.
  assert.equal(await page.evaluate(() => document.fullscreenElement === document.documentElement), true,
    'fullscreen after the first tap');
  const first = await checkThrowResult(page, assert, 'web-throw-tap');
  // A player who cannot see the table hears the six faces it shows, once the dice rest.
  const faces = first.dice.map((d) => symbolNames[d.face - 1]).join(', ');
  await page.waitForFunction((f) => document.getElementById('velkoda-live').textContent.includes(f), { timeout: 5000 },
    faces).catch(() => {});
  const lines = await liveRegion(page);
  assert.equal(lines.filter((l) => /^(\w+, ){5}\w+$/.test(l)).pop(), faces,
    'the live region\'s last faces are the six the table shows: ' + JSON.stringify(lines));

  await sleep(2200); // past the guard that keeps a second throw from the first
  await shakePhone(page);
  await waitFor(page, (s) => s.dice.some((d) => !d.atRest), 'the dice moving after the shake', 5000);
  const second = await checkThrowResult(page, assert, 'web-throw-shake');
  assert.notDeepEqual(second.dice.map((d) => [d.screenX, d.screenY]), first.dice.map((d) => [d.screenX, d.screenY]),
    'the shake threw the dice again');

  // Escape is the back key: on the table it goes back to the menu, as the
  // table's back control does; the page is not reloaded.
  await page.evaluate(() => { window.velkodaSamePage = true; });
  await page.keyboard.press('Escape');
  await waitFor(page, (s) => s.scene === 'MainScene', 'the menu after Escape', 15000);
  assert.equal(await page.evaluate(() => window.velkodaSamePage), true, 'the same page, not reloaded');
  assert.ok(!(await page.evaluate(() => document.getElementById('cover').classList.contains('ended'))),
    'the game has not closed');
  await page.close();
});

test('motion refused: a tap throws, a shake does nothing', async () => {
  const page = await phonePage(env.browser);
  await page.evaluateOnNewDocument(() => {
    DeviceMotionEvent.requestPermission = () => Promise.resolve('denied');
  });
  await openGame(page, env.server.url + '?scene=Lawkal');
  await waitFor(page, (s) => s.scene === 'Lawkal', 'the local table');
  await tap(page, 'ScreenClickBtn'); // also the first gesture: the permission is asked and refused
  await waitFor(page, (s) => s.dice.length === 6, 'six dice thrown by the tap', 5000);
  await waitFor(page, (s) => s.dice.every((d) => d.atRest), 'six dice at rest', 30000);
  await sleep(2200);
  await shakePhone(page);
  await sleep(1000);
  assert.ok((await probe(page)).dice.every((d) => d.atRest), 'motion is not listened to without permission');
  await page.close();
});

// The browser grants motion only to an ask made inside a user activation (a
// touchend or click, not a pointerdown). The stub refuses the first ask
// whatever happens and then grants every ask made within an activation, as
// iOS does: the game asks again on the next tap, and a shake throws after it.
test('motion is asked inside a tap, and again after an ask that failed', async () => {
  const page = await phonePage(env.browser);
  await page.evaluateOnNewDocument(() => {
    window.velkodaAsks = [];
    DeviceMotionEvent.requestPermission = () => {
      const active = navigator.userActivation.isActive;
      window.velkodaAsks.push(active);
      if (window.velkodaAsks.length === 1 || !active) // refused a moment later, as a browser does
        return new Promise((resolve, reject) =>
          setTimeout(() => reject(new DOMException('needs a user activation', 'NotAllowedError')), 100));
      return Promise.resolve('granted');
    };
  });
  await openGame(page, env.server.url + '?scene=Lawkal');
  await waitFor(page, (s) => s.scene === 'Lawkal', 'the local table');
  await tap(page, 'ScreenClickBtn'); // the first ask fails
  await waitFor(page, (s) => s.dice.length === 6 && s.dice.every((d) => d.atRest), 'six dice at rest', 30000);
  await sleep(2200);
  await shakePhone(page);
  await sleep(1000);
  assert.ok((await probe(page)).dice.every((d) => d.atRest), 'no motion before the permission');
  await tap(page, 'TopViewButton'); // any later tap asks again
  await page.waitForFunction(() => window.velkodaAsks.length >= 2, { timeout: 5000 });
  assert.deepEqual(await page.evaluate(() => window.velkodaAsks.slice(0, 2)), [true, true],
    'each ask was made inside a user activation');
  await sleep(500);
  await shakePhone(page);
  await waitFor(page, (s) => s.dice.some((d) => !d.atRest), 'the dice moving after the shake', 5000);
  await page.close();
});
