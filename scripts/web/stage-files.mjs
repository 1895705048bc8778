// stage-files.mjs OUT PAGE [--file NAME PATH]... [--clip KEY WEBM SOURCE [--clip-twin KEY MP4]]...
//                 [--packs LIST ASSETS] [--script SRC PATH]...
// Copies each file into OUT under its content-hashed name and writes OUT/index.html:
// PAGE with the file list in place of its one marker. The list is built as
// an object and written by JSON.stringify, so a name or a number is always
// valid JSON in the page:
//   {"files": {NAME: {"url", "size", "sha256", "when"}, ...},
//    "packs": {PACK: {"file", "when", "entries": [{"path", "offset", "size", "picture"?}]}},
//    "scenes": {SCENE: [PACK, ...]},
//    "clips": {KEY: {"url", "frames", "fps", "width", "height", "size",
//                    "sources": [{"url", "type"}, ...]}}}
// --file stages PATH as <stem>.<hash>.<ext> of NAME, fetched before the
// first frame ("when": "start"); the clip KEY (the path the game asks for)
// is WEBM, described by ffprobe's look at SOURCE (the clip it was encoded
// from: its frame count is the desktop's); --clip-twin adds the same clip in
// H.264 MP4 to its sources, after the WebM (the page plays the first its
// browser can).
// --packs puts every file of the folder ASSETS (the browser's assets) into
// the packs LIST names (web/asset-packs.json: each pack's files as patterns,
// "*" for any part of one name, the first pack that names a file takes it;
// when the page fetches it; the packs each scene shows), each pack one file
// "<pack>.<hash>.pack" of its files end to end. Pictures (".webp", ".png")
// are listed under the ".png" name the game asks for, for the browser's own
// decoder.
// A file no pack names, or a scene naming an unknown pack, stops the staging.
// --script puts the script file PATH into the page in place of the tag
// <script src="SRC"></script> (one request fewer before the program).
// <hash> is the first 16 hex digits of the file's SHA-256.
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { copyFileSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { basename, extname, join, relative } from 'node:path';

const kMarker = '/*VELKODA_FILES*/null';
const kWhen = ['start', 'splash', 'online'];

function fail(why) {
  console.error(`stage: ${why}`);
  process.exit(1);
}

function sha256Of(bytes) {
  return createHash('sha256').update(bytes).digest('hex');
}

function hashedName(name, sha256) {
  const ext = extname(name);
  return `${basename(name, ext)}.${sha256.slice(0, 16)}${ext}`;
}

// Copies `path` into `out` as NAME's stem and extension around the hash.
function put(out, name, path) {
  const sha256 = sha256Of(readFileSync(path));
  const url = hashedName(name, sha256);
  copyFileSync(path, join(out, url));
  return { url, size: statSync(path).size, sha256 };
}

// What the page tells the game of a clip: its picture size, rate and frame count.
function probe(source) {
  const text = execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'v:0', '-show_entries',
    'stream=width,height,r_frame_rate,nb_frames', '-of', 'json', source], { encoding: 'utf8' });
  const stream = (JSON.parse(text).streams || [])[0];
  if (!stream) fail(`${source} has no video stream`);
  const [num, den] = String(stream.r_frame_rate).split('/').map(Number);
  const fps = den ? num / den : num;
  const frames = Number(stream.nb_frames);
  if (!(fps > 0) || !Number.isInteger(frames) || frames <= 0 || !(stream.width > 0) || !(stream.height > 0))
    fail(`ffprobe gives no frame count, rate or size for ${source}`);
  return { frames, fps, width: stream.width, height: stream.height };
}

// Every file under `dir`, as paths relative to it with "/", sorted.
function filesUnder(dir) {
  const found = [];
  const walk = (d) => {
    for (const e of readdirSync(d, { withFileTypes: true })) {
      const p = join(d, e.name);
      if (e.isDirectory()) walk(p);
      else if (e.isFile()) found.push(relative(dir, p).split('\\').join('/'));
    }
  };
  walk(dir);
  return found.sort();
}

const pattern = (glob) => new RegExp('^' + glob.split('*').map((s) => s.replace(/[.+?^${}()|[\]\\]/g, '\\$&'))
  .join('[^/]*') + '$');

// The packs of the folder `assets` as the pack list (`asset-packs.json`) lays them out.
function stagePacks(out, build, packListPath, assets) {
  const packList = JSON.parse(readFileSync(packListPath, 'utf8'));
  const packs = Object.entries(packList.packs || {});
  if (!packs.length) fail(`${packListPath} names no packs`);
  const members = new Map(packs.map(([name]) => [name, []]));
  for (const [name, p] of packs) {
    if (!kWhen.includes(p.when)) fail(`pack ${name}: "when" is one of ${kWhen.join(', ')}`);
    if (!Array.isArray(p.files) || !p.files.length) fail(`pack ${name} names no files`);
  }
  for (const file of filesUnder(assets)) {
    if (file === 'manifest.txt') continue; // the build's stamp, not an asset
    const owner = packs.find(([, p]) => p.files.some((g) => pattern(g).test(file)));
    if (!owner) fail(`${file} of ${assets} is in no pack of ${packListPath}`);
    members.get(owner[0]).push(file);
  }
  build.packs = {};
  for (const [name, p] of packs) {
    const files = members.get(name);
    if (!files.length) fail(`pack ${name} of ${packListPath} has no files`);
    const entries = [], parts = [];
    let offset = 0;
    for (const file of files) {
      const bytes = readFileSync(join(assets, file));
      const picture = { '.webp': 'image/webp', '.png': 'image/png' }[extname(file)];
      const entry = picture
        ? { path: file.slice(0, -extname(file).length) + '.png', offset, size: bytes.length, picture }
        : { path: file, offset, size: bytes.length };
      entries.push(entry);
      parts.push(bytes);
      offset += bytes.length;
    }
    const bytes = Buffer.concat(parts);
    const sha256 = sha256Of(bytes);
    const fileName = `${name}.pack`;
    const url = hashedName(fileName, sha256);
    writeFileSync(join(out, url), bytes);
    build.files[fileName] = { url, size: bytes.length, sha256, when: p.when };
    build.packs[name] = { file: fileName, when: p.when, entries };
  }
  build.scenes = {};
  for (const [scene, needs] of Object.entries(packList.scenes || {})) {
    for (const n of needs) if (!build.packs[n]) fail(`scene ${scene} needs pack ${n}, which ${packListPath} has not`);
    build.scenes[scene] = needs;
  }
}

const [out, page, ...rest] = process.argv.slice(2);
const usage = 'usage: stage-files.mjs OUT PAGE [--file NAME PATH]... ' +
  '[--clip KEY WEBM SOURCE [--clip-twin KEY MP4]]... [--packs LIST ASSETS] [--script SRC PATH]...';
if (!out || !page) fail(usage);
const build = { files: {}, packs: {}, scenes: {}, clips: {} };
const scripts = [];
for (let i = 0; i < rest.length;) {
  const flag = rest[i];
  const count = { '--file': 2, '--clip': 3, '--clip-twin': 2, '--packs': 2, '--script': 2 }[flag];
  if (!count) fail(`unknown option ${flag}; ${usage}`);
  const values = rest.slice(i + 1, i + 1 + count);
  if (values.length < count || values.some((v) => !v)) fail(`${flag} wants ${count} values; ${usage}`);
  i += 1 + count;
  if (flag === '--file') {
    const [name, path] = values;
    build.files[name] = { ...put(out, name, path), when: 'start' };
  } else if (flag === '--clip') {
    const [key, webm, source] = values;
    const { url, size } = put(out, basename(key, extname(key)) + extname(webm), webm);
    build.clips[key] = { url, ...probe(source), size, sources: [{ url, type: 'video/webm; codecs="vp9"' }] };
  } else if (flag === '--clip-twin') {
    const [key, mp4] = values;
    if (!build.clips[key]) fail(`--clip-twin ${key} comes before its --clip`);
    const { url } = put(out, basename(key, extname(key)) + extname(mp4), mp4);
    build.clips[key].sources.push({ url, type: 'video/mp4; codecs="avc1.4d401e"' });
  } else if (flag === '--packs') {
    stagePacks(out, build, values[0], values[1]);
  } else {
    scripts.push(values);
  }
}

// The page with its file list in place of the marker and its scripts
// inlined. "<" is escaped so that no text of the list can close the page's
// script; an inlined script must not hold "</script" itself.
let template = readFileSync(page, 'utf8');
for (const [src, path] of scripts) {
  const tag = `<script src="${src}"></script>`;
  const at = template.split(tag);
  if (at.length !== 2) fail(`${page} has ${at.length - 1} tags ${tag}, not one`);
  const code = readFileSync(path, 'utf8');
  if (/<\/script/i.test(code)) fail(`${path} holds "</script", which would end the page's script early`);
  template = at[0] + '<script>\n' + code + '</script>' + at[1];
}
const parts = template.split(kMarker);
if (parts.length !== 2) fail(`${page} has ${parts.length - 1} file-list markers, not one`);
const list = JSON.stringify(build).replace(/</g, '\\u003c');
writeFileSync(join(out, 'index.html'), parts[0] + list + parts[1]);
