// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Finishes the page's folder once the program and the page's files are in
// it: the icons (drawn from the game's SVG icon) and the web app manifest,
// site.js (every file's size and SHA-256, and a hash of them all: the page
// checks what it downloads against it), sw.js (the service worker, its
// cache named by that hash), each text or binary file also compressed
// (.gz, and .br: Node's own Brotli), and the release zip.
//
//   node web-site.mjs --site DIR --icon SVG --sw TEMPLATE [--zip FILE --zip-folder NAME]
//
// With the generator's module in the folder (pexa-datagen.js), site.js also
// tells the page how to make pexa.data itself: where each generated file lies
// in it, the bytes of the rest (pexa-rest.data: the resource files), and the
// few bytes where the module's output differs from the build machine's
// generator's, whose files pexa.data holds.
//
// Compressed files are written again only when their file is newer, so a
// rebuild after a change of the page's script takes a moment, not the
// seconds Brotli needs for pexa.data.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const site = args.site;
if (!site || !args.icon || !args.sw) {
  console.error('usage: node web-site.mjs --site DIR --icon SVG --sw TEMPLATE [--zip FILE --zip-folder NAME]');
  process.exit(2);
}

function fail(text) {
  console.error('web-site: ' + text);
  process.exit(1);
}

// Writes only what changed: the files' times then tell what to compress.
function writeIfChanged(file, bytes) {
  try {
    if (fs.readFileSync(file).equals(Buffer.from(bytes))) return;
  } catch (e) { /* new */ }
  fs.writeFileSync(file, bytes);
}

const newer = (a, b) => {
  try { return fs.statSync(a).mtimeMs > fs.statSync(b).mtimeMs; } catch (e) { return true; }
};

// The icons browsers ask for: the tab's (16, 32), Apple's home screen (180)
// and the installed app's (192, 512), drawn from the SVG by librsvg, or by
// ImageMagick where librsvg's tool is missing.
const kIconSizes = [16, 32, 180, 192, 512];
function have(tool) {
  return spawnSync('sh', ['-c', `command -v ${tool}`], {stdio: 'ignore'}).status === 0;
}
function drawIcons() {
  const dir = path.join(site, 'icons');
  fs.mkdirSync(dir, {recursive: true});
  writeIfChanged(path.join(dir, 'pexa.svg'), fs.readFileSync(args.icon));
  const rsvg = have('rsvg-convert');
  if (!rsvg && !have('convert')) fail('neither rsvg-convert nor convert found to draw the icons (apt-get install librsvg2-bin)');
  for (const size of kIconSizes) {
    const out = path.join(dir, `pexa-${size}.png`);
    if (!newer(args.icon, out)) continue;
    const r = rsvg ? spawnSync('rsvg-convert', ['-w', String(size), '-h', String(size), '-o', out, args.icon])
                   : spawnSync('convert', ['-background', 'none', '-density', String(Math.ceil(72 * size / 64)), args.icon,
                                           '-resize', `${size}x${size}`, '-strip', 'PNG32:' + out]);
    if (r.status !== 0) fail(`drawing ${out} failed: ${r.stderr}`);
  }
}

function writeManifest() {
  const manifest = {
    name: 'pexa',
    short_name: 'pexa',
    description: 'An arcade shooting game',
    start_url: './',
    scope: './',
    display: 'standalone',
    orientation: 'any',
    background_color: '#000000',
    theme_color: '#1d2a3a',
    icons: [
      ...kIconSizes.filter(s => s >= 180).map(s => ({src: `icons/pexa-${s}.png`, sizes: `${s}x${s}`, type: 'image/png'})),
      {src: 'icons/pexa.svg', sizes: 'any', type: 'image/svg+xml'},
    ],
  };
  writeIfChanged(path.join(site, 'manifest.webmanifest'), JSON.stringify(manifest, null, 2) + '\n');
}

const kCompressed = /\.(gz|br)$/;
const kGenerated = new Set(['site.js', 'sw.js']);
const kCompressible = /\.(html|js|mjs|css|wasm|data|json|webmanifest|svg|txt)$/;

function siteFiles() {
  const out = [];
  const walk = rel => {
    for (const entry of fs.readdirSync(path.join(site, rel), {withFileTypes: true})) {
      const name = rel ? `${rel}/${entry.name}` : entry.name;
      if (entry.isDirectory()) walk(name);
      else if (entry.isFile()) out.push(name);
    }
  };
  walk('');
  return out.sort();
}

const sha256 = bytes => crypto.createHash('sha256').update(bytes).digest('hex');

// What pexa.js's file packager put where in pexa.data.
function packageLayout() {
  const script = fs.readFileSync(path.join(site, 'pexa.js'), 'utf8');
  const m = /loadPackage\((\{"files":\[.*?\],"remote_package_size":\d+)/.exec(script);
  if (!m) fail('pexa.js holds no file packager\'s list of pexa.data');
  return JSON.parse(m[1] + '}');
}

// Runs the generator's module under node into its own memory file system:
// every file it makes, by name.
async function generateAll() {
  const require = createRequire(import.meta.url);
  const factory = require(path.resolve(site, 'pexa-datagen.js'));
  const module = await factory({wasmBinary: fs.readFileSync(path.join(site, 'pexa-datagen.wasm')),
                                print: () => {}, printErr: text => console.error('pexa-datagen: ' + text)});
  module.FS.mkdir('/out');
  const status = module.callMain(['/out']);
  if (status) fail(`the generator's module stopped with status ${status}`);
  const out = new Map();
  for (const name of module.FS.readdir('/out')) if (name[0] !== '.') out.set(name, module.FS.readFile('/out/' + name));
  return out;
}

async function describeGeneration() {
  const layout = packageLayout();
  const packed = fs.readFileSync(path.join(site, 'pexa.data'));
  if (packed.length !== layout.remote_package_size) fail('pexa.data is not the size pexa.js expects');
  const made = await generateAll();
  const files = [];
  const fixes = {};
  const rest = [];
  let fixed = 0;
  for (const entry of layout.files) {
    const {filename: where, start, end} = entry;
    // The MANIFEST, written once all files are, comes with the rest.
    const name = where.startsWith('/data/') ? where.slice(6) : null;
    if (!name || name === 'MANIFEST' || !made.has(name)) {
      rest.push([start, end]);
      continue;
    }
    const want = packed.subarray(start, end);
    const got = made.get(name);
    if (got.length !== want.length)
      fail(`the generator's module made ${name} of ${got.length} bytes, the build machine's has ${want.length}`);
    const list = [];
    for (let i = 0; i < want.length; ++i) if (got[i] !== want[i]) list.push(i, want[i]);
    if (list.length) fixes[name] = list;
    fixed += list.length / 2;
    files.push([name, start, end]);
  }
  // The rest, joined in order: the page copies it back range by range.
  const restBytes = Buffer.concat(rest.map(([a, b]) => packed.subarray(a, b)));
  writeIfChanged(path.join(site, 'pexa-rest.data'), restBytes);
  // About what each takes on the line (Brotli's size, a quicker setting
  // than the copies'; the page weighs the bytes it sees arrive by these to
  // find the line's rate).
  const wireSize = bytes => zlib.brotliCompressSync(bytes, {params: {
    [zlib.constants.BROTLI_PARAM_QUALITY]: 9, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length}}).length;
  const wire = {
    'pexa.js': wireSize(fs.readFileSync(path.join(site, 'pexa.js'))),
    'pexa.wasm': wireSize(fs.readFileSync(path.join(site, 'pexa.wasm'))),
    'pexa.data': wireSize(packed),
    generator: wireSize(fs.readFileSync(path.join(site, 'pexa-datagen.js'))) +
               wireSize(fs.readFileSync(path.join(site, 'pexa-datagen.wasm'))) + wireSize(restBytes),
  };
  console.log(`web-site: the page can make ${files.length} of pexa.data's files itself (${fixed} bytes put right)`);
  return {script: 'pexa-datagen.js', wasm: 'pexa-datagen.wasm', rest: 'pexa-rest.data', wire, files, restRanges: rest,
          fixes};
}

drawIcons();
writeManifest();
const datagen = fs.existsSync(path.join(site, 'pexa-datagen.js')) ? await describeGeneration() : null;

// site.js: the files the page is made of (not the compressed copies, not
// site.js and sw.js themselves) and the hash of them all.
const files = {};
for (const name of siteFiles()) {
  if (kCompressed.test(name) || kGenerated.has(name)) continue;
  const bytes = fs.readFileSync(path.join(site, name));
  files[name] = {size: bytes.length, sha256: sha256(bytes)};
}
const hash = sha256(Object.entries(files).map(([name, f]) => `${f.sha256}  ${name}\n`).join('')).slice(0, 20);
// The version (CMake's project version) is shown in the page's bar.
const info = {hash, version: args.version || '', files};
if (datagen) info.datagen = datagen;
writeIfChanged(path.join(site, 'site.js'),
               '// The files of this build of the page (written by the build).\n' +
               `self.pexaSite = ${JSON.stringify(info, null, 1)};\n`);
const template = fs.readFileSync(args.sw, 'utf8');
if (!template.includes('/*@SITE@*/null')) fail(`${args.sw} has no /*@SITE@*/null to fill in`);
writeIfChanged(path.join(site, 'sw.js'), template.replace('/*@SITE@*/null', JSON.stringify(info)));

// The compressed copies, kept only where they are smaller; those of files
// gone are removed.
const all = siteFiles();
for (const name of all) {
  const m = kCompressed.exec(name);
  if (m && !all.includes(name.slice(0, -m[0].length))) fs.rmSync(path.join(site, name));
}
for (const name of siteFiles()) {
  if (kCompressed.test(name) || !kCompressible.test(name)) continue;
  const file = path.join(site, name);
  const bytes = fs.readFileSync(file);
  for (const [ext, compress] of [
    ['.gz', b => zlib.gzipSync(b, {level: 9})],
    ['.br', b => zlib.brotliCompressSync(b, {params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_LGWIN]: 24,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: b.length}})],
  ]) {
    const out = file + ext;
    if (fs.existsSync(out) && !newer(file, out)) continue;
    const packed = compress(bytes);
    if (packed.length < bytes.length) fs.writeFileSync(out, packed);
    else fs.rmSync(out, {force: true});
  }
}

// A zip of the folder as any static host takes it: the files sorted, each
// with the same time and permissions, so the same build gives the same
// bytes. Compressed copies are stored as they are.
const kCrcTable = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; ++i) c = kCrcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function writeZip(out, folder) {
  // 2026-01-01 00:00 in MS-DOS form.
  const dosTime = 0;
  const dosDate = ((2026 - 1980) << 9) | (1 << 5) | 1;
  const locals = [];
  const centrals = [];
  let offset = 0;
  const entries = siteFiles().map(name => ({name: `${folder}/${name}`, bytes: fs.readFileSync(path.join(site, name))}));
  for (const {name, bytes} of entries) {
    const nameBytes = Buffer.from(name, 'utf8');
    const deflated = kCompressed.test(name) || /\.png$/.test(name) ? null : zlib.deflateRawSync(bytes, {level: 9});
    const stored = !deflated || deflated.length >= bytes.length;
    const data = stored ? bytes : deflated;
    const crc = crc32(bytes);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);                 // version needed
    local.writeUInt16LE(0x0800, 6);             // UTF-8 names
    local.writeUInt16LE(stored ? 0 : 8, 8);
    local.writeUInt16LE(dosTime, 10);
    local.writeUInt16LE(dosDate, 12);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(data.length, 18);
    local.writeUInt32LE(bytes.length, 22);
    local.writeUInt16LE(nameBytes.length, 26);
    local.writeUInt16LE(0, 28);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE((3 << 8) | 20, 4);    // made on Unix
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(0x0800, 8);
    central.writeUInt16LE(stored ? 0 : 8, 10);
    central.writeUInt16LE(dosTime, 12);
    central.writeUInt16LE(dosDate, 14);
    central.writeUInt32LE(crc, 16);
    central.writeUInt32LE(data.length, 20);
    central.writeUInt32LE(bytes.length, 24);
    central.writeUInt16LE(nameBytes.length, 28);
    central.writeUInt32LE(((0o100644) << 16) >>> 0, 38);  // -rw-r--r--
    central.writeUInt32LE(offset, 42);
    locals.push(local, nameBytes, data);
    centrals.push(central, nameBytes);
    offset += local.length + nameBytes.length + data.length;
  }
  const centralBytes = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(centralBytes.length, 12);
  end.writeUInt32LE(offset, 16);
  const tmp = out + '.tmp';
  fs.writeFileSync(tmp, Buffer.concat([...locals, centralBytes, end]));
  fs.renameSync(tmp, out);
}

if (args.zip) writeZip(args.zip, args['zip-folder'] || path.basename(args.zip, '.zip'));
console.log(`web-site: ${Object.keys(files).length} files, build ${hash}${args.zip ? ', ' + args.zip : ''}`);
