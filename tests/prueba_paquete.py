"""The Debian package that cpack makes from the build tree, read with dpkg-deb and never
installed: its name, its fields, its files, and the dependencies worked out from the binary.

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

NOMBRE = "codigo-barras"
BINARIO = "./usr/bin/codigo_barras"
PAGINA = "./usr/share/man/man1/codigo_barras.1.gz"

# The libraries the binary links, by the package that dpkg-shlibdeps must name for each.
DEPENDENCIAS = [
    ("GLUT", r"libglut[0-9.]*"),
    ("GLU", r"libglu1-mesa"),
    ("cairo", r"libcairo2"),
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
        self.assertEqual(set(ficheros), {BINARIO, PAGINA})
        self.assertRegex(ficheros[BINARIO], r"^-..x..x..x$")

    def test_pagina_de_manual(self):
        arbol = tarfile.open(fileobj=io.BytesIO(dpkg_deb("--fsys-tarfile", self.deb)))
        with arbol.extractfile(PAGINA) as pagina, open(MANUAL, "rb") as fuente:
            self.assertEqual(gzip.decompress(pagina.read()), fuente.read())


if __name__ == "__main__":
    CPACK, CPACK_CONFIG, VERSION, MANUAL = sys.argv[1:5]
    unittest.main(argv=sys.argv[:1], verbosity=2)
