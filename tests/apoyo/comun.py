"""What the end-to-end tests, the benchmark and the picture script share: the tree's root,
the binary under test, the program's texts, runs of the binary with its input on a pipe,
one wait for a condition, and the wait for a run to block reading its terminal."""

import atexit
import os
import platform
import re
import shutil
import stat
import subprocess
import tempfile
import time

RAIZ = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
BINARIO = os.environ.get("CODIGO_BARRAS") or os.path.join(RAIZ, "build", "codigo_barras")

SANGRIA = " " * 8
MENU = (b"\n        *******\n        M E N U\n        *******\n\n"
        b"        1. CIFRAS DECIMALES A CODIGO DE BARRAS\n"
        b"        2. CODIGO DE BARRAS A CIFRAS DECIMALES\n")
PIDE_OPCION = b"\n        Elija la opcion deseada... "
PIDE_CIFRAS = b"\n        Escriba las cifras decimales: \n\n        "
CABECERA_CODIGO = b"\n        El Codigo de Barras es el siguiente: \n\n        "
LINEA_RESULTADO = b"\n\n        Cifras decimales - digito de control: %s - %d"
PIDE_BARRAS = b"\n        Escriba el codigo de barras: \n\n        "
CABECERA_CIFRAS = b"\n        Las cifras decimales (incluyendo digito de control) son: \n\n        "
RECHAZO = b"\n        Codigo de barras introducido incorrecto. Fin de programa\n"
FIN_DE_ENTRADA = b"\n"

# Exit statuses as a shell sees them.
SALIDA_ESCAPE = 0
SALIDA_SIN_PANTALLA = 1  # the toolkit cannot open the display
SALIDA_RECHAZO = 255

# What the program prints on the error stream when it finds no display, and nothing else.
MENSAJE_SIN_PANTALLA = (b"codigo_barras: no se puede abrir la ventana: no hay pantalla "
                        b"(DISPLAY vacia o sin definir)\n")
SIN_PANTALLA = re.compile(re.escape(MENSAJE_SIN_PANTALLA))

# Sanitizer reports make the process end with this status instead of their default 1,
# which the program itself uses when no display can be opened.
SALIDA_SANITIZER = 86
ENTORNO_SANITIZERS = {
    "ASAN_OPTIONS": "exitcode=%d:abort_on_error=0" % SALIDA_SANITIZER,
    "UBSAN_OPTIONS": "exitcode=%d:print_stacktrace=1:halt_on_error=1" % SALIDA_SANITIZER,
    "LSAN_OPTIONS": "print_suppressions=0:suppressions=" + os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "fugas_conocidas.supp"),
}


class FueraDePlazo(AssertionError):
    """A wait that ran out of time."""


def hasta(condicion, plazo, mensaje, pausa=0.05):
    """Calls condicion() until it gives a true value, and returns that value; raises
    FueraDePlazo(mensaje) when plazo seconds have passed without one."""
    limite = time.monotonic() + plazo
    while True:
        valor = condicion()
        if valor:
            return valor
        if time.monotonic() >= limite:
            raise FueraDePlazo(mensaje)
        time.sleep(pausa)


def entorno(con_pantalla=False, **extra):
    """The environment for a run; without DISPLAY the window phase ends with status 1."""
    env = dict(os.environ)
    env.update(ENTORNO_SANITIZERS)
    if con_pantalla:
        # The window is redrawn without pause for as long as it is open: Mesa's software
        # renderer draws in the program's own thread, so that its helper threads do not
        # take processors from the tests running beside it. The pixels are the same.
        env.setdefault("LP_NUM_THREADS", "0")
    else:
        env.pop("DISPLAY", None)
    env.update(extra)
    return env


def informe_sanitizer(err):
    """The sanitizer report in a run's error stream, or None."""
    texto = err.decode("latin-1")
    for marca in ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                  "SUMMARY: UndefinedBehaviorSanitizer"):
        if marca in texto:
            return texto
    return None


def ejecuta(*args, entrada=None, env=None, tiempo=20, delante=(), binario=None, **popen):
    """Runs the program with the arguments and entrada (bytes) on a pipe as its standard
    input (None: an empty one), with no display unless env gives one; delante is a command
    that the program runs under (valgrind); binario, another copy of the program; further arguments go to subprocess.run (stdout
    and stderr are captured unless given). Returns (status, stdout, stderr); raises
    subprocess.TimeoutExpired, with what came so far, if it runs longer than tiempo."""
    if entrada is None:
        popen.setdefault("stdin", subprocess.DEVNULL)
    popen.setdefault("stdout", subprocess.PIPE)
    popen.setdefault("stderr", subprocess.PIPE)
    proceso = subprocess.run([*delante, binario or BINARIO, *args], input=entrada,
                             env=env or entorno(),
                             timeout=tiempo, **popen)
    return proceso.returncode, proceso.stdout, proceso.stderr


# How /proc/<pid>/syscall shows a process waiting for its standard input, by machine: the
# number of read(2) with descriptor 0, or of the wait for one descriptor to become readable
# with no time limit, which the program makes when its standard input is non-blocking.
_LECTURA = {"x86_64": "0", "aarch64": "63"}
_ESPERA = {"x86_64": ("7", "271"), "aarch64": ("73",)}  # poll, ppoll


def tty(texto):
    """texto as a terminal shows it: every line break comes out as CR LF."""
    return texto.replace(b"\n", b"\r\n")


def _lee_proc(pid, nombre):
    try:
        with open("/proc/%d/%s" % (pid, nombre)) as f:
            return f.read()
    except OSError:
        return None


def _campos_stat(pid):
    """The fields of /proc/<pid>/stat that follow the command's name, state first; None
    once the process has gone."""
    estado = _lee_proc(pid, "stat")
    return None if estado is None else estado.rsplit(")", 1)[1].split()


def _vivo(pid):
    campos = _campos_stat(pid)
    return campos is not None and campos[0] not in "ZXx"


def parado(pid):
    """Whether the process is stopped by a signal."""
    campos = _campos_stat(pid)
    return campos is not None and campos[0] == "T"


def tiempo_de_cpu(pid):
    """Seconds of processor time the process has spent, in user and in system mode."""
    campos = _campos_stat(pid)
    return (int(campos[11]) + int(campos[12])) / os.sysconf("SC_CLK_TCK")


def no_bloqueante(pid, descriptor):
    """Whether the process's descriptor is in non-blocking mode."""
    banderas = re.search(r"^flags:\s+([0-7]+)$", _lee_proc(pid, "fdinfo/%d" % descriptor),
                         re.M)
    return bool(int(banderas.group(1), 8) & os.O_NONBLOCK)


def entrada_no_bloqueante(pid):
    return no_bloqueante(pid, 0)


def salida_no_bloqueante(pid):
    return no_bloqueante(pid, 1)


def leyendo(pid):
    """True while the process is alive and blocked reading its standard input, or waiting
    for it to become readable."""
    maquina = platform.machine()
    if maquina not in _LECTURA:
        raise RuntimeError("cannot tell a process waiting for input on %s: add the numbers "
                           "of its read and poll system calls to comun.py" % maquina)
    if not _vivo(pid):
        return False
    llamada = _lee_proc(pid, "syscall")
    if llamada is None:
        if not _vivo(pid):
            return False
        raise RuntimeError("/proc/%d/syscall cannot be read" % pid)
    campos = llamada.split()
    if campos[:2] == [_LECTURA[maquina], "0x0"]:
        return True
    sin_limite = ("0xffffffff", "0xffffffffffffffff", "0x0")  # poll's -1, ppoll's NULL
    return campos[0] in _ESPERA[maquina] and campos[2] == "0x1" and campos[3] in sin_limite


def espera_lectura(pid, tiempo=10):
    """Waits until the process blocks reading its standard input; False if it ended first
    or did not block in time."""
    def visto():
        if leyendo(pid):
            return "leyendo"
        return None if _vivo(pid) else "terminado"
    try:
        return hasta(visto, tiempo, "", pausa=0.005) == "leyendo"
    except FueraDePlazo:
        return False


def digito_de_control(cifras):
    suma = sum(int(c) * (1 if p % 2 == 1 else 3) for p, c in enumerate(cifras, start=1))
    return (10 - suma % 10) % 10


PATRONES = ["00011", "11000", "10100", "01100", "10010",
            "01010", "00110", "10001", "01001", "00101"]
DELIMITADOR = "20000"


def codigo_de(cifras):
    """The groups of the code for a word of digits, check digit and delimiters included."""
    return ([DELIMITADOR] + [PATRONES[int(c)] for c in cifras]
            + [PATRONES[digito_de_control(cifras)], DELIMITADOR])


def salida_codificador(cifras):
    """What option 1 prints after its prompt for an accepted word of digits."""
    grupos = "".join(g + " " for g in codigo_de(cifras)).encode()
    return (CABECERA_CODIGO + grupos
            + LINEA_RESULTADO % (cifras.encode(), digito_de_control(cifras)))


_nodos = []


def abre_lleno():
    """A descriptor open for writing on a full device, made for the tests with mknod (char
    1, 7; this needs root) in a directory of their own, removed at exit: never the machine's
    own /dev."""
    if not _nodos:
        directorio = tempfile.mkdtemp(prefix="nodos-")
        atexit.register(shutil.rmtree, directorio, True)
        lleno = os.path.join(directorio, "lleno")
        os.mknod(lleno, 0o666 | stat.S_IFCHR, os.makedev(1, 7))
        _nodos.append(lleno)
    return os.open(_nodos[0], os.O_WRONLY)
