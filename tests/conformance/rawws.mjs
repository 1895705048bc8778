// A bare WebSocket client on a TCP socket, for the hostile tests: it can send
// any frame, stop reading, or stop answering pings, which no library allows.
import http from 'node:http';
import net from 'node:net';
import crypto from 'node:crypto';
import { clusterMembers } from './harness.mjs';

export function encodeFrame(opcode, payload) {
  const data = Buffer.isBuffer(payload) ? payload : Buffer.from(payload);
  let head;
  if (data.length < 126) head = Buffer.from([0x80 | opcode, 0x80 | data.length]);
  else if (data.length < 65536) { head = Buffer.alloc(4); head[0] = 0x80 | opcode; head[1] = 0x80 | 126; head.writeUInt16BE(data.length, 2); }
  else { head = Buffer.alloc(10); head[0] = 0x80 | opcode; head[1] = 0x80 | 127; head.writeBigUInt64BE(BigInt(data.length), 2); }
  const mask = crypto.randomBytes(4);
  const masked = Buffer.alloc(data.length);
  for (let i = 0; i < data.length; ++i) masked[i] = data[i] ^ mask[i & 3];
  return Buffer.concat([head, mask, masked]);
}

// Resolves once the upgrade is answered. messages holds parsed JSON messages
// (count-prefixed ones joined); closed resolves when the server ends it.
// localAddress picks another loopback source address (127.0.0.2), so a test
// can play a second client machine.
export function rawConnect(port, { localAddress } = {}) {
  return new Promise((resolve, reject) => {
    const socket = net.connect({ port, host: '127.0.0.1', localAddress });
    const client = {
      socket, messages: [], silent: false, waiters: new Set(),
      send(text) { socket.write(encodeFrame(1, text)); },
      sendFrame(opcode, payload) { socket.write(encodeFrame(opcode, payload)); },
      request(r, a, b) { this.send(JSON.stringify({ t: 'd', d: { r, a, b } })); return this.response(r); },
      response(r, ms = 15000) { return this.waitFor((m) => m.t === 'd' && m.d.r === r, ms).then((m) => m.d.b); },
      waitFor(pred, ms = 5000) {
        return new Promise((res, rej) => {
          const timer = setTimeout(() => { this.waiters.delete(check); rej(new Error('no such message')); }, ms);
          const check = () => {
            const m = this.messages.find(pred);
            if (m) { clearTimeout(timer); this.waiters.delete(check); res(m); }
          };
          this.waiters.add(check);
          check();
        });
      },
    };
    let closedResolve;
    client.closed = new Promise((r) => { closedResolve = r; });
    socket.on('close', () => { closedResolve(); reject(new Error('closed before the upgrade')); });
    socket.on('error', () => {});
    const key = crypto.randomBytes(16).toString('base64');
    socket.write(`GET /.ws?v=5&ns=demo HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nUpgrade: websocket\r\n` +
      `Connection: Upgrade\r\nSec-WebSocket-Key: ${key}\r\nSec-WebSocket-Version: 13\r\n\r\n`);
    let buf = Buffer.alloc(0);
    let upgraded = false;
    let pending = 0, parts = [];
    socket.on('data', (chunk) => {
      buf = Buffer.concat([buf, chunk]);
      if (!upgraded) {
        const end = buf.indexOf('\r\n\r\n');
        if (end < 0) return;
        const head = buf.subarray(0, end).toString();
        if (!head.startsWith('HTTP/1.1 101')) { reject(new Error(head)); return; }
        buf = buf.subarray(end + 4);
        upgraded = true;
        resolve(client);
      }
      for (;;) {
        if (buf.length < 2) return;
        const opcode = buf[0] & 0x0f;
        let len = buf[1] & 0x7f, off = 2;
        if (len === 126) { if (buf.length < 4) return; len = buf.readUInt16BE(2); off = 4; }
        else if (len === 127) { if (buf.length < 10) return; len = Number(buf.readBigUInt64BE(2)); off = 10; }
        if (buf.length < off + len) return;
        const payload = buf.subarray(off, off + len);
        buf = buf.subarray(off + len);
        if (opcode === 9) { if (!client.silent) socket.write(encodeFrame(10, payload)); continue; }
        if (opcode === 8) { socket.end(); continue; }
        if (opcode !== 1) continue;
        const text = payload.toString();
        if (pending === 0 && text.length <= 6 && /^\d+$/.test(text)) { pending = Number(text); parts = []; continue; }
        if (pending > 0) { parts.push(text); if (--pending > 0) continue; }
        const whole = parts.length ? parts.join('') : text;
        parts = [];
        client.messages.push(JSON.parse(whole));
        for (const w of [...client.waiters]) w();
      }
    });
  });
}

// An ID token from our sign-up endpoint.
export async function signUp(port) {
  const res = await fetch(`http://127.0.0.1:${port}/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k`, {
    method: 'POST', headers: { 'content-type': 'application/json' }, body: '{"returnSecureToken":true}',
  });
  return (await res.json()).idToken;
}

// One HTTP request from a chosen loopback source address: { status, body }.
export function httpFrom(port, { method = 'GET', path = '/', body = '', headers = {}, localAddress } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, method, path, localAddress, agent: false,
      headers: { 'content-length': Buffer.byteLength(body), ...headers } }, (res) => {
      let text = '';
      res.on('data', (d) => { text += d; });
      res.on('end', () => resolve({ status: res.statusCode, body: text }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

// A metric of the server on port; of a cluster (harness.mjs), the sum over
// its database processes.
export async function metric(port, name) {
  const members = clusterMembers.get(port);
  if (members) return (await Promise.all(members.map((p) => metricOf(p, name)))).reduce((a, b) => a + b, 0);
  return metricOf(port, name);
}

async function metricOf(port, name) {
  // Right after a flood the port may still be full for a moment (a place is
  // given back once the server has closed the socket): ask again, bounded.
  let text;
  for (let attempt = 0; ; ++attempt) {
    try {
      text = await (await fetch(`http://127.0.0.1:${port}/metrics`)).text();
      break;
    } catch (e) {
      if (attempt >= 30) throw e;
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  const m = text.match(new RegExp(`^${name} ([\\d.]+)$`, 'm'));
  return m ? Number(m[1]) : NaN;
}
