"""Frame rate of the program's window against a window that only clears and swaps.

Runs in the X server that DISPLAY names (bench/mide.sh starts a private one). Both
windows are redrawn from the idle callback without pause; the toolkit counts the buffer
swaps itself when GLUT_FPS is set and prints a report to standard error every interval.
The first report of each run includes the start-up and is left out.

It also measures the time from the Enter that completes the conversion to the first
frame of the code on screen: the digits line is written to the program's standard input
at a recorded time, and from then on one row of the screen through the window's bars is
read again and again, half a millisecond apart (XGetImage on the root window, over a
connection of our own, tests/xventana.py), until it shows the code; a reading costs about
a millisecond, which bounds the error. Reading the root window gives what the X server shows, not what
the program has drawn but not yet sent. The bare window's time from its launch to its
first frame is given beside it: what the toolkit and the renderer take to start. The
peak memory is the maximum resident set size that /usr/bin/time reports for the timed
run of each window.

Last, without a window, how long a run that writes the picture of the same code as a PNG
file takes, against a run of the same binary that only prints its version: the
difference is the conversion and the picture."""

import argparse
import os
import re
import select
import statistics
import subprocess
import sys
import tempfile
import time

from apoyo import captura
from apoyo import comun
from apoyo import geometria
from apoyo import xventana

CIFRAS = b"12345678901234567"
OPCION_CIFRAS = b"1\n"
PIDE_CIFRAS = b"Escriba las cifras decimales"
TITULO_PROGRAMA = geometria.TITULO
TITULO_VACIA = "Ventana vacia"

DURACION = 10.0  # seconds each window is measured for
INTERVALO_INFORMES_MS = 1000
REPETICIONES_PRIMER_CUADRO = 5
OBJETIVO = 0.90

REPETICIONES_IMAGEN = 20  # runs of each command line, alternating

LIMITE_ESPERA = 30.0  # seconds before giving up on a window or a prompt
LIMITE_SALIDA = 5.0
PAUSA_SONDEO = 0.0005
PAUSA_INFORMES = 0.02
LIMITE_INFORMES = 1 << 20  # bytes of a window's error output that are read

# Where the program's window lies on a screen without a window manager, and the row
# through the middle of its bars (they span 4 units, about 96 pixels, around the centre).
VENTANA_X, VENTANA_Y = geometria.POSICION_VENTANA
ANCHO_VENTANA, ALTO_VENTANA = geometria.TAM_VENTANA
FILA_BARRAS = VENTANA_Y + ALTO_VENTANA // 2
MARGEN_BLANCO = 10  # a pixel left of the code: white once the window is drawn
MIN_BARRAS = 10  # black runs in that row that make it the code, not a blank or black window

NEGRO = 0x000000
BLANCO = 0xFFFFFF

INFORME_FPS = re.compile(rb"(\d+) frames in ([0-9.]+) seconds = ([0-9.]+) FPS")
MEMORIA_MAXIMA = re.compile(rb"Maximum resident set size \(kbytes\): (\d+)")
RENDERIZADOR = re.compile(rb"renderer: (.*)")


class ErrorMedida(RuntimeError):
    pass


def codigo_en_pantalla(pantalla):
    """Whether the program's window shows the code: a white margin, then the bars."""
    fila = pantalla.fila(VENTANA_X, FILA_BARRAS, ANCHO_VENTANA)
    barras = captura.tramos([valor == NEGRO for valor in fila])
    return fila[MARGEN_BLANCO] == BLANCO and len(barras) >= MIN_BARRAS


def espera(condicion, que, limite=LIMITE_ESPERA):
    """Polls condicion until it holds; returns the time of the poll that saw it hold,
    taken before the poll looked."""
    def mira():
        antes = time.monotonic()
        return antes if condicion() else None
    try:
        return comun.hasta(mira, limite, "", PAUSA_SONDEO)
    except comun.FueraDePlazo:
        raise ErrorMedida("%s did not happen within %s s" % (que, limite)) from None


def espera_texto(proceso, texto, limite=LIMITE_ESPERA):
    """Reads the process's standard output until texto has appeared; returns what it read."""
    leido = b""
    final = time.monotonic() + limite
    while texto not in leido:
        queda = final - time.monotonic()
        if queda <= 0 or not select.select([proceso.stdout], [], [], queda)[0]:
            raise ErrorMedida("no %r from the program within %s s" % (texto, limite))
        trozo = os.read(proceso.stdout.fileno(), 4096)
        if not trozo:
            raise ErrorMedida("the program ended before writing %r" % texto)
        leido += trozo
    return leido


def ventana_vacia_en_pantalla(pantalla):
    """Whether the bare window, all white, covers the program's window's place."""
    return all(valor == BLANCO for valor in pantalla.fila(VENTANA_X, FILA_BARRAS, ANCHO_VENTANA))


def escribe(proceso, linea):
    try:
        proceso.stdin.write(linea)
        proceso.stdin.flush()
    except BrokenPipeError:
        raise ErrorMedida("the program ended before reading %r" % linea) from None


def convierte(proceso):
    """Chooses option 1, waits for the prompt and types the digits; returns the time of
    the Enter."""
    escribe(proceso, OPCION_CIFRAS)
    espera_texto(proceso, PIDE_CIFRAS)
    enter = time.monotonic()
    escribe(proceso, CIFRAS + b"\n")
    return enter


def termina(proceso, titulo):
    """Ends a run with Escape sent to its window; returns the exit status, or None if the
    process had to be killed."""
    try:
        # xdotool's own status is left aside: the window it sends the key release to is
        # already gone when the press has been handled.
        subprocess.run(["xdotool", "search", "--name", "^%s$" % titulo, "key", "--window",
                        "%1", "Escape"], timeout=LIMITE_ESPERA, capture_output=True)
        return proceso.wait(LIMITE_SALIDA)
    except subprocess.TimeoutExpired:
        proceso.kill()
        proceso.wait()
        return None
    finally:
        try:
            proceso.stdin.close()
        except BrokenPipeError:
            pass  # what was not written is of no use any more
        proceso.stdout.close()


class Corrida:
    """A window's run with its console on pipes, as a context manager that ends it with
    Escape, or kills it, on leaving; estado is then its exit status, None if killed."""

    def __init__(self, orden, titulo, errores, env_extra=None):
        env = dict(os.environ)
        env.update(env_extra or {})
        self.titulo = titulo
        self.estado = None
        self.proceso = subprocess.Popen(orden, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=errores, env=env)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.estado = termina(self.proceso, self.titulo)


def comprueba_salida(estado, errores, que):
    if estado == 0:
        return
    errores.seek(0)
    como = ("did not end within %s s of Escape" % LIMITE_SALIDA if estado is None
            else "ended with status %s after Escape" % estado)
    raise ErrorMedida("%s %s:\n%s" % (que, como, errores.read().decode("latin-1")))


def un_primer_cuadro(orden, titulo, arranca, en_pantalla, que):
    """Milliseconds from the time that arranca(proceso, launch time) returns to the first
    poll that sees en_pantalla() hold, in one run."""
    espera(lambda: not en_pantalla(), "the screen without %s" % que)
    with tempfile.TemporaryFile() as errores:
        lanzado = time.monotonic()
        with Corrida(orden, titulo, errores) as corrida:
            inicio = arranca(corrida.proceso, lanzado)
            visto = espera(en_pantalla, "%s on screen" % que)
        comprueba_salida(corrida.estado, errores, orden[0])
    return 1000.0 * (visto - inicio)


def primer_cuadro_programa(programa, pantalla):
    """From the Enter after the digits to the code on screen."""
    return un_primer_cuadro([programa], TITULO_PROGRAMA, lambda proceso, _: convierte(proceso),
                            lambda: codigo_en_pantalla(pantalla), "the code")


def primer_cuadro_vacia(vacia, pantalla):
    """From the launch of the bare window to its first frame: what the toolkit and the
    renderer take to start before anything is drawn."""
    return un_primer_cuadro([vacia], TITULO_VACIA, lambda _, lanzado: lanzado,
                            lambda: ventana_vacia_en_pantalla(pantalla), "the bare window")


def informes_estables(errores):
    """The toolkit's reports as (frames, seconds), but for the first one, which includes
    the start-up."""
    informes = [(int(c), float(s)) for c, s, _ in INFORME_FPS.findall(errores)]
    if not informes:
        raise ErrorMedida("the toolkit printed no frame-rate report")
    return informes[1:] or informes


class Medida:
    """What the timed runs of one window gave."""

    def __init__(self):
        self.informes = []
        self.memoria_kb = 0
        self.salida = b""
        self.cuadros_con_cpu = 0
        self.cpu_ventana = 0.0
        self.cpu_servidor = 0.0

    def tasa(self):
        return sum(c for c, _ in self.informes) / sum(s for _, s in self.informes)

    def extremos(self):
        tasas = [c / s for c, s in self.informes]
        return min(tasas), max(tasas)

    def cpu_por_cuadro_ms(self):
        """Milliseconds of processor time a frame, of the window's process and of the X
        server."""
        return (1000.0 * self.cpu_ventana / self.cuadros_con_cpu,
                1000.0 * self.cpu_servidor / self.cuadros_con_cpu)


def hijo_unico(pid, limite=LIMITE_ESPERA):
    """The process that pid (here /usr/bin/time) has started."""
    def hijos():
        with open("/proc/%d/task/%d/children" % (pid, pid)) as lista:
            return lista.read().split()
    try:
        return int(comun.hasta(hijos, limite, "", PAUSA_SONDEO)[0])
    except comun.FueraDePlazo:
        raise ErrorMedida("/usr/bin/time started nothing within %s s" % limite) from None


def sigue_informes(medida, errores, ventana, servidor, duracion):
    """Waits `duracion` seconds while the toolkit reports, and adds to medida the frames
    and processor time from the first report seen to the last one."""
    vistos = 0
    primero = ultimo = None
    cuadros = 0
    final = time.monotonic() + duracion
    while time.monotonic() < final:
        time.sleep(PAUSA_INFORMES)
        informes = INFORME_FPS.findall(os.pread(errores.fileno(), LIMITE_INFORMES, 0))
        if len(informes) == vistos:
            continue
        ultimo = (comun.tiempo_de_cpu(ventana),
                  0.0 if servidor is None else comun.tiempo_de_cpu(servidor))
        if primero is None:
            primero = ultimo
        else:
            cuadros += sum(int(c) for c, _, _ in informes[vistos:])
        vistos = len(informes)
    if cuadros:
        medida.cuadros_con_cpu += cuadros
        medida.cpu_ventana += ultimo[0] - primero[0]
        medida.cpu_servidor += ultimo[1] - primero[1]


def mide_ventana(medida, orden, titulo, prepara, duracion, servidor):
    """Runs a window under /usr/bin/time for `duracion` seconds after prepara(proceso)
    has seen it on screen, and adds what it gave to medida. prepara returns what the
    process printed by then."""
    with tempfile.TemporaryFile() as errores, tempfile.NamedTemporaryFile() as informe_time:
        with Corrida(["/usr/bin/time", "-v", "-o", informe_time.name, *orden], titulo, errores,
                     {"GLUT_FPS": str(INTERVALO_INFORMES_MS)}) as corrida:
            ventana = hijo_unico(corrida.proceso.pid)
            medida.salida = prepara(corrida.proceso)
            sigue_informes(medida, errores, ventana, servidor, duracion)
        comprueba_salida(corrida.estado, errores, orden[0])
        errores.seek(0)
        medida.informes += informes_estables(errores.read())
        memoria = MEMORIA_MAXIMA.search(informe_time.read())
    if not memoria:
        raise ErrorMedida("no maximum resident set size from /usr/bin/time")
    medida.memoria_kb = max(medida.memoria_kb, int(memoria.group(1)))


def mide_programa(medida, programa, pantalla, duracion, servidor):
    def prepara(proceso):
        convierte(proceso)
        espera(lambda: codigo_en_pantalla(pantalla), "the code on screen")
        return b""

    espera(lambda: not codigo_en_pantalla(pantalla), "the screen without the code")
    mide_ventana(medida, [programa], TITULO_PROGRAMA, prepara, duracion, servidor)


def mide_vacia(medida, vacia, pantalla, duracion, servidor):
    def prepara(proceso):
        salida = espera_texto(proceso, b"\n")
        espera(lambda: ventana_vacia_en_pantalla(pantalla), "the bare window on screen")
        return salida

    espera(lambda: not ventana_vacia_en_pantalla(pantalla), "the screen without the bare window")
    mide_ventana(medida, [vacia], TITULO_VACIA, prepara, duracion, servidor)


def renderizador(salida):
    encontrado = RENDERIZADOR.search(salida)
    return encontrado.group(1).decode("latin-1").strip() if encontrado else "unknown"


def linea_tasa(nombre, medida, detalle):
    menor, mayor = medida.extremos()
    print("%-24s %8.1f frames/s  (%s; %d reports of %d ms, %.0f to %.0f)"
          % (nombre, medida.tasa(), detalle, len(medida.informes), INTERVALO_INFORMES_MS,
             menor, mayor))


def linea_cpu(nombre, medida):
    if not medida.cuadros_con_cpu:
        print("%-24s no report to measure from" % nombre)
        return
    ventana, servidor = medida.cpu_por_cuadro_ms()
    print("%-24s %8.3f ms  (window's process; X server %.3f ms)" % (nombre, ventana, servidor))


def linea_primer_cuadro(nombre, tiempos_ms):
    print("%-24s %8.1f ms  (median of %d runs, %.1f to %.1f)"
          % (nombre, statistics.median(tiempos_ms), len(tiempos_ms), min(tiempos_ms),
             max(tiempos_ms)))


def informa(programa, vacia, primeros_programa, primeros_vacia):
    razon = programa.tasa() / vacia.tasa()
    veredicto = "met" if razon >= OBJETIVO else "not met"
    print("renderer:                %s" % renderizador(vacia.salida))
    linea_tasa("program window:", programa, "code of %s" % CIFRAS.decode())
    linea_tasa("bare window:", vacia, "clear and swap only")
    print("ratio:                   %8.3f  (goal >= %.2f: %s)" % (razon, OBJETIVO, veredicto))
    print("ratio of best reports:   %8.3f  (less swayed by other load on the machine)"
          % (programa.extremos()[1] / vacia.extremos()[1]))
    linea_cpu("program CPU a frame:", programa)
    linea_cpu("bare CPU a frame:", vacia)
    linea_primer_cuadro("Enter to first frame:", primeros_programa)
    linea_primer_cuadro("bare launch to frame:", primeros_vacia)
    print("program peak memory:     %8d kB  (maximum resident set size)" % programa.memoria_kb)
    print("bare window peak memory: %8d kB" % vacia.memoria_kb)


def tiempo_de_orden_ms(orden):
    """Milliseconds from the launch of a command line to its end, which must be a success."""
    antes = time.monotonic()
    proceso = subprocess.run(orden, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, timeout=LIMITE_ESPERA)
    despues = time.monotonic()
    if proceso.returncode != 0:
        raise ErrorMedida("%s ended with status %d: %s" % (
            " ".join(orden), proceso.returncode, proceso.stderr.decode("latin-1")))
    return 1000.0 * (despues - antes)


def mide_imagen(programa, repeticiones):
    """The times of `--cifras CIFRAS --png FILE` and of `--version`, run in turn."""
    with tempfile.TemporaryDirectory() as directorio:
        png = os.path.join(directorio, "codigo.png")
        con_imagen = [programa, "--cifras", CIFRAS.decode(), "--png", png]
        version = [programa, "--version"]
        tiempos_imagen, tiempos_version = [], []
        for _ in range(repeticiones):
            tiempos_imagen.append(tiempo_de_orden_ms(con_imagen))
            tiempos_version.append(tiempo_de_orden_ms(version))
    return tiempos_imagen, tiempos_version


def informa_imagen(tiempos_imagen, tiempos_version):
    for nombre, tiempos in (("--cifras --png:", tiempos_imagen), ("--version:", tiempos_version)):
        print("%-24s %8.2f ms  (median of %d runs, min %.2f)"
              % (nombre, statistics.median(tiempos), len(tiempos), min(tiempos)))
    print("picture beyond start-up: %8.2f ms  (difference of the medians)"
          % (statistics.median(tiempos_imagen) - statistics.median(tiempos_version)))


def argumentos():
    analizador = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    analizador.add_argument("--programa", required=True, help="the built codigo_barras")
    analizador.add_argument("--vacia", required=True, help="the built ventana_vacia")
    analizador.add_argument("--duracion", type=float, default=DURACION,
                            help="seconds each window is measured for (default %(default)s)")
    analizador.add_argument("--rondas", type=int, default=1,
                            help="rounds of both windows, one after the other, whose reports "
                                 "are pooled (default %(default)s)")
    analizador.add_argument("--servidor", type=int, default=os.environ.get("PANTALLA_PID"),
                            help="process id of the X server, to count its processor time too "
                            "(default: PANTALLA_PID, set by tests/con_pantalla.sh)")
    analizador.add_argument("--repeticiones", type=int, default=REPETICIONES_PRIMER_CUADRO,
                            help="runs timed to the first frame (default %(default)s)")
    analizador.add_argument("--repeticiones-imagen", type=int, default=REPETICIONES_IMAGEN,
                            help="runs of the PNG and of the version command lines "
                                 "(default %(default)s)")
    return analizador.parse_args()


def main():
    args = argumentos()
    programa = Medida()
    vacia = Medida()
    try:
        with xventana.Xlib() as pantalla:
            primeros_programa = [primer_cuadro_programa(args.programa, pantalla)
                                 for _ in range(args.repeticiones)]
            primeros_vacia = [primer_cuadro_vacia(args.vacia, pantalla)
                              for _ in range(args.repeticiones)]
            for _ in range(args.rondas):
                mide_programa(programa, args.programa, pantalla, args.duracion, args.servidor)
                mide_vacia(vacia, args.vacia, pantalla, args.duracion, args.servidor)
        tiempos_imagen = mide_imagen(args.programa, args.repeticiones_imagen)
    except (ErrorMedida, RuntimeError) as error:
        print("benchmark failed: %s" % error, file=sys.stderr)
        return 1
    informa(programa, vacia, primeros_programa, primeros_vacia)
    informa_imagen(*tiempos_imagen)
    return 0


if __name__ == "__main__":
    sys.exit(main())
