// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The generator's WebAssembly module, the one the page runs in its workers,
// under node against the generator built for this machine: each of the 31
// files made one by one in one instance of the module (as a worker makes its
// share), with the bytes site.js lists put right, has the SHA-256 of the
// build's data folder and of the desktop build's; the whole run's MANIFEST
// is the same; the bytes put right are a handful, not whole files; and
// pexa.data put together from the files made, pexa-rest.data and site.js's
// layout is pexa.data byte for byte, which is what the page checks.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { test } from 'node:test';

import { kNativeBuild, kSite, kWebBuild } from './lib.mjs';

const sha256 = bytes => crypto.createHash('sha256').update(bytes).digest('hex');
const site = JSON.parse(/self\.pexaSite = (\{[\s\S]*\});/.exec(fs.readFileSync(path.join(kSite, 'site.js'), 'utf8'))[1]);
const dataDir = path.join(kWebBuild, 'data');
const names = fs.readFileSync(path.join(dataDir, 'MANIFEST'), 'utf8').trim().split('\n');

async function startGenerator() {
  const g = site.datagen;
  const factory = createRequire(import.meta.url)(path.join(kSite, g.script));
  const module = await factory({wasmBinary: fs.readFileSync(path.join(kSite, g.wasm)), print: () => {},
                                printErr: () => {}});
  module.FS.mkdir('/out');
  return module;
}

function putRight(name, bytes) {
  const fix = site.datagen.fixes[name] || [];
  for (let k = 0; k < fix.length; k += 2) bytes[fix[k]] = fix[k + 1];
  return fix.length / 2;
}

test('site.js tells the page how to make pexa.data: the module, the rest and where each of the 31 files goes', () => {
  const g = site.datagen;
  assert.ok(g, 'site.js has no description of pexa.data for the page to make it');
  for (const name of [g.script, g.wasm, g.rest, 'datagen.js']) assert.ok(site.files[name], `${name} in site.js`);
  assert.deepEqual(g.files.map(f => f[0]).sort(), [...names].sort());
  assert.equal(names.length, 31);
});

test('the module makes each file, one by one in one instance, as the build machine\'s generator does, the bytes listed put right', async t => {
  const module = await startGenerator();
  const desktop = path.join(kNativeBuild, 'data');
  const haveDesktop = fs.existsSync(path.join(desktop, 'MANIFEST'));
  if (!haveDesktop) t.diagnostic(`no desktop build's data in ${desktop}: compared with ${dataDir} only`);
  let fixed = 0;
  let total = 0;
  for (const name of names) {
    assert.equal(module.callMain(['/out', name]), 0, name);
    const bytes = module.FS.readFile('/out/' + name);
    module.FS.unlink('/out/' + name);
    assert.deepEqual(module.FS.readdir('/out').filter(n => n[0] !== '.'), [], 'one file, and no MANIFEST, for one name');
    fixed += putRight(name, bytes);
    total += bytes.length;
    const want = sha256(fs.readFileSync(path.join(dataDir, name)));
    assert.equal(sha256(bytes), want, name);
    if (haveDesktop) assert.equal(sha256(fs.readFileSync(path.join(desktop, name))), want, `the desktop build's ${name}`);
  }
  t.diagnostic(`${fixed} of ${total} bytes put right`);
  // WebAssembly's maths library rounds a few results otherwise than the
  // build machine's, which shows in single samples and pixels. A module
  // built otherwise (fast maths, another generator) would differ all over,
  // and the page would make and then overwrite most of pexa.data.
  assert.ok(fixed > 0 ? fixed * 5000 < total : true, `${fixed} of ${total} bytes put right: more than a handful`);

  // Everything in one run, as the build machine's generator is run: the
  // same MANIFEST after the files.
  assert.equal(module.callMain(['/out']), 0);
  assert.equal(sha256(module.FS.readFile('/out/MANIFEST')), sha256(fs.readFileSync(path.join(dataDir, 'MANIFEST'))));
  for (const name of names) {
    const bytes = module.FS.readFile('/out/' + name);
    putRight(name, bytes);
    assert.equal(sha256(bytes), sha256(fs.readFileSync(path.join(dataDir, name))), `${name}, all made in one run`);
  }
});

test('pexa.data put together from the files made, pexa-rest.data and site.js\'s layout is pexa.data', async () => {
  const g = site.datagen;
  const want = site.files['pexa.data'];
  const out = new Uint8Array(want.size);
  const rest = fs.readFileSync(path.join(kSite, g.rest));
  let at = 0;
  for (const [start, end] of g.restRanges) {
    out.set(rest.subarray(at, at + end - start), start);
    at += end - start;
  }
  assert.equal(at, rest.length, 'all of pexa-rest.data is used');
  const module = await startGenerator();
  assert.equal(module.callMain(['/out']), 0);
  let covered = rest.length;
  for (const [name, start, end] of g.files) {
    const bytes = module.FS.readFile('/out/' + name);
    putRight(name, bytes);
    assert.equal(bytes.length, end - start, name);
    out.set(bytes, start);
    covered += bytes.length;
  }
  assert.equal(covered, want.size, 'the files and the rest cover pexa.data once');
  assert.equal(sha256(out), want.sha256);
  assert.equal(sha256(out), sha256(fs.readFileSync(path.join(kSite, 'pexa.data'))));
});
