// CTest entry: runs one conformance file with Node's test runner, or skips
// (exit 77) when the official client is not installed (npm ci not run).
import { existsSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
if (!existsSync(join(here, 'node_modules', 'firebase'))) {
  console.log('SKIP: tests/conformance/node_modules is missing; run "npm ci" in tests/conformance');
  process.exit(77);
}
if (!process.env.VELKODA_SERVER) {
  console.log('SKIP: VELKODA_SERVER (the velkoda-server binary) is not set');
  process.exit(77);
}
if (process.env.VELKODA_CLUSTER === '1') {
  for (const program of ['redis-server', 'haproxy']) {
    const found = spawnSync('/bin/sh', ['-c', `command -v ${program} || test -x /usr/sbin/${program}`]);
    if (found.status !== 0) {
      console.log(`SKIP: ${program} is not installed (scripts/install-deps installs it)`);
      process.exit(77);
    }
  }
  process.env.PATH = `${process.env.PATH}:/usr/sbin`;
}
const files = process.argv.slice(2);
const r = spawnSync(process.execPath, ['--test', ...files], { cwd: here, stdio: 'inherit' });
process.exit(r.status ?? 1);
