// The official client reads and writes our database as it would the hosted one.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { ref, set, get, update, remove, onValue, serverTimestamp, goOffline, runTransaction } from 'firebase/database';
import { exitSoon, startServer, connectApp, collector, nextValue, sleep } from './harness.mjs';

let server;
const apps = [];
async function app(opts) { const a = await connectApp(server.port, opts); apps.push(a); return a; }

before(async () => { server = await startServer({ args: ['--store', 'memory'] }); });
after(async () => {
  for (const a of apps) { goOffline(a.db); await a.close(); }
  await server.stop();
  exitSoon();
});

test('anonymous sign-in, lookup and a forced token refresh', async () => {
  const a = await app();
  assert.equal(a.user.isAnonymous, true);
  assert.match(a.user.uid, /^[A-Za-z0-9]{28}$/);
  const first = await a.user.getIdToken();
  assert.equal(JSON.parse(Buffer.from(first.split('.')[0], 'base64url')).alg, 'HS256');
  await sleep(1100); // a new iat, so the refreshed token differs
  const second = await a.user.getIdToken(true);
  assert.notEqual(second, first);
  await a.user.reload(); // accounts:lookup
  assert.equal(a.user.isAnonymous, true);
  // The refreshed token is what the database sees from now on.
  await set(ref(a.db, 'RoomCode/100'), { EncString: 'after-refresh' });
  assert.deepEqual((await get(ref(a.db, 'RoomCode/100'))).val(), { EncString: 'after-refresh' });
});

test('set, get, update and remove, with a value event for each change only', async () => {
  const a = await app();
  const r = ref(a.db, 'RoomCode/200');
  const seen = collector();
  onValue(r, (s) => seen.push(s.val()));
  assert.equal(await nextValue(seen), null);
  await set(r, { EncString: 'ENV(n1)' });
  assert.deepEqual(await nextValue(seen), { EncString: 'ENV(n1)' });
  await update(r, { EncString: 'ENV(n2)', 'extra/deep': 1 });
  assert.deepEqual(await nextValue(seen), { EncString: 'ENV(n2)', extra: { deep: 1 } });
  assert.deepEqual((await get(ref(a.db, 'RoomCode/200/extra'))).val(), { deep: 1 });
  await update(r, { extra: null });
  assert.deepEqual(await nextValue(seen), { EncString: 'ENV(n2)' });
  await remove(r);
  assert.equal(await nextValue(seen), null);
  const gone = await get(ref(a.db, 'RoomCode/200'));
  assert.equal(gone.exists(), false);
  assert.equal(gone.size, 0);
  await sleep(300);
  assert.equal(seen.length, 0, 'no stray events: ' + JSON.stringify(seen));
});

test('two apps see each other\'s writes; listeners ignore other rooms', async () => {
  const a = await app();
  const b = await app();
  const room = ref(a.db, 'RoomCode/300');
  const seenA = collector();
  onValue(room, (s) => seenA.push(s.val()));
  assert.equal(await nextValue(seenA), null);
  await set(room, { EncString: 'ENV(n1)' });
  await nextValue(seenA, (v) => v?.EncString === 'ENV(n1)');

  // The joiner's one-shot read, its write, and its own listener.
  assert.deepEqual((await get(ref(b.db, 'RoomCode/300'))).val(), { EncString: 'ENV(n1)' });
  await set(ref(b.db, 'RoomCode/300'), { EncString: 'ENV(n2)' });
  assert.deepEqual(await nextValue(seenA), { EncString: 'ENV(n2)' });
  const seenB = collector();
  onValue(ref(b.db, 'RoomCode/300'), (s) => seenB.push(s.val()));
  assert.deepEqual(await nextValue(seenB), { EncString: 'ENV(n2)' });

  // Writes elsewhere do not reach this listener.
  await set(ref(b.db, 'RoomCode/301'), { EncString: 'other room' });
  await set(ref(b.db, 'Status/300'), { p1: 'a', p2: 'b' });
  await set(ref(a.db, 'RoomCode/300'), { EncString: 'ENV(turn)' });
  assert.deepEqual(await nextValue(seenB), { EncString: 'ENV(turn)' });
  assert.equal(seenA.filter((v) => v?.EncString !== 'ENV(turn)').length, 0, JSON.stringify(seenA));
});

test('server timestamps resolve on the server', async () => {
  const a = await app();
  const before = Date.now();
  await set(ref(a.db, 'Status/400'), { p1: serverTimestamp() });
  const t = (await get(ref(a.db, 'Status/400/p1'))).val();
  assert.equal(typeof t, 'number');
  assert.ok(t >= before - 1000 && t <= Date.now() + 1000, `timestamp ${t}`);
});

test('a message over 16384 characters goes both ways', async () => {
  const a = await app();
  const b = await app();
  const big = 'é'.repeat(9000) + 'x'.repeat(25000) + 'tail';
  const seenB = collector();
  await set(ref(a.db, 'RoomCode/500'), { EncString: 'small' });
  onValue(ref(b.db, 'RoomCode/500'), (s) => seenB.push(s.val()));
  await nextValue(seenB, (v) => v?.EncString === 'small');
  await set(ref(a.db, 'RoomCode/500'), { EncString: big }); // split by the client, joined by us
  const got = await nextValue(seenB, (v) => v?.EncString !== 'small'); // split by us
  assert.equal(got.EncString.length, big.length);
  assert.equal(got.EncString, big);
  assert.equal((await get(ref(b.db, 'RoomCode/500/EncString'))).val(), big);
});

test('transactions from two apps both count: stale writes are refused and re-run', async () => {
  const a = await app();
  const b = await app();
  await set(ref(a.db, 'Status/600'), { n: 0 });
  const bump = (db) => runTransaction(ref(db, 'Status/600/n'), (n) => (n ?? 0) + 1);
  const runs = [];
  for (let i = 0; i < 10; ++i) runs.push(bump(a.db), bump(b.db));
  const results = await Promise.all(runs);
  assert.ok(results.every((r) => r.committed));
  assert.equal((await get(ref(a.db, 'Status/600/n'))).val(), 20);
});
