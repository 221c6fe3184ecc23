// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The page's server (scripts/serve-web.sh) serves its site folder and
// nothing else: a request's path that climbs out of the folder, however it
// is spelt, and a link inside the folder to a file outside, are answered 404.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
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

// The request line's path as given, not normalised by a client.
function get(rawPath) {
  return new Promise((resolve, reject) => {
    const request = http.request({host: '127.0.0.1', port, path: rawPath}, response => {
      let body = '';
      response.setEncoding('utf8');
      response.on('data', chunk => { body += chunk; });
      response.on('end', () => resolve({status: response.statusCode, body}));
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
    '/out-link.txt', '/out-dir/key.txt', '/index.html%00.txt', '/%ff',
  ];
  for (const rawPath of outside) {
    const r = await get(rawPath);
    assert.equal(r.status, 404, `${rawPath}: ${r.status} ${r.body}`);
    assert.notEqual(r.body, 'secret', rawPath);
  }
});
