"""The console dialogue driven as a user meets it: the program run on a pseudo-terminal,
each line typed once its prompt has appeared and the program waits for it, or on a pipe,
and the check of a whole run against what it must show. The console tests share it."""

import collections
import concurrent.futures
import contextlib
import fcntl
import io
import os
import struct
import subprocess
import tempfile
import termios
import time
import unittest

import pexpect
from pexpect import fdpexpect

from .comun import (BINARIO, MENU, PIDE_OPCION, SALIDA_RECHAZO, SALIDA_SIN_PANTALLA, SIN_PANTALLA,
                   entorno, entrada_no_bloqueante, espera_lectura, informe_sanitizer, leyendo,
                   tiempo_de_cpu, tty)

# Bound on any single wait for the program (a prompt, its end); generous for a sanitizer
# build on a loaded machine, and still a bound.
TIEMPO = 10
# How long a program that must be waiting for a line is watched to stay alive and waiting.
CALMA = 0.5
# Runs carried out at once: most of a run is spent waiting.
EN_PARALELO = 8


# One exchange of the dialogue: what the program prints, then the line typed in reply
# (None: end of input). With espera, the program must still be waiting for that line after
# CALMA seconds, before it is typed.
Paso = collections.namedtuple("Paso", "salida tecleo espera", defaults=(False,))

# How a run ended: exit status, what the console showed (the whole terminal session with
# its echo, or standard output on a pipe), the error stream, and the faults seen in the
# dialogue itself (a line not waited for, a prompt not shown in time, a program that never
# ended).
Resultado = collections.namedtuple("Resultado", "estado salida err faltas")


# Processor time that a program waiting for a line may spend while it is watched.
CPU_EN_ESPERA = 0.1


def falta_en_la_espera(pid, no_bloqueante):
    """Watches a program that must be waiting for a line for CALMA seconds: it must go on
    waiting without spending processor time, and leave a non-blocking standard input as
    it is. The fault seen, or None."""
    antes = tiempo_de_cpu(pid)
    time.sleep(CALMA)
    if not leyendo(pid):
        return "stopped waiting"
    gastado = tiempo_de_cpu(pid) - antes
    if gastado > CPU_EN_ESPERA:
        return "spent %.2f s of processor time waiting" % gastado
    if no_bloqueante and not entrada_no_bloqueante(pid):
        return "made its standard input blocking"
    return None


# The size a terminal window opens at.
FILAS, COLUMNAS = 24, 80


class Terminal(fdpexpect.fdspawn):
    """The program in a session of its own whose controlling terminal is a new
    pseudo-terminal, its standard streams on it (the error stream wherever errores says);
    read and typed through the terminal's other end with pexpect. setsid(1) makes the
    session and execs the program, so it keeps the pid that subprocess started: no copy
    of this interpreter is made. antes(maestro, esclavo), when given, is done on the
    terminal before the program starts."""

    def __init__(self, env, tiempo, errores=None, no_bloqueante=False, antes=None):
        maestro, esclavo = os.openpty()
        try:
            fcntl.ioctl(esclavo, termios.TIOCSWINSZ, struct.pack("HHHH", FILAS, COLUMNAS, 0, 0))
            if antes is not None:
                antes(maestro, esclavo)
            if no_bloqueante:  # one open file for all three streams, as on a login terminal
                os.set_blocking(esclavo, False)
            self.proceso = subprocess.Popen(
                ["setsid", "--ctty", BINARIO], stdin=esclavo, stdout=esclavo,
                stderr=esclavo if errores is None else errores, env=env)
        except BaseException:
            os.close(maestro)
            raise
        finally:
            os.close(esclavo)
        super().__init__(maestro, timeout=tiempo)
        self.pid = self.proceso.pid

    def isalive(self):
        return self.proceso.poll() is None

    def wait(self):
        """The exit status; exitstatus or signalstatus (pexpect's own) set as spawn sets them."""
        estado = self.proceso.wait()
        if estado < 0:
            self.signalstatus = -estado
        else:
            self.exitstatus = estado
        return estado

    def terminate(self, force=False):
        if force:
            self.proceso.kill()
        else:
            self.proceso.terminate()

    def sendeof(self):
        """The terminal's end-of-file character, as typed at the start of a line."""
        self.send(bytes([termios.tcgetattr(self.child_fd)[6][termios.VEOF][0]]))

    def close(self):
        if not self.closed:
            os.close(self.child_fd)
            self.closed = True


@contextlib.contextmanager
def terminal(env, tiempo=TIEMPO, errores=None, no_bloqueante=False, antes=None):
    """The program started on a pseudo-terminal; killed if it still runs at the end."""
    hijo = Terminal(env, tiempo, errores, no_bloqueante, antes)
    try:
        yield hijo
    finally:
        if hijo.isalive():
            hijo.terminate(force=True)
        hijo.wait()
        hijo.close()


def en_terminal(pasos, no_bloqueante=False):
    """Runs the program on a pseudo-terminal as a person would: each line is typed once
    its prompt has appeared and the program is waiting for it; the terminal echoes it.
    With no_bloqueante, the terminal is in non-blocking mode when the program starts."""
    with tempfile.TemporaryFile(prefix="consola_err_") as err:
        visto = io.BytesIO()
        faltas = []
        with terminal(entorno(), errores=err, no_bloqueante=no_bloqueante) as hijo:
            hijo.delaybeforesend = None
            hijo.logfile_read = visto
            try:
                for numero, paso in enumerate(pasos):
                    if paso.salida:
                        hijo.expect_exact(tty(paso.salida))
                    if not espera_lectura(hijo.pid):
                        faltas.append("did not wait for the line of step %d" % numero)
                        break
                    if paso.espera:
                        falta = falta_en_la_espera(hijo.pid, no_bloqueante)
                        if falta:
                            faltas.append("%s for the line of step %d" % (falta, numero))
                            break
                    if paso.tecleo is None:
                        hijo.sendeof()
                    else:
                        hijo.send(paso.tecleo)
                        hijo.expect_exact(tty(paso.tecleo))
                hijo.expect(pexpect.EOF)
            except pexpect.EOF:
                pass  # ended early: the session, as far as it went, is compared by the caller
            except pexpect.TIMEOUT:
                faltas.append("nothing more came in %d s" % TIEMPO)
        err.seek(0)
        estado = hijo.proceso.returncode
        return Resultado(estado, visto.getvalue(), err.read(), faltas)


def _disponible(fd):
    """What can be read from fd without waiting."""
    os.set_blocking(fd, False)
    leido = b""
    try:
        while True:
            trozo = os.read(fd, 65536)
            if not trozo:
                break
            leido += trozo
    except BlockingIOError:
        pass
    finally:
        os.set_blocking(fd, True)
    return leido


@contextlib.contextmanager
def tuberia(env, preexec_fn=None):
    """The program started with its standard streams on pipes; killed if it still runs at
    the end."""
    with subprocess.Popen([BINARIO], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env, preexec_fn=preexec_fn) as proceso:
        try:
            yield proceso
        finally:
            if proceso.poll() is None:
                proceso.kill()


def en_tuberia(pasos, no_bloqueante=False):
    """Runs the program with its standard input on a pipe, one reply per line. The lines are
    written in one go, except where a step asks to check that the program waits for its
    line: there the program must be waiting, with all it printed so far already out.
    With no_bloqueante, the pipe is in non-blocking mode when the program starts."""
    preparacion = (lambda: os.set_blocking(0, False)) if no_bloqueante else None
    with tuberia(entorno(), preparacion) as proceso:
        faltas = []
        pendiente = b""
        salida = b""
        mostrado = b""
        try:
            for numero, paso in enumerate(pasos):
                mostrado += paso.salida
                if paso.espera:
                    proceso.stdin.write(pendiente)
                    proceso.stdin.flush()
                    pendiente = b""
                    if not espera_lectura(proceso.pid):
                        faltas.append("did not wait for the line of step %d" % numero)
                        break
                    falta = falta_en_la_espera(proceso.pid, no_bloqueante)
                    if falta:
                        faltas.append("%s for the line of step %d" % (falta, numero))
                        break
                    salida += _disponible(proceso.stdout.fileno())
                    if salida != mostrado:
                        faltas.append("while waiting for the line of step %d it showed %r"
                                      % (numero, salida))
                if paso.tecleo is None:
                    break
                pendiente += paso.tecleo
            proceso.stdin.write(pendiente)
        except BrokenPipeError:
            pass
        try:
            out, err = proceso.communicate(timeout=TIEMPO)
        except subprocess.TimeoutExpired:
            faltas.append("still running after %d s" % TIEMPO)
            proceso.kill()
            out, err = proceso.communicate()
        return Resultado(proceso.returncode, salida + out, err, faltas)


Modo = collections.namedtuple("Modo", "nombre ejecuta transcripcion")
TERMINAL = Modo("terminal", en_terminal,
                lambda pasos, final: tty(b"".join(p.salida + (p.tecleo or b"") for p in pasos)
                                         + final))
TUBERIA = Modo("tuberia", en_tuberia,
               lambda pasos, final: b"".join(p.salida for p in pasos) + final)
MODOS = (TERMINAL, TUBERIA)

# A dialogue to run: a name for reports, its steps, what the program prints after the last
# reply, and whether it ends by opening the window (True) or with status 255 (False).
Caso = collections.namedtuple("Caso", "nombre pasos final ventana modos", defaults=(MODOS,))


class PruebaDialogo(unittest.TestCase):
    maxDiff = 4000

    def comprueba(self, resultado, esperado, ventana):
        self.assertIsNone(informe_sanitizer(resultado.err), resultado.err.decode("latin-1"))
        self.assertEqual(resultado.faltas, [], resultado.salida)
        self.assertEqual(resultado.salida, esperado)
        if ventana:
            self.assertEqual(resultado.estado, SALIDA_SIN_PANTALLA)
            self.assertTrue(SIN_PANTALLA.fullmatch(resultado.err), resultado.err)
        else:
            self.assertEqual(resultado.estado, SALIDA_RECHAZO)
            self.assertEqual(resultado.err, b"")

    def dialogos(self, casos):
        """Runs every case in each of its modes, several at a time, and checks each run."""
        trabajos = [(caso, modo) for caso in casos for modo in caso.modos]
        with concurrent.futures.ThreadPoolExecutor(EN_PARALELO) as ejecutor:
            futuros = [ejecutor.submit(modo.ejecuta, caso.pasos) for caso, modo in trabajos]
            for (caso, modo), futuro in zip(trabajos, futuros):
                with self.subTest(caso=caso.nombre, modo=modo.nombre):
                    self.comprueba(futuro.result(), modo.transcripcion(caso.pasos, caso.final),
                                   caso.ventana)


def inicio(respuesta):
    """The first step of every run: the menu, the option prompt and the reply."""
    return Paso(MENU + PIDE_OPCION, respuesta)

