// What a player sees when the browser or the served build is not as it
// should be: a page that says what is missing, never a blank or hanging one;
// a browser that keeps no data still plays, with a notice.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { copySite, launchBrowser, phonePage, probe, sleep, startServer, waitScene } from './harness.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

// The message the page's cover shows, once it shows one.
async function coverMessage(page) {
  await page.waitForSelector('#cover.failed', { timeout: 20000 });
  return page.evaluate(() => document.querySelector('#cover h1').textContent + ': ' +
    document.getElementById('status').textContent);
}

const spoil = {
  missing: (dir, name) => rmSync(join(dir, name)),
  // Same size, one byte changed: only the checksum can tell.
  damaged: (dir, name) => {
    const b = readFileSync(join(dir, name));
    b[Math.floor(b.length / 2)] ^= 0x5a;
    writeFileSync(join(dir, name), b);
  },
  truncated: (dir, name) => writeFileSync(join(dir, name), readFileSync(join(dir, name)).subarray(0, 1000)),
};

// A served file by its name before the hash: velkoda.wasm is velkoda.<hash>.wasm.
const served = (dir, name) => {
  const [stem, ext] = name.split('.');
  return readdirSync(dir).find((f) => f.startsWith(stem + '.') && f.endsWith('.' + ext));
};

const cases = [
  { file: 'velkoda.wasm', how: 'missing', says: /velkoda\.wasm is missing on the server \(HTTP 404\)/ },
  { file: 'start.pack', how: 'damaged', says: /start\.pack is damaged \(its checksum does not match\)/ },
  { file: 'velkoda.js', how: 'truncated', says: /velkoda\.js is damaged: 1000 bytes instead of \d+/ },
];
for (const c of cases) {
  test(`a ${c.how} ${c.file} is named on the page`, async () => {
    const site = copySite();
    const name = served(site.dir, c.file);
    spoil[c.how](site.dir, name);
    // The precompressed twins would still be whole: spoil the build as served.
    for (const twin of [name + '.gz', name + '.br']) rmSync(join(site.dir, twin), { force: true });
    const server = await startServer(site.dir);
    try {
      const page = await phonePage(browser);
      await page.goto(server.url);
      const text = await coverMessage(page);
      assert.match(text, /^The game could not be loaded: /);
      assert.match(text, c.says);
      await page.close();
    } finally {
      await server.stop();
      site.remove();
    }
  });
}

// A pack that streams in while the splash shows: the splash is up already,
// so the page says which file is damaged over it, and the game stays on the
// splash rather than showing a menu without its pictures.
test('a damaged pack that comes during the splash is named over the splash', async () => {
  const site = copySite();
  const name = served(site.dir, 'menu.pack');
  spoil.damaged(site.dir, name);
  for (const twin of [name + '.gz', name + '.br']) rmSync(join(site.dir, twin), { force: true });
  const server = await startServer(site.dir);
  try {
    const page = await phonePage(browser);
    await page.goto(server.url);
    await page.waitForSelector('#notice.shown', { timeout: 20000 });
    assert.match(await page.evaluate(() => document.getElementById('notice').textContent),
      /menu\.pack is damaged \(its checksum does not match\)/);
    await sleep(7000); // past the splash's own time
    assert.equal((await probe(page)).scene, 'Splash', 'the game waits on the splash');
    await page.close();
  } finally {
    await server.stop();
    site.remove();
  }
});

// No WebGL 2 at all, or a context the browser will not make (a blocked driver).
const noWebGL2 = {
  'no WebGL 2 in the browser': () => { delete window.WebGL2RenderingContext; },
  'no WebGL 2 context to be had': () => {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
    };
  },
};
for (const [what, setUp] of Object.entries(noWebGL2)) {
  test(`${what}: the page says so before the download`, async () => {
    const server = await startServer();
    try {
      const page = await phonePage(browser);
      const asked = [];
      page.on('request', (r) => asked.push(new URL(r.url()).pathname));
      await page.evaluateOnNewDocument(setUp);
      await page.goto(server.url);
      const says = /^This browser cannot show the 3D table: .*WebGL 2.*hardware acceleration/;
      assert.match(await coverMessage(page), says);
      await sleep(1500);
      assert.equal((await page.evaluate(() => window.velkodaTiming().firstFrame)), null, 'the game does not start');
      assert.match(await coverMessage(page), says, 'and the message stays');
      assert.deepEqual(asked.filter((p) => /velkoda\.|\.pack$/.test(p)), [], 'none of the game\'s files was fetched');
      await page.close();
    } finally {
      await server.stop();
    }
  });
}

test('a browser that refuses storage plays on and says the profile will not be kept', async () => {
  const server = await startServer();
  try {
    const page = await phonePage(browser);
    await page.evaluateOnNewDocument(() => {
      IDBFactory.prototype.open = function () { throw new DOMException('storage is switched off', 'SecurityError'); };
    });
    await page.goto(server.url);
    await page.waitForSelector('#notice.shown', { timeout: 20000 });
    assert.match(await page.evaluate(() => document.getElementById('notice').textContent),
      /your profile will not be kept/);
    await waitScene(page, 'Account', 20000); // the splash goes on to the profile
    await page.close();
  } finally {
    await server.stop();
  }
});
