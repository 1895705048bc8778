// onDisconnect writes run on the server when a connection ends: a clean
// goOffline, a killed process, and not after a cancel.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { ref, set, get, onValue, onDisconnect, goOffline, serverTimestamp } from 'firebase/database';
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

async function roomWithWatcher(code) {
  const a = await app();
  await set(ref(a.db, `RoomCode/${code}`), { EncString: 'ENV(n1)' });
  const seen = collector();
  onValue(ref(a.db, `RoomCode/${code}`), (s) => seen.push(s.val()));
  await nextValue(seen, (v) => v?.EncString === 'ENV(n1)');
  return { a, seen };
}

test('onDisconnect().set(null) runs when the other app goes offline', async () => {
  const { seen } = await roomWithWatcher(10);
  const b = await app();
  await set(ref(b.db, 'RoomCode/10'), { EncString: 'ENV(n2)' });
  await onDisconnect(ref(b.db, 'RoomCode/10')).set(null);
  await onDisconnect(ref(b.db, 'Status/10/p2')).set(serverTimestamp());
  await nextValue(seen, (v) => v?.EncString === 'ENV(n2)');
  const t0 = Date.now();
  goOffline(b.db);
  assert.equal(await nextValue(seen, (v) => v === null), null);
  const t = (await get(ref(apps[0].db, 'Status/10/p2'))).val();
  assert.ok(typeof t === 'number' && t >= t0 - 1000, 'timestamp taken when the write ran: ' + t);
});

test('onDisconnect().set(null) runs when the other app\'s process is killed', async () => {
  const { seen } = await roomWithWatcher(11);
  const child = spawn(process.execPath, ['disconnect-child.mjs', String(server.port), 'RoomCode/11'], {
    cwd: new URL('.', import.meta.url), stdio: ['ignore', 'pipe', 'inherit'],
  });
  await new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => { if (String(d).includes('READY')) resolve(); });
    child.on('exit', (code) => reject(new Error('child exited early: ' + code)));
  });
  await nextValue(seen, (v) => v?.EncString === 'ENV(n2)');
  child.kill('SIGKILL');
  assert.equal(await nextValue(seen, (v) => v === null, 10000), null);
});

test('a cancelled onDisconnect does not run', async () => {
  const { a, seen } = await roomWithWatcher(12);
  const b = await app();
  await set(ref(b.db, 'RoomCode/12'), { EncString: 'ENV(n2)' });
  const od = onDisconnect(ref(b.db, 'RoomCode/12'));
  await od.set(null);
  await od.cancel();
  await nextValue(seen, (v) => v?.EncString === 'ENV(n2)');
  goOffline(b.db);
  await sleep(500);
  assert.deepEqual((await get(ref(a.db, 'RoomCode/12'))).val(), { EncString: 'ENV(n2)' });
  assert.equal(seen.length, 0);
});
