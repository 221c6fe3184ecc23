// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The page on other devices, in headless Chromium: a touch screen (the
// DevTools protocol's touch emulation and its touch events, several fingers
// at once) walking with the stick while firing, aiming by a drag scaled as
// the mouse's sensitivity scales it, choosing a weapon, the game so played
// replaying in the desktop program to the page's trace, a tap ending a hold,
// the menu button opening and closing the options menu; a game controller
// of the Gamepad API's standard mapping (a page-side stand-in for
// navigator.getGamepads) plugged in while the page runs, walking, aiming,
// firing, changing weapons, a press ending a hold, letting go when
// unplugged; and the page at 1920 x 1080, 1366 x 768 and on a phone upright
// and lying: the playfield as large as the scale mode makes it, nothing over
// it. The screenshots are left in build-web/test-out/.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { firstDifference, kNativeBuild, kNativeProgram, kOut, kSite, launchChromium, lines, runNative,
         tempDir } from './lib.mjs';
import { serve } from './server.mjs';

let server;
let browser;
let base;
const userDataDir = tempDir('chromium-devices');

before(async () => {
  server = await serve(kSite, 0);
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await launchChromium(userDataDir);
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  fs.rmSync(userDataDir, {recursive: true, force: true});
});

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));
const kPhone = {width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true};
const kPhoneLying = {width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true};
// Headless, the window never has the focus a player's window has.
const kSettings = '[game]\npause_on_focus_loss = false\n';

// A page in its own browser context, with `settings` and `init` run before
// its documents, once the program has shown its first frame.
async function open(query, viewport, settings = kSettings, init = () => {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', error => page.errors.push(error.message));
  page.on('console', message => { if (message.type() === 'error') page.errors.push(message.text()); });
  // (Not into the blank page a viewport of touch reloads first.)
  await page.evaluateOnNewDocument(text => {
    if (location.protocol === 'http:') localStorage.setItem('pexa.ini', text);
  }, settings);
  await page.evaluateOnNewDocument(init);
  await page.setViewport(viewport);
  await page.goto(base + query);
  await page.waitForFunction(() => window.Module && Module.pexaFirstFrameAt, {timeout: 30000});
  return page;
}

async function close(page) {
  assert.deepEqual(page.errors, [], 'errors on the page');
  await page.browserContext().close();
}

const readTrace = page => page.evaluate(() => Module.FS.readFile('/trace.jsonl', {encoding: 'utf8'}));
const lastTick = async page => {
  const all = lines(await readTrace(page));
  return JSON.parse(all[all.length - 1]);
};
const waitForTick = (page, predicate, timeout = 10000) => page.waitForFunction(
  source => {
    const all = Module.FS.readFile('/trace.jsonl', {encoding: 'utf8'}).trim().split('\n');
    return all[0] && new Function('t', 'return ' + source)(JSON.parse(all[all.length - 1]));
  }, {timeout, polling: 50}, predicate);
const waitForTicks = async (page, n) => {
  const from = lines(await readTrace(page)).length;
  await page.waitForFunction(
    want => Module.FS.readFile('/trace.jsonl', {encoding: 'utf8'}).trim().split('\n').length >= want,
    {timeout: 10000, polling: 50}, from + n);
};
// The recording so far: each tick's mouse movement, buttons and keys (hex).
async function recording(page) {
  const text = await page.evaluate(() => Module.FS.readFile('/recording.demo', {encoding: 'utf8'}));
  return lines(text).filter(l => !/^(pexa-demo|seed|#)/.test(l)).map(l => {
    const [dx, dy, buttons, ...keys] = l.split(' ');
    return {dx: Number(dx), dy: Number(dy), buttons: Number(buttons), keys};
  });
}

// The middle of an element, in CSS pixels of the viewport.
async function middle(page, selector) {
  const r = await page.$eval(selector, e => { const b = e.getBoundingClientRect(); return [b.x, b.y, b.width, b.height]; });
  return {x: r[0] + r[2] / 2, y: r[1] + r[3] / 2, width: r[2], height: r[3]};
}

// Fingers through the DevTools protocol: the points down now (each
// {x, y, id}); an empty list lifts them all.
async function touches(cdp, type, points) {
  await cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points.map(p => ({...p, radiusX: 4, radiusY: 4}))});
}
async function tap(cdp, at) {
  await touches(cdp, 'touchStart', [{x: at.x, y: at.y, id: 9}]);
  await sleep(120);
  await touches(cdp, 'touchEnd', []);
}

test('touch: the stick walks while a second finger fires, a drag aims, and the game replays natively', async t => {
  // A drag moves the crosshair as the mouse does, sensitivity included.
  const sensitivity = 2;
  const page = await open('?trace=1', kPhone, kSettings + `[mouse]\nsensitivity = ${sensitivity}\n`);
  const cdp = await page.createCDPSession();
  assert.equal(await page.$('#touch'), null, 'no touch controls before the page is touched');
  // The first touch takes the "Click to play" notice away and brings the
  // controls; Start is Enter.
  await tap(cdp, await middle(page, '#canvas'));
  await page.waitForSelector('#touch');
  await sleep(200);
  await tap(cdp, await middle(page, '[aria-label^="start"]'));
  await waitForTick(page, 't.title === 0');
  await waitForTicks(page, 3);

  // One finger tilts the stick to the left; a second one holds fire.
  const stick = await middle(page, '.pexa-stick');
  const fire = await middle(page, '[aria-label="fire"]');
  const from = await lastTick(page);
  await touches(cdp, 'touchStart', [{x: stick.x, y: stick.y, id: 0}]);
  await touches(cdp, 'touchMove', [{x: stick.x - stick.width * 0.45, y: stick.y + 2, id: 0}]);
  await touches(cdp, 'touchStart', [{x: stick.x - stick.width * 0.45, y: stick.y + 2, id: 0},
                                    {x: fire.x, y: fire.y, id: 1}]);
  await waitForTick(page, `t.player[0] < ${from.player[0] - 8}`);
  await waitForTicks(page, 6);
  await touches(cdp, 'touchEnd', []);
  await waitForTicks(page, 3);
  const played = lines(await readTrace(page)).map(l => JSON.parse(l)).filter(l => l.tick > from.tick);
  // The revolver's magazine (player[11]) loses a bullet a shot.
  assert.ok(played.some(t => t.player[11] < from.player[11]), 'a shot while walking');
  const both = (await recording(page)).filter(r => r.keys.includes('cb') && (r.buttons & 1));
  assert.ok(both.length > 2, 'ticks with the left arrow and the fire button at once');
  assert.ok(!(await recording(page)).some(r => r.keys.includes('c8') || r.keys.includes('d0')),
            'the stick held at the left is neither up nor down');

  // A drag over the playfield: the crosshair moves by the drag, in frame
  // pixels (640 of the canvas's CSS width), times the sensitivity.
  const canvas = await middle(page, '#canvas');
  const before = (await recording(page)).length;
  const aimFrom = (await lastTick(page)).player.slice(4, 6);
  const drag = [60, -30];
  await touches(cdp, 'touchStart', [{x: canvas.x, y: canvas.y, id: 2}]);
  for (let i = 1; i <= 10; ++i) {
    await touches(cdp, 'touchMove', [{x: canvas.x + drag[0] * i / 10, y: canvas.y + drag[1] * i / 10, id: 2}]);
    await sleep(30);
  }
  await touches(cdp, 'touchEnd', []);
  await waitForTicks(page, 3);
  const moved = (await recording(page)).slice(before);
  const sum = moved.reduce((s, r) => [s[0] + r.dx, s[1] + r.dy], [0, 0]);
  const want = drag.map(d => Math.trunc(Math.trunc(d * 640 / canvas.width) * sensitivity));
  assert.ok(Math.abs(sum[0] - want[0]) <= sensitivity && Math.abs(sum[1] - want[1]) <= sensitivity,
            `the game read ${sum} for a drag of ${drag} CSS pixels (want about ${want})`);
  assert.ok(moved.every(r => r.buttons === 0), 'a drag is no shot');
  const aimTo = (await lastTick(page)).player.slice(4, 6);
  assert.ok(aimTo[0] > aimFrom[0] && aimTo[1] < aimFrom[1], `the crosshair went right and up: ${aimFrom} -> ${aimTo}`);

  // The third weapon's button, then load.
  await tap(cdp, await middle(page, '[aria-label="weapon 3"]'));
  await waitForTick(page, 't.player[3] === 2');
  await tap(cdp, await middle(page, '[aria-label="load"]'));
  await waitForTicks(page, 3);
  assert.ok((await recording(page)).some(r => r.buttons & 2), 'load is the right button');

  // What was recorded replays in the desktop program to the page's trace.
  const recorded = await page.evaluate(() => Module.FS.readFile('/recording.demo', {encoding: 'utf8'}));
  const pageTrace = lines(await readTrace(page));

  // A tap ends a hold (on the pause notice, which lies over the controls
  // then): the weapon button under it does nothing.
  await holdAndComeBack(page, async () => {
    await tap(cdp, await middle(page, '[aria-label="weapon 1"]'));
  });

  // Menu is F10: the options menu frees the pointer, and Menu again closes
  // it.
  await tap(cdp, await middle(page, '[aria-label^="the options"]'));
  await page.waitForFunction(() => Module.pexaPointerFree === true, {timeout: 5000});
  await tap(cdp, await middle(page, '[aria-label^="the options"]'));
  await page.waitForFunction(() => Module.pexaPointerFree === false, {timeout: 5000});
  await cdp.detach();
  await close(page);
  const ticks = lines(recorded).filter(l => !/^(pexa-demo|seed|#)/.test(l)).length;
  assert.ok(ticks > 20 && pageTrace.length >= ticks, `${ticks} ticks recorded, ${pageTrace.length} traced`);
  if (!fs.existsSync(kNativeProgram)) {
    t.diagnostic(`SKIPPED the desktop replay: no program at ${kNativeProgram}`);
    return;
  }
  const dir = tempDir('touch-replay');
  const demo = path.join(dir, 'touch.demo');
  fs.writeFileSync(demo, recorded);
  const nativeTrace = path.join(dir, 'native.jsonl');
  const r = runNative(['--headless', '--demo', demo, '--trace', nativeTrace, '--data', path.join(kNativeBuild, 'data')]);
  assert.equal(r.status, 0, r.stderr);
  assert.equal(firstDifference(pageTrace.slice(0, ticks).join('\n') + '\n', fs.readFileSync(nativeTrace, 'utf8')), '',
               'the desktop program\'s trace of the touch game');
  fs.rmSync(dir, {recursive: true});
});

// As a browser does when the tab goes to the background or comes back.
const setHidden = (page, hidden) => page.evaluate(value => {
  Object.defineProperty(document, 'hidden', {configurable: true, get: () => value});
  Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => value ? 'hidden' : 'visible'});
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);
const tickCount = async page => lines(await readTrace(page)).length;

// Held by hiding the page and shown again: the game waits until `comeBack`
// (a press of a control); that press ends the hold and does nothing else
// (the weapon stays).
async function holdAndComeBack(page, comeBack) {
  const weapon = (await lastTick(page)).player[3];
  await setHidden(page, true);
  await setHidden(page, false);
  const held = await tickCount(page);
  await sleep(400);
  assert.equal(await tickCount(page), held, 'held');
  assert.ok(await page.$eval('#held', e => !e.classList.contains('hidden')), 'the pause notice is shown');
  await comeBack();
  await waitForTicks(page, 4);
  assert.ok(await page.$eval('#held', e => e.classList.contains('hidden')), 'the pause notice is gone');
  assert.equal((await lastTick(page)).player[3], weapon, 'the press only brought the player back');
}

// A stand-in for the browser's pads: window.testPads, as navigator.getGamepads
// hands them out.
function installTestPads() {
  const pads = [];
  window.testPads = pads;
  window.testPad = index => ({
    index, id: 'test pad', connected: true, mapping: 'standard', timestamp: 0,
    buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0})),
    axes: [0, 0, 0, 0],
  });
  Object.defineProperty(navigator, 'getGamepads', {configurable: true, value: () => {
    const list = [null, null, null, null];
    for (const pad of pads) list[pad.index] = pad;
    return list;
  }});
}
// Sets the pad's button (standard mapping) or axis.
const setButton = (page, button, pressed, value = pressed ? 1 : 0) => page.evaluate(
  (b, p, v) => { window.testPads[0].buttons[b] = {pressed: p, touched: p, value: v}; }, button, pressed, value);
const setAxis = (page, axis, value) => page.evaluate((a, v) => { window.testPads[0].axes[a] = v; }, axis, value);
const kA = 0, kY = 3, kRightShoulder = 5, kRightTrigger = 7, kStart = 9;
const kLeftX = 0, kRightX = 2;

test('a game controller plugged in while the page runs walks, aims, fires, changes weapons and lets go when unplugged', async () => {
  const page = await open('?trace=1', {width: 1000, height: 800}, kSettings, installTestPads);
  await waitForTicks(page, 3);
  await page.evaluate(() => window.testPads.push(window.testPad(0)));
  await page.waitForFunction(() => Module.pexaPadsSeen === 1, {timeout: 5000});
  // Start starts the game (it is Enter).
  await setButton(page, kStart, true);
  await waitForTick(page, 't.title === 0');
  await setButton(page, kStart, false);
  await waitForTicks(page, 3);

  // The left stick walks, the right one aims.
  let from = await lastTick(page);
  await setAxis(page, kLeftX, -1);
  await waitForTick(page, `t.player[0] < ${from.player[0] - 8}`);
  await setAxis(page, kLeftX, 0);
  await waitForTicks(page, 2);
  from = await lastTick(page);
  await setAxis(page, kRightX, 1);
  await waitForTick(page, `t.player[4] > ${from.player[4] + 20}`);
  await setAxis(page, kRightX, 0);

  // The right trigger fires.
  await waitForTicks(page, 2);
  from = await lastTick(page);
  await setButton(page, kRightTrigger, true, 1);
  await waitForTick(page, `t.player[11] < ${from.player[11]}`);
  await setButton(page, kRightTrigger, false);
  await waitForTicks(page, 2);

  // Y is the fourth weapon, the right shoulder the next one (round to the
  // first).
  await setButton(page, kY, true);
  await waitForTick(page, 't.player[3] === 3');
  await setButton(page, kY, false);
  await waitForTicks(page, 2);
  await setButton(page, kRightShoulder, true);
  await waitForTick(page, 't.player[3] === 0');
  await setButton(page, kRightShoulder, false);
  const keys = new Set((await recording(page)).flatMap(r => r.keys));
  for (const want of ['1c', 'cb', '4b', '4f']) assert.ok(keys.has(want), `${want} in the recording (${[...keys]})`);
  assert.ok((await recording(page)).some(r => r.buttons & 1), 'the trigger was the fire button');

  // Unplugged with the stick held: the gunman stops; plugged in again, the
  // pad is the game's again.
  await setAxis(page, kLeftX, 1);
  from = await lastTick(page);
  await waitForTick(page, `t.player[0] > ${from.player[0] + 8}`);
  await page.evaluate(() => window.testPads.splice(0));
  await page.waitForFunction(() => Module.pexaPadsSeen === 0, {timeout: 5000});
  await waitForTicks(page, 2);
  const stopped = (await lastTick(page)).player[0];
  await waitForTicks(page, 4);
  assert.equal((await lastTick(page)).player[0], stopped, 'unplugged, the pad walks no more');
  const last = (await recording(page)).slice(-3);
  assert.ok(last.every(r => !r.keys.includes('cd')), 'nor holds the right arrow');
  await page.evaluate(() => window.testPads.push(window.testPad(0)));
  await page.waitForFunction(() => Module.pexaPadsSeen === 1, {timeout: 5000});
  await setButton(page, kY, true);
  await waitForTick(page, 't.player[3] === 3');
  await setButton(page, kY, false);
  await waitForTicks(page, 2);
  // A press of the pad ends a hold, and only that.
  await holdAndComeBack(page, () => setButton(page, kA, true));
  await setButton(page, kA, false);
  await close(page);
});

// Whether two rectangles [x, y, w, h] overlap.
const overlap = (a, b) => a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];

test('the page at 1920 x 1080, 1366 x 768 and on a phone, upright and lying: the playfield as large as it can be, nothing over it', async () => {
  const cases = [
    // name, viewport, touched, the canvas's place in CSS pixels (auto scaling)
    ['1920x1080', {width: 1920, height: 1080}, false, [320, 38, 1280, 960]],  // twice 640 x 480
    ['1366x768', {width: 1366, height: 768}, false, [200.5, 0, 965, 724]],    // sharp: the height less the bar
    ['phone-upright', kPhone, true, [0, 0, 390, 292.5]],                      // the width; the controls below
    ['phone-lying', kPhoneLying, true, [162, 0, 520, 390]],                   // the height; the controls beside
  ];
  for (const [name, viewport, touched, want] of cases) {
    const page = await open('', viewport);
    if (touched) {
      const cdp = await page.createCDPSession();
      await tap(cdp, await middle(page, '#canvas'));
      await cdp.detach();
      await page.waitForSelector('#touch');
    } else {
      await page.click('#start');
    }
    await page.waitForFunction(() => document.getElementById('start').classList.contains('hidden'));
    await sleep(300);
    const got = await page.$eval('#canvas', e => { const b = e.getBoundingClientRect(); return [b.x, b.y, b.width, b.height]; });
    for (let i = 0; i < 4; ++i) assert.ok(Math.abs(got[i] - want[i]) <= 1, `${name}: the canvas at ${got}, want ${want}`);
    const canvasPixels = await page.$eval('#canvas', e => [e.width, e.height]);
    assert.ok(canvasPixels[0] >= got[2] * (viewport.deviceScaleFactor || 1) - 1 || canvasPixels[0] === 640,
              `${name}: ${canvasPixels} canvas pixels for ${got[2]} CSS pixels`);
    // Nothing of the page lies over the playfield.
    const over = await page.evaluate(() => {
      const c = document.getElementById('canvas').getBoundingClientRect();
      const found = [];
      for (const e of document.querySelectorAll('#touch *, #bar, #bar *, #keys')) {
        const b = e.getBoundingClientRect();
        if (b.width && b.height && getComputedStyle(e).display !== 'none')
          found.push([e.getAttribute('aria-label') || e.id || e.className, [b.x, b.y, b.width, b.height]]);
      }
      return {canvas: [c.x, c.y, c.width, c.height], found};
    });
    for (const [what, rect] of over.found)
      assert.ok(!overlap(over.canvas, rect), `${name}: ${what} at ${rect} over the playfield ${over.canvas}`);
    if (touched) {
      const controls = over.found.filter(([what]) => /walk|fire|load|weapon|start|pause|options|full/.test(what));
      assert.ok(controls.length >= 10, `${name}: the touch controls are shown (${controls.map(c => c[0])})`);
      for (const [what, rect] of controls) {
        assert.ok(rect[0] >= 0 && rect[1] >= 0 && rect[0] + rect[2] <= viewport.width &&
                  rect[1] + rect[3] <= viewport.height, `${name}: ${what} at ${rect} inside the screen`);
      }
    }
    await page.screenshot({path: path.join(kOut, `page-${name}.png`)});
    if (name === 'phone-upright') {
      // Turned: placed again at once, the controls beside the playfield.
      await page.setViewport(kPhoneLying);
      await page.waitForFunction(() => document.getElementById('canvas').getBoundingClientRect().width === 520,
                                 {timeout: 5000});
      const turned = await page.$eval('#canvas', e => { const b = e.getBoundingClientRect(); return [b.x, b.y, b.width, b.height]; });
      assert.deepEqual(turned, [162, 0, 520, 390], 'turned to lying');
      assert.deepEqual(await page.$eval('#canvas', e => [e.width, e.height]), [1040, 780], 'in device pixels');
    }
    await close(page);
  }
});
