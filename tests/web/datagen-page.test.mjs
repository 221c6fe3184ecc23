// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// pexa.data made in the page, in headless Chromium (Debian's chromium,
// driven by puppeteer-core) from 127.0.0.1: on a 4 Mbit/s line the page
// gives its download up and makes it in its workers, unthrottled it
// downloads it, and either way the program's files are the build's, byte for byte;
// when the module's files do not come or are damaged, or a file is made
// wrong, pexa.data is downloaded after all and the game starts; and after a
// visit that made the files, the page makes them again offline from what the
// service worker keeps.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { kSite, kWebBuild, launchChromium, tempDir } from './lib.mjs';
import { serve } from './server.mjs';

let browser;
let server;
let base;
const userDataDir = tempDir('chromium-datagen');
const sha256 = bytes => crypto.createHash('sha256').update(bytes).digest('hex');
const dataDir = path.join(kWebBuild, 'data');
const names = fs.readFileSync(path.join(dataDir, 'MANIFEST'), 'utf8').trim().split('\n');
const wanted = Object.fromEntries(names.map(name => [name, sha256(fs.readFileSync(path.join(dataDir, name)))]));

before(async () => {
  browser = await launchChromium(userDataDir);
  server = await serve(kSite);
  base = `http://127.0.0.1:${server.address().port}/`;
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  fs.rmSync(userDataDir, {recursive: true, force: true});
});

// A page of its own browser context that keeps its uncaught errors, the
// program files it asked for and its warnings.
async function newPage() {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.errors = [];
  page.warnings = [];
  page.asked = [];
  page.finished = [];
  page.on('pageerror', error => page.errors.push(error.message));
  page.on('requestfinished', request => page.finished.push(new URL(request.url()).pathname.slice(1)));
  page.on('console', message => { if (/^warn/.test(message.type())) page.warnings.push(message.text()); });
  page.on('request', request => page.asked.push(new URL(request.url()).pathname.slice(1)));
  await page.setViewport({width: 1000, height: 800});
  return page;
}

const slowLine = async page => (await page.createCDPSession()).send('Network.emulateNetworkConditions',
  {offline: false, latency: 80, downloadThroughput: 4e6 / 8, uploadThroughput: 4e6 / 8});
const firstFrame = page => page.waitForFunction(() => window.Module && Module.pexaFirstFrameAt,
                                                {timeout: 60000, polling: 100});

// The SHA-256 of each of the program's data files, read from its own file system.
const programFiles = (page, list) => page.evaluate(async list => {
  const out = {};
  for (const name of list) {
    const digest = await crypto.subtle.digest('SHA-256', Module.FS.readFile('/data/' + name));
    out[name] = Array.from(new Uint8Array(digest), b => b.toString(16).padStart(2, '0')).join('');
  }
  return out;
}, list);

test('on a slow line the page makes pexa.data, on a fast one it downloads it; the program gets the build\'s files', async () => {
  for (const [line, way] of [['slow', 'generate'], ['fast', 'download']]) {
    const page = await newPage();
    if (line === 'slow') await slowLine(page);
    await page.goto(base);
    await firstFrame(page);
    const state = await page.evaluate(() => pexaDatagen.state);
    assert.equal(state.way, way, `${line} line: ${JSON.stringify(state)}`);
    // Asked for either way, and given up on the slow line.
    assert.ok(page.asked.includes('pexa.data'), `${line} line: pexa.data asked for`);
    assert.equal(page.finished.includes('pexa.data'), way === 'download', `${line} line: pexa.data downloaded`);
    // The module comes either way (while the line's rate is found; the
    // service worker keeps it for visits offline).
    assert.ok(page.asked.includes('pexa-datagen.wasm'), `${line} line: the module asked for`);
    assert.deepEqual(await programFiles(page, names), wanted, line);
    const steps = await page.evaluate(() => pexaLoader.shown);
    assert.equal(steps[steps.length - 1], 100, `the bar reaches 100 %: ${steps}`);
    assert.deepEqual(page.errors, [], line);
    assert.deepEqual(page.warnings.filter(w => /pexa/.test(w)), [], line);
    await page.browserContext().close();
  }
});

test('when making pexa.data fails, the page downloads it and the game starts', async () => {
  const flip = bytes => {
    const copy = Buffer.from(bytes);
    copy[copy.length >> 1] ^= 0x55;
    return copy;
  };
  const cases = [
    ['the module missing', 'pexa-datagen.wasm', () => ({status: 404, body: 'not found'}), /pexa-datagen\.wasm could not be downloaded/],
    ['the rest damaged', 'pexa-rest.data', bytes => ({status: 200, body: flip(bytes)}), /pexa-rest\.data is damaged/],
    // A byte of the title put "right" to another value than the build's.
    ['a file made wrong', 'site.js', bytes => ({status: 200, body: String(bytes).replace(/"fixes": ?\{/, () => {
      const at = 2000;
      const was = fs.readFileSync(path.join(dataDir, 'open.bmp'))[at];
      return `"fixes": {"open.bmp": [${at}, ${was ^ 0xff}],`;
    })}), /the files made are not those of pexa\.data/],
  ];
  for (const [what, file, answer, warning] of cases) {
    const page = await newPage();
    await page.setRequestInterception(true);
    page.on('request', request => {
      if (new URL(request.url()).pathname !== '/' + file) {
        request.continue();
        return;
      }
      const {status, body} = answer(fs.readFileSync(path.join(kSite, file)));
      request.respond({status, contentType: 'application/octet-stream', body});
    });
    await page.goto(base + '?data=generate');
    await firstFrame(page);
    assert.equal(await page.evaluate(() => pexaDatagen.state.way), 'download after a failure', what);
    assert.ok(page.asked.includes('pexa.data'), what);
    assert.ok(page.warnings.some(w => warning.test(w)), `${what}: ${page.warnings}`);
    assert.deepEqual(await programFiles(page, names), wanted, what);
    assert.equal(await page.$eval('#failure', () => true).catch(() => false), false, `${what}: no failure shown`);
    assert.deepEqual(page.errors, [], what);
    await page.browserContext().close();
  }
});

test('after a visit that made pexa.data, the page makes it again offline from the service worker\'s cache', async () => {
  const dir = tempDir('datagen-site');
  fs.cpSync(kSite, dir, {recursive: true});
  const own = await serve(dir);
  const url = `http://127.0.0.1:${own.address().port}/?data=generate`;
  const page = await newPage();
  await page.goto(url);
  await firstFrame(page);
  await page.waitForFunction(() => navigator.serviceWorker.controller, {timeout: 20000});
  // The service worker's cache filled (it is filled before it takes over).
  own.closeAllConnections();
  own.close();
  await (await page.createCDPSession()).send('Network.emulateNetworkConditions',
    {offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
  await page.reload();
  await firstFrame(page);
  assert.equal(await page.evaluate(() => pexaDatagen.state.way), 'generate');
  assert.deepEqual(await programFiles(page, ['open.bmp', 'BGM.wav']), {'open.bmp': wanted['open.bmp'],
                                                                       'BGM.wav': wanted['BGM.wav']});
  assert.deepEqual(page.errors, []);
  await page.browserContext().close();
  fs.rmSync(dir, {recursive: true, force: true});
});
