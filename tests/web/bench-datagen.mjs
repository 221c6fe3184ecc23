// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// pexa.data downloaded against made in the page, side by side: the time from
// opening the page to its first title frame in headless Chromium from
// 127.0.0.1, unthrottled and on lines of 40, 16 and 4 Mbit/s with 80 ms of
// latency (the DevTools protocol's throttling), for ?data=download (what the page did
// before), ?data=generate and the page's own choice, and for an older build's
// folder if one is given, in turn in every round; the page's time to make the
// files; the generator for this machine and its WebAssembly module under node
// making all 31 files, in turn; and the sizes on the line.
//   node bench-datagen.mjs [--runs N] [--old SITE-FOLDER]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';

import { kSite, kWebBuild, launchChromium, median, recordFigure, run, tempDir } from './lib.mjs';
import { serve } from './server.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const kRuns = Number(arg('--runs', 5));
const oldSite = arg('--old', null);
const spread = list => `${Math.round(Math.min(...list))} / ${Math.round(median(list))} / ${Math.round(Math.max(...list))}`;
const site = JSON.parse(/self\.pexaSite = (\{[\s\S]*\});/.exec(fs.readFileSync(path.join(kSite, 'site.js'), 'utf8'))[1]);
const g = site.datagen;

// Sizes: what each way downloads besides the program.
const packed = name => {
  const file = path.join(kSite, name);
  const bytes = fs.readFileSync(file);
  const br = fs.existsSync(file + '.br') ? fs.statSync(file + '.br').size : bytes.length;
  return {raw: bytes.length, gz: zlib.gzipSync(bytes, {level: 9}).length, br};
};
const sum = list => list.reduce((a, b) => ({raw: a.raw + b.raw, gz: a.gz + b.gz, br: a.br + b.br}));
const kib = s => `${(s.raw / 1024).toFixed(0)} / ${(s.gz / 1024).toFixed(0)} / ${(s.br / 1024).toFixed(0)}`;
recordFigure('datagen: pexa.data (KiB raw / gzip / Brotli)', kib(packed('pexa.data')));
recordFigure('datagen: the module and the rest (KiB raw / gzip / Brotli)',
             kib(sum([g.script, g.wasm, g.rest, 'datagen.js'].map(packed))));

// The generator for this machine against its module under node, in turn.
const host = path.join(kWebBuild, 'host-assetgen/pexa_assetgen');
const factory = createRequire(import.meta.url)(path.join(kSite, g.script));
const wasmBinary = fs.readFileSync(path.join(kSite, g.wasm));
const nativeMs = [];
const nodeMs = [];
for (let i = 0; i < kRuns; ++i) {
  const dir = tempDir('datagen-native');
  const t0 = performance.now();
  const r = run(host, [dir]);
  nativeMs.push(performance.now() - t0);
  if (r.status !== 0) throw new Error(`${host}: ${r.stderr}`);
  fs.rmSync(dir, {recursive: true, force: true});
  const module = await factory({wasmBinary, print: () => {}, printErr: () => {}});
  module.FS.mkdir('/out');
  const t1 = performance.now();
  module.callMain(['/out']);
  nodeMs.push(performance.now() - t1);
}
recordFigure('datagen: the generator for this machine, all files (ms, min / median / max)', spread(nativeMs));
recordFigure('datagen: its module under node, one thread (ms, min / median / max)', spread(nodeMs));

const browser = await launchChromium(tempDir('bench-datagen'));
const servers = {new: await serve(kSite)};
if (oldSite) servers.old = await serve(oldSite);
{
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${servers.new.address().port}/site.js`);
  recordFigure('datagen: the browser\'s navigator.hardwareConcurrency', await page.evaluate(() => navigator.hardwareConcurrency));
  await page.close();
}
const ways = [...(oldSite ? [['old', '']] : []), ['new', '?data=download'], ['new', '?data=generate'], ['new', '']];
const times = {};
const made = [];
const chosen = {};
// Unthrottled, and lines of 40, 16 and 4 Mbit/s (80 ms of latency); the
// older build on the first and the last.
const lines = [0, 40, 16, 4];
for (let i = 0; i < kRuns; ++i) {
  for (const megabits of lines) {
    const slow = megabits > 0;
    for (const [build, query] of ways) {
      if (build === 'old' && megabits !== 0 && megabits !== 4) continue;
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({width: 1000, height: 800});
      if (slow) {
        await (await page.createCDPSession()).send('Network.emulateNetworkConditions',
          {offline: false, latency: 80, downloadThroughput: megabits * 1e6 / 8, uploadThroughput: megabits * 1e6 / 8});
      }
      await page.goto(`http://127.0.0.1:${servers[build].address().port}/${query}`);
      await page.waitForFunction(() => window.Module && Module.pexaFirstFrameAt, {timeout: 120000, polling: 50});
      const {at, state} = await page.evaluate(() => ({at: Module.pexaFirstFrameAt,
                                                       state: window.pexaDatagen ? pexaDatagen.state : null}));
      const key = `${slow ? megabits + ' Mbit/s' : 'unthrottled'}, ${build} ${query || '(its choice)'}`;
      (times[key] = times[key] || []).push(at);
      if (state && state.madeMs && !slow) made.push(state.madeMs);
      if (state) (chosen[key] = chosen[key] || new Set()).add(state.way);
      await context.close();
    }
  }
}
for (const [key, list] of Object.entries(times)) {
  const way = chosen[key] ? ` [${[...chosen[key]].join(', ')}]` : '';
  recordFigure(`datagen: first title frame, ${key}${way} (ms, min / median / max of ${kRuns})`, spread(list));
}
if (made.length) recordFigure('datagen: making the files in the page, 127.0.0.1 (ms, min / median / max)', spread(made));
await browser.close();
for (const s of Object.values(servers)) s.close();
