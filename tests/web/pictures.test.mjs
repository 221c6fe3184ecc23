// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A missing or damaged picture in the page (headless Chromium, as for the
// page's tests): the program's catch blocks run, so its boxes and its lines
// name the file as the desktop program's do, and it ends with status 1.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { kNativeProgram, kSite, kWebBuild, launchChromium, runNative, tempDir } from './lib.mjs';
import { serve } from './server.mjs';

let server;
let browser;
let base;
const userDataDir = tempDir('chromium-pictures');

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

const cases = [
  {what: 'back.bmp missing', file: 'back.bmp',
   boxes: ['back.bmp: No such file or directory'],
   line: 'pexa: cannot find the picture back.bmp in /data (the folder given by --data)'},
  {what: 'enemy.bmp not a picture', file: 'enemy.bmp', bytes: 'not a picture!!',
   // Once a picture gave no surface the further problems are held: listed
   // under the game, with one closing box that counts them.
   boxes: ['enemy.bmp BMP 파일이 아닙니다.', '1 more problem was written to standard error.'],
   notes: ['Failed Create CDD'],
   line: 'pexa: picture /data/enemy.bmp: it does not start with "BM"'},
];

for (const c of cases) {
  test(`the page with ${c.what} names it as the desktop program does`, async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const errors = [];
    const printed = [];
    page.on('pageerror', error => errors.push(error.message));
    page.on('console', message => {
      if (message.text().startsWith('pexa: ')) printed.push(message.text());
      else if (message.type() === 'error') errors.push(message.text());
    });
    // The picture is broken in the page's file system once pexa.data is
    // unpacked into it, before the program starts.
    await page.evaluateOnNewDocument((file, bytes) => {
      let module;
      Object.defineProperty(window, 'Module', {configurable: true, get: () => module, set: value => {
        if (value === module) return;
        module = value;
        // Every box the program opens, in order.
        window.pexaBoxes = [];
        const messageBox = module.pexaMessageBox;
        module.pexaMessageBox = (text, caption) => {
          window.pexaBoxes.push(text);
          return messageBox(text, caption);
        };
        module.monitorRunDependencies = left => {
          const where = '/data/' + file;
          if (left !== 0 || !module.FS.analyzePath(where).exists) return;
          if (bytes === null) module.FS.unlink(where);
          else module.FS.writeFile(where, bytes);
        };
      }});
    }, c.file, c.bytes === undefined ? null : c.bytes);
    await page.goto(base);
    // Each box is closed with its OK button until the program ends.
    for (let shown = 1; ; ++shown) {
      const next = await page.waitForFunction(
        shown => (Module.pexaEnded && 'end') ||
                 (pexaBoxes.length >= shown && !document.getElementById('box').classList.contains('hidden') && 'box'),
        {timeout: 30000, polling: 50}, shown).catch(error => {
        throw new Error(`the program neither ended nor opened a box: ${error.message}\n` +
                        [...printed, ...errors].join('\n'));
      });
      if (await next.jsonValue() === 'end') break;
      assert.ok(shown <= c.boxes.length, 'one box too many');
      await page.click('#box-ok');
    }
    const boxes = await page.evaluate(() => pexaBoxes);
    assert.deepEqual(errors, []);
    assert.equal(await page.evaluate(() => Module.pexaExitStatus), 1);
    assert.deepEqual(boxes, c.boxes);
    const notes = await page.evaluate(() => [...document.querySelectorAll('#notes > *')].map(n => n.textContent));
    assert.deepEqual(notes.map(n => n.replace(/^.*: /, '')), c.notes ?? []);
    assert.ok(printed.includes(c.line), printed.join('\n'));
    // Line for line what the desktop program writes with the same data folder.
    if (fs.existsSync(kNativeProgram)) {
      const dir = tempDir('pictures-native');
      fs.cpSync(path.join(kWebBuild, 'data'), dir, {recursive: true});
      if (c.bytes === undefined) fs.rmSync(path.join(dir, c.file));
      else fs.writeFileSync(path.join(dir, c.file), c.bytes);
      const r = runNative(['--headless', '--frames', '5', '--data', dir]);
      assert.equal(r.status, 1, r.stderr);
      assert.deepEqual(printed, r.stderr.split(dir).join('/data').split('\n').filter(l => l));
      fs.rmSync(dir, {recursive: true});
    }
    await context.close();
  });
}
