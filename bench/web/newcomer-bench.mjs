// A newcomer's first minutes in a phone's browser, timed: from opening the
// link to the first throw on the local table whose six dice have come to
// rest. The script follows the screen as a new player would, doing what
// each screen asks and nothing it does not show:
//   splash        a tap where the game takes one, else it waits
//   profile       "Male", the third picture, the name "Zovu", "Let's play"
//   tutorial      the shake hint: a tap on the table (the phone reports no
//                 motion: refused, or a computer; the hint says a tap works
//                 where shaking cannot); should the hint stay, a shake of the
//                 phone, as a phone player would try next. Then the glowing
//                 button, the eye, and a tap on the closing panel where it
//                 takes one
//   menu          "Play on this phone"
//   table         a tap, then the dice come to rest
// Two players: one who taps at once, and one who reads each new screen for
// a while (VELKODA_BENCH_READ_MS, 1500) before doing anything. Each run is
// a fresh browser profile.
// Run after scripts/build-web (tests/web/node_modules in place):
//   VELKODA_SERVER=build/web-host/bin/velkoda-server VELKODA_WEB_SITE=build/web/site node bench/web/newcomer-bench.mjs
// VELKODA_BENCH_RUNS (3) runs each; VELKODA_BENCH_DPR (1) the phone's pixel
// ratio (software rendering at 3 draws nine times the pixels of a phone's GPU).
import {
  launchBrowser, phone, phonePage, probe, shakePhone, sleep, startServer,
} from '../../tests/web/harness.mjs';

const runs = Number(process.env.VELKODA_BENCH_RUNS || 3);
const readMs = Number(process.env.VELKODA_BENCH_READ_MS || 1500);
const dpr = Number(process.env.VELKODA_BENCH_DPR || 1);
const limitMs = 120000;

const active = (s, name) => s.active.includes(name);
const tappable = (s, name) => s.controls.find((c) => c.name === name && c.tappable);

// What the screen shows, as the newcomer tells screens apart.
function screenOf(s) {
  if (!s.started) return 'loading';
  const shown = ['GenderChoosePanel', 'MalePanel', 'NamePanel', 'Tutorial1', 'Tutorial2', 'Tutorial3', 'Tutorial5',
    'MainPanel'].filter((n) => active(s, n));
  return `${s.scene}:${shown.join('+')}`;
}

async function touch(page, c) {
  await page.touchscreen.tap(c.x + c.w / 2, c.y + c.h / 2);
}

// A few of the game's frames, so that what was typed has been taken.
async function nextFrames(page) {
  const frames = (await probe(page)).frames;
  while ((await probe(page)).frames < frames + 3) await sleep(10);
  await sleep(50);
}

// One newcomer; the milliseconds from the link to six dice at rest on the
// local table, and the screens met on the way.
async function newcomer(server, reading) {
  const browser = await launchBrowser(server.browserArgs);
  const page = await phonePage(browser, { viewport: { ...phone, deviceScaleFactor: dpr } });
  const start = Date.now();
  await page.goto(server.url);
  const met = [];
  let seen = '', readUntil = 0, shakeHintTappedAt = 0, thrown = false, typed = false;
  try {
    while (Date.now() - start < limitMs) {
      const s = await probe(page);
      const screen = screenOf(s);
      if (screen !== seen) {
        seen = screen;
        met.push(`${((Date.now() - start) / 1000).toFixed(1)} ${screen}`);
        readUntil = Date.now() + (reading && s.started ? readMs : 0);
      }
      if (!s.started || Date.now() < readUntil) {
        await sleep(30);
        continue;
      }
      if (s.scene === 'Lawkal') {
        if (thrown && s.dice.length === 6 && s.dice.every((d) => d.atRest)) return { ms: Date.now() - start, met };
        const c = !thrown && tappable(s, 'ScreenClickBtn');
        if (c) {
          await touch(page, c);
          thrown = true;
        }
      } else if (s.scene === 'Splash') {
        const c = tappable(s, 'SplashTap');
        if (c) await touch(page, c);
      } else if (s.scene === 'Account') {
        if (active(s, 'GenderChoosePanel') && tappable(s, 'Male')) await touch(page, tappable(s, 'Male'));
        else if (active(s, 'MalePanel') && tappable(s, 'Photo 3')) await touch(page, tappable(s, 'Photo 3'));
        else if (active(s, 'NamePanel') && tappable(s, 'Submit') && (!typed || Date.now() - typed > 2500)) {
          // The name, and "Let's play"; still here a while later (the name
          // did not take), the player types it again.
          await touch(page, tappable(s, 'NameInput'));
          await nextFrames(page); // the field has the keyboard
          await page.keyboard.type('Zovu', { delay: reading ? 120 : 0 });
          await nextFrames(page); // the name has reached the game
          await touch(page, tappable(s, 'Submit')); // the profile is stored a second later
          typed = Date.now();
        }
      } else if (s.scene === 'Tutorial') {
        if (active(s, 'Tutorial5')) {
          const c = tappable(s, 'TutorialDoneTap');
          if (c) await touch(page, c);
        } else if (active(s, 'Tutorial3') && tappable(s, 'TopViewButton')) {
          await touch(page, tappable(s, 'TopViewButton'));
        } else if (active(s, 'Tutorial2') && tappable(s, 'TouchControl')) {
          await touch(page, tappable(s, 'TouchControl'));
          await sleep(400);
        } else if (active(s, 'Tutorial1')) {
          if (!shakeHintTappedAt) {
            await touch(page, tappable(s, 'ScreenClickBtn'));
            shakeHintTappedAt = Date.now();
          } else if (Date.now() - shakeHintTappedAt > 4000) {
            await shakePhone(page); // the tap did not do it: the phone is shaken
            shakeHintTappedAt = Date.now() + 60000;
          }
        }
      } else if (s.scene === 'MainScene' && active(s, 'MainPanel')) {
        const c = tappable(s, 'Play');
        if (c) await touch(page, c);
      }
      await sleep(30);
    }
    throw new Error('no settled throw within ' + limitMs / 1000 + ' s; screens met: ' + met.join(' | '));
  } finally {
    await browser.close();
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const server = await startServer();
try {
  for (const reading of [false, true]) {
    const times = [];
    for (let i = 0; i < runs; i++) {
      const r = await newcomer(server, reading);
      times.push(r.ms);
      if (i === 0) console.log(`  ${reading ? 'reading' : 'instant'}: ${r.met.join(' | ')}`);
    }
    console.log(`newcomer, ${reading ? `reading each screen for ${readMs / 1000} s` : 'tapping at once'} ` +
      `(390x844 @${dpr}, ${runs} fresh starts): median ${(median(times) / 1000).toFixed(1)} s ` +
      `(${times.map((t) => (t / 1000).toFixed(1)).join(', ')})`);
  }
} finally {
  await server.stop();
}
