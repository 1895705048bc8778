// One online game between two engines: a Chromium phone creates the room
// and shares the invitation (its share sheet caught), a WebKit phone (what
// every iPhone browser runs) opens the link, joins, chooses; the throw lies
// alike on both; then the WebKit phone's back on the table leaves the room.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import {
  catchShare, createAndShare, firstStart, launchBrowser, phone, phonePage, probe, startServer, tap, waitFor, waitScene,
} from './harness.mjs';
import { poses, thrownAndStill } from './dice.mjs';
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

  await waitFor(b, active('ClientQuiltoButtonOption'), 'the symbol choice on the WebKit phone', 15000);
  await tap(b, 'Symbol 5');
  await tap(b, 'Ready');
  await waitFor(a, active('ChosenSymbol 5'), 'the chosen symbol on the Chromium phone', 20000);
  const start = poses(await probe(a));
  await tap(a, 'ThrowControl');
  await waitFor(a, active('ClientQuiltoButtonOption'), 'the choice on the creator after the throw', 60000);
  const [pa, pb] = await Promise.all([thrownAndStill(a, start), thrownAndStill(b, start)]);
  assert.equal(pa.length, 6);
  pa.forEach((p, i) => p.forEach((v, k) => assert.ok(Math.abs(v - pb[i][k]) < 1e-3,
    `die ${i + 1} lies alike in both engines: ${JSON.stringify(p)} vs ${JSON.stringify(pb[i])}`)));
  const faces = async (page) => (await probe(page)).dice.map((d) => d.face).join(',');
  assert.equal(await faces(a), await faces(b), 'the same faces up');

  await b.evaluate(() => history.back());
  await waitFor(a, active('RoomDeletedAnimation'), 'the room gone on the Chromium phone', 5000);
  await Promise.all([waitScene(a, 'MainScene', 15000), waitScene(b, 'MainScene', 15000)]);
  await a.close();
  await b.close();
});
