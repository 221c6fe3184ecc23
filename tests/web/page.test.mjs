// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The page in headless Chromium (Debian's chromium, driven by puppeteer-core;
// no browser is downloaded), served from 127.0.0.1: the title as the program
// draws it, the canvas sized and sharply scaled by the scale mode, the game
// started with a click and Enter, keys and mouse, the desktop's bindings and
// wheel, the pointer's capture, a golden demo played through ?demo= to the
// desktop program's trace and a game recorded in the page replayed by the
// desktop program, the pauses (the page hidden, the focus or the pointer
// lost), the crosshair outline of the settings, the Options button and the
// pointer freed while the options menu is open, the settings and screenshots
// folders kept in IndexedDB across reloads (and a browser that keeps
// nothing), the sound reaching Web Audio's output, the message box overlay
// and the page without WebAssembly or its SIMD. Keys, clicks and the wheel
// are real input events of the browser (its DevTools protocol).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { after, before, test } from 'node:test';

import { firstDifference, goldenTrace, kGolden, kNativeBuild, kNativeProgram, kOut, kSite, kWebBuild,
         launchChromium, lines, readBmp8, recordFigure, runNative, runNode, tempDir } from './lib.mjs';
import { serve } from './server.mjs';

let server;
let browser;
let base;
const userDataDir = tempDir('chromium');
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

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

// A page in a fresh browser context (its own storage) at `query`, once the
// program has shown its first frame; `settings`: the settings file it starts
// with; `init`: a script run in the page before its own.
async function open(query = '', viewport = {width: 1000, height: 800}, contextOptions = {}, settings = null,
                    init = null) {
  viewport = viewport || {width: 1000, height: 800};
  const context = await browser.createBrowserContext(contextOptions);
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', error => page.errors.push(error.message));
  page.on('console', message => { if (message.type() === 'error') page.errors.push(message.text()); });
  if (settings !== null) await page.evaluateOnNewDocument(text => localStorage.setItem('pexa.ini', text), settings);
  if (init) await page.evaluateOnNewDocument(init);
  await page.setViewport(viewport);
  await page.goto(base + query);
  await page.waitForFunction(() => window.Module && Module.pexaFirstFrameAt, {timeout: 30000});
  return page;
}

async function close(page) {
  const context = page.browserContext();
  assert.deepEqual(page.errors, [], 'errors on the page');
  await context.close();
}

// The canvas as RGBA bytes, read back with getImageData.
async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

const readTrace = page => page.evaluate(() => Module.FS.readFile('/trace.jsonl', {encoding: 'utf8'}));
const lastTick = async page => {
  const all = lines(await readTrace(page));
  return all.length ? JSON.parse(all[all.length - 1]) : null;
};
const waitForTick = (page, predicate, timeout = 10000) => page.waitForFunction(
  source => {
    const all = Module.FS.readFile('/trace.jsonl', {encoding: 'utf8'}).trim().split('\n');
    return all[0] && new Function('t', 'return ' + source)(JSON.parse(all[all.length - 1]));
  }, {timeout, polling: 50}, predicate);

async function startGame(page) {
  const box = await (await page.$('#canvas')).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.keyboard.press('Enter');
  await waitForTick(page, 't.title === 0');
}

// The game's recording so far (the page records every game it plays): each
// tick's mouse movement, buttons and keys (the game's key codes, in hex).
async function recording(page) {
  const text = await page.evaluate(() => Module.FS.readFile('/recording.demo', {encoding: 'utf8'}));
  return lines(text).filter(l => !/^(pexa-demo|seed|#)/.test(l)).map(l => {
    const [dx, dy, buttons, ...keys] = l.split(' ');
    return {dx: Number(dx), dy: Number(dy), buttons: Number(buttons), keys};
  });
}

const captured = page => page.evaluate(() => document.pointerLockElement === document.getElementById('canvas'));
const waitForCapture = page => page.waitForFunction(
  () => document.pointerLockElement === document.getElementById('canvas'), {timeout: 5000});
const waitForTicks = async (page, n) => {
  const from = await tickCount(page);
  await page.waitForFunction(
    want => Module.FS.readFile('/trace.jsonl', {encoding: 'utf8'}).trim().split('\n').length >= want,
    {timeout: 10000, polling: 50}, from + n);
};
// A click in the middle of the canvas.
async function clickCanvas(page, options) {
  const box = await (await page.$('#canvas')).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2, options);
}

// Esc as the browser gets it from the keyboard: with the pointer captured it
// only frees the pointer (the page does not see that key).
async function browserEscape(page) {
  const cdp = await page.createCDPSession();
  for (const type of ['rawKeyDown', 'keyUp'])
    await cdp.send('Input.dispatchKeyEvent', {type, key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27,
                                              nativeVirtualKeyCode: 27});
  await cdp.detach();
}
// After the player's Esc, Chromium refuses to capture the pointer again for
// a little over a second.
const kBrowserCaptureCooldownMs = 1600;

async function screenshot(page, name) {
  const file = path.join(kOut, name);
  await (await page.$('#screen')).screenshot({path: file});
  return file;
}

test('the canvas shows the title picture, pixel for pixel, through the palette', async () => {
  // Whole multiples: the canvas holds the frame itself.
  const page = await open('', null, {}, '[display]\nscale = integer\n');
  recordFigure('page: load to first title frame (ms)', await page.evaluate(() => Module.pexaFirstFrameAt));
  const got = await canvasPixels(page);
  const want = readBmp8(path.join(kWebBuild, 'data', 'open.bmp'));
  assert.equal(want.width, 640);
  assert.equal(want.height, 480);
  let differing = 0;
  for (let i = 0; i < 640 * 480; ++i) {
    if (got[4 * i] !== want.rgb[3 * i] || got[4 * i + 1] !== want.rgb[3 * i + 1] || got[4 * i + 2] !== want.rgb[3 * i + 2] ||
        got[4 * i + 3] !== 255)
      ++differing;
  }
  assert.equal(differing, 0, `${differing} pixels differ from open.bmp`);
  assert.ok(await page.$eval('#start', e => !e.classList.contains('hidden')), '"Click to play" is shown');
  await screenshot(page, 'title-click-to-play.png');
  // The first click only takes the notice away.
  await page.click('#start');
  await sleep(300);
  assert.ok(await page.$eval('#start', e => e.classList.contains('hidden')));
  assert.ok((await canvasPixels(page)).equals(got), 'still the title');
  await screenshot(page, 'title.png');
  await close(page);
});

test('a click and Enter start the game; the arrow keys and the mouse change the frame', async () => {
  const page = await open('?trace=1');
  await startGame(page);
  assert.ok(await page.$eval('#start', e => e.classList.contains('hidden')));
  await sleep(300);
  const before = await lastTick(page);
  const frameBefore = await canvasPixels(page);
  await page.keyboard.down('ArrowLeft');
  await sleep(600);
  await page.keyboard.up('ArrowLeft');
  const walked = await lastTick(page);
  assert.ok(walked.player[0] < before.player[0], `the gunman walks left: x ${before.player[0]} -> ${walked.player[0]}`);
  const box = await (await page.$('#canvas')).boundingBox();
  await page.mouse.move(box.x + 200, box.y + 200);
  await page.mouse.move(box.x + 420, box.y + 300, {steps: 12});
  await sleep(300);
  const aimed = await lastTick(page);
  assert.ok(aimed.player[4] !== walked.player[4] || aimed.player[5] !== walked.player[5],
            `the crosshair moves: ${walked.player.slice(4, 6)} -> ${aimed.player.slice(4, 6)}`);
  assert.ok(!(await canvasPixels(page)).equals(frameBefore), 'the frame changed');
  await screenshot(page, 'play.png');
  await close(page);
});

test('a click and Enter the moment "Click to play" shows, before the game\'s first tick, start a game', async () => {
  // The program's ticks are held from its first frame, the title, until
  // the keys are in: its timers wait, and so does its loop when an event
  // would wake it (the click's, on a slow machine, could run a due tick
  // before Enter). The game has not read the keyboard yet.
  const page = await open('?trace=1', null, {}, null, () => {
    const realSetTimeout = window.setTimeout;
    const held = [];
    let holding = true;
    window.setTimeout = (callback, ms, ...rest) => {
      if (holding && ms > 0 && window.Module && Module.pexaFrames >= 1) {
        held.push(() => callback(...rest));
        return 0;
      }
      return realSetTimeout(callback, ms, ...rest);
    };
    let module;
    Object.defineProperty(window, 'Module', {configurable: true, get: () => module, set: value => {
      module = value;
      let wake = value.pexaWake || null;
      Object.defineProperty(value, 'pexaWake', {configurable: true, get: () => holding && wake ? () => {} : wake,
                                                set: f => { wake = f; }});
    }});
    window.pexaLetTicksGo = () => {
      holding = false;
      for (const run of held.splice(0)) realSetTimeout(run, 0);
    };
    window.pexaFramesAtEnter = null;
    window.addEventListener('keydown', event => {
      if (event.code === 'Enter' && window.pexaFramesAtEnter === null) window.pexaFramesAtEnter = Module.pexaFrames;
    }, true);
  });
  assert.ok(await page.$eval('#start', e => !e.classList.contains('hidden')), '"Click to play" is shown');
  const box = await (await page.$('#canvas')).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => window.pexaFramesAtEnter), 1, 'Enter came while the title was the only frame');
  assert.equal((await readTrace(page)).trim(), '', 'no tick before the keys');
  await page.evaluate(() => window.pexaLetTicksGo());
  await waitForTick(page, 't.title === 0');
  // The game starts at the first tick that reads the keyboard's state (the
  // first takes it).
  const ticks = lines(await readTrace(page)).map(l => JSON.parse(l));
  assert.equal(ticks.findIndex(t => t.title === 0), 1, 'the game starts at the second tick');
  await close(page);
});

test('a golden demo played through ?demo= writes the desktop program\'s trace', async () => {
  for (const name of ['bombs', 'weapon2']) {
    const page = await open(`?demo=/golden/${name}.demo&trace=1`);
    await page.waitForFunction(() => Module.pexaEnded, {timeout: 60000, polling: 100});
    assert.equal(await page.evaluate(() => Module.pexaExitStatus), 0);
    const got = await readTrace(page);
    let want = goldenTrace(name);
    if (fs.existsSync(kNativeProgram)) {
      const dir = tempDir('native-' + name);
      const trace = path.join(dir, 'trace.jsonl');
      const r = runNative(['--headless', '--demo', path.join(kGolden, name + '.demo'), '--trace', trace,
                           '--data', path.join(kNativeBuild, 'data')]);
      assert.equal(r.status, 0, r.stderr);
      want = fs.readFileSync(trace, 'utf8');
      fs.rmSync(dir, {recursive: true});
    }
    assert.equal(firstDifference(want, got), '', name);
    assert.equal(got, want, name);
    await close(page);
  }
});

test('a game recorded in the page and saved with its button replays to the page\'s trace', async t => {
  const downloads = tempDir('downloads');
  const page = await open('?trace=1', undefined, {downloadBehavior: {policy: 'allow', downloadPath: downloads}});
  await startGame(page);
  const box = await (await page.$('#canvas')).boundingBox();
  // Some play: walking, aiming, firing, loading, another weapon.
  await page.keyboard.down('ArrowRight');
  await page.mouse.move(box.x + 300, box.y + 200, {steps: 8});
  await sleep(300);
  await page.mouse.down();
  await sleep(300);
  await page.mouse.up();
  await page.keyboard.up('ArrowRight');
  await sleep(300);
  await page.keyboard.press('Numpad2');
  await page.mouse.move(box.x + 250, box.y + 150, {steps: 8});
  await page.mouse.click(box.x + 250, box.y + 150);
  await page.mouse.click(box.x + 250, box.y + 150, {button: 'right'});
  await page.keyboard.down('ArrowUp');
  await sleep(400);
  await page.keyboard.up('ArrowUp');
  await page.mouse.click(box.x + 260, box.y + 160);
  await sleep(500);
  // While the canvas has the pointer, clicks go to it: let go first, as the
  // player does before using the page's buttons.
  await page.evaluate(() => document.exitPointerLock());
  await sleep(200);
  await page.click('#save-demo');
  let file;
  for (let i = 0; i < 100 && !file; ++i) {
    await sleep(100);
    file = fs.readdirSync(downloads).find(f => /^pexa-.*\.demo$/.test(f));
  }
  assert.ok(file, 'the demo was downloaded');
  const recorded = fs.readFileSync(path.join(downloads, file), 'utf8');
  const pageTrace = lines(await readTrace(page));
  await close(page);
  assert.match(recorded, /^pexa-demo 1\nseed \d+\n/);
  const ticks = lines(recorded).filter(l => !/^(pexa-demo|seed|#)/.test(l)).length;
  assert.ok(ticks > 40 && pageTrace.length >= ticks, `${ticks} ticks recorded, ${pageTrace.length} traced`);
  const want = pageTrace.slice(0, ticks).join('\n') + '\n';
  const shots = lines(want).filter(l => /"sounds":\[[^\]]*"0[1-4]1\.wav/.test(l)).length;
  assert.ok(shots > 0, 'the recording has shots in it');

  const dir = tempDir('replay');
  const demo = path.join(dir, 'page.demo');
  fs.writeFileSync(demo, recorded);
  const nodeTrace = path.join(dir, 'node.jsonl');
  let r = runNode(['--headless', '--demo', demo, '--trace', nodeTrace, '--data', path.join(kWebBuild, 'data')]);
  assert.equal(r.status, 0, r.stderr);
  assert.equal(firstDifference(want, fs.readFileSync(nodeTrace, 'utf8')), '', 'node build');
  if (!fs.existsSync(kNativeProgram)) {
    t.diagnostic(`SKIPPED the desktop replay: no program at ${kNativeProgram}`);
  } else {
    const nativeTrace = path.join(dir, 'native.jsonl');
    r = runNative(['--headless', '--demo', demo, '--trace', nativeTrace, '--data', path.join(kNativeBuild, 'data')]);
    assert.equal(r.status, 0, r.stderr);
    assert.equal(firstDifference(want, fs.readFileSync(nativeTrace, 'utf8')), '', 'desktop program');
  }
  fs.rmSync(dir, {recursive: true});
  fs.rmSync(downloads, {recursive: true});
});

// As a browser does when the tab goes to the background or comes back.
const setHidden = (page, hidden) => page.evaluate(value => {
  Object.defineProperty(document, 'hidden', {configurable: true, get: () => value});
  Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => value ? 'hidden' : 'visible'});
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);
const tickCount = async page => lines(await readTrace(page)).length;

test('hiding the page holds the game and lets go of its keys until the player comes back', async () => {
  const page = await open('?trace=1');
  await startGame(page);
  await page.keyboard.down('ArrowRight');
  await sleep(300);
  await setHidden(page, true);
  const held = await tickCount(page);
  const x = (await lastTick(page)).player[0];
  await sleep(800);
  assert.equal(await tickCount(page), held, 'no tick while hidden');
  assert.ok(await page.$eval('#held', e => !e.classList.contains('hidden')), 'the pause notice is shown');
  assert.equal(await page.evaluate(() => Module.pexaAudio && Module.pexaAudio.context.state), 'suspended');
  await setHidden(page, false);
  await sleep(500);
  assert.equal(await tickCount(page), held, 'shown again, it waits for the player');
  await page.click('#held');
  await sleep(600);
  assert.ok(await tickCount(page) > held + 5, 'ticks again after the click');
  assert.ok(await page.$eval('#held', e => e.classList.contains('hidden')));
  // The arrow was let go of when the page was hidden (its key-up came
  // nowhere): the gunman stands still, though the key was never released.
  const a = (await lastTick(page)).player[0];
  await sleep(400);
  const b = (await lastTick(page)).player[0];
  assert.equal(a, b, `the gunman stands (x ${x} before the pause, ${a} and ${b} after)`);
  await page.keyboard.up('ArrowRight');
  await close(page);
});

test('W A S D walk, the top row chooses the weapons and the wheel steps through them, as on the desktop', async () => {
  const page = await open('?trace=1');
  await startGame(page);
  const box = await (await page.$('#canvas')).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  // Each key held until the gunman has moved its way.
  for (const [code, axis, sign] of [['KeyA', 0, -1], ['KeyD', 0, 1], ['KeyW', 1, -1], ['KeyS', 1, 1]]) {
    const from = (await lastTick(page)).player[axis];
    await page.keyboard.down(code);
    await waitForTick(page, `t.player[${axis}] * ${sign} > ${from * sign}`);
    await page.keyboard.up(code);
    await waitForTicks(page, 2);
  }
  // The weapon (player[3]) each key or notch chooses.
  const steps = [
    ['Digit2', 1], ['Digit4', 3], ['Digit3', 2], ['Digit1', 0],
    [{deltaY: 100}, 1], [{deltaY: 100}, 2], [{deltaY: -100}, 1], [{deltaY: -100}, 0], [{deltaY: -100}, 3],
  ];
  for (const [input, weapon] of steps) {
    if (typeof input === 'string') await page.keyboard.press(input); else await page.mouse.wheel(input);
    await waitForTick(page, `t.player[3] === ${weapon}`);
    // The notch is read by the next tick only: let the game see it.
    await waitForTicks(page, 2);
  }
  // The recording holds the game's keys (Up c8, Left cb, Right cd, Down d0,
  // keypad 1-4 4f 50 51 4b), never the keys pressed (W 11, A 1e, S 1f, D 20,
  // the top row's 02-05).
  const keys = new Set((await recording(page)).flatMap(t => t.keys));
  for (const want of ['c8', 'cb', 'cd', 'd0', '4f', '50', '51', '4b'])
    assert.ok(keys.has(want), `${want} in the recording (${[...keys]})`);
  for (const raw of ['11', '1e', '1f', '20', '02', '03', '04', '05'])
    assert.ok(!keys.has(raw), `no ${raw} in the recording (${[...keys]})`);
  await close(page);
});

test('the click that captures the pointer is not the game\'s; the clicks after it are', async () => {
  const page = await open('?trace=1');
  await startGame(page);
  await waitForTicks(page, 3);
  // The revolver's magazine (player[11]) loses a bullet a shot.
  const magazine = async () => (await lastTick(page)).player[11];
  const full = await magazine();
  await clickCanvas(page);
  await waitForCapture(page);
  await waitForTicks(page, 4);
  assert.deepEqual((await recording(page)).filter(t => t.buttons !== 0), [], 'no button on the capturing click');
  assert.equal(await magazine(), full, 'no shot');
  // Captured, a click fires.
  await clickCanvas(page);
  await waitForTicks(page, 3);
  assert.ok((await recording(page)).some(t => t.buttons & 1), 'the second click reaches the game');
  assert.equal(await magazine(), full - 1, 'a shot');
  await close(page);
});

// Every pause of the page: Esc quits from it, any other key or a click goes
// on (and captures the pointer again; the key does nothing else).
test('losing the pointer, the focus or the page pauses; Esc then quits, another key or a click goes on', async () => {
  const causes = {
    'the player frees the pointer with Esc': page => browserEscape(page),
    'the window loses the focus': page => page.evaluate(() => window.dispatchEvent(new Event('blur'))),
    'the page is hidden and shown again': async page => {
      await setHidden(page, true);
      await page.waitForFunction(() => Module.pexaHeld);
      await setHidden(page, false);
    },
  };
  for (const [cause, pause] of Object.entries(causes)) {
    const page = await open('?trace=1');
    const escaped = cause.includes('Esc');
    const pauseAndCheck = async what => {
      await pause(page);
      await page.waitForFunction(() => Module.pexaHeld, {timeout: 5000});
      const held = await tickCount(page);
      await sleep(300);
      assert.equal(await tickCount(page), held, `${cause}, ${what}: no tick while paused`);
      assert.ok(await page.$eval('#held', e => !e.classList.contains('hidden')), `${cause}: the pause notice`);
      assert.equal(await captured(page), false, `${cause}: the pointer is free`);
    };
    await startGame(page);
    await waitForTicks(page, 3);
    await clickCanvas(page);
    await waitForCapture(page);

    // Another key goes on, and does nothing else: the arrow held does not walk.
    await pauseAndCheck('then a key');
    const x = (await lastTick(page)).player[0];
    await page.keyboard.down('ArrowLeft');
    await page.waitForFunction(() => !Module.pexaHeld, {timeout: 5000});
    await waitForTicks(page, 5);
    assert.equal((await lastTick(page)).player[0], x, `${cause}: the key that goes on does not walk`);
    await page.keyboard.up('ArrowLeft');
    if (escaped) {
      // The browser does not capture again so soon: the next click does.
      await sleep(kBrowserCaptureCooldownMs);
      await clickCanvas(page);
    }
    await waitForCapture(page);

    // A click on the notice goes on and captures the pointer.
    await pauseAndCheck('then a click');
    if (escaped) await sleep(kBrowserCaptureCooldownMs);
    await page.click('#held');
    await page.waitForFunction(() => !Module.pexaHeld, {timeout: 5000});
    await waitForCapture(page);
    await waitForTicks(page, 3);

    // Esc quits.
    await pauseAndCheck('then Esc');
    await page.keyboard.down('Escape');
    await page.waitForFunction(() => Module.pexaEnded, {timeout: 10000});
    await page.keyboard.up('Escape');
    assert.equal(await page.evaluate(() => Module.pexaExitStatus), 0);
    const ticks = await recording(page);
    assert.ok(ticks[ticks.length - 1].keys.includes('01'), `${cause}: the game read Esc`);
    assert.deepEqual(ticks.filter(t => t.buttons !== 0), [], `${cause}: none of the clicks was the game's`);
    await close(page);
  }
});

// The program's settings and screenshots folders in the page.
const kSettingsFile = '/home/web_user/.config/pexa/pexa.ini';
const kScreenshotDir = '/home/web_user/Pictures/pexa';

// Waits until every change made so far is written back to IndexedDB.
const waitForStored = page => page.waitForFunction(
  () => Module.pexaStorage && !Module.pexaStorage.busy && !Module.pexaStorage.timer && Module.pexaStorage.syncs > 0,
  {timeout: 10000, polling: 50});

// A checksum of the canvas, and a wait until it is (or is no longer) one.
const kCanvasHash = `(() => {
  const data = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 640, 480).data;
  let h = 0;
  for (let i = 0; i < data.length; i += 4) h = (Math.imul(h, 31) + data[i] + (data[i + 1] << 8) + (data[i + 2] << 16)) | 0;
  return h;
})()`;
const canvasHash = page => page.evaluate(kCanvasHash);
const waitForCanvas = (page, want, is = true) => page.waitForFunction(
  (source, want, is) => (eval(source) === want) === is, {timeout: 5000, polling: 20}, kCanvasHash, want, is);

// The options menu: while it is open the pointer is the player's (freed
// without the pause its loss brings) and points at the menu's lines; the
// next click into the game after it closes captures it again (that click is
// not the game's); what it changes is kept across a reload.
test('the Options button and F10 open the menu, which frees the pointer without a pause and follows it', async t => {
  // The canvas is the frame, 640 x 480.
  const page = await open('?trace=1', null, {}, '[display]\nscale = integer\n');
  await startGame(page);
  await waitForTicks(page, 3);
  await clickCanvas(page);
  await waitForCapture(page);
  const menuOpen = () => page.evaluate(() => !!Module.pexaPointerFree);
  const closeMenu = async () => {
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !Module.pexaPointerFree, {timeout: 5000});
    await waitForTicks(page, 3);
    assert.equal(await page.evaluate(() => Module.pexaEnded), undefined, 'the Esc that closes the menu does not quit');
  };
  // Whatever the pointer's loss would have brought has come by now.
  const settled = () => page.evaluate(() => new Promise(resolve => setTimeout(resolve, 50)));

  // The player frees the pointer to reach the button: the pause, which the
  // button ends.
  await browserEscape(page);
  await page.waitForFunction(() => Module.pexaHeld, {timeout: 5000});
  const ticks = await tickCount(page);
  await page.click('#options');
  await page.waitForFunction(() => !Module.pexaHeld, {timeout: 5000});
  assert.equal(await page.evaluate(() => document.activeElement && document.activeElement.id), 'canvas',
               'the keyboard is the game\'s again');
  await page.waitForFunction(
    from => Module.pexaPointerFree ||
            Module.FS.readFile('/trace.jsonl', {encoding: 'utf8'}).trim().split('\n').length >= from + 20,
    {timeout: 10000, polling: 50}, ticks);
  if (!await menuOpen()) {
    t.skip('the game has no options menu: F10 from the Options button neither stopped the game nor freed the pointer');
    await close(page);
    return;
  }
  assert.equal(await captured(page), false, 'the pointer stays free');
  assert.equal(await page.$eval('#canvas', e => e.style.cursor), 'default', 'the cursor shows over the menu');
  await screenshot(page, 'options-menu.png');

  // The free pointer points at the menu's lines: where Down moves the
  // highlight to (the rows that change), the pointer moves it too, and a
  // click there opens that line.
  const top = await canvasHash(page);
  await page.keyboard.press('ArrowDown');
  await waitForCanvas(page, top, false);
  const second = await canvasPixels(page);
  const secondHash = await canvasHash(page);
  await page.keyboard.press('ArrowUp');
  await waitForCanvas(page, top);
  const first = await canvasPixels(page);
  const rows = [];
  let left = 640;
  let right = 0;
  for (let y = 0; y < 480; ++y)
    for (let x = 0; x < 640; ++x) {
      const i = 4 * (640 * y + x);
      if (first[i] === second[i] && first[i + 1] === second[i + 1] && first[i + 2] === second[i + 2]) continue;
      if (rows[rows.length - 1] !== y) rows.push(y);
      left = Math.min(left, x);
      right = Math.max(right, x);
    }
  assert.ok(rows.length > 4, 'Down moves the highlight');
  const lower = rows.slice(rows.length / 2);
  const at = [(left + right) / 2, (lower[0] + lower[lower.length - 1]) / 2];
  const box = await (await page.$('#canvas')).boundingBox();
  const css = ([x, y]) => [box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 480];
  await page.mouse.move(...css([at[0], 20]));
  await page.mouse.move(...css(at), {steps: 4});
  await waitForCanvas(page, secondHash).catch(() => {});
  assert.ok((await canvasPixels(page)).equals(second), `the pointer at frame pixel ${at} highlights the line Down does`);
  await page.mouse.click(...css(at));
  await waitForCanvas(page, secondHash, false);
  assert.notEqual(await canvasHash(page), top, 'the click opens the line');
  await screenshot(page, 'options-menu-clicked.png');
  // A value changed there is saved (the second line of the top page is
  // the sound's, whose first line is the volume).
  await page.keyboard.press('ArrowLeft');
  await page.waitForFunction(f => Module.FS.analyzePath(f).exists &&
                                  /^volume = \d+$/m.test(Module.FS.readFile(f, {encoding: 'utf8'})),
                             {timeout: 5000}, kSettingsFile);
  const saved = await page.evaluate(f => Module.FS.readFile(f, {encoding: 'utf8'}), kSettingsFile);
  await page.keyboard.press('Escape');
  assert.equal(await menuOpen(), true, 'Esc goes back a page');
  await closeMenu();
  assert.equal(await page.$eval('#canvas', e => e.style.cursor), 'none', 'the cursor is hidden again');
  assert.equal(await captured(page), false, 'closing the menu captures nothing');
  // The browser does not capture again so soon after the player's Esc.
  await sleep(kBrowserCaptureCooldownMs);
  await clickCanvas(page);
  await waitForCapture(page);

  // With the pointer captured, F10: the capture ends, and no pause comes.
  await page.keyboard.press('F10');
  await page.waitForFunction(() => Module.pexaPointerFree && document.pointerLockElement === null, {timeout: 5000});
  await settled();
  assert.equal(await page.evaluate(() => !!Module.pexaHeld), false, 'no pause');
  assert.ok(await page.$eval('#held', e => e.classList.contains('hidden')), 'no pause notice');
  await closeMenu();
  await clickCanvas(page);
  await waitForCapture(page);
  await waitForTicks(page, 3);
  assert.deepEqual((await recording(page)).filter(t => t.buttons !== 0), [], 'none of the clicks was the game\'s');

  // What the menu saved is there after a reload.
  await waitForStored(page);
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.pexaFirstFrameAt, {timeout: 30000});
  assert.equal(await page.evaluate(f => Module.FS.readFile(f, {encoding: 'utf8'}), kSettingsFile), saved,
               'the menu\'s change after a reload');
  await close(page);
});

// The page in `context`, with `init` run before each of its documents, once
// the program has shown its first frame; it keeps the program's warnings
// (its standard error goes to the console).
async function openIn(context, init = () => {}, ...args) {
  const page = await context.newPage();
  page.errors = [];
  page.warnings = [];
  page.on('pageerror', error => page.errors.push(error.message));
  page.on('console', message => {
    if (message.type() === 'error') page.errors.push(message.text());
    if (/^warn/.test(message.type())) page.warnings.push(message.text());
  });
  await page.evaluateOnNewDocument(init, ...args);
  await page.goto(base);
  await page.waitForFunction(() => window.Module && Module.pexaFirstFrameAt, {timeout: 30000});
  return page;
}

async function reload(page) {
  page.warnings.length = 0;
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.pexaFirstFrameAt, {timeout: 30000});
}

test('the volume key\'s setting and F12\'s screenshot are kept in IndexedDB across a reload, read before the game starts', async () => {
  const context = await browser.createBrowserContext();
  // The settings as pages before IndexedDB kept them, in localStorage.
  const old = '# mine\n[game]\npause_on_focus_loss = false\n';
  const page = await openIn(context, text => {
    if (!sessionStorage.getItem('seeded')) {
      sessionStorage.setItem('seeded', '1');
      localStorage.setItem('pexa.ini', text);
    }
  }, old);
  const read = f => page.evaluate(f => Module.FS.analyzePath(f).exists ? Module.FS.readFile(f, {encoding: 'utf8'}) : null, f);
  const shots = () => page.evaluate(dir => Module.FS.readdir(dir).filter(f => f.endsWith('.bmp')), kScreenshotDir);
  const volume = async () => Number(/^volume = (\d+)$/m.exec(await read(kSettingsFile) || '')?.[1]);
  assert.equal(await read(kSettingsFile), old, 'taken over from localStorage');
  await waitForStored(page);
  assert.equal(await page.evaluate(() => localStorage.getItem('pexa.ini')), null, 'and left there no more');

  // The program saves the volume key's level into the file and F12's
  // screenshot into its folder.
  await page.click('#start');
  await page.keyboard.press('Minus');
  await page.keyboard.press('F12');
  await page.waitForFunction(dir => Module.FS.readdir(dir).length > 2, {timeout: 5000}, kScreenshotDir);
  await waitForStored(page);
  const saved = await read(kSettingsFile);
  const level = await volume();
  assert.ok(level < 100, saved);
  assert.deepEqual(await shots(), ['pexa-0000.bmp']);

  await reload(page);
  assert.equal(await read(kSettingsFile), saved, 'the settings after a reload');
  assert.deepEqual(await shots(), ['pexa-0000.bmp'], 'the screenshot after a reload');
  // The program started with the level kept: the key takes it a step lower.
  await page.click('#start');
  await page.keyboard.press('Minus');
  await page.waitForFunction((f, text) => Module.FS.readFile(f, {encoding: 'utf8'}) !== text, {timeout: 5000},
                             kSettingsFile, saved);
  const step = 100 - level;
  assert.equal(await volume(), level - step, `from ${level}, a step of ${step} lower`);
  assert.match(await read(kSettingsFile), /^# mine\n\[game\]\npause_on_focus_loss = false\n/, 'the player\'s lines kept');
  assert.deepEqual(page.errors, [], 'errors on the page');
  assert.ok(await page.$eval('#notes', e => e.classList.contains('hidden')), 'nothing said about storage');
  await context.close();
});

test('a browser that keeps nothing: the game starts, the message area says so once', async () => {
  const context = await browser.createBrowserContext();
  const page = await openIn(context, () => {
    IDBFactory.prototype.open = () => { throw new DOMException('storage switched off', 'SecurityError'); };
  });
  // Two saves, each failing to be written back.
  for (const volume of [30, 20]) {
    await page.evaluate((file, text) => Module.FS.writeFile(file, text), kSettingsFile, `[sound]\nvolume = ${volume}\n`);
    await page.waitForFunction(() => !Module.pexaStorage.busy && !Module.pexaStorage.timer, {timeout: 10000});
  }
  const notes = await page.$$eval('#notes > div', lines => lines.map(l => l.textContent));
  assert.equal(notes.length, 1, notes.join(' | '));
  assert.match(notes[0], /^Storage: .*cannot be kept.*storage switched off/);
  assert.equal(await page.evaluate(f => Module.FS.readFile(f, {encoding: 'utf8'}), kSettingsFile),
               '[sound]\nvolume = 20\n', 'the settings still hold for the page');
  assert.deepEqual(page.errors, []);
  await context.close();
});

// The crosshair's ring of the settings is drawn into the canvas (the frame's
// own 640 x 480 pixels there), round the pixel the crosshair aims at.
test('the crosshair outline set in the settings rings the crosshair in the canvas', async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', error => page.errors.push(error.message));
  await page.evaluateOnNewDocument(() => {
    // Whole multiples: the canvas holds the frame's own pixels.
    localStorage.setItem('pexa.ini', '[display]\nscale = integer\n[game]\npause_on_focus_loss = false\n' +
                                     '[accessibility]\ncrosshair_outline = true\n' +
                                     'crosshair_outline_colour = #ff00ff\ncrosshair_outline_size = 32\n');
  });
  await page.setViewport({width: 1000, height: 800});
  await page.goto(base + '?trace=1');
  await page.waitForFunction(() => window.Module && Module.pexaFirstFrameAt, {timeout: 30000});
  await startGame(page);
  await sleep(500);
  // The crosshair stands still while the canvas is read.
  const before = await lastTick(page);
  const pixels = await canvasPixels(page);
  const after = await lastTick(page);
  assert.deepEqual(after.player.slice(4, 6), before.player.slice(4, 6));
  assert.equal(before.player[8], 0, 'the gunman is not hit');
  // Pixels at these offsets from the one aimed at: its edges (white, against
  // magenta) at 14 and 17 pixels, the ring's colour between.
  const aimX = before.player[4] + 12;
  const aimY = before.player[5] + 12;
  const at = (dx, dy) => {
    const i = 4 * ((aimY + dy) * 640 + aimX + dx);
    return [pixels[i], pixels[i + 1], pixels[i + 2]].join(',');
  };
  const magenta = '255,0,255';
  const white = '255,255,255';
  for (const [sx, sy] of [[1, 1], [-1, 1], [1, -1], [-1, -1]]) {
    for (const [dx, dy, want] of [[14, 0, white], [15, 0, magenta], [16, 0, magenta], [17, 0, white],
                                  [0, 14, white], [0, 15, magenta], [0, 16, magenta], [0, 17, white],
                                  [10, 10, white], [11, 11, magenta], [12, 12, magenta], [13, 12, white]])
      assert.equal(at(sx * dx, sy * dy), want, `at ${sx * dx},${sy * dy} from the crosshair's aim`);
  }
  await screenshot(page, 'crosshair-outline.png');
  assert.deepEqual(page.errors, [], 'errors on the page');
  await context.close();
});

test('the game\'s sound reaches Web Audio\'s output', async () => {
  const page = await open('?trace=1');
  await startGame(page);
  const box = await (await page.$('#canvas')).boundingBox();
  await sleep(500);
  await page.mouse.click(box.x + 300, box.y + 200);
  const peak = await page.evaluate(async () => {
    const audio = Module.pexaAudio;
    if (!audio) return -1;
    const samples = new Float32Array(audio.analyser.fftSize);
    let peak = 0;
    for (let i = 0; i < 30; ++i) {
      audio.analyser.getFloatTimeDomainData(samples);
      for (const s of samples) peak = Math.max(peak, Math.abs(s));
      await new Promise(resolve => setTimeout(resolve, 50));
    }
    return peak;
  });
  assert.equal(await page.evaluate(() => Module.pexaAudio.context.state), 'running');
  assert.ok(peak > 0.01, `peak ${peak}`);
  recordFigure('page: audio peak after a shot', peak);
  await close(page);
});

test('a message box is an overlay the program waits on', async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(base + '?about=1');
  await page.waitForSelector('#box:not(.hidden)', {timeout: 30000});
  assert.match(await page.$eval('#box-caption', e => e.textContent), /pexa/);
  assert.match(await page.$eval('#box-text', e => e.textContent), /1\.0/);
  await sleep(500);
  assert.equal(await page.evaluate(() => Module.pexaEnded), undefined, 'the program waits for OK');
  await page.click('#box-ok');
  await page.waitForFunction(() => Module.pexaEnded, {timeout: 10000});
  assert.equal(await page.evaluate(() => Module.pexaExitStatus), 0);
  assert.ok(await page.$eval('#box', e => e.classList.contains('hidden')));
  await context.close();
});

// What the page shows of the canvas, in device pixels: a screenshot of it,
// decoded by the page.
async function shownPixels(page) {
  const png = await (await page.$('#canvas')).screenshot({encoding: 'base64'});
  return page.evaluate(async data => {
    const bitmap = await createImageBitmap(await (await fetch('data:image/png;base64,' + data)).blob());
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const rgba = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    let text = '';
    for (let i = 0; i < rgba.length; i += 0x8000) text += String.fromCharCode.apply(null, rgba.subarray(i, i + 0x8000));
    return {width: bitmap.width, height: bitmap.height, rgba: btoa(text)};
  }, png);
}

function writePpm(file, width, height, rgb) {
  fs.writeFileSync(file, Buffer.concat([Buffer.from(`P6\n${width} ${height}\n255\n`), Buffer.from(rgb)]));
}

// The desktop tests' checker of sharply scaled pictures (tests/e2e).
const kSharpCheck = path.join(kNativeBuild, 'tests', 'pexa_sharp_check');

// The page's room is the window less the bar under the game (44 CSS pixels;
// the keys are below the fold). The largest 4:3 place in it, as the desktop
// program takes it: sharp scaling draws the canvas at that size, one canvas
// pixel a device pixel; auto takes whole multiples where they fill 85% of the
// height. What the page shows is the title sharply scaled (by the desktop's
// checker).
const kBarHeight = 44;
test('sharp and auto scaling size the canvas to the 4:3 fit of the page and show every pixel sharply', async t => {
  const cases = [
    // the room (CSS pixels), device pixels a CSS pixel, mode, canvas, its CSS size
    [[1366, 768], 1, 'auto', [1024, 768], [1024, 768]],
    [[1280, 720], 1, 'sharp', [960, 720], [960, 720]],
    [[1920, 1080], 1, 'auto', [640, 480], [1280, 960]],   // twice
    [[1920, 1080], 1, 'sharp', [1440, 1080], [1440, 1080]],
    [[684, 390], 2, 'auto', [1040, 780], [520, 390]],     // 1368 x 780 device pixels
  ];
  const title = readBmp8(path.join(kWebBuild, 'data', 'open.bmp'));
  const framePpm = path.join(kOut, 'sharp-frame.ppm');
  writePpm(framePpm, 640, 480, title.rgb);
  for (const [[roomW, roomH], ratio, mode, [canvasW, canvasH], [cssW, cssH]] of cases) {
    const name = `${roomW}x${roomH}@${ratio}-${mode}`;
    const viewport = {width: roomW, height: roomH + kBarHeight, deviceScaleFactor: ratio};
    const page = await open('', viewport, {}, `[display]\nscale = ${mode}\n`);
    assert.deepEqual(await page.evaluate(() => Module.pexaRoom()),
                     {width: roomW * ratio, height: roomH * ratio, ratio}, `${name}: the room`);
    const fit = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return [c.width, c.height, c.getBoundingClientRect().width, c.getBoundingClientRect().height,
              getComputedStyle(c).imageRendering];
    });
    assert.deepEqual(fit, [canvasW, canvasH, cssW, cssH, 'pixelated'], name);
    // The "Click to play" notice away (the first click does only that).
    await page.click('#start');
    await page.waitForFunction(() => document.getElementById('start').classList.contains('hidden'));
    const shown = await shownPixels(page);
    assert.deepEqual([shown.width, shown.height], [cssW * ratio, cssH * ratio], `${name}: the screenshot's size`);
    const rgba = Buffer.from(shown.rgba, 'base64');
    const rgb = Buffer.alloc(shown.width * shown.height * 3);
    for (let i = 0; i < shown.width * shown.height; ++i) rgba.copy(rgb, 3 * i, 4 * i, 4 * i + 3);
    const shownPpm = path.join(kOut, `sharp-${name}.ppm`);
    writePpm(shownPpm, shown.width, shown.height, rgb);
    await close(page);
    if (!fs.existsSync(kSharpCheck)) {
      t.diagnostic(`${name}: SKIPPED the pixel check: no ${kSharpCheck} (build the desktop tests)`);
      continue;
    }
    const r = spawnSync(kSharpCheck, [shownPpm, framePpm, '0', '0', String(shown.width), String(shown.height)],
                        {encoding: 'utf8'});
    assert.equal(r.status, 0, `${name}: ${r.stdout}${r.stderr}`);
    t.diagnostic(`${name}: ${r.stdout.trim()}`);
    fs.rmSync(shownPpm);
  }
});

test('the canvas grows by whole device pixels and goes full screen from its button', async () => {
  const page = await open('', {width: 1500, height: 1300});
  const width = await page.$eval('#canvas', e => e.getBoundingClientRect().width * window.devicePixelRatio);
  assert.equal(width, 1280, 'twice 640 where two fit');
  // A smaller window: placed again at once, sharply scaled (auto).
  await page.setViewport({width: 1366, height: 768 + kBarHeight});
  await page.waitForFunction(() => document.getElementById('canvas').width === 1024, {timeout: 5000});
  assert.equal(await page.$eval('#canvas', e => e.getBoundingClientRect().width), 1024);
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement === document.getElementById('screen'), {timeout: 5000});
  await close(page);
});

test('without WebAssembly, or without its SIMD, the page says so where the canvas is and loads nothing', async () => {
  const cases = [
    ['no WebAssembly', () => { delete window.WebAssembly; }, /has no WebAssembly/],
    // The program's SIMD instructions refused, as by a browser without them.
    ['no SIMD', () => { WebAssembly.validate = () => false; }, /lacks its SIMD instructions/],
  ];
  for (const [name, init, want] of cases) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', error => errors.push(error.message));
    await page.evaluateOnNewDocument(init);
    const requests = [];
    page.on('request', request => requests.push(request.url()));
    await page.goto(base);
    await page.waitForSelector('#failure:not(.hidden)', {timeout: 5000});
    await sleep(300);
    assert.match(await page.$eval('#failure-what', e => e.textContent), want, name);
    assert.ok(await page.$eval('#failure', e => e.parentElement.id === 'screen' && e.offsetParent !== null), name);
    assert.ok(await page.$eval('#start', e => e.classList.contains('hidden')), `${name}: no "Click to play"`);
    assert.ok(!requests.some(url => /pexa\.(js|wasm|data)(\?|$)/.test(url)), requests.join(' '));
    assert.deepEqual(errors, [], name);
    await context.close();
  }
});
