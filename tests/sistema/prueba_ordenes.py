"""The command line, run for real with no display: the conversions' lines and statuses, the
usage errors, --help and --version, pictures to standard output, and pictures that cannot
be written (no directory, a read-only file system, a full disk on a small tmpfs) leaving an
old file whole and no temporary file behind.

Usage: prueba_ordenes.py VERSION"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import unittest

from apoyo import comun
from apoyo.comun import ejecuta

VERSION = None  # from the command line

SALIDA_VALOR_MALO = 1
SALIDA_USO = 2
PREFIJO_ERROR = b"codigo_barras: "
PISTA_AYUDA = b"Pruebe 'codigo_barras --help' para mas informacion.\n"

CODIGO_12345 = "2000011000101000110010010010100110020000"
DIECISIETE = "12345678901234567"

# Where a picture of each format starts.
FIRMAS = {"png": b"\x89PNG\r\n\x1a\n", "svg": b"<?xml", "pdf": b"%PDF-"}
# The one part of cairo's PDF that changes from run to run.
FECHA_PDF = re.compile(rb"/CreationDate \(D:[0-9]+Z?\)")


def lineas_codigo(cifras):
    return [" ".join(comun.codigo_de(cifras)),
            "%s - %d" % (cifras, comun.digito_de_control(cifras))]


class PruebaOrdenes(unittest.TestCase):
    def assertSinInforme(self, err):
        self.assertIsNone(comun.informe_sanitizer(err))

    def test_conversiones(self):
        """Each conversion prints its lines, each ended by a line break, and nothing else;
        it needs no display and opens no window."""
        casos = [
            (["--cifras", "12345"], ["20000 11000 10100 01100 10010 01010 01100 20000",
                                     "12345 - 3"]),
            (["--cifras=12345"], lineas_codigo("12345")),
            (["--cifras", "0"], lineas_codigo("0")),
            (["--cifras", "55"], ["20000 01010 01010 00011 20000", "55 - 0"]),
            (["--cifras", "007"], lineas_codigo("007")),
            (["--cifras", DIECISIETE], lineas_codigo(DIECISIETE)),
            (["--barras", CODIGO_12345], ["1 2 3 4 5 3"]),
            (["--barras=" + CODIGO_12345], ["1 2 3 4 5 3"]),
            # A group that is no digit prints nothing, as in the dialogue.
            (["--barras", "20000110000000011000" + "20000"], ["1 1"]),
            (["--barras", "200000000020000"], [""]),
            (["--barras", "2000020000"], [""]),
            # The check digit is printed, not verified.
            (["--barras", "200001100011000" + "20000"], ["1 1"]),
            # The toolkit's options are taken and, without --ventana, not used.
            (["-iconic", "--cifras", "7", "-display", ":99"], lineas_codigo("7")),
            (["--cifras", "7", "--"], lineas_codigo("7")),
        ]
        for args, lineas in casos:
            with self.subTest(args=args):
                estado, out, err = ejecuta(*args)
                self.assertEqual((estado, out, err),
                                 (0, "".join(l + "\n" for l in lineas).encode(), b""))

    def test_valores_malos(self):
        """A bad value: a message that says what is wrong, status 1, nothing on stdout."""
        casos = [
            (["--cifras", "12a45"], b"'12a45' no son cifras decimales"),
            (["--cifras", " 12"], b"no son cifras decimales"),
            (["--cifras", "-1"], b"no son cifras decimales"),
            (["--cifras="], b"necesita de 1 a 17 cifras"),
            (["--cifras", ""], b"necesita de 1 a 17 cifras"),
            (["--cifras", DIECISIETE + "8"], b"tiene mas de 17 cifras"),
            (["--barras", CODIGO_12345[:-1]], b"no esta bien formado"),
            (["--barras", "20000"], b"no esta bien formado"),
            (["--barras", "2000012000" + "20000"], b"no esta bien formado"),
            (["--barras", "10000" + CODIGO_12345[5:]], b"no esta bien formado"),
            (["--barras", CODIGO_12345.replace("1", "3", 1)], b"no esta bien formado"),
            (["--barras", "20000" + "00000" * 19 + "20000"], b"no esta bien formado"),
            (["--barras", ""], b"no esta bien formado"),
            # The value is checked before any picture is written.
            (["--cifras", "x", "--png", "/nonexistent/dir/f.png"], b"no son cifras"),
        ]
        for args, motivo in casos:
            with self.subTest(args=args):
                estado, out, err = ejecuta(*args)
                self.assertEqual((estado, out), (SALIDA_VALOR_MALO, b""), err)
                self.assertTrue(err.startswith(PREFIJO_ERROR), err)
                self.assertIn(motivo, err)
                self.assertNotIn(PISTA_AYUDA, err)

    def test_errores_de_uso(self):
        """A usage error: its message and the pointer to --help, status 2, nothing on
        stdout, and no picture written."""
        casos = [
            (["--foo"], b"opcion desconocida: '--foo'"),
            (["--foo=1", "--cifras", "1"], b"opcion desconocida: '--foo'"),
            (["--cifras", "1", "-x"], b"opcion desconocida: '-x'"),
            (["--cifras"], b"'--cifras' necesita un valor"),
            (["--cifras", "1", "--png"], b"'--png' necesita un valor"),
            # An option where a value was due: the value was forgotten.
            (["--cifras", "--png", "x.png"], b"'--cifras' necesita un valor"),
            (["--cifras", "1", "-display"], b"'-display' necesita un valor"),
            (["--cifras", "1", "--barras", CODIGO_12345], b"no van juntas"),
            (["--cifras", "1", "--cifras", "2"], b"'--cifras' aparece mas de una vez"),
            (["--cifras", "1", "--png", "a.png", "--png", "b.png"], b"aparece mas de una vez"),
            (["--png", "a.png"], b"necesitan '--cifras', '--barras' o '--leer'"),
            (["--ventana"], b"necesitan '--cifras', '--barras' o '--leer'"),
            (["--"], b"falta '--cifras', '--barras' o '--leer'"),
            (["--cifras", "1", "--png", "-", "--svg", "-"], b"solo una imagen"),
            (["--cifras", "1", "--svg=-", "--pdf", "-"], b"solo una imagen"),
            (["--cifras", "1", "suelto"], b"argumento de mas: 'suelto'"),
            (["--cifras", "1", "-"], b"argumento de mas: '-'"),
            (["--cifras", "1", "--", "--png"], b"argumento de mas: '--png'"),
            (["--ventana=si", "--cifras", "1"], b"'--ventana' no lleva valor"),
            (["--help=1"], b"'--help' no lleva valor"),
            # Left to right: an error before --help is reported.
            (["--foo", "--help"], b"opcion desconocida"),
        ]
        with tempfile.TemporaryDirectory() as directorio:
            for args, motivo in casos:
                with self.subTest(args=args):
                    estado, out, err = ejecuta(*args, cwd=directorio)
                    self.assertEqual((estado, out), (SALIDA_USO, b""), err)
                    self.assertTrue(err.startswith(PREFIJO_ERROR), err)
                    self.assertIn(motivo, err)
                    self.assertTrue(err.endswith(PISTA_AYUDA), err)
                    self.assertEqual(os.listdir(directorio), [])

    def test_ayuda_y_version(self):
        estado, out, err = ejecuta("--help")
        self.assertEqual((estado, err), (0, b""))
        for opcion in (b"--cifras", b"--barras", b"--png", b"--svg", b"--pdf", b"--ventana",
                       b"--help", b"--version"):
            self.assertIn(opcion, out)
        self.assertTrue(out.endswith(b"\n"))
        # They act where they stand, whatever follows.
        for args in (["--version"], ["-V"], ["--cifras", "x", "--version", "--foo"]):
            with self.subTest(args=args):
                self.assertEqual(ejecuta(*args), (0, b"codigo_barras %s\n" % VERSION.encode(),
                                                  b""))
        self.assertEqual(ejecuta("--help", "--version")[1], out)
        self.assertEqual(ejecuta("-h"), (0, out, b""))

    def test_sin_opciones_largas_es_el_dialogo(self):
        """Without an argument that starts with --, the arguments are the toolkit's and
        the dialogue runs as ever, a lone -x included."""
        entrada = b"1\n12345\n"
        esperado = comun.MENU + comun.PIDE_OPCION + comun.PIDE_CIFRAS + \
            comun.salida_codificador("12345")
        for args in ([], ["-sync"], ["-x"], ["-iconic", "-gldebug"]):
            with self.subTest(args=args):
                estado, out, err = ejecuta(*args, entrada=entrada)
                self.assertEqual(out, esperado)
                self.assertEqual(estado, comun.SALIDA_SIN_PANTALLA, err)

    def test_imagen_a_la_salida(self):
        """'-' sends the picture to stdout instead of the text: the same bytes as a file."""
        with tempfile.TemporaryDirectory() as directorio:
            for formato, firma in FIRMAS.items():
                for args in (["--cifras", "12345"], ["--barras", CODIGO_12345]):
                    with self.subTest(formato=formato, args=args):
                        fichero = os.path.join(directorio, "imagen." + formato)
                        self.assertEqual(ejecuta(*args, "--" + formato, fichero)[0], 0)
                        estado, out, err = ejecuta(*args, "--" + formato, "-")
                        self.assertEqual((estado, err), (0, b""))
                        self.assertTrue(out.startswith(firma), out[:20])
                        with open(fichero, "rb") as f:
                            self.assertEqual(FECHA_PDF.sub(b"", out), FECHA_PDF.sub(b"", f.read()))
            # Another picture still goes to its file.
            otro = os.path.join(directorio, "otro.svg")
            estado, out, _ = ejecuta("--cifras", "1", "--png", "-", "--svg", otro)
            self.assertEqual(estado, 0)
            self.assertTrue(out.startswith(FIRMAS["png"]))
            with open(otro, "rb") as f:
                self.assertTrue(f.read().startswith(FIRMAS["svg"]))

    def test_salida_que_no_se_puede_escribir(self):
        """A failed write to stdout: status 1 for the text and for a picture."""
        lectura, escritura = os.pipe()
        os.close(lectura)
        try:
            casos = [
                ("full device", comun.abre_lleno, signal.SIG_DFL, 1),
                ("reader gone, SIGPIPE ignored", lambda: os.dup(escritura), signal.SIG_IGN, 1),
                ("reader gone, SIGPIPE as by default", lambda: os.dup(escritura),
                 signal.SIG_DFL, -signal.SIGPIPE),
            ]
            for nombre, abre, sigpipe, esperado in casos:
                for args in (["--cifras", "12345"], ["--barras", CODIGO_12345],
                             ["--cifras", DIECISIETE, "--png", "-"], ["--cifras", "1", "--pdf=-"],
                             ["--version"], ["--help"]):
                    with self.subTest(salida=nombre, args=args):
                        salida = abre()
                        try:
                            proceso = subprocess.run(
                                [comun.BINARIO, *args], stdin=subprocess.DEVNULL, stdout=salida,
                                stderr=subprocess.PIPE, env=comun.entorno(), timeout=20,
                                preexec_fn=lambda s=sigpipe: signal.signal(signal.SIGPIPE, s))
                        finally:
                            os.close(salida)
                        self.assertEqual(proceso.returncode, esperado, proceso.stderr)
                        self.assertSinInforme(proceso.stderr)
                        if esperado == 1:
                            self.assertTrue(proceso.stderr.startswith(PREFIJO_ERROR))
        finally:
            os.close(escritura)

    def test_salida_cerrada(self):
        proceso = subprocess.run([comun.BINARIO, "--cifras", "12345"], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 env=comun.entorno(), timeout=20,
                                 preexec_fn=lambda: os.close(1))
        self.assertEqual(proceso.returncode, 1, proceso.stderr)


def monta_tmpfs(directorio, tam):
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%s,mode=0755" % tam, "tmpfs",
                    directorio], check=True, capture_output=True)


def desmonta(directorio):
    subprocess.run(["umount", directorio], check=True, capture_output=True)


def llena(directorio):
    """Fills the file system of directorio up to its last byte."""
    with open(os.path.join(directorio, "relleno"), "wb", buffering=0) as f:
        bloque = b"\0" * 4096
        try:
            while True:
                f.write(bloque)
        except OSError:
            pass
        try:
            while True:
                f.write(b"\0")
        except OSError:
            pass


@unittest.skipUnless(os.geteuid() == 0, "mounting a tmpfs needs root")
class PruebaFicheros(unittest.TestCase):
    """Pictures written to files, each test on a small tmpfs of its own."""

    VIEJO = b"an old picture, which a failed write must leave as it is\n" * 20

    def setUp(self):
        self.raiz = tempfile.mkdtemp(prefix="ordenes-")
        self.addCleanup(os.rmdir, self.raiz)
        monta_tmpfs(self.raiz, "256k")
        self.addCleanup(desmonta, self.raiz)
        # No suffix: every format may be written to it (a name's suffix names its format).
        self.viejo = os.path.join(self.raiz, "codigo")
        with open(self.viejo, "wb") as f:
            f.write(self.VIEJO)
        os.chmod(self.viejo, 0o640)

    def assertIntacto(self, listado):
        with open(self.viejo, "rb") as f:
            self.assertEqual(f.read(), self.VIEJO)
        self.assertEqual(sorted(os.listdir(self.raiz)), listado)

    def assertFallo(self, args, ruta, motivo):
        estado, out, err = ejecuta(*args)
        self.assertEqual((estado, out), (SALIDA_VALOR_MALO, b""), err)
        self.assertEqual(err, PREFIJO_ERROR + b"no se puede escribir '%s': %s\n"
                         % (ruta.encode(), motivo))

    def test_reemplaza_entero(self):
        """Written over an old file: the new picture, the old file's permissions, nothing
        else left in the directory; a new file gets those of the umask."""
        for formato, firma in FIRMAS.items():
            with self.subTest(formato=formato):
                estado, out, err = ejecuta("--cifras", "12345", "--" + formato, self.viejo)
                self.assertEqual((estado, out, err), (0, "".join(
                    l + "\n" for l in lineas_codigo("12345")).encode(), b""))
                with open(self.viejo, "rb") as f:
                    self.assertTrue(f.read().startswith(firma))
                self.assertEqual(os.stat(self.viejo).st_mode & 0o777, 0o640)
                self.assertEqual(os.listdir(self.raiz), ["codigo"])
        nuevo = os.path.join(self.raiz, "nuevo.svg")
        proceso = subprocess.run(["sh", "-c", 'umask 027 && exec "$0" "$@"', comun.BINARIO,
                                  "--cifras", "1", "--svg", nuevo], capture_output=True,
                                 env=comun.entorno())
        self.assertEqual(proceso.returncode, 0, proceso.stderr)
        self.assertEqual(os.stat(nuevo).st_mode & 0o777, 0o640)

    def test_sin_directorio(self):
        ruta = os.path.join(self.raiz, "no", "codigo.png")
        self.assertFallo(["--cifras", "12345", "--png", ruta], ruta, b"no existe el directorio")
        self.assertIntacto(["codigo"])

    def test_es_un_directorio(self):
        os.mkdir(os.path.join(self.raiz, "dir"))
        ruta = os.path.join(self.raiz, "dir")
        self.assertFallo(["--barras", CODIGO_12345, "--svg", ruta], ruta, b"es un directorio")
        self.assertIntacto(["codigo", "dir"])

    def test_solo_lectura(self):
        """Root ignores file modes: a read-only mount is what refuses it."""
        subprocess.run(["mount", "-o", "remount,ro", self.raiz], check=True)
        for formato in FIRMAS:
            with self.subTest(formato=formato):
                self.assertFallo(["--cifras", "12345", "--" + formato, self.viejo], self.viejo,
                                 b"sistema de ficheros de solo lectura")
                self.assertIntacto(["codigo"])

    def test_disco_lleno(self):
        """The disk fills while the picture is written: the old file stays whole and the
        temporary file goes."""
        llena(self.raiz)
        listado = sorted(os.listdir(self.raiz))
        for formato in FIRMAS:
            for args in (["--cifras", DIECISIETE], ["--barras", CODIGO_12345]):
                with self.subTest(formato=formato, args=args):
                    self.assertFallo([*args, "--" + formato, self.viejo], self.viejo,
                                     b"no queda espacio en el dispositivo")
                    self.assertIntacto(listado)

    def test_para_en_el_primer_fallo(self):
        """Pictures are written PNG, SVG, PDF; the first that fails ends the run, with
        no text printed."""
        bueno = os.path.join(self.raiz, "bueno.png")
        malo = os.path.join(self.raiz, "no", "malo.svg")
        despues = os.path.join(self.raiz, "despues.pdf")
        self.assertFallo(["--pdf", despues, "--svg", malo, "--cifras", "1", "--png", bueno],
                         malo, b"no existe el directorio")
        self.assertIntacto(["bueno.png", "codigo"])


if __name__ == "__main__":
    VERSION = sys.argv[1]
    unittest.main(argv=sys.argv[:1], verbosity=2)
