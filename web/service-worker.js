// Keeps the page's files, so that the issue opens again without the network.
// Each request goes to the network first, so that a new build is seen at
// once, and what comes back is kept; without the network the kept copy
// answers.
"use strict";
const Kept = "lantern-v1";
const Files = ["./", "index.html", "lantern.js", "lantern.wasm", "lantern.data", "manifest.webmanifest"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(Kept).then((cache) => cache.addAll(Files)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(Kept);
    try {
      const answer = await fetch(request);
      if (answer.ok) await cache.put(request, answer.clone());
      return answer;
    } catch (error) {
      const kept = await cache.match(request, { ignoreSearch: true });
      if (kept) return kept;
      throw error;
    }
  })());
});
