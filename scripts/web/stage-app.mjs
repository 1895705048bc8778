// stage-app.mjs OUT ICONS WEB: what makes the staged page an app a phone
// keeps (docs/web.md): the icons the bake drew (ICONS: the host assets' web/
// folder) and a favicon.ico made from the tab's icon, the web app manifest,
// and the service worker (WEB/sw.js) with this build's list of files in place
// of its marker: every file the staged page's loader fetches (the list the
// staging wrote into OUT/index.html: the program and every pack, the online
// one too), the icons and the manifest, not the clips (streamed in byte
// ranges, fetched only when shown).
// The list's id is a hash of the page and the list, so every build's worker
// differs from the last one's and the browser installs it.
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const kMarker = '/*VELKODA_OFFLINE*/null';
const kIcons = ['icon-192.png', 'icon-512.png', 'icon-maskable-512.png', 'apple-touch-icon.png', 'favicon-32.png'];

function fail(why) {
  console.error(`stage-app: ${why}`);
  process.exit(1);
}

// A one-image ICO whose image is the PNG itself (every browser reads that).
function icoFromPng(png) {
  const width = png.readUInt32BE(16), height = png.readUInt32BE(20);
  const head = Buffer.alloc(22);
  head.writeUInt16LE(0, 0); // reserved
  head.writeUInt16LE(1, 2); // an icon
  head.writeUInt16LE(1, 4); // one image
  head.writeUInt8(width >= 256 ? 0 : width, 6);
  head.writeUInt8(height >= 256 ? 0 : height, 7);
  head.writeUInt8(0, 8); // no palette
  head.writeUInt8(0, 9);
  head.writeUInt16LE(1, 10); // colour planes
  head.writeUInt16LE(32, 12); // bits a pixel
  head.writeUInt32LE(png.length, 14);
  head.writeUInt32LE(22, 18); // where the image starts
  return Buffer.concat([head, png]);
}

const [out, icons, web] = process.argv.slice(2);
if (!out || !icons || !web) fail('usage: stage-app.mjs OUT ICONS WEB');
for (const icon of kIcons) {
  try {
    copyFileSync(join(icons, icon), join(out, icon));
  } catch (e) {
    fail(`the bake's ${icon} is missing in ${icons} (${e.message})`);
  }
}
writeFileSync(join(out, 'favicon.ico'), icoFromPng(readFileSync(join(out, 'favicon-32.png'))));
copyFileSync(join(web, 'manifest.webmanifest'), join(out, 'manifest.webmanifest'));

// The files the page fetches, as the staging listed them in the page.
const pageText = readFileSync(join(out, 'index.html'), 'utf8');
const listed = pageText.match(/^var BUILD = (\{.*\});$/m);
if (!listed) fail(`${out}/index.html holds no staged file list`);
const hashed = Object.values(JSON.parse(listed[1]).files || {}).map((f) => f.url).sort();
if (!hashed.some((f) => f.endsWith('.wasm'))) fail(`the file list of ${out}/index.html names no program`);
for (const f of hashed) if (!existsSync(join(out, f))) fail(`${f}, listed in the page, is not in ${out}`);
const files = [...hashed, 'manifest.webmanifest', ...kIcons, 'favicon.ico'];
const id = createHash('sha256').update(pageText).update(files.join('\n')).digest('hex').slice(0, 16);

const worker = readFileSync(join(web, 'sw.js'), 'utf8').split(kMarker);
if (worker.length !== 2) fail(`${web}/sw.js has ${worker.length - 1} list markers, not one`);
writeFileSync(join(out, 'sw.js'), worker[0] + JSON.stringify({ id, program: hashed, files }) + worker[1]);
