// Starts velkoda-server on a free loopback port and connects official client
// apps to it in emulator mode. VELKODA_SERVER names the binary.
import { spawn } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { initializeApp, deleteApp } from 'firebase/app';
import { getAuth, connectAuthEmulator, signInAnonymously } from 'firebase/auth';
import { getDatabase, connectDatabaseEmulator } from 'firebase/database';

export const serverBinary = process.env.VELKODA_SERVER;

// With VELKODA_CLUSTER=1 every server a test starts is a cluster instead:
// three database processes sharing their rooms in one Redis, behind HAProxy
// (see startCluster); the tests cannot tell, which is the point.
export const cluster = process.env.VELKODA_CLUSTER === '1';
// A cluster's HAProxy port -> its database processes' ports (for metrics).
export const clusterMembers = new Map();

// Every program a test starts goes when the test process ends, however it
// ends (a failed assertion included): nothing is left running.
const children = new Set();
function track(proc) {
  children.add(proc);
  proc.on('exit', () => children.delete(proc));
  return proc;
}
process.on('exit', () => { for (const c of children) c.kill('SIGKILL'); });

// Starts one program with its output kept; resolves to { port, proc, exited,
// stderr() } once it prints "listening on ...:PORT" (velkoda-server does).
function startProgram(argv, { fileLimit } = {}) {
  const proc = track(fileLimit
    ? spawn('/bin/sh', ['-c', `ulimit -n ${Number(fileLimit)} && exec "$0" "$@"`, serverBinary, ...argv],
      { stdio: ['ignore', 'pipe', 'pipe'] })
    : spawn(serverBinary, argv, { stdio: ['ignore', 'pipe', 'pipe'] }));
  let stderr = '';
  proc.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => proc.on('exit', resolve));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('server did not start: ' + stderr)), 10000);
    let out = '';
    proc.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/listening on [\d.]+:(\d+)/);
      if (m) { clearTimeout(timer); resolve({ port: Number(m[1]), proc, exited, stderr: () => stderr }); }
    });
    proc.on('exit', (code) => { clearTimeout(timer); reject(new Error(`server exited ${code}: ${stderr}`)); });
  });
}

function stopProgram(p, signal) {
  if (p.proc.exitCode === null && p.proc.signalCode === null) p.proc.kill(signal);
  return p.exited;
}

// Resolves to { port, proc, dataDir, stop() } once the server prints its port.
// fileLimit: the server's open-file limit (soft and hard), set by the shell.
export async function startServer({ args = [], dataDir, port: fixedPort = 0, fileLimit } = {}) {
  if (!serverBinary) throw new Error('VELKODA_SERVER is not set');
  if (cluster) return startCluster({ args, dataDir, port: fixedPort, fileLimit });
  const ownDir = !dataDir;
  dataDir ??= mkdtempSync(join(tmpdir(), 'velkoda-conf-'));
  const p = await startProgram(['--listen', `127.0.0.1:${fixedPort}`, '--data-dir', dataDir, ...args], { fileLimit });
  return {
    port: p.port, proc: p.proc, dataDir, exited: p.exited, stderr: p.stderr,
    async stop(signal = 'SIGTERM') {
      await stopProgram(p, signal);
      if (ownDir) rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

export function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

async function untilAnswers(port, what, ms = 10000) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(50)) {
    const ok = await new Promise((resolve) => {
      const c = net.connect({ host: '127.0.0.1', port }, () => { c.destroy(); resolve(true); });
      c.on('error', () => resolve(false));
    });
    if (ok) return;
  }
  throw new Error(`${what} did not start on port ${port}`);
}

// The HAProxy config of docs/scaling.md, on loopback: WebSocket upgrades pass
// through, /readyz tells which processes take phones, no affinity. Added to
// what every HAProxy of the tests shares (tests/support/haproxy-defaults.cfg).
export const haproxyDefaults = new URL('../support/haproxy-defaults.cfg', import.meta.url).pathname;
export function haproxyConfig(port, backends) {
  return `frontend velkoda
    bind 127.0.0.1:${port}
    default_backend database
backend database
    balance roundrobin
${backends.map((p, i) => `    server db${i + 1} 127.0.0.1:${p} check inter 1s fall 2 rise 1`).join('\n')}
`;
}

// Three velkoda-server --role database processes on one Redis (appendonly,
// appendfsync always, in dataDir/redis) behind HAProxy on port (or a free
// one). The test's options go to every process, except its --store; the
// caps per client address are lifted, since every phone comes from HAProxy.
// stop(signal) stops all of them, Redis and HAProxy included ('SIGKILL':
// no goodbye from any); a cluster started again on the same dataDir and port
// finds what Redis took.
export async function startCluster({ args = [], dataDir, port: fixedPort = 0, fileLimit } = {}) {
  const ownDir = !dataDir;
  dataDir ??= mkdtempSync(join(tmpdir(), 'velkoda-cluster-'));
  const own = [];
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--store') { ++i; continue; }
    own.push(args[i]);
  }
  mkdirSync(join(dataDir, 'redis'), { recursive: true });
  const redisPort = await freePort();
  const startRedis = () => {
    const proc = track(spawn('redis-server', ['--port', String(redisPort), '--bind', '127.0.0.1', '--dir', join(dataDir, 'redis'),
      '--save', '', '--appendonly', 'yes', '--appendfsync', 'always', '--daemonize', 'no'], { stdio: 'ignore' }));
    return { proc, exited: new Promise((resolve) => proc.on('exit', resolve)) };
  };
  let redis = startRedis();
  await untilAnswers(redisPort, 'redis-server');
  const common = ['--role', 'database', '--store', `redis://127.0.0.1:${redisPort}/0`,
    '--sign-ups-per-minute', '100000', '--max-connections-per-peer', '100000', ...own];
  const dbs = [];
  let haproxy = null, haproxyErr = '', haproxyExited = Promise.resolve();
  const port = fixedPort || await freePort();
  try {
    for (let n = 1; n <= 3; ++n) {
      const dir = join(dataDir, `db${n}`);
      mkdirSync(dir, { recursive: true });
      // The first makes the signing secret; the others sign with a copy.
      if (n > 1 && !existsSync(join(dir, 'auth-secret.key')))
        copyFileSync(join(dataDir, 'db1', 'auth-secret.key'), join(dir, 'auth-secret.key'));
      dbs.push(await startProgram(['--listen', '127.0.0.1:0', '--data-dir', dir, ...common], { fileLimit }));
    }
    const cfg = join(dataDir, 'haproxy.cfg');
    writeFileSync(cfg, haproxyConfig(port, dbs.map((d) => d.port)));
    haproxy = track(spawn('haproxy', ['-f', haproxyDefaults, '-f', cfg, '-db'], { stdio: ['ignore', 'ignore', 'pipe'] }));
    haproxy.stderr.on('data', (d) => { haproxyErr += d; });
    haproxyExited = new Promise((resolve) => haproxy.on('exit', resolve));
    await untilAnswers(port, 'haproxy');
    // Every process passed its first health check: phones go to all three.
    for (const end = Date.now() + 10000; Date.now() < end; await sleep(100)) {
      const up = await Promise.all(dbs.map(async () => (await fetch(`http://127.0.0.1:${port}/readyz`)).status === 200));
      if (up.every(Boolean)) break;
    }
  } catch (e) {
    haproxy?.kill('SIGKILL');
    for (const d of dbs) d.proc.kill('SIGKILL');
    redis.proc.kill('SIGKILL');
    if (ownDir) rmSync(dataDir, { recursive: true, force: true });
    throw new Error(`${e.message}\n${haproxyErr}`);
  }
  clusterMembers.set(port, dbs.map((d) => d.port));
  const argvOf = (n) => ['--listen', `127.0.0.1:${dbs[n].port}`, '--data-dir', join(dataDir, `db${n + 1}`), ...common];
  return {
    port, proc: dbs[0].proc, procs: dbs.map((d) => d.proc), dataDir,
    exited: Promise.all([...dbs.map((d) => d.exited), redis.exited, haproxyExited]),
    stderr: () => dbs.map((d) => d.stderr()).join('') + haproxyErr,
    // Database process n (0 to 2): killed without a goodbye, then started
    // again on its port (HAProxy sends phones there again once it answers).
    async kill(n, signal = 'SIGKILL') { await stopProgram(dbs[n], signal); },
    async revive(n) { dbs[n] = await startProgram(argvOf(n), { fileLimit }); },
    // Redis killed without a goodbye, then started again on its files.
    async restartRedis() {
      redis.proc.kill('SIGKILL');
      await redis.exited;
      redis = startRedis();
      await untilAnswers(redisPort, 'redis-server');
    },
    async stop(signal = 'SIGTERM') {
      clusterMembers.delete(port);
      haproxy.kill('SIGTERM'); // a hard stop: it closes every connection at once
      await haproxyExited;
      await Promise.all(dbs.map((d) => stopProgram(d, signal)));
      redis.proc.kill(signal === 'SIGKILL' ? 'SIGKILL' : 'SIGTERM');
      await redis.exited;
      if (ownDir) rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

let appCount = 0;

// An app with its own socket, signed in anonymously unless signIn is false.
export async function connectApp(port, { signIn = true } = {}) {
  const app = initializeApp({
    projectId: 'demo', apiKey: 'fake-api-key',
    databaseURL: `http://127.0.0.1:${port}?ns=demo`,
  }, `app${++appCount}`);
  const auth = getAuth(app);
  connectAuthEmulator(auth, `http://127.0.0.1:${port}`, { disableWarnings: true });
  const db = getDatabase(app);
  connectDatabaseEmulator(db, '127.0.0.1', port);
  let user = null;
  if (signIn) user = (await signInAnonymously(auth)).user;
  return { app, auth, db, user, close: () => deleteApp(app) };
}

// Resolves with the first value event matching pred (or any, without pred).
export function nextValue(events, pred = () => true, ms = 5000) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no matching value event in time')), ms);
    const check = () => {
      const i = events.findIndex(pred);
      if (i >= 0) { clearTimeout(timer); events.waiters.delete(check); resolve(events.splice(0, i + 1)[i]); }
    };
    events.waiters ??= new Set();
    events.waiters.add(check);
    check();
  });
}

// Collects a listener's values into an array that nextValue can wait on.
export function collector() {
  const events = [];
  events.waiters = new Set();
  events.push = function (...items) {
    const n = Array.prototype.push.apply(this, items);
    for (const w of [...this.waiters]) w();
    return n;
  };
  return events;
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The client keeps a timer alive after its apps are deleted; once a file's
// tests are done, end the process so the runner is not kept waiting.
export function exitSoon() {
  setTimeout(() => process.exit(process.exitCode ?? 0), 500);
}
