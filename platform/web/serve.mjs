// A small static file server for the browser edition, on 127.0.0.1 only.
//
//   node serve.mjs FOLDER [PORT]   serves FOLDER (default port 8000) and
//                                  prints the address
//
// The tests import serveFolder and give it a port of 0 (any free one).
// Paths are resolved inside the folder; anything that would leave it (also
// through a symbolic link), and anything that is not a plain file, is
// answered 404; a file that cannot be read, 403. PORT is decimal.
import { createServer } from 'node:http';
import { constants, createReadStream, realpathSync } from 'node:fs';
import { open, realpath } from 'node:fs/promises';
import { extname, join, resolve, sep } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.png': 'image/png',
  '.plg': 'text/plain; charset=utf-8',
  '.map': 'application/octet-stream',
};

const inside = (root, path) => path === root || path.startsWith(root + sep);

function answer(response, status, text) {
  response.writeHead(status, { 'Content-Type': 'text/plain' }).end(text + '\n');
}

// The plain file a request names, opened, or the status that answers it.
// The path is checked twice: as written (no "..") and with its symbolic
// links resolved, so a link inside the folder that points out of it serves
// nothing. The resolved path is what is opened, without following a link
// again, and the open descriptor is what is measured and sent: a file that
// may be listed but not read, or one that changes in between, is an error
// status of its own request and never an error of the server.
async function openServed(root, realRoot, path) {
  const file = resolve(join(root, path));
  if (!inside(root, file)) return { status: 404 };
  let real;
  try {
    real = await realpath(file);
  } catch {
    return { status: 404 };
  }
  if (!inside(realRoot, real)) return { status: 404 };
  let handle;
  try {
    handle = await open(real, constants.O_RDONLY | constants.O_NOFOLLOW | constants.O_NONBLOCK);
  } catch (error) {
    return { status: error.code === 'EACCES' || error.code === 'EPERM' ? 403 : 404 };
  }
  try {
    const info = await handle.stat();
    if (info.isFile()) return { status: 200, handle, size: info.size, type: TYPES[extname(file)] };
  } catch {
    /* answered as missing below */
  }
  await handle.close().catch(() => {});
  return { status: 404 };
}

// hide(path) may answer true for paths to be treated as missing (the tests'
// page without an env.map).
export function serveFolder(folder, port = 0, hide = () => false) {
  const root = resolve(folder);
  let realRoot;
  try {
    realRoot = realpathSync(root);
  } catch (error) {
    return Promise.reject(error);
  }
  const server = createServer(async (request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    if (hide(path) || (request.method !== 'GET' && request.method !== 'HEAD')) {
      answer(response, 404, 'Not found');
      return;
    }
    const served = await openServed(root, realRoot, path);
    if (served.status !== 200) {
      answer(response, served.status, served.status === 403 ? 'Forbidden' : 'Not found');
      return;
    }
    response.writeHead(200, {
      'Content-Type': served.type || 'application/octet-stream',
      'Content-Length': served.size,
      'Cache-Control': 'no-store',
      // Cross-origin isolation: the page's clock then ticks in microseconds
      // rather than tenths of milliseconds, which the page's bench (index.html?bench=N) needs.
      'Cross-Origin-Opener-Policy': 'same-origin',
      'Cross-Origin-Embedder-Policy': 'require-corp',
    });
    if (request.method === 'HEAD') {
      served.handle.close().catch(() => {});
      response.end();
      return;
    }
    // A read that fails half-way (an I/O error) cuts this response short;
    // the length already sent tells the client it is incomplete. The
    // stream closes the file when it ends, fails or is destroyed.
    const stream = served.handle.createReadStream();
    stream.on('error', () => response.destroy());
    response.on('close', () => stream.destroy());
    stream.pipe(response);
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const folder = process.argv[2];
  // Decimal digits only: Number() would also take "0x4650", "1e4" or " 80".
  const word = process.argv[3] === undefined ? '8000' : process.argv[3];
  const port = /^[0-9]{1,5}$/.test(word) ? Number(word) : -1;
  if (!folder || port < 0 || port > 65535) {
    console.error('usage: node serve.mjs FOLDER [PORT]');
    process.exit(2);
  }
  serveFolder(folder, port).then(
    (server) => console.log(`Glintvale is at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`),
    (error) => {
      console.error(`serve.mjs: ${error.message}`);
      process.exit(1);
    },
  );
}
