// stage-files.mjs OUT PAGE [--file NAME PATH]... [--clip KEY WEBM SOURCE [--clip-twin KEY MP4]]...
// Copies each file into OUT under its content-hashed name and writes OUT/index.html:
// PAGE with the file list in place of its one marker. The list is built as
// an object and written by JSON.stringify, so a name or a number is always
// valid JSON in the page:
//   {"files": {NAME: {"url", "size", "sha256"}, ...},
//    "clips": {KEY: {"url", "frames", "fps", "width", "height", "size",
//                    "sources": [{"url", "type"}, ...]}}}
// --file stages PATH as <stem>.<hash>.<ext> of NAME; the clip KEY (the path
// the game asks for) is WEBM, described by ffprobe's look at SOURCE (the
// clip it was encoded from: its frame count is the desktop's); --clip-twin
// adds the same clip in H.264 MP4 to its sources, after the WebM (the page
// plays the first its browser can).
// <hash> is the first 16 hex digits of the file's SHA-256.
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { copyFileSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { basename, extname, join } from 'node:path';

const kMarker = '/*VELKODA_FILES*/null';

function fail(why) {
  console.error(`stage: ${why}`);
  process.exit(1);
}

function sha256Of(path) {
  return createHash('sha256').update(readFileSync(path)).digest('hex');
}

// Copies `path` into `out` as NAME's stem and extension around the hash.
function put(out, name, path) {
  const sha256 = sha256Of(path);
  const ext = extname(name);
  const url = `${basename(name, ext)}.${sha256.slice(0, 16)}${ext}`;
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

const [out, page, ...rest] = process.argv.slice(2);
const usage = 'usage: stage-files.mjs OUT PAGE [--file NAME PATH]... [--clip KEY WEBM SOURCE [--clip-twin KEY MP4]]...';
if (!out || !page) fail(usage);
const build = { files: {}, clips: {} };
for (let i = 0; i < rest.length;) {
  const flag = rest[i];
  const count = { '--file': 2, '--clip': 3, '--clip-twin': 2 }[flag];
  if (!count) fail(`unknown option ${flag}; ${usage}`);
  const values = rest.slice(i + 1, i + 1 + count);
  if (values.length < count || values.some((v) => !v)) fail(`${flag} wants ${count} values; ${usage}`);
  i += 1 + count;
  if (flag === '--file') {
    const [name, path] = values;
    build.files[name] = put(out, name, path);
  } else if (flag === '--clip') {
    const [key, webm, source] = values;
    const { url, size } = put(out, basename(key, extname(key)) + extname(webm), webm);
    build.clips[key] = { url, ...probe(source), size, sources: [{ url, type: 'video/webm; codecs="vp9"' }] };
  } else {
    const [key, mp4] = values;
    if (!build.clips[key]) fail(`--clip-twin ${key} comes before its --clip`);
    const { url } = put(out, basename(key, extname(key)) + extname(mp4), mp4);
    build.clips[key].sources.push({ url, type: 'video/mp4; codecs="avc1.4d401e"' });
  }
}

// The page with its file list in place of the marker. "<" is escaped so
// that no text of the list can close the page's script.
const template = readFileSync(page, 'utf8');
const parts = template.split(kMarker);
if (parts.length !== 2) fail(`${page} has ${parts.length - 1} file-list markers, not one`);
const list = JSON.stringify(build).replace(/</g, '\\u003c');
writeFileSync(join(out, 'index.html'), parts[0] + list + parts[1]);
