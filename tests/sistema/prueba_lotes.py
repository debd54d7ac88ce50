"""Many codes in one run: --cifras - and --barras - read from real pipes and files, their
answers line for line, bad lines, line ends, lost output, a run driven through two pipes,
pictures named by line and a PDF sheet, usage errors, and a batch stopped by a signal."""

import concurrent.futures
import fcntl
import os
import pty
import re
import select
import signal
import subprocess
import tempfile
import time
import unittest

from apoyo import comun

SALIDA_FALLO = 1
SALIDA_USO = 2
CODIGO_12345 = "2000011000101000110010010010100110020000"
PLAZO = 20


def respuesta_cifras(cifras):
    return "%s\t%d\t%s\n" % (cifras, comun.digito_de_control(cifras),
                             " ".join(comun.codigo_de(cifras)))


def ejecuta(args, entrada, **popen):
    return comun.ejecuta(*args, entrada=entrada, tiempo=PLAZO, **popen)


def lineas_de_error(err):
    """The line numbers that the messages name, in order."""
    numeros = []
    for linea in err.decode("latin-1").splitlines():
        prefijo = "codigo_barras: linea "
        if linea.startswith(prefijo):
            numeros.append(int(linea[len(prefijo):].split(":")[0]))
    return numeros


def imagen_de_un_valor(opcion, valor, formato, directorio):
    """The picture the one-value run writes for valor."""
    ruta = os.path.join(directorio, "uno." + formato)
    estado, _, err = ejecuta([opcion, valor, "--" + formato, ruta], b"")
    assert estado == 0, err
    with open(ruta, "rb") as f:
        datos = f.read()
    os.unlink(ruta)
    return datos


def lee_linea(flujo, plazo=PLAZO):
    """One line from a pipe, waiting at most plazo seconds for it."""
    linea = b""
    while not linea.endswith(b"\n"):
        listos, _, _ = select.select([flujo], [], [], plazo)
        if not listos:
            raise comun.FueraDePlazo("no answer: %r" % linea)
        byte = os.read(flujo.fileno(), 1)
        if not byte:
            break
        linea += byte
    return linea


class PruebaLineas(unittest.TestCase):
    def test_respuestas(self):
        """One answer a line, in order; a bad line an empty one and a message with its
        number; status 1 when any line was bad."""
        largo = b"1" * (1 << 20)
        casos = [
            ("digits", ["--cifras", "-"], b"12345\n0\n007\n12345678901234567\n",
             [respuesta_cifras(c) for c in ("12345", "0", "007", "12345678901234567")], []),
            ("digits, bad lines mixed in", ["--cifras", "-"],
             b"12345\n12a45\n\n123456789012345678\n 1\n7\n-1\n",
             [respuesta_cifras("12345"), "\n", "\n", "\n", "\n", respuesta_cifras("7"), "\n"],
             [2, 3, 4, 5, 7]),
            ("CR LF, no last line break", ["--cifras", "-"], b"12345\r\n55\r\n7",
             [respuesta_cifras(c) for c in ("12345", "55", "7")], []),
            ("byte order mark, only at the start", ["--cifras", "-"],
             b"\xef\xbb\xbf12345\n\xef\xbb\xbf7\n", [respuesta_cifras("12345"), "\n"], [2]),
            ("a lone CR is not a line end", ["--cifras", "-"], b"1\r2\n", ["\n"], [1]),
            ("a NUL byte", ["--cifras", "-"], b"12\x0034\n5\n", ["\n", respuesta_cifras("5")],
             [1]),
            ("a line of a mebibyte", ["--cifras", "-"], largo + b"\n5\n",
             ["\n", respuesta_cifras("5")], [1]),
            ("empty input", ["--cifras", "-"], b"", [], []),
            ("one empty line", ["--cifras", "-"], b"\n", ["\n"], [1]),
            ("bars", ["--barras", "-"],
             ("%s\n200000000020000\n2000011000\n%s\r\n%s" % (
                 CODIGO_12345, CODIGO_12345[:-1], CODIGO_12345)).encode(),
             [CODIGO_12345 + "\t1 2 3 4 5 3\n", "200000000020000\t\n", "\n", "\n",
              CODIGO_12345 + "\t1 2 3 4 5 3\n"], [3, 4]),
            # Each line starts afresh: a bad line does not spoil the next.
            ("bars after a bad one", ["--barras", "-"],
             ("20000x0000\n2000021000%s\n%s\n" % ("20000", CODIGO_12345)).encode(),
             ["\n", "\n", CODIGO_12345 + "\t1 2 3 4 5 3\n"], [1, 2]),
            ("--barras=-", ["--barras=-"], b"2000020000\n", ["2000020000\t\n"], []),
        ]
        for nombre, args, entrada, respuestas, malas in casos:
            with self.subTest(nombre):
                estado, out, err = ejecuta(args, entrada)
                self.assertIsNone(comun.informe_sanitizer(err), err)
                self.assertEqual(out.decode(), "".join(respuestas))
                self.assertEqual(lineas_de_error(err), malas, err[:2000])
                self.assertEqual(len(err.splitlines()), len(malas), err[:2000])
                self.assertEqual(estado, SALIDA_FALLO if malas else 0)

    def test_desde_un_fichero(self):
        """Standard input a file of many lines: every answer, in order."""
        valores = [str(k * 7919) for k in range(1, 5001)]
        with tempfile.TemporaryFile() as entrada:
            entrada.write("".join(v + "\n" for v in valores).encode())
            entrada.seek(0)
            proceso = subprocess.run([comun.BINARIO, "--cifras", "-"], stdin=entrada,
                                     capture_output=True, env=comun.entorno(), timeout=PLAZO)
        self.assertEqual((proceso.returncode, proceso.stderr), (0, b""))
        self.assertEqual(proceso.stdout.decode(), "".join(respuesta_cifras(v) for v in valores))

    def test_errores_de_uso(self):
        """Status 2, nothing read or written: a picture that would be one file for every
        line, a picture to standard output, the window."""
        casos = [
            ["--cifras", "-", "--png", "codigo.png"],
            ["--barras", "-", "--svg", "codigo.svg"],
            ["--cifras", "-", "--png", "-"],
            ["--cifras", "-", "--pdf", "-"],
            ["--cifras", "-", "--svg", "-", "--png", "{n}.png"],
            ["--cifras", "-", "--ventana"],
            ["--cifras", "-", "--barras", "-"],
        ]
        with tempfile.TemporaryDirectory() as directorio:
            for args in casos:
                with self.subTest(args=args):
                    estado, out, err = ejecuta(args, b"12345\n", cwd=directorio)
                    self.assertEqual((estado, out), (SALIDA_USO, b""), err)
                    self.assertTrue(err.startswith(b"codigo_barras: "), err)
                    self.assertEqual(os.listdir(directorio), [])


class PruebaSalida(unittest.TestCase):
    def test_salida_perdida(self):
        """Output that cannot be written ends the batch with 1 and a message."""
        lectura, escritura = os.pipe()
        os.close(lectura)
        casos = [
            ("full device", comun.abre_lleno, signal.SIG_DFL, 1),
            ("reader gone, SIGPIPE ignored", lambda: os.dup(escritura), signal.SIG_IGN, 1),
            ("reader gone, SIGPIPE as by default", lambda: os.dup(escritura),
             signal.SIG_DFL, -signal.SIGPIPE),
        ]
        try:
            for nombre, abre, sigpipe, esperado in casos:
                for entrada in (b"12345\n", b"7\n" * 100000):
                    with self.subTest(nombre, lineas=entrada.count(b"\n")):
                        salida = abre()
                        try:
                            proceso = subprocess.run(
                                [comun.BINARIO, "--cifras", "-"], input=entrada,
                                stdout=salida, stderr=subprocess.PIPE, env=comun.entorno(),
                                timeout=PLAZO,
                                preexec_fn=lambda s=sigpipe: signal.signal(signal.SIGPIPE, s))
                        finally:
                            os.close(salida)
                        self.assertEqual(proceso.returncode, esperado, proceso.stderr)
                        if esperado == SALIDA_FALLO:
                            self.assertTrue(proceso.stderr.startswith(
                                b"codigo_barras: no se puede escribir en la salida"),
                                proceso.stderr)
        finally:
            os.close(escritura)

    def test_dos_tuberias(self):
        """A program that writes one line and waits for its answer before the next gets
        each answer at once, files in place by then; also with a non-blocking input."""
        lineas = [("12345", respuesta_cifras("12345")), ("x", "\n"), ("7", respuesta_cifras("7"))]
        for no_bloqueante in (False, True):
            with self.subTest(no_bloqueante=no_bloqueante), \
                    tempfile.TemporaryDirectory() as directorio:
                plantilla = os.path.join(directorio, "{n}.png")
                preexec = (lambda: os.set_blocking(0, False)) if no_bloqueante else None
                with subprocess.Popen([comun.BINARIO, "--cifras", "-", "--png", plantilla],
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, env=comun.entorno(),
                                      preexec_fn=preexec) as proceso:
                    try:
                        for numero, (valor, respuesta) in enumerate(lineas, start=1):
                            proceso.stdin.write(valor.encode() + b"\n")
                            proceso.stdin.flush()
                            self.assertEqual(lee_linea(proceso.stdout), respuesta.encode())
                            self.assertEqual(os.path.exists(plantilla.format(n=numero)),
                                             respuesta != "\n")
                        proceso.stdin.close()
                        self.assertEqual(proceso.wait(PLAZO), SALIDA_FALLO)
                        self.assertEqual(lineas_de_error(proceso.stderr.read()), [2])
                    finally:
                        proceso.kill()


class PruebaImagenes(unittest.TestCase):
    def test_plantillas(self):
        """{n} and {valor} name one file a valid line, the same bytes as the one-value
        run's, whatever was drawn before it (an SVG's ids too); a bad line, whatever it
        holds, gets no file."""
        entrada = b"12345\n../fuera\n7\n\n12345678901234567\n"
        validas = {1: "12345", 3: "7", 5: "12345678901234567"}
        with tempfile.TemporaryDirectory() as directorio:
            dentro = os.path.join(directorio, "dentro")
            os.mkdir(dentro)
            args = ["--cifras", "-", "--png", os.path.join(dentro, "c{n}-{valor}.png"),
                    "--svg", os.path.join(dentro, "{valor}.svg")]
            estado, out, err = ejecuta(args, entrada)
            self.assertEqual(estado, SALIDA_FALLO, err)
            self.assertEqual(lineas_de_error(err), [2, 4])
            esperados = {}
            for numero, valor in validas.items():
                esperados["c%d-%s.png" % (numero, valor)] = ("png", valor)
                esperados["%s.svg" % valor] = ("svg", valor)
            self.assertEqual(sorted(os.listdir(dentro)), sorted(esperados))
            self.assertEqual(sorted(os.listdir(directorio)), ["dentro"])
            for nombre, (formato, valor) in esperados.items():
                with self.subTest(nombre), open(os.path.join(dentro, nombre), "rb") as f:
                    esperado = imagen_de_un_valor("--cifras", valor, formato, directorio)
                    self.assertEqual(f.read(), esperado)

    def test_etiquetas(self):
        """The label options reach every line's file, the same bytes as the one-value run
        with them; a line whose PNG label would be too large gets a numbered message and no
        file, and the batch goes on."""
        medidas = ["--etiqueta", "--modulo", "1", "--ppp", "2400"]
        with tempfile.TemporaryDirectory() as directorio:
            plantilla = os.path.join(directorio, "{n}.png")
            estado, out, err = ejecuta(["--cifras", "-", *medidas, "--png", plantilla],
                                       b"7\n12345678901234567\n55\n")
            self.assertEqual(estado, SALIDA_FALLO, err)
            self.assertEqual(lineas_de_error(err), [2])
            self.assertIn(b"2.png", err)
            self.assertEqual(sorted(os.listdir(directorio)), ["1.png", "3.png"])
            for numero, valor in ((1, "7"), (3, "55")):
                with self.subTest(linea=numero):
                    uno = os.path.join(directorio, "uno.png")
                    self.assertEqual(ejecuta(["--cifras", valor, *medidas, "--png", uno],
                                             b"")[0], 0)
                    with open(plantilla.format(n=numero), "rb") as f, open(uno, "rb") as g:
                        self.assertEqual(f.read(), g.read())
                    os.unlink(uno)
        for args, esperado in ((["--etiqueta", "--modulo", "0", "--png", "{n}.png"], SALIDA_FALLO),
                               (["--etiqueta"], SALIDA_USO),
                               (["--modulo", "1", "--png", "{n}.png"], SALIDA_USO)):
            with self.subTest(args=args), tempfile.TemporaryDirectory() as directorio:
                estado, out, err = ejecuta(["--cifras", "-", *args], b"7\n", cwd=directorio)
                self.assertEqual((estado, out, os.listdir(directorio)), (esperado, b"", []),
                                 err)

    def test_barras_png(self):
        with tempfile.TemporaryDirectory() as directorio:
            plantilla = os.path.join(directorio, "{n}.png")
            estado, out, err = ejecuta(["--barras", "-", "--png", plantilla],
                                       (CODIGO_12345 + "\n2000020000\n").encode())
            self.assertEqual((estado, err), (0, b""))
            for numero, valor in ((1, CODIGO_12345), (2, "2000020000")):
                with open(plantilla.format(n=numero), "rb") as f:
                    self.assertEqual(f.read(),
                                     imagen_de_un_valor("--barras", valor, "png", directorio))

    def test_muchas_en_orden(self):
        """Drawn on every core, each of many files is its own line's picture."""
        valores = [str(k * 104729 % 10**9) for k in range(1, 121)]
        with tempfile.TemporaryDirectory() as directorio:
            plantilla = os.path.join(directorio, "{n}.png")
            estado, out, err = ejecuta(["--cifras", "-", "--png", plantilla],
                                       "".join(v + "\n" for v in valores).encode())
            self.assertEqual((estado, err), (0, b""))
            self.assertEqual(out.decode(), "".join(respuesta_cifras(v) for v in valores))
            muestras = [1, 2, 60, 119, 120]
            with concurrent.futures.ThreadPoolExecutor() as hilos:
                unos = list(hilos.map(lambda n: imagen_de_un_valor(
                    "--cifras", valores[n - 1], "png",
                    tempfile.mkdtemp(dir=directorio)), muestras))
            for numero, esperado in zip(muestras, unos):
                with self.subTest(linea=numero), open(plantilla.format(n=numero), "rb") as f:
                    self.assertEqual(f.read(), esperado)

    def test_hoja_pdf(self):
        """A PDF name without a placeholder: one document, one page a valid line, in order,
        each page the one-value run's picture."""
        valores = ["12345", "x", "7", "12345678901234567"]
        validos = [v for v in valores if v.isdigit()]
        with tempfile.TemporaryDirectory() as directorio:
            hoja = os.path.join(directorio, "hoja.pdf")
            estado, out, err = ejecuta(["--cifras", "-", "--pdf", hoja],
                                       "".join(v + "\n" for v in valores).encode())
            self.assertEqual(estado, SALIDA_FALLO, err)
            info = subprocess.run(["pdfinfo", hoja], capture_output=True, text=True, check=True)
            self.assertRegex(info.stdout, r"(?m)^Pages:\s+%d$" % len(validos))
            for pagina, valor in enumerate(validos, start=1):
                with self.subTest(pagina=pagina):
                    uno = os.path.join(directorio, "uno.pdf")
                    self.assertEqual(ejecuta(["--cifras", valor, "--pdf", uno], b"")[0], 0)
                    self.assertEqual(pagina_en_ppm(hoja, pagina), pagina_en_ppm(uno, 1))
            self.assertEqual(sorted(os.listdir(directorio)), ["hoja.pdf", "uno.pdf"])

    def test_hoja_sin_paginas(self):
        """No valid line: no sheet, status 1, and a message that names the file and, where
        there was one, says the old file stays as it was; which it does."""
        for viejo in (b"old", None):
            for entrada in (b"", b"x\n"):
                with self.subTest(viejo=viejo, entrada=entrada), \
                        tempfile.TemporaryDirectory() as directorio:
                    hoja = os.path.join(directorio, "hoja.pdf")
                    if viejo is not None:
                        with open(hoja, "wb") as f:
                            f.write(viejo)
                    estado, out, err = ejecuta(["--cifras", "-", "--pdf", hoja], entrada)
                    self.assertEqual((estado, out), (SALIDA_FALLO, b"\n" * entrada.count(b"\n")),
                                     err)
                    mensajes = [m for m in err.splitlines() if b"hoja.pdf" in m]
                    self.assertEqual(len(mensajes), 1, err)
                    self.assertEqual(b"queda como estaba" in mensajes[0], viejo is not None, err)
                    if viejo is None:
                        self.assertEqual(os.listdir(directorio), [])
                    else:
                        with open(hoja, "rb") as f:
                            self.assertEqual(f.read(), viejo)
                        self.assertEqual(os.listdir(directorio), ["hoja.pdf"])

    def test_numero_con_ancho(self):
        """{n:0W} is the line number padded with zeros to W digits, W from 1 to 9, wider
        numbers whole; any other {n:...} is a usage error."""
        valores = [str(k) for k in range(1, 13)]
        casos = [
            ("c-{n:05}.png", ["c-%05d.png" % k for k in range(1, 13)]),
            ("{n:01}.png", ["%d.png" % k for k in range(1, 13)]),
            ("{n:09}-{n}-{valor}.svg", ["%09d-%d-%d.svg" % (k, k, k) for k in range(1, 13)]),
            ("{n:02}{n:03}.png", ["%02d%03d.png" % (k, k) for k in range(1, 13)]),
        ]
        for plantilla, nombres in casos:
            with self.subTest(plantilla), tempfile.TemporaryDirectory() as directorio:
                opcion = "--" + plantilla.rsplit(".", 1)[1]
                estado, out, err = ejecuta(["--cifras", "-", opcion, plantilla],
                                           "".join(v + "\n" for v in valores).encode(),
                                           cwd=directorio)
                self.assertEqual((estado, err), (0, b""))
                self.assertEqual(sorted(os.listdir(directorio)), sorted(nombres))
                self.assertEqual(out.decode(), "".join(respuesta_cifras(v) for v in valores))
        for plantilla in ("{n:5}.png", "{n:00}.png", "{n:010}.png", "{n:0a}.png", "{n:0}.png",
                          "{n}-{n:}.png", "{n:05.png"):
            with self.subTest(plantilla), tempfile.TemporaryDirectory() as directorio:
                for opcion in ("--png", "--pdf"):
                    estado, out, err = ejecuta(["--cifras", "-", opcion, plantilla], b"7\n",
                                               cwd=directorio)
                    self.assertEqual((estado, out, os.listdir(directorio)),
                                     (SALIDA_USO, b"", []), err)
                    self.assertIn(b"{n:0W}", err)

    def test_un_fichero_una_vez(self):
        """Names that meet, spelled alike or not, across lines, through a link or a hard
        link, or on the sheet: the second write is refused with a message that names the
        line that wrote the file first, status 1, and the first file is kept."""
        def con_enlace(d):
            os.mkdir(os.path.join(d, "a"))
            os.symlink("a", os.path.join(d, "b"))

        def con_enlace_duro(d):
            os.mkdir(os.path.join(d, "a"))
            os.mkdir(os.path.join(d, "b"))
            with open(os.path.join(d, "a", "1.png"), "wb") as f:
                f.write(b"viejo")
            os.link(os.path.join(d, "a", "1.png"), os.path.join(d, "b", "1.svg"))

        casos = [
            # name, values, options, preparation, refused: (line, name, first line or
            # None for the sheet), file kept: (name, line's value, format)
            ("{n}{valor}", ["11", "2", "3", "4", "5", "6", "7", "8", "9", "10", "1"],
             ["--png", "{n}{valor}.png"], None, [(11, "111.png", 1)], ("111.png", "11", "png")),
            ("otra grafia", ["5", "1"], ["--png", "{n}.x", "--svg", "./{valor}.x"], None,
             [(2, "./1.x", 1)], ("1.x", "5", "png")),
            ("por un enlace", ["2", "1"], ["--png", "a/{valor}.x", "--svg", "b/{n}.x"],
             con_enlace, [(2, "a/1.x", 1), (2, "b/2.x", 1)], ("a/2.x", "2", "png")),
            ("enlace duro", ["1"], ["--png", "a/{n}.png", "--svg", "b/{valor}.svg"],
             con_enlace_duro, [(1, "b/1.svg", 1)], ("a/1.png", "1", "png")),
            ("la hoja", ["1", "2", "3", "4"], ["--png", "{n}.x", "--etiqueta", "--pdf", "./3.x"],
             None, [(3, "3.x", None)], ("3.x", None, "pdf")),
        ]
        for nombre, valores, opciones, prepara, rechazos, guardado in casos:
            with self.subTest(caso=nombre), tempfile.TemporaryDirectory() as d:
                if prepara:
                    prepara(d)
                entrada = "".join(v + "\n" for v in valores).encode()
                estado, out, err = ejecuta(["--cifras", "-", *opciones], entrada, cwd=d)
                self.assertEqual(estado, SALIDA_FALLO, err)
                self.assertEqual(out.decode(), "".join(respuesta_cifras(v) for v in valores))
                mensajes = []
                for linea, ruta, primera in rechazos:
                    motivo = (b"es el fichero de la hoja de '--pdf'" if primera is None
                              else b"otra imagen de la misma linea va a ese fichero"
                              if primera == linea else b"la linea %d ya escribio ese fichero"
                              % primera)
                    mensajes.append(b"codigo_barras: linea %d: no se puede escribir '%s': %s\n"
                                    % (linea, ruta.encode(), motivo))
                self.assertEqual(err, b"".join(mensajes))
                ruta, valor, formato = guardado
                with open(os.path.join(d, ruta), "rb") as f:
                    datos = f.read()
                if valor is None:
                    self.assertTrue(datos.startswith(b"%PDF-"))
                else:
                    self.assertEqual(datos, imagen_de_un_valor("--cifras", valor, formato, d))

    def test_ficheros_que_no_se_pueden_escribir(self):
        """A line's file that cannot be written: a message with its number, the batch goes
        on, status 1; a sheet that cannot be opened stops the batch before it reads."""
        with tempfile.TemporaryDirectory() as directorio:
            plantilla = os.path.join(directorio, "{valor}", "c.png")
            os.mkdir(os.path.join(directorio, "7"))
            estado, out, err = ejecuta(["--cifras", "-", "--png", plantilla], b"5\n7\n")
            self.assertEqual(estado, SALIDA_FALLO)
            self.assertEqual(out.decode(), respuesta_cifras("5") + respuesta_cifras("7"))
            self.assertEqual(lineas_de_error(err), [1])
            self.assertIn(b"no existe el directorio", err)
            self.assertTrue(os.path.exists(os.path.join(directorio, "7", "c.png")))
            estado, out, err = ejecuta(
                ["--cifras", "-", "--pdf", os.path.join(directorio, "no", "h.pdf")], b"5\n")
            self.assertEqual((estado, out), (SALIDA_FALLO, b""))
            self.assertIn(b"no existe el directorio", err)


def pagina_en_ppm(pdf, pagina):
    return subprocess.run(["pdftoppm", "-r", "36", "-f", str(pagina), "-l", str(pagina), pdf],
                          capture_output=True, check=True).stdout


class PruebaInterrumpido(unittest.TestCase):
    def interrumpe(self, senal, entrada_de_golpe):
        valores = [str(k * 7 + 1) for k in range(400)]
        with tempfile.TemporaryDirectory() as directorio:
            plantilla = os.path.join(directorio, "{n}.png")
            with subprocess.Popen([comun.BINARIO, "--cifras", "-", "--png", plantilla],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, env=comun.entorno()) as proceso:
                try:
                    if entrada_de_golpe:
                        proceso.stdin.write("".join(v + "\n" for v in valores).encode())
                        proceso.stdin.flush()
                        # Finished pictures, not only temporaries: a busy machine can hold
                        # up the first line while the lines after it are drawn.
                        comun.hasta(lambda: sum(f.endswith(".png")
                                                for f in os.listdir(directorio)) >= 8,
                                    PLAZO, "no files")
                    else:
                        for valor in valores[:3]:
                            proceso.stdin.write(valor.encode() + b"\n")
                            proceso.stdin.flush()
                            lee_linea(proceso.stdout)
                        self.assertTrue(comun.espera_lectura(proceso.pid))
                    proceso.send_signal(senal)
                    estado = proceso.wait(PLAZO)
                finally:
                    proceso.kill()
            self.assertEqual(estado, -senal)
            ficheros = os.listdir(directorio)
            hechos = sorted(int(f[:-4]) for f in ficheros if f.endswith(".png"))
            self.assertTrue(hechos, ficheros)
            self.assertEqual([f for f in ficheros if not f.endswith(".png")], [])
            if not entrada_de_golpe:
                self.assertEqual(sorted(ficheros), ["1.png", "2.png", "3.png"])
            muestras = sorted({hechos[0], hechos[len(hechos) // 2], hechos[-1]})
            for numero in muestras:
                with self.subTest(linea=numero), \
                        open(os.path.join(directorio, "%d.png" % numero), "rb") as f:
                    self.assertEqual(f.read(), imagen_de_un_valor(
                        "--cifras", valores[numero - 1], "png", tempfile.mkdtemp()))
            return ficheros

    def test_entre_lineas(self):
        """Stopped while it waits for its next line: the finished files whole, nothing
        else, the signal's status."""
        for senal in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(senal=senal):
                self.interrumpe(senal, entrada_de_golpe=False)

    def test_en_plena_faena(self):
        """Stopped while it draws and writes on every core: every finished file whole, no
        temporary file left, the signal's status."""
        self.interrumpe(signal.SIGTERM, entrada_de_golpe=True)

    def test_respuestas_al_detener(self):
        """A signal in full work: every line whose picture is in place has its answer, and
        no line without its picture; the output ends with a whole line; no temporary."""
        casos = [
            # Plenty of input waiting: the answers are held in blocks, never written out
            # at a wait for input.
            ("pictures, SIGINT", signal.SIGINT, True, 20000),
            ("pictures, SIGTERM", signal.SIGTERM, True, 20000),
            ("text, SIGTERM", signal.SIGTERM, False, 4_000_000),
        ]
        for nombre, senal, con_png, lineas in casos:
            with self.subTest(nombre), tempfile.TemporaryDirectory() as directorio, \
                    tempfile.TemporaryFile() as entrada:
                valores = [str(k % 99991 + 1) for k in range(lineas if con_png else 1)]
                entrada.write("".join(v + "\n" for v in valores).encode() if con_png
                              else b"12345\n" * lineas)
                entrada.seek(0)
                args = [comun.BINARIO, "--cifras", "-"]
                if con_png:
                    args += ["--png", os.path.join(directorio, "{n}.png")]
                with subprocess.Popen(args, stdin=entrada, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, env=comun.entorno()) as proceso:
                    try:
                        partes = []
                        with concurrent.futures.ThreadPoolExecutor(1) as lector:
                            salida = lector.submit(lee_todo, proceso.stdout, partes)
                            if con_png:
                                comun.hasta(lambda: sum(f.endswith(".png")
                                                        for f in os.listdir(directorio)) >= 40,
                                            PLAZO, "no files")
                            else:
                                comun.hasta(lambda: partes, PLAZO, "no output", pausa=0.005)
                            proceso.send_signal(senal)
                            estado = proceso.wait(PLAZO)
                            salida.result(PLAZO)
                            out = b"".join(partes)
                    finally:
                        proceso.kill()
                self.assertEqual(estado, -senal, "ended before the signal")
                self.assertTrue(out.endswith(b"\n"), out[-100:])
                respuestas = out.decode().splitlines(keepends=True)
                esperadas = [respuesta_cifras(v) for v in
                             (valores[:len(respuestas)] if con_png else ["12345"])]
                if con_png:
                    self.assertEqual(respuestas, esperadas)
                    ficheros = os.listdir(directorio)
                    self.assertEqual(sorted(ficheros), sorted("%d.png" % k for k in
                                                              range(1, len(respuestas) + 1)))
                else:
                    self.assertTrue(respuestas)
                    self.assertEqual(set(respuestas), set(esperadas))


def lee_todo(flujo, partes):
    """Reads a pipe to its end, each block into partes as it comes."""
    while True:
        bloque = os.read(flujo.fileno(), 1 << 16)
        if not bloque:
            return
        partes.append(bloque)


class PruebaLectorQueSeVa(unittest.TestCase):
    def test_se_para_enseguida(self):
        """A reader that takes one answer and goes away stops the batch within a few lines:
        no more pictures than answers it could have taken; SIGPIPE, or 1 where SIGPIPE is
        ignored."""
        valores = [str(k * 7 + 1) for k in range(3000)]
        for sigpipe, esperado in ((signal.SIG_DFL, -signal.SIGPIPE),
                                  (signal.SIG_IGN, SALIDA_FALLO)):
            with self.subTest(sigpipe=sigpipe), tempfile.TemporaryDirectory() as directorio, \
                    tempfile.TemporaryFile() as entrada:
                entrada.write("".join(v + "\n" for v in valores).encode())
                entrada.seek(0)
                lectura, escritura = os.pipe()
                # One page of pipe: the answers that it holds without a reader are few.
                fcntl.fcntl(escritura, fcntl.F_SETPIPE_SZ, 4096)
                plantilla = os.path.join(directorio, "{n}.png")
                try:
                    proceso = subprocess.Popen(
                        [comun.BINARIO, "--cifras", "-", "--png", plantilla], stdin=entrada,
                        stdout=escritura, stderr=subprocess.PIPE, env=comun.entorno(),
                        preexec_fn=lambda s=sigpipe: signal.signal(signal.SIGPIPE, s))
                finally:
                    os.close(escritura)
                with proceso, os.fdopen(lectura, "rb") as lector:
                    try:
                        self.assertEqual(lee_linea(lector), respuesta_cifras(valores[0]).encode())
                        lector.close()
                        estado = proceso.wait(PLAZO)
                        err = proceso.stderr.read()
                    finally:
                        proceso.kill()
                self.assertEqual(estado, esperado, err)
                hechos = os.listdir(directorio)
                # What the pipe held when its reader left, and a few lines more: those in
                # flight and those answered since the last write.
                cabian = 4096 // len(respuesta_cifras(valores[0]))
                self.assertLessEqual(len(hechos), cabian + 32, "%d pictures" % len(hechos))
                self.assertTrue(all(f.endswith(".png") for f in hechos), hechos)


class PruebaMensajes(unittest.TestCase):
    def test_en_orden_de_lineas(self):
        """Numbered messages come in the order of the lines, whether a line is bad when
        read or its picture fails when written, and whatever the drawing threads do."""
        lineas = []
        for k in range(300):
            lineas.append("x" if k % 3 == 1 else str(k + 1))
        with tempfile.TemporaryDirectory() as directorio:
            plantilla = os.path.join(directorio, "no", "{n}.png")
            estado, out, err = ejecuta(["--cifras", "-", "--png", plantilla],
                                       "".join(v + "\n" for v in lineas).encode())
            self.assertEqual(estado, SALIDA_FALLO)
            self.assertEqual(lineas_de_error(err), list(range(1, 301)), err[:3000])
            self.assertEqual(len(err.splitlines()), 300)
            self.assertEqual(out, b"".join(b"\n" if v == "x" else respuesta_cifras(v).encode()
                                           for v in lineas))


def pantalla(bytes_):
    """The lines a terminal shows for what was written to it: the finished lines and the
    one the cursor is on, a CR going back to its start."""
    lineas, actual, columna = [], [], 0
    for c in bytes_.decode("latin-1"):
        if c == "\n":
            lineas.append("".join(actual))
            actual, columna = [], 0
        elif c == "\r":
            columna = 0
        else:
            if columna < len(actual):
                actual[columna] = c
            else:
                actual.append(c)
            columna += 1
    return lineas, "".join(actual)


class PruebaProgreso(unittest.TestCase):
    def test_en_un_terminal(self):
        """A batch of pictures that runs past a second shows one line of progress on an
        error stream that is a terminal, a message on a line of its own, and nothing left
        of it at the end; on a pipe, never."""
        valores = [str(k * 7 + 1) for k in range(30)]
        valores[25] = "x"
        for terminal in (True, False):
            with self.subTest(terminal=terminal), tempfile.TemporaryDirectory() as directorio:
                if terminal:
                    maestro, esclavo = pty.openpty()
                else:
                    maestro, esclavo = os.pipe()
                try:
                    with subprocess.Popen(
                            [comun.BINARIO, "--cifras", "-", "--png",
                             os.path.join(directorio, "{n}.png")],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=esclavo,
                            env=comun.entorno()) as proceso:
                        os.close(esclavo)
                        esclavo = None
                        err = []
                        with concurrent.futures.ThreadPoolExecutor(1) as lector:
                            leido = lector.submit(lee_hasta_el_fin, maestro, err)
                            try:
                                # Slow input: the batch runs past its first second.
                                for valor in valores:
                                    proceso.stdin.write(valor.encode() + b"\n")
                                    proceso.stdin.flush()
                                    time.sleep(0.06)
                                proceso.stdin.close()
                                estado = proceso.wait(PLAZO)
                                out = proceso.stdout.read()
                                leido.result(PLAZO)
                            finally:
                                proceso.kill()
                finally:
                    os.close(maestro)
                    if esclavo is not None:
                        os.close(esclavo)
                err = b"".join(err)
                self.assertEqual(estado, SALIDA_FALLO, err)
                self.assertEqual(len(out.splitlines()), len(valores))
                lineas, ultima = pantalla(err)
                self.assertEqual(lineas, ["codigo_barras: linea 26: 'x' no son cifras decimales: "
                                          "solo valen 0 a 9"], err)
                self.assertEqual(ultima.strip(), "", err)
                if terminal:
                    self.assertRegex(err, rb"\rcodigo_barras: \d+ lineas, \d+ imagenes por "
                                          rb"segundo")
                else:
                    self.assertNotIn(b"\r", err)


def lee_hasta_el_fin(descriptor, partes):
    """Reads a pipe or a terminal's master side until the other side is closed."""
    while True:
        try:
            bloque = os.read(descriptor, 1 << 16)
        except OSError:
            return
        if not bloque:
            return
        partes.append(bloque)


if __name__ == "__main__":
    unittest.main(verbosity=2)
