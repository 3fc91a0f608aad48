// A small static file server for the browser edition, on 127.0.0.1 only.
//
//   node serve.mjs FOLDER [PORT]   serves FOLDER (default port 8000) and
//                                  prints the address
//
// The tests import serveFolder and give it a port of 0 (any free one).
// Paths are resolved inside the folder; anything that would leave it, and
// anything that is not a plain file, is answered 404.
import { createServer } from 'node:http';
import { createReadStream, statSync } from 'node:fs';
import { extname, join, resolve, sep } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.json': 'application/json',
  '.png': 'image/png', '.plg': 'text/plain; charset=utf-8', '.map': 'application/octet-stream',
};

// hide(path) may answer true for paths to be treated as missing (the tests'
// page without an env.map).
export function serveFolder(folder, port = 0, hide = () => false) {
  const root = resolve(folder);
  const server = createServer((request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = resolve(join(root, path));
    let info = null;
    if ((file === root || file.startsWith(root + sep)) && !hide(path)) {
      try { info = statSync(file); } catch { info = null; }
    }
    if (info === null || !info.isFile() || (request.method !== 'GET' && request.method !== 'HEAD')) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('Not found\n');
      return;
    }
    response.writeHead(200, {
      'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
      'Content-Length': info.size,
      'Cache-Control': 'no-store',
      // Cross-origin isolation: the page's clock then ticks in microseconds
      // rather than tenths of milliseconds, which bench.html needs.
      'Cross-Origin-Opener-Policy': 'same-origin',
      'Cross-Origin-Embedder-Policy': 'require-corp',
    });
    if (request.method === 'HEAD') response.end();
    else createReadStream(file).pipe(response);
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const folder = process.argv[2];
  const port = process.argv[3] === undefined ? 8000 : Number(process.argv[3]);
  if (!folder || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: node serve.mjs FOLDER [PORT]');
    process.exit(2);
  }
  serveFolder(folder, port).then(
    (server) => console.log(`Glintvale is at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`),
    (error) => { console.error(`serve.mjs: ${error.message}`); process.exit(1); });
}
