// A small static file server for the page: node server.mjs ROOT [PORT]
// (port 0 picks a free one). Listens on 127.0.0.1 only, prints
// "listening on http://127.0.0.1:PORT/" and serves ROOT with the types the
// page needs (application/wasm lets the browser compile while downloading).
// Extra folders can be mounted: --mount /golden/=DIR serves DIR under /golden/.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.css': 'text/css',
  '.demo': 'text/plain; charset=utf-8', '.json': 'application/json', '.png': 'image/png',
};

export function serve(root, port = 0, mounts = {}) {
  const roots = Object.entries({'/': root, ...mounts}).map(([prefix, dir]) => [prefix, path.resolve(dir)])
    .sort((a, b) => b[0].length - a[0].length);
  const server = http.createServer((request, response) => {
    let pathname;
    try { pathname = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname); } catch (e) {
      response.writeHead(400).end();
      return;
    }
    const [prefix, dir] = roots.find(([p]) => pathname.startsWith(p));
    let file = path.join(dir, pathname.slice(prefix.length));
    if (!file.startsWith(dir)) {
      response.writeHead(403).end();
      return;
    }
    if (pathname.endsWith('/')) file = path.join(file, 'index.html');
    fs.stat(file, (error, stat) => {
      if (error || !stat.isFile()) {
        response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found');
        return;
      }
      response.writeHead(200, {
        'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
        'Content-Length': stat.size,
        'Cache-Control': 'no-cache',
      });
      if (request.method === 'HEAD') {
        response.end();
        return;
      }
      fs.createReadStream(file).pipe(response);
    });
  });
  return new Promise(resolve => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const args = process.argv.slice(2);
  const mounts = {};
  const plain = [];
  for (const arg of args) {
    const m = /^--mount=?(\/[^=]*\/)=(.+)$/.exec(arg);
    if (m) mounts[m[1]] = m[2]; else plain.push(arg);
  }
  const [root, port] = plain;
  if (!root) {
    console.error('usage: node server.mjs ROOT [PORT] [--mount=/PREFIX/=DIR]');
    process.exit(2);
  }
  const server = await serve(root, Number(port || 0), mounts);
  console.log(`listening on http://127.0.0.1:${server.address().port}/`);
}
