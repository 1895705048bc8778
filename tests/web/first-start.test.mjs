// A first start in a phone's browser: the splash, the profile made by taps,
// the tutorial on the table, the menu; each screen is looked at. Then a
// reload starts from the stored profile (kept in the browser's storage).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  checkScreen, openGame, phoneAtRest, phonePage, probe, reloadGame, screenshot, serverAndBrowserFor, shakePhone, sleep, tap, waitFor, waitScene,
} from './harness.mjs';

const env = serverAndBrowserFor({ before, after });

test('first start: splash, profile, tutorial, menu; a reload keeps the profile', async () => {
  const page = await phonePage(env.browser);
  await openGame(page, env.server.url);
  assert.equal((await probe(page)).scene, 'Splash');
  await sleep(800); // the logo fades in
  await checkScreen(page, await screenshot(page, 'web-splash'), [], assert);

  // The profile: male, picture 3, a name typed on the (phone's) keyboard.
  await waitScene(page, 'Account', 15000);
  await tap(page, 'Male');
  await tap(page, 'Photo 3');
  await tap(page, 'NameInput');
  await page.keyboard.type('Zovu', { delay: 30 });
  await waitFor(page, () => true, 'a frame');
  await checkScreen(page, await screenshot(page, 'web-profile'), ['NameInput', 'Submit'], assert);
  await tap(page, 'Submit');

  // The tutorial table: a shake of the phone, a touch, the top view.
  await waitScene(page, 'Tutorial', 15000);
  await phoneAtRest(page);
  await sleep(500);
  await checkScreen(page, await screenshot(page, 'web-tutorial'), ['SkipTutorial'], assert);
  await shakePhone(page);
  await waitFor(page, (s) => s.dice.length === 6, 'six dice thrown by the shake', 10000);
  await tap(page, 'TouchControl');
  await tap(page, 'TopViewButton');

  await waitScene(page, 'MainScene', 60000);
  await sleep(1500); // the menu's opening animation
  const menu = await checkScreen(page, await screenshot(page, 'web-menu'), ['Play', 'HowToPlay'], assert);
  // The page's own server is there: online play is offered.
  assert.ok(menu.controls.some((c) => c.name === 'Online'), 'online play is offered');

  // Everything written so far is in the browser's storage; a reload finds it.
  await page.waitForFunction(() => window.velkodaTiming().stored !== null, { timeout: 5000 });
  await reloadGame(page);
  await waitScene(page, 'MainScene', 15000);
  assert.ok(!(await page.evaluate(() => document.getElementById('notice').classList.contains('shown'))),
    'no notice about storage');
  await page.close();
});
