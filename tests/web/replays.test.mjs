// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The page's replays in headless Chromium: a golden demo dropped on the
// canvas is watched and plays to its golden trace (taken over at its end, the
// new replay is the one Save demo downloads); the viewer's seeks (keys
// forwards and back, a click on the timeline) leave the game in the golden
// trace's state of the tick reached; a game played in the page is kept in IndexedDB while it is played,
// listed by the menu's Replays page after a reload, and watched from there
// plays to the trace the page wrote while it was played.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { goldenTrace, kGolden, kSite, launchChromium, lines, tempDir } from './lib.mjs';
import { serve } from './server.mjs';

let server;
let browser;
let base;
const userDataDir = tempDir('chromium-replays');
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));
const kReplays = '/home/web_user/.local/share/pexa/replays';

before(async () => {
  server = await serve(kSite, 0, {'/golden/': kGolden});
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await launchChromium(userDataDir);
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  fs.rmSync(userDataDir, {recursive: true, force: true});
});

// The title comes before the game's first tick: a replay is watched over a
// game that has begun, as a player's would be.
const gameBegun = page => page.waitForFunction(
  () => Module.FS.readFile('/trace.jsonl', {encoding: 'utf8'}).trim() !== '', {timeout: 10000, polling: 50});

async function open(context) {
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', error => page.errors.push(error.message));
  page.on('console', message => { if (message.type() === 'error') page.errors.push(message.text()); });
  await page.setViewport({width: 1000, height: 800});
  await page.goto(base + '?trace=1');
  await page.waitForFunction(() => window.Module && Module.pexaFirstFrameAt, {timeout: 30000});
  await gameBegun(page);
  return page;
}

const readTrace = page => page.evaluate(() => Module.FS.readFile('/trace.jsonl', {encoding: 'utf8'}));

// The trace's lines since the replay began to be watched: those after the
// last line of tick 1 (the game in play before it traced its own ticks from
// 1 too), by tick.
async function watchedLines(page) {
  const all = lines(await readTrace(page));
  let from = -1;
  all.forEach((line, i) => { if (line.startsWith('{"tick":1,')) from = i; });
  return all.slice(from).map(line => ({tick: JSON.parse(line).tick, line}));
}

const lastWatchedTick = async page => (await watchedLines(page)).at(-1).tick;
const waitForWatchedTick = (page, want) => page.waitForFunction(want => {
  const all = Module.FS.readFile('/trace.jsonl', {encoding: 'utf8'}).trim().split('\n');
  return JSON.parse(all[all.length - 1]).tick >= want;
}, {timeout: 30000, polling: 50}, want);

// Drops a file as a browser does when one is dragged onto the canvas.
const dropOnCanvas = (page, name, text) => page.evaluate((name, text) => {
  const data = new DataTransfer();
  data.items.add(new File([text], name, {type: 'text/plain'}));
  const canvas = document.getElementById('canvas');
  for (const type of ['dragenter', 'dragover', 'drop'])
    canvas.dispatchEvent(new DragEvent(type, {dataTransfer: data, bubbles: true, cancelable: true}));
}, name, text);

// Every line watched is the golden line of its tick.
function assertGolden(watched, golden, what) {
  for (const {tick, line} of watched) assert.equal(line, golden[tick - 1], `${what}: tick ${tick}`);
}

test('a golden demo dropped on the canvas is watched and plays to its golden trace', async () => {
  const context = await browser.createBrowserContext();
  const page = await open(context);
  await sleep(300);
  await dropOnCanvas(page, 'weapon1.demo', fs.readFileSync(path.join(kGolden, 'weapon1.demo'), 'utf8'));
  const golden = lines(goldenTrace('weapon1'));
  // To the end of the demo: the viewer then stays on its last frame.
  await waitForWatchedTick(page, golden.length);
  await sleep(300);
  const watched = await watchedLines(page);
  assert.deepEqual(watched.map(w => w.tick), golden.map((_, i) => i + 1), 'every tick once, in order');
  assertGolden(watched, golden, 'weapon1');
  assert.equal(await page.$eval('#status', e => e.textContent), 'Watching weapon1.demo');
  assert.equal(await page.evaluate(() => Module.pexaEnded || false), false, 'the viewer stays at the end');
  // A file that is no replay is refused, and the page says so; the viewer
  // goes on with the replay it has.
  await dropOnCanvas(page, 'notes.txt', 'not a replay\n');
  await dropOnCanvas(page, 'broken.demo', 'not a replay\n');
  await page.waitForFunction(() => /notes\.txt is not.*broken\.demo cannot be watched/s.test(
    document.getElementById('notes').textContent), {timeout: 5000});
  assert.equal(await page.$eval('#status', e => e.textContent), 'Watching weapon1.demo');
  // Taken over at the end: the new replay is the one Save demo downloads,
  // the demo's ticks first.
  const before = await page.evaluate(() => Module.FS.readlink('/recording.demo'));
  await page.keyboard.press('KeyT');
  await page.waitForFunction(before => Module.FS.readlink('/recording.demo') !== before, {timeout: 5000}, before);
  await sleep(300);
  const taken = lines(await page.evaluate(() => Module.FS.readFile('/recording.demo', {encoding: 'utf8'})));
  const demo = lines(fs.readFileSync(path.join(kGolden, 'weapon1.demo'), 'utf8')).filter(l => !/^(pexa-demo|seed|#)/.test(l));
  assert.ok(taken.some(l => /^# taken_over \d+ weapon1\.demo$/.test(l)), taken.slice(0, 4).join(' | '));
  assert.deepEqual(taken.filter(l => !/^(pexa-demo|seed|#)/.test(l)).slice(0, demo.length), demo);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('the viewer\'s seeks in the page leave the game in the golden state of the tick reached', async () => {
  const context = await browser.createBrowserContext();
  const page = await open(context);
  await dropOnCanvas(page, 'boss.demo', fs.readFileSync(path.join(kGolden, 'boss.demo'), 'utf8'));
  const golden = lines(goldenTrace('boss'));
  await waitForWatchedTick(page, 10);
  const press = async (key, shift = false) => {
    if (shift) await page.keyboard.down('Shift');
    await page.keyboard.press(key);
    if (shift) await page.keyboard.up('Shift');
  };
  // Each seek and the tick it must go past (or stay before): 30 s on, 5 s
  // on, 10 s back, 30 s on, a click on the timeline, 30 s back.
  const seeks = [
    {keys: [['ArrowRight', true]], check: t => t > 600, what: 'Shift+Right'},
    {keys: [['ArrowRight']], check: t => t > 700, what: 'Right'},
    {keys: [['ArrowLeft'], ['ArrowLeft']], check: t => t < 700, what: 'Left twice'},
    {keys: [['ArrowRight', true]], check: t => t > 1100, what: 'Shift+Right again'},
    {click: 0.75, check: t => t > 900 && t < 1100, what: 'a click at three quarters of the timeline'},
    {keys: [['ArrowLeft', true]], check: t => t < 700, what: 'Shift+Left'},
  ];
  let seen = 0;
  for (const seek of seeks) {
    const before = (await watchedLines(page)).length;
    const total = lines(await readTrace(page)).length;
    for (const [key, shift] of seek.keys || []) await press(key, shift);
    if (seek.click) {
      // The timeline's bar: frame pixels 17 to 622 across, rows 462 to 470.
      const box = await (await page.$('#canvas')).boundingBox();
      await page.mouse.click(box.x + box.width * (17 + 605 * seek.click) / 640, box.y + box.height * 466 / 480);
    }
    // A dozen ticks played from there (a seek itself traces none).
    await page.waitForFunction(total => Module.FS.readFile('/trace.jsonl', {encoding: 'utf8'}).trim().split('\n')
      .length >= total + 12, {timeout: 10000, polling: 50}, total);
    const watched = await watchedLines(page);
    assert.ok(watched.slice(before).some(w => seek.check(w.tick)),
              `${seek.what}: ticks ${watched.slice(before).map(w => w.tick).join(',')}`);
    seen = watched.length;
  }
  const watched = await watchedLines(page);
  assert.ok(seen > 50);
  // Not simply played on: the ticks jumped.
  assert.ok(watched.some((w, i) => i > 0 && w.tick !== watched[i - 1].tick + 1), 'a seek went somewhere');
  assertGolden(watched, golden, 'boss');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a game played in the page is kept while it is played, and after a reload the Replays page watches it', async () => {
  const context = await browser.createBrowserContext();
  let page = await open(context);
  const replay = await page.evaluate(() => Module.FS.readlink('/recording.demo'));
  assert.match(replay, /^\/home\/web_user\/\.local\/share\/pexa\/replays\/pexa-\d{4}-\d\d-\d\d-\d{6}\.demo$/);
  // Some play: start, walk, aim, fire.
  const box = await (await page.$('#canvas')).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.keyboard.press('Enter');
  await page.keyboard.down('ArrowLeft');
  await page.mouse.move(box.x + 200, box.y + 150, {steps: 6});
  await page.mouse.down();
  await sleep(400);
  await page.mouse.up();
  await page.keyboard.up('ArrowLeft');
  await sleep(1500);
  // Written back while the game goes on (the replay is still open).
  const syncs = await page.evaluate(() => Module.pexaStorage.syncs);
  const kept = await page.evaluate(f => Module.FS.readFile(f, {encoding: 'utf8'}), replay);
  await page.waitForFunction(syncs => Module.pexaStorage.syncs > syncs && !Module.pexaStorage.busy,
                             {timeout: 10000, polling: 50}, syncs);
  const played = lines(await readTrace(page));
  const keptTicks = lines(kept).filter(l => !/^(pexa-demo|seed|#)/.test(l)).length;
  assert.ok(keptTicks > 20, `${keptTicks} ticks kept`);

  await page.reload();
  await page.waitForFunction(() => window.Module && Module.pexaFirstFrameAt, {timeout: 30000});
  await gameBegun(page);
  const name = path.basename(replay);
  const names = await page.evaluate(dir => Module.FS.readdir(dir), kReplays);
  assert.ok(names.includes(name), names.join(' '));
  const again = await page.evaluate(f => Module.FS.readFile(f, {encoding: 'utf8'}), `${kReplays}/${name}`);
  assert.ok(again.startsWith(kept), 'the replay as it was written back');

  // F10, Replays (the sixth line), the second replay (the newest is this
  // run's), Watch.
  await page.keyboard.press('F10');
  for (let i = 0; i < 5; ++i) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Home');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await waitForWatchedTick(page, keptTicks);
  const watched = (await watchedLines(page)).filter(w => w.tick <= keptTicks);
  assert.equal(watched.length, keptTicks);
  assertGolden(watched, played, 'the game played before the reload');
  assert.deepEqual(page.errors, []);
  await context.close();
});
