// The dice as the online tests compare them: each die's position and
// rotation from the page's probe.
import assert from 'node:assert/strict';
import { probe, sleep, tap, waitFor } from './harness.mjs';

export const poses = (s) => s.dice.map((d) => [...d.pos, ...d.rot]);
const moved = (a, b) => a.some((p, i) => p.some((v, k) => Math.abs(v - b[i][k]) > 1e-4));

// The dice of a page once the throw has played out: away from where they
// started, and still for a second.
export async function thrownAndStill(page, start, timeoutMs = 60000) {
  const end = Date.now() + timeoutMs;
  let last = null;
  while (Date.now() < end) {
    const now = poses(await probe(page));
    if (moved(now, start) && last && !moved(now, last)) return now;
    last = now;
    await sleep(1000);
  }
  throw new Error('the dice did not come to rest after a throw');
}

export function samePoses(a, b) {
  assert.equal(a.length, 6, 'six dice on the first phone');
  assert.equal(b.length, 6, 'six dice on the second phone');
  a.forEach((p, i) => p.forEach((v, k) => assert.ok(Math.abs(v - b[i][k]) < 1e-3,
    `die ${i + 1} lies alike on both phones: ${JSON.stringify(p)} vs ${JSON.stringify(b[i])}`)));
}

const active = (name) => (s) => s.active.includes(name);

// One turn at the online table: the chooser picks `symbol` and confirms, the
// thrower sees it and throws; both play the recorded throw, and the dice lie
// alike on both once still. Then the turn has passed: the thrower chooses.
export async function playOneTurn(chooser, thrower, symbol) {
  await waitFor(chooser, active('ClientQuiltoButtonOption'), 'the symbol choice on the chooser', 15000);
  await tap(chooser, 'Symbol ' + symbol);
  await tap(chooser, 'Ready');
  await waitFor(thrower, active('ChosenSymbol ' + symbol), 'the chosen symbol on the thrower', 20000);
  const start = poses(await probe(thrower));
  await tap(thrower, 'ThrowControl');
  // The recorded throw plays for 6 s on both; then the turn passes.
  await waitFor(thrower, active('ClientQuiltoButtonOption'), 'the choice on the thrower after the throw', 60000);
  const [a, b] = await Promise.all([thrownAndStill(thrower, start), thrownAndStill(chooser, start)]);
  samePoses(a, b);
  const faces = async (page) => (await probe(page)).dice.map((d) => d.face).join(',');
  assert.equal(await faces(thrower), await faces(chooser), 'the same faces up');
}

