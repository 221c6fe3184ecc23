// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The page's service worker: keeps this build's files in a cache named by
// the hash of them all, so the game starts with the network gone once the
// page was visited. The build writes the files' list and hash in below; a
// changed build is a changed sw.js, which the browser installs at the next
// visit: its cache is filled, and the old ones are deleted once it takes over.
//
// The page (index.html, site.js) is asked of the network first and taken
// from the cache when the network fails, so a new build is seen at once;
// the program's files are requested with their own hash in the address
// (?v=), so the cache answers them as they are.
'use strict';

const kSite = /*@SITE@*/null;
const kPrefix = 'pexa-';
const kCache = kPrefix + kSite.hash;
const kVersioned = new Set(['pexa.js', 'pexa.wasm', 'pexa.data', ...(kSite.datagen ?
  [kSite.datagen.script, kSite.datagen.wasm, kSite.datagen.rest] : [])]);
const kFresh = new Set(['', 'index.html', 'site.js']);
// The build's files and the list of them.
const kNames = new Set([...Object.keys(kSite.files), 'site.js']);
const scope = new URL(self.registration.scope);

const urlOf = name => {
  const url = new URL(name, scope);
  if (kVersioned.has(name)) url.search = '?v=' + kSite.files[name].sha256.slice(0, 16);
  return url.href;
};

self.addEventListener('install', event => {
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    // The program's files usually come from the HTTP cache (their page just
    // downloaded them); the rest is checked with the server.
    await Promise.all([...kNames].map(async name => {
      const request = new Request(urlOf(name), {cache: kVersioned.has(name) ? 'default' : 'no-cache'});
      const response = await fetch(request);
      if (!response.ok) throw new Error(`${name}: ${response.status}`);
      await cache.put(kVersioned.has(name) ? request : urlOf(name), response);
    }));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    for (const key of await caches.keys())
      if (key.startsWith(kPrefix) && key !== kCache) await caches.delete(key);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = decodeURIComponent(url.pathname.slice(scope.pathname.length));
  if (!kNames.has(name) && name !== '') return;
  if (request.mode === 'navigate' || kFresh.has(name)) {
    const key = urlOf(name === '' ? 'index.html' : name);
    event.respondWith((async () => {
      try {
        return await fetch(request);
      } catch (error) {
        const cached = await caches.match(key, {cacheName: kCache});
        if (cached) return cached;
        throw error;
      }
    })());
    return;
  }
  event.respondWith((async () => (await caches.match(request, {cacheName: kCache})) || fetch(request))());
});
