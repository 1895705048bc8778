// The tutorial clip in a phone's browser, turned to landscape: the
// browser's own decoder plays it, the game shows its frames on time; the
// browser's back navigation leaves it as the phone's back key does.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  looks, openGame, phone, phonePage, screenshot, serverAndBrowserFor, waitFor,
} from './harness.mjs';

const env = serverAndBrowserFor({ before, after });

test('the tutorial clip plays', async () => {
  const landscape = { ...phone, width: phone.height, height: phone.width, isLandscape: true };
  const page = await phonePage(env.browser, { viewport: landscape });
  await openGame(page, env.server.url + '?scene=' + encodeURIComponent('OnlineVideo Tutorial'));
  const start = await waitFor(page, (s) => s.video && s.video.playing && s.video.serial > 1, 'the clip playing', 20000);
  assert.equal(start.video.width, 640);
  assert.equal(start.video.height, 360);
  assert.ok(start.video.frames > 24 * 10, `the whole clip is there: ${start.video.frames} frames`);
  // Two seconds of clip (24 frames a second) with new pictures all along; a
  // busy machine's software renderer may take longer to show them.
  const later = await waitFor(page, (s) => s.video && s.video.frame - start.video.frame >= 48 &&
    s.video.serial - start.video.serial >= 24, 'the clip moving on', 20000);
  const png = await screenshot(page, 'web-clip');
  const [middle] = looks(png, [{ x: later.width * 0.25, y: later.height * 0.25, w: later.width * 0.5, h: later.height * 0.5 }], 3);
  assert.ok(middle.spread > 8 && middle.colours > 20, `the clip's picture is drawn: ${JSON.stringify(middle)}`);

  // The browser's back navigation is a step back: one leaves the clip for
  // the menu (a phone's back key must be pressed twice), in the same page.
  await page.evaluate(() => { window.velkodaSamePage = true; });
  await page.evaluate(() => history.back());
  await waitFor(page, (s) => s.scene === 'MainScene', 'the menu after one back', 15000);
  assert.equal(await page.evaluate(() => window.velkodaSamePage), true, 'the same page, not reloaded');
  await page.close();
});
