// The service worker of the browser build: a phone that has played once
// starts the game again without a network.
//   - this build's files (the content-hashed program and every asset pack,
//     the online one too, the manifest and the icons) are kept at install,
//     in one cache per build, and answered from it first: a hashed name never
//     changes its bytes;
//   - the page comes from the network first, so a new build is seen at
//     once; without a network (or one that does not answer in a few
//     seconds), the page kept with this build's files;
//   - a new build (this file changes with every build's file list) installs
//     beside the old one and takes over only once all its files are kept,
//     then drops the old cache: a start is always one build, whole;
//   - everything else (the database, the sign-in, the game endpoint, the
//     clip, which the browser streams in byte ranges) goes to the network as
//     if there were no worker.
// The staging step writes the build's list in place of the marker.
'use strict';
const BUILD = /*VELKODA_OFFLINE*/null;
const CACHE = 'velkoda-' + BUILD.id;
const PAGE = './';
const kPageWaitMs = 4000;
const scope = new URL(self.registration.scope);
const kept = new Set(BUILD.files.map((f) => new URL(f, scope).href));

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // The page fresh from the server (an older one in the HTTP cache could
    // name other files), and only if it names this build's program: a
    // server updated in between would pair a page with the wrong files.
    // The hashed files may come from the HTTP cache, where the page's own
    // download has just put them.
    const page = await fetch(new Request(PAGE, { cache: 'no-cache' }));
    const text = await page.clone().text();
    if (!page.ok || !BUILD.program.every((name) => text.includes(name)))
      throw new Error('the server has another build than this worker');
    await cache.addAll(BUILD.files);
    await cache.put(PAGE, page);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('velkoda-') && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

async function pageFromNetworkFirst(request) {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), kPageWaitMs);
  try {
    return await fetch(request, { signal: controller.signal });
  } catch (error) {
    const cache = await caches.open(CACHE);
    const page = await cache.match(PAGE);
    if (page) return page;
    throw error;
  } finally {
    clearTimeout(timer);
  }
}

async function keptFirst(request) {
  const cache = await caches.open(CACHE);
  const hit = await cache.match(request);
  return hit || fetch(request);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== scope.origin) return;
  if (request.mode === 'navigate' && url.pathname === scope.pathname) {
    event.respondWith(pageFromNetworkFirst(request));
    return;
  }
  url.search = '';
  if (kept.has(url.href)) event.respondWith(keptFirst(request));
});
