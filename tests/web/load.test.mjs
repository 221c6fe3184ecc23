// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// How the page loads, in headless Chromium (Debian's chromium, driven by
// puppeteer-core), served from 127.0.0.1: the bar of the download's
// percentage over the canvas up to 100 %, then the title and "Click to play";
// the compressed copies sent and taken (the encoding the page saw), and the
// uncompressed files from a plain static server (Python's); the web app
// manifest and its icons as Chromium installs them; after one visit the game
// plays with the server gone and the browser offline, and a changed build
// replaces the kept one at the next visit; each file of the program missing,
// cut short or damaged, and a demo that cannot be fetched, told in one
// message where the canvas is, without an uncaught error.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { spawn, spawnSync } from 'node:child_process';
import { after, before, test } from 'node:test';

import { kOut, kRoot, kSite, launchChromium, tempDir } from './lib.mjs';
import { serve } from './server.mjs';

let browser;
const userDataDir = tempDir('chromium-load');
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));
const site = JSON.parse(/self\.pexaSite = (\{[\s\S]*\});/.exec(fs.readFileSync(path.join(kSite, 'site.js'), 'utf8'))[1]);

before(async () => {
  browser = await launchChromium(userDataDir);
});

// Every server a test opens, closed at the end even when the test failed
// half-way (an open server would keep the test file from ever ending).
const servers = [];
async function openServer(...args) {
  const server = await serve(...args);
  servers.push(server);
  return server;
}

after(async () => {
  for (const server of servers) {
    server.closeAllConnections();
    server.close();
  }
  if (browser) await browser.close();
  fs.rmSync(userDataDir, {recursive: true, force: true});
});

// A page of its own browser context that keeps its uncaught errors.
async function newPage(context = null) {
  if (!context) context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', error => page.errors.push(error.message));
  await page.setViewport({width: 1000, height: 800});
  return page;
}

const firstFrame = page => page.waitForFunction(() => window.Module && Module.pexaFirstFrameAt, {timeout: 30000});
const shown = (page, id) => page.$eval('#' + id, e => !e.classList.contains('hidden') && e.offsetParent !== null)
  .catch(() => false);

// The same limits as a line of `megabits` per second.
async function throttle(page, megabits, latency = 0, offline = false) {
  const cdp = await page.createCDPSession();
  const bytes = megabits * 1e6 / 8;
  await cdp.send('Network.emulateNetworkConditions', {offline, latency, downloadThroughput: bytes,
                                                      uploadThroughput: bytes});
  return cdp;
}

test('a bar over the canvas counts the download up to 100 %, then come the title and "Click to play"', async () => {
  const server = await openServer(kSite);
  const page = await newPage();
  // Slow enough for the bar to be seen moving, quick enough for the test.
  await throttle(page, 16);
  const responses = [];
  page.on('response', response => responses.push(response));
  // pexa.data downloaded (at this rate the page would make it itself, which
  // datagen-page.test.mjs tests).
  await page.goto(`http://127.0.0.1:${server.address().port}/?data=download`, {waitUntil: 'domcontentloaded'});
  await page.waitForFunction(() => window.pexaLoader && pexaLoader.shown.length > 2, {timeout: 30000});
  assert.ok(await shown(page, 'loading'), 'the bar is shown while the program downloads');
  assert.ok(!(await shown(page, 'start')), '"Click to play" waits for the program');
  assert.match(await page.$eval('#loading', e => e.textContent), /^Loading \d+ %$/);
  await (await page.$('#screen')).screenshot({path: path.join(kOut, 'loading.png')});
  await firstFrame(page);
  const steps = await page.evaluate(() => pexaLoader.shown);
  assert.equal(steps[0], 0);
  assert.equal(steps[steps.length - 1], 100);
  assert.ok(steps.every((p, i) => i === 0 || p > steps[i - 1]), `only upwards: ${steps}`);
  assert.ok(steps.filter(p => p > 0 && p < 100).length >= 5, `steps between: ${steps}`);
  assert.ok(!(await shown(page, 'loading')), 'the bar is gone with the first frame');
  assert.ok(await shown(page, 'start'), '"Click to play" over the title');
  assert.equal(await page.title(), 'pexa');

  // The compressed copies were sent (the browser takes Brotli from this
  // machine) and the page got the files themselves.
  const byName = name => responses.find(r => new URL(r.url()).pathname === '/' + name);
  for (const name of ['', 'index.html', 'site.js', 'loader.js', 'pexa-page.js', 'pexa.js', 'pexa.wasm', 'pexa.data']) {
    const response = byName(name);
    if (!response && name === 'index.html') continue;  // asked for as "/"
    assert.ok(response, `${name} was requested`);
    const headers = response.headers();
    assert.equal(headers['content-encoding'], 'br', `${name}: ${JSON.stringify(headers)}`);
    assert.equal(headers['vary'], 'Accept-Encoding', name);
    const versioned = /^pexa\.(js|wasm|data)$/.test(name);
    assert.equal(headers['cache-control'], versioned ? 'public, max-age=31536000, immutable' : 'no-cache', name);
  }
  assert.equal(byName('pexa.wasm').headers()['content-type'], 'application/wasm');
  const sizes = await page.evaluate(() => performance.getEntriesByType('resource')
    .filter(e => /\/pexa\.(js|wasm|data)\?v=/.test(e.name))
    .map(e => [new URL(e.name).pathname.slice(1), e.encodedBodySize, e.decodedBodySize]));
  assert.equal(sizes.length, 3, JSON.stringify(sizes));
  for (const [name, encoded, decoded] of sizes) {
    assert.equal(decoded, site.files[name].size, name);
    assert.equal(encoded, fs.statSync(path.join(kSite, name + '.br')).size, name);
  }
  assert.deepEqual(page.errors, []);
  await page.browserContext().close();
  server.close();
});

test('a plain static server (Python\'s, without the compressed copies\' encodings) serves a page that plays', async t => {
  if (spawnSync('python3', ['--version']).status !== 0) {
    t.skip('no python3');
    return;
  }
  const child = spawn('python3', ['-m', 'http.server', '--bind', '127.0.0.1', '--directory', kSite, '0'],
                      {stdio: ['ignore', 'pipe', 'pipe']});
  try {
    const port = await new Promise((resolve, reject) => {
      let text = '';
      child.stdout.on('data', chunk => {
        text += chunk;
        const m = /port (\d+)/.exec(text);
        if (m) resolve(Number(m[1]));
      });
      child.on('exit', status => reject(new Error(`http.server ended with ${status}`)));
    });
    const page = await newPage();
    const encodings = [];
    page.on('response', r => encodings.push(r.headers()['content-encoding'] || 'none'));
    await page.goto(`http://127.0.0.1:${port}/?trace=1`);
    await firstFrame(page);
    assert.deepEqual([...new Set(encodings)], ['none']);
    await startGame(page);
    assert.deepEqual(page.errors, []);
    await page.browserContext().close();
  } finally {
    child.kill();
  }
});

async function startGame(page) {
  const box = await (await page.$('#canvas')).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => {
    const all = Module.FS.readFile('/trace.jsonl', {encoding: 'utf8'}).trim().split('\n');
    return all[0] && JSON.parse(all[all.length - 1]).title === 0;
  }, {timeout: 10000, polling: 50});
  assert.equal(await page.title(), 'pexa', 'the tab\'s title once the game plays');
}

// A PNG's width and height (its IHDR).
const pngSize = bytes => [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];

test('the page is an installable web app with the game\'s icon', async () => {
  const server = await openServer(kSite);
  const base = `http://127.0.0.1:${server.address().port}/`;
  // Not in a context of its own: Chromium installs nothing from those.
  const page = await newPage(browser.defaultBrowserContext());
  await page.goto(base);
  await firstFrame(page);
  await page.waitForFunction(() => navigator.serviceWorker.controller, {timeout: 15000});
  const cdp = await page.createCDPSession();
  assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
  const {url, errors, data} = await cdp.send('Page.getAppManifest');
  assert.equal(url, base + 'manifest.webmanifest');
  assert.deepEqual(errors, []);
  const manifest = JSON.parse(data);
  assert.equal(manifest.name, 'pexa');
  assert.match(manifest.display, /^(standalone|fullscreen)$/);
  assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/);
  const icons = Object.fromEntries(manifest.icons.map(i => [i.sizes, i]));
  for (const size of [192, 512]) {
    const icon = icons[`${size}x${size}`];
    assert.ok(icon, `a ${size} pixel icon`);
    const response = await fetch(new URL(icon.src, base));
    assert.equal(response.headers.get('content-type'), 'image/png');
    assert.deepEqual(pngSize(Buffer.from(await response.arrayBuffer())), [size, size], icon.src);
  }
  // The tab's icon and the home screen's, from the page.
  for (const [selector, size] of [['link[rel=icon][sizes="32x32"]', 32], ['link[rel=apple-touch-icon]', 180]]) {
    const href = await page.$eval(selector, e => e.href);
    assert.deepEqual(pngSize(Buffer.from(await (await fetch(href)).arrayBuffer())), [size, size], selector);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
  server.close();
});

// Serves `dir` on `port` until closed (every connection ended at once, as
// when the machine goes off the network).
async function serveOn(dir, port) {
  const server = await openServer(dir, port);
  return {port: server.address().port, close: () => { server.closeAllConnections(); server.close(); }};
}

const cacheNames = page => page.evaluate(async () => (await caches.keys()).filter(k => k.startsWith('pexa-')).sort());

test('after one visit the game plays offline; a changed build replaces the kept one at the next visit', async () => {
  const dir = tempDir('site');
  fs.cpSync(kSite, dir, {recursive: true, preserveTimestamps: true});
  let server = await serveOn(dir, 0);
  const port = server.port;
  const url = `http://127.0.0.1:${port}/?trace=1`;
  const page = await newPage();
  await page.goto(url);
  await firstFrame(page);
  await page.waitForFunction(() => navigator.serviceWorker.controller, {timeout: 15000});
  assert.deepEqual(await cacheNames(page), ['pexa-' + site.hash]);

  // The server gone, the browser offline: the page reloads and plays.
  server.close();
  const cdp = await throttle(page, 0, 0, true);
  await page.reload();
  await firstFrame(page);
  await startGame(page);

  // A new build: the page's file changed, the folder finished again.
  await cdp.send('Network.emulateNetworkConditions', {offline: false, latency: 0, downloadThroughput: -1,
                                                      uploadThroughput: -1});
  const index = path.join(dir, 'index.html');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('</body>', '<p id="build-2">build 2</p>\n</body>'));
  const r = spawnSync(process.execPath, [path.join(kRoot, 'cmake/web-site.mjs'), '--site', dir,
                                         '--icon', path.join(kRoot, 'resources/pexa.svg'),
                                         '--sw', path.join(kRoot, 'web/sw.js')], {encoding: 'utf8'});
  assert.equal(r.status, 0, r.stderr);
  const hash = /build ([0-9a-f]+)/.exec(r.stdout)[1];
  assert.notEqual(hash, site.hash);
  server = await serveOn(dir, port);
  await page.goto(url);
  await firstFrame(page);
  assert.ok(await page.$('#build-2'), 'the new page at once');
  await page.waitForFunction(async want => {
    const keys = (await caches.keys()).filter(k => k.startsWith('pexa-'));
    return keys.length === 1 && keys[0] === want;
  }, {timeout: 20000, polling: 200}, 'pexa-' + hash);

  // What is kept now is the new build.
  server.close();
  await cdp.send('Network.emulateNetworkConditions', {offline: true, latency: 0, downloadThroughput: -1,
                                                      uploadThroughput: -1});
  await page.reload();
  await firstFrame(page);
  assert.ok(await page.$('#build-2'), 'the new page offline');
  await startGame(page);
  assert.deepEqual(page.errors, []);
  await page.browserContext().close();
  fs.rmSync(dir, {recursive: true, force: true});
});

// The build's files as a server whose /CASE/ folder has one of them missing
// (404), cut to half its size, or with a byte changed in its middle, or
// another file (the host's "not found" page) in its place; sent as they are.
async function faultyServer() {
  const server = http.createServer((request, response) => {
    const m = /^\/([a-z-]+)\/([^?]*)/.exec(request.url);
    const [, fault, name] = m || [];
    const [faulty, how] = (fault || '').split('-');
    let bytes;
    try { bytes = fs.readFileSync(path.join(kSite, name || 'index.html')); } catch (e) { bytes = null; }
    if (bytes && name && name.replace('.', '') === faulty) {
      if (how === 'missing') bytes = null;
      if (how === 'short') bytes = bytes.subarray(0, bytes.length >> 1);
      if (how === 'damaged') {
        bytes = Buffer.from(bytes);
        bytes[bytes.length >> 1] ^= 0x55;
      }
      if (how === 'html') bytes = Buffer.from('<!doctype html><title>Not found</title><p>Nothing here.</p>\n');
    }
    if (!bytes) {
      response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found');
      return;
    }
    response.writeHead(200, {'Content-Length': bytes.length, 'Cache-Control': 'no-store'}).end(bytes);
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  servers.push(server);
  return server;
}

test('a missing, short or damaged file of the program, or a demo that cannot be fetched, is told where the canvas is', async () => {
  const server = await faultyServer();
  const base = `http://127.0.0.1:${server.address().port}`;
  const cases = [
    ['pexawasm-missing/', /^pexa\.wasm could not be downloaded: it is missing on the server \(404/],
    ['pexawasm-short/', /^pexa\.wasm is incomplete: \d+ of its \d+ bytes arrived/],
    ['pexawasm-damaged/', /^pexa\.wasm is damaged or from another build/],
    ['pexawasm-html/', /^pexa\.wasm is not on the server as it should be: a web page came in its place/],
    ['pexadata-html/', /^pexa\.data is not on the server as it should be/],
    ['pexadata-missing/', /^pexa\.data could not be downloaded: it is missing on the server \(404/],
    ['pexadata-short/', /^pexa\.data is incomplete/],
    ['pexadata-damaged/', /^pexa\.data is damaged or from another build/],
    ['pexajs-missing/', /^pexa\.js could not be downloaded: it is missing on the server/],
    ['sitejs-missing/', /^site\.js, the list of the game's files, could not be loaded/],
    ['none/?demo=nowhere.demo', /^The demo nowhere\.demo could not be loaded \(404 Not Found\)/],
  ];
  for (const [where, want] of cases) {
    const page = await newPage();
    await page.goto(`${base}/${where}`);
    await page.waitForSelector('#failure:not(.hidden)', {timeout: 20000});
    await sleep(300);
    const seen = await page.evaluate(() => {
      const failure = document.getElementById('failure');
      const visible = id => { const e = document.getElementById(id); return !!e && !e.classList.contains('hidden'); };
      return {what: document.getElementById('failure-what').textContent,
              todo: document.getElementById('failure-todo').textContent,
              inScreen: failure.parentElement.id === 'screen' && visible('screen'),
              prompts: ['start', 'loading', 'held', 'ended'].filter(visible),
              started: !!(window.Module && Module.pexaFirstFrameAt)};
    });
    assert.match(seen.what, want, where);
    if (where === 'pexawasm-short/') await (await page.$('#screen')).screenshot({path: path.join(kOut, 'failure.png')});
    assert.ok(seen.todo.length > 20, `${where}: what to do: ${seen.todo}`);
    assert.deepEqual([seen.inScreen, seen.prompts, seen.started], [true, [], false], where);
    // A click and a key there change nothing.
    await page.mouse.click(300, 200);
    await page.keyboard.press('Enter');
    await sleep(100);
    assert.equal(await page.$eval('#failure-what', e => e.textContent), seen.what, where);
    assert.deepEqual(page.errors, [], where);
    await page.browserContext().close();
  }
  server.close();
});
