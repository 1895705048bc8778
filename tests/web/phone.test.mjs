// What a phone's browser does differently from a computer's: a soft
// keyboard's text (no key presses: committed text and IME compositions, as
// the DevTools protocol's Input.insertText and Input.imeSetComposition give
// it), knocks felt as vibration (off with the sound), no share sheet (the
// invitation copied, the code grouped for reading out), a network that comes
// back, and a clip in the format the browser plays, or a message.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, writeFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import {
  copySite, firstStart, setOffline, openGame, phone, phonePage, probe, screenshot, serverAndBrowserFor, sleep, startServer, tap, waitFor, waitScene,
} from './harness.mjs';

const env = serverAndBrowserFor({ before, after });

const freshPhone = async (options) => phonePage(await env.browser.createBrowserContext(), options);
const nameField = async (page) => (await probe(page)).fields.NameInput;

// A soft keyboard's Backspace: key code 229 and the deletion done by the
// keyboard itself, as Android's keyboards send it.
async function softBackspace(cdp) {
  for (const type of ['rawKeyDown', 'keyUp'])
    await cdp.send('Input.dispatchKeyEvent', { type, windowsVirtualKeyCode: 229, key: 'Unidentified',
      commands: type === 'rawKeyDown' ? ['deleteBackward'] : [] });
}

test('text from a soft keyboard reaches the name field, and no letter is lost after Backspace', async () => {
  const page = await freshPhone();
  await openGame(page, env.server.url + '?scene=Account');
  await tap(page, 'Male');
  await tap(page, 'Photo 1');
  await tap(page, 'NameInput');
  const cdp = await page.createCDPSession();
  const until = (want, what) => waitFor(page, (s) => s.fields.NameInput === want, what, 10000);

  // Committed text, then a word composed letter by letter and committed.
  await cdp.send('Input.insertText', { text: 'Zo' });
  await until('Zo', 'committed text');
  await cdp.send('Input.imeSetComposition', { text: 'v', selectionStart: 1, selectionEnd: 1 });
  await cdp.send('Input.imeSetComposition', { text: 'vu', selectionStart: 2, selectionEnd: 2 });
  await until('Zovu', 'the composition as it is typed');
  await cdp.send('Input.insertText', { text: 'vu' }); // the keyboard commits the word
  await until('Zovu', 'the committed composition, once');

  // Backspace past the empty field, then letters: every one arrives.
  for (let i = 0; i < 6; i++) await softBackspace(cdp);
  await until('', 'the field emptied by Backspace');
  await cdp.send('Input.insertText', { text: 'R' });
  await cdp.send('Input.insertText', { text: 'ure' });
  await until('Rure', 'the letters after Backspace on the empty field');

  // A real keyboard still types each letter once.
  await page.keyboard.type('x', { delay: 30 });
  await until('Rurex', 'a key of a real keyboard');
  await page.keyboard.press('Backspace');
  await until('Rure', 'a real Backspace');
  await page.close();
});

test('knocks are felt where the phone vibrates, and not with the sound off', async () => {
  const page = await freshPhone();
  await page.evaluateOnNewDocument(() => {
    window.velkodaBuzzes = [];
    navigator.vibrate = (ms) => { window.velkodaBuzzes.push(ms); return true; };
  });
  await openGame(page, env.server.url + '?scene=Lawkal');
  await tap(page, 'ScreenClickBtn');
  await waitFor(page, (s) => s.dice.length === 6 && s.dice.every((d) => d.atRest), 'six dice at rest', 30000);
  const felt = await page.evaluate(() => window.velkodaBuzzes.slice());
  assert.ok(felt.length >= 1, 'the throw was felt');
  assert.ok(felt.every((ms) => ms >= 10 && ms <= 35), `short pulses: ${felt}`);

  await tap(page, 'SoundButton'); // sound off
  await sleep(2200); // past the throw guard
  await page.evaluate(() => { window.velkodaBuzzes.length = 0; });
  await tap(page, 'ScreenClickBtn');
  await waitFor(page, (s) => s.dice.some((d) => !d.atRest), 'the dice thrown again', 5000);
  await waitFor(page, (s) => s.dice.every((d) => d.atRest), 'six dice at rest again', 30000);
  assert.deepEqual(await page.evaluate(() => window.velkodaBuzzes), [], 'silent and still with the sound off');
  await page.close();
});

// No Web Share here (headless Chromium has none, as most desktops and some
// webviews): "Share the code" copies the invitation, text and link, and says
// so; the code is shown in groups for reading out, and a tap on it copies it.
test('without a share sheet the invitation is copied and the code is grouped', async () => {
  const context = await env.browser.createBrowserContext();
  // Reading it back is the test's; the page only writes.
  await context.overridePermissions(new URL(env.server.url).origin, ['clipboard-read', 'clipboard-sanitized-write']);
  const page = await phonePage(context);
  await firstStart(page, env.server.url);
  assert.equal(await page.evaluate(() => typeof navigator.share), 'undefined', 'no share sheet in this browser');
  await tap(page, 'Online');
  await tap(page, 'CreateRoom');
  const shown = await waitFor(page, (s) => s.texts.some((t) => /^\d{1,3}( \d{4})+$/.test(t)), 'the grouped code', 15000);
  const grouped = shown.texts.find((t) => /^\d{1,3}( \d{4})+$/.test(t));
  const code = grouped.replaceAll(' ', '');
  assert.ok(code.length >= 8 && code.length <= 11, grouped);

  await tap(page, 'ShareCode');
  await waitFor(page, (s) => s.texts.includes('Invitation copied'), 'the copy confirmed', 10000);
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  assert.ok(copied.includes(`"${code}"`), 'the invitation names the code: ' + copied);
  assert.ok(copied.includes(`/?room=${code}`), 'and carries the link: ' + copied);
  assert.ok(!(await probe(page)).texts.includes('Whatsapp Not Found'));
  await screenshot(page, 'web-invitation-copied');

  await sleep(1500); // the popup goes
  await tap(page, 'MyCodeBox');
  await waitFor(page, (s) => s.texts.includes('Code copied'), 'the code copied', 10000);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), code);
  await page.close();
  await context.close();
});

test('"Play online" comes back to the menu with the network', async () => {
  const page = await freshPhone();
  await firstStart(page, env.server.url);
  const offered = (s) => s.controls.some((c) => c.name === 'Online' && c.tappable);
  await setOffline(page, true);
  await waitFor(page, (s) => !offered(s), 'online play gone with the network', 10000);
  await setOffline(page, false);
  await waitFor(page, offered, 'online play back with the network, without a reload', 10000);
  await page.close();
});

// The clip in the format this browser plays: with VP9 said unplayable, the
// H.264 twin plays; a clip that cannot be decoded at all says so and leads
// back to the menu instead of a black screen.
test('the clip plays its H.264 twin where VP9 does not play, and says so when nothing plays', async () => {
  const landscape = { ...phone, width: phone.height, height: phone.width, deviceScaleFactor: 1, isLandscape: true };
  const page = await freshPhone({ viewport: landscape });
  await page.evaluateOnNewDocument(() => {
    const can = HTMLMediaElement.prototype.canPlayType;
    HTMLMediaElement.prototype.canPlayType = function (type) { return /webm/.test(type) ? '' : can.call(this, type); };
  });
  await openGame(page, env.server.url + '?scene=' + encodeURIComponent('OnlineVideo Tutorial'));
  const start = await waitFor(page, (s) => s.video && s.video.playing && s.video.serial > 1, 'the clip playing', 20000);
  await waitFor(page, (s) => s.video.serial - start.video.serial >= 12, 'the clip moving on', 20000);
  const files = await page.evaluate(() => Module.velkodaVideo.state().map((c) => c.url));
  assert.ok(files.length === 1 && files[0].endsWith('.mp4'), `the MP4 plays: ${files}`);
  await page.close();

  // Both files spoiled: same names and sizes, no clip in them.
  const copy = copySite();
  const spoiled = await startServer(copy.dir);
  try {
    for (const f of readdirSync(copy.dir).filter((n) => /^tutorial\..*\.(webm|mp4)$/.test(n)))
      writeFileSync(join(copy.dir, f), Buffer.alloc(statSync(join(copy.dir, f)).size, 0x5a));
    const broken = await freshPhone({ viewport: landscape });
    await openGame(broken, spoiled.url + '?scene=' + encodeURIComponent('OnlineVideo Tutorial'));
    const told = await waitFor(broken, (s) => s.active.includes('ClipFailed'), 'the clip\'s failure told', 20000);
    assert.ok(told.texts.includes('This device cannot play the clip.'));
    assert.ok(told.video.failed, 'the game knows the clip does not play');
    await sleep(300);
    await screenshot(broken, 'web-clip-failed');
    await tap(broken, 'ClipFailedBack');
    await waitScene(broken, 'MainScene', 15000);
    await broken.close();
  } finally {
    await spoiled.stop();
    copy.remove();
  }
});
