// Two phones play online in their browsers through velkoda-server over TLS
// (a certificate made for the run, trusted by the browser): the first
// creates a room and shares the invitation (the share sheet is caught), the
// second opens the link from it and lands on the join panel with the code in
// it; a symbol, Ready, a throw, the same recorded dice at rest on both; Pass
// turn; leaving takes both back to the menu. Then a phone whose network goes
// away mid-game (DevTools' offline mode and a cut relay): both show what the
// desktop game shows.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import {
  catchShare, createAndShare, firstStart, hide, launchBrowser, liveRegion, phone, phonePage, probe, setOffline,
  settledStep, sleep, startRelay, startServer, tap, waitFor, waitScene,
} from './harness.mjs';
import { playOneTurn } from './dice.mjs';

let server, browser;
before(async () => {
  server = await startServer(undefined, { tls: true });
  browser = await launchBrowser(server.browserArgs);
});
async function closePhones() {
  while (phones.length) await phones.pop().close().catch(() => {});
}

after(async () => {
  await closePhones();
  await browser?.close();
  await server?.stop();
});

const active = (name) => (s) => s.active.includes(name);
const phones = [];

// Phone-sized screens drawn at one device pixel per CSS pixel: two or four
// software-rendered pages share the machine, and the online game needs frames
// more than it needs sharpness (the look is tested elsewhere).
const onlinePhone = { ...phone, deviceScaleFactor: 1 };

// A phone of its own (its own storage), whose share sheet hands the shared
// text to the test.
async function newPhone() {
  const context = await browser.createBrowserContext();
  const page = await phonePage(context, { viewport: onlinePhone });
  await catchShare(page);
  phones.push(context);
  return page;
}

// Both phones in one room, the second through the invitation link (opened
// on joinerSite, the same server by another way, when given).
async function meet(names, joinerSite) {
  const a = await newPhone();
  await firstStart(a, server.url, { photo: 'M3', name: names[0] });
  const { link, code } = await createAndShare(a, assert);
  assert.ok(link.startsWith(server.url.replace(/\/$/, '')), 'the link leads to the page\'s own server');

  const b = await newPhone();
  const joinLink = joinerSite ? new URL(link.slice(link.indexOf('/?')), joinerSite).href : link;
  await firstStart(b, joinLink, { photo: 'F2', name: names[1] });
  await waitFor(b, (s) => s.controls.some((c) => c.name === 'Join' && c.tappable), 'the join panel', 10000);
  // Told who invited them, on the panel and to a screen reader.
  assert.ok((await probe(b)).active.includes('InvitedText'), 'the join panel says the friend was invited');
  const said = await liveRegion(b);
  assert.ok(said.some((line) => line.includes(`${names[0]} invited you: press Join`)), 'and who invited them: ' + said.join(' | '));
  await tap(b, 'Join');
  await Promise.all([waitScene(a, 'Anline', 30000), waitScene(b, 'Anline', 30000)]);
  return { a, b, code };
}

test('two phones: invitation link, a throw seen alike, pass turn, leave', async () => {
  const { a, b } = await meet(['Zovu', 'Rure']);
  // The joiner chooses; the creator throws; then the creator chooses and
  // the joiner waits to throw.
  await playOneTurn(b, a, 3);
  await waitFor(b, active('WaitingforOpponentOption'), 'the joiner waiting to throw', 30000);

  // The joiner passes the throw back.
  await tap(b, 'ChangeTurn');
  await waitFor(b, active('ClientQuiltoButtonOption'), 'the choice back on the joiner', 10000);
  await waitFor(a, active('WaitingforOpponentOption'), 'the creator waiting to throw', 10000);

  // Leaving closes the room on both.
  await tap(a, 'BackButton');
  await tap(a, 'LeaveRoom'); // asked first: a friend is in the room
  await waitFor(b, active('RoomDeletedAnimation'), 'the room gone on the joiner', 15000);
  await Promise.all([waitScene(a, 'MainScene', 15000), waitScene(b, 'MainScene', 15000)]);
  await closePhones();
});

// A player switches to another app (the messaging app, to send the code on)
// for longer than the database's silence limit (8 s), and comes back: the
// hidden page got no frames, yet its connection lived on, so the room is
// still there and the game goes on. Then the browser's back on the table
// does what the table's back control does (asks, and leaves on "Leave"), and
// the other player is told within 2 s.
test('a player away in another app keeps the room; back on the table leaves it', async (t) => {
  await closePhones();
  const { a, b } = await meet(['Tovi', 'Mera']);
  await waitFor(b, active('ClientQuiltoButtonOption'), 'the symbol choice on the joiner', 15000);
  const show = await hide(b);
  await sleep(12000);
  await show();
  await tap(b, 'Symbol 3');
  await tap(b, 'Ready');
  await waitFor(a, active('ChosenSymbol 3'), 'the symbol of the player back from the other app', 20000);
  assert.ok(!(await probe(a)).active.includes('RoomDeletedAnimation'), 'the room lived on');

  // Back is the table's back control: it asks first ("Leave the game?"); a
  // second back answers "Stay", as back closes a panel; back again, and
  // "Leave" this time. Each back waits for the page's history to have caught
  // up with the screen (a frame or two after it shows): a back before that
  // would go past the page's first entry and leave it.
  await settledStep(b, 1, 'the online table');
  await b.evaluate(() => history.back());
  await waitFor(b, active('LeaveQuestion'), 'the leave question', 5000);
  await settledStep(b, 2, 'the leave question');
  await b.evaluate(() => history.back());
  await waitFor(b, (s) => !s.active.includes('LeaveQuestion'), 'the question answered by back', 5000);
  assert.equal((await probe(b)).scene, 'Anline', 'still at the table');
  await settledStep(b, 1, 'the online table after Stay');
  await b.evaluate(() => history.back());
  await waitFor(b, active('LeaveQuestion'), 'the leave question again', 5000);
  await tap(b, 'LeaveRoom');
  const since = Date.now();
  await waitFor(a, active('RoomDeletedAnimation'), 'the room gone on the creator', 5000);
  const told = Date.now() - since;
  t.diagnostic(`the creator was told the room closed ${told} ms after the friend left`);
  assert.ok(told <= 2000, `told within 2 s (${told} ms)`);
  await Promise.all([waitScene(a, 'MainScene', 15000), waitScene(b, 'MainScene', 15000)]);
  await closePhones();
});

// A page the phone freezes (a tab long in the background) answers nothing
// yet its browser would keep the socket open: the page closes it as it
// freezes, the server ends the room, and the other phone is told within the
// presence window (10 s). The frozen page, woken, finds the room gone.
test('a page frozen by the phone is noticed within the presence window', async (t) => {
  await closePhones();
  const { a, b } = await meet(['Ivo', 'Sena']);
  await waitFor(b, active('ClientQuiltoButtonOption'), 'the symbol choice on the joiner', 15000);
  const cdp = await b.createCDPSession();
  await cdp.send('Page.enable');
  const since = Date.now();
  await cdp.send('Page.setWebLifecycleState', { state: 'frozen' });
  await waitFor(a, active('RoomDeletedAnimation'), 'the room gone on the phone still in play', 15000);
  const noticed = Date.now() - since;
  t.diagnostic(`the frozen page was noticed after ${noticed} ms`);
  assert.ok(noticed <= 10000, `noticed within the presence window (${noticed} ms)`);
  // Woken, the page is still hidden (DevTools leaves it so, until its focus
  // is emulated): the phone's owner brings it back.
  await cdp.send('Page.setWebLifecycleState', { state: 'active' });
  await b.bringToFront();
  await cdp.send('Emulation.setFocusEmulationEnabled', { enabled: true });
  await Promise.all([waitScene(a, 'MainScene', 15000), waitScene(b, 'MainScene', 40000)]);
  await closePhones();
});

// A phone whose network goes away mid-game. DevTools' offline mode makes the
// browser say so (navigator.onLine false, the offline event), refuses new
// connections and stops the page's open WebSocket carrying messages, but the
// browser keeps that socket's TCP connection open and goes on answering the
// server's WebSocket pings itself, so the server would never learn that the
// phone is gone; a network that is really lost answers nothing. So the phone
// reaches the server through a relay that is cut at the same moment: nothing
// passes any more either way, and no connection is reset.
test('a phone that loses its network mid-game: both show what the desktop shows', async (t) => {
  await closePhones(); // whatever the test before left
  const relay = await startRelay(server.url);
  try {
    const { a, b } = await meet(['Dara', 'Lumi'], relay.url);
    // The table has started on the joiner (its symbol choice is up), and a
    // moment more for what its start sends (the room's delete on disconnect)
    // to reach the server before the network goes.
    await waitFor(b, active('ClientQuiltoButtonOption'), 'the symbol choice on the joiner', 15000);
    await sleep(1000);
    await setOffline(b, true);
    relay.cut();
    const off = Date.now();
    const since = () => `${((Date.now() - off) / 1000).toFixed(1)} s`;
    assert.equal(await b.evaluate(() => navigator.onLine), false, 'the browser says it is offline');
    // The offline phone says its connection is lost at once: the browser's
    // word makes the game ask the server, which does not answer (without it,
    // only the game's 8 s silence limit would tell).
    await waitFor(b, active('ConnectionLost'), 'the lost connection shown on the offline phone', 6000);
    t.diagnostic(`the offline phone shows the lost connection after ${since()}`);
    // The phone still online, as with a desktop game that vanishes: the
    // server's pings go unanswered, it ends the phone's connection and carries
    // out its on-disconnect delete of the room; the room has closed.
    await waitFor(a, active('RoomDeletedAnimation'), 'the room gone on the phone still online', 20000);
    t.diagnostic(`the phone still online is told the room closed after ${since()}`);
    await waitScene(a, 'MainScene', 15000);
    // The offline phone gives the game up after its reconnect wait; its menu
    // says why and, with no network, offers no online play.
    const menu = await waitFor(b, (s) => s.scene === 'MainScene' && s.active.includes('LobbyNotice'),
      'the menu with the lost connection\'s notice on the offline phone', 40000);
    t.diagnostic(`the offline phone is back in the menu after ${since()}`);
    assert.ok(!menu.controls.some((c) => c.name === 'Online' && c.tappable), 'no online play without a network');
  } finally {
    await closePhones();
    await relay.close();
  }
});
