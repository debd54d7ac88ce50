// The page: the library's code, layout and reader (codigo_barras.wasm, through enlace.cpp)
// behind the four sections. The reader runs in a Web Worker (trabajador.js).
"use strict";

const NS_SVG = "http://www.w3.org/2000/svg";
// The window's picture at its opening size, in pixels.
const ANCHO_VENTANA = 800;
const ALTO_VENTANA = 500;
// The sheet sizes the program names (codigo_barras --hoja).
const HOJAS = { A4: [210, 297], A5: [148, 210], carta: [215.9, 279.4] };
const MM_POR_PULGADA = 25.4;
const HOLGURA_CELDA_MM = 1e-6;

const $ = (id) => document.getElementById(id);
let biblioteca = null;
let geometria = null;

function llama(nombre, tipos, argumentos) {
    return JSON.parse(biblioteca.ccall(nombre, "string", tipos, argumentos));
}

// ---- Digits to code.

function elemento(nombre, atributos, padre) {
    const e = document.createElementNS(NS_SVG, nombre);
    for (const [clave, valor] of Object.entries(atributos)) e.setAttribute(clave, valor);
    if (padre) padre.appendChild(e);
    return e;
}

// The window's picture: the code from its start, the bars between foot and head and under
// each element its value's drawing, in world units with y up; as wide as the window or the
// code with as much white after it as before.
function dibujo_del_codigo(piezas) {
    const g = geometria;
    const escala = 1 / g.trazo;
    const izquierda = -ANCHO_VENTANA / 2 / escala;
    let fin = g.inicio;
    for (const [tipo, valor] of piezas) fin += tipo === 0 ? g.separador : g.anchos[valor];
    const ancho = Math.max(ANCHO_VENTANA / escala, fin - izquierda + (g.inicio - izquierda));
    const alto = ALTO_VENTANA / escala;
    const svg = elemento("svg", {
        xmlns: NS_SVG, viewBox: `${izquierda} ${-alto / 2} ${ancho} ${alto}`,
        width: Math.round(ancho * escala), height: ALTO_VENTANA,
    });
    elemento("rect", { x: izquierda, y: -alto / 2, width: ancho, height: alto, fill: "#fff" }, svg);
    const trazos = elemento("g", { stroke: "#000", "stroke-width": g.trazo, fill: "none" }, svg);
    let x = g.inicio;
    for (const [tipo, valor] of piezas) {
        const w = tipo === 0 ? g.separador : g.anchos[valor];
        if (tipo === 1)
            elemento("rect", { class: "barra", x, y: -g.cabeza, width: w, height: g.cabeza - g.pie,
                               fill: "#000" }, svg);
        if (tipo !== 0)
            for (const [x0, y0, x1, y1] of g.glifos[valor])
                elemento("line", { x1: x + x0, y1: -y0, x2: x + x1, y2: -y1 }, trazos);
        x += w;
    }
    return svg;
}

let codigo_actual = null;

// Digits refused, in the command line's words (codigo_barras --cifras).
function motivo_cifras(texto, r) {
    const max = geometria.max_cifras;
    switch (r.nombre) {
    case "CB_ERROR_SIN_CIFRAS": return `Escriba de 1 a ${max} cifras decimales`;
    case "CB_ERROR_DEMASIADAS_CIFRAS": return `'${texto}' tiene mas de ${max} cifras`;
    default: return `'${texto}' ${r.mensaje}`;
    }
}

function codifica() {
    const texto = $("cifras").value;
    const r = llama("web_codifica", ["string"], [texto]);
    const error = $("error-cifras");
    if (r.error !== 0) {
        error.textContent = motivo_cifras(texto, r);
        $("cifras").setAttribute("aria-invalid", "true");
        $("dibujo").replaceChildren();
        $("barras").textContent = "";
        $("linea").textContent = "";
        codigo_actual = null;
        return;
    }
    error.textContent = "";
    $("cifras").removeAttribute("aria-invalid");
    const svg = dibujo_del_codigo(r.piezas);
    $("dibujo").replaceChildren(svg);
    $("dibujo").setAttribute("aria-label", `Codigo de barras de ${texto} - ${r.control}`);
    $("barras").textContent = r.barras;
    $("linea").textContent = `${texto} - ${r.control}`;
    codigo_actual = { cifras: texto, svg };
    if (window.primer_dibujo === undefined) window.primer_dibujo = performance.now();
}

function descarga(blob, nombre) {
    const a = document.createElement("a");
    a.href = URL.createObjectURL(blob);
    a.download = nombre;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

function svg_como_texto(svg) {
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + new XMLSerializer().serializeToString(svg);
}

function descarga_svg() {
    if (!codigo_actual) return;
    descarga(new Blob([svg_como_texto(codigo_actual.svg)], { type: "image/svg+xml" }),
             `codigo-${codigo_actual.cifras}.svg`);
}

function descarga_png() {
    if (!codigo_actual) return;
    const { svg, cifras } = codigo_actual;
    const imagen = new Image();
    const url = URL.createObjectURL(new Blob([svg_como_texto(svg)], { type: "image/svg+xml" }));
    imagen.onload = () => {
        const lienzo = document.createElement("canvas");
        lienzo.width = Number(svg.getAttribute("width"));
        lienzo.height = Number(svg.getAttribute("height"));
        lienzo.getContext("2d").drawImage(imagen, 0, 0, lienzo.width, lienzo.height);
        URL.revokeObjectURL(url);
        lienzo.toBlob((blob) => descarga(blob, `codigo-${cifras}.png`), "image/png");
    };
    imagen.src = url;
}

// ---- Bar text to digits, as the menu's second option.

function decodifica() {
    const texto = $("texto-barras").value.trim();
    const error = $("error-barras");
    $("cabecera-cifras").hidden = true;
    $("cifras-leidas").textContent = "";
    error.textContent = "";
    $("texto-barras").removeAttribute("aria-invalid");
    if (texto === "") return;
    const r = llama("web_decodifica", ["string"], [texto]);
    if (r.error !== 0) {
        error.textContent = `Codigo de barras introducido incorrecto: ${r.mensaje}`;
        $("texto-barras").setAttribute("aria-invalid", "true");
        return;
    }
    $("cabecera-cifras").hidden = false;
    $("cifras-leidas").textContent = r.cifras.split("").join(" ");
}

// ---- Labels to print.

function numero(id) {
    const campo = $(id);
    return campo.value.trim() === "" ? NaN : Number(campo.value.replace(",", "."));
}

// A field's value within its range, or the reason it is not.
function medida(id, nombre, entera) {
    const campo = $(id);
    const valor = numero(id);
    const minimo = Number(campo.min), maximo = campo.max === "" ? Infinity : Number(campo.max);
    if (Number.isFinite(valor) && valor >= minimo && valor <= maximo &&
        (!entera || Number.isInteger(valor)))
        return valor;
    const rango = maximo === Infinity ? `desde ${minimo}` : `de ${minimo} a ${maximo}`;
    throw new Error(`'${nombre}' necesita ${entera ? "un numero entero" : "un numero"} ${rango}, ` +
                    `no ${campo.value === "" ? "nada" : campo.value}`);
}

function mm(valor) {
    return `${Number(valor.toFixed(6))}mm`;
}

// One label in millimetres from (x, y), drawn as the library draws it: white, the bars (a hair
// inside their dots on a grid, less the ink spread), the digits under their groups.
function etiqueta_en(e, x, y, padre) {
    const g = elemento("g", { class: "etiqueta", transform: `translate(${x} ${y})` }, padre);
    elemento("rect", { x: 0, y: 0, width: e.ancho, height: e.alto, fill: "#fff" }, g);
    for (const [tipo, , inicio, ancho] of e.piezas)
        if (tipo === 1)
            elemento("rect", {
                class: "barra", x: e.x0 + inicio * e.modulo + e.holgura, y: e.arriba,
                width: ancho * e.modulo - e.reduccion - 2 * e.holgura, height: e.alto_barras,
                fill: "#000",
            }, g);
    for (const [cifra, centro] of e.cifras) {
        const t = elemento("text", { x: centro, y: e.linea_base, "text-anchor": "middle",
                                     "font-family": e.letra, "font-size": e.cuerpo, fill: "#000" }, g);
        t.textContent = String(cifra);
    }
}

function lee_formulario() {
    const o = {
        modulo: medida("modulo", "Modulo", false),
        alto: medida("alto", "Alto de las barras", false),
        ppp: $("ppp").value.trim() === "" ? 0 : medida("ppp", "Puntos por pulgada", true),
        reduccion: medida("reduccion", "Reduccion", false),
        sin_texto: $("sin-texto").checked ? 1 : 0,
        copias: medida("copias", "Copias", true),
        hoja: $("hoja").value,
    };
    if (o.hoja !== "") {
        const propia = o.hoja === "propia";
        [o.ancho_hoja, o.alto_hoja] = propia
            ? [medida("hoja-ancho", "Ancho", false), medida("hoja-alto", "Alto", false)]
            : HOJAS[o.hoja];
        o.columnas = medida("columnas", "Columnas", true);
        o.filas = medida("filas", "Filas", true);
        o.margen = [0, 1, 2, 3].map((k) => medida(`margen-${k}`, "Margen", false));
        o.desde = medida("desde", "Desde la celda", true);
        if (o.desde > o.columnas * o.filas)
            throw new Error(`'Desde la celda' necesita un numero entero de 1 a ${o.columnas * o.filas}`);
    }
    return o;
}

// Millimetres as the program writes them: three decimals at most, a decimal comma.
function texto_mm(valor) {
    return String(Number(valor.toFixed(3))).replace(".", ",");
}

// The command line's warnings (codigo_barras --ppp): a narrow width that whole dots move by
// more than 5 %, or that has fewer than 2 dots.
const CAMBIO_AVISADO = 0.05;
const PUNTOS_LEGIBLES = 2;

function aviso_del_modulo(o, e) {
    if (o.ppp === 0) return "";
    const puntos = Math.round((e.modulo * o.ppp) / MM_POR_PULGADA);
    const cambio = (e.modulo - o.modulo) / o.modulo;
    if (Math.abs(cambio) <= CAMBIO_AVISADO && puntos >= PUNTOS_LEGIBLES) return "";
    const signo = cambio >= 0 ? "+" : "-";
    return `aviso: a ${o.ppp} ppp la barra estrecha mide ${texto_mm(e.modulo)} mm (${puntos} ` +
        `${puntos === 1 ? "punto" : "puntos"}), no ${texto_mm(o.modulo)} mm ` +
        `(${signo}${Math.round(Math.abs(cambio) * 100)} %)` +
        (puntos < PUNTOS_LEGIBLES ? "; con menos de 2 puntos el codigo puede no leerse" : "");
}

let aviso = "";

// The pages to print: each code copias times, on the sheet's cells from desde on, row by row,
// each label centred in its cell (on the grid of dots with ppp); without a sheet, a page a
// label, of its size.
function compone_paginas() {
    const o = lee_formulario();
    // Each value with its line's number, as the program's batches count them.
    const lineas = $("lista").value.split(/\r?\n/).map((l, k) => [l.trim(), k + 1])
        .filter(([l]) => l !== "");
    if (lineas.length === 0) throw new Error(`Escriba de 1 a ${geometria.max_cifras} cifras decimales`);
    const etiquetas = lineas.map(([l, numero]) => {
        const e = llama("web_etiqueta", ["string", "number", "number", "number", "number", "number"],
                        [l, o.modulo, o.alto, o.ppp, o.reduccion, o.sin_texto]);
        if (e.error !== 0) throw new Error(`linea ${numero}: ${motivo_cifras(l, e)}`);
        if (e.reduccion >= e.modulo)
            throw new Error(`'Reduccion' de ${texto_mm(o.reduccion)} mm no deja nada de la barra ` +
                            `estrecha, de ${texto_mm(e.modulo)} mm`);
        return e;
    });
    aviso = aviso_del_modulo(o, etiquetas[0]);
    const paginas = [];
    if (o.hoja === "") {
        for (const e of etiquetas)
            for (let c = 0; c < o.copias; c++)
                paginas.push({ ancho: e.ancho, alto: e.alto, etiquetas: [[e, 0, 0]] });
        return { paginas, o };
    }
    const celda = llama("web_celda", Array(8).fill("number"),
                        [o.ancho_hoja, o.alto_hoja, o.columnas, o.filas, ...o.margen]);
    if (celda.error !== 0 || !(celda.ancho > 0 && celda.alto > 0))
    {
        const margenes = o.margen.every((m) => m === o.margen[0]) ? [o.margen[0]] : o.margen;
        throw new Error(`los margenes '${margenes.map(texto_mm).join(margenes.length > 1 ? ";" : "")}' ` +
                        `no dejan sitio en una hoja de ${texto_mm(o.ancho_hoja)} x ` +
                        `${texto_mm(o.alto_hoja)} mm`);
    }
    const punto = o.ppp > 0 ? MM_POR_PULGADA / o.ppp : 0;
    const en_rejilla = (v) => (punto > 0 ? Math.round(v / punto) * punto : v);
    let pagina = null;
    let n = o.desde - 1;
    for (const e of etiquetas) {
        if (e.ancho > celda.ancho + HOLGURA_CELDA_MM || e.alto > celda.alto + HOLGURA_CELDA_MM)
            throw new Error(`la etiqueta mide ${texto_mm(e.ancho)} x ${texto_mm(e.alto)} mm y no ` +
                            `cabe en la celda de la hoja, de ${texto_mm(celda.ancho)} x ` +
                            `${texto_mm(celda.alto)} mm`);
        for (let c = 0; c < o.copias; c++) {
            if (pagina === null || n === o.columnas * o.filas) {
                if (pagina !== null) n = 0;
                pagina = { ancho: o.ancho_hoja, alto: o.alto_hoja, etiquetas: [] };
                paginas.push(pagina);
            }
            const columna = n % o.columnas, fila = Math.floor(n / o.columnas);
            const x = o.margen[3] + columna * celda.ancho + (celda.ancho - e.ancho) / 2;
            const y = o.margen[0] + fila * celda.alto + (celda.alto - e.alto) / 2;
            pagina.etiquetas.push([e, en_rejilla(x), en_rejilla(y)]);
            n++;
        }
    }
    return { paginas, o };
}

// A page as one SVG in millimetres: the labels placed inside it keep their places to a
// fraction of a dot, where boxes placed by CSS would be moved to whole pixels.
function div_de_pagina(p, indice) {
    const div = document.createElement("div");
    div.className = "hoja";
    div.style.width = mm(p.ancho);
    div.style.height = mm(p.alto);
    if (indice !== undefined) div.style.page = `p${indice}`;
    const svg = elemento("svg", {
        xmlns: NS_SVG, viewBox: `0 0 ${p.ancho} ${p.alto}`, width: mm(p.ancho), height: mm(p.alto),
        "shape-rendering": "crispEdges",
    }, div);
    for (const [e, x, y] of p.etiquetas) etiqueta_en(e, x, y, svg);
    return div;
}

function prepara_etiquetas() {
    const error = $("error-etiquetas");
    let resultado;
    try {
        resultado = compone_paginas();
    } catch (e) {
        error.textContent = e.message;
        $("resumen-etiquetas").textContent = "";
        $("aviso-etiquetas").textContent = "";
        $("impresion").replaceChildren();
        $("vista-previa").replaceChildren();
        return;
    }
    error.textContent = "";
    const { paginas, o } = resultado;
    const n = paginas.reduce((s, p) => s + p.etiquetas.length, 0);
    $("resumen-etiquetas").textContent =
        `${n} ${n === 1 ? "etiqueta" : "etiquetas"} en ${paginas.length} ` +
        `${paginas.length === 1 ? "pagina" : "paginas"}`;
    $("aviso-etiquetas").textContent = aviso;
    // Every page its own size: one named page each when they differ (no sheet).
    const una_medida = o.hoja !== "";
    let reglas = "";
    if (una_medida) {
        reglas = `@page { size: ${mm(o.ancho_hoja)} ${mm(o.alto_hoja)}; margin: 0; }`;
    } else {
        reglas = `@page { size: ${mm(paginas[0].ancho)} ${mm(paginas[0].alto)}; margin: 0; }`;
        paginas.forEach((p, k) => {
            reglas += `\n@page p${k} { size: ${mm(p.ancho)} ${mm(p.alto)}; margin: 0; }`;
        });
    }
    $("estilo-pagina").textContent = reglas;
    $("impresion").replaceChildren(...paginas.map((p, k) => div_de_pagina(p, una_medida ? undefined : k)));
    // The first page on screen, scaled to the preview's width.
    const vista = $("vista-previa");
    const primera = div_de_pagina(paginas[0]);
    vista.replaceChildren(primera);
    const disponible = vista.parentElement.clientWidth - 16;
    const ancho_px = (paginas[0].ancho / MM_POR_PULGADA) * 96;
    const escala = Math.min(1, disponible / ancho_px);
    primera.style.transform = `scale(${escala})`;
    primera.style.transformOrigin = "0 0";
    vista.style.width = `${ancho_px * escala}px`;
    vista.style.height = `${((paginas[0].alto / MM_POR_PULGADA) * 96) * escala}px`;
}

function hoja_elegida() {
    const valor = $("hoja").value;
    const con_hoja = valor !== "";
    for (const id of ["columnas", "filas", "margen-0", "margen-1", "margen-2", "margen-3", "desde"])
        $(id).disabled = !con_hoja;
    $("hoja-ancho").disabled = $("hoja-alto").disabled = valor !== "propia";
    if (HOJAS[valor]) [$("hoja-ancho").value, $("hoja-alto").value] = HOJAS[valor];
}

// ---- Reading: the camera frame after frame, or a photo, in the worker.

// Started at the first reading, so that it does not compile its module while the page
// draws its first code.
let trabajador = null;
let ocupado = false;
let siguiente_id = 0;
const esperas = new Map();
window.estadisticas = { fotogramas: 0, ms: 0 };

function lee_en_trabajador(datos, ancho, alto, camara) {
    if (trabajador === null) {
        trabajador = new Worker("trabajador.js");
        trabajador.onmessage = respuesta_del_trabajador;
    }
    const id = siguiente_id++;
    return new Promise((resuelve) => {
        esperas.set(id, resuelve);
        trabajador.postMessage({ id, rgba: datos.buffer, ancho, alto, camara }, [datos.buffer]);
    });
}

function respuesta_del_trabajador(ev) {
    const resuelve = esperas.get(ev.data.id);
    esperas.delete(ev.data.id);
    if (resuelve) resuelve(ev.data);
}

const vistos = new Map();

// Always hh:mm:ss: the locale's own form drops the hour's leading zero before ten.
function hora() {
    const d = new Date();
    return [d.getHours(), d.getMinutes(), d.getSeconds()]
        .map((n) => String(n).padStart(2, "0"))
        .join(":");
}

function anade_leido(cifras, origen) {
    const li = document.createElement("li");
    const codigo = `${cifras.slice(0, -1)} - ${cifras.slice(-1)}`;
    li.dataset.cifras = cifras;
    li.textContent = `${codigo} (${origen}, ${hora()})`;
    $("leidos").appendChild(li);
}

let flujo = null;
let lienzo_camara = null;

function marca_codigos(codigos, ancho, alto) {
    const marcas = $("marcas");
    if (marcas.width !== ancho || marcas.height !== alto) {
        marcas.width = ancho;
        marcas.height = alto;
    }
    const c = marcas.getContext("2d");
    c.clearRect(0, 0, ancho, alto);
    c.lineWidth = Math.max(2, ancho / 200);
    c.strokeStyle = "#00e676";
    for (const k of codigos) {
        c.save();
        c.translate(k.x, k.y);
        c.rotate(k.angulo);
        c.strokeRect(-k.largo / 2, -k.alto / 2, k.largo, k.alto);
        c.restore();
    }
}

async function fotograma() {
    if (!flujo) return;
    const video = $("video");
    if (!ocupado && video.readyState >= 2 && video.videoWidth > 0) {
        ocupado = true;
        const ancho = video.videoWidth, alto = video.videoHeight;
        if (!lienzo_camara) lienzo_camara = document.createElement("canvas");
        lienzo_camara.width = ancho;
        lienzo_camara.height = alto;
        const c = lienzo_camara.getContext("2d", { willReadFrequently: true });
        c.drawImage(video, 0, 0, ancho, alto);
        const datos = c.getImageData(0, 0, ancho, alto).data;
        const r = await lee_en_trabajador(datos, ancho, alto, true);
        window.estadisticas.fotogramas++;
        window.estadisticas.ms += r.ms;
        marca_codigos(r.codigos, ancho, alto);
        for (const k of r.codigos) {
            if (vistos.has(k.cifras)) continue;
            vistos.set(k.cifras, Date.now());
            anade_leido(k.cifras, "camara");
        }
        ocupado = false;
    }
    requestAnimationFrame(fotograma);
}

async function abre_camara() {
    const boton = $("camara");
    if (flujo) {
        for (const pista of flujo.getTracks()) pista.stop();
        flujo = null;
        $("visor").hidden = true;
        boton.textContent = "Abrir la camara";
        boton.setAttribute("aria-pressed", "false");
        $("estado-lectura").textContent = "Camara cerrada";
        return;
    }
    try {
        flujo = await navigator.mediaDevices.getUserMedia({
            video: { facingMode: { ideal: "environment" }, width: { ideal: 640 }, height: { ideal: 480 } },
            audio: false,
        });
    } catch (e) {
        $("estado-lectura").textContent = `No se puede abrir la camara: ${e.message}`;
        return;
    }
    const video = $("video");
    video.srcObject = flujo;
    await video.play();
    $("visor").hidden = false;
    boton.textContent = "Cerrar la camara";
    boton.setAttribute("aria-pressed", "true");
    $("estado-lectura").textContent = "Camara abierta: acerque un codigo";
    requestAnimationFrame(fotograma);
}

async function lee_foto(fichero) {
    if (!fichero) return;
    $("estado-lectura").textContent = `Leyendo ${fichero.name}...`;
    let mapa;
    try {
        mapa = await createImageBitmap(fichero);
    } catch (e) {
        $("estado-lectura").textContent = `${fichero.name}: no es una imagen`;
        return;
    }
    const lienzo = document.createElement("canvas");
    lienzo.width = mapa.width;
    lienzo.height = mapa.height;
    const c = lienzo.getContext("2d");
    c.drawImage(mapa, 0, 0);
    const datos = c.getImageData(0, 0, mapa.width, mapa.height).data;
    const r = await lee_en_trabajador(datos, mapa.width, mapa.height, false);
    for (const k of r.codigos) anade_leido(k.cifras, fichero.name);
    $("estado-lectura").textContent = r.codigos.length === 0
        ? `${fichero.name}: no se encuentra ningun codigo de barras`
        : `${fichero.name}: ${r.codigos.length} ${r.codigos.length === 1 ? "codigo leido" : "codigos leidos"}`;
}

// ---- Start.

function empieza(m) {
    biblioteca = m;
    geometria = JSON.parse(m.ccall("web_geometria", "string", [], []));
    $("cargando").remove();
    $("cifras").addEventListener("input", codifica);
    $("texto-barras").addEventListener("input", decodifica);
    $("descarga-svg").addEventListener("click", descarga_svg);
    $("descarga-png").addEventListener("click", descarga_png);
    $("form-etiquetas").addEventListener("input", prepara_etiquetas);
    $("hoja").addEventListener("change", () => { hoja_elegida(); prepara_etiquetas(); });
    $("imprimir").addEventListener("click", () => { prepara_etiquetas(); window.print(); });
    $("camara").addEventListener("click", abre_camara);
    $("foto").addEventListener("change", (ev) => lee_foto(ev.target.files[0]));
    const zona = $("zona-foto");
    zona.addEventListener("dragover", (ev) => { ev.preventDefault(); zona.classList.add("encima"); });
    zona.addEventListener("dragleave", () => zona.classList.remove("encima"));
    zona.addEventListener("drop", (ev) => {
        ev.preventDefault();
        zona.classList.remove("encima");
        lee_foto(ev.dataTransfer.files[0]);
    });
    codifica();
    hoja_elegida();
    prepara_etiquetas();
    document.body.dataset.listo = "1";
}

CodigoBarras().then(empieza);

if ("serviceWorker" in navigator && location.protocol !== "file:")
    navigator.serviceWorker.register("sw.js").catch(() => {});
