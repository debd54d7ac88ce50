// Keeps the page's files so that it opens and works offline: each build's files under a
// name of their own (their hash), served from the cache first; older builds' are dropped.
"use strict";
const ALMACEN = "codigo-barras-@HUELLA@";
const FICHEROS = [@FICHEROS@];

self.addEventListener("install", (ev) => {
    ev.waitUntil(caches.open(ALMACEN).then((c) => c.addAll(FICHEROS)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (ev) => {
    ev.waitUntil(caches.keys()
        .then((nombres) => Promise.all(nombres.filter((n) => n !== ALMACEN).map((n) => caches.delete(n))))
        .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (ev) => {
    if (ev.request.method !== "GET") return;
    ev.respondWith(caches.open(ALMACEN).then((c) =>
        c.match(ev.request, { ignoreSearch: true }).then((r) => r || fetch(ev.request))));
});
