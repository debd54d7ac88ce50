"""--leer against pictures the program draws and ImageMagick then turns, blurs, noises,
fades, squeezes into JPEG or places in a larger page; against every kind of PNG, JPEG and
PNM; against pictures with no readable code (a wrong check digit, noise, text); the
messages for files that are missing, not pictures, cut or damaged; and the code read
redrawn through --png and --svg as --cifras draws it.

The pictures are made in parallel in one temporary directory."""

import concurrent.futures
import errno
import os
import pty
import re
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

from apoyo import comun, hechas

CONVERT = "/usr/bin/convert"
LINEA_12345 = b"1 2 3 4 5 3\n"
LINEA_LARGA = b"3 1 4 1 5 9 2 6 5 3 5 6\n"
NO_HAY_CODIGO = re.compile(rb"^codigo_barras: no se encuentra ningun codigo de barras en '.*'\n$")

# The window's picture cut to its bars and shrunk to a third: a label of 2-pixel modules
# with a white margin, which the ImageMagick variants below start from.
RECORTE_ETIQUETA = ["-crop", "x100+0+200", "+repage", "-filter", "box", "-resize", "33.3333%",
                    "-bordercolor", "white", "-border", "20"]

# Name, the picture it starts from, ImageMagick's options, and the extension written.
VARIANTES = [
    ("etiqueta", "etiqueta", [], "png"),
    ("girada_30", "etiqueta", ["-background", "white", "-rotate", "30"], "png"),
    ("de_lado", "etiqueta", ["-rotate", "90"], "png"),
    ("al_reves", "etiqueta", ["-rotate", "180"], "png"),
    ("girada_217", "etiqueta", ["-background", "white", "-rotate", "217"], "png"),
    ("desenfocada", "etiqueta", ["-blur", "0x1"], "png"),
    # Focus blur of 0.8 of a module, at modules of 2 and 3 pixels: read from the shape.
    ("desenfoque_0_8_modulo_de_2", "etiqueta", ["-blur", "0x1.6"], "png"),
    ("desenfoque_0_8_modulo_de_3", "etiqueta", ["-filter", "box", "-resize", "150%", "-blur",
                                                "0x2.4"], "png"),
    ("girada_45_desenfocada", "etiqueta_larga", ["-background", "white", "-rotate", "45", "-blur",
                                           "0x1"], "png"),
    ("jpeg_25_desenfocada", "etiqueta_larga", ["-blur", "0x0.8", "-quality", "25"], "jpg"),
    ("ruido", "etiqueta", ["-attenuate", "0.6", "+noise", "Gaussian"], "png"),
    ("jpeg_calidad_25", "etiqueta", ["-quality", "25"], "jpg"),
    ("gris_sobre_gris", "etiqueta", ["+level", "35%,65%"], "png"),
    ("luz_que_cae", "etiqueta", ["+level", "30%,70%", "-fx", "u*(1-0.5*i/w)"], "png"),
    ("perspectiva", "etiqueta",
     ["-virtual-pixel", "white", "-distort", "Perspective",
      "0,0 0,0  306,0 306,12  0,76 0,76  306,76 306,64"], "png"),
    ("ventana_girada", "ventana", ["-background", "white", "-rotate", "123"], "png"),
    ("png_16_bits", "etiqueta", ["-depth", "16", "-type", "TrueColor"], "png"),
    ("png_paleta", "etiqueta", ["-type", "Palette"], "png"),
    ("png_transparente", "etiqueta", ["-transparent", "white"], "png"),
    ("jpeg_color", "etiqueta", ["-type", "TrueColor", "-quality", "80"], "jpg"),
    ("jpeg_progresiva", "etiqueta", ["-interlace", "Plane", "-quality", "80"], "jpg"),
    ("pbm_texto", "etiqueta", ["-threshold", "50%", "-compress", "none"], "pbm"),
    ("pgm_texto", "etiqueta", ["-compress", "none"], "pgm"),
    ("ppm_texto", "etiqueta", ["-compress", "none"], "ppm"),
    ("pbm", "etiqueta", ["-threshold", "50%"], "pbm"),
    ("pgm", "etiqueta", [], "pgm"),
    ("ppm", "etiqueta", [], "ppm"),
    # Light bars on a dark ground, and print's CMYK JPEG (ImageMagick writes Adobe's marker).
    ("negativo", "etiqueta", ["-negate"], "png"),
    ("negativo_girado_desenfocado", "etiqueta", ["-negate", "-background", "black", "-rotate",
                                                 "25", "-blur", "0x0.8"], "png"),
    ("jpeg_cmyk", "etiqueta", ["-colorspace", "CMYK", "-quality", "90"], "jpg"),
]

# A page of 1600 x 1200 with text and lines around the label, turned, near its middle; and
# a photo of 2400 x 1600 whose grey falls off across it, with noise, and the label small in it.
PAGINA = ["-size", "1600x1200", "xc:white", "-font", "DejaVu-Sans", "-pointsize", "36",
          "-annotate", "+80+120", "Albaran 2024-118: 12 cajas, lote 778 | 41",
          "-annotate", "+80+1000", "IIIII lllll 11111 ||||| Firma:",
          "-stroke", "black", "-strokewidth", "3", "-draw", "line 60,300 1540,320",
          "-draw", "line 900,350 900,1150", "-strokewidth", "1",
          "(", "ETIQUETA", "-background", "white", "-rotate", "-15", ")",
          "-geometry", "+420+520", "-composite"]
FOTO = ["-size", "2400x1600", "gradient:#e0ddd5-#8a8780", "-attenuate", "0.3",
        "+noise", "Gaussian", "(", "ETIQUETA", "-background", "white", "-rotate", "72", ")",
        "-geometry", "+1500+600", "-composite", "-quality", "85"]


def programa(*argumentos, entrada=None):
    proceso = subprocess.run([comun.BINARIO, *argumentos], input=entrada, capture_output=True,
                             env=comun.entorno(), timeout=60)
    return proceso.returncode, proceso.stdout, proceso.stderr


def convierte(*argumentos):
    proceso = hechas.ejecuta([CONVERT, *argumentos], argumentos[-1], capture_output=True,
                             timeout=60)
    if proceso.returncode != 0:
        raise AssertionError("convert: " + proceso.stderr.decode("latin-1"))


def png_que_dice(ancho, alto):
    """A PNG whose header claims ancho x alto pixels, with a little data after it."""
    def trozo(tipo, datos):
        return (struct.pack(">I", len(datos)) + tipo + datos
                + struct.pack(">I", zlib.crc32(tipo + datos)))
    return (b"\x89PNG\r\n\x1a\n" + trozo(b"IHDR", struct.pack(">IIBBBBB", ancho, alto, 8, 0, 0,
                                                             0, 0))
            + trozo(b"IDAT", zlib.compress(b"\0" * 16)) + trozo(b"IEND", b""))


def con_pasadas(jpeg, pasadas):
    """A progressive JPEG whose last scan comes again until it has that many scans."""
    ultima = jpeg.rindex(b"\xff\xda")
    tiene = jpeg.count(b"\xff\xda")
    return jpeg[:-2] + jpeg[ultima:-2] * (pasadas - tiene) + b"\xff\xd9"


def progresiva_que_dice(ruta, ancho, alto):
    """A progressive JPEG of 16 x 16 in colour at full resolution whose header claims
    ancho x alto pixels."""
    subprocess.run([CONVERT, "-size", "16x16", "xc:gray50", "-type", "TrueColor",
                    "-sampling-factor", "1x1", "-interlace", "Plane", "jpeg:" + ruta], check=True)
    with open(ruta, "rb") as f:
        jpeg = bytearray(f.read())
    marco = jpeg.index(b"\xff\xc2") + 5
    jpeg[marco:marco + 4] = struct.pack(">HH", alto, ancho)
    return bytes(jpeg)


def lee_todo(descriptor):
    """Everything read from a descriptor until its end, a terminal's hang-up included."""
    partes = []
    while True:
        try:
            parte = os.read(descriptor, 4096)
        except OSError as e:
            if e.errno == errno.EIO:
                break
            raise
        if not parte:
            break
        partes.append(parte)
    return b"".join(partes)


class PruebaLectura(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.directorio = tempfile.TemporaryDirectory()
        cls.ruta = staticmethod(lambda nombre: os.path.join(cls.directorio.name, nombre))
        r = cls.ruta
        for argumentos in (["--cifras", "12345", "--png", r("ventana.png"), "--svg",
                            r("ventana.svg"), "--pdf", r("ventana.pdf")],
                           ["--cifras", "12345678901234567", "--png", r("ventana_17.png")],
                           ["--cifras", "31415926535", "--png", r("ventana_larga.png")],
                           # The check digit of 12345 is 3; this code ends in 4's group.
                           ["--barras", "2000011000101000110010010010100100120000", "--png",
                            r("control_malo_ventana.png")]):
            estado, _, err = programa(*argumentos)
            assert estado == 0, err
        convierte(r("ventana.png"), *RECORTE_ETIQUETA, r("etiqueta.png"))
        convierte(r("control_malo_ventana.png"), *RECORTE_ETIQUETA, r("control_malo.png"))
        convierte(r("ventana_larga.png"), *RECORTE_ETIQUETA, r("etiqueta_larga.png"))

        trabajos = [
            ["rsvg-convert", r("ventana.svg"), "-o", r("svg.png")],
            ["pdftoppm", "-png", "-r", "72", "-singlefile", r("ventana.pdf"), r("pdf")],
            [CONVERT, *[r("etiqueta.png") if a == "ETIQUETA" else a for a in PAGINA],
             r("pagina.png")],
            [CONVERT, *[r("etiqueta.png") if a == "ETIQUETA" else a for a in FOTO],
             r("foto.jpg")],
            [CONVERT, "-size", "400x300", "xc:gray50", "+noise", "Random", "-colorspace",
             "gray", r("ruido_solo.png")],
            [CONVERT, *PAGINA[:PAGINA.index("(")], r("solo_texto.png")],
        ]
        for nombre, origen, opciones, extension in VARIANTES:
            orden = [CONVERT, r(origen + ".png"), *opciones, r("%s.%s" % (nombre, extension))]
            if orden[1] == orden[-1]:
                # Written over the picture the other jobs read (ImageMagick empties it
                # first): made before they start.
                convierte(*orden[1:])
            else:
                trabajos.append(orden)

        def haz(orden):
            if orden[0] != CONVERT:
                return subprocess.run(orden, capture_output=True, timeout=120)
            return hechas.ejecuta(orden, orden[-1], capture_output=True, timeout=120)
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as grupo:
            for proceso in grupo.map(haz, trabajos):
                assert proceso.returncode == 0, proceso.stderr

    @classmethod
    def tearDownClass(cls):
        cls.directorio.cleanup()

    def lee_en_paralelo(self, nombres):
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as grupo:
            return list(grupo.map(lambda n: programa("--leer", self.ruta(n)), nombres))

    def test_lee_lo_que_escribe_y_lo_que_le_pasa_despues(self):
        casos = [("ventana.png", LINEA_12345), ("svg.png", LINEA_12345),
                 ("pdf.png", LINEA_12345), ("pagina.png", LINEA_12345),
                 ("foto.jpg", LINEA_12345),
                 ("ventana_17.png", b"1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 3\n")]
        casos += [("%s.%s" % (nombre, extension),
                   LINEA_LARGA if origen == "etiqueta_larga" else LINEA_12345)
                  for nombre, origen, _, extension in VARIANTES]
        for (nombre, linea), (estado, out, err) in zip(
                casos, self.lee_en_paralelo([nombre for nombre, _ in casos])):
            with self.subTest(nombre):
                self.assertEqual((estado, out, err), (0, linea, b""))

    def test_nunca_una_lectura_equivocada(self):
        nombres = ["control_malo.png", "control_malo_ventana.png", "ruido_solo.png",
                   "solo_texto.png"]
        for nombre, (estado, out, err) in zip(nombres, self.lee_en_paralelo(nombres)):
            with self.subTest(nombre):
                self.assertEqual((estado, out), (1, b""))
                self.assertRegex(err, NO_HAY_CODIGO)
                self.assertIn(nombre.encode(), err)

    def test_etiquetas_de_todos_los_tamanos(self):
        """The printable labels, where the program draws them: module widths from 2 pixels."""
        estado, _, err = programa("--cifras", "1", "--etiqueta", "--png", self.ruta("e.png"))
        if estado == 2:
            self.skipTest("no labels in this build: " + err.decode("latin-1"))
        for modulo, ppp in (("0.17", "300"), ("0.25", "300"), ("0.33", "600"), ("1", "96")):
            for formato in ("png", "svg", "pdf"):
                with self.subTest(modulo=modulo, ppp=ppp, formato=formato):
                    fichero = self.ruta("etiqueta_%s_%s.%s" % (modulo, ppp, formato))
                    estado, _, err = programa("--cifras", "90210", "--etiqueta", "--modulo",
                                              modulo, "--ppp", ppp, "--" + formato, fichero)
                    self.assertEqual(estado, 0, err)
                    if formato == "svg":
                        # The SVG states its size in millimetres: rendered at ppp.
                        subprocess.run(["rsvg-convert", "-d", ppp, "-p", ppp, fichero, "-o",
                                        fichero + ".png"], check=True)
                        fichero += ".png"
                    elif formato == "pdf":
                        subprocess.run(["pdftoppm", "-png", "-r", ppp, "-singlefile", fichero,
                                        fichero], check=True)
                        fichero += ".png"
                    self.assertEqual(programa("--leer", fichero)[:2], (0, b"9 0 2 1 0 6\n"))

    def test_entrada_estandar(self):
        with open(self.ruta("jpeg_calidad_25.jpg"), "rb") as f:
            jpeg = f.read()
        self.assertEqual(programa("--leer", "-", entrada=jpeg), (0, LINEA_12345, b""))
        # A standard input that may not block, whose data comes late: waited for, as the
        # batch waits for it; and a picture cut short, named whole.
        for datos, esperado in ((jpeg, (0, LINEA_12345, b"")),
                                (jpeg[:len(jpeg) // 2],
                                 (1, b"", b"codigo_barras: la imagen de la entrada estandar "
                                          b"esta cortada: faltan datos al final\n"))):
            with self.subTest(largo=len(datos)):
                lector, escritor = os.pipe()
                os.set_blocking(lector, False)
                proceso = subprocess.Popen([comun.BINARIO, "--leer", "-"], stdin=lector,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                           env=comun.entorno())
                os.close(lector)
                time.sleep(0.2)
                os.write(escritor, datos[:100])
                time.sleep(0.2)
                with os.fdopen(escritor, "wb") as f:
                    f.write(datos[100:])
                out, err = proceso.communicate(timeout=60)
                self.assertEqual((proceso.returncode, out, err), esperado)
        estado, out, err = programa("--leer", "-", entrada=b"")
        self.assertEqual((estado, out), (1, b""))
        self.assertEqual(err, b"codigo_barras: la entrada estandar no es una imagen PNG, JPEG, "
                              b"PNM ni un PDF\n")

    def test_entrada_que_no_es_imagen_no_se_lee_entera(self):
        """64 MB of zeros down a pipe: refused from their first bytes, and the pipe closed
        while the writer still writes."""
        proceso = subprocess.Popen([comun.BINARIO, "--leer", "-"], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=comun.entorno())
        ceros = bytes(1 << 20)
        cortada = False
        try:
            for _ in range(64):
                proceso.stdin.write(ceros)
            proceso.stdin.close()
        except BrokenPipeError:
            cortada = True
        with proceso.stdout, proceso.stderr:
            out, err = proceso.stdout.read(), proceso.stderr.read()
        self.assertEqual(proceso.wait(timeout=60), 1)
        self.assertEqual((out, err), (b"", b"codigo_barras: la entrada estandar no es una imagen "
                                           b"PNG, JPEG, PNM ni un PDF\n"))
        self.assertTrue(cortada, "the program read the whole stream")

    def test_ficheros_que_no_valen(self):
        with open(self.ruta("etiqueta.png"), "rb") as f:
            png = f.read()
        with open(self.ruta("jpeg_calidad_25.jpg"), "rb") as f:
            jpeg = f.read()
        with open(self.ruta("jpeg_progresiva.jpg"), "rb") as f:
            progresiva = f.read()
        danado = bytearray(png)
        danado[40] ^= 0xff  # inside the data chunk, whose checksum no longer holds
        casos = [
            ("vacio.png", b"", rb"'.*vacio.png' no es una imagen PNG, JPEG, PNM ni un PDF"),
            ("texto.jpg", b"una foto\n",
             rb"'.*texto.jpg' no es una imagen PNG, JPEG, PNM ni un PDF"),
            ("cortado.png", png[:len(png) // 2], rb"la imagen '.*cortado.png' esta cortada"),
            ("cortado.jpg", jpeg[:len(jpeg) // 2], rb"la imagen '.*cortado.jpg' esta cortada"),
            ("danado.png", bytes(danado), rb"la imagen '.*danado.png' esta danada"),
            ("enorme.png", png_que_dice(100000, 100000),
             rb"la imagen '.*enorme.png' es demasiado grande: el maximo son 64 megapixeles"),
            ("alta.png", png_que_dice(1, 60000000),
             rb"la imagen PNG '.*alta.png' es demasiado grande: como mucho se leen 1000000 "
             rb"pixeles por lado"),
            ("enorme.pgm", b"P5\n100000 100000\n255\n",
             rb"la imagen '.*enorme.pgm' es demasiado grande"),
            ("cabecera_mala.ppm", b"P6\n12 x\n255\n", rb"la imagen '.*' esta danada"),
            ("progresiva_cortada.jpg", progresiva[:len(progresiva) // 2],
             rb"la imagen '.*progresiva_cortada.jpg' esta cortada"),
            ("pasadas.jpg", con_pasadas(progresiva, 501),
             rb"la imagen JPEG progresiva '.*pasadas.jpg' tiene demasiadas pasadas: como mucho "
             rb"se leen 500, y 64 sobre toda una imagen de 64 megapixeles"),
            # A few hundred bytes whose scans libjpeg would keep in 384 MB.
            ("progresiva_enorme.jpg",
             progresiva_que_dice(self.ruta("progresiva_16.jpg"), 8000, 8000),
             rb"la imagen '.*progresiva_enorme.jpg' es demasiado grande: el maximo son 64 "
             rb"megapixeles, menos en una JPEG progresiva con el color a resolucion completa"),
        ]
        for nombre, contenido, mensaje in casos:
            with open(self.ruta(nombre), "wb") as f:
                f.write(contenido)
        casos += [("no_existe.png", None, rb"no se puede leer '.*no_existe.png': no existe"),
                  (".", None, rb"no se puede leer '.*': es un directorio")]
        for nombre, _, mensaje in casos:
            with self.subTest(nombre):
                estado, out, err = programa("--leer", self.ruta(nombre))
                self.assertEqual((estado, out), (1, b""))
                self.assertRegex(err, b"^codigo_barras: " + mensaje + b"[^\n]*\n$")

    def test_varios_ficheros(self):
        """A line FICHERO<TAB>CIFRAS a file, in the order given; a file without a code gets
        an empty one, a numbered message and status 1."""
        r = self.ruta
        nombres = [r("foto.jpg"), r("ruido_solo.png"), r("negativo.png"), r("no_hay.png"),
                   r("etiqueta_larga.png")]
        estado, out, err = programa("--leer", *nombres)
        self.assertEqual(out, b"".join(
            n.encode() + b"\t" + l for n, l in zip(nombres, [
                LINEA_12345, b"\n", LINEA_12345, b"\n", LINEA_LARGA])))
        self.assertEqual(estado, 1)
        lineas = err.decode().splitlines()
        self.assertEqual(len(lineas), 2, err)
        self.assertRegex(lineas[0], r"^codigo_barras: fichero 2: no se encuentra ningun codigo "
                                    r"de barras en '.*ruido_solo.png'$")
        self.assertRegex(lineas[1], r"^codigo_barras: fichero 4: no se puede leer "
                                    r"'.*no_hay.png': no existe$")
        # All read, and standard input among them.
        with open(r("jpeg_cmyk.jpg"), "rb") as f:
            estado, out, err = programa("--leer", r("svg.png"), "-", entrada=f.read())
        self.assertEqual((estado, out, err),
                         (0, (r("svg.png") + "\t").encode() + LINEA_12345 + b"-\t" + LINEA_12345,
                          b""))

    def test_nombres_escapados(self):
        """A name with a tab, a line break, a backslash, a terminal's escape, a C1 control or
        bytes that are not UTF-8 is written escaped as the messages escape it, so that each
        line splits into exactly its two fields, which say what they should."""
        casos = [
            # name, as its line shows it
            (b"evil\t9 9 9 9 3\nb.png", b"evil\\0119 9 9 9 3\\012b.png"),
            (b"barra\\011.png", b"barra\\\\011.png"),
            (b"\x1b[31mrojo.png", b"\\033[31mrojo.png"),
            (b"c1\xc2\x9b.png", b"c1\\302\\233.png"),
            (b"latin\xf1.png", b"latin\\361.png"),
            (b"e\xc3\xb1e.png", b"e\xc3\xb1e.png"),
        ]
        with open(self.ruta("etiqueta.png"), "rb") as f:
            png = f.read()
        with tempfile.TemporaryDirectory() as d:
            rutas = []
            for nombre, _ in casos:
                ruta = os.path.join(d.encode(), nombre)
                with open(ruta, "wb") as f:
                    f.write(png)
                rutas.append(ruta)
            estado, out, err = programa("--leer", *rutas, b"no hay\t1.png")
            self.assertEqual(estado, 1, err)
            lineas = out.split(b"\n")[:-1]
            self.assertEqual(len(lineas), len(casos) + 1, out)
            for linea, (_, visto) in zip(lineas, casos):
                self.assertEqual(linea.split(b"\t"),
                                 [os.path.join(d.encode(), visto), LINEA_12345[:-1]])
            self.assertEqual(lineas[-1].split(b"\t"), [b"no hay\\0111.png", b""])

    def test_progreso_en_un_terminal(self):
        """Several files that take past a second show how far the run is on an error stream
        that is a terminal, the line erased before each answer and at the end; on a pipe,
        never. The last file is a FIFO written only after a while."""
        r = self.ruta
        for terminal in (True, False):
            with self.subTest(terminal=terminal), tempfile.TemporaryDirectory() as directorio:
                fifo = os.path.join(directorio, "tarde.png")
                os.mkfifo(fifo)
                maestro, esclavo = pty.openpty() if terminal else os.pipe()
                try:
                    with subprocess.Popen([comun.BINARIO, "--leer", r("foto.jpg"), r("svg.png"),
                                           fifo], stdout=subprocess.PIPE, stderr=esclavo,
                                          env=comun.entorno()) as proceso:
                        os.close(esclavo)
                        esclavo = None
                        with concurrent.futures.ThreadPoolExecutor(1) as lector:
                            err = lector.submit(lee_todo, maestro)
                            time.sleep(1.6)
                            with open(fifo, "wb") as f, open(r("svg.png"), "rb") as origen:
                                f.write(origen.read())
                            out = proceso.stdout.read()
                            estado = proceso.wait(60)
                            err = err.result(60)
                finally:
                    os.close(maestro)
                    if esclavo is not None:
                        os.close(esclavo)
                self.assertEqual(estado, 0, err)
                self.assertEqual(out.count(LINEA_12345), 3)
                if terminal:
                    self.assertRegex(err, rb"\rcodigo_barras: 2 de 3 ficheros, [0-9.]+ por "
                                          rb"segundo")
                    # What is left on the screen once every \r has drawn over the line.
                    self.assertEqual(err.split(b"\r")[-1].strip(), b"")
                else:
                    self.assertEqual(err, b"")

    def test_todos_los_codigos(self):
        """A sheet of the program's labels, one light on dark and one twice: each code once,
        rows from the top, left to right."""
        r = self.ruta
        etiquetas = {}
        for cifras in ("111", "2222", "33", "4567"):
            etiquetas[cifras] = r("hoja_%s.png" % cifras)
            estado, _, err = programa("--cifras", cifras, "--etiqueta", "--modulo", "0.25",
                                      "--png", etiquetas[cifras])
            if estado == 2:
                self.skipTest("no labels in this build: " + err.decode("latin-1"))
            self.assertEqual(estado, 0, err)
        # Top row: 2222 a little higher than 111, to its right; below, 4567 in negative, 33
        # and 111 again.
        convierte("-size", "1200x800", "xc:white",
                  etiquetas["111"], "-geometry", "+40+60", "-composite",
                  etiquetas["2222"], "-geometry", "+600+30", "-composite",
                  "(", etiquetas["4567"], "-negate", ")", "-geometry", "+700+420", "-composite",
                  etiquetas["33"], "-geometry", "+300+450", "-composite",
                  etiquetas["111"], "-geometry", "+60+440", "-composite",
                  "-quality", "85", r("hoja.jpg"))
        estado, out, err = programa("--leer", r("hoja.jpg"), "--todos")
        self.assertEqual((estado, out, err),
                         (0, b"1 1 1 5\n2 2 2 2 4\n3 3 8\n4 5 6 7 4\n", b""))
        estado, out, err = programa("--leer", r("hoja.jpg"), r("ruido_solo.png"),
                                    r("etiqueta.png"), "--todos")
        hoja = r("hoja.jpg").encode() + b"\t"
        self.assertEqual((estado, out), (1, hoja + b"1 1 1 5\n" + hoja + b"2 2 2 2 4\n" + hoja
                                         + b"3 3 8\n" + hoja + b"4 5 6 7 4\n"
                                         + r("ruido_solo.png").encode() + b"\t\n"
                                         + r("etiqueta.png").encode() + b"\t" + LINEA_12345))
        self.assertRegex(err, rb"^codigo_barras: fichero 2: no se encuentra ningun codigo de "
                              rb"barras en '.*ruido_solo.png'\n$")
        estado, out, err = programa("--leer", r("solo_texto.png"), "--todos")
        self.assertEqual((estado, out), (1, b""))
        self.assertRegex(err, NO_HAY_CODIGO)

    def test_hoja_de_400(self):
        """A sheet of 20 x 20 labels of 0.25 mm modules, rendered by pdftoppm at 200 dpi
        (modules of about 2 pixels): every code, in the order the sheet was filled."""
        r = self.ruta
        cifras = ["%05d" % ((7919 * k + 104729) % 100000) for k in range(400)]
        self.assertEqual(len(set(cifras)), 400)
        estado, respuestas, err = programa(
            "--cifras", "-", "--etiqueta", "--modulo", "0.25", "--hoja", "450x400",
            "--rejilla", "20x20", "--margen", "5", "--pdf", r("hoja_400.pdf"),
            entrada="\n".join(cifras).encode() + b"\n")
        if estado == 2:
            self.skipTest("no sheets in this build: " + err.decode("latin-1"))
        self.assertEqual(estado, 0, err)
        subprocess.run(["pdftoppm", "-r", "200", "-gray", "-png", "-singlefile",
                        r("hoja_400.pdf"), r("hoja_400")], check=True, timeout=120)
        esperado = b"".join(b" ".join(bytes([c]) for c in (linea.split(b"\t")[0] +
                                                          linea.split(b"\t")[1])) + b"\n"
                            for linea in respuestas.splitlines())
        estado, out, err = programa("--leer", r("hoja_400.png"), "--todos")
        self.assertEqual((estado, err), (0, b""))
        self.assertEqual(out.splitlines(), esperado.splitlines())

    def test_dibuja_lo_leido_como_cifras(self):
        r = self.ruta
        estado, out, err = programa("--leer", r("girada_30.png"), "--png", r("leida.png"),
                                    "--svg", r("leida.svg"))
        self.assertEqual((estado, out, err), (0, LINEA_12345, b""))
        estado, svg, _ = programa("--leer", r("foto.jpg"), "--svg", "-")
        self.assertEqual(estado, 0)
        programa("--cifras", "12345", "--png", r("cifras.png"), "--svg", r("cifras.svg"))
        for leido, original in (("leida.png", "cifras.png"), ("leida.svg", "cifras.svg")):
            with open(r(leido), "rb") as a, open(r(original), "rb") as b:
                self.assertEqual(a.read(), b.read(), leido)
        self.assertEqual(svg, programa("--cifras", "12345", "--svg", "-")[1])

    def test_mal_uso(self):
        for argumentos in (["--leer", self.ruta("etiqueta.png"), "--cifras", "1"],
                           ["--leer", self.ruta("etiqueta.png"), "--barras", "2000020000"],
                           ["--leer"], ["--leer", "--png", self.ruta("x.png")],
                           ["--todos"], ["--cifras", "1", "--todos"],
                           ["--leer", self.ruta("etiqueta.png"), self.ruta("pgm.pgm"), "--png",
                            self.ruta("x.png")],
                           ["--leer", self.ruta("etiqueta.png"), "--todos", "--svg", "-"],
                           ["--leer", self.ruta("etiqueta.png"), "--todos", "--ventana"]):
            with self.subTest(argumentos=argumentos):
                estado, out, err = programa(*argumentos)
                self.assertEqual((estado, out), (2, b""))
                self.assertIn(b"Pruebe 'codigo_barras --help'", err)

    def test_ejemplo_del_readme(self):
        with open(os.path.join(comun.RAIZ, "README.md"), encoding="utf-8") as f:
            texto = f.read()
        ejemplo = re.search(r"^    \$ \./build/codigo_barras (--leer \S+)\n    (.*)\n", texto,
                            re.M)
        self.assertIsNotNone(ejemplo, "no --leer example in README.md")
        orden = ejemplo.group(1).split()
        proceso = subprocess.run([comun.BINARIO, *orden], capture_output=True,
                                 cwd=comun.RAIZ, env=comun.entorno(), timeout=60)
        self.assertEqual((proceso.returncode, proceso.stdout),
                         (0, ejemplo.group(2).encode() + b"\n"))


if __name__ == "__main__":
    unittest.main()
