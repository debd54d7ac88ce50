"""The Debian packages that cpack makes from the build tree (the library, its development
files and the program, and the Python module when it is built), read with dpkg-deb: their
names, fields and files, the dependencies worked out from the binaries, and what lintian
finds; and the library's and the module's unpacked into a directory of their own, outside
the source tree, where Debian's python3 imports the module and reads a code with it.

Usage: prueba_paquete.py CPACK CPACK_CONFIG VERSION MANUAL [python]
(MANUAL is the manual page's source, which the package holds gzipped; python, when the
module is built.)
"""

import glob
import gzip
import io
import os
import re
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import unittest

RAIZ = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
BINARIO = "./usr/bin/codigo_barras"
# The library's modules and the program's, in their private directory under the machine's
# multiarch directory; the library itself in that directory.
DIRECTORIO_BIBLIOTECAS = "./usr/lib/%s/"
DIRECTORIO_MODULOS = DIRECTORIO_BIBLIOTECAS + "codigo-barras/"
PAGINA = "./usr/share/man/man1/codigo_barras.1.gz"
COPYRIGHT = "./usr/share/doc/%s/copyright"
CHANGELOG = "./usr/share/doc/%s/changelog.gz"
OVERRIDES = "./usr/share/lintian/overrides/%s"
# The Python package where Debian's python3 finds it; its __init__ is the extension.
PAQUETE_PYTHON = "./usr/lib/python3/dist-packages/codigo_barras/"

# Each package: its files (%s is the multiarch directory), the files it carries as they are
# in the repository, its lintian overrides' source if any, and the libraries whose packages
# its Depends must name, by pattern.
PAQUETES = {
    "codigo-barras": {
        "ficheros": [BINARIO, DIRECTORIO_MODULOS + "codigo_barras_ventana.so", PAGINA],
        "ejecutables": [BINARIO],
        "overrides": "paquete/lintian-overrides-programa",
        "depende": [("the library", r"libcodigo-barras2"), ("GLUT", r"libglut[0-9.]*"),
                    ("GLU", r"libglu1-mesa"), ("C", r"libc6")],
    },
    "libcodigo-barras2": {
        "ficheros": [DIRECTORIO_MODULOS + "codigo_barras_imagen.so",
                     DIRECTORIO_MODULOS + "codigo_barras_lectura.so",
                     DIRECTORIO_BIBLIOTECAS + "libcodigo_barras.so.2.0.0",
                     DIRECTORIO_BIBLIOTECAS + "libcodigo_barras.so.2"],
        "ejecutables": [],
        "overrides": "paquete/lintian-overrides-biblioteca",
        "depende": [("cairo", r"libcairo2"), ("libpng", r"libpng16-16"),
                    ("libjpeg", r"libjpeg62-turbo"), ("C", r"libc6"),
                    ("the font", r"fonts-dejavu-core"), ("libacl", r"libacl1"),
                    ("libattr", r"libattr1")],
    },
    "libcodigo-barras-dev": {
        "ficheros": ["./usr/include/codigo_barras/codigo_barras.h",
                     DIRECTORIO_BIBLIOTECAS + "libcodigo_barras.so",
                     DIRECTORIO_BIBLIOTECAS + "pkgconfig/codigo_barras.pc",
                     "./usr/share/doc/libcodigo-barras-dev/examples/ejemplo.c"],
        "ejecutables": [],
        "overrides": None,
        "depende": [("the library", r"libcodigo-barras2")],
    },
}
MODULO_PYTHON = {
    "python3-codigo-barras": {
        "ficheros": [PAQUETE_PYTHON + "__init__" + sysconfig.get_config_var("EXT_SUFFIX"),
                     PAQUETE_PYTHON + "__init__.pyi", PAQUETE_PYTHON + "py.typed"],
        "ejecutables": [],
        "overrides": None,
        "depende": [("the library", r"libcodigo-barras[0-9]+"), ("Python", r"python3"),
                    ("C", r"libc6")],
    },
}

# The library's manual: a page for each group of calls (man/3), and a link to its group's
# page for every other function the library exports.
PAGINAS_3 = os.path.join(RAIZ, "man", "3")
MANUAL_3 = "./usr/share/man/man3/%s.3.gz"
VERSION_SIMBOLOS = "CODIGO_BARRAS_2"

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


def dpkg_deb(*argumentos):
    return subprocess.run(["dpkg-deb", *argumentos], check=True, capture_output=True).stdout


class PruebaPaquete(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A directory of its own, so that cpack's staging area and the packages stay out of the
        # source and build trees and away from any other run.
        cls.directorio = tempfile.TemporaryDirectory(prefix="paquete-")
        cpack = subprocess.run([CPACK, "--config", CPACK_CONFIG, "-G", "DEB",
                                "-B", cls.directorio.name],
                               cwd=cls.directorio.name, capture_output=True, text=True)
        if cpack.returncode != 0:
            cls.directorio.cleanup()
            raise AssertionError("cpack failed:\n" + cpack.stdout + cpack.stderr)
        cls.arquitectura = subprocess.run(["dpkg", "--print-architecture"], check=True,
                                          capture_output=True, text=True).stdout.strip()
        cls.multiarch = subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], check=True,
                                       capture_output=True, text=True).stdout.strip()
        cls.debs = {nombre: "%s/%s_%s_%s.deb" % (cls.directorio.name, nombre, VERSION,
                                                 cls.arquitectura)
                    for nombre in PAQUETES}
        # Both libraries' packages unpacked, as an install would lay them.
        cls.raiz = os.path.join(cls.directorio.name, "raiz")
        for nombre in ("libcodigo-barras2", "libcodigo-barras-dev"):
            dpkg_deb("-x", cls.debs[nombre], cls.raiz)
        cls.biblioteca = os.path.join(cls.raiz, DIRECTORIO_BIBLIOTECAS[2:] % cls.multiarch,
                                      "libcodigo_barras.so.2")

    @classmethod
    def tearDownClass(cls):
        cls.directorio.cleanup()

    def exportados(self):
        """(name, version) of each symbol the library defines in its dynamic table."""
        objdump = subprocess.run(["objdump", "-T", self.biblioteca], check=True,
                                 capture_output=True, text=True).stdout
        simbolos = []
        for linea in objdump.splitlines():
            partes = linea.split()
            if len(partes) >= 4 and partes[1] in "gw" and "*UND*" not in linea:
                simbolos.append((partes[-1], partes[-2]))
        return simbolos

    def campo(self, paquete, nombre):
        return dpkg_deb("-f", self.debs[paquete], nombre).decode().strip()

    def test_nombres(self):
        self.assertEqual(sorted(glob.glob(os.path.join(self.directorio.name, "*.deb"))),
                         sorted(self.debs.values()))

    def test_campos(self):
        for paquete in PAQUETES:
            esperado = {"Package": paquete, "Version": VERSION,
                        "Architecture": self.arquitectura}
            for nombre, valor in esperado.items():
                with self.subTest(paquete=paquete, campo=nombre):
                    self.assertEqual(self.campo(paquete, nombre), valor)
            self.assertTrue(self.campo(paquete, "Maintainer"))
            self.assertTrue(self.campo(paquete, "Description"))

    def test_dependencias(self):
        for paquete, datos in PAQUETES.items():
            depends = self.campo(paquete, "Depends")
            # "libc6 (>= 2.34), libglu1-mesa | libglu1, ...": the names, without versions.
            nombres = re.split(r"[,|]", re.sub(r"\(.*?\)", "", depends))
            paquetes = {nombre.strip() for nombre in nombres if nombre.strip()}
            for biblioteca, patron in datos["depende"]:
                with self.subTest(paquete=paquete, biblioteca=biblioteca):
                    self.assertTrue(any(re.fullmatch(patron, p) for p in paquetes),
                                    "no %s in Depends: %s" % (patron, depends))
        # The program and the files to build against the library take this very library.
        for paquete in ("codigo-barras", "libcodigo-barras-dev"):
            self.assertIn("libcodigo-barras2 (= %s)" % VERSION, self.campo(paquete, "Depends"))

    def listado(self, paquete):
        # dpkg-deb -c lists like tar -tv: mode, owner, size, date, time, path (and, for a
        # link, "-> target").
        ficheros = {}
        for linea in dpkg_deb("-c", self.debs[paquete]).decode().splitlines():
            modo, _, _, _, _, ruta = linea.split(maxsplit=5)
            if not modo.startswith("d"):
                ficheros[ruta.split(" -> ")[0]] = modo
        return ficheros

    def manual_3(self):
        paginas = {f[:-2] for f in os.listdir(PAGINAS_3) if f.endswith(".3")}
        funciones = {nombre for nombre, _ in self.exportados() if nombre.startswith("cb_")}
        return {MANUAL_3 % nombre for nombre in paginas | funciones}, paginas

    def test_ficheros(self):
        manual_3, _ = self.manual_3()
        for paquete, datos in PAQUETES.items():
            with self.subTest(paquete=paquete):
                ficheros = self.listado(paquete)
                propios = {f % self.multiarch if "%s" in f else f for f in datos["ficheros"]}
                if paquete == "libcodigo-barras-dev":
                    propios |= manual_3
                esperados = propios | {COPYRIGHT % paquete, CHANGELOG % paquete}
                if datos["overrides"]:
                    esperados.add(OVERRIDES % paquete)
                self.assertEqual(set(ficheros), esperados)
                for ruta, modo in ficheros.items():
                    if modo.startswith("l"):
                        continue
                    patron = r"^-..x..x..x$" if ruta in datos["ejecutables"] else r"^-rw-r--r--$"
                    self.assertRegex(modo, patron, ruta)

    def test_biblioteca_con_su_disparador(self):
        """The library's package updates the loader's cache by libc's trigger, and names its
        SONAME in shlibs for the packages that link it."""
        control = tempfile.mkdtemp(dir=self.directorio.name)
        subprocess.run(["dpkg-deb", "--control", self.debs["libcodigo-barras2"], control],
                       check=True)
        self.assertEqual(sorted(os.listdir(control)),
                         ["control", "md5sums", "shlibs", "symbols", "triggers"])
        with open(os.path.join(control, "triggers")) as f:
            self.assertEqual(f.read(), "activate-noawait ldconfig\n")
        with open(os.path.join(control, "shlibs")) as f:
            self.assertRegex(f.read(), r"^libcodigo_barras 2 libcodigo-barras2")

    def test_simbolos_versionados(self):
        """objdump -T: every symbol the library defines is a cb_ function under the version
        node of its SONAME (and the node itself); the symbols file lists them all."""
        exportados = self.exportados()
        self.assertEqual({version for _, version in exportados}, {VERSION_SIMBOLOS})
        self.assertEqual([n for n, _ in exportados
                          if not n.startswith("cb_") and n != VERSION_SIMBOLOS], [])
        with open(os.path.join(RAIZ, "paquete", "symbols")) as f:
            lineas = f.read().splitlines()
        self.assertEqual(lineas[0], "libcodigo_barras.so.2 libcodigo-barras2 #MINVER#")
        listados = sorted(l.split()[0] for l in lineas[1:] if l.startswith(" "))
        self.assertEqual(listados, sorted("%s@%s" % s for s in exportados))

    def test_manual_y_ejemplo_instalados(self):
        """The -dev package gives a C user the manual, each page and link readable by man
        without a warning, and an example that builds against the unpacked packages with
        pkg-config and runs."""
        _, paginas = self.manual_3()
        man3 = os.path.join(self.raiz, "usr", "share", "man", "man3")
        for nombre in sorted(os.listdir(man3)):
            ruta = os.path.join(man3, nombre)
            with self.subTest(pagina=nombre):
                # A link leads to a group's page, in the same directory.
                if os.path.islink(ruta):
                    self.assertIn(os.readlink(ruta)[:-len(".3.gz")], paginas)
                    continue
                man = subprocess.run(["man", "--warnings", "-l", ruta],
                                     capture_output=True, text=True,
                                     env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
                self.assertEqual((man.returncode, man.stderr), (0, ""))
                self.assertIn("NOMBRE", man.stdout)
        self.assertIn("codigo_barras", paginas)
        pc = os.path.join(os.path.dirname(self.biblioteca), "pkgconfig")
        entorno = dict(os.environ, PKG_CONFIG_PATH=pc, PKG_CONFIG_SYSROOT_DIR=self.raiz,
                       PKG_CONFIG_LIBDIR=pc)
        banderas = subprocess.run(["pkg-config", "--cflags", "--libs", "codigo_barras"],
                                  check=True, capture_output=True, text=True,
                                  env=entorno).stdout.split()
        ejemplo = os.path.join(self.raiz, "usr", "share", "doc", "libcodigo-barras-dev",
                               "examples", "ejemplo.c")
        programa = os.path.join(self.directorio.name, "ejemplo")
        compila = subprocess.run(["cc", "-std=c99", "-Wall", "-Wextra", "-Werror", ejemplo,
                                  *banderas, "-o", programa], capture_output=True, text=True)
        self.assertEqual(compila.returncode, 0, compila.stderr)
        trabajo = tempfile.mkdtemp(dir=self.directorio.name)
        ejecucion = subprocess.run([programa], cwd=trabajo, capture_output=True, text=True,
                                   env=dict(os.environ,
                                            LD_LIBRARY_PATH=os.path.dirname(self.biblioteca)))
        self.assertEqual((ejecucion.returncode, ejecucion.stderr), (0, ""))
        self.assertTrue(ejecucion.stdout.endswith("1 2 3 4 5 3\n"), ejecucion.stdout)

    def contenido(self, paquete, ruta):
        arbol = tarfile.open(fileobj=io.BytesIO(dpkg_deb("--fsys-tarfile", self.debs[paquete])))
        with arbol.extractfile(ruta) as fichero:
            return fichero.read()

    def test_copias(self):
        for paquete, datos in PAQUETES.items():
            copias = [(COPYRIGHT % paquete, "paquete/copyright")]
            if datos["overrides"]:
                copias.append((OVERRIDES % paquete, datos["overrides"]))
            for ruta, fuente in copias:
                with self.subTest(fichero=ruta), open(os.path.join(RAIZ, fuente), "rb") as f:
                    self.assertEqual(self.contenido(paquete, ruta), f.read())

    def gzipado(self, paquete, ruta):
        comprimido = self.contenido(paquete, ruta)
        self.assertEqual(comprimido[FLAGS_GZIP] & CON_NOMBRE, 0, "name kept")
        self.assertEqual(comprimido[HORA_GZIP], bytes(4), "time kept")
        return gzip.decompress(comprimido)

    def test_gzipados(self):
        with open(MANUAL, "rb") as f:
            self.assertEqual(self.gzipado("codigo-barras", PAGINA), f.read())
        with open(os.path.join(RAIZ, "paquete/changelog.in")) as f:
            plantilla = f.read()
        for paquete in PAQUETES:
            with self.subTest(paquete=paquete):
                texto = plantilla.replace("@paquete@", paquete).replace("@PROJECT_VERSION@",
                                                                      VERSION)
                self.assertEqual(self.gzipado(paquete, CHANGELOG % paquete).decode(), texto)
                self.assertRegex(texto.splitlines()[0],
                                 r"^%s \(%s\) " % (re.escape(paquete), re.escape(VERSION)))

    def test_modulo_python_instalado(self):
        """The library's and the module's packages unpacked as dpkg installs them, and the
        module imported from there by Debian's python3, in a directory outside the tree."""
        if "python3-codigo-barras" not in PAQUETES:
            self.skipTest("the Python module is not built")
        depends = self.campo("python3-codigo-barras", "Depends")
        version = "%d.%d" % sys.version_info[:2]
        self.assertIn("python3 (>= %s~)" % version, depends)
        self.assertRegex(depends, r"\blibcodigo-barras[0-9]+ \(= %s\)" % re.escape(VERSION))
        raiz = tempfile.mkdtemp(dir=self.directorio.name)
        biblioteca = [p for p in self.debs if re.fullmatch(r"libcodigo-barras[0-9]+", p)]
        for paquete in ["python3-codigo-barras", *biblioteca]:
            subprocess.run(["dpkg-deb", "-x", self.debs[paquete], raiz], check=True)
        extension = os.path.join(raiz, PAQUETE_PYTHON, "__init__" +
                                 sysconfig.get_config_var("EXT_SUFFIX"))
        dinamica = subprocess.run(["readelf", "-d", extension], check=True,
                                  capture_output=True, text=True).stdout
        self.assertNotRegex(dinamica, r"RPATH|RUNPATH")
        orden = ("import codigo_barras as cb; print(cb.__file__); print(cb.codifica('12345')); "
                 "print(cb.lee(cb.dibuja('12345', etiqueta=True)).cifras)")
        trabajo = tempfile.mkdtemp(dir=self.directorio.name)
        python = subprocess.run(
            ["/usr/bin/python3", "-c", orden], cwd=trabajo, capture_output=True, text=True,
            env={"PATH": os.environ["PATH"],
                 "PYTHONPATH": os.path.join(raiz, "usr/lib/python3/dist-packages"),
                 "LD_LIBRARY_PATH": os.path.join(raiz, "usr/lib", self.multiarch)})
        self.assertEqual(python.returncode, 0, python.stderr)
        fichero, codigo, leido = python.stdout.splitlines()
        self.assertEqual(fichero, os.path.normpath(extension))
        self.assertEqual(codigo, "codigo_barras.Codigo(cifras='12345', control=3, barras="
                                 "'20000 11000 10100 01100 10010 01010 01100 20000', elementos="
                                 "(2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 1, 0, 0, "
                                 "1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 2, 0, 0, 0, 0))")
        self.assertEqual(leido, "12345")

    def test_lintian(self):
        lintian = subprocess.run([*LINTIAN, *self.debs.values()], capture_output=True, text=True)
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
    if sys.argv[5:] == ["python"]:
        PAQUETES.update(MODULO_PYTHON)
    unittest.main(argv=sys.argv[:1], verbosity=2)
