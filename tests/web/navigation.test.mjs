// The browser's history walks the game's screens in a phone's browser: each
// screen and panel is one entry, back and forward (and an edge swipe, which
// is the same to the page) move through them as the on-screen controls do,
// in the same page, never reloading it; back on the menu leaves the page.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  checkScreen, firstStart, phonePage, probe, screenshot, serverAndBrowserFor, settledStep, sleep, tap, waitFor,
  waitScene,
} from './harness.mjs';

const env = serverAndBrowserFor({ before, after });

const back = (page) => page.evaluate(() => history.back());
const forward = (page) => page.evaluate(() => history.forward());
// A phone of its own: storage of its own, so each test makes its profile.
async function freshPhone() {
  return phonePage(await env.browser.createBrowserContext());
}

test('back and forward walk the screens; back on the menu leaves the page', async () => {
  const page = await freshPhone();
  await firstStart(page, env.server.url);
  await settledStep(page, 0, 'the menu');
  await page.evaluate(() => { window.velkodaSamePage = true; });

  // Menu → local table → back → forward → the table's own back control.
  await tap(page, 'Play');
  await waitScene(page, 'Lawkal', 15000);
  await settledStep(page, 1, 'the local table');
  await back(page);
  await waitScene(page, 'MainScene', 15000);
  await settledStep(page, 0, 'the menu after back');
  await sleep(1000);
  await checkScreen(page, await screenshot(page, 'web-back'), ['Play', 'HowToPlay'], assert);
  await forward(page);
  await waitScene(page, 'Lawkal', 15000);
  await settledStep(page, 1, 'the local table again after forward');
  await tap(page, 'BackButton');
  await waitScene(page, 'MainScene', 15000);
  await settledStep(page, 0, 'the menu after the back control');

  // The menu's panels: online choice, join panel, and back through them.
  await tap(page, 'Online');
  await settledStep(page, 1, 'the online choice');
  await tap(page, 'JoinRoom');
  await settledStep(page, 2, 'the join panel');
  await back(page);
  await waitFor(page, (s) => s.active.includes('OnlineChoice') && !s.active.includes('JoinRoomPanel'),
    'the online choice after back', 10000);
  await settledStep(page, 1, 'the online choice after back');
  await back(page);
  await waitFor(page, (s) => s.active.includes('MainPanel') && !s.active.includes('OnlineChoice'),
    'the main panel after back', 10000);
  await settledStep(page, 0, 'the main panel');
  assert.equal(await page.evaluate(() => window.velkodaSamePage), true, 'one page all along, never reloaded');
  assert.ok(!(await page.evaluate(() => document.getElementById('cover').classList.contains('ended'))),
    'the game never closed');

  // Back on the menu is the browser's: it leaves the page.
  await back(page);
  await page.waitForFunction(() => !window.velkodaProbe, { timeout: 10000 }).catch(() => {});
  assert.equal(page.url(), 'about:blank', 'back on the menu left the page');
  await page.close();
});

// A back that the game answers without leaving the screen (the table's open
// settings panel closes) leaves the history a step above the menu, so the
// next back leaves the table.
test('back with the settings panel open closes it and keeps the table a step above the menu', async () => {
  const page = await freshPhone();
  await firstStart(page, env.server.url, { photo: 'F2', name: 'Rure' });
  await tap(page, 'Play');
  await waitScene(page, 'Lawkal', 15000);
  await settledStep(page, 1, 'the local table');
  await tap(page, 'SettingsButton');
  await waitFor(page, (s) => s.active.includes('SettingsCard'), 'the settings panel', 5000);
  await back(page);
  await waitFor(page, (s) => !s.active.includes('SettingsCard'), 'the panel closed by back', 5000);
  assert.equal((await probe(page)).scene, 'Lawkal', 'still on the table');
  await settledStep(page, 1, 'the table again after the panel closed');
  await back(page);
  await waitScene(page, 'MainScene', 15000);
  await page.close();
});
