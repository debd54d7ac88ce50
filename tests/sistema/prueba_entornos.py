"""The dialogue of option 1 with the digits 12345 in less usual surroundings: a standard
input in non-blocking mode whose answers come late, a non-blocking standard output that
cannot take more for a while (a terminal paused with Ctrl-S, a pipe read late), and a
standard output that cannot be written (a full disk, closed, a reader gone), also with
dialogues that end without a window, beside the ordinary run that opens its window. An X
server is at hand, so a run that wrongly opened its window would not end by itself."""

import collections
import io
import os
import re
import select
import signal
import subprocess
import tempfile
import time
import unittest

import pexpect

from apoyo.comun import (BINARIO, MENU, abre_lleno, PIDE_CIFRAS, PIDE_OPCION, SALIDA_ESCAPE,
                   SALIDA_SIN_PANTALLA, SIN_PANTALLA, entorno, espera_lectura, hasta,
                   informe_sanitizer, salida_codificador, salida_no_bloqueante, tiempo_de_cpu,
                   tty)
from apoyo import servidor_x
from apoyo.dialogo import (CPU_EN_ESPERA, TERMINAL, TUBERIA, Paso, Resultado, en_terminal,
                           en_tuberia, terminal)
from apoyo.xventana import Ejecucion

TIEMPO = 10
ENTRADA = b"1\n12345\n"
# Each answer is given only after the program has waited for it a while.
PASOS = [Paso(MENU + PIDE_OPCION, b"1\n", espera=True),
         Paso(PIDE_CIFRAS, b"12345\n", espera=True)]
CODIGO = salida_codificador("12345")
DIALOGO = TUBERIA.transcripcion(PASOS, CODIGO)

SALIDA_NO_ESCRITA = 1
NADA = re.compile(b"")

def lector_ido():
    """The writing end of a pipe whose reader has already gone."""
    lectura, escritura = os.pipe()
    os.close(lectura)
    return escritura


def escribe_en(abre_salida, sigpipe=signal.SIG_DFL, entrada=ENTRADA):
    """A run fed entrada on a pipe, with a display at hand, whose standard output is the
    descriptor that abre_salida() gives, or closed when it gives None."""
    def ejecuta():
        salida = abre_salida()

        def prepara():
            signal.signal(signal.SIGPIPE, sigpipe)
            if salida is None:
                os.close(1)

        with tempfile.TemporaryFile() as err:
            proceso = subprocess.Popen([BINARIO], stdin=subprocess.PIPE, stdout=salida,
                                       stderr=err, env=entorno(con_pantalla=True),
                                       preexec_fn=prepara)
            if salida is not None:
                os.close(salida)
            faltas = []
            try:
                proceso.communicate(entrada, timeout=TIEMPO)
            except subprocess.TimeoutExpired:
                faltas.append("still running after %d s: a window was opened" % TIEMPO)
                proceso.kill()
                proceso.wait()
            err.seek(0)
            return Resultado(proceso.returncode, b"", err.read(), faltas)
    return ejecuta


CTRL_S, CTRL_Q = b"\x13", b"\x11"
PAUSA = 1.0  # seconds between Ctrl-S and Ctrl-Q
PAUSA_SONDEO = 0.005


def espera_pausa(terminal):
    """Waits until the terminal, paused by a Ctrl-S typed on its other side, takes no more
    output; the line discipline handles what is typed a moment after it arrives."""
    sondeo = select.poll()
    sondeo.register(terminal, select.POLLOUT)
    hasta(lambda: not sondeo.poll(0), TIEMPO, "the terminal still takes output after Ctrl-S",
          PAUSA_SONDEO)


def faltas_en_la_pausa(proceso, pausa):
    """Watches for pausa seconds a program whose output cannot go on: it must wait for it
    without spending processor time (the second half of the pause is measured, past its
    start), its flags left as they were. The fault seen, in a list, or an empty list."""
    time.sleep(pausa / 2)
    antes = tiempo_de_cpu(proceso.pid)
    time.sleep(pausa / 2)
    gastado = tiempo_de_cpu(proceso.pid) - antes
    if proceso.poll() is not None:
        return ["ended while its output could not go on"]
    if gastado > CPU_EN_ESPERA:
        return ["spent %.2f s of processor time waiting to write" % gastado]
    if not salida_no_bloqueante(proceso.pid):
        return ["made its standard output blocking"]
    return []


def pausa_con_ctrl_s(maestro, esclavo):
    os.write(maestro, CTRL_S)
    espera_pausa(esclavo)


def en_terminal_pausada():
    """The dialogue on a non-blocking terminal whose output was paused with Ctrl-S before
    the program started and is resumed with Ctrl-Q PAUSA seconds later; each answer is
    typed once the program waits for it, and the terminal echoes it."""
    with tempfile.TemporaryFile() as err:
        with terminal(entorno(), TIEMPO, errores=err, no_bloqueante=True,
                      antes=pausa_con_ctrl_s) as hijo:
            hijo.logfile_read = visto = io.BytesIO()
            faltas = []
            try:
                faltas = faltas_en_la_pausa(hijo.proceso, PAUSA)
                hijo.send(CTRL_Q)
                for paso in PASOS:
                    hijo.expect_exact(tty(paso.salida))
                    if not espera_lectura(hijo.pid):
                        faltas.append("did not wait for %r" % paso.tecleo)
                        break
                    hijo.send(paso.tecleo)
                hijo.expect(pexpect.EOF)
            except pexpect.EOF:
                pass  # ended early: the session, as far as it went, is compared by the caller
            except pexpect.TIMEOUT:
                faltas.append("nothing more came in %d s" % TIEMPO)
        err.seek(0)
        return Resultado(hijo.proceso.returncode, visto.getvalue(), err.read(), faltas)


# Wrong answers to the option prompt before the right ones, each answered by the prompt
# again: far more output than a pipe holds.
VUELTAS = 3000
MUCHAS_VUELTAS = b"7\n" * VUELTAS + ENTRADA
SALIDA_DE_MUCHAS_VUELTAS = MENU + PIDE_OPCION * (VUELTAS + 1) + PIDE_CIFRAS + CODIGO
RETRASO = 1.5  # seconds before the reader starts


def lee_hasta_el_fin(fd):
    """All that comes from fd until its end, or until nothing comes for TIEMPO seconds."""
    leido = b""
    while select.select([fd], [], [], TIEMPO)[0]:
        trozo = os.read(fd, 65536)
        if not trozo:
            break
        leido += trozo
    return leido


def tuberia_leida_tarde():
    """MUCHAS_VUELTAS on a pipe, standard output a non-blocking pipe whose reader starts
    RETRASO seconds late."""
    lectura, escritura = os.pipe()
    os.set_blocking(escritura, False)
    with tempfile.TemporaryFile() as err:
        proceso = subprocess.Popen([BINARIO], stdin=subprocess.PIPE, stdout=escritura,
                                   stderr=err, env=entorno())
        os.close(escritura)
        proceso.stdin.write(MUCHAS_VUELTAS)
        proceso.stdin.close()
        faltas = faltas_en_la_pausa(proceso, RETRASO)
        salida = lee_hasta_el_fin(lectura)
        os.close(lectura)
        try:
            proceso.wait(TIEMPO)
        except subprocess.TimeoutExpired:
            faltas.append("still running after %d s" % TIEMPO)
            proceso.kill()
            proceso.wait()
        err.seek(0)
        return Resultado(proceso.returncode, salida, err.read(), faltas)


def con_ventana():
    """The ordinary run: the dialogue on a pipe, then the window, closed with Escape."""
    faltas = []
    with Ejecucion(ENTRADA) as ejecucion:
        try:
            ejecucion.busca_ventana()
            ejecucion.pulsa("Escape")
            ejecucion.espera_fin(TIEMPO)
        except AssertionError as fallo:
            faltas.append(str(fallo))
    salida, err = ejecucion.termina()
    return Resultado(ejecucion.proceso.returncode, salida, err, faltas)


# What each surrounding is, how the program is run in it, what it shows, its exit status as
# Python gives it (a signal as its negative number), and the whole error stream.
Entorno = collections.namedtuple("Entorno", "nombre ejecuta salida estado err")
ENTORNOS = [
    Entorno("non-blocking pipe, late writer", lambda: en_tuberia(PASOS, no_bloqueante=True),
            DIALOGO, SALIDA_SIN_PANTALLA, SIN_PANTALLA),
    Entorno("non-blocking terminal, answered after a pause",
            lambda: en_terminal(PASOS, no_bloqueante=True),
            TERMINAL.transcripcion(PASOS, CODIGO), SALIDA_SIN_PANTALLA, SIN_PANTALLA),
    Entorno("standard output on a full device",
            escribe_en(abre_lleno), b"", SALIDA_NO_ESCRITA,
            NADA),
    Entorno("standard output closed", escribe_en(lambda: None), b"", SALIDA_NO_ESCRITA, NADA),
    Entorno("reader gone, SIGPIPE ignored", escribe_en(lector_ido, signal.SIG_IGN), b"",
            SALIDA_NO_ESCRITA, NADA),
    Entorno("reader gone, SIGPIPE as by default", escribe_en(lector_ido), b"",
            -signal.SIGPIPE, NADA),
    Entorno("non-blocking terminal paused with Ctrl-S", en_terminal_pausada,
            TERMINAL.transcripcion(PASOS, CODIGO), SALIDA_SIN_PANTALLA, SIN_PANTALLA),
    Entorno("non-blocking pipe read late", tuberia_leida_tarde, SALIDA_DE_MUCHAS_VUELTAS,
            SALIDA_SIN_PANTALLA, SIN_PANTALLA),
    Entorno("ordinary run", con_ventana, DIALOGO, SALIDA_ESCAPE, NADA),
]

# Lost output wins over whatever else ends the run: every standard output that cannot be
# written, with every dialogue that ends without a window (which alone would end with 255).
SALIDAS_PERDIDAS = [
    ("on a full device", abre_lleno, signal.SIG_DFL),
    ("closed", lambda: None, signal.SIG_DFL),
    ("to a reader gone, SIGPIPE ignored", lector_ido, signal.SIG_IGN),
]
FINES_SIN_VENTANA = [
    ("end of input at the menu", b""),
    ("end of input at the digits", b"1\n"),
    ("a rejected code", b"2\n12\n\n"),
    ("a rejected code, then end of input", b"2\n12\n"),
]
ENTORNOS += [Entorno("standard output %s, %s" % (salida, fin),
                     escribe_en(abre_salida, sigpipe, entrada), b"", SALIDA_NO_ESCRITA, NADA)
             for salida, abre_salida, sigpipe in SALIDAS_PERDIDAS
             for fin, entrada in FINES_SIN_VENTANA]


def setUpModule():
    servidor_x.propio()


class PruebaEntornos(unittest.TestCase):
    maxDiff = 4000

    def test_entornos(self):
        if not os.environ.get("DISPLAY"):
            self.fail("DISPLAY is not set: these tests need an X server")
        for caso in ENTORNOS:
            with self.subTest(caso=caso.nombre):
                resultado = caso.ejecuta()
                self.assertIsNone(informe_sanitizer(resultado.err))
                self.assertEqual(resultado.faltas, [], resultado.salida)
                self.assertEqual(resultado.salida, caso.salida)
                self.assertEqual(resultado.estado, caso.estado, resultado.err)
                self.assertTrue(caso.err.fullmatch(resultado.err), resultado.err)


if __name__ == "__main__":
    unittest.main(verbosity=2)
