"""Pictures written to every kind of name, as root and as another user: devices and FIFOs
made with mknod and mkfifo in a temporary directory, written through; the program's own
standard output by other names; symbolic links followed; the old file's owner and mode
kept without setuid or setgid; hard links, a read-only directory, a sticky directory and a
file mounted on, written in place; signals in the middle of a write; and the messages.

Usage: prueba_ficheros.py FSYNC_EN_ESPERA.so"""

import atexit
import os
import re
import resource
import select
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import unittest

from apoyo import comun

ESPERA_FSYNC = None  # from the command line

SALIDA_FALLO = 1
SALIDA_USO = 2
PREFIJO = b"codigo_barras: "
CIFRAS = "12345"
TEXTO = b"20000 11000 10100 01100 10010 01010 01100 20000\n12345 - 3\n"
FORMATOS = ("png", "svg", "pdf")
FIRMAS = {"png": b"\x89PNG\r\n\x1a\n", "svg": b"<?xml", "pdf": b"%PDF-"}
VIEJO = b"an old picture, which only a whole new one may replace\n" * 20

OTRO_USUARIO = 1234
OTRO_GRUPO = 1234
TERCER_USUARIO = 1235
GRUPO_EXTRA = 4321
GRUPO_AJENO = 9999


_programa_ajeno = []


def programa_para_otros():
    """The program, with its library and their modules beside it (and in the sanitizers'
    build the library of stand-ins it links from there), copied where another user may run
    it: the build tree may lie in a directory that only its owner can enter."""
    if not _programa_ajeno:
        directorio = tempfile.mkdtemp(prefix="programa-")
        os.chmod(directorio, 0o755)
        atexit.register(shutil.rmtree, directorio, True)
        origen, nombre = os.path.split(comun.BINARIO)
        modulos = [f for f in os.listdir(origen)
                   if (f.startswith("codigo_barras_") and f.endswith(".so"))
                   or f.startswith("libcodigo_barras.so.")]
        for fichero in [nombre, *modulos]:
            shutil.copy2(os.path.join(origen, fichero), directorio)
        _programa_ajeno.append(os.path.join(directorio, nombre))
    return _programa_ajeno[0]


def ejecuta(*args, usuario=None, grupos=(), env=None, **popen):
    """Runs the program with the arguments and no display, as root or as usuario (whose
    group is OTRO_GRUPO, with the supplementary grupos); returns (status, stdout, stderr)."""
    def como_usuario():
        os.setgroups(list(grupos))
        os.setgid(OTRO_GRUPO)
        os.setuid(usuario)
    if usuario is None:
        return comun.ejecuta(*args, env=env, **popen)
    return comun.ejecuta(*args, env=env, binario=programa_para_otros(), preexec_fn=como_usuario,
                         **popen)


def lee(ruta):
    with open(ruta, "rb") as f:
        return f.read()


def escribe(ruta, datos=VIEJO, modo=0o644, dueno=(0, 0)):
    with open(ruta, "wb") as f:
        f.write(datos)
    os.chown(ruta, *dueno)
    os.chmod(ruta, modo)


_IMAGENES = {}


def imagen(formato):
    """The picture of CIFRAS as the program sends it to '-'."""
    if formato not in _IMAGENES:
        estado, out, err = ejecuta("--cifras", CIFRAS, "--" + formato, "-")
        assert estado == 0, err
        _IMAGENES[formato] = out
    return _IMAGENES[formato]


def misma_imagen(formato, datos):
    """Whether datos is CIFRAS's picture; a PDF differs from run to run in its date only."""
    if formato != "pdf":
        return datos == imagen(formato)
    quita = lambda b: b"\n".join(l for l in b.split(b"\n") if b"/CreationDate" not in l)
    return quita(datos) == quita(imagen(formato))


NADIE = 65534
COMO_NADIE = ["setpriv", "--reuid=%d" % NADIE, "--regid=%d" % NADIE, "--clear-groups"]
# The longest name a shell writes, in a folder so deep that a name beside it of the
# temporary's length would be too long.
LARGO_HONDO = 4086
IMAGEN_HONDA = "c.png"


def ejecuta_como(quien, *args, **popen):
    """Runs the program as root (quien None) or as nobody, through setpriv."""
    if quien is None:
        return comun.ejecuta(*args, **popen)
    return comun.ejecuta(*args, delante=COMO_NADIE, binario=programa_para_otros(), **popen)


def acl(ruta):
    return subprocess.run(["getfacl", "-c", ruta], check=True, capture_output=True).stdout


def atributos(ruta):
    return {n: os.getxattr(ruta, n) for n in os.listxattr(ruta)}


def estado_de(ruta):
    """What a replacement must keep, or a refusal leave: bytes, inode, owner, mode, ACL and
    extended attributes."""
    st = os.stat(ruta)
    return (lee(ruta), st.st_ino, st.st_uid, st.st_gid, st.st_mode, acl(ruta), atributos(ruta))


def carpeta_honda(base):
    """A folder whose name with '/' and IMAGEN_HONDA is LARGO_HONDO bytes long."""
    objetivo = LARGO_HONDO - len(IMAGEN_HONDA) - 1
    ruta = base
    while len(ruta) < objetivo:
        resto = objetivo - len(ruta) - 1
        ruta = os.path.join(ruta, "d" * (resto if resto <= 250 else 200))
    os.makedirs(ruta)
    return ruta


def mayor_libre_de_bloque():
    """A block device number that no driver has, for a node that opens to nothing."""
    usados = set()
    with open("/proc/devices") as f:
        bloques = f.read().split("Block devices:")[1]
    for linea in bloques.splitlines():
        if linea.strip():
            usados.add(int(linea.split()[0]))
    return next(m for m in range(240, 255) if m not in usados)


@unittest.skipUnless(os.geteuid() == 0, "device nodes, owners and other users need root")
class PruebaFicheros(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ficheros-")
        # Other users must reach what is inside.
        os.chmod(self.dir, 0o755)
        self.addCleanup(subprocess.run, ["rm", "-rf", self.dir])

    def ruta(self, *partes):
        return os.path.join(self.dir, *partes)

    def assertFallo(self, resultado, motivo, estado=SALIDA_FALLO):
        self.assertEqual((resultado[0], resultado[1]), (estado, b""), resultado[2])
        self.assertTrue(resultado[2].startswith(PREFIJO), resultado[2])
        self.assertIn(motivo, resultado[2])

    def assertSinTemporales(self, directorio=None):
        nombres = os.listdir(directorio or self.dir)
        self.assertEqual([n for n in nombres if n.startswith(".codigo_barras")], [])

    def test_escritos_a_traves(self):
        """A device or a socket is no file to replace: a null device takes the picture, a
        full one gives its error, nothing opens behind a socket or a device without a
        driver; every node stays what it was, and nothing is made beside it."""
        mayor = mayor_libre_de_bloque()
        casos = [
            # name, how it is made, status, message, what it must still be
            ("nulo", lambda r: os.mknod(r, 0o666 | stat.S_IFCHR, os.makedev(1, 3)), 0, None,
             stat.S_ISCHR),
            ("lleno", lambda r: os.mknod(r, 0o666 | stat.S_IFCHR, os.makedev(1, 7)), 1,
             b"no queda espacio en el dispositivo", stat.S_ISCHR),
            ("sin_controlador", lambda r: os.mknod(r, 0o666 | stat.S_IFBLK,
                                                   os.makedev(mayor, 0)), 1, b"dispositivo",
             stat.S_ISBLK),
            ("socket", lambda r: socket.socket(socket.AF_UNIX).bind(r), 1, b"es un socket",
             stat.S_ISSOCK),
        ]
        for nombre, crea, esperado, motivo, tipo in casos:
            ruta = self.ruta(nombre)
            crea(ruta)
            for formato in FORMATOS:
                with self.subTest(destino=nombre, formato=formato):
                    resultado = ejecuta("--cifras", CIFRAS, "--" + formato, ruta)
                    if motivo is None:
                        self.assertEqual(resultado, (0, TEXTO, b""))
                    else:
                        self.assertFallo(resultado, motivo)
                        self.assertIn(b"'%s'" % ruta.encode(), resultado[2])
                    self.assertTrue(tipo(os.lstat(ruta).st_mode))
                    self.assertSinTemporales()

    def test_fifo_con_lector(self):
        """A reader waiting on a FIFO gets the whole picture, and the FIFO stays."""
        fifo = self.ruta("fifo")
        os.mkfifo(fifo)
        for formato in FORMATOS:
            with self.subTest(formato=formato):
                # Opened first without waiting, so that the program's open finds a reader.
                lector = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
                try:
                    proceso = subprocess.Popen(
                        [comun.BINARIO, "--cifras", CIFRAS, "--" + formato, fifo],
                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                        stderr=subprocess.PIPE, env=comun.entorno())
                    leido = bytearray()
                    while True:
                        select.select([lector], [], [], 0.1)
                        # Seen before the read: all it wrote before it ended is read then.
                        terminado = proceso.poll() is not None
                        try:
                            trozo = os.read(lector, 65536)
                        except BlockingIOError:
                            trozo = None
                        if trozo:
                            leido += trozo
                        elif terminado:
                            break
                    out, err = proceso.communicate(timeout=20)
                finally:
                    os.close(lector)
                self.assertEqual((proceso.returncode, out, err), (0, TEXTO, b""))
                self.assertTrue(misma_imagen(formato, bytes(leido)), bytes(leido[:40]))
                self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
                self.assertSinTemporales()

    def test_salida_estandar_por_otro_nombre(self):
        """A name of the program's own standard output is '-': the picture goes there,
        without the text, and it counts as the one picture there."""
        enlace = self.ruta("salida")
        os.symlink("/proc/self/fd/1", enlace)
        for nombre in ("/proc/self/fd/1", enlace):
            for formato in FORMATOS:
                with self.subTest(nombre=nombre, formato=formato, salida="tuberia"):
                    estado, out, err = ejecuta("--cifras", CIFRAS, "--" + formato, nombre)
                    self.assertEqual((estado, err), (0, b""))
                    self.assertTrue(misma_imagen(formato, out), out[:40])
            with self.subTest(nombre=nombre, salida="fichero"):
                fichero = self.ruta("salida.svg")
                with open(fichero, "wb") as f:
                    inodo = os.fstat(f.fileno()).st_ino
                    estado, _, err = ejecuta("--cifras", CIFRAS, "--svg", nombre, stdout=f)
                self.assertEqual((estado, err), (0, b""))
                self.assertEqual(os.stat(fichero).st_ino, inodo)
                self.assertTrue(misma_imagen("svg", lee(fichero)))
            with self.subTest(nombre=nombre, salida="dos imagenes"):
                for otra in (["--svg", "-"], ["--pdf", nombre]):
                    self.assertFallo(ejecuta("--cifras", CIFRAS, "--png", nombre, *otra),
                                     b"solo una imagen", SALIDA_USO)
        self.assertSinTemporales()

    def test_enlaces(self):
        """A link's final target gets the picture, or is made for a dangling link, and
        the links stay as they were; a link to a directory or a loop is an error."""
        os.mkdir(self.ruta("otro"))
        escribe(self.ruta("otro", "final.png"), modo=0o640)
        casos = [
            # links to make (name, target), the name given, the file written
            ([("a", "otro/final.png")], "a", "otro/final.png"),
            ([("a", "b"), ("b", "otro/c"), ("otro/c", "final.png")], "a", "otro/final.png"),
            ([("a", self.ruta("otro", "final.png"))], "a", "otro/final.png"),
            ([("otro/a", "../nuevo.png")], "otro/a", "nuevo.png"),
        ]
        for enlaces, nombre, final in casos:
            with self.subTest(enlaces=enlaces):
                escribe(self.ruta("otro", "final.png"), modo=0o640)
                for enlace, objetivo in enlaces:
                    os.symlink(objetivo, self.ruta(enlace))
                try:
                    estado, out, err = ejecuta("--cifras", CIFRAS, "--png", self.ruta(nombre))
                    self.assertEqual((estado, out, err), (0, TEXTO, b""))
                    self.assertTrue(misma_imagen("png", lee(self.ruta(final))))
                    if final == "otro/final.png":
                        self.assertEqual(os.stat(self.ruta(final)).st_mode & 0o7777, 0o640)
                    for enlace, objetivo in enlaces:
                        self.assertEqual(os.readlink(self.ruta(enlace)), objetivo)
                    self.assertSinTemporales()
                    self.assertSinTemporales(self.ruta("otro"))
                finally:
                    for enlace, _ in enlaces:
                        os.unlink(self.ruta(enlace))
        errores = [
            ("directorio", "otro", b"es un directorio"),
            ("bucle", "bucle", b"demasiados enlaces simbolicos"),
            ("sin_directorio", "no/hay/nada.png", b"no existe el directorio"),
        ]
        for enlace, objetivo, motivo in errores:
            with self.subTest(enlace=enlace):
                os.symlink(objetivo, self.ruta(enlace))
                self.assertFallo(ejecuta("--cifras", CIFRAS, "--svg", self.ruta(enlace)),
                                 motivo)
                self.assertEqual(os.readlink(self.ruta(enlace)), objetivo)
                self.assertEqual(sorted(os.listdir(self.ruta("otro"))), ["final.png"])

    def test_dueno_y_permisos(self):
        """Root replacing a file keeps its owner, group and permission bits, never setuid
        or setgid (nor the sticky bit)."""
        casos = [
            # mode before, owner, mode after
            (0o640, (OTRO_USUARIO, OTRO_GRUPO), 0o640),
            (0o600, (OTRO_USUARIO, GRUPO_AJENO), 0o600),
            (0o4755, (OTRO_USUARIO, OTRO_GRUPO), 0o755),
            (0o2775, (0, GRUPO_EXTRA), 0o775),
            (0o6777, (OTRO_USUARIO, OTRO_GRUPO), 0o777),
            (0o1644, (0, 0), 0o644),
        ]
        # The format takes turns: every format's bytes reach the same file layer.
        for k, (antes, dueno, despues) in enumerate(casos):
            formato = FORMATOS[k % len(FORMATOS)]
            with self.subTest(modo=oct(antes), dueno=dueno, formato=formato):
                ruta = self.ruta("viejo." + formato)
                escribe(ruta, modo=antes, dueno=dueno)
                self.assertEqual(ejecuta("--cifras", CIFRAS, "--" + formato, ruta),
                                 (0, TEXTO, b""))
                st = os.stat(ruta)
                self.assertEqual((oct(st.st_mode & 0o7777), (st.st_uid, st.st_gid)),
                                 (oct(despues), dueno))
                self.assertTrue(misma_imagen(formato, lee(ruta)))
                self.assertSinTemporales()

    def test_enlaces_duros(self):
        """A file with other hard links is written in place: every name still names the
        one file, which holds the picture, without setuid or setgid."""
        for modo, despues in ((0o644, 0o644), (0o6755, 0o755)):
            for formato in FORMATOS:
                with self.subTest(modo=oct(modo), formato=formato):
                    ruta, otro = self.ruta("a." + formato), self.ruta("b." + formato)
                    escribe(ruta, modo=modo)
                    os.link(ruta, otro)
                    inodo = os.stat(ruta).st_ino
                    self.assertEqual(ejecuta("--cifras", CIFRAS, "--" + formato, ruta),
                                     (0, TEXTO, b""))
                    for nombre in (ruta, otro):
                        st = os.stat(nombre)
                        self.assertEqual((st.st_ino, st.st_nlink, oct(st.st_mode & 0o7777)),
                                         (inodo, 2, oct(despues)))
                        self.assertTrue(misma_imagen(formato, lee(nombre)))
                    os.unlink(otro)
                    os.unlink(ruta)
                    self.assertSinTemporales()

    def test_donde_no_se_puede_renombrar(self):
        """Another user, where no temporary can be made or renamed over the file: a file
        that can be written is written in place, keeping its owner; one that cannot be
        written is left whole."""
        solo_lectura = self.ruta("solo_lectura")
        pegajoso = self.ruta("pegajoso")
        os.mkdir(solo_lectura, 0o755)
        os.mkdir(pegajoso)
        # Sticky and writable by the user's group, not by everyone: the rename cannot
        # replace another user's file, and the rules of shared directories do not apply.
        os.chown(pegajoso, 0, OTRO_GRUPO)
        os.chmod(pegajoso, 0o1775)
        casos = [
            # directory, file mode, owner, status, message, mode after
            (solo_lectura, 0o666, (0, 0), 0, None, 0o666),
            (solo_lectura, 0o644, (0, 0), 1, b"permiso denegado", 0o644),
            # The user cannot change the mode; writing drops setuid and setgid all the same.
            (solo_lectura, 0o6777, (0, 0), 0, None, 0o777),
            (pegajoso, 0o666, (TERCER_USUARIO, TERCER_USUARIO), 0, None, 0o666),
            (pegajoso, 0o644, (TERCER_USUARIO, TERCER_USUARIO), 1, b"permiso denegado", 0o644),
        ]
        for k, (directorio, modo, dueno, esperado, motivo, despues) in enumerate(casos):
            formato = FORMATOS[k % len(FORMATOS)]
            with self.subTest(directorio=os.path.basename(directorio), modo=oct(modo),
                              formato=formato):
                ruta = os.path.join(directorio, "f." + formato)
                escribe(ruta, modo=modo, dueno=dueno)
                inodo = os.stat(ruta).st_ino
                resultado = ejecuta("--cifras", CIFRAS, "--" + formato, ruta,
                                    usuario=OTRO_USUARIO)
                if motivo is None:
                    self.assertEqual(resultado, (0, TEXTO, b""))
                    self.assertTrue(misma_imagen(formato, lee(ruta)))
                else:
                    self.assertFallo(resultado, motivo, esperado)
                    self.assertEqual(lee(ruta), VIEJO)
                st = os.stat(ruta)
                self.assertEqual((st.st_ino, (st.st_uid, st.st_gid), oct(st.st_mode & 0o7777)),
                                 (inodo, dueno, oct(despues)))
                self.assertSinTemporales(directorio)

    def test_grupo_como_usuario(self):
        """A user replacing a file of their own keeps its group when they are in it, and
        still writes the picture when they are not."""
        for grupo, grupo_despues in ((GRUPO_EXTRA, GRUPO_EXTRA), (GRUPO_AJENO, OTRO_GRUPO)):
            with self.subTest(grupo=grupo):
                ruta = self.ruta("propio.png")
                escribe(ruta, modo=0o664, dueno=(OTRO_USUARIO, grupo))
                os.chmod(self.dir, 0o777)
                self.assertEqual(ejecuta("--cifras", CIFRAS, "--png", ruta,
                                         usuario=OTRO_USUARIO, grupos=[GRUPO_EXTRA]),
                                 (0, TEXTO, b""))
                st = os.stat(ruta)
                self.assertEqual((st.st_uid, st.st_gid, oct(st.st_mode & 0o7777)),
                                 (OTRO_USUARIO, grupo_despues, oct(0o664)))
                self.assertTrue(misma_imagen("png", lee(ruta)))
                self.assertSinTemporales()

    def test_fichero_montado_encima(self):
        """A file mounted on another cannot be renamed over: it is written in place, and
        the file mounted there gets the picture."""
        origen, montado = self.ruta("origen.png"), self.ruta("montado.png")
        escribe(origen)
        escribe(montado, b"")
        subprocess.run(["mount", "--bind", origen, montado], check=True, capture_output=True)
        self.addCleanup(subprocess.run, ["umount", montado], capture_output=True)
        self.assertEqual(ejecuta("--cifras", CIFRAS, "--png", montado), (0, TEXTO, b""))
        self.assertTrue(misma_imagen("png", lee(origen)))
        self.assertSinTemporales()

    def test_senales(self):
        """A signal that comes while the temporary file is complete and not yet renamed
        removes it and ends the program by that signal; the old file stays whole."""
        marca = self.ruta("en_fsync")
        opciones_asan = comun.ENTORNO_SANITIZERS["ASAN_OPTIONS"] + ":verify_asan_link_order=0"
        env = comun.entorno(LD_PRELOAD=ESPERA_FSYNC, CODIGO_BARRAS_ESPERA_FSYNC=marca,
                            ASAN_OPTIONS=opciones_asan)
        trabajo = self.ruta("trabajo")
        os.mkdir(trabajo)
        senales = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT)
        for k, senal in enumerate(senales):
            for viejo in (True, False):
                formato = FORMATOS[(k + viejo) % len(FORMATOS)]
                with self.subTest(senal=senal.name, viejo=viejo, formato=formato):
                    ruta = os.path.join(trabajo, "codigo." + formato)
                    if viejo:
                        escribe(ruta)
                    antes = sorted(os.listdir(trabajo))
                    proceso = subprocess.Popen(
                        [comun.BINARIO, "--cifras", CIFRAS, "--" + formato, ruta],
                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                        stderr=subprocess.PIPE, env=env,
                        preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)))
                    try:
                        comun.hasta(lambda: os.path.exists(marca), 20,
                                    "the program never reached fsync")
                        proceso.send_signal(senal)
                        out, err = proceso.communicate(timeout=20)
                    finally:
                        proceso.kill()
                        proceso.wait()
                    os.unlink(marca)
                    self.assertEqual((proceso.returncode, out), (-senal, b""), err)
                    self.assertIsNone(comun.informe_sanitizer(err))
                    self.assertEqual(sorted(os.listdir(trabajo)), antes)
                    if viejo:
                        self.assertEqual(lee(ruta), VIEJO)
                        os.unlink(ruta)

    def test_mensajes(self):
        """Each failure names its own cause, and every value is shown safely: control
        characters escaped, long values cut."""
        os.mkdir(self.ruta("dir"))
        # The longest single argument the kernel passes: 128 KiB with its closing NUL.
        largo = "7" * 131071
        casos = [
            (["--cifras", CIFRAS, "--png", ""], SALIDA_USO,
             b"'--png' necesita un nombre de fichero"),
            (["--cifras", CIFRAS, "--svg="], SALIDA_USO, b"'--svg' necesita un nombre de fichero"),
            (["--cifras", CIFRAS, "--pdf", self.ruta("dir") + "/"], SALIDA_FALLO,
             b"es un directorio"),
            (["--cifras", CIFRAS, "--pdf", self.ruta("nuevo") + "/"], SALIDA_FALLO,
             b"es un directorio"),
            (["--cifras", CIFRAS, "--png", self.ruta("no", "nuevo") + "/"], SALIDA_FALLO,
             b"no existe el directorio"),
            (["--cifras", "\x1b[31mROJO"], SALIDA_FALLO, b"'\\033[31mROJO' no son cifras"),
            (["--cifras", CIFRAS, "--png", self.ruta("\x1b]0;x\x07", "f.png")], SALIDA_FALLO,
             b"\\033]0;x\\007/f.png': no existe el directorio"),
            (["--cifras", largo], SALIDA_FALLO, b"...' (131071 caracteres)"),
            (["--barras", largo], SALIDA_FALLO, b"...' (131071 caracteres)"),
        ]
        for args, esperado, motivo in casos:
            with self.subTest(args=[a[:40] for a in args]):
                resultado = ejecuta(*args)
                self.assertFallo(resultado, motivo, esperado)
                err = resultado[2]
                self.assertNotIn(b"\x1b", err)
                self.assertNotIn(b"\x07", err)
                self.assertLess(len(err), 600)
                self.assertEqual(os.listdir(self.ruta("dir")), [])

    def test_como_el_shell(self):
        """What the shell's '>' refuses is refused, and what it keeps is kept, as root and
        as nobody: the kernel's rules for a sticky directory that everyone may write, a
        file the user may not write, ACLs and extended attributes, two pictures to one
        file, and a name as long as the shell takes."""
        def compartido(d):
            t = os.path.join(d, "tmp")
            os.mkdir(t)
            os.chmod(t, 0o1777)
            return t

        def casa(d):
            c = os.path.join(d, "casa")
            os.mkdir(c)
            os.chown(c, NADIE, NADIE)
            return c

        def enlace(ruta, objetivo, dueno):
            os.symlink(objetivo, ruta)
            os.lchown(ruta, dueno, dueno)

        def con_acl(ruta, entrada):
            subprocess.run(["setfacl", "-m", entrada, ruta], check=True)

        def lector(ruta):
            # Opened first without waiting, so that a write finds a reader.
            descriptor = os.open(ruta, os.O_RDONLY | os.O_NONBLOCK)
            self.addCleanup(os.close, descriptor)

        # Each preparation makes its files in d and returns the arguments and the files to
        # watch: left as they were by a refusal, kept but for the picture by a replacement.
        def enlace_ajeno_a_root(d):
            escribe(os.path.join(d, "secreto"))
            enlace(os.path.join(compartido(d), "etiqueta.png"), os.path.join(d, "secreto"),
                   NADIE)
            return ["--png", os.path.join(d, "tmp", "etiqueta.png")], ["secreto"]

        def enlace_ajeno_a_nadie(d):
            escribe(os.path.join(d, "abierto.svg"), modo=0o666)
            enlace(os.path.join(compartido(d), "e.svg"), "../abierto.svg", TERCER_USUARIO)
            return ["--svg", os.path.join(d, "tmp", "e.svg")], ["abierto.svg"]

        def enlace_ajeno_en_el_camino(d):
            os.mkdir(os.path.join(d, "etc"))
            escribe(os.path.join(d, "etc", "secreto"))
            enlace(os.path.join(compartido(d), "etc"), "../etc", NADIE)
            return ["--svg", os.path.join(d, "tmp", "etc", "secreto")], ["etc/secreto"]

        def fifo_ajena(d):
            fifo = os.path.join(compartido(d), "fifo")
            os.mkfifo(fifo)
            os.chown(fifo, NADIE, NADIE)
            lector(fifo)
            return ["--pdf", fifo], []

        def fichero_ajeno(d):
            escribe(os.path.join(compartido(d), "nadie.png"), dueno=(NADIE, NADIE))
            return ["--png", os.path.join(d, "tmp", "nadie.png")], ["tmp/nadie.png"]

        def de_root_sin_permiso(d):
            escribe(os.path.join(casa(d), "ajeno.png"))
            return ["--png", os.path.join(d, "casa", "ajeno.png")], ["casa/ajeno.png"]

        def propio_de_solo_lectura(d):
            escribe(os.path.join(casa(d), "propio.svg"), modo=0o444, dueno=(NADIE, NADIE))
            return ["--svg", os.path.join(d, "casa", "propio.svg")], ["casa/propio.svg"]

        def con_acl_de_root(d):
            ruta = os.path.join(d, "acl.png")
            escribe(ruta, modo=0o640)
            con_acl(ruta, "user:nobody:rw-")
            return ["--png", ruta], ["acl.png"]

        def con_atributos_de_root(d):
            ruta = os.path.join(d, "atributos.pdf")
            escribe(ruta)
            os.setxattr(ruta, "user.origen", b"prueba")
            os.setxattr(ruta, "security.prueba", b"etiqueta")
            return ["--pdf", ruta], ["atributos.pdf"]

        def con_acl_de_nadie(d):
            ruta = os.path.join(casa(d), "acl.svg")
            escribe(ruta, modo=0o600, dueno=(NADIE, NADIE))
            con_acl(ruta, "user:%d:r--" % TERCER_USUARIO)
            os.setxattr(ruta, "user.origen", b"prueba")
            return ["--svg", ruta], ["casa/acl.svg"]

        def etiqueta_de_seguridad_de_nadie(d):
            # Only root may set a security attribute: nobody's picture keeps it in place.
            ruta = os.path.join(casa(d), "etiquetado.png")
            escribe(ruta, dueno=(NADIE, NADIE))
            os.setxattr(ruta, "security.prueba", b"etiqueta")
            return ["--png", ruta], ["casa/etiquetado.png"]

        def dos_con_un_nombre(d):
            return ["--png", os.path.join(d, "x"), "--svg", os.path.join(d, "x")], []

        def dos_por_un_enlace(d):
            escribe(os.path.join(d, "x.svg"))
            os.symlink("x.svg", os.path.join(d, "l.png"))
            return ["--svg", os.path.join(d, "x.svg"), "--png", os.path.join(d, "l.png")], \
                ["x.svg"]

        def lote_con_un_nombre(d):
            return ["--png", os.path.join(d, "{n}.x"), "--pdf", os.path.join(d, "{n}.x")], []

        def lote_por_un_enlace(d):
            os.mkdir(os.path.join(d, "a"))
            os.symlink("a", os.path.join(d, "b"))
            # Names without a suffix, which would name one format.
            return ["--pdf", os.path.join(d, "a", "{valor}"),
                    "--svg", os.path.join(d, "b", "{valor}")], []

        def hondo_nuevo(d):
            return ["--png", os.path.join(carpeta_honda(d), IMAGEN_HONDA)], []

        def hondo_viejo(d):
            ruta = os.path.join(carpeta_honda(os.path.join(casa(d), "h")), IMAGEN_HONDA)
            subprocess.run(["chown", "-R", "%d:%d" % (NADIE, NADIE), os.path.join(d, "casa")],
                           check=True)
            escribe(ruta, dueno=(NADIE, NADIE))
            return ["--png", ruta], [os.path.relpath(ruta, d)]

        uno = ["--cifras", CIFRAS]
        lote = ["--cifras", "-"]
        casos = [
            # name, who runs it, values, preparation, status, message, written in place
            ("enlace ajeno, root", None, uno, enlace_ajeno_a_root, 1,
             b"permiso denegado: enlace simbolico de otro usuario", None),
            ("enlace ajeno, nadie", NADIE, uno, enlace_ajeno_a_nadie, 1,
             b"permiso denegado: enlace simbolico de otro usuario", None),
            ("enlace ajeno en el camino", None, uno, enlace_ajeno_en_el_camino, 1,
             b"permiso denegado: enlace simbolico de otro usuario", None),
            ("FIFO ajena", None, uno, fifo_ajena, 1, b"permiso denegado: FIFO de otro usuario",
             None),
            ("fichero ajeno", None, uno, fichero_ajeno, 1,
             b"permiso denegado: fichero de otro usuario", None),
            ("de root", NADIE, uno, de_root_sin_permiso, 1, b": permiso denegado\n", None),
            ("propio 0444", NADIE, uno, propio_de_solo_lectura, 1, b": permiso denegado\n",
             None),
            ("ACL, root", None, uno, con_acl_de_root, 0, None, False),
            ("atributos, root", None, uno, con_atributos_de_root, 0, None, False),
            ("ACL, nadie", NADIE, uno, con_acl_de_nadie, 0, None, False),
            ("seguridad, nadie", NADIE, uno, etiqueta_de_seguridad_de_nadie, 0, None, True),
            ("dos a un nombre", None, uno, dos_con_un_nombre, 2, b"escriben el mismo fichero",
             None),
            ("dos por un enlace", None, uno, dos_por_un_enlace, 2,
             b"escriben el mismo fichero", None),
            ("lote, un nombre", None, lote, lote_con_un_nombre, 2, b"escriben el mismo fichero",
             None),
            ("lote, por un enlace", None, lote, lote_por_un_enlace, 2,
             b"escriben el mismo fichero", None),
            ("hondo, nuevo", None, uno, hondo_nuevo, 0, None, None),
            ("hondo, viejo, nadie", NADIE, uno, hondo_viejo, 0, None, False),
        ]
        for k, (nombre, quien, valores, prepara, esperado, motivo, en_sitio) in enumerate(casos):
            with self.subTest(caso=nombre):
                d = self.ruta("caso%d" % k)
                os.mkdir(d, 0o755)
                args, vigilados = prepara(d)
                vigilados = [os.path.join(d, v) for v in vigilados]
                antes = {v: estado_de(v) for v in vigilados}
                todo_antes = sorted(os.listdir(d))
                es_lote = valores is lote
                resultado = ejecuta_como(quien, *valores, *args,
                                         entrada=b"12345\n12\n" if es_lote else None)
                if esperado != 0:
                    self.assertFallo(resultado, motivo, esperado)
                    self.assertEqual(resultado[2].count(b"\n"), 2 if esperado == 2 else 1,
                                     resultado[2])
                    for v in vigilados:
                        self.assertEqual(estado_de(v), antes[v])
                    self.assertEqual(sorted(os.listdir(d)), todo_antes)
                else:
                    self.assertEqual(resultado, (0, TEXTO, b""))
                    ruta = args[-1]
                    self.assertTrue(misma_imagen(args[-2][2:], lee(ruta)))
                    for v in vigilados:
                        # Bytes and inode aside, the replacement keeps everything.
                        self.assertEqual(estado_de(v)[2:], antes[v][2:])
                        self.assertEqual(estado_de(v)[1] == antes[v][1], en_sitio)
                for raiz, _, nombres in os.walk(d):
                    self.assertEqual([n for n in nombres if n.startswith(".codigo_barras")],
                                     [], raiz)

    def test_lote_con_nombres_que_coinciden(self):
        """Templates that differ can give a line one name twice, {n} and {valor} where the
        value is the line's number: that line's second picture is refused, the first one
        written, and the batch goes on."""
        estado, out, err = comun.ejecuta("--cifras", "-", "--png", self.ruta("{n}.x"),
                                         "--svg", self.ruta("{valor}.x"), entrada=b"1\n7\n3\n")
        self.assertEqual(estado, SALIDA_FALLO, err)
        self.assertEqual(out.count(b"\n"), 3)
        self.assertEqual(err, b"".join(
            PREFIJO + b"linea %d: no se puede escribir '%s': otra imagen de la misma linea va "
            b"a ese fichero\n" % (n, self.ruta("%d.x" % n).encode()) for n in (1, 3)))
        self.assertEqual(sorted(os.listdir(self.dir)), ["1.x", "2.x", "3.x", "7.x"])
        self.assertTrue(lee(self.ruta("1.x")).startswith(FIRMAS["png"]))
        self.assertTrue(lee(self.ruta("7.x")).startswith(FIRMAS["svg"]))

    def test_mensajes_de_una_linea(self):
        """A message is a line of its own, written whole, that names what it is about
        and shows nothing raw to a terminal."""
        def entrada_cerrada():
            estado, out, err = comun.ejecuta("-c", 'exec "$0" --cifras - <&-', comun.BINARIO,
                                             binario="/bin/sh")
            self.assertEqual((estado, out), (SALIDA_FALLO, b""), err)
            self.assertEqual(err, PREFIJO + b"no se puede leer la entrada estandar: esta "
                             b"cerrada\n")

        def utf8_y_c1():
            valor = b"\xff\xc2\x9b31m\xc3\xb1\xe2\x82"
            estado, _, err = comun.ejecuta("--cifras", valor)
            self.assertEqual(estado, SALIDA_FALLO, err)
            self.assertIn(b"'\\377\\302\\23331m\xc3\xb1\\342\\202' no son cifras", err)
            estado, _, err = comun.ejecuta("--cifras", CIFRAS, "--png",
                                           os.path.join(self.dir.encode(), b"\xc2\x85", b"f.png"))
            self.assertEqual(estado, SALIDA_FALLO, err)
            self.assertIn(b"\\302\\205/f.png': no existe el directorio", err)

        def ventana_tras_el_dialogo():
            # The dialogue's last line has no line break; the message that the window
            # cannot open starts a line of its own in the file both streams share.
            registro = self.ruta("registro")
            with open(registro, "wb") as f:
                estado, _, _ = comun.ejecuta(entrada=b"1\n12345\n", stdout=f,
                                             stderr=subprocess.STDOUT)
            self.assertEqual(estado, SALIDA_FALLO)
            texto = lee(registro)
            self.assertIn(b"12345 - 3\n" + PREFIJO + b"no se puede abrir la ventana", texto)
            self.assertTrue(texto.endswith(b"\n"), texto[-80:])

        def dos_lotes_en_un_flujo():
            # Two programs on one error stream: every message line comes out whole.
            lineas = 20000
            lector, escritor = os.pipe()
            procesos = [subprocess.Popen([comun.BINARIO, "--cifras", "-"], stdin=subprocess.PIPE,
                                         stdout=subprocess.DEVNULL, stderr=escritor,
                                         env=comun.entorno()) for _ in range(2)]
            os.close(escritor)
            hilos = [threading.Thread(target=p.communicate, args=(b"x\n" * lineas,))
                     for p in procesos]
            for hilo in hilos:
                hilo.start()
            with os.fdopen(lector, "rb") as f:
                leido = f.read()
            for hilo in hilos:
                hilo.join()
            self.assertEqual([p.returncode for p in procesos], [SALIDA_FALLO] * 2)
            mensaje = re.compile(rb"codigo_barras: linea \d+: 'x' no son cifras decimales: "
                                 rb"solo valen 0 a 9")
            partidas = [l for l in leido.split(b"\n")[:-1] if not mensaje.fullmatch(l)]
            self.assertEqual((leido.count(b"\n"), partidas[:3]), (2 * lineas, []))

        for caso in (entrada_cerrada, utf8_y_c1, ventana_tras_el_dialogo,
                     dos_lotes_en_un_flujo):
            with self.subTest(caso=caso.__name__):
                caso()

    def test_salida_estandar_llena(self):
        """A full standard output stops the picture with that cause."""
        lleno = self.ruta("lleno")
        os.mknod(lleno, 0o666 | stat.S_IFCHR, os.makedev(1, 7))
        for formato in FORMATOS:
            for nombre in ("-", "/proc/self/fd/1"):
                with self.subTest(formato=formato, nombre=nombre):
                    with open(lleno, "wb") as salida:
                        resultado = ejecuta("--cifras", CIFRAS, "--" + formato, nombre,
                                            stdout=salida)
                    self.assertEqual(resultado[0], SALIDA_FALLO, resultado[2])
                    self.assertEqual(resultado[2], PREFIJO + b"no se puede escribir la imagen "
                                     b"en la salida estandar: no queda espacio en el "
                                     b"dispositivo\n")


if __name__ == "__main__":
    ESPERA_FSYNC = sys.argv[1]
    unittest.main(argv=sys.argv[:1], verbosity=2)
