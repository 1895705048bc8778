// Starts velkoda-server on a free loopback port and connects official client
// apps to it in emulator mode. VELKODA_SERVER names the binary.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { initializeApp, deleteApp } from 'firebase/app';
import { getAuth, connectAuthEmulator, signInAnonymously } from 'firebase/auth';
import { getDatabase, connectDatabaseEmulator } from 'firebase/database';

export const serverBinary = process.env.VELKODA_SERVER;

// Resolves to { port, proc, dataDir, stop() } once the server prints its port.
// fileLimit: the server's open-file limit (soft and hard), set by the shell.
export async function startServer({ args = [], dataDir, port: fixedPort = 0, fileLimit } = {}) {
  if (!serverBinary) throw new Error('VELKODA_SERVER is not set');
  const ownDir = !dataDir;
  dataDir ??= mkdtempSync(join(tmpdir(), 'velkoda-conf-'));
  const argv = ['--listen', `127.0.0.1:${fixedPort}`, '--data-dir', dataDir, ...args];
  const proc = fileLimit
    ? spawn('/bin/sh', ['-c', `ulimit -n ${Number(fileLimit)} && exec "$0" "$@"`, serverBinary, ...argv],
      { stdio: ['ignore', 'pipe', 'pipe'] })
    : spawn(serverBinary, argv, { stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  proc.stderr.on('data', (d) => { stderr += d; });
  const port = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('server did not start: ' + stderr)), 10000);
    let out = '';
    proc.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/listening on [\d.]+:(\d+)/);
      if (m) { clearTimeout(timer); resolve(Number(m[1])); }
    });
    proc.on('exit', (code) => { clearTimeout(timer); reject(new Error(`server exited ${code}: ${stderr}`)); });
  });
  const exited = new Promise((resolve) => proc.on('exit', resolve));
  return {
    port, proc, dataDir, exited,
    stderr: () => stderr,
    async stop(signal = 'SIGTERM') {
      if (proc.exitCode === null && proc.signalCode === null) proc.kill(signal);
      await exited;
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
