"""The library as a user installs and builds against it: `cmake --install` into a prefix of
the test's own, the example of docs/ built with pkg-config as C99 and as C++ with every
warning an error, and run, plainly and under valgrind, which finds nothing lost; and the
installed shared objects export what they should and resolve every symbol they use. When
the Python module is built, it is installed too, and imported from the prefix by a run
outside the source tree.

Usage: prueba_instalacion.py CMAKE BUILD_TREE"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

RAIZ = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
EJEMPLO = os.path.join(RAIZ, "docs", "ejemplo.c")

COMPILADORES = [
    ("C99", ["cc", "-std=c99", "-pedantic"]),
    ("C++", ["c++", "-x", "c++", "-std=c++17", "-pedantic"]),
]
# Where the Python package is installed under the prefix.
PAQUETE_PYTHON = os.path.join("python3", "dist-packages", "codigo_barras")
SALIDA_EJEMPLO = "20000 11000 10100 01100 10010 01010 01100 20000\n1 2 3 4 5 3\n"


class PruebaInstalacion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.directorio = tempfile.TemporaryDirectory(prefix="instalacion-")
        cls.prefijo = os.path.join(cls.directorio.name, "prefijo")
        subprocess.run([CMAKE, "--install", ARBOL, "--prefix", cls.prefijo], check=True,
                       capture_output=True)
        pcs = [os.path.join(d, f) for d, _, fs in os.walk(cls.prefijo) for f in fs
               if f == "codigo_barras.pc"]
        assert len(pcs) == 1, pcs
        cls.entorno = dict(os.environ, PKG_CONFIG_PATH=os.path.dirname(pcs[0]))
        cls.libdir = cls.pkg_config("--variable=libdir")

    @classmethod
    def tearDownClass(cls):
        cls.directorio.cleanup()

    @classmethod
    def pkg_config(cls, *argumentos):
        return subprocess.run(["pkg-config", *argumentos, "codigo_barras"], check=True,
                              capture_output=True, text=True, env=cls.entorno).stdout.split()

    def test_ejemplo(self):
        banderas = self.pkg_config("--cflags", "--libs")
        for nombre, compilador in COMPILADORES:
            with self.subTest(lenguaje=nombre):
                programa = os.path.join(self.directorio.name, "ejemplo-" + nombre)
                compila = subprocess.run([*compilador, "-Wall", "-Wextra", "-Werror", EJEMPLO,
                                          *banderas, "-o", programa],
                                         capture_output=True, text=True)
                self.assertEqual(compila.returncode, 0, compila.stderr)
                trabajo = tempfile.mkdtemp(dir=self.directorio.name)
                ejecucion = subprocess.run([programa], cwd=trabajo, capture_output=True,
                                           text=True,
                                           env=dict(os.environ, LD_LIBRARY_PATH=self.libdir[0]))
                self.assertEqual((ejecucion.returncode, ejecucion.stdout, ejecucion.stderr),
                                 (0, SALIDA_EJEMPLO, ""))
                with open(os.path.join(trabajo, "etiqueta.png"), "rb") as f:
                    self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
                # After cb_termina, a leak checker finds nothing lost, fontconfig's cache
                # included: what stays reachable is the loader's.
                memcheck = subprocess.run(
                    ["valgrind", "--leak-check=full",
                     "--errors-for-leak-kinds=definite,indirect,possible",
                     "--show-leak-kinds=definite,indirect,possible", "--error-exitcode=9",
                     "-q", programa],
                    cwd=trabajo, capture_output=True, text=True,
                    env=dict(os.environ, LD_LIBRARY_PATH=self.libdir[0]))
                self.assertEqual((memcheck.returncode, memcheck.stdout, memcheck.stderr),
                                 (0, SALIDA_EJEMPLO, ""))

    def objetos_compartidos(self):
        """The library's and the program's shared objects: not the Python module's."""
        return [os.path.join(d, f) for d, _, fs in os.walk(self.prefijo) for f in fs
                if re.search(r"\.so(\.[0-9.]+)?$", f)
                and not os.path.islink(os.path.join(d, f)) and PAQUETE_PYTHON not in d]

    def test_modulo_python(self):
        """The module exports its entry alone and leaves unresolved only the interpreter's
        symbols, which the interpreter that loads it gives; imported from the prefix, it
        finds the installed library and its modules."""
        paquetes = [d for d, _, _ in os.walk(self.prefijo) if d.endswith(PAQUETE_PYTHON)]
        if not paquetes:
            self.skipTest("the Python module is not built")
        (extension,) = [os.path.join(paquetes[0], f) for f in os.listdir(paquetes[0])
                        if f.endswith(".so")]
        nm = subprocess.run(["nm", "-D", "--defined-only", extension], check=True,
                            capture_output=True, text=True).stdout
        self.assertEqual([l.split()[-1] for l in nm.splitlines()], ["PyInit_codigo_barras"])
        ldd = subprocess.run(["ldd", "-r", extension], capture_output=True, text=True,
                             env=dict(os.environ, LD_LIBRARY_PATH=self.libdir[0]))
        faltan = re.findall(r"undefined symbol: (\S+)", ldd.stdout + ldd.stderr)
        self.assertEqual([s for s in faltan if not re.match(r"_?Py", s)], [])
        self.assertNotIn("not found", ldd.stdout)
        trabajo = tempfile.mkdtemp(dir=self.directorio.name)
        python = subprocess.run(
            [sys.executable, "-c", "import codigo_barras as cb; print(cb.__file__); "
                                   "print(cb.lee(cb.dibuja('12345')).cifras)"],
            cwd=trabajo, capture_output=True, text=True,
            env={"PATH": os.environ["PATH"], "PYTHONPATH": os.path.dirname(paquetes[0]),
                 "LD_LIBRARY_PATH": self.libdir[0]})
        self.assertEqual(python.returncode, 0, python.stderr)
        self.assertEqual(python.stdout.splitlines(), [extension, "12345"])

    def test_simbolos(self):
        """The library exports its API alone, the modules their one table each, and the
        program nothing; none of them leaves a symbol unresolved."""
        def exportados(fichero):
            nm = subprocess.run(["nm", "-D", "--defined-only", fichero], check=True,
                                capture_output=True, text=True).stdout
            return [linea.split()[-1] for linea in nm.splitlines()]
        objetos = self.objetos_compartidos()
        self.assertEqual(len(objetos), 4, objetos)
        for objeto in objetos:
            with self.subTest(objeto=os.path.basename(objeto)):
                simbolos = exportados(objeto)
                self.assertTrue(simbolos)
                # The library's version node is listed beside its symbols.
                self.assertEqual([s for s in simbolos
                                  if not s.startswith("cb_") and s != "CODIGO_BARRAS_2"], [])
                ldd = subprocess.run(["ldd", "-r", objeto], capture_output=True, text=True,
                                     env=dict(os.environ, LD_LIBRARY_PATH=self.libdir[0]))
                self.assertEqual(ldd.returncode, 0, ldd.stderr)
                self.assertNotRegex(ldd.stdout + ldd.stderr, r"undefined symbol|not found")
        programa = os.path.join(self.prefijo, "bin", "codigo_barras")
        self.assertEqual(exportados(programa), [])


if __name__ == "__main__":
    CMAKE, ARBOL = sys.argv[1:3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
