// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The browser build's program, run under node with the headless backend,
// plays every golden demo to the very trace the desktop program writes; it
// packs the same pictures and sounds; and a game it records replays the same
// in the desktop program.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { firstDifference, goldenNames, goldenTrace, kGolden, kNativeBuild, kNativeProgram, kWebBuild, runNative,
         runNode, tempDir } from './lib.mjs';

const kData = path.join(kWebBuild, 'data');

for (const name of goldenNames()) {
  test(`the node build writes the golden trace of ${name}`, () => {
    const dir = tempDir(name);
    const trace = path.join(dir, 'trace.jsonl');
    const r = runNode(['--headless', '--demo', path.join(kGolden, name + '.demo'), '--trace', trace, '--data', kData]);
    assert.equal(r.status, 0, r.stderr);
    const got = fs.readFileSync(trace, 'utf8');
    assert.equal(firstDifference(goldenTrace(name), got), '');
    assert.equal(got, goldenTrace(name), 'same lines, other bytes');
    fs.rmSync(dir, {recursive: true});
  });
}

test('a data folder of symbolic links plays as the files themselves do', () => {
  // Each file a link to the build's, the background through two links: what
  // a package sharing its data folder may install. The node build opens them
  // through its own file layer, which takes the opened file's status; a
  // picture it could not open would end the run with a message.
  const dir = tempDir('linked-data');
  const data = path.join(dir, 'data');
  fs.mkdirSync(data);
  for (const file of fs.readdirSync(kData)) fs.symlinkSync(path.join(kData, file), path.join(data, file));
  fs.renameSync(path.join(data, 'back.bmp'), path.join(dir, 'back.bmp'));
  fs.symlinkSync(path.join(dir, 'back.bmp'), path.join(data, 'back.bmp'));
  const trace = path.join(dir, 'trace.jsonl');
  const r = runNode(['--headless', '--demo', path.join(kGolden, 'bombs.demo'), '--trace', trace, '--data', data]);
  assert.equal(r.status, 0, r.stderr);
  assert.equal(r.stderr, '');
  assert.equal(firstDifference(goldenTrace('bombs'), fs.readFileSync(trace, 'utf8')), '');
  fs.rmSync(dir, {recursive: true});
});

test('the node build writes every golden trace with the crosshair outline and shot markers on', () => {
  const marks = ['--set', 'accessibility.crosshair_outline=true', '--set', 'accessibility.enemy_shot_markers=true'];
  for (const name of goldenNames()) {
    const dir = tempDir('marked-' + name);
    const trace = path.join(dir, 'trace.jsonl');
    const r = runNode(['--headless', '--demo', path.join(kGolden, name + '.demo'), '--trace', trace, '--data', kData,
                       ...marks]);
    assert.equal(r.status, 0, r.stderr);
    assert.equal(r.stderr, '', 'every setting taken');
    assert.equal(firstDifference(goldenTrace(name), fs.readFileSync(trace, 'utf8')), '', name);
    fs.rmSync(dir, {recursive: true});
  }
});

test('the page packs the pictures and sounds of the desktop build, byte for byte', t => {
  const native = path.join(kNativeBuild, 'data');
  if (!fs.existsSync(path.join(native, 'back.bmp'))) {
    t.skip(`SKIPPED: no desktop build's data in ${native}`);
    return;
  }
  const names = fs.readdirSync(native).filter(f => /\.(bmp|wav)$/.test(f)).sort();
  assert.ok(names.length > 10);
  assert.deepEqual(fs.readdirSync(kData).filter(f => /\.(bmp|wav)$/.test(f)).sort(), names);
  for (const f of names) assert.ok(fs.readFileSync(path.join(kData, f)).equals(fs.readFileSync(path.join(native, f))), f);
});

test('a game the node build records replays to the same trace in the desktop program', t => {
  if (!fs.existsSync(kNativeProgram)) {
    t.skip(`SKIPPED: no desktop program at ${kNativeProgram}`);
    return;
  }
  const dir = tempDir('record');
  const rec = path.join(dir, 'rec.demo');
  const first = path.join(dir, 'first.jsonl');
  const again = path.join(dir, 'again.jsonl');
  // Playing the busiest demo while recording what the game read.
  let r = runNode(['--headless', '--demo', path.join(kGolden, 'bombs.demo'), '--record', rec, '--trace', first,
                   '--data', kData]);
  assert.equal(r.status, 0, r.stderr);
  r = runNative(['--headless', '--demo', rec, '--trace', again, '--data', path.join(kNativeBuild, 'data')]);
  assert.equal(r.status, 0, r.stderr);
  assert.equal(firstDifference(fs.readFileSync(first, 'utf8'), fs.readFileSync(again, 'utf8')), '');
  fs.rmSync(dir, {recursive: true});
});

test('--timedemo prints the speed under node', () => {
  const r = runNode(['--timedemo', '--demo', path.join(kGolden, 'quit_play.demo'), '--data', kData]);
  assert.equal(r.status, 0, r.stderr);
  assert.match(r.stdout, /^timedemo: 152 ticks in [0-9.]+ s: [0-9.]+ ticks\/s; per tick median /m);
});
