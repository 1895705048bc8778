// Attacks that try to lock everyone else out. The attacker plays a second
// machine (source address 127.0.0.2, still loopback); during each attack the
// signed-in official client on 127.0.0.1 still gets its writes acknowledged,
// and a newcomer can still sign in. Each refusal shows in /metrics.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { ref, set, onValue, onDisconnect, goOffline } from 'firebase/database';
import { exitSoon, startServer, connectApp, sleep } from './harness.mjs';
import { rawConnect, signUp, metric, httpFrom } from './rawws.mjs';

const ATTACKER = '127.0.0.2';
const PER_PEER = 40;
const DEADLINE_S = 2;
let server, good;
const apps = [];
const sockets = [];
let writes = 0;

const within = (p, ms, what) => Promise.race([p, sleep(ms).then(() => { throw new Error(what); })]);

// The honest client is served: a write acknowledged, and a newcomer signs in and writes.
async function stillServed({ newcomer = false } = {}) {
  const n = ++writes;
  await within(set(ref(good.db, 'RoomCode/500'), { EncString: `ENV(${n})` }), 3000, 'write not acknowledged');
  const health = await within(fetch(`http://127.0.0.1:${server.port}/healthz`), 3000, 'no health answer');
  assert.equal(health.status, 200);
  if (newcomer) {
    const c = await within(connectApp(server.port), 5000, 'newcomer could not sign in');
    apps.push(c);
    await within(set(ref(c.db, `RoomCode/6${n}`), { EncString: 'new' }), 3000, 'newcomer write not acknowledged');
  }
}

async function refused(reason, family = 'velkoda_http_refused_total') {
  return metric(server.port, `${family}\\{reason="${reason}"\\}`);
}

// Plain TCP connections from the attacker; resolves each once connected.
function tcpFrom(count) {
  return Promise.all(Array.from({ length: count }, () => new Promise((resolve) => {
    const s = net.connect({ host: '127.0.0.1', port: server.port, localAddress: ATTACKER });
    s.closedAt = null;
    s.on('close', () => { s.closedAt = Date.now(); });
    s.on('error', () => {});
    s.on('connect', () => resolve(s));
    s.on('close', () => resolve(s));
    sockets.push(s);
  })));
}

before(async () => {
  server = await startServer({
    args: ['--store', 'memory', '--max-connections-per-peer', String(PER_PEER),
      '--header-timeout-seconds', String(DEADLINE_S), '--rtdb-auth-seconds', String(DEADLINE_S),
      '--sign-ups-per-minute', '20'],
  });
  good = await connectApp(server.port);
  apps.push(good);
  await set(ref(good.db, 'RoomCode/500'), { EncString: 'ENV(0)' });
});

after(async () => {
  for (const s of sockets) s.destroy();
  for (const a of apps) { goOffline(a.db); await a.close(); }
  assert.equal(server.proc.exitCode, null, 'server still running');
  await server.stop();
  exitSoon();
});

test('headers sent a byte at a time hold a place only until the header deadline', async () => {
  const t0 = Date.now();
  const slow = await tcpFrom(3 * PER_PEER);
  for (const s of slow) if (!s.destroyed) s.write('GET /healthz HTTP/1.1\r\nHost: x\r\n');
  const drip = setInterval(() => { for (const s of slow) if (!s.destroyed) s.write('X'); }, 300);
  try {
    await sleep(500);
    await stillServed({ newcomer: true });
    // Beyond the cap the attacker's sockets were closed at once.
    assert.ok(slow.filter((s) => s.closedAt !== null).length >= 2 * PER_PEER - 5, 'per-peer cap not applied');
    await within((async () => { while (slow.some((s) => s.closedAt === null)) await sleep(100); })(),
      (DEADLINE_S + 3) * 1000, 'trickling connections outlived the header deadline');
    const last = Math.max(...slow.map((s) => s.closedAt));
    assert.ok(last - t0 >= (DEADLINE_S - 0.5) * 1000, 'closed before the deadline');
  } finally {
    clearInterval(drip);
  }
  assert.ok(await refused('header_timeout') >= PER_PEER - 5);
  assert.ok(await refused('peer_connections') >= 2 * PER_PEER - 5);
  await stillServed();
});

test('one address holding many connections gets no more than its share', async () => {
  const held = await tcpFrom(PER_PEER);
  await sleep(200);
  // Its next WebSocket is refused; the honest machine's are not.
  await assert.rejects(rawConnect(server.port, { localAddress: ATTACKER }));
  await stillServed({ newcomer: true });
  for (const s of held) s.destroy();
  // The places come back once it lets go.
  let again = null;
  for (let i = 0; i < 40 && !again; ++i) {
    again = await rawConnect(server.port, { localAddress: ATTACKER }).catch(() => null);
    if (!again) await sleep(50);
  }
  assert.ok(again, 'a place freed by the peer was not given back');
  again.socket.destroy();
});

test('WebSocket connections that never sign in are closed at the sign-in deadline', async () => {
  await sleep(300); // the places of the last test's connections are given back
  const before = await refused('unauthenticated', 'velkoda_rtdb_refused_total');
  const flood = [];
  for (let i = 0; i < PER_PEER - 2; ++i) flood.push(rawConnect(server.port, { localAddress: ATTACKER }));
  const conns = await Promise.all(flood);
  await stillServed();
  const t0 = Date.now();
  await within(Promise.all(conns.map((c) => c.closed)), (DEADLINE_S + 3) * 1000, 'unsigned connections kept');
  assert.ok(Date.now() - t0 <= (DEADLINE_S + 3) * 1000);
  assert.ok(await refused('unauthenticated', 'velkoda_rtdb_refused_total') - before >= PER_PEER - 2);
  // A connection that signs in in time stays.
  const signed = await rawConnect(server.port, { localAddress: ATTACKER });
  sockets.push(signed.socket);
  assert.equal((await signed.request(1, 'auth', { cred: await signUp(server.port) })).s, 'ok');
  await sleep((DEADLINE_S + 1) * 1000);
  assert.equal(signed.socket.destroyed, false, 'a signed-in connection was closed');
  assert.equal((await signed.request(2, 'p', { p: '/RoomCode/510', d: { EncString: 'x' } })).s, 'ok');
  signed.socket.destroy();
  await stillServed();
});

test('quota abuse is refused with statuses the official client understands', async () => {
  const rssBefore = Number(readFileSync(`/proc/${server.proc.pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]);
  const abuser = await connectApp(server.port);
  apps.push(abuser);
  // Large on-disconnect writes: refused before they are kept.
  const big = 'x'.repeat(1024 * 1024);
  for (let i = 0; i < 30; ++i)
    await assert.rejects(onDisconnect(ref(abuser.db, `RoomCode/520/k${i}`)).set(big), /too_big/i);
  await stillServed();
  // Many small ones: the first 16 kept, the rest refused.
  const results = await Promise.allSettled(Array.from({ length: 20 },
    (_, i) => onDisconnect(ref(abuser.db, `Status/520/k${i}`)).set(i)));
  assert.equal(results.filter((r) => r.status === 'fulfilled').length, 16);
  assert.match(String(results.find((r) => r.status === 'rejected').reason), /permission_denied/i);
  // Rooms: ten seats, then refused.
  const rooms = await Promise.allSettled(Array.from({ length: 12 },
    (_, i) => set(ref(abuser.db, `RoomCode/53${i}`), { EncString: 'mine' })));
  assert.equal(rooms.filter((r) => r.status === 'fulfilled').length, 10);
  // Listens: the 65th is cancelled.
  const cancelled = [];
  for (let i = 0; i < 66; ++i)
    onValue(ref(abuser.db, `Status/54${i}`), () => {}, (e) => cancelled.push(e.code ?? e.message));
  await within((async () => { while (cancelled.length < 2) await sleep(50); })(), 5000, 'listens not refused');
  assert.match(cancelled[0], /PERMISSION_DENIED/i);
  await stillServed({ newcomer: true });

  const rss = Number(readFileSync(`/proc/${server.proc.pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]);
  console.log(`server RSS ${rssBefore} kB before, ${rss} kB after the quota abuse`);
  // A sanitizer build keeps freed memory in quarantine: VELKODA_RSS_LIMIT_KB gives it its own bound.
  const growthKb = Number(process.env.VELKODA_RSS_LIMIT_KB ?? 100 * 1024);
  assert.ok(rss - rssBefore < growthKb, `server grew by ${rss - rssBefore} kB`);
  const family = 'velkoda_rtdb_refused_total';
  for (const [reason, least] of [['on_disconnect_bytes', 30], ['on_disconnect', 4], ['rooms', 2], ['listens', 2]])
    assert.ok(await refused(reason, family) >= least, reason);
});

test('a sign-up flood from one address is cut off; others still sign up', async () => {
  const answers = [];
  const flood = (async () => {
    for (let i = 0; i < 60; ++i)
      answers.push(await httpFrom(server.port, { method: 'POST', localAddress: ATTACKER,
        path: '/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k',
        headers: { 'content-type': 'application/json' }, body: '{"returnSecureToken":true}' }));
  })();
  await sleep(20); // the flood is under way
  await Promise.all([flood, stillServed({ newcomer: true })]);
  const ok = answers.filter((a) => a.status === 200).length;
  assert.ok(ok <= 20, `${ok} sign-ups accepted from one address in a minute`);
  const refusedOne = answers.find((a) => a.status === 429);
  assert.equal(JSON.parse(refusedOne.body).error.message, 'TOO_MANY_ATTEMPTS_TRY_LATER');
  assert.ok(await refused('sign_up_rate', 'velkoda_auth_refused_total') >= 40);
  await stillServed({ newcomer: true });
});

test('a refresh token works once; its reuse, and the operator, revoke the user', async () => {
  const victim = await connectApp(server.port);
  apps.push(victim);
  const first = victim.user.refreshToken;
  await victim.user.getIdToken(true); // the client refreshes and keeps the new token
  assert.notEqual(victim.user.refreshToken, first);
  await set(ref(victim.db, 'RoomCode/560'), { EncString: 'v' });
  const refresh = (token) => httpFrom(server.port, { method: 'POST', path: '/securetoken.googleapis.com/v1/token?key=k',
    headers: { 'content-type': 'application/x-www-form-urlencoded' },
    body: `grant_type=refresh_token&refresh_token=${token}` });
  // The token just replaced, sent again at once (an answer lost on its way): the same new pair.
  const retried = await refresh(first);
  assert.equal(retried.status, 200, retried.body);
  assert.equal(JSON.parse(retried.body).refresh_token, victim.user.refreshToken);
  await victim.user.getIdToken(true);

  // Two rotations back it is a copy.
  const replay = await refresh(first);
  assert.equal(replay.status, 400);
  assert.equal(JSON.parse(replay.body).error.message, 'TOKEN_EXPIRED');
  assert.equal(await refused('refresh_reused', 'velkoda_auth_refused_total'), 1);
  // The user is out on its live connection too.
  await within((async () => {
    for (;;) {
      const r = await set(ref(victim.db, 'RoomCode/560'), { EncString: 'again' }).then(() => 'ok', (e) => String(e));
      if (/permission_denied/i.test(r)) return;
      await sleep(100);
    }
  })(), 10000, 'revoked user still writes');
  await stillServed();

  // The operator's route needs the token from the data folder.
  const other = await connectApp(server.port);
  apps.push(other);
  await set(ref(other.db, 'RoomCode/570'), { EncString: 'o' }); // its database connection is open
  const route = { method: 'POST', path: '/admin/revoke-user', body: `uid=${other.user.uid}` };
  assert.equal((await httpFrom(server.port, route)).status, 401);
  assert.equal((await httpFrom(server.port, { ...route, headers: { authorization: 'Bearer wrong' } })).status, 401);
  const token = readFileSync(join(server.dataDir, 'admin-token'), 'utf8').trim();
  const done = await httpFrom(server.port, { ...route, headers: { authorization: `Bearer ${token}` } });
  assert.equal(done.status, 200, done.body);
  assert.deepEqual(JSON.parse(done.body), { revoked: other.user.uid, signedOut: 1 });
  await assert.rejects(other.user.getIdToken(true), /user-disabled/);
  await stillServed();
});

test('many machines filling every place do not keep newcomers out', async () => {
  // A file limit of 160 leaves places for 128 connections.
  const own = await startServer({ fileLimit: 160, args: ['--store', 'memory', '--rtdb-auth-seconds', '10'] });
  const honest = await connectApp(own.port);
  apps.push(honest);
  await set(ref(honest.db, 'RoomCode/580'), { EncString: 'ENV(1)' });
  try {
    // Five attacking addresses, 40 WebSocket connections each, none signing in.
    const flood = [];
    for (let m = 2; m <= 6; ++m)
      for (let i = 0; i < 40; ++i)
        flood.push(rawConnect(own.port, { localAddress: `127.0.0.${m}` })
          .then((c) => { sockets.push(c.socket); return c; }, () => null));
    const conns = (await Promise.all(flood)).filter(Boolean);
    // The signed-in client keeps its connection and is served.
    await within(set(ref(honest.db, 'RoomCode/580'), { EncString: 'ENV(2)' }), 3000, 'write not acknowledged while full');
    // A newcomer takes the places of the oldest unsigned connections, long
    // before their sign-in deadline.
    const t0 = Date.now();
    const late = await within(connectApp(own.port), 5000, 'newcomer could not sign in while full');
    apps.push(late);
    await within(set(ref(late.db, 'RoomCode/581'), { EncString: 'new' }), 3000, 'newcomer write not acknowledged');
    console.log(`${conns.length} of 200 flood connections accepted (taking back older ones); a newcomer was served after ${Date.now() - t0} ms`);
    assert.ok(await metric(own.port, 'velkoda_http_refused_total\\{reason="evicted"\\}') >= 1);
    await within(set(ref(honest.db, 'RoomCode/580'), { EncString: 'ENV(3)' }), 3000, 'signed-in client lost its place');
    assert.doesNotMatch(own.stderr(), /Too many open files/);
  } finally {
    goOffline(honest.db);
    await own.stop();
  }
});
