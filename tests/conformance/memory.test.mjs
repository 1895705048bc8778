// What clients make the server hold is bounded for the whole process, not
// per connection: unfinished count-prefixed messages, from signed-in users and
// from connections that never sign in, and readers that ask for large values
// and never read. The attacker plays a second machine (127.0.0.2); the
// server's resident memory, read from /proc, stays under its budget plus a
// fixed margin, and the signed-in official client on 127.0.0.1 has its writes
// acknowledged throughout.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { ref, set, goOffline } from 'firebase/database';
import { exitSoon, startServer, connectApp, sleep } from './harness.mjs';
import { rawConnect, signUp, metric, encodeFrame } from './rawws.mjs';

const ATTACKER = '127.0.0.2';
const BUDGET_MIB = 64;
// What the process may hold beyond the budget: the copies a message makes on
// its way through (parsed, stored, answered), the allocator's slack.
const MARGIN_MIB = 64;
// One part of 16 KiB, framed once (the server takes any mask).
const PART = encodeFrame(1, 'x'.repeat(16384));
let server, good;
let writes = 0;
const apps = [];
const attackers = [];

const within = (p, ms, what) => Promise.race([p, sleep(ms).then(() => { throw new Error(what); })]);
const rssMiB = () => Number(readFileSync(`/proc/${server.proc.pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]) / 1024;

// Samples the server's RSS while attack runs, with the honest client writing
// all along; returns the peak over the RSS before it, in MiB.
async function peakDuring(attack) {
  const base = rssMiB();
  let peak = base;
  let held = 0;
  const sampler = setInterval(() => { peak = Math.max(peak, rssMiB()); }, 10);
  const heldSampler = setInterval(async () => {
    held = Math.max(held, await metric(server.port, 'velkoda_rtdb_client_memory_bytes'));
  }, 50);
  let honest = true;
  const honestWrites = (async () => {
    while (honest) {
      const n = ++writes;
      const t0 = Date.now();
      await within(set(ref(good.db, 'RoomCode/900'), { EncString: `ENV(${n})` }), 5000,
        `honest write ${n} not acknowledged`);
      if (Date.now() - t0 > 200) console.log(`honest write ${n} took ${Date.now() - t0} ms`);
      await sleep(50);
    }
  })();
  try {
    await attack();
  } finally {
    honest = false;
    clearInterval(sampler);
    clearInterval(heldSampler);
    console.log(`held at most ${(held / 1048576).toFixed(1)} MiB`);
    peak = Math.max(peak, rssMiB());
  }
  await honestWrites;
  return { grew: peak - base, base, peak };
}

// A count of 999,999 parts and then parts of 16 KiB until `bytes` or the server hangs up.
async function sendUnfinished(conn, bytes) {
  conn.send('999999');
  for (let sent = 0; sent < bytes && !conn.socket.destroyed && conn.socket.writable; sent += 16384) {
    if (!conn.socket.write(PART))
      await Promise.race([new Promise((r) => conn.socket.once('drain', r)), conn.closed]);
  }
}

async function connectAs(token) {
  const c = await rawConnect(server.port, { localAddress: ATTACKER });
  attackers.push(c);
  if (token) c.authed = (await c.request(1, 'auth', { cred: token })).s === 'ok';
  return c;
}

async function closedAll(conns, ms) {
  await within(Promise.all(conns.map((c) => c.closed)), ms, 'attacking connections were kept');
}

before(async () => {
  server = await startServer({
    args: ['--store', 'memory', '--client-memory-mib', String(BUDGET_MIB), '--sign-ups-per-minute', '100000',
      '--max-connections-per-peer', '1000', '--rtdb-auth-seconds', '30'],
  });
  good = await connectApp(server.port);
  apps.push(good);
  await set(ref(good.db, 'RoomCode/900'), { EncString: 'ENV(0)' });
});

after(async () => {
  for (const c of attackers) c.socket.destroy();
  for (const a of apps) { goOffline(a.db); await a.close(); }
  assert.equal(server.proc.exitCode, null, 'server still running');
  await server.stop();
  exitSoon();
});

test('one user on 40 connections, each joining a message of 999,999 parts', async () => {
  const token = await signUp(server.port);
  const conns = await Promise.all(Array.from({ length: 40 }, () => connectAs(token)));
  assert.equal(conns.filter((c) => c.authed).length, 4, 'a user signs in on at most four connections');
  const r = await peakDuring(() => Promise.all(conns.map((c) => sendUnfinished(c, 15 << 20))));
  assert.ok(r.grew < BUDGET_MIB + MARGIN_MIB, `RSS grew by ${r.grew.toFixed(0)} MiB`);
  console.log(`one user, 40 connections: RSS ${r.base.toFixed(0)} -> ${r.peak.toFixed(0)} MiB`);
  await closedAll(conns.filter((c) => !c.authed), 5000);
  assert.ok(await metric(server.port, 'velkoda_rtdb_refused_total\\{reason="user_connections"\\}') >= 36);
  for (const c of conns) c.socket.destroy();
});

test('many users together cannot hold more than the budget', async () => {
  const tokens = await Promise.all(Array.from({ length: 10 }, () => signUp(server.port)));
  const conns = await Promise.all(Array.from({ length: 40 }, (_, i) => connectAs(tokens[i % 10])));
  assert.equal(conns.filter((c) => c.authed).length, 40);
  const before = await metric(server.port, 'velkoda_rtdb_refused_total\\{reason="memory"\\}');
  const r = await peakDuring(() => Promise.all(conns.map((c) => sendUnfinished(c, 15 << 20))));
  console.log(`40 users' connections: RSS ${r.base.toFixed(0)} -> ${r.peak.toFixed(0)} MiB`);
  assert.ok(r.grew < BUDGET_MIB + MARGIN_MIB, `RSS grew by ${r.grew.toFixed(0)} MiB`);
  assert.ok(await metric(server.port, 'velkoda_rtdb_refused_total\\{reason="memory"\\}') - before >= 30,
    'the connections past the budget were closed');
  for (const c of conns) c.socket.destroy();
});

test('connections that never sign in hold no more than a small allowance', async () => {
  const conns = await Promise.all(Array.from({ length: 100 }, () => connectAs(null)));
  const r = await peakDuring(() => Promise.all(conns.map((c) => sendUnfinished(c, 15 << 20))));
  console.log(`100 unsigned connections: RSS ${r.base.toFixed(0)} -> ${r.peak.toFixed(0)} MiB`);
  assert.ok(r.grew < MARGIN_MIB, `RSS grew by ${r.grew.toFixed(0)} MiB`);
  await closedAll(conns, 5000);
});

test('readers that never read are dropped, not buffered', async () => {
  const writer = await connectApp(server.port);
  apps.push(writer);
  await set(ref(writer.db, 'RoomCode/901'), 'v'.repeat(9 << 20));
  const tokens = await Promise.all(Array.from({ length: 25 }, () => signUp(server.port)));
  const conns = await Promise.all(Array.from({ length: 100 }, (_, i) => connectAs(tokens[i % 25])));
  assert.equal(conns.filter((c) => c.authed).length, 100);
  const dropped = await metric(server.port, 'velkoda_rtdb_dropped_slow_clients_total');
  const r = await peakDuring(async () => {
    for (const c of conns) {
      c.socket.pause(); // reads nothing from now on
      for (let i = 0; i < 3; ++i) c.send(JSON.stringify({ t: 'd', d: { r: 10 + i, a: 'g', b: { p: '/RoomCode/901' } } }));
    }
    await sleep(3000);
  });
  console.log(`100 readers that never read: RSS ${r.base.toFixed(0)} -> ${r.peak.toFixed(0)} MiB`);
  assert.ok(r.grew < BUDGET_MIB + MARGIN_MIB, `RSS grew by ${r.grew.toFixed(0)} MiB`);
  assert.ok(await metric(server.port, 'velkoda_rtdb_dropped_slow_clients_total') - dropped >= 90,
    'the readers past the budget were dropped');
  for (const c of conns) c.socket.destroy();
});
