// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The browser version's figures: the node build's --timedemo of the busiest
// golden demo against the desktop program's (the median of several runs of
// each, taken in turn), the page's size compressed with gzip, and the time
// from opening the page to its first title frame in headless Chromium, and
// the page's ticks per second over a few seconds of play (20 is the game's).
//   node bench.mjs [--no-browser]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { kGolden, kNativeBuild, kNativeProgram, kSite, kWebBuild, launchChromium, median, recordFigure, runNative,
         runNode, tempDir } from './lib.mjs';
import { serve } from './server.mjs';

const kRuns = Number(process.env.PEXA_WEB_BENCH_RUNS || 7);
const demo = path.join(kGolden, 'bombs.demo');
const ticksPerSecond = r => {
  const m = /timedemo: \d+ ticks in [0-9.]+ s: ([0-9.]+) ticks\/s/.exec(r.stdout);
  if (r.status !== 0 || !m) throw new Error(`timedemo failed: ${r.stderr}${r.stdout}`);
  return Number(m[1]);
};

const node = [];
const native = [];
for (let i = 0; i < kRuns; ++i) {
  node.push(ticksPerSecond(runNode(['--timedemo', '--demo', demo, '--data', path.join(kWebBuild, 'data')])));
  if (fs.existsSync(kNativeProgram))
    native.push(ticksPerSecond(runNative(['--timedemo', '--demo', demo, '--data', path.join(kNativeBuild, 'data')])));
}
recordFigure('node build: bombs --timedemo (ticks/s, median)', median(node));
if (native.length) {
  recordFigure('desktop program: bombs --timedemo (ticks/s, median)', median(native));
  recordFigure('node build / desktop program', median(node) / median(native));
} else {
  console.log(`SKIPPED the desktop comparison: no program at ${kNativeProgram}`);
}

let total = 0;
let totalGzip = 0;
for (const file of ['index.html', 'pexa-page.js', 'pexa.js', 'pexa.wasm', 'pexa.data']) {
  const bytes = fs.readFileSync(path.join(kSite, file));
  const gz = zlib.gzipSync(bytes, {level: 9}).length;
  total += bytes.length;
  totalGzip += gz;
  recordFigure(`page: ${file} (KiB, gzip)`, gz / 1024);
}
recordFigure('page: all files (KiB)', total / 1024);
recordFigure('page: all files (KiB, gzip)', totalGzip / 1024);

if (!process.argv.includes('--no-browser')) {
  const server = await serve(kSite);
  const profile = tempDir('bench-chromium');
  const browser = await launchChromium(profile);
  const times = [];
  for (let i = 0; i < 5; ++i) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({width: 1000, height: 800});
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForFunction(() => window.Module && Module.pexaFirstFrameAt, {timeout: 30000});
    times.push(await page.evaluate(() => Module.pexaFirstFrameAt));
    await context.close();
  }
  {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/?trace=1`);
    await page.waitForFunction(() => window.Module && Module.pexaFirstFrameAt, {timeout: 30000});
    const count = () => page.evaluate(() => Module.FS.readFile('/trace.jsonl', {encoding: 'utf8'}).split('\n').length);
    const t0 = Date.now();
    const n0 = await count();
    await new Promise(resolve => setTimeout(resolve, 5000));
    const n1 = await count();
    recordFigure('page: ticks per second over 5 s', (n1 - n0) / ((Date.now() - t0) / 1000));
    await context.close();
  }
  await browser.close();
  server.close();
  fs.rmSync(profile, {recursive: true, force: true});
  recordFigure('page: load to first title frame (ms, median of 5, from 127.0.0.1)', median(times));
}
