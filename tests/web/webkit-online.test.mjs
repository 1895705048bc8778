// One online game between two engines: a Chromium phone creates the room
// and shares the invitation (its share sheet caught), a WebKit phone (what
// every iPhone browser runs) opens the link, joins, chooses; the throw lies
// alike on both; then the WebKit phone's back on the table leaves the room
// (asked first, as the table's back control asks).
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import {
  catchShare, createAndShare, firstStart, launchBrowser, phone, phonePage, startServer, tap, waitFor, waitScene,
} from './harness.mjs';
import { playOneTurn } from './dice.mjs';
import { launchEngine, missing } from './engines.mjs';

const why = missing('webkit') || false;
let server, chromium, webkit;
before(async () => {
  if (why) return;
  server = await startServer();
  chromium = await launchBrowser();
  webkit = await launchEngine('webkit');
});
after(async () => {
  await webkit?.close();
  await chromium?.close();
  await server?.stop();
});

const active = (name) => (s) => s.active.includes(name);

test('a Chromium phone and a WebKit phone play one game', { skip: why }, async () => {
  const a = await phonePage(chromium, { viewport: { ...phone, deviceScaleFactor: 1 } });
  await catchShare(a);
  await firstStart(a, server.url, { photo: 'M2', name: 'Oren' });
  const { link } = await createAndShare(a, assert);

  const b = await webkit.newPage({ width: 390, height: 844 });
  await firstStart(b, link, { photo: 'F5', name: 'Ilsa' });
  await waitFor(b, (s) => s.controls.some((c) => c.name === 'Join' && c.tappable), 'the join panel', 15000);
  await tap(b, 'Join');
  await Promise.all([waitScene(a, 'Anline', 30000), waitScene(b, 'Anline', 30000)]);

  await playOneTurn(b, a, 5); // the WebKit phone chooses, the Chromium phone throws

  await b.evaluate(() => history.back()); // the back control: it asks first
  await waitFor(b, (s) => s.active.includes('LeaveQuestion'), 'the leave question', 10000);
  await tap(b, 'LeaveRoom');
  await waitFor(a, active('RoomDeletedAnimation'), 'the room gone on the Chromium phone', 5000);
  await Promise.all([waitScene(a, 'MainScene', 15000), waitScene(b, 'MainScene', 15000)]);
  await a.close();
  await b.close();
});
