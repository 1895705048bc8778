// Acknowledged writes survive kill -9 of the server: the journal is flushed
// before each ack. The restarted server also keeps the rooms' members and the
// signing secret, so the same signed-in apps carry on.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ref, set, get, update, onValue, goOffline } from 'firebase/database';
import { exitSoon, startServer, connectApp } from './harness.mjs';

const dataDir = mkdtempSync(join(tmpdir(), 'velkoda-restart-'));
const apps = [];
after(async () => {
  for (const a of apps) { goOffline(a.db); await a.close(); }
  rmSync(dataDir, { recursive: true, force: true });
  exitSoon();
});

function connected(db) {
  return new Promise((resolve) => {
    const off = onValue(ref(db, '.info/connected'), (s) => { if (s.val() === true) { off(); resolve(); } });
  });
}

test('acknowledged writes are there after kill -9 and a restart', async () => {
  const args = ['--quota-rooms', '100']; // one user writes 50 rooms here
  let server = await startServer({ dataDir, args });
  const port = server.port;
  const a = await connectApp(port);
  const b = await connectApp(port);
  apps.push(a, b);
  await set(ref(a.db, 'RoomCode/70'), { EncString: 'ENV(n1)' });
  await set(ref(b.db, 'RoomCode/70'), { EncString: 'ENV(n2)' });
  await update(ref(a.db, 'Status/70'), { p1: 't1', p2: 't2' });
  const writes = [];
  for (let i = 0; i < 50; ++i) writes.push(set(ref(a.db, `RoomCode/${1000 + i}`), { EncString: `v${i}` }));
  await Promise.all(writes); // every one acknowledged
  await set(ref(a.db, 'RoomCode/1000'), null);

  await server.stop('SIGKILL');
  server = await startServer({ dataDir, port, args });
  try {
    // Same port: the apps reconnect by themselves with their old tokens.
    assert.equal(server.port, port);
    await connected(a.db);
    assert.deepEqual((await get(ref(a.db, 'RoomCode/70'))).val(), { EncString: 'ENV(n2)' });
    assert.deepEqual((await get(ref(b.db, 'Status/70'))).val(), { p1: 't1', p2: 't2' });
    assert.equal((await get(ref(a.db, 'RoomCode/1000'))).val(), null);
    for (let i = 1; i < 50; ++i)
      assert.deepEqual((await get(ref(a.db, `RoomCode/${1000 + i}`))).val(), { EncString: `v${i}` });
    // Room 70 still has its two members: a newcomer is shut out.
    const c = await connectApp(port);
    apps.push(c);
    await assert.rejects(get(ref(c.db, 'RoomCode/70')), /Permission denied/);
  } finally {
    await server.stop('SIGKILL');
  }
});
