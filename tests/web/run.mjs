// CTest entry: runs one browser test file with Node's test runner, or skips
// (exit 77, the reason printed) when something it needs is not there:
// puppeteer-core and selenium-webdriver (npm ci), the browser or engine
// (VELKODA_WEB_ENGINE: firefox, webkit), the staged build, or a
// velkoda-server that serves files.
import { existsSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const skip = (why) => { console.log('SKIP: ' + why); process.exit(77); };
if (!existsSync(join(here, 'node_modules', 'puppeteer-core')))
  skip('tests/web/node_modules is missing; run "npm ci" in tests/web');
if (!existsSync(join(here, 'node_modules', 'selenium-webdriver')))
  skip('tests/web/node_modules has no selenium-webdriver; run "npm ci" in tests/web');
const files = process.argv.slice(2);
// Every test but the one engine's own needs Chromium (the online one pairs it with WebKit).
if (!files.every((f) => f === 'engine.test.mjs')) {
  const chromium = process.env.VELKODA_CHROMIUM || '/usr/bin/chromium';
  if (!existsSync(chromium)) skip(`no browser at ${chromium} (apt-get install chromium)`);
}
if (process.env.VELKODA_WEB_ENGINE) {
  const { missing } = await import('./engines.mjs');
  const why = missing(process.env.VELKODA_WEB_ENGINE);
  if (why) skip(`${process.env.VELKODA_WEB_ENGINE}: ${why}`);
}
const site = process.env.VELKODA_WEB_SITE;
if (!site || !existsSync(join(site, 'index.html'))) skip('no staged browser build; run scripts/build-web');
if (process.env.VELKODA_WEB_STATIC !== '1') {
  const server = process.env.VELKODA_SERVER;
  if (!server) skip('VELKODA_SERVER (the velkoda-server binary) is not set');
  const help = spawnSync(server, ['--help'], { encoding: 'utf8' });
  if (!`${help.stdout}${help.stderr}`.includes('--web-root')) skip('this velkoda-server has no --web-root');
}
const r = spawnSync(process.execPath, ['--test', ...files], { cwd: here, stdio: 'inherit' });
process.exit(r.status ?? 1);
