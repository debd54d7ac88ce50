"""The web page (web/, built by web/construye.sh) in headless Chromium driven by Selenium:
digits to code (the program's bar text and check digit, the SVG's bars of the layout's
widths, bad input in the program's words), bar text to digits as the menu's option 2, the
downloads, labels printed to PDF through DevTools and measured by pdftoppm, a photo given
to the file input, the page offline, keyboard and labels, screenshots at a phone's and a
desktop's size with nothing overflowing; and, in Camara, Chromium's fake camera playing a
video made from the program's own label (moving, turned, blurred, entering and leaving)
and one with no code.

Run as `prueba_web.py Pagina` or `prueba_web.py Camara`; CODIGO_BARRAS_PAGINA is the
built page's directory."""

import base64
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

import numpy
from PIL import Image, ImageFilter
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from apoyo import comun, navegador

PAGINA = os.environ.get("CODIGO_BARRAS_PAGINA") or os.path.join(comun.RAIZ, "build", "pagina")
MM_POR_PULGADA = 25.4
PUNTOS_PDF_POR_PULGADA = 72
ANCHOS_MODULOS = {"0": 1, "1": 2, "2": 4}
ANCHO_MUNDO_MODULO = 0.25  # the window's narrow width, in its world units
INICIO_CODIGO = -11.0
ZONA_QUIETA = 10
MODULOS_EN_VERTICAL = 16


def etiqueta_png(directorio, cifras, *opciones):
    """The program's label of cifras as a grey PIL picture."""
    ruta = os.path.join(directorio, "etiqueta-%s.png" % cifras)
    estado, _, err = comun.ejecuta("--cifras", cifras, "--etiqueta", *opciones, "--png", ruta)
    assert estado == 0, err
    return Image.open(ruta).convert("L")


def con_control(cifras):
    return cifras + str(comun.digito_de_control(cifras))


def modulos_del_codigo(cifras):
    """A code's width in narrow widths: a separator before each group, then its elements."""
    return sum(1 + sum(ANCHOS_MODULOS[e] for e in g) for g in comun.codigo_de(cifras))


class Pagina(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temporal = tempfile.TemporaryDirectory(prefix="web-")
        cls.descargas = os.path.join(cls.temporal.name, "descargas")
        os.mkdir(cls.descargas)
        cls.servidor = navegador.servidor(PAGINA)
        cls.url = cls.servidor.__enter__()
        cls.navegador = navegador.chromium(descargas=cls.descargas)
        cls.d = cls.navegador.__enter__()
        navegador.espera_lista(cls.d, cls.url)

    @classmethod
    def tearDownClass(cls):
        cls.navegador.__exit__(None, None, None)
        cls.servidor.__exit__(None, None, None)
        cls.temporal.cleanup()

    def escribe(self, campo, texto):
        e = self.d.find_element(By.ID, campo)
        e.send_keys(Keys.CONTROL, "a")
        e.send_keys(Keys.DELETE)
        if texto:
            e.send_keys(texto)
        return e

    def texto(self, id_):
        return self.d.find_element(By.ID, id_).text

    def test_cifras_dan_el_codigo_del_programa(self):
        for cifras in ["12345", "7", "0", "12345678901234567", "31415926"]:
            with self.subTest(cifras=cifras):
                self.escribe("cifras", cifras)
                estado, salida, _ = comun.ejecuta("--cifras", cifras)
                self.assertEqual(estado, 0)
                barras, linea = salida.decode().splitlines()
                self.assertEqual(self.texto("barras"), barras)
                self.assertEqual(self.texto("linea"), linea)
                self.assertEqual(linea, "%s - %d" % (cifras, comun.digito_de_control(cifras)))
                self.assertEqual(self.texto("error-cifras"), "")
                # The bars: every group's three black elements, each its value's width,
                # from the code's start, a separator's white before each group.
                esperadas = []
                x = INICIO_CODIGO
                for grupo in comun.codigo_de(cifras):
                    x += ANCHO_MUNDO_MODULO
                    for k, valor in enumerate(grupo):
                        ancho = ANCHOS_MODULOS[valor] * ANCHO_MUNDO_MODULO
                        if k % 2 == 0:
                            esperadas.append((round(x, 6), ancho))
                        x += ancho
                barras_svg = self.d.execute_script(
                    "return [...document.querySelectorAll('#dibujo rect.barra')]"
                    ".map(r => [Number(r.getAttribute('x')), Number(r.getAttribute('width'))])")
                self.assertEqual([(round(a, 6), b) for a, b in barras_svg], esperadas)
                # The value drawings under each element: one per element.
                lineas = self.d.execute_script(
                    "return document.querySelectorAll('#dibujo line').length")
                trazos = {"0": 4, "1": 2, "2": 5}
                self.assertEqual(lineas, sum(trazos[e] for g in comun.codigo_de(cifras) for e in g))

    def test_entrada_mala_en_palabras_del_programa(self):
        for texto in ["12a45", "123456789012345678", " 1", "-1"]:
            with self.subTest(texto=texto):
                self.escribe("cifras", texto)
                estado, _, err = comun.ejecuta("--cifras", texto)
                self.assertEqual(estado, 1)
                mensaje = err.decode().strip().removeprefix("codigo_barras: ")
                self.assertEqual(self.texto("error-cifras"), mensaje)
                self.assertEqual(self.texto("barras"), "")
                self.assertEqual(
                    self.d.find_element(By.ID, "cifras").get_attribute("aria-invalid"), "true")
        self.escribe("cifras", "")
        self.assertEqual(self.texto("error-cifras"), "Escriba de 1 a 17 cifras decimales")

    def test_barras_a_cifras_como_la_opcion_2(self):
        casos = ["20000" + "".join(comun.codigo_de("12345")[1:-1]) + "20000",
                 "".join(comun.codigo_de("31415926")),
                 # A group that is no digit's gives none, and the check digit is not checked.
                 "20000110001111110100" + "20000",
                 "200001100020000", "2000011000", "20000110002000", "20000110003000020000",
                 "200002000020000", "01100" * 4]
        for barras in casos:
            with self.subTest(barras=barras):
                self.escribe("texto-barras", barras)
                _, salida, _ = comun.ejecuta(entrada=b"2\n" + barras.encode() + b"\n\n")
                if comun.CABECERA_CIFRAS in salida:
                    cifras = salida.split(comun.CABECERA_CIFRAS)[1].split(b"\n")[0].decode()
                    self.assertEqual(self.texto("cifras-leidas"), cifras.strip())
                    self.assertEqual(self.texto("error-barras"), "")
                else:
                    self.assertIn(comun.RECHAZO.strip(), salida)
                    self.assertTrue(self.texto("error-barras").startswith(
                        "Codigo de barras introducido incorrecto"), self.texto("error-barras"))
                    self.assertEqual(self.texto("cifras-leidas"), "")

    def test_descargas_svg_y_png_se_leen(self):
        self.escribe("cifras", "2718281")
        for boton, nombre in [("descarga-svg", "codigo-2718281.svg"),
                              ("descarga-png", "codigo-2718281.png")]:
            with self.subTest(nombre=nombre):
                self.d.find_element(By.ID, boton).click()
                ruta = os.path.join(self.descargas, nombre)
                comun.hasta(lambda: os.path.exists(ruta) and os.path.getsize(ruta) > 0, 20,
                            "no llega " + nombre)
                if nombre.endswith(".svg"):
                    png = ruta + ".png"
                    subprocess.run(["rsvg-convert", "-o", png, ruta], check=True, timeout=30)
                    ruta = png
                with Image.open(ruta) as imagen:
                    self.assertEqual(imagen.size, (800, 500))
                estado, salida, _ = comun.ejecuta("--leer", ruta)
                self.assertEqual((estado, salida), (0, b"2 7 1 8 2 8 1 5\n"))

    def test_impresion_a_tamano_real(self):
        """A4, 3 x 8, desde 2, two copies of three codes, at 300 dots per inch: the PDF's
        page is A4, each label's bars start where the centred label puts them on the dots,
        within half a dot, and every bar is 4, 8 or 16 dots (a 0.33 mm narrow width)."""
        ppp = 300
        valores = {"lista": "12345\n7\n31415926", "modulo": "0.33", "alto": "15", "ppp": str(ppp),
                   "reduccion": "0", "copias": "2", "columnas": "3", "filas": "8",
                   "margen-0": "12", "margen-1": "8", "margen-2": "12", "margen-3": "8",
                   "desde": "2"}
        self.d.execute_script("document.getElementById('hoja').value = 'A4';"
                              "document.getElementById('hoja').dispatchEvent(new Event('change'));")
        for campo, valor in valores.items():
            self.escribe(campo, valor)
        self.assertEqual(self.texto("error-etiquetas"), "")
        self.assertEqual(self.texto("resumen-etiquetas"), "6 etiquetas en 1 pagina")
        pdf = base64.b64decode(self.d.execute_cdp_cmd(
            "Page.printToPDF", {"preferCSSPageSize": True, "printBackground": True})["data"])
        ruta = os.path.join(self.temporal.name, "hoja.pdf")
        with open(ruta, "wb") as f:
            f.write(pdf)
        info = subprocess.run(["pdfinfo", ruta], capture_output=True, text=True, check=True).stdout
        self.assertRegex(info, r"Pages:\s+1\n")
        ancho_pt, alto_pt = map(float, re.search(r"Page size:\s+([\d.]+) x ([\d.]+) pts",
                                                 info).groups())
        # Chromium makes a page of whole CSS pixels (a 96th of an inch), in steps of a 300th
        # of an inch: the page asks 210 x 297 mm, and gets them to within a CSS pixel.
        pixel_css = MM_POR_PULGADA / 96
        self.assertAlmostEqual(ancho_pt * MM_POR_PULGADA / PUNTOS_PDF_POR_PULGADA, 210,
                               delta=pixel_css)
        self.assertAlmostEqual(alto_pt * MM_POR_PULGADA / PUNTOS_PDF_POR_PULGADA, 297,
                               delta=pixel_css)
        pgm = subprocess.run(["pdftoppm", "-r", str(ppp), "-aa", "no", "-aaVector", "no", "-gray",
                              ruta], capture_output=True, check=True, timeout=60).stdout
        cabecera = re.match(rb"P5\s+(\d+)\s+(\d+)\s+255\s", pgm)
        ancho, alto = int(cabecera.group(1)), int(cabecera.group(2))
        hoja = numpy.frombuffer(pgm[cabecera.end():], numpy.uint8).reshape(alto, ancho)
        punto = MM_POR_PULGADA / ppp
        modulo = round(0.33 / punto) * punto
        alto_barras = round(15 / punto) * punto
        celda_x, celda_y = (210 - 16) / 3, (297 - 24) / 8
        etiquetas = [c for c in ["12345", "7", "31415926"] for _ in range(2)]
        self.assertFalse((hoja[:round(12 / punto) + round(celda_y / punto),
                               round(8 / punto):round((8 + celda_x) / punto)] < 128).any(),
                         "la celda 1, antes de desde, no esta en blanco")
        for n, cifras in enumerate(etiquetas, start=1):
            with self.subTest(celda=n, cifras=cifras):
                columna, fila = n % 3, n // 3
                ancho_et = (2 * ZONA_QUIETA + modulos_del_codigo(cifras) + 1) * modulo
                alto_et = alto_barras + MODULOS_EN_VERTICAL * modulo
                x = round((8 + columna * celda_x + (celda_x - ancho_et) / 2) / punto) * punto
                y = round((12 + fila * celda_y + (celda_y - alto_et) / 2) / punto) * punto
                # The bars' first edge, in dots, and the runs of black across their middle.
                borde = (x + (ZONA_QUIETA + 1) * modulo) / punto
                fila_px = round((y + 4 * modulo + alto_barras / 2) / punto)
                linea = hoja[fila_px, round(x / punto) - 2:round((x + ancho_et) / punto) + 2] < 128
                negros = numpy.flatnonzero(linea) + round(x / punto) - 2
                self.assertLessEqual(abs(negros[0] - borde), 0.5)
                # The bars' top, down the middle of the start delimiter's bar.
                arriba = (y + 4 * modulo) / punto
                columna_px = hoja[round(y / punto) - 2:round((y + alto_et) / punto),
                                  negros[0] + 8] < 128
                self.assertLessEqual(
                    abs(numpy.flatnonzero(columna_px)[0] + round(y / punto) - 2 - arriba), 0.5)
                cambios = numpy.flatnonzero(numpy.diff(linea.astype(int)))
                tramos = numpy.diff(cambios)[::2]
                esperados = [ANCHOS_MODULOS[e] * 4 for g in comun.codigo_de(cifras)
                             for e in g[0::2]]
                self.assertEqual(tramos.tolist(), esperados)

    def test_etiquetas_mal_pedidas_en_palabras_del_programa(self):
        """The page's refusals and warnings, against the program's for the same request."""
        casos = [
            ({"lista": "12345\n\n12a45"}, ["--cifras", "-"], b"12345\n\n12a45\n", "error"),
            ({"lista": "12345678901234567", "modulo": "1"}, ["--modulo", "1"], None, "error"),
            ({"margen-0": "110", "margen-1": "110", "margen-2": "110", "margen-3": "110"},
             ["--margen", "110"], None, "error"),
            ({"ppp": "203"}, ["--ppp", "203"], None, "aviso"),
            ({"ppp": "100", "modulo": "0.2"}, ["--ppp", "100", "--modulo", "0.2"], None, "aviso"),
        ]
        base = {"lista": "12345", "modulo": "0.33", "alto": "15", "ppp": "", "reduccion": "0",
                "copias": "1", "columnas": "3", "filas": "8", "desde": "1", "margen-0": "10",
                "margen-1": "10", "margen-2": "10", "margen-3": "10"}
        self.d.execute_script("document.getElementById('hoja').value = 'A4';"
                              "document.getElementById('hoja').dispatchEvent(new Event('change'));")
        for campos, opciones, entrada, donde in casos:
            with self.subTest(opciones=opciones):
                for campo, valor in {**base, **campos}.items():
                    self.escribe(campo, valor)
                orden = ([] if entrada else ["--cifras", {**base, **campos}["lista"]]) + opciones
                if "--rejilla" not in orden:
                    orden += ["--rejilla", "3x8"]
                _, _, err = comun.ejecuta(*orden, "--etiqueta", "--hoja", "A4", "--pdf",
                                          os.path.join(self.temporal.name, "hoja.pdf"),
                                          entrada=entrada)
                # The page passes over a list's empty lines, which a batch names.
                mensaje = err.decode().splitlines()[-1].removeprefix("codigo_barras: ")
                self.assertEqual(self.texto("error-etiquetas" if donde == "error"
                                            else "aviso-etiquetas"), mensaje)

    def test_foto_con_varios_codigos(self):
        valores = ["12345", "7", "31415926"]
        foto = Image.new("L", (1400, 1000), 205)
        for cifras, (x, y, angulo) in zip(valores, [(60, 80, 0), (700, 150, 25), (250, 560, -12)]):
            etiqueta = etiqueta_png(self.temporal.name, cifras)
            girada = etiqueta.rotate(angulo, expand=True, fillcolor=255, resample=Image.BILINEAR)
            mascara = etiqueta.point(lambda _: 255).rotate(angulo, expand=True)
            foto.paste(girada, (x, y), mascara)
        foto = foto.filter(ImageFilter.GaussianBlur(1.2))
        ruido = numpy.random.default_rng(7).normal(0, 6, (1000, 1400))
        foto = Image.fromarray(numpy.clip(numpy.asarray(foto) + ruido, 0, 255).astype(numpy.uint8))
        ruta = os.path.join(self.temporal.name, "foto.jpg")
        foto.convert("RGB").save(ruta, quality=85)
        self.d.execute_script("document.getElementById('leidos').replaceChildren()")
        self.d.find_element(By.ID, "foto").send_keys(ruta)
        comun.hasta(lambda: "foto.jpg:" in self.texto("estado-lectura"), 60, "la foto no se lee")
        leidos = self.d.execute_script(
            "return [...document.querySelectorAll('#leidos li')].map(l => l.dataset.cifras)")
        self.assertEqual(sorted(leidos), sorted(con_control(c) for c in valores))

    def test_sin_conexion(self):
        """Once loaded, the service worker serves the page with the network gone."""
        comun.hasta(lambda: self.d.execute_script(
            "return navigator.serviceWorker.controller !== null"), 30,
            "el service worker no controla la pagina", pausa=0.2)
        self.d.execute_cdp_cmd("Network.enable", {})
        self.d.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": True, "latency": 0, "downloadThroughput": 0, "uploadThroughput": 0})
        try:
            navegador.espera_lista(self.d, self.url)
            self.escribe("cifras", "99")
            self.assertEqual(self.texto("linea"), "99 - %d" % comun.digito_de_control("99"))
        finally:
            self.d.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": False, "latency": 0, "downloadThroughput": -1,
                "uploadThroughput": -1})
            navegador.espera_lista(self.d, self.url)

    def test_teclado_y_etiquetas(self):
        sin_nombre = self.d.execute_script("""
            return [...document.querySelectorAll('input, select, textarea, button')]
              .filter(e => !(e.labels && e.labels.length) && !e.textContent.trim()
                           && !e.getAttribute('aria-label'))
              .map(e => e.id)""")
        self.assertEqual(sin_nombre, [])
        self.d.find_element(By.TAG_NAME, "body").send_keys(Keys.TAB)
        self.assertEqual(self.d.switch_to.active_element.get_attribute("class"), "saltar")
        # Typing only, from the field: the code comes and is announced in a live region.
        campo = self.escribe("cifras", "")
        campo.send_keys("4711")
        self.assertEqual(self.d.find_element(By.ID, "resultado-codificar")
                         .get_attribute("aria-live"), "polite")
        self.assertEqual(self.texto("linea"), "4711 - %d" % comun.digito_de_control("4711"))
        self.assertEqual(self.d.find_element(By.ID, "leidos").get_attribute("aria-live"), "polite")

    def test_pantallas_sin_desbordes(self):
        for ancho, alto in [(360, 640), (1280, 800)]:
            with self.subTest(ancho=ancho):
                self.d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": ancho, "height": alto, "deviceScaleFactor": 1,
                    "mobile": ancho < 600})
                try:
                    navegador.espera_lista(self.d, self.url)
                    self.escribe("cifras", "12345678901234567")
                    self.assertEqual(self.d.execute_script("return innerWidth"), ancho)
                    desbordes = self.d.execute_script("""
                        const ancho = document.documentElement.clientWidth;
                        const fuera = [];
                        for (const e of document.querySelectorAll('body *')) {
                          const r = e.getBoundingClientRect();
                          if (r.width === 0 || e.closest('.oculto-visual, .saltar, #impresion'))
                            continue;
                          if (r.right > ancho + 0.5 || r.left < -0.5)
                            fuera.push((e.id || e.tagName) + ' ' + r.left + '..' + r.right);
                        }
                        if (document.documentElement.scrollWidth > ancho)
                          fuera.push('scrollWidth ' + document.documentElement.scrollWidth);
                        return fuera;""")
                    self.assertEqual(desbordes, [])
                    self.d.save_screenshot(os.path.join(
                        os.environ.get("CODIGO_BARRAS_CAPTURAS", self.temporal.name),
                        "pagina-%dx%d.png" % (ancho, alto)))
                finally:
                    self.d.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


# ---- The fake camera.

ANCHO_VIDEO, ALTO_VIDEO, IMAGENES_POR_SEGUNDO = 640, 480, 15


def escribe_y4m(ruta, fotogramas):
    """Grey frames as a 4:2:0 video, its colour planes neutral."""
    color = bytes([128]) * (ANCHO_VIDEO * ALTO_VIDEO // 2)
    with open(ruta, "wb") as f:
        f.write(b"YUV4MPEG2 W%d H%d F%d:1 Ip A1:1 C420jpeg\n"
                % (ANCHO_VIDEO, ALTO_VIDEO, IMAGENES_POR_SEGUNDO))
        for fotograma in fotogramas:
            f.write(b"FRAME\n" + fotograma.tobytes() + color)


def fondo(generador):
    ruido = generador.normal(0, 5, (ALTO_VIDEO, ANCHO_VIDEO))
    grad = numpy.linspace(170, 215, ANCHO_VIDEO)[None, :]
    return Image.fromarray(numpy.clip(grad + ruido, 0, 255).astype(numpy.uint8))


def fotogramas_con_codigo(etiqueta):
    """Empty, then the label entering at the left, crossing turned by 8 degrees and leaving
    at the right; empty again; then turning from -35 to 35 degrees in the middle, ever more
    blurred, and leaving upwards."""
    generador = numpy.random.default_rng(3)
    etiqueta = etiqueta.resize((round(etiqueta.width * 0.75), round(etiqueta.height * 0.75)),
                               Image.BILINEAR)
    vistas = [None] * 6
    for k in range(30):
        x = -etiqueta.width + k * (ANCHO_VIDEO + etiqueta.width) / 29
        vistas.append((x, 150 + 2 * k, 8, 0))
    vistas += [None] * 6
    for k in range(24):
        vistas.append((ANCHO_VIDEO / 2 - etiqueta.width / 2, 120, -35 + 70 * k / 23, 1.4 * k / 23))
    for k in range(8):
        vistas.append((ANCHO_VIDEO / 2 - etiqueta.width / 2, 120 - 60 * k, 35, 1.4))
    for vista in vistas:
        imagen = fondo(generador)
        if vista is not None:
            x, y, angulo, desenfoque = vista
            girada = etiqueta.rotate(angulo, expand=True, fillcolor=255, resample=Image.BILINEAR)
            mascara = etiqueta.point(lambda _: 255).rotate(angulo, expand=True)
            imagen.paste(girada, (round(x), round(y)), mascara)
            if desenfoque > 0:
                imagen = imagen.filter(ImageFilter.GaussianBlur(desenfoque))
        yield imagen


def fotogramas_sin_codigo():
    """Bars that are no code (random widths), a moving dark block and noise."""
    generador = numpy.random.default_rng(5)
    for k in range(40):
        imagen = numpy.asarray(fondo(generador)).copy()
        x = 40 + 8 * k
        for _ in range(30):
            ancho = int(generador.integers(2, 12))
            imagen[100:300, x:x + ancho] = 30
            x += ancho + int(generador.integers(2, 12))
        imagen[320:420, (10 * k) % 560:(10 * k) % 560 + 80] = 60
        yield Image.fromarray(imagen)


def zona_a_las_cinco():
    """A time zone (Etc/GMT names count the other way) in which the hour now is 5."""
    desfase = 5 - time.gmtime().tm_hour
    if desfase < -12:
        desfase += 24
    return "Etc/GMT%+d" % -desfase if desfase else "Etc/GMT"


class Camara(unittest.TestCase):
    def setUp(self):
        self.temporal = tempfile.TemporaryDirectory(prefix="web-camara-")
        self.addCleanup(self.temporal.cleanup)

    def lee_video(self, fotogramas, vueltas=2):
        return self._lee_video(list(fotogramas), vueltas)

    def _lee_video(self, fotogramas, vueltas):
        """Plays the frames to the page's camera, in a loop, vueltas times from the first
        frame read: the codes listed, the reading's figures and the list's text."""
        video = os.path.join(self.temporal.name, "camara.y4m")
        escribe_y4m(video, fotogramas)
        with navegador.servidor(PAGINA) as url, navegador.chromium(video=video) as d:
            # A zone where it is five in the morning now: the list's hour has one digit.
            d.execute_cdp_cmd("Emulation.setTimezoneOverride", {"timezoneId": zona_a_las_cinco()})
            navegador.espera_lista(d, url)
            d.find_element(By.ID, "camara").click()
            comun.hasta(lambda: d.execute_script("return estadisticas.fotogramas") > 0, 30,
                        "la camara no da fotogramas")
            # The video's loops, and at least six frames read however slow the reader.
            time.sleep(vueltas * len(fotogramas) / IMAGENES_POR_SEGUNDO)
            comun.hasta(lambda: d.execute_script("return estadisticas.fotogramas") >= 6, 120,
                        "la camara no da seis fotogramas", pausa=0.2)
            leidos = d.execute_script(
                "return [...document.querySelectorAll('#leidos li')].map(l => l.dataset.cifras)")
            estadisticas = d.execute_script("return estadisticas")
            print("%s: %d fotogramas leidos, %.1f ms de media" % (
                self.id().split(".")[-1], estadisticas["fotogramas"],
                estadisticas["ms"] / estadisticas["fotogramas"]), file=sys.stderr)
            return leidos, estadisticas, d.find_element(By.ID, "leidos").text

    def test_codigo_en_movimiento_listado_una_vez(self):
        cifras = "31415926"
        etiqueta = etiqueta_png(self.temporal.name, cifras)
        leidos, estadisticas, texto = self.lee_video(fotogramas_con_codigo(etiqueta))
        self.assertEqual(leidos, [con_control(cifras)])
        self.assertRegex(texto, r"^%s - %d \(camara, \d\d:\d\d:\d\d\)$"
                         % (cifras, comun.digito_de_control(cifras)))

    def test_video_sin_codigo_no_lista_nada(self):
        leidos, estadisticas, _ = self.lee_video(fotogramas_sin_codigo())
        self.assertGreater(estadisticas["fotogramas"], 5)
        self.assertEqual(leidos, [])


if __name__ == "__main__":
    unittest.main()
