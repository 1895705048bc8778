// The dice as the online tests compare them: each die's position and
// rotation from the page's probe.
import { probe, sleep } from './harness.mjs';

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
