// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the browser version's tests share: where things are, the traces and
// pictures they compare, the page's server and the browser.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

export const kRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const kWebBuild = process.env.PEXA_WEB_BUILD || path.join(kRoot, 'build-web');
export const kNativeBuild = process.env.PEXA_BUILD || path.join(kRoot, 'build');
export const kOut = process.env.PEXA_WEB_OUT || path.join(kWebBuild, 'test-out');
export const kGolden = path.join(kRoot, 'tests/replay/golden');
export const kSite = path.join(kWebBuild, 'site');
export const kNodeProgram = path.join(kWebBuild, 'pexa-node.js');
export const kNativeProgram = path.join(kNativeBuild, 'pexa');
export const kChromium = process.env.PEXA_CHROMIUM || '/usr/bin/chromium';

fs.mkdirSync(kOut, {recursive: true});

export function goldenNames() {
  return fs.readdirSync(kGolden).filter(f => f.endsWith('.demo')).map(f => f.slice(0, -5)).sort();
}

export function goldenTrace(name) {
  return zlib.gunzipSync(fs.readFileSync(path.join(kGolden, name + '.trace.jsonl.gz'))).toString('utf8');
}

export function lines(text) {
  return text.split('\n').filter(line => line.length > 0);
}

// Where two traces first differ: the tick and the text around it ('' when
// they are the same).
export function firstDifference(want, got) {
  const a = lines(want);
  const b = lines(got);
  for (let t = 0; t < a.length && t < b.length; ++t) {
    if (a[t] === b[t]) continue;
    let i = 0;
    while (i < a[t].length && a[t][i] === b[t][i]) ++i;
    const from = Math.max(0, i - 60);
    return `tick ${t + 1} differs:\n  want ...${a[t].slice(from, from + 180)}\n  got  ...${b[t].slice(from, from + 180)}`;
  }
  if (a.length !== b.length) return `want ${a.length} ticks, got ${b.length}`;
  return '';
}

export function tempDir(tag) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `pexa-web-${tag}-`));
}

// Runs a program; its status and output.
export function run(command, args, options = {}) {
  const r = spawnSync(command, args, {encoding: 'utf8', timeout: 120000, ...options});
  return {status: r.status, signal: r.signal, stdout: r.stdout || '', stderr: r.stderr || '', error: r.error};
}

// The program of the browser build under node, headless.
export function runNode(args) {
  return run(process.execPath, [kNodeProgram, ...args]);
}

export function runNative(args) {
  return run(kNativeProgram, args);
}

// An 8-bit BMP's pixels as RGB through its palette (top row first).
export function readBmp8(file) {
  const b = fs.readFileSync(file);
  const u32 = at => b.readUInt32LE(at);
  const offBits = u32(10);
  const infoSize = u32(14);
  const width = b.readInt32LE(18);
  const rawHeight = b.readInt32LE(22);
  const bits = b.readUInt16LE(28);
  if (bits !== 8) throw new Error(`${file}: ${bits} bits per pixel, not 8`);
  const colours = u32(46) || 256;
  const palette = [];
  for (let i = 0; i < colours; ++i) {
    const at = 14 + infoSize + 4 * i;
    palette.push([b[at + 2], b[at + 1], b[at]]);
  }
  const height = Math.abs(rawHeight);
  const stride = (width + 3) & ~3;
  const rgb = new Uint8Array(width * height * 3);
  for (let y = 0; y < height; ++y) {
    const row = rawHeight > 0 ? height - 1 - y : y;
    for (let x = 0; x < width; ++x) {
      const c = palette[b[offBits + row * stride + x]] || [0, 0, 0];
      rgb.set(c, (y * width + x) * 3);
    }
  }
  return {width, height, rgb};
}

export function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}

// One figure of the benchmarks, kept in figures.json beside the screenshots.
export function recordFigure(name, value) {
  const file = path.join(kOut, 'figures.json');
  let figures = {};
  try { figures = JSON.parse(fs.readFileSync(file, 'utf8')); } catch (e) { /* first one */ }
  figures[name] = value;
  fs.writeFileSync(file, JSON.stringify(figures, null, 2) + '\n');
  console.log(`figure: ${name} = ${typeof value === 'number' ? +value.toFixed(3) : value}`);
}

// Headless Chromium for the page's tests: Debian's browser, a new empty
// profile, nothing fetched from outside.
export async function launchChromium(userDataDir, extraArgs = []) {
  const puppeteer = (await import('puppeteer-core')).default;
  const args = ['--headless=new', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--no-first-run', ...extraArgs];
  // Chromium's sandbox cannot start as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({executablePath: kChromium, userDataDir, args, headless: true});
}
