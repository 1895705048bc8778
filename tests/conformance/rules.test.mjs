// Access rules as the official client sees them: nothing without sign-in, a
// room open to a second player while it has one, closed once it has two.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { ref, set, get, onValue, goOffline } from 'firebase/database';
import { exitSoon, startServer, connectApp, collector, nextValue } from './harness.mjs';

let server;
const apps = [];
async function app(opts) { const a = await connectApp(server.port, opts); apps.push(a); return a; }

// Resolves with the error the listen is cancelled with.
function listenCancelled(r) {
  return new Promise((resolve) => onValue(r, () => {}, (err) => resolve(err)));
}

before(async () => { server = await startServer({ args: ['--store', 'memory'] }); });
after(async () => {
  for (const a of apps) { goOffline(a.db); await a.close(); }
  await server.stop();
  exitSoon();
});

test('a user with no sign-in can neither read nor write', async () => {
  const anon = await app({ signIn: false });
  await assert.rejects(get(ref(anon.db, 'RoomCode/1')), /Permission denied/);
  await assert.rejects(set(ref(anon.db, 'RoomCode/1'), { EncString: 'x' }), { code: 'PERMISSION_DENIED' });
  const err = await listenCancelled(ref(anon.db, 'Status/1'));
  assert.equal(err.code, 'PERMISSION_DENIED');
});

test('only the room areas are open, and not their lists', async () => {
  const a = await app();
  for (const p of ['Other/1', 'RoomCode', 'Status']) {
    await assert.rejects(set(ref(a.db, p), { x: 1 }), { code: 'PERMISSION_DENIED' }, p);
    await assert.rejects(get(ref(a.db, p)), /Permission denied/, p);
  }
  await assert.rejects(get(ref(a.db)), /Permission denied/);
});

test('a third user of a full room gets permission_denied', async () => {
  const a = await app();
  const b = await app();
  const c = await app();
  await set(ref(a.db, 'RoomCode/2'), { EncString: 'ENV(n1)' });
  // While the room has one member, anyone signed in may look: C listens.
  const seenC = collector();
  const cancelled = new Promise((resolve) =>
    onValue(ref(c.db, 'RoomCode/2'), (s) => seenC.push(s.val()), (err) => resolve(err)));
  assert.deepEqual(await nextValue(seenC), { EncString: 'ENV(n1)' });
  await set(ref(b.db, 'RoomCode/2'), { EncString: 'ENV(n2)' });
  // B took the second seat: C's listen is revoked, and C is shut out.
  assert.equal((await cancelled).code, 'PERMISSION_DENIED');
  await assert.rejects(get(ref(c.db, 'RoomCode/2')), /Permission denied/);
  await assert.rejects(set(ref(c.db, 'RoomCode/2'), { EncString: 'evil' }), { code: 'PERMISSION_DENIED' });
  await assert.rejects(set(ref(c.db, 'Status/2'), { p1: 'x' }), { code: 'PERMISSION_DENIED' });
  // The two members still read and write, the room record and its status.
  assert.deepEqual((await get(ref(a.db, 'RoomCode/2'))).val(), { EncString: 'ENV(n2)' });
  await set(ref(a.db, 'Status/2'), { p1: 't1', p2: 't2' });
  assert.deepEqual((await get(ref(b.db, 'Status/2'))).val(), { p1: 't1', p2: 't2' });
});

test('emulator mock tokens work on a server in test mode', async () => {
  const { initializeApp, deleteApp } = await import('firebase/app');
  const { getDatabase, connectDatabaseEmulator } = await import('firebase/database');
  const mockApp = (port, name) => {
    const a = initializeApp({ projectId: 'demo', databaseURL: `http://127.0.0.1:${port}?ns=demo` }, name);
    const db = getDatabase(a);
    connectDatabaseEmulator(db, '127.0.0.1', port, { mockUserToken: { sub: 'alice' } });
    return { a, db };
  };
  // (Without test mode the server refuses them: see the hostile tests. The
  // client then keeps reconnecting with the same mock token, so a refusal
  // cannot be awaited here.)
  const testServer = await startServer({ args: ['--store', 'memory', '--rtdb-test-mode'] });
  const accepted = mockApp(testServer.port, 'mock-accepted');
  try {
    await set(ref(accepted.db, 'RoomCode/3'), { EncString: 'x' });
    assert.deepEqual((await get(ref(accepted.db, 'RoomCode/3'))).val(), { EncString: 'x' });
  } finally {
    goOffline(accepted.db);
    await deleteApp(accepted.a);
    await testServer.stop();
  }
});
