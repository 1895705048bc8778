// Acknowledged writes survive kill -9 of any database process of a cluster
// (50 kills, each of a process picked at random, started again at once) and
// a kill -9 of Redis itself (appendonly yes, appendfsync always). Writers on
// raw connections through HAProxy write a counter each, one write at a time;
// each comes back at once after a lost connection. At the end every room
// holds at least the last value its writer had acknowledged. Cluster only.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { cluster, exitSoon, startServer, sleep } from './harness.mjs';
import { rawConnect, signUp } from './rawws.mjs';

const KILLS = 50;
const WRITERS = 6;
after(() => exitSoon());

test('no acknowledged write is lost over 50 kills and a Redis restart', { skip: !cluster && 'a cluster test' },
  async () => {
    const server = await startServer({ args: ['--quota-rooms', '100'] });
    let running = true;
    try {
      const writers = [];
      for (let w = 0; w < WRITERS; ++w) {
        const writer = { room: `RoomCode/${7000 + w}`, token: await signUp(server.port), acked: -1, sent: 0, refused: 0 };
        writer.loop = (async () => {
          let r = 0;
          let c;
          while (running) {
            try {
              c = await rawConnect(server.port);
              if ((await c.request(++r, 'auth', { cred: writer.token })).s !== 'ok') throw new Error('auth');
              while (running) {
                const n = writer.sent++;
                const answer = await c.request(++r, 'p', { p: `/${writer.room}`, d: { EncString: `v${n}` } }, 5000);
                if (answer.s === 'ok') writer.acked = Math.max(writer.acked, n);
                else ++writer.refused; // unavailable: Redis is away; not acknowledged, not counted
              }
            } catch {
              // The process under it died: come back through HAProxy.
              c?.socket.destroy();
              await sleep(20);
            }
          }
          c?.socket.destroy();
        })();
        writers.push(writer);
      }
      const ackedBy = () => writers.reduce((sum, w) => sum + w.acked + 1, 0);
      await sleep(500);
      for (let k = 0; k < KILLS; ++k) {
        const n = Math.floor(Math.random() * 3);
        await server.kill(n);
        await sleep(100);
        await server.revive(n);
        await sleep(150);
      }
      const beforeRedis = ackedBy();
      await server.restartRedis();
      for (const end = Date.now() + 15000; Date.now() < end && ackedBy() < beforeRedis + WRITERS * 20;)
        await sleep(100);
      running = false;
      await Promise.all(writers.map((w) => w.loop));

      // Read back with a client of its own.
      const reader = await rawConnect(server.port);
      assert.equal((await reader.request(1, 'auth', { cred: await signUp(server.port) })).s, 'ok');
      let lost = 0;
      for (const [i, w] of writers.entries()) {
        const stored = (await reader.request(2 + i, 'g', { p: `/${w.room}`, q: {} })).d;
        const n = Number(String(stored?.EncString ?? 'v-1').slice(1));
        if (n < w.acked) ++lost;
        assert.ok(n >= w.acked, `${w.room}: acknowledged v${w.acked}, stored ${JSON.stringify(stored)}`);
      }
      reader.socket.destroy();
      console.log(`${ackedBy()} acknowledged writes (${writers.reduce((s, w) => s + w.refused, 0)} refused while ` +
        `Redis was away) over ${KILLS} kills and a Redis restart: ${lost} lost`);
      assert.ok(ackedBy() > beforeRedis, 'writes acknowledged again after Redis came back');
    } finally {
      running = false;
      await server.stop('SIGKILL');
    }
  });
