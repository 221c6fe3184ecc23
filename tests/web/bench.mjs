// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The browser version's figures: the node build's --timedemo of the busiest
// golden demo against the desktop program's (the median of several runs of
// each, taken in turn), the page's size raw and as its compressed copies
// (gzip and Brotli, written by the build), and the time from opening the
// page to its first title frame in headless Chromium against the desktop
// program's start to its title at an X server (in turn, in the same minutes):
// from 127.0.0.1 a first visit and the next, and on
// a line of 4 Mbit/s with 80 ms of latency (the DevTools protocol's
// throttling; the compressed copies, then the files as they are; and the
// visit after, from the service worker's cache), the main thread's longest
// task while the page loads (and with the processor slowed 4x), and the
// page's ticks per second over a few seconds of play (20 is the game's),
// and the same timed demo as node's run in the page (at a first load, in one
// tab loaded again and again, and optimised throughout), against the
// desktop program's.
//   node bench.mjs [--no-browser]
//   PEXA_WEB_BENCH_START_RUNS  rounds of the starts (default 5)
//   PEXA_WEB_BENCH_OLD_SITE    another build's site folder, loaded in the same rounds
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { spawn, spawnSync } from 'node:child_process';

import { kGolden, kNativeBuild, kNativeProgram, kRoot, kSite, kWebBuild, launchChromium, median, recordFigure, runNative,
         runNode, tempDir } from './lib.mjs';
import { serve } from './server.mjs';

const kRuns = Number(process.env.PEXA_WEB_BENCH_RUNS || 7);
const kStartRuns = Number(process.env.PEXA_WEB_BENCH_START_RUNS || 5);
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

// What a first visit downloads: the page, its scripts and the program.
const kFirstVisit = ['index.html', 'site.js', 'loader.js', 'pexa-page.js', 'pexa.js', 'pexa.wasm', 'pexa.data'];
const totals = {raw: 0, gz: 0, br: 0};
for (const file of kFirstVisit) {
  const size = ext => {
    try { return fs.statSync(path.join(kSite, file + ext)).size; } catch (e) { return fs.statSync(path.join(kSite, file)).size; }
  };
  totals.raw += size('');
  totals.gz += size('.gz');
  totals.br += size('.br');
  recordFigure(`page: ${file} (KiB raw / gzip / Brotli)`, `${(size('') / 1024).toFixed(1)} / ${(size('.gz') / 1024).toFixed(1)} / ${(size('.br') / 1024).toFixed(1)}`);
}
recordFigure('page: a first visit\'s files (KiB)', totals.raw / 1024);
recordFigure('page: a first visit\'s files (KiB, gzip)', totals.gz / 1024);
recordFigure('page: a first visit\'s files (KiB, Brotli)', totals.br / 1024);

// The desktop program's start as bench/startup.py sees it: an X server of
// its own with a white root (Xvfb), the window at 1x in its middle, the
// middle pixel read from the spawn until the title is there. {run, close},
// or {skip: why}.
function nativeStarter() {
  const none = why => ({skip: why, close() {}});
  if (!fs.existsSync(kNativeProgram)) return none(`no program at ${kNativeProgram}`);
  for (const tool of ['Xvfb', 'python3'])
    if (spawnSync('sh', ['-c', `command -v ${tool}`]).status !== 0) return none(`${tool} is not installed`);
  let display = 140;
  while (fs.existsSync(`/tmp/.X${display}-lock`)) ++display;
  const xvfb = spawn('Xvfb', [`:${display}`, '-screen', '0', '1024x768x24', '-wr', '-nolisten', 'tcp'], {stdio: 'ignore'});
  const socket = `/tmp/.X11-unix/X${display}`;
  for (let i = 0; i < 100 && !fs.existsSync(socket); ++i) spawnSync('sleep', ['0.05']);
  if (!fs.existsSync(socket)) {
    xvfb.kill();
    return none('Xvfb did not start');
  }
  const home = tempDir('bench-native');
  const script = `import json, os, sys
sys.path.insert(0, ${JSON.stringify(path.join(kRoot, 'bench'))})
import startup
home = ${JSON.stringify(home)}
env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data", SDL_AUDIODRIVER="dummy")
print(json.dumps(startup.run_window(${JSON.stringify(kNativeBuild)}, ${JSON.stringify(path.join(kNativeBuild, 'data'))}, env, startup.XPixel())[1]))`;
  return {
    run() {
      const r = spawnSync('python3', ['-c', script], {encoding: 'utf8', env: {...process.env, DISPLAY: `:${display}`}});
      if (r.status !== 0) throw new Error(`the desktop program's start could not be taken: ${r.stderr}`);
      return JSON.parse(r.stdout);
    },
    close() {
      xvfb.kill();
      fs.rmSync(home, {recursive: true, force: true});
    },
  };
}

if (!process.argv.includes('--no-browser')) {
  const server = await serve(kSite);
  const times = [];
  const profile = tempDir('bench-chromium');
  const browser = await launchChromium(profile);
  // The main thread's long tasks (over 50 ms, the browser's own measure)
  // from the page's start to half a second after its first title frame.
  const watchLongTasks = page => page.evaluateOnNewDocument(() => {
    window.pexaLongTasks = [];
    new PerformanceObserver(list => {
      for (const e of list.getEntries()) window.pexaLongTasks.push({startTime: e.startTime, duration: e.duration});
    }).observe({type: 'longtask', buffered: true});
  });
  const longTasks = async page => {
    await new Promise(resolve => setTimeout(resolve, 500));
    return page.evaluate(() => window.pexaLongTasks);
  };
  // Rounds of: the desktop program's start (spawn to the title at an X
  // server), the page's first visit (a fresh browser context: nothing cached)
  // and its next visit (the program from the service worker's cache), from
  // navigation to the title; with PEXA_WEB_BENCH_OLD_SITE, another build's
  // page in the same rounds. The next visit against the desktop's start is
  // the fair pair: both have the program on this machine already.
  const starter = nativeStarter();
  if (starter.skip) console.log(`SKIPPED the desktop program's start: ${starter.skip}`);
  const sites = [['', server]];
  if (process.env.PEXA_WEB_BENCH_OLD_SITE) sites.push([' (old)', await serve(process.env.PEXA_WEB_BENCH_OLD_SITE)]);
  const loads = new Map(sites.map(([tag]) => [tag, {first: [], next: [], tasks: [], nextTasks: []}]));
  const nativeStarts = [];
  const during = (list, until) => list.filter(t => t.startTime < until).map(t => t.duration);
  for (let i = 0; i < kStartRuns; ++i) {
    if (starter.run) nativeStarts.push(starter.run());
    for (const [tag, srv] of sites) {
      const r = loads.get(tag);
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({width: 1000, height: 800});
      await watchLongTasks(page);
      await page.goto(`http://127.0.0.1:${srv.address().port}/`);
      await page.waitForFunction(() => window.Module && Module.pexaFirstFrameAt, {timeout: 30000});
      const at = await page.evaluate(() => Module.pexaFirstFrameAt);
      r.first.push(at);
      r.tasks.push(during(await longTasks(page), at));
      await page.waitForFunction(() => navigator.serviceWorker.controller, {timeout: 30000, polling: 50});
      await page.reload();
      await page.waitForFunction(() => window.Module && Module.pexaFirstFrameAt, {timeout: 30000});
      const again = await page.evaluate(() => Module.pexaFirstFrameAt);
      r.next.push(again);
      r.nextTasks.push(during(await longTasks(page), again));
      await context.close();
    }
  }
  starter.close();
  const longest = list => Math.max(0, ...list);
  const range = list => `${Math.min(...list).toFixed(0)} / ${median(list).toFixed(0)} / ${Math.max(...list).toFixed(0)}`;
  const native = nativeStarts.filter(v => v !== null);
  if (native.length) recordFigure(`desktop program: spawn to the title at the X server (ms, min / median / max of ${native.length})`, range(native));
  for (const [tag, r] of loads) {
    recordFigure(`page${tag}: first visit, load to first title frame (ms, min / median / max of ${kStartRuns})`, range(r.first));
    recordFigure(`page${tag}: next visit, load to first title frame (ms, min / median / max of ${kStartRuns})`, range(r.next));
    recordFigure(`page${tag}: the longest main-thread task before the first title frame (ms, first visit, max of ${kStartRuns})`, longest(r.tasks.flat()));
    recordFigure(`page${tag}: the longest main-thread task before the first title frame (ms, next visit, max of ${kStartRuns})`, longest(r.nextTasks.flat()));
    recordFigure(`page${tag}: main-thread tasks over 50 ms before the first title frame (first and next visits, all runs)`, r.tasks.flat().length + r.nextTasks.flat().length);
    if (native.length) {
      recordFigure(`page${tag} / desktop program: first visit (medians)`, median(r.first) / median(native));
      recordFigure(`page${tag} / desktop program: next visit (medians)`, median(r.next) / median(native));
    }
    if (!times.length) times.push(...r.first);
  }
  // The same with the processor slowed four times (a slower machine): two
  // first visits of each build, in turn.
  const slow = new Map(sites.map(([tag]) => [tag, {at: [], tasks: []}]));
  for (let i = 0; i < 2; ++i) {
    for (const [tag, srv] of sites) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({width: 1000, height: 800});
      const cdp = await page.createCDPSession();
      await cdp.send('Emulation.setCPUThrottlingRate', {rate: 4});
      await watchLongTasks(page);
      await page.goto(`http://127.0.0.1:${srv.address().port}/`);
      await page.waitForFunction(() => window.Module && Module.pexaFirstFrameAt, {timeout: 60000});
      const at = await page.evaluate(() => Module.pexaFirstFrameAt);
      slow.get(tag).at.push(at);
      slow.get(tag).tasks.push(during(await longTasks(page), at));
      await context.close();
    }
  }
  for (const [tag, r] of slow) {
    recordFigure(`page${tag}, processor 4x slower: load to first title frame (ms, two runs)`, r.at.map(v => v.toFixed(0)).join(', '));
    recordFigure(`page${tag}, processor 4x slower: main-thread tasks over 50 ms before the first title frame (two runs)`,
                 r.tasks.map(t => t.map(v => v.toFixed(0)).join(' + ') || 'none').join(', '));
  }
  for (const [tag, srv] of sites) if (tag) srv.close();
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
  // On a slow line: 4 Mbit/s, 80 ms each way's latency.
  const throttled = async srv => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({width: 1000, height: 800});
    const cdp = await page.createCDPSession();
    await cdp.send('Network.emulateNetworkConditions', {offline: false, latency: 80, downloadThroughput: 4e6 / 8,
                                                        uploadThroughput: 4e6 / 8});
    await page.goto(`http://127.0.0.1:${srv.address().port}/`);
    await page.waitForFunction(() => window.Module && Module.pexaFirstFrameAt, {timeout: 120000, polling: 100});
    const at = await page.evaluate(() => Module.pexaFirstFrameAt);
    // The next visit, from what the service worker keeps.
    await page.waitForFunction(() => navigator.serviceWorker.controller, {timeout: 120000, polling: 100});
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.pexaFirstFrameAt, {timeout: 120000, polling: 100});
    const again = await page.evaluate(() => Module.pexaFirstFrameAt);
    await context.close();
    return [at, again];
  };
  const line = [];
  for (let i = 0; i < 3; ++i) line.push(await throttled(server));
  recordFigure('page: load to first title frame at 4 Mbit/s, 80 ms (ms, median of 3, Brotli copies)',
               median(line.map(t => t[0])));
  recordFigure('page: the next visit\'s load to first title frame at 4 Mbit/s, 80 ms (ms, median of 3)',
               median(line.map(t => t[1])));
  const plain = await serve(kSite, 0, {}, {compression: false});
  recordFigure('page: load to first title frame at 4 Mbit/s, 80 ms (ms, the files uncompressed)',
               (await throttled(plain))[0]);
  plain.close();
  await browser.close();
  server.close();
  fs.rmSync(profile, {recursive: true, force: true});
  recordFigure(`page: load to first title frame (ms, median of ${kStartRuns}, from 127.0.0.1)`, median(times));
}

// The timed demo in the page: the page's own program given --timedemo and
// --headless besides the arguments the page gives it (set as the page makes
// its Module), the golden demo through ?demo=, and its report read from the
// console; in turn with the desktop program. Three ways: as a visitor's
// browser runs it at a first load (V8 compiles each function at its first
// call with its baseline compiler and again with the optimising one once it
// is busy, so the demo's 177 ticks are mostly baseline code); the page
// loaded again and again in one tab, from its fourth load on (V8 keeps the
// program's optimised code for the same bytes in the tab's process, so the
// ticks run the code a long game runs: the steady state); and with the
// optimising compiler from the start (V8's --no-liftoff through Chromium's
// --js-flags, which also does without the baseline code's record of the
// calls made through pointers that the optimising compiler inlines by). The
// page's clock is Chromium's, to 0.1 ms.
if (!process.argv.includes('--no-browser') && fs.existsSync(kNativeProgram)) {
  const server = await serve(kSite, 0, {'/golden/': kGolden});
  const nativeTicks = () =>
    ticksPerSecond(runNative(['--timedemo', '--demo', demo, '--data', path.join(kNativeBuild, 'data')]));
  const timedPage = async page => {
    let report = null;
    page.on('console', message => {
      if (report === null && message.text().startsWith('timedemo:')) report = message.text();
    });
    await page.evaluateOnNewDocument(() => {
      let module;
      Object.defineProperty(window, 'Module', {configurable: true, get: () => module, set: value => {
        if (value && Array.isArray(value.arguments)) value.arguments.push('--timedemo', '--headless');
        module = value;
      }});
    });
    return async () => {
      report = null;
      await page.goto(`http://127.0.0.1:${server.address().port}/?demo=/golden/bombs.demo`);
      for (const t0 = Date.now(); report === null && Date.now() - t0 < 60000;) await new Promise(r => setTimeout(r, 50));
      return ticksPerSecond({status: 0, stdout: report || '', stderr: 'no timedemo report from the page'});
    };
  };
  // A fresh context each time: nothing of an earlier load is kept.
  const firstLoad = async browser => {
    const context = await browser.createBrowserContext();
    const ticks = await (await timedPage(await context.newPage()))();
    await context.close();
    return ticks;
  };
  const kWarmLoads = 3;
  for (const [label, flags, oneTab] of [['as it loads', [], false], ['one tab, steady', [], true],
                                       ['optimising compiler only', ['--js-flags=--no-liftoff --no-wasm-lazy-compilation'], false]]) {
    const profile = tempDir('bench-timedemo');
    const browser = await launchChromium(profile, flags);
    const again = oneTab ? await timedPage(await browser.newPage()) : null;
    for (let i = 0; again && i < kWarmLoads; ++i) await again();
    const ticks = [];
    const desktop = [];
    for (let i = 0; i < kRuns; ++i) {
      ticks.push(again ? await again() : await firstLoad(browser));
      desktop.push(nativeTicks());
    }
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
    recordFigure(`page (${label}): bombs --timedemo (ticks/s, median)`, median(ticks));
    recordFigure(`page (${label}) / desktop program (medians, in turn)`, median(ticks) / median(desktop));
  }
  server.close();
}
