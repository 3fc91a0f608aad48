// The static server of `scripts/web serve`, run as a program on a scratch
// folder: what it answers for files it may not read and for links that lead
// out of its folder, that it keeps serving after those, and the port words
// it takes. As root the server runs as nobody, for whom a file of mode 000
// is unreadable as it is for any user.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const source = join(dirname(fileURLToPath(import.meta.url)), '../../platform/web/serve.mjs');
const asRoot = process.getuid() === 0;

let scratch; // the server's own copy, the folder it serves, and what lies outside
let served;
let server; // { child, base }

// Starts the server; resolves with its address once it printed it, or with
// its exit status and error output when it ends first.
function startServer(folder, port) {
  const options = asRoot ? { uid: 65534, gid: 65534 } : {};
  const child = spawn(process.execPath, [join(scratch, 'serve.mjs'), folder, ...(port === undefined ? [] : [port])], {
    ...options,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  return new Promise((done) => {
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const address = out.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (address) done({ child, base: address[0] });
    });
    child.stderr.on('data', (chunk) => {
      err += chunk;
    });
    child.on('exit', (status) => done({ status, err }));
  });
}

async function get(path) {
  const response = await fetch(server.base + path.replace(/^\//, ''));
  return { status: response.status, body: await response.text() };
}

before(async () => {
  scratch = mkdtempSync(join(tmpdir(), 'glint-serve-'));
  chmodSync(scratch, 0o755);
  copyFileSync(source, join(scratch, 'serve.mjs'));
  served = join(scratch, 'site');
  mkdirSync(join(served, 'objects'), { recursive: true });
  mkdirSync(join(scratch, 'outside'));
  writeFileSync(join(served, 'index.html'), 'the page\n');
  writeFileSync(join(served, 'objects', 'cube.plg'), 'cube 0 0\n');
  writeFileSync(join(scratch, 'outside', 'secret.txt'), 'not for the browser\n');
  writeFileSync(join(served, 'sealed.plg'), 'mode 000\n');
  chmodSync(join(served, 'sealed.plg'), 0o000);
  symlinkSync('../../outside/secret.txt', join(served, 'objects', 'evil.plg'));
  symlinkSync(join(scratch, 'outside', 'secret.txt'), join(served, 'absolute.plg'));
  symlinkSync('../outside', join(served, 'linked-folder'));
  symlinkSync('cube.plg', join(served, 'objects', 'alias.plg'));
  server = await startServer(served, '0');
  assert.ok(server.base, `the server did not start: ${server.err}`);
});

after(() => {
  server?.child?.kill();
  rmSync(scratch, { recursive: true, force: true });
});

test('a file it may list but not read is refused, and the server keeps serving', async () => {
  for (let i = 0; i < 3; ++i) assert.equal((await get('/sealed.plg')).status, 403);
  assert.deepEqual(await get('/'), { status: 200, body: 'the page\n' });
  assert.equal(server.child.exitCode, null);
});

test('a link that leads out of the folder serves nothing; one inside it does', async () => {
  for (const path of [
    '/objects/evil.plg',
    '/absolute.plg',
    '/linked-folder/secret.txt',
    '/../outside/secret.txt',
    '/%2e%2e/outside/secret.txt',
  ]) {
    const answer = await get(path);
    assert.equal(answer.status, 404, path);
    assert.doesNotMatch(answer.body, /not for the browser/, path);
  }
  assert.deepEqual(await get('/objects/alias.plg'), { status: 200, body: 'cube 0 0\n' });
});

test('the port is a decimal number from 0 to 65535', async () => {
  for (const word of ['0x4650', '1e4', ' 80', '80 ', '+80', '-1', '65536', '8.0', '']) {
    const started = await startServer(served, word);
    started.child?.kill();
    assert.equal(started.status, 2, `port '${word}'`);
    assert.match(started.err, /usage: node serve\.mjs FOLDER \[PORT\]/, `port '${word}'`);
  }
});
