// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Loads the program for the page: pexa.js, pexa.wasm and pexa.data are
// downloaded side by side, the bar over the canvas showing the percentage
// of all three together; each file is checked against the build's list
// (site.js: its size and SHA-256) before the program is given it. The
// "Click to play" notice comes with the program's first frame, the title.
// Whatever stops the game from starting (a browser without WebAssembly or
// its SIMD, a missing or damaged file, a demo that cannot be fetched, the
// program stopping) is told in one message where the canvas is. Once the
// game is up, the service worker (sw.js) is registered, which keeps the
// site for visits without the network.
'use strict';

window.pexaLoader = (function () {
  const $ = id => document.getElementById(id);
  const kProgram = ['pexa.js', 'pexa.wasm', 'pexa.data'];
  const loader = {failed: false, shown: []};

  function overlay(id) {
    let box = $(id);
    if (!box) {
      box = document.createElement('div');
      box.id = id;
      box.className = 'overlay hidden';
      // Under the program's own notices and boxes.
      $('screen').insertBefore(box, $('start'));
    }
    return box;
  }

  // The bar over the canvas while the program downloads.
  function showProgress(percent) {
    if (loader.failed) return;
    const box = overlay('loading');
    if (!box.firstChild) {
      box.style.cursor = 'default';
      box.style.pointerEvents = 'none';
      box.innerHTML = '<div class="label" role="progressbar" aria-valuemin="0" aria-valuemax="100" ' +
        'aria-label="Loading the game" style="width: 60%; max-width: 360px">' +
        '<span id="loading-text"></span>' +
        '<div style="width: 100%; height: 10px; border: 1px solid #888; border-radius: 5px; overflow: hidden">' +
        '<div id="loading-bar" style="width: 0; height: 100%; background: #c8a040"></div></div></div>';
    }
    box.classList.remove('hidden');
    box.firstChild.setAttribute('aria-valuenow', String(percent));
    $('loading-bar').style.width = percent + '%';
    $('loading-text').textContent = percent < 100 ? `Loading ${percent} %` : 'Starting…';
    if (loader.shown[loader.shown.length - 1] !== percent) loader.shown.push(percent);
  }

  // One message where the canvas is: what went wrong and what to do. The
  // first one stands; nothing else is offered on the canvas.
  function fail(what, todo) {
    if (loader.failed) return;
    loader.failed = true;
    for (const id of ['start', 'held', 'loading']) if ($(id)) $(id).classList.add('hidden');
    $('screen').classList.remove('hidden');
    const box = overlay('failure');
    box.setAttribute('role', 'alert');
    box.style.cursor = 'default';
    box.innerHTML = '';
    const panel = document.createElement('div');
    panel.className = 'label';
    panel.style.maxWidth = '30em';
    panel.style.fontSize = '17px';
    panel.style.textAlign = 'left';
    panel.style.alignItems = 'flex-start';
    const caption = document.createElement('strong');
    caption.textContent = 'The game cannot start';
    const text = document.createElement('p');
    text.id = 'failure-what';
    text.style.margin = '0';
    text.textContent = what;
    const help = document.createElement('small');
    help.id = 'failure-todo';
    help.textContent = todo;
    panel.append(caption, text, help);
    box.appendChild(panel);
    box.classList.remove('hidden');
    const status = $('status');
    if (status) status.textContent = '';
  }

  // A module of one function returning a v128 constant: it validates only
  // where WebAssembly has its SIMD instructions, which the program uses.
  const kSimdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 22, 1,
    20, 0, 253, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11]);
  const kBrowsers = 'a current Chrome, Edge or Firefox, or Safari 16.4 or later';

  // Why this browser cannot run the program, or null.
  function browserProblem() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.validate !== 'function')
      return ['This browser has no WebAssembly (or it is switched off), which the game is made of.',
              `Switch WebAssembly on, or play in ${kBrowsers}.`];
    let simd = false;
    try { simd = WebAssembly.validate(kSimdProbe); } catch (e) { /* none */ }
    if (!simd)
      return ['This browser\'s WebAssembly lacks its SIMD instructions, which the game uses.',
              `Update the browser, or play in ${kBrowsers}.`];
    return null;
  }

  const kReload = 'Reload the page; if this stays, the site\'s files are incomplete: put the whole folder of ' +
                  'the build on the server again.';

  // One file of the program, its bytes counted as they arrive, checked
  // against the build's list (signal: an AbortSignal to give it up). The
  // program (pexa.wasm) is compiled as it arrives, from a copy of the
  // response (which keeps it for the browser's cache of compiled code); the
  // module goes into `modules` once the bytes are checked, or stays out if
  // the browser could not compile it so.
  async function download(name, want, onBytes, signal = undefined, modules = undefined) {
    const url = name + '?v=' + want.sha256.slice(0, 16);
    let response;
    try {
      response = await fetch(url, {signal});
    } catch (error) {
      throw [`${name} could not be downloaded: the network failed (${error.message}).`,
             'Check the connection, then reload the page.'];
    }
    if (!response.ok) {
      const why = response.status === 404 ? 'it is missing on the server' : 'the server answered';
      throw [`${name} could not be downloaded: ${why} (${response.status} ${response.statusText}).`, kReload];
    }
    let compiling = null;
    if (name.endsWith('.wasm') && typeof WebAssembly.compileStreaming === 'function') {
      try {
        compiling = WebAssembly.compileStreaming(response.clone()).catch(() => null);
      } catch (e) {
        compiling = null;
      }
    }
    const chunks = [];
    let got = 0;
    try {
      const reader = response.body.getReader();
      for (;;) {
        const {done, value} = await reader.read();
        if (done) break;
        chunks.push(value);
        got += value.length;
        onBytes(Math.min(got, want.size));
      }
    } catch (error) {
      throw [`${name} stopped downloading after ${got} of ${want.size} bytes (${error.message}).`,
             'Check the connection, then reload the page.'];
    }
    const bytes = new Uint8Array(got);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    // A host's "not found" page sent with 200 in the file's place.
    if (got !== want.size && /^\s*</.test(new TextDecoder().decode(bytes.subarray(0, 64))) && !name.endsWith('.js'))
      throw [`${name} is not on the server as it should be: a web page came in its place.`, kReload];
    if (got < want.size)
      throw [`${name} is incomplete: ${got} of its ${want.size} bytes arrived.`, kReload];
    let damaged = got !== want.size;
    // SHA-256 where the browser offers it (only to secure pages: https, or
    // this machine); WebAssembly's own check of the program otherwise.
    const hashed = !damaged && !!(window.crypto && crypto.subtle);
    if (hashed) {
      const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
      damaged = Array.from(digest, b => b.toString(16).padStart(2, '0')).join('') !== want.sha256;
    }
    const module = compiling && !damaged ? await compiling : null;
    if (!damaged && name.endsWith('.wasm') && !hashed && !module) damaged = !WebAssembly.validate(bytes);
    if (damaged)
      throw [`${name} is damaged or from another build of the game: its contents are not this page's.`, kReload];
    if (module && modules) modules[name] = module;
    return bytes;
  }

  // Downloads the program, then starts it with the files in hand (Module:
  // the program's settings, made by the page).
  async function load(Module) {
    const site = window.pexaSite;
    if (!site || !site.files) {
      fail('site.js, the list of the game\'s files, could not be loaded.', kReload);
      return;
    }
    const version = document.getElementById('version');
    if (version && site.version) version.textContent = `pexa ${site.version}`;
    const sizes = kProgram.map(name => site.files[name] ? site.files[name].size : 0);
    const total = sizes.reduce((a, b) => a + b, 0);
    const got = kProgram.map(() => 0);
    let last = -1;
    const progress = () => {
      const percent = Math.floor(100 * got.reduce((a, b) => a + b, 0) / total);
      if (percent !== last) showProgress(last = percent);
    };
    progress();
    let files;
    const modules = {};
    try {
      files = await Promise.all(kProgram.map((name, i) => {
        if (!site.files[name]) throw [`${name} is not in this build's list of files.`, kReload];
        const onBytes = bytes => { got[i] = bytes; progress(); };
        // pexa.data may be made in the page instead where that is quicker (datagen.js).
        if (name === 'pexa.data' && window.pexaDatagen) return pexaDatagen.data(site, download, onBytes, () => got);
        return download(name, site.files[name], onBytes, undefined, modules);
      }));
    } catch (failure) {
      if (Array.isArray(failure)) fail(failure[0], failure[1]);
      else fail('The game\'s files could not be loaded: ' + (failure && failure.message || failure), kReload);
      return;
    }
    const [script, wasm, data] = files;
    const module = modules['pexa.wasm'];
    if (module) {
      // Compiled already: the program's start-up only instantiates it.
      Module.instantiateWasm = (imports, receive) => {
        WebAssembly.instantiate(module, imports).then(instance => receive(instance, module),
          error => fail('The game could not start: ' + error.message, kReload));
        return {};
      };
    } else {
      Module.wasmBinary = wasm;
    }
    Module.getPreloadedPackage = () => data.buffer;
    // The bar tells what the program's status lines told.
    Module.setStatus = () => {};
    const hideProgress = () => $('loading').classList.add('hidden');
    // A box the program opens before its first frame (--about, a missing
    // picture) stands alone.
    const messageBox = Module.pexaMessageBox;
    Module.pexaMessageBox = (text, caption) => {
      hideProgress();
      return messageBox(text, caption);
    };
    const onFirstFrame = Module.pexaOnFirstFrame;
    Module.pexaOnFirstFrame = () => {
      hideProgress();
      // Not again when the player has clicked or pressed a key already.
      if (!Module.pexaGestured && !loader.failed) $('start').classList.remove('hidden');
      if (onFirstFrame) onFirstFrame();
      registerServiceWorker();
    };
    const onAbort = Module.onAbort;
    Module.onAbort = what => {
      fail('The game stopped: ' + what, kReload);
      if (onAbort) onAbort(what);
    };
    const element = document.createElement('script');
    element.textContent = new TextDecoder().decode(script) + '\n//# sourceURL=pexa.js';
    document.body.appendChild(element);
  }

  function registerServiceWorker() {
    if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return;
    navigator.serviceWorker.register('sw.js').catch(error =>
      console.warn('pexa: the site is not kept for playing offline: ' + error.message));
  }

  loader.browserProblem = browserProblem;
  loader.fail = fail;
  loader.load = load;
  return loader;
})();
