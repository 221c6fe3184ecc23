// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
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

// The file a request's path names under one of the roots, or null when it
// names nothing there. The path is decoded and normalised once (a ".." can
// then not climb above "/", whatever way it was spelt: "..", "%2e%2e",
// "..%2f"); the file found, once its links are resolved, must still lie in
// its root's real folder.
function fileFor(roots, rawPathname) {
  let pathname;
  try { pathname = decodeURIComponent(rawPathname); } catch (e) { return null; }
  if (pathname.includes('\0') || !pathname.startsWith('/')) return null;
  pathname = path.posix.normalize(pathname);
  const root = roots.find(r => pathname.startsWith(r.prefix));
  if (!root) return null;
  let file = path.join(root.dir, pathname.slice(root.prefix.length));
  if (pathname.endsWith('/')) file = path.join(file, 'index.html');
  let real;
  try { real = fs.realpathSync(file); } catch (e) { return null; }
  return real.startsWith(root.dir + path.sep) ? real : null;
}

export function serve(root, port = 0, mounts = {}) {
  // Each folder by its real path, so that the one check above covers links.
  const roots = Object.entries({'/': root, ...mounts})
    .map(([prefix, dir]) => ({prefix, dir: fs.realpathSync(path.resolve(dir))}))
    .sort((a, b) => b.prefix.length - a.prefix.length);
  const server = http.createServer((request, response) => {
    const notFound = () => response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found');
    let file = null;
    try { file = fileFor(roots, new URL(request.url, 'http://127.0.0.1').pathname); } catch (e) { /* a bad URL */ }
    if (!file) {
      notFound();
      return;
    }
    fs.stat(file, (error, stat) => {
      if (error || !stat.isFile()) {
        notFound();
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
