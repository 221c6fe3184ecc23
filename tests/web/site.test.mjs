// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The finished page folder (build-web/site/) and its release zip: every
// compressed copy unpacks to its file; site.js lists every file with its
// size and SHA-256 and the service worker carries the same build hash; the
// zip, read by Python's zipfile, holds the folder's files under
// pexa-web-VERSION/ (CMake's project version) byte for byte, and the same
// folder with other file times gives the same zip.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { spawnSync } from 'node:child_process';
import { test } from 'node:test';

import { kRoot, kSite, kWebBuild, tempDir } from './lib.mjs';

const version = /project\(pexa VERSION ([0-9.]+)/.exec(fs.readFileSync(path.join(kRoot, 'CMakeLists.txt'), 'utf8'))[1];
const zipFile = path.join(kWebBuild, `pexa-web-${version}.zip`);
const sha256 = bytes => crypto.createHash('sha256').update(bytes).digest('hex');

function siteFiles(dir) {
  const out = [];
  const walk = rel => {
    for (const e of fs.readdirSync(path.join(dir, rel), {withFileTypes: true})) {
      const name = rel ? `${rel}/${e.name}` : e.name;
      if (e.isDirectory()) walk(name); else out.push(name);
    }
  };
  walk('');
  return out.sort();
}

const siteInfo = text => JSON.parse(/self\.pexaSite = (\{[\s\S]*\});/.exec(text)[1]);

test('each compressed copy unpacks to its file; site.js and the service worker name this build\'s files', () => {
  const names = siteFiles(kSite);
  for (const name of ['index.html', 'pexa.wasm', 'pexa.data', 'pexa.js', 'loader.js', 'pexa-page.js', 'sw.js',
                      'site.js', 'manifest.webmanifest'])
    for (const ext of ['.gz', '.br']) assert.ok(names.includes(name + ext), `${name}${ext}`);
  for (const name of names) {
    const m = /\.(gz|br)$/.exec(name);
    if (!m) continue;
    const packed = fs.readFileSync(path.join(kSite, name));
    const unpacked = m[1] === 'gz' ? zlib.gunzipSync(packed) : zlib.brotliDecompressSync(packed);
    assert.ok(unpacked.equals(fs.readFileSync(path.join(kSite, name.slice(0, -3)))), name);
  }
  const info = siteInfo(fs.readFileSync(path.join(kSite, 'site.js'), 'utf8'));
  const listed = names.filter(n => !/\.(gz|br)$/.test(n) && n !== 'site.js' && n !== 'sw.js');
  assert.deepEqual(Object.keys(info.files).sort(), listed);
  for (const name of listed) {
    const bytes = fs.readFileSync(path.join(kSite, name));
    assert.deepEqual(info.files[name], {size: bytes.length, sha256: sha256(bytes)}, name);
  }
  assert.ok(fs.readFileSync(path.join(kSite, 'sw.js'), 'utf8').includes(`"hash":"${info.hash}"`));
  // The version the page's bar shows is CMake's.
  assert.equal(info.version, version);
});

// The zip's entries as Python's zipfile reads them: name, SHA-256, time.
function readZip(file) {
  const r = spawnSync('python3', ['-c', `
import hashlib, json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    print(json.dumps([[i.filename, hashlib.sha256(z.read(i)).hexdigest(), list(i.date_time), i.external_attr >> 16]
                      for i in z.infolist()]))
`, file], {encoding: 'utf8'});
  assert.equal(r.status, 0, r.stderr);
  return JSON.parse(r.stdout);
}

test('the release zip holds the folder under pexa-web-VERSION/, and the same files give the same zip', t => {
  if (spawnSync('python3', ['--version']).status !== 0) {
    t.skip('no python3 to read the zip');
    return;
  }
  assert.ok(fs.existsSync(zipFile), zipFile);
  const entries = readZip(zipFile);
  const names = siteFiles(kSite);
  assert.deepEqual(entries.map(e => e[0]), names.map(n => `pexa-web-${version}/${n}`));
  for (const [i, name] of names.entries()) {
    assert.equal(entries[i][1], sha256(fs.readFileSync(path.join(kSite, name))), name);
    assert.deepEqual(entries[i].slice(2), [[2026, 1, 1, 0, 0, 0], 0o100644], name);
  }

  // A copy of the folder whose files all have another time: nothing is
  // compressed again (the copies are as new as their files) and the zip is
  // the same, byte for byte.
  const dir = tempDir('zip');
  const copy = path.join(dir, 'site');
  fs.cpSync(kSite, copy, {recursive: true});
  const when = new Date('2001-02-03T04:05:06Z');
  for (const name of siteFiles(copy)) fs.utimesSync(path.join(copy, name), when, when);
  const again = path.join(dir, 'again.zip');
  const r = spawnSync(process.execPath, [path.join(kRoot, 'cmake/web-site.mjs'), '--site', copy,
                                         '--icon', path.join(kRoot, 'resources/pexa.svg'),
                                         '--sw', path.join(kRoot, 'web/sw.js'),
                                         '--zip', again, '--zip-folder', `pexa-web-${version}`,
                                         '--version', version], {encoding: 'utf8'});
  assert.equal(r.status, 0, r.stderr);
  assert.ok(fs.readFileSync(again).equals(fs.readFileSync(zipFile)), 'the same zip');
  fs.rmSync(dir, {recursive: true, force: true});
});
