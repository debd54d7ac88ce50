"""The dialogue of option 1 with the digits 12345 in less usual surroundings: a standard
input in non-blocking mode whose answers come late, and a standard output that cannot be
written (a full disk, closed, a reader gone), beside the ordinary run that opens its
window. An X server is at hand, so a run that wrongly opened its window would not end by
itself."""

import collections
import os
import re
import signal
import subprocess
import tempfile
import unittest

from comun import (BINARIO, MENU, PIDE_CIFRAS, PIDE_OPCION, SALIDA_ESCAPE,
                   SALIDA_SIN_PANTALLA, SIN_PANTALLA, entorno, informe_sanitizer,
                   salida_codificador)
from dialogo import TERMINAL, TUBERIA, Paso, Resultado, en_terminal, en_tuberia
from xventana import Ejecucion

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


def escribe_en(abre_salida, sigpipe=signal.SIG_DFL):
    """A run fed the whole dialogue on a pipe, with a display at hand, whose standard output
    is the descriptor that abre_salida() gives, or closed when it gives None."""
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
                proceso.communicate(ENTRADA, timeout=TIEMPO)
            except subprocess.TimeoutExpired:
                faltas.append("still running after %d s: a window was opened" % TIEMPO)
                proceso.kill()
                proceso.wait()
            err.seek(0)
            return Resultado(proceso.returncode, b"", err.read(), faltas)
    return ejecuta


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
            escribe_en(lambda: os.open("/dev/full", os.O_WRONLY)), b"", SALIDA_NO_ESCRITA,
            NADA),
    Entorno("standard output closed", escribe_en(lambda: None), b"", SALIDA_NO_ESCRITA, NADA),
    Entorno("reader gone, SIGPIPE ignored", escribe_en(lector_ido, signal.SIG_IGN), b"",
            SALIDA_NO_ESCRITA, NADA),
    Entorno("reader gone, SIGPIPE as by default", escribe_en(lector_ido), b"",
            -signal.SIGPIPE, NADA),
    Entorno("ordinary run", con_ventana, DIALOGO, SALIDA_ESCAPE, NADA),
]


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
