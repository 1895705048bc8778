// CTest entry: runs one browser test file with Node's test runner, or skips
// (exit 77) when something it needs is not there: puppeteer-core (npm ci),
// the browser, the staged build, or a velkoda-server that serves files.
import { existsSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const skip = (why) => { console.log('SKIP: ' + why); process.exit(77); };
if (!existsSync(join(here, 'node_modules', 'puppeteer-core')))
  skip('tests/web/node_modules is missing; run "npm ci" in tests/web');
const chromium = process.env.VELKODA_CHROMIUM || '/usr/bin/chromium';
if (!existsSync(chromium)) skip(`no browser at ${chromium} (apt-get install chromium)`);
const site = process.env.VELKODA_WEB_SITE;
if (!site || !existsSync(join(site, 'index.html'))) skip('no staged browser build; run scripts/build-web');
if (process.env.VELKODA_WEB_STATIC !== '1') {
  const server = process.env.VELKODA_SERVER;
  if (!server) skip('VELKODA_SERVER (the velkoda-server binary) is not set');
  const help = spawnSync(server, ['--help'], { encoding: 'utf8' });
  if (!`${help.stdout}${help.stderr}`.includes('--web-root')) skip('this velkoda-server has no --web-root');
}
const r = spawnSync(process.execPath, ['--test', ...process.argv.slice(2)], { cwd: here, stdio: 'inherit' });
process.exit(r.status ?? 1);
