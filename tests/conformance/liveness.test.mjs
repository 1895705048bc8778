// With the default keepalive the server pings quiet database connections:
// a live but idle official client stays connected, and a phone whose network
// vanished without a word is noticed (its on-disconnect write runs) within
// ten seconds.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { ref, set, onValue, goOffline } from 'firebase/database';
import { exitSoon, startServer, connectApp, collector, nextValue, sleep } from './harness.mjs';
import { rawConnect, signUp, metric } from './rawws.mjs';

let server;
const apps = [];

before(async () => {
  server = await startServer({ args: ['--store', 'memory'] }); // the default keepalive
});

after(async () => {
  for (const a of apps) { goOffline(a.db); await a.close(); }
  await server.stop();
  exitSoon();
});

test('both at once: an idle client stays, a vanished one is noticed within 10 s', async () => {
  const idle = await connectApp(server.port);
  apps.push(idle);
  const states = [];
  onValue(ref(idle.db, '.info/connected'), (s) => states.push(s.val()));
  await set(ref(idle.db, 'RoomCode/800'), { EncString: 'ENV(n1)' });
  const room = collector();
  onValue(ref(idle.db, 'RoomCode/800'), (s) => room.push(s.val()));
  await nextValue(room, (v) => v?.EncString === 'ENV(n1)');

  // The other phone joins, arms its on-disconnect delete, then its network goes.
  const phone = await rawConnect(server.port);
  assert.equal((await phone.request(1, 'auth', { cred: await signUp(server.port) })).s, 'ok');
  assert.equal((await phone.request(2, 'p', { p: '/RoomCode/800', d: { EncString: 'ENV(n2)' } })).s, 'ok');
  assert.equal((await phone.request(3, 'o', { p: '/RoomCode/800', d: null })).s, 'ok');
  await nextValue(room, (v) => v?.EncString === 'ENV(n2)');
  phone.silent = true; // no pongs, no frames, no close
  const gone = Date.now();
  assert.equal(await nextValue(room, (v) => v === null, 11000), null);
  const noticed = Date.now() - gone;
  console.log(`a vanished phone was noticed after ${noticed} ms`);
  assert.ok(noticed <= 10000, `noticed after ${noticed} ms`);
  phone.socket.destroy();

  // The idle client sent nothing of its own all this while; keep it idle
  // past two more keepalive deadlines.
  await sleep(9000);
  // It starts offline (false), connects (true) and never drops after that.
  assert.deepEqual(states.slice(states.indexOf(true)), [true], `connection states ${states}`);
  assert.equal(await metric(server.port, 'velkoda_rtdb_connections'), 1);
  await set(ref(idle.db, 'RoomCode/801'), { EncString: 'still here' });
});
