// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// pexa.data, downloaded or made in the page. Nearly all of it is the
// pictures and sounds our generator draws and synthesises; its WebAssembly
// build (pexa-datagen.js and .wasm, a tenth of pexa.data's size compressed)
// makes them in Web Workers in a fraction of a second. Where the line is
// slow that is quicker than the download: pexa.data's download begins as
// before, and so does the making, and the rate the first quarter second of
// bytes arrives at decides which goes on. The files made
// are put where pexa.data holds them, with the rest of it (pexa-rest.data)
// and the few bytes the build found the module rounds otherwise than the
// build machine (site.js), and the whole is checked against pexa.data's
// SHA-256: the program is given the same bytes either way. If anything of
// that fails, pexa.data is downloaded after all. ?data=generate or
// ?data=download in the page's address takes one way.
//
// The same file is the workers' script: given the module's script and its
// compiled WebAssembly, a worker makes the files it is asked for one by one.
'use strict';

if (typeof window === 'undefined') {
  let generator = null;
  self.onmessage = async event => {
    const task = event.data;
    try {
      if (task.script) {
        importScripts(URL.createObjectURL(new Blob([task.script], {type: 'text/javascript'})));
        generator = await self.PexaDatagen({
          instantiateWasm: (imports, receive) => {
            WebAssembly.instantiate(task.module, imports).then(instance => receive(instance),
              error => self.postMessage({error: 'the generator could not start: ' + error.message}));
            return {};
          },
          print: () => {},
          printErr: text => console.warn('pexa-datagen: ' + text),
        });
        generator.FS.mkdir('/out');
        self.postMessage({ready: true});
        return;
      }
      const status = generator.callMain(['/out', task.name]);
      if (status) throw new Error(`making ${task.name} stopped with status ${status}`);
      const bytes = generator.FS.readFile('/out/' + task.name);
      generator.FS.unlink('/out/' + task.name);
      self.postMessage({name: task.name, bytes}, [bytes.buffer]);
    } catch (error) {
      self.postMessage({error: String(error && error.message || error)});
    }
  };
} else {
  window.pexaDatagen = (function () {
    // The files that take longest first, so that the workers end together.
    const kSlowest = ['back.bmp', 'BGM.wav', 'fire.bmp', 'open.bmp', '022.wav', 'Bomb_p.wav'];
    const kMaxWorkers = 3;
    // Making the files here, from the module's start to the last file, on an
    // ordinary machine (tests/web/bench-datagen.mjs measures it: 0.2 s with
    // three workers, 0.5 s with two on two processors).
    const kGenerateMs = 450;
    const state = {way: null, rate: null, madeMs: null};

    const hex = digest => Array.from(new Uint8Array(digest), b => b.toString(16).padStart(2, '0')).join('');

    function askedWay() {
      const m = /[?&]data=(generate|download)(&|$)/.exec(location.search);
      return m ? m[1] : null;
    }

    // The line's rate in bytes a second as they travel (compressed), from
    // all that is downloading (asked for at `start`; each file's bytes
    // weighed by its compressed size): once a quarter of a second of them
    // has come, or the whole of pexa.wasm, or sooner when the line is plainly
    // fast. Of the rate since the first bytes and that since they were asked
    // for, the higher (a busy page sees its pieces late, and in bunches).
    function lineRate(site, onLine, wasmDone, start) {
      return new Promise(resolve => {
        let first = 0;
        let firstBytes = 0;
        const look = () => {
          // The page failed already (pexa.wasm did not come, or not whole).
          if (window.pexaLoader && pexaLoader.failed) return;
          const got = onLine();
          const now = performance.now();
          if (got > 0 && !first) {
            first = now;
            firstBytes = got;
          }
          if (first) {
            const sinceFirst = (got - firstBytes) / Math.max(now - first, 1);
            const sinceAsked = got / Math.max(now - start, 1);
            const rate = 1000 * Math.max(sinceFirst, sinceAsked);
            if (wasmDone() || (now - first >= 250 && got > firstBytes) ||
                (now - first >= 10 && downloadIsQuicker(site, rate / 2))) {
              resolve(rate);
              return;
            }
          }
          setTimeout(look, 10);
        };
        look();
      });
    }

    // Whether downloading pexa.data at that rate beats downloading the
    // module and making the files.
    function downloadIsQuicker(site, rate) {
      const wire = site.datagen.wire;
      return 1000 * wire['pexa.data'] / rate < kGenerateMs + 1000 * wire.generator / rate;
    }

    // The module and the rest, downloaded while the line's rate is found
    // (the service worker keeps them anyway, for making pexa.data offline).
    const moduleFiles = (site, onBytes) => {
      const g = site.datagen;
      const names = [g.script, g.wasm, g.rest];
      const got = names.map(() => 0);
      const files = Promise.all(names.map((name, i) => download(name, site.files[name], bytes => {
        got[i] = bytes;
        onBytes(got.reduce((a, b) => a + b, 0));
      })));
      files.catch(() => {});
      return files;
    };
    let download = null;

    // Makes pexa.data from the module's files (given up when `signal` aborts).
    async function generate(site, onBytes, files, signal) {
      const g = site.datagen;
      const [script, wasm, rest] = await files;
      if (signal && signal.aborted) throw new Error('given up');
      const started = performance.now();
      const module = await WebAssembly.compile(wasm);
      const want = site.files['pexa.data'];
      const out = new Uint8Array(want.size);
      let at = 0;
      for (const [start, end] of g.restRanges) {
        out.set(rest.subarray(at, at + end - start), start);
        at += end - start;
      }
      const where = new Map(g.files.map(([name, start, end]) => [name, [start, end]]));
      const queue = [...kSlowest.filter(name => where.has(name)),
                     ...g.files.map(f => f[0]).filter(name => !kSlowest.includes(name))];
      const count = Math.max(1, Math.min(kMaxWorkers, navigator.hardwareConcurrency || 2, queue.length));
      const text = new TextDecoder().decode(script);
      const workers = [];
      let made = 0;
      try {
        await new Promise((resolve, reject) => {
          if (signal) signal.addEventListener('abort', () => reject(new Error('given up')));
          let idle = 0;
          for (let i = 0; i < count; ++i) {
            const worker = new Worker('datagen.js');
            workers.push(worker);
            worker.onerror = event => reject(new Error(event.message || 'a worker failed'));
            worker.onmessage = ({data}) => {
              if (data.error) {
                reject(new Error(data.error));
                return;
              }
              if (data.name) {
                const [start, end] = where.get(data.name);
                if (data.bytes.length !== end - start) {
                  reject(new Error(`${data.name} was made ${data.bytes.length} bytes long, not ${end - start}`));
                  return;
                }
                const fix = g.fixes[data.name] || [];
                for (let k = 0; k < fix.length; k += 2) data.bytes[fix[k]] = fix[k + 1];
                out.set(data.bytes, start);
                made += data.bytes.length;
                onBytes(Math.round(want.size * made / (want.size - rest.length)));
              }
              const next = queue.shift();
              if (next) worker.postMessage({name: next});
              else if (++idle === count) resolve();
            };
            worker.postMessage({script: text, module});
          }
        });
      } finally {
        for (const worker of workers) worker.terminate();
      }
      if (window.crypto && crypto.subtle && hex(await crypto.subtle.digest('SHA-256', out)) !== want.sha256)
        throw new Error('the files made are not those of pexa.data');
      state.madeMs = performance.now() - started;
      return out;
    }

    // pexa.data's bytes (download: the loader's, with its checks; onBytes:
    // the count for the loading bar; program: how much of pexa.js, pexa.wasm
    // and pexa.data has come so far).
    async function data(site, loaderDownload, onBytes, program) {
      const name = 'pexa.data';
      const g = site.datagen;
      download = loaderDownload;
      const possible = g && typeof Worker === 'function' && [g.script, g.wasm, g.rest, 'datagen.js']
        .every(file => site.files[file]);
      const start = performance.now();
      let way = possible ? askedWay() : 'download';
      let moduleBytes = 0;
      const files = way !== 'download' ? moduleFiles(site, bytes => { moduleBytes = bytes; }) : null;
      // What has come over the line so far, compressed.
      const onLine = () => {
        const sizes = [g.script, g.wasm, g.rest].reduce((sum, file) => sum + site.files[file].size, 0);
        return ['pexa.js', 'pexa.wasm', 'pexa.data'].reduce(
          (sum, file, i) => sum + program()[i] * g.wire[file] / site.files[file].size,
          moduleBytes * g.wire.generator / sizes);
      };
      const wasmDone = () => program()[1] >= site.files['pexa.wasm'].size;
      // The bar never goes back (from a download given up to the files made).
      let counted = 0;
      const count = bytes => onBytes(counted = Math.max(counted, bytes));
      let making = null;
      if (!way) {
        // pexa.data is downloaded at once, as if this were a fast line, and
        // made here at once too, as if it were slow (in the workers, not on
        // the line); what comes first, the rate or the download's end (or
        // failure), decides which is given up.
        const stopDownload = new AbortController();
        const stopMaking = new AbortController();
        const downloading = download(name, site.files[name], count, stopDownload.signal);
        const done = downloading.then(() => null, () => null);
        let made = 0;
        let chosen = false;
        // Not in the first moments, when a fast line is told (the workers
        // would take the processor from the program's start).
        making = new Promise(resolve => setTimeout(resolve, 60)).then(() =>
          generate(site, bytes => { made = bytes; if (chosen) count(bytes); }, files, stopMaking.signal));
        making.catch(() => {});
        state.rate = await Promise.race([lineRate(site, onLine, wasmDone, start), done]);
        if (state.rate === null || downloadIsQuicker(site, state.rate)) {
          stopMaking.abort();
          state.way = 'download';
          return downloading;
        }
        stopDownload.abort();
        downloading.catch(() => {});
        chosen = true;
        count(made);
        way = 'generate';
      }
      state.way = way;
      if (way === 'generate') {
        try {
          return await (making || generate(site, count, files));
        } catch (failure) {
          const why = Array.isArray(failure) ? failure[0] : failure.message;
          console.warn(`pexa: making pexa.data here failed (${why}); downloading it`);
          state.way = 'download after a failure';
        }
      }
      return download(name, site.files[name], count);
    }

    return {data, state};
  })();
}
