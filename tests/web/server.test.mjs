// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The page's server (scripts/serve-web.sh) serves its site folder and
// nothing else: a request's path that climbs out of the folder, however it
// is spelt, and a link inside the folder to a file outside, are answered 404.
// A file's compressed copy goes to a browser that takes its encoding, with
// the file's type; versioned addresses may be kept, the rest is checked
// again (and answered 304 when unchanged).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import { spawn } from 'node:child_process';
import { after, before, test } from 'node:test';

import { kRoot, tempDir } from './lib.mjs';

let dir;
let child;
let port;

// A build folder of our own: site/ with the page's files, and beside it a
// folder whose name starts with the site's and a file outside both.
before(async () => {
  dir = tempDir('serve');
  const site = path.join(dir, 'site');
  fs.mkdirSync(path.join(site, 'sub'), {recursive: true});
  fs.writeFileSync(path.join(site, 'pexa.wasm'), 'wasm');
  fs.writeFileSync(path.join(site, 'index.html'), 'page');
  fs.writeFileSync(path.join(site, 'sub', 'inner.txt'), 'inner');
  fs.mkdirSync(path.join(dir, 'site-private'));
  fs.writeFileSync(path.join(dir, 'site-private', 'key.txt'), 'secret');
  fs.writeFileSync(path.join(dir, 'outside.txt'), 'secret');
  fs.symlinkSync(path.join(dir, 'outside.txt'), path.join(site, 'out-link.txt'));
  fs.symlinkSync(path.join(dir, 'site-private'), path.join(site, 'out-dir'));
  fs.symlinkSync('sub/inner.txt', path.join(site, 'in-link.txt'));
  // Compressed copies: both for the program, gzip only for the page, one
  // that is a link out of the folder.
  const program = Buffer.from('\0asm program '.repeat(50));
  fs.writeFileSync(path.join(site, 'pexa.wasm'), program);
  fs.writeFileSync(path.join(site, 'pexa.wasm.br'), zlib.brotliCompressSync(program));
  fs.writeFileSync(path.join(site, 'pexa.wasm.gz'), zlib.gzipSync(program));
  fs.writeFileSync(path.join(site, 'index.html.gz'), zlib.gzipSync('page'));
  fs.writeFileSync(path.join(site, 'notes.txt'), 'notes');
  fs.writeFileSync(path.join(dir, 'outside.txt.gz'), zlib.gzipSync('secret'));
  fs.symlinkSync(path.join(dir, 'outside.txt.gz'), path.join(site, 'notes.txt.gz'));

  child = spawn('bash', [path.join(kRoot, 'scripts/serve-web.sh'), '0'],
                {env: {...process.env, PEXA_WEB_BUILD: dir}, stdio: ['ignore', 'pipe', 'inherit']});
  port = await new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', chunk => {
      text += chunk;
      const m = /listening on http:\/\/127\.0\.0\.1:(\d+)\//.exec(text);
      if (m) resolve(Number(m[1]));
    });
    child.on('exit', status => reject(new Error(`serve-web.sh ended with ${status}`)));
  });
});

after(() => {
  if (child) child.kill();
  if (dir) fs.rmSync(dir, {recursive: true, force: true});
});

// The request line's path as given, not normalised by a client; the body
// decoded as its Content-Encoding says.
function get(rawPath, headers = {}, full = false) {
  return new Promise((resolve, reject) => {
    const request = http.request({host: '127.0.0.1', port, path: rawPath, headers}, response => {
      const chunks = [];
      response.on('data', chunk => chunks.push(chunk));
      response.on('end', () => {
        const raw = Buffer.concat(chunks);
        const encoding = response.statusCode === 200 && response.headers['content-encoding'];
        const body = (encoding === 'br' ? zlib.brotliDecompressSync(raw) : encoding === 'gzip' ? zlib.gunzipSync(raw) : raw)
          .toString('utf8');
        resolve(full ? {status: response.statusCode, body, headers: response.headers, length: raw.length}
                     : {status: response.statusCode, body});
      });
    });
    request.on('error', reject);
    request.end();
  });
}

test('the site folder\'s files are served, links inside it too', async () => {
  for (const [rawPath, body] of [['/', 'page'], ['/index.html', 'page'], ['/sub/inner.txt', 'inner'],
                                 ['/sub/../index.html', 'page'], ['/sub%2finner.txt', 'inner'],
                                 ['/in-link.txt', 'inner'], ['/%2e%2e/index.html', 'page']]) {
    assert.deepEqual(await get(rawPath), {status: 200, body}, rawPath);
  }
});

test('nothing outside the site folder is served, however the path is spelt', async () => {
  const outside = [
    '/../outside.txt', '/..%2foutside.txt', '/..%2Fsite-private%2Fkey.txt', '/%2e%2e/site-private/key.txt',
    '/%2e%2e%2fsite-private%2fkey.txt', '/sub/..%2f..%2foutside.txt', '/.%2e/.%2e/outside.txt',
    '/%2E%2E%2F%2E%2E%2Foutside.txt', '/..%5coutside.txt', '/%252e%252e%252foutside.txt',
    '/out-link.txt', '/out-dir/key.txt', '/notes.txt.gz', '/index.html%00.txt', '/%ff',
  ];
  for (const rawPath of outside) {
    const r = await get(rawPath);
    assert.equal(r.status, 404, `${rawPath}: ${r.status} ${r.body}`);
    assert.notEqual(r.body, 'secret', rawPath);
  }
});

test('a compressed copy goes to a browser that takes its encoding, with the file\'s type and the right caching', async () => {
  const program = '\0asm program '.repeat(50);
  const kKeep = 'public, max-age=31536000, immutable';
  const cases = [
    // path, Accept-Encoding, encoding sent, type, caching, body
    ['/pexa.wasm?v=1234', 'gzip, deflate, br, zstd', 'br', 'application/wasm', kKeep, program],
    ['/pexa.wasm?v=1234', 'gzip, deflate', 'gzip', 'application/wasm', kKeep, program],
    ['/pexa.wasm', 'br;q=0, gzip;q=0.8', 'gzip', 'application/wasm', 'no-cache', program],
    ['/pexa.wasm', 'identity', undefined, 'application/wasm', 'no-cache', program],
    ['/pexa.wasm', undefined, undefined, 'application/wasm', 'no-cache', program],
    ['/index.html', 'gzip, br', 'gzip', 'text/html; charset=utf-8', 'no-cache', 'page'],
    ['/', 'gzip, br', 'gzip', 'text/html; charset=utf-8', 'no-cache', 'page'],
    // The copy is a link out of the folder: the file itself.
    ['/notes.txt', 'gzip', undefined, 'text/plain; charset=utf-8', 'no-cache', 'notes'],
  ];
  for (const [rawPath, accept, encoding, type, caching, body] of cases) {
    const r = await get(rawPath, accept ? {'Accept-Encoding': accept} : {}, true);
    const what = `${rawPath} (${accept})`;
    assert.equal(r.status, 200, what);
    assert.equal(r.body, body, what);
    assert.equal(r.headers['content-encoding'], encoding, what);
    assert.equal(r.headers['content-type'], type, what);
    assert.equal(r.headers['cache-control'], caching, what);
    assert.equal(Number(r.headers['content-length']), r.length, what);
    if (rawPath !== '/notes.txt') assert.equal(r.headers['vary'], 'Accept-Encoding', what);
    // Asked again with its ETag: not changed.
    const again = await get(rawPath, {...(accept ? {'Accept-Encoding': accept} : {}), 'If-None-Match': r.headers.etag}, true);
    assert.equal(again.status, 304, what);
    assert.equal(again.length, 0, what);
  }
  // Each encoding has its own ETag.
  const br = await get('/pexa.wasm', {'Accept-Encoding': 'br'}, true);
  const gzip = await get('/pexa.wasm', {'Accept-Encoding': 'gzip'}, true);
  assert.notEqual(br.headers.etag, gzip.headers.etag);
  assert.equal((await get('/pexa.wasm', {'Accept-Encoding': 'gzip', 'If-None-Match': br.headers.etag}, true)).status, 200);
});
