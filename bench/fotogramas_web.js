// The WebAssembly side of bench/web.py: the page's module (codigo_barras.js and .wasm, built
// by web/construye.sh) reading the same file of raw grey frames as bench/fotogramas_web.cpp,
// through the page's own call, web_lee, on the same engine as Chromium's (V8).
// Prints one line a round: the milliseconds per frame, of wall time and of the processor's
// time (the process's, steadier on a busy machine), and the codes found in all frames.
"use strict";
const fs = require("fs");
const path = require("path");
const [pagina, fichero, ancho, alto, rondas, modo] = process.argv.slice(2).map((a, k) => (k < 2 ? a : +a));
const CodigoBarras = require(path.resolve(pagina, "codigo_barras.js"));
CodigoBarras({ wasmBinary: fs.readFileSync(path.join(pagina, "codigo_barras.wasm")) }).then((m) => {
    const datos = fs.readFileSync(fichero);
    const tamano = ancho * alto;
    const cuantos = Math.floor(datos.length / tamano);
    const pixeles = m._web_reserva(tamano);
    for (let r = 0; r < rondas; r++) {
        let hallados = 0;
        let ms = 0;
        let cpu = 0;
        for (let k = 0; k < cuantos; k++) {
            m.HEAPU8.set(datos.subarray(k * tamano, (k + 1) * tamano), pixeles);
            const inicio = performance.now();
            const uso = process.cpuUsage();
            hallados += JSON.parse(m.UTF8ToString(m._web_lee(pixeles, +ancho, +alto, modo))).length;
            const gastado = process.cpuUsage(uso);
            ms += performance.now() - inicio;
            cpu += (gastado.user + gastado.system) / 1000;
        }
        console.log(`${(ms / cuantos).toFixed(3)} ${(cpu / cuantos).toFixed(3)} ${hallados}`);
    }
});
