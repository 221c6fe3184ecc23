// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The page catches exceptions only in the functions cmake/web.cmake lists
// (Emscripten's EXCEPTION_CATCHING_ALLOWED): a catch block anywhere else is
// compiled away and its exception goes on up. Each of the page's sources that
// has a catch block (or whose object has one, as the standard library's
// readers do) is compiled again with the page's own command but catching
// everywhere, and every function of it that begins a catch must be listed;
// and every listed function must be in the page's objects (a renamed one
// would drop out of the list unnoticed). Needs the web build's
// compile_commands.json and llvm-objdump / llvm-nm.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFile, spawnSync } from 'node:child_process';
import { promisify } from 'node:util';
import { test } from 'node:test';

import { kWebBuild, tempDir } from './lib.mjs';

const run = promisify(execFile);
const commandsFile = path.join(kWebBuild, 'compile_commands.json');
const kOption = /\s-sEXCEPTION_CATCHING_ALLOWED=\[([^\]]*)\]/;
// LLVM's tools under their plain names (Debian's llvm) or versioned ones
// (llvm-14, which Emscripten depends on).
const tool = name => ['', '-14', '-15', '-16', '-17', '-18', '-19'].map(v => name + v)
  .find(t => spawnSync(t, ['--version']).status === 0);
const objdump = tool('llvm-objdump');
const nm = tool('llvm-nm');
const skip = !fs.existsSync(commandsFile) ? `no ${commandsFile} (build the page first: scripts/build-web.sh)`
  : !objdump || !nm ? 'no llvm-objdump or llvm-nm (apt-get install llvm)' : false;

// Emscripten's tools with the system's python and node, as the build runs them.
const env = {...process.env, PATH: `/usr/bin:${process.env.PATH}`, NODE_PATH: process.env.NODE_PATH || '/usr/share/nodejs'};

// The page's compile commands (those with the list) and the list itself.
function pageCommands() {
  const all = JSON.parse(fs.readFileSync(commandsFile, 'utf8'));
  const page = all.filter(c => kOption.test(c.command));
  assert.ok(page.length > 50, `only ${page.length} of ${all.length} compile commands carry the list`);
  const lists = new Set(page.map(c => kOption.exec(c.command)[1]));
  assert.equal(lists.size, 1, 'the page\'s sources are compiled with different lists');
  return {page, allowed: new Set([...lists][0].split(','))};
}

const objectOf = c => path.resolve(c.directory, /\s-o\s+(\S+)/.exec(c.command)[1]);

// The functions of an object that call __cxa_begin_catch (the start of
// every catch block in Emscripten's exceptions).
async function catchingFunctions(object) {
  const {stdout} = await run(objdump, ['-dr', object], {maxBuffer: 256 << 20});
  const found = new Set();
  let current = null;
  for (const line of stdout.split('\n')) {
    const head = /^[0-9a-f]+ <(.+)>:$/.exec(line);
    if (head) current = head[1];
    else if (current && /R_WASM_FUNCTION_INDEX_LEB\s+__cxa_begin_catch\b/.test(line)) found.add(current);
  }
  return found;
}

test('every function of the page with a catch block is one the page lets catch', {skip}, async () => {
  const {page, allowed} = pageCommands();
  const candidates = [];
  for (const c of page) {
    const source = fs.readFileSync(c.file, 'utf8');
    if (/\bcatch\s*\(/.test(source) || (fs.existsSync(objectOf(c)) && (await catchingFunctions(objectOf(c))).size))
      candidates.push(c);
  }
  assert.ok(candidates.length >= 8, `only ${candidates.length} sources with a catch block found`);
  const dir = tempDir('catching');
  const missing = [];
  try {
    // Two compilations at a time.
    const queue = [...candidates];
    const worker = async () => {
      for (let c; (c = queue.shift());) {
        const object = path.join(dir, `${path.basename(c.file)}-${queue.length}.o`);
        const command = c.command.replace(kOption, '').replace(/\s-o\s+\S+/, ` -o ${object}`);
        await run('sh', ['-c', command], {cwd: c.directory, env, maxBuffer: 64 << 20});
        for (const name of await catchingFunctions(object))
          if (!allowed.has(name)) missing.push(`${name} (${path.relative(c.directory, c.file)})`);
      }
    };
    await Promise.all([worker(), worker()]);
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
  assert.deepEqual(missing, [], 'functions with a catch block that the page would not let catch');
});

test('every function the page lets catch is in its objects', {skip}, async () => {
  const {page, allowed} = pageCommands();
  const defined = new Set();
  for (const c of page) {
    if (!fs.existsSync(objectOf(c))) continue;
    const {stdout} = await run(nm, ['--defined-only', objectOf(c)], {maxBuffer: 64 << 20});
    for (const line of stdout.split('\n')) defined.add(line.split(' ').pop());
  }
  assert.deepEqual([...allowed].filter(name => !defined.has(name)), [], 'listed but in none of the page\'s objects');
});
