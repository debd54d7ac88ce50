"""The Debian package that cpack makes from the build tree, read with dpkg-deb and never
installed: its name, its fields, its files, the dependencies worked out from the binary, and
what lintian finds in it.

Usage: prueba_paquete.py CPACK CPACK_CONFIG VERSION MANUAL
(MANUAL is the manual page's source, which the package holds gzipped.)
"""

import glob
import gzip
import io
import os
import re
import subprocess
import sys
import tarfile
import tempfile
import unittest

RAIZ = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
NOMBRE = "codigo-barras"
BINARIO = "./usr/bin/codigo_barras"
# The window's and the pictures' code, loaded by the program when it needs them, in its
# private directory under the machine's multiarch directory.
MODULOS = ["codigo_barras_ventana.so", "codigo_barras_imagen.so", "codigo_barras_lectura.so"]
DIRECTORIO_MODULOS = "./usr/lib/%s/codigo-barras/"
PAGINA = "./usr/share/man/man1/codigo_barras.1.gz"
COPYRIGHT = "./usr/share/doc/codigo-barras/copyright"
CHANGELOG = "./usr/share/doc/codigo-barras/changelog.gz"
OVERRIDES = "./usr/share/lintian/overrides/codigo-barras"

# Files the package carries as they are in the repository.
COPIAS = [
    (COPYRIGHT, "paquete/copyright"),
    (OVERRIDES, "paquete/lintian-overrides"),
]
# Gzipped files, by their source (MANUAL is the manual page's, given on the command line).
GZIPADOS = [
    (PAGINA, None),
    (CHANGELOG, "paquete/changelog"),
]
# gzip's header: flags at byte 3, whose bit 3 says an original name follows; the time at
# bytes 4 to 7. gzip -n leaves both out, so that the same text gives the same bytes.
FLAGS_GZIP, CON_NOMBRE, HORA_GZIP = 3, 0x08, slice(4, 8)

# lintian's tags at every level but its experimental and overridden ones, with --fail-on
# none so that its status tells only whether it ran. Any error or warning fails the test,
# and so does any of these informational tags.
LINTIAN = ["lintian", "--display-info", "--fail-on", "none"]
if os.geteuid() == 0:
    LINTIAN.append("--allow-root")
ETIQUETAS_PROHIBIDAS = [r"hardening-.*", r"binary-has-unneeded-section"]
# "E: codigo-barras: no-copyright-file", "I: codigo-barras: a-tag [its context]": the level
# and the tag. Lines of notes ("N: ...") explain an override or a tag.
LINEA_LINTIAN = re.compile(r"([A-Z]): [^:]+: (\S+)(?: .*)?")

# The libraries the binary links, by the package that dpkg-shlibdeps must name for each.
DEPENDENCIAS = [
    ("GLUT", r"libglut[0-9.]*"),
    ("GLU", r"libglu1-mesa"),
    ("cairo", r"libcairo2"),
    ("ACL", r"libacl1"),
    ("extended attributes", r"libattr1"),
    ("C", r"libc6"),
]


def dpkg_deb(*argumentos):
    return subprocess.run(["dpkg-deb", *argumentos], check=True, capture_output=True).stdout


class PruebaPaquete(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A directory of its own, so that cpack's staging area and the package stay out of the
        # source and build trees and away from any other run.
        cls.directorio = tempfile.TemporaryDirectory(prefix="paquete-")
        cpack = subprocess.run([CPACK, "--config", CPACK_CONFIG, "-G", "DEB",
                                "-B", cls.directorio.name],
                               cwd=cls.directorio.name, capture_output=True, text=True)
        if cpack.returncode != 0:
            cls.directorio.cleanup()
            raise AssertionError("cpack failed:\n" + cpack.stdout + cpack.stderr)
        arquitectura = subprocess.run(["dpkg", "--print-architecture"], check=True,
                                      capture_output=True, text=True).stdout.strip()
        cls.esperado = {"Package": NOMBRE, "Version": VERSION, "Architecture": arquitectura}
        cls.deb = "%s/%s_%s_%s.deb" % (cls.directorio.name, NOMBRE, VERSION, arquitectura)

    @classmethod
    def tearDownClass(cls):
        cls.directorio.cleanup()

    def campo(self, nombre):
        return dpkg_deb("-f", self.deb, nombre).decode().strip()

    def test_nombre(self):
        self.assertEqual(glob.glob(os.path.join(self.directorio.name, "*.deb")), [self.deb])

    def test_campos(self):
        for nombre, valor in self.esperado.items():
            with self.subTest(campo=nombre):
                self.assertEqual(self.campo(nombre), valor)
        self.assertTrue(self.campo("Maintainer"))
        self.assertTrue(self.campo("Description"))

    def test_dependencias(self):
        depends = self.campo("Depends")
        # "libc6 (>= 2.34), libglu1-mesa | libglu1, ...": the names, without their versions.
        nombres = re.split(r"[,|]", re.sub(r"\(.*?\)", "", depends))
        paquetes = {nombre.strip() for nombre in nombres if nombre.strip()}
        for biblioteca, patron in DEPENDENCIAS:
            with self.subTest(biblioteca=biblioteca):
                self.assertTrue(any(re.fullmatch(patron, p) for p in paquetes),
                                "no %s in Depends: %s" % (patron, depends))

    def test_ficheros(self):
        # dpkg-deb -c lists like tar -tv: mode, owner, size, date, time, path.
        ficheros = {}
        for linea in dpkg_deb("-c", self.deb).decode().splitlines():
            modo, _, _, _, _, ruta = linea.split(maxsplit=5)
            if not modo.startswith("d"):
                ficheros[ruta] = modo
        multiarch = subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], check=True,
                                   capture_output=True, text=True).stdout.strip()
        modulos = [DIRECTORIO_MODULOS % multiarch + modulo for modulo in MODULOS]
        self.assertEqual(set(ficheros),
                         {BINARIO, *modulos, PAGINA, COPYRIGHT, CHANGELOG, OVERRIDES})
        self.assertRegex(ficheros[BINARIO], r"^-..x..x..x$")
        for modulo in modulos:
            self.assertEqual(ficheros[modulo], "-rw-r--r--", modulo)

    def contenido(self, ruta):
        arbol = tarfile.open(fileobj=io.BytesIO(dpkg_deb("--fsys-tarfile", self.deb)))
        with arbol.extractfile(ruta) as fichero:
            return fichero.read()

    def test_copias(self):
        for ruta, fuente in COPIAS:
            with self.subTest(fichero=ruta), open(os.path.join(RAIZ, fuente), "rb") as f:
                self.assertEqual(self.contenido(ruta), f.read())

    def test_gzipados(self):
        for ruta, fuente in GZIPADOS:
            with self.subTest(fichero=ruta):
                comprimido = self.contenido(ruta)
                self.assertEqual(comprimido[FLAGS_GZIP] & CON_NOMBRE, 0, "name kept")
                self.assertEqual(comprimido[HORA_GZIP], bytes(4), "time kept")
                with open(fuente and os.path.join(RAIZ, fuente) or MANUAL, "rb") as f:
                    self.assertEqual(gzip.decompress(comprimido), f.read())

    def test_changelog_de_esta_version(self):
        primera = gzip.decompress(self.contenido(CHANGELOG)).decode().splitlines()[0]
        self.assertRegex(primera, r"^%s \(%s\) " % (re.escape(NOMBRE), re.escape(VERSION)))

    def test_lintian(self):
        lintian = subprocess.run([*LINTIAN, self.deb], capture_output=True, text=True)
        self.assertEqual(lintian.returncode, 0, lintian.stdout + lintian.stderr)
        etiquetas = [LINEA_LINTIAN.fullmatch(linea) for linea in lintian.stdout.splitlines()
                     if not linea.startswith("N:")]
        self.assertNotIn(None, etiquetas, lintian.stdout)
        malas = [m.group(0) for m in etiquetas
                 if m.group(1) in "EW"
                 or any(re.fullmatch(t, m.group(2)) for t in ETIQUETAS_PROHIBIDAS)]
        self.assertEqual(malas, [], lintian.stdout)


if __name__ == "__main__":
    CPACK, CPACK_CONFIG, VERSION, MANUAL = sys.argv[1:5]
    unittest.main(argv=sys.argv[:1], verbosity=2)
