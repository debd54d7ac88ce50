// The reader, away from the page's thread: a frame or a photo in RGBA, turned grey and
// searched by the library's reader; every code found comes back with where it lies.
"use strict";
importScripts("codigo_barras.js");

// The reader's ways of reading (CB_MODO_FOTO and CB_MODO_FOTOGRAMA of the library's header):
// the camera's frames and a photo each take theirs.
const CB_MODO_FOTO = 0;
const CB_MODO_FOTOGRAMA = 1;
const MODO_CAMARA = CB_MODO_FOTOGRAMA;

const listo = CodigoBarras();
let reservado = 0;
let rgba = 0;
let gris = 0;

// Room in the module for the largest picture yet, reserved once.
function reserva(m, pixeles) {
    if (pixeles <= reservado) return;
    if (rgba) m._web_libera(rgba);
    if (gris) m._web_libera(gris);
    rgba = m._web_reserva(pixeles * 4);
    gris = m._web_reserva(pixeles);
    reservado = pixeles;
}

onmessage = async (ev) => {
    const m = await listo;
    const { id, ancho, alto, camara } = ev.data;
    const inicio = performance.now();
    reserva(m, ancho * alto);
    m.HEAPU8.set(new Uint8Array(ev.data.rgba), rgba);
    m._web_a_gris(rgba, ancho, alto, gris);
    const texto = m._web_lee(gris, ancho, alto, camara ? MODO_CAMARA : CB_MODO_FOTO);
    const codigos = JSON.parse(m.UTF8ToString(texto));
    postMessage({ id, codigos, ms: performance.now() - inicio });
};
