// Hostile clients on raw sockets: the server answers or drops each of them and
// keeps serving the other rooms, losing none of their data.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { ref, set, get, onValue, goOffline } from 'firebase/database';
import { cluster, exitSoon, startServer, connectApp, collector, nextValue, sleep } from './harness.mjs';
import { rawConnect, signUp, metric } from './rawws.mjs';

const IDLE_SECONDS = 2;
let server, good, seen;
const raws = [];
async function raw() { const c = await rawConnect(server.port); raws.push(c); return c; }
async function signedRaw() {
  const c = await raw();
  assert.equal((await c.request(1, 'auth', { cred: await signUp(server.port) })).s, 'ok');
  return c;
}
const within = (p, ms, what) => Promise.race([p, sleep(ms).then(() => { throw new Error(what); })]);

before(async () => {
  server = await startServer({ args: ['--rtdb-idle-seconds', String(IDLE_SECONDS)] }); // journal store
  good = await connectApp(server.port);
  await set(ref(good.db, 'RoomCode/900'), { EncString: 'ENV(keep)' });
  await set(ref(good.db, 'Status/900'), { p1: 't1' });
  seen = collector();
  onValue(ref(good.db, 'RoomCode/900'), (s) => seen.push(s.val()));
  await nextValue(seen);
});

after(async () => {
  for (const c of raws) c.socket.destroy();
  // The honest client's room is intact and still live.
  assert.deepEqual((await get(ref(good.db, 'RoomCode/900'))).val(), { EncString: 'ENV(keep)' });
  assert.deepEqual((await get(ref(good.db, 'Status/900'))).val(), { p1: 't1' });
  await set(ref(good.db, 'RoomCode/900'), { EncString: 'ENV(still)' });
  assert.deepEqual(await nextValue(seen, (v) => v?.EncString === 'ENV(still)'), { EncString: 'ENV(still)' });
  assert.equal(server.proc.exitCode, null, 'server still running');
  goOffline(good.db);
  await good.close();
  await server.stop();
  exitSoon();
});

test('garbage and binary frames end only that connection', async () => {
  for (const junk of ['hello', '{"t":"d"', '[1,2,3]', '{"t":"x","d":{}}']) {
    const c = await raw();
    c.send(junk);
    await within(c.closed, 3000, 'not closed after ' + junk);
  }
  const c = await raw();
  c.sendFrame(2, Buffer.from([0, 1, 2, 3]));
  await within(c.closed, 3000, 'not closed after a binary frame');
});

test('requests without sign-in, with bad tokens and with bad values get error statuses', async () => {
  const c = await raw();
  assert.equal((await c.request(1, 'p', { p: '/RoomCode/900', d: 'x' })).s, 'permission_denied');
  const real = await signUp(server.port);
  const tampered = real.slice(0, -3) + (real.endsWith('AAA') ? 'BBB' : 'AAA');
  const unsigned = Buffer.from('{"alg":"none","type":"JWT"}').toString('base64url') + '.' +
    Buffer.from('{"sub":"alice","iat":0,"exp":3600}').toString('base64url') + '.';
  let r = 2;
  for (const cred of ['garbage', tampered, unsigned, 'owner', ''])
    assert.equal((await c.request(r++, cred === 'owner' ? 'gauth' : 'auth', { cred })).s, 'invalid_token', cred);
  assert.equal((await c.request(r++, 'p', { p: '/RoomCode/900', d: 'x' })).s, 'permission_denied');

  assert.equal((await c.request(r++, 'auth', { cred: real })).s, 'ok');
  let deep = 1;
  for (let i = 0; i < 40; ++i) deep = { k: deep };
  assert.equal((await c.request(r++, 'p', { p: '/RoomCode/910', d: deep })).s, 'invalid_args');
  assert.equal((await c.request(r++, 'p', { p: '/RoomCode/910/a.b', d: 1 })).s, 'invalid_args');
  assert.equal((await c.request(r++, 'p', { p: '/RoomCode/910', d: { ok: 1, 'bad#': 2 } })).s, 'invalid_args');
  assert.equal((await c.request(r++, 'frobnicate', {})).s, 'invalid_args');
  const huge = 'x'.repeat(10 * 1024 * 1024 + 1); // one byte over the string limit
  assert.equal((await c.request(r++, 'p', { p: '/RoomCode/910', d: huge })).s, 'too_big');
  assert.equal((await c.request(r++, 'g', { p: '/RoomCode/910', q: {} })).d, null); // nothing half-written
});

test('a message over the size limit closes the connection', async () => {
  const c = await signedRaw();
  c.send(JSON.stringify({ t: 'd', d: { r: 2, a: 'p', b: { p: '/RoomCode/911', d: 'y'.repeat(17 * 1024 * 1024) } } }));
  await within(c.closed, 10000, 'not closed after a 17 MiB frame');
  const d = await signedRaw();
  d.send('1100'); // counted segments that add up to more than the limit
  const seg = 'z'.repeat(16384);
  for (let i = 0; i < 1100 && !d.socket.destroyed; ++i) d.send(seg);
  await within(d.closed, 10000, 'not closed after 17 MiB of segments');
});

test('a count frame followed by nothing, and a silent client, are dropped at the idle deadline', async () => {
  const c = await signedRaw();
  assert.equal((await c.request(2, 'p', { p: '/RoomCode/920', d: { EncString: 'raw' } })).s, 'ok');
  assert.equal((await c.request(3, 'o', { p: '/RoomCode/920', d: null })).s, 'ok');
  const watch = collector();
  onValue(ref(good.db, 'RoomCode/920'), (s) => watch.push(s.val()));
  await nextValue(watch, (v) => v?.EncString === 'raw');
  c.send('5');
  c.send('{"t":');
  c.silent = true; // no more pongs, no more frames
  const t0 = Date.now();
  await within(c.closed, (IDLE_SECONDS + 4) * 1000, 'silent client not dropped');
  // Its on-disconnect write ran when it was dropped.
  assert.equal(await nextValue(watch, (v) => v === null, 3000), null);
  assert.ok(Date.now() - t0 >= (IDLE_SECONDS - 1) * 1000, 'dropped too early');
});

test('a reader that stops reading is dropped instead of growing memory', async () => {
  // Its own server with a long idle deadline, so the queue cap acts before
  // the silent reader times out (also in a slow sanitizer build).
  const own = await startServer({ args: ['--store', 'memory', '--rtdb-idle-seconds', '60'] });
  const writer = await connectApp(own.port);
  try {
    await set(ref(writer.db, 'RoomCode/930'), { EncString: 'start' });
    const slow = await rawConnect(own.port);
    raws.push(slow);
    assert.equal((await slow.request(1, 'auth', { cred: await signUp(own.port) })).s, 'ok');
    assert.equal((await slow.request(2, 'q', { p: '/RoomCode/930', h: '' })).s, 'ok');
    slow.socket.pause(); // the kernel buffers fill, then the server's queue
    const record = 'r'.repeat(100 * 1024);
    let writes = 0;
    while (writes < 3000 && (await metric(own.port, 'velkoda_rtdb_dropped_slow_clients_total')) === 0)
      await set(ref(writer.db, 'RoomCode/930'), { EncString: record + writes++ });
    assert.ok((await metric(own.port, 'velkoda_rtdb_dropped_slow_clients_total')) >= 1, 'slow reader not dropped');
    const rss = Number(readFileSync(`/proc/${own.proc.pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]);
    // A sanitizer build keeps freed memory in quarantine: give it its own bound.
    const limitKb = Number(process.env.VELKODA_RSS_LIMIT_KB ?? 400 * 1024);
    assert.ok(rss < limitKb, `server RSS ${rss} kB after ${writes} writes`);
    console.log(`slow reader dropped after ${writes} writes of 100 KiB; server RSS ${rss} kB`);
    assert.equal((await get(ref(writer.db, 'RoomCode/930/EncString'))).val(), record + (writes - 1));
    assert.equal(await metric(own.port, 'velkoda_rtdb_connections'), 1);
  } finally {
    goOffline(writer.db);
    await writer.close();
    await own.stop();
  }
});

test('connections beyond the limit are refused with 503, and a freed place is taken again',
  { skip: cluster && 'the limit is each process\'s own' }, async () => {
  const own = await startServer({ args: ['--store', 'memory', '--rtdb-max-connections', '3'] });
  try {
    const held = [];
    for (let i = 0; i < 3; ++i) held.push(await rawConnect(own.port));
    await assert.rejects(rawConnect(own.port), /503/);
    held[0].socket.destroy();
    let again = null;
    for (let i = 0; i < 50 && !again; ++i) {
      again = await rawConnect(own.port).catch(() => null);
      if (!again) await sleep(50);
    }
    assert.ok(again, 'a freed place was not reused');
    assert.equal((await again.request(1, 's', { c: {} })).s, 'ok');
    for (const c of [...held, again]) c.socket.destroy();
  } finally {
    await own.stop();
  }
});
