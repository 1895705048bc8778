// A phone's browser against the desktop game, both on velkoda-server over
// TLS (a certificate made for the run, trusted by the browser by its key and
// by the desktop game through its ca_file setting): the
// desktop (a scripted `velkoda`) creates the room, the browser opens its
// invitation link, chooses a symbol, the desktop throws; the browser's dice
// at rest lie as the desktop's; the browser passes the throw back, the
// desktop leaves, and the browser is back in the menu.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchBrowser, openGame, phone, phonePage, probe, sleep, startServer, tap, waitFor, waitScene } from './harness.mjs';
import { poses, thrownAndStill } from './dice.mjs';

const game = process.env.VELKODA_GAME;
let server, browser, work;
before(async () => {
  server = await startServer(undefined, { tls: true });
  browser = await launchBrowser(server.browserArgs);
  work = mkdtempSync(join(tmpdir(), 'velkoda-desktop-'));
});
after(async () => {
  await browser?.close();
  await server?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

const active = (name) => (s) => s.active.includes(name);

async function waitForFile(file, timeoutMs) {
  const end = Date.now() + timeoutMs;
  while (!existsSync(file)) {
    if (Date.now() > end) throw new Error('no ' + file);
    await sleep(100);
  }
}

// The desktop game as a player: creates the room, waits for the symbol,
// throws, writes down the dice at rest, and leaves once the throw came back.
function startDesktop(port) {
  writeFileSync(join(work, 'velkoda.toml'), `[online]
database_url = "wss://127.0.0.1:${port}"
sign_in_url = "https://127.0.0.1:${port}"
sign_in_key = "velkoda-local"
game_server_url = "https://127.0.0.1:${port}/Velkoda/default.php"
reachability = "online"
ca_file = "${server.caFile}"
`);
  writeFileSync(join(work, 'desktop.vks'), `set-setting ACInfo M,3,Zovu
write-file /DotNet4.dll x
write-file /Token.dll x
wait-scene MainScene 15
click Online
click CreateRoom
wait-text MyCode 30
save-text MyCode ${work}/code
wait-scene Anline 120
wait-active "ChosenSymbol 3" 60
click ThrowControl
wait-presentation 5.5 30
dump-dice ${work}/desktop-dice.txt
wait-for-file ${work}/browser-passed 90
wait-active WaitingforOpponentOption 20
click BackButton
click LeaveRoom
wait-scene MainScene 20
`);
  const proc = spawn(game, ['--script', join(work, 'desktop.vks'), '--realtime', '--data-dir', join(work, 'data'),
    '--config', join(work, 'velkoda.toml'), '--seed', '7'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  proc.stdout.on('data', (d) => { output += d; });
  proc.stderr.on('data', (d) => { output += d; });
  const exited = new Promise((resolve) => proc.on('exit', (code) => resolve(code)));
  return { exited, output: () => output, kill: () => proc.kill('SIGKILL') };
}

test('a browser plays the desktop game', { skip: !game && 'VELKODA_GAME is not set' }, async () => {
  const port = Number(new URL(server.url).port);
  const desktop = startDesktop(port);
  try {
    await waitForFile(join(work, 'code'), 30000);
    const code = readFileSync(join(work, 'code'), 'utf8').replace(/\s+/g, ''); // shown grouped for reading out
    const context = await browser.createBrowserContext();
    const page = await phonePage(context, { viewport: { ...phone, deviceScaleFactor: 1 } });
    await openGame(page, `${server.url}?room=${code}`);
    await waitScene(page, 'Account', 20000);
    await tap(page, 'Female');
    await tap(page, 'Photo 2');
    await tap(page, 'NameInput');
    await page.keyboard.type('Rure', { delay: 30 });
    await tap(page, 'Submit');
    // Invited: from the profile straight to the join panel.
    await waitScene(page, 'MainScene', 20000);
    await tap(page, 'Join');
    await waitScene(page, 'Anline', 30000);

    await waitFor(page, active('ClientQuiltoButtonOption'), 'the symbol choice', 15000);
    const start = poses(await probe(page));
    await tap(page, 'Symbol 3');
    await tap(page, 'Ready');
    await waitFor(page, active('WaitingforOpponentOption'), 'the throw back to the browser', 60000);
    await waitForFile(join(work, 'desktop-dice.txt'), 30000);
    const line = readFileSync(join(work, 'desktop-dice.txt'), 'utf8').trim().split('\n').pop();
    const there = line.split(' ').slice(3).map((p) => p.split(',').map(Number));
    const here = await thrownAndStill(page, start);
    assert.equal(here.length, 6);
    here.forEach((p, i) => p.forEach((v, k) => assert.ok(Math.abs(v - there[i][k]) < 1e-3,
      `die ${i + 1} lies in the browser as on the desktop: ${JSON.stringify(p)} vs ${JSON.stringify(there[i])}`)));

    await tap(page, 'ChangeTurn');
    await waitFor(page, active('ClientQuiltoButtonOption'), 'the choice back in the browser', 15000);
    writeFileSync(join(work, 'browser-passed'), '');
    await waitFor(page, active('RoomDeletedAnimation'), 'the room closed by the desktop', 30000);
    await waitScene(page, 'MainScene', 15000);
    assert.equal(await desktop.exited, 0, 'the desktop script ran through:\n' + desktop.output());
    await context.close();
  } finally {
    desktop.kill();
  }
});
