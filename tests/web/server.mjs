// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A small static file server for the page: node server.mjs ROOT [PORT]
// (port 0 picks a free one). Listens on 127.0.0.1 only, prints
// "listening on http://127.0.0.1:PORT/" and serves ROOT with the types the
// page needs (application/wasm lets the browser compile while downloading).
// Extra folders can be mounted: --mount /golden/=DIR serves DIR under /golden/.
// A file's compressed copy beside it (FILE.br, FILE.gz, written by the build)
// is sent in its place to a browser that takes that encoding. Addresses with
// a version (?v=, the hash of the file's contents) may be kept for a year;
// anything else is checked again at every use (its ETag answers 304 when it
// has not changed). --no-compression sends the files as they are.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.css': 'text/css',
  '.demo': 'text/plain; charset=utf-8', '.json': 'application/json', '.png': 'image/png',
  '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json', '.txt': 'text/plain; charset=utf-8',
  '.gz': 'application/gzip', '.zip': 'application/zip',
};
const kEncodings = [['br', '.br'], ['gzip', '.gz']];
const kLongCache = 'public, max-age=31536000, immutable';

// The encodings a request's Accept-Encoding takes (those not refused by q=0).
function acceptedEncodings(header) {
  const taken = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map(p => /^\s*q=([0-9.]+)/.exec(p)).find(Boolean);
    if (name && !(q && Number(q[1]) === 0)) taken.add(name);
  }
  return taken;
}

// A regular file's stat, or null.
function regularFile(file) {
  try {
    const stat = fs.statSync(file);
    return stat.isFile() ? stat : null;
  } catch (e) {
    return null;
  }
}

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

export function serve(root, port = 0, mounts = {}, {compression = true} = {}) {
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
    const stat = regularFile(file);
    if (!stat) {
      notFound();
      return;
    }
    const url = new URL(request.url, 'http://127.0.0.1');
    const headers = {
      'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': url.searchParams.has('v') ? kLongCache : 'no-cache',
    };
    // The compressed copy the browser takes (its link, like the file's,
    // must stay in the folder).
    let sent = file;
    let sentStat = stat;
    if (compression && !kEncodings.some(([, ext]) => file.endsWith(ext))) {
      const taken = acceptedEncodings(request.headers['accept-encoding']);
      const copies = kEncodings.filter(([, ext]) => regularFile(file + ext));
      if (copies.length) headers['Vary'] = 'Accept-Encoding';
      for (const [encoding, ext] of copies) {
        if (!taken.has(encoding)) continue;
        const copy = fileFor(roots, url.pathname.replace(/\/?$/, m => m ? '/index.html' : '') + ext);
        const copyStat = copy && regularFile(copy);
        if (!copyStat) continue;
        sent = copy;
        sentStat = copyStat;
        headers['Content-Encoding'] = encoding;
        break;
      }
    }
    headers['Content-Length'] = sentStat.size;
    headers['ETag'] = `"${sentStat.size.toString(16)}-${Math.floor(sentStat.mtimeMs).toString(16)}` +
                      `${headers['Content-Encoding'] ? '-' + headers['Content-Encoding'] : ''}"`;
    if (request.headers['if-none-match'] === headers['ETag']) {
      delete headers['Content-Length'];
      response.writeHead(304, headers).end();
      return;
    }
    response.writeHead(200, headers);
    if (request.method === 'HEAD') {
      response.end();
      return;
    }
    fs.createReadStream(sent).pipe(response);
  });
  return new Promise(resolve => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const args = process.argv.slice(2);
  const mounts = {};
  const plain = [];
  let compression = true;
  for (const arg of args) {
    if (arg === '--no-compression') {
      compression = false;
      continue;
    }
    const m = /^--mount=?(\/[^=]*\/)=(.+)$/.exec(arg);
    if (m) mounts[m[1]] = m[2]; else plain.push(arg);
  }
  const [root, port] = plain;
  if (!root) {
    console.error('usage: node server.mjs ROOT [PORT] [--mount=/PREFIX/=DIR] [--no-compression]');
    process.exit(2);
  }
  const server = await serve(root, Number(port || 0), mounts, {compression});
  console.log(`listening on http://127.0.0.1:${server.address().port}/`);
}
