// The local table in a phone's browser: a throw by a tap and one by a shake
// of the phone (device motion); both end with six dice at rest whose drawn
// top faces are the faces the game reads. Where the browser refuses the
// motion permission, a tap still throws and motion is not listened to.
// Escape, the back key, closes the table as it closes the app on a phone.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import {
  checkThrowResult, launchBrowser, liveRegion, openGame, phoneAtRest, phonePage, probe, shakePhone, sleep,
  startServer, symbolNames, tap, waitFor,
} from './harness.mjs';

let server, browser;
before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

test('a throw by tap, then one by a shake', async () => {
  const page = await phonePage(browser);
  await openGame(page, server.url + '?scene=Lawkal');
  await waitFor(page, (s) => s.scene === 'Lawkal', 'the local table');
  await phoneAtRest(page);
  await tap(page, 'ScreenClickBtn');
  await waitFor(page, (s) => s.dice.length === 6, 'six dice thrown by the tap', 5000);
  const first = await checkThrowResult(browser, page, assert, 'web-throw-tap');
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
  const second = await checkThrowResult(browser, page, assert, 'web-throw-shake');
  assert.notDeepEqual(second.dice.map((d) => [d.screenX, d.screenY]), first.dice.map((d) => [d.screenX, d.screenY]),
    'the shake threw the dice again');

  // Escape is the back key; on the table it closes the game, and the page offers a new start.
  await page.keyboard.press('Escape');
  await page.waitForSelector('#cover.ended #again', { timeout: 10000 });
  await page.close();
});

test('motion refused: a tap throws, a shake does nothing', async () => {
  const page = await phonePage(browser);
  await page.evaluateOnNewDocument(() => {
    DeviceMotionEvent.requestPermission = () => Promise.resolve('denied');
  });
  await openGame(page, server.url + '?scene=Lawkal');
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
