// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The node build refuses what the desktop program refuses, with the same
// messages and exit status: named pipes given as the demo, the trace, the
// recording, the settings file, the document or a resource file (refused at
// once, never waited on), and a data folder with a missing or damaged picture.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { kGolden, kNativeProgram, kNodeProgram, kWebBuild, run, tempDir } from './lib.mjs';

const kData = path.join(kWebBuild, 'data');
const kDemo = path.join(kGolden, 'quit_play.demo');
// Far longer than a refusal takes: a program still running then waits on a file.
const kTimeoutMs = 60000;

const haveNative = fs.existsSync(kNativeProgram);

function runBoth(args, env = {}) {
  const options = {timeout: kTimeoutMs, killSignal: 'SIGKILL', env: {...process.env, ...env}};
  const node = run(process.execPath, [kNodeProgram, ...args], options);
  const native = haveNative ? run(kNativeProgram, args, options) : null;
  return {node, native};
}

// The node build's outcome is `want` and, where the desktop program is built,
// the desktop program's, message for message.
function assertSameRefusal({node, native}, want) {
  assert.equal(node.signal, null, `the node build was killed (${node.signal}): it waited on a file`);
  assert.equal(node.status, want.status, node.stderr);
  for (const text of want.messages) assert.ok(node.stderr.includes(text), `${JSON.stringify(text)} in:\n${node.stderr}`);
  if (!native) return;
  assert.equal(native.signal, null, native.stderr);
  assert.equal(node.status, native.status);
  assert.equal(node.stderr, native.stderr);
}

test('a named pipe in place of an input or an output is refused at once, as natively', async t => {
  if (!haveNative) t.diagnostic(`no desktop program at ${kNativeProgram}: compared with the fixed messages only`);
  const dir = tempDir('pipes');
  const pipe = path.join(dir, 'pipe');
  execFileSync('mkfifo', [pipe]);
  const resources = path.join(dir, 'resources');
  fs.mkdirSync(resources);
  execFileSync('mkfifo', [path.join(resources, 'strings.txt')]);
  const headless = ['--headless', '--data', kData];
  const cases = [
    {what: '--demo', args: [...headless, '--demo', pipe], status: 2,
     messages: [`pexa: ${pipe}: not a regular file (a named pipe)`]},
    {what: '--trace', args: [...headless, '--demo', kDemo, '--trace', pipe], status: 2,
     messages: [`pexa: ${pipe}: a named pipe that no program reads`]},
    {what: '--record', args: [...headless, '--demo', kDemo, '--record', pipe], status: 2,
     messages: [`pexa: ${pipe}: a named pipe that no program reads`]},
    {what: '--config', args: [...headless, '--demo', kDemo, '--config', pipe], status: 0,
     messages: [`pexa: ${pipe}: not a regular file; settings file not read`]},
    {what: 'the document', args: [...headless, '--demo', kDemo, pipe], status: 1,
     messages: [`pexa: ${pipe}: not a regular file (a named pipe)`]},
    {what: 'a resource file', args: [...headless, '--demo', kDemo], env: {PEXA_RESOURCES: resources}, status: 0,
     messages: [`pexa: resources: ${resources}/strings.txt: not a regular file (a named pipe)\n`]},
  ];
  for (const c of cases) {
    await t.test(c.what, () => assertSameRefusal(runBoth(c.args, c.env), c));
  }
  fs.rmSync(dir, {recursive: true});
});

// The catch blocks of the pictures' loading run in this build too: the file
// is named as on the desktop, not an uncaught exception's number.
test('a missing or damaged picture is named as natively and ends with status 1', async t => {
  const cases = [
    {what: 'back.bmp missing', file: 'back.bmp', status: 1,
     messages: dir => ['pexa: back.bmp: No such file or directory\n',
                       `pexa: cannot find the picture back.bmp in ${dir} (the folder given by --data)\n`]},
    {what: 'enemy.bmp not a picture', file: 'enemy.bmp', bytes: 'not a picture!!', status: 1,
     messages: dir => [`pexa: picture ${dir}/enemy.bmp: it does not start with "BM"\n`]},
  ];
  for (const c of cases) {
    await t.test(c.what, () => {
      const dir = tempDir('pictures');
      fs.cpSync(kData, dir, {recursive: true});
      const file = path.join(dir, c.file);
      if (c.bytes === undefined) fs.rmSync(file);
      else fs.writeFileSync(file, c.bytes);
      const r = runBoth(['--headless', '--frames', '5', '--data', dir]);
      assert.doesNotMatch(r.node.stderr, /exception/);
      assertSameRefusal(r, {status: c.status, messages: c.messages(dir)});
      fs.rmSync(dir, {recursive: true});
    });
  }
});
