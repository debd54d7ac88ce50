"""End-to-end tests of the console dialogue: the menu, the option loop, option 1 (digits to
bar code) and the end of input, through a pseudo-terminal and through a pipe.

The helpers at the top (Paso, en_terminal, en_tuberia, PruebaDialogo) are shared with
prueba_barras.py."""

import collections
import concurrent.futures
import io
import os
import subprocess
import tempfile
import time
import unittest

import pexpect

from comun import (BINARIO, CABECERA_CODIGO, LINEA_RESULTADO, MENU, PIDE_BARRAS, PIDE_CIFRAS,
                   PIDE_OPCION, SALIDA_RECHAZO, SALIDA_SIN_PANTALLA, SIN_PANTALLA, entorno,
                   entrada_no_bloqueante, espera_lectura, informe_sanitizer, leyendo,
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


def en_terminal(pasos, no_bloqueante=False):
    """Runs the program on a pseudo-terminal as a person would: each line is typed once
    its prompt has appeared and the program is waiting for it; the terminal echoes it.
    With no_bloqueante, the terminal is in non-blocking mode when the program starts."""
    fd, ruta_err = tempfile.mkstemp(prefix="consola_err_")
    os.close(fd)

    def error_aparte():
        fd = os.open(ruta_err, os.O_WRONLY)
        os.dup2(fd, 2)
        os.close(fd)
        if no_bloqueante:
            os.set_blocking(0, False)

    visto = io.BytesIO()
    hijo = pexpect.spawn(BINARIO, env=entorno(), timeout=TIEMPO, preexec_fn=error_aparte)
    hijo.delaybeforesend = None
    hijo.ptyproc.delayafterclose = 0
    hijo.logfile_read = visto
    faltas = []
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
    finally:
        if hijo.isalive():
            hijo.terminate(force=True)
        hijo.wait()
        hijo.close()
        with open(ruta_err, "rb") as f:
            err = f.read()
        os.unlink(ruta_err)
    estado = hijo.exitstatus if hijo.exitstatus is not None else -(hijo.signalstatus or 0)
    return Resultado(estado, visto.getvalue(), err, faltas)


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


def en_tuberia(pasos, no_bloqueante=False):
    """Runs the program with its standard input on a pipe, one reply per line. The lines are
    written in one go, except where a step asks to check that the program waits for its
    line: there the program must be waiting, with all it printed so far already out.
    With no_bloqueante, the pipe is in non-blocking mode when the program starts."""
    proceso = subprocess.Popen([BINARIO], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=entorno(),
                               preexec_fn=(lambda: os.set_blocking(0, False))
                               if no_bloqueante else None)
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


def codificado(cifras, grupos, control):
    """What option 1 prints after reading cifras, with the code's groups as printed."""
    return CABECERA_CODIGO + grupos + LINEA_RESULTADO % (cifras, control)


# A short word of digits to end the runs that test what comes before it.
CORTA = b"7"
CODIGO_CORTA = codificado(b"7", b"20000 10001 01100 20000 ", 3)


class PruebaOpcion(PruebaDialogo):
    """The option prompt: it comes back, alone, until a line begins with the number 1 or 2."""

    def test_respuestas_que_no_eligen(self):
        equivocadas = [b"0", b"3", b"-1", b"12", b"abc", b"3 1", b"0 3 12", b"x1", b".5",
                       b"-", b"+", b"--1", b"- 1", b"2147483648", b"-2147483648",
                       b"99999999999",
                       # too large for an int; cut to 32 or 64 bits they would be 1 or 2
                       b"4294967297", b"4294967298", b"-4294967295",
                       b"18446744073709551617", b"1" + b"0" * 60 + b"1",
                       # far below the smallest int, not taken as that int
                       b"-21474836480"]
        self.dialogos([Caso(r, [inicio(r + b"\n"), Paso(PIDE_OPCION, b"1\n"),
                                Paso(PIDE_CIFRAS, CORTA + b"\n")], CODIGO_CORTA, True)
                       for r in equivocadas])

    def test_varias_respuestas_equivocadas_seguidas(self):
        self.dialogos([Caso("seguidas", [inicio(b"abc\n"), Paso(PIDE_OPCION, b"3\n"),
                                         Paso(PIDE_OPCION, b"0\n"), Paso(PIDE_OPCION, b"1\n"),
                                         Paso(PIDE_CIFRAS, CORTA + b"\n")],
                            CODIGO_CORTA, True)])

    def test_respuestas_que_eligen_la_opcion_1(self):
        # Whatever follows the number on its line is dropped, never taken as the digits.
        buenas = [b"1", b"1 3", b"1abc", b"1.5", b"+1", b"01", b"  1  ", b"\t1", b"1 12345",
                  b"0001"]
        self.dialogos([Caso(r, [inicio(r + b"\n"), Paso(PIDE_CIFRAS, CORTA + b"\n")],
                            CODIGO_CORTA, True) for r in buenas])

    def test_lineas_en_blanco_no_son_respuesta(self):
        # No prompt comes back for them: the program goes on waiting on the same prompt.
        self.dialogos([Caso("en blanco", [inicio(b"\n"), Paso(b"", b"   \n", espera=True),
                                          Paso(b"", b"\t \n"), Paso(b"", b"1\n"),
                                          Paso(PIDE_CIFRAS, CORTA + b"\n")],
                            CODIGO_CORTA, True)])


# The cases of option 1: the lines typed at the digits prompt, the word encoded, its code
# as printed, its check digit.
CODIFICACIONES = [
    ([b"12345"], b"12345", b"20000 11000 10100 01100 10010 01010 01100 20000 ", 3),
    ([b"55"], b"55", b"20000 01010 01010 00011 20000 ", 0),
    ([b"0"], b"0", b"20000 00011 00011 20000 ", 0),
    ([b"7"], b"7", b"20000 10001 01100 20000 ", 3),
    ([b"1234"], b"1234", b"20000 11000 10100 01100 10010 01001 20000 ", 8),
    ([b"12345678901234567"], b"12345678901234567",
     b"20000 11000 10100 01100 10010 01010 00110 10001 01001 00101 00011 "
     b"11000 10100 01100 10010 01010 00110 10001 01100 20000 ", 3),
    ([b"007"], b"007", b"20000 00011 00011 10001 01100 20000 ", 3),
    ([b"12 34"], b"12", b"20000 11000 10100 01100 20000 ", 3),
    ([b"", b"   ", b"  12345"], b"12345",
     b"20000 11000 10100 01100 10010 01010 01100 20000 ", 3),
    ([b"\t 0042 \t"], b"0042", b"20000 00011 00011 10010 10100 00011 20000 ", 0),
]


class PruebaCodificador(PruebaDialogo):
    """Option 1, whole dialogues, byte for byte."""

    def test_cifras_codificadas(self):
        casos = []
        for lineas, cifras, grupos, control in CODIFICACIONES:
            pasos = [inicio(b"1\n"), Paso(PIDE_CIFRAS, lineas[0] + b"\n")]
            pasos += [Paso(b"", linea + b"\n") for linea in lineas[1:]]
            casos.append(Caso(repr(lineas), pasos, codificado(cifras, grupos, control), True))
        self.dialogos(casos)

    def test_palabras_rechazadas(self):
        # A refused word is neither encoded nor printed: the prompt comes again and the
        # next line is read; nothing of the refused line is left to be read as that line.
        rechazadas = [b"12a", b"a12", b"abc", b"-5", b"+5", b"1.5", b"0x1F", b"12\xe934",
                      b"123456789012345678", b"0" * 18, b"12345678901234567a",
                      b"9" * 399, b"9" * 400, b"9" * 399 + b"55", b"1" * 1000]
        casos = [Caso(palabra[:24] + b"...%d" % len(palabra),
                      [inicio(b"1\n"), Paso(PIDE_CIFRAS, palabra + b"\n"),
                       Paso(PIDE_CIFRAS, CORTA + b"\n")], CODIGO_CORTA, True)
                 for palabra in rechazadas]
        # Only a pipe carries these: a NUL byte inside the word, and a line longer than a
        # terminal takes.
        casos += [Caso(palabra[:24] + b"...%d" % len(palabra),
                       [inicio(b"1\n"), Paso(PIDE_CIFRAS, palabra + b"\n"),
                        Paso(PIDE_CIFRAS, CORTA + b"\n")], CODIGO_CORTA, True, (TUBERIA,))
                  for palabra in (b"12\x0034", b"5" * 5000 + b" 55")]
        casos.append(Caso("dos seguidas", [inicio(b"1\n"), Paso(PIDE_CIFRAS, b"1x\n"),
                                           Paso(PIDE_CIFRAS, b"9" * 18 + b"\n"),
                                           Paso(PIDE_CIFRAS, CORTA + b"\n")],
                          CODIGO_CORTA, True))
        self.dialogos(casos)

    def test_la_cola_de_una_palabra_larga_no_es_la_respuesta(self):
        # After the long word the prompt must wait for a new line, not take its tail.
        palabra = b"9" * 399 + b"7"
        self.dialogos([Caso("cola", [inicio(b"1\n"), Paso(PIDE_CIFRAS, palabra + b"\n"),
                                     Paso(PIDE_CIFRAS, b"55\n", espera=True)],
                            codificado(b"55", b"20000 01010 01010 00011 20000 ", 0), True)])


class PruebaFinDeEntrada(PruebaDialogo):
    """End of input at the option or digits prompt: a line break, status 255, no window."""

    def test_fin_de_entrada(self):
        casos = [
            Caso("al empezar", [inicio(None)], b"\n", False),
            Caso("tras una respuesta equivocada",
                 [inicio(b"abc\n"), Paso(PIDE_OPCION, None)], b"\n", False),
            Caso("tras lineas en blanco", [inicio(b"\n"), Paso(b"", None)], b"\n", False),
            Caso("en las cifras", [inicio(b"1\n"), Paso(PIDE_CIFRAS, None)], b"\n", False),
            Caso("tras una palabra rechazada",
                 [inicio(b"1\n"), Paso(PIDE_CIFRAS, b"abc\n"), Paso(PIDE_CIFRAS, None)],
                 b"\n", False),
            Caso("tras la opcion y las cifras en una linea",
                 [inicio(b"1 12345\n"), Paso(PIDE_CIFRAS, None)], b"\n", False),
            Caso("cifras tras lineas en blanco",
                 [inicio(b"1\n"), Paso(PIDE_CIFRAS, b"\n"), Paso(b"", None)], b"\n", False),
        ]
        # A last line without its line break: on a pipe it is still read.
        casos += [
            Caso("opcion sin salto de linea", [inicio(b"1")], PIDE_CIFRAS + b"\n", False,
                 (TUBERIA,)),
            Caso("cifras sin salto de linea", [inicio(b"1\n"), Paso(PIDE_CIFRAS, b"12345")],
                 codificado(b"12345", b"20000 11000 10100 01100 10010 01010 01100 20000 ", 3),
                 True, (TUBERIA,)),
        ]
        self.dialogos(casos)


class PruebaTecleoAdelantado(PruebaDialogo):
    """On a terminal, a line typed before its prompt has appeared is dropped: every prompt
    waits for a line typed after it. Two lines typed at once stand for it."""

    def test_tecleo_adelantado(self):
        self.dialogos([
            Caso("tras una respuesta equivocada",
                 [inicio(b"3\n1\n"), Paso(PIDE_OPCION, b"2\n", espera=True),
                  Paso(PIDE_BARRAS, None)], b"\n", False, (TERMINAL,)),
            Caso("las cifras con la opcion",
                 [inicio(b"1\n12345\n"), Paso(PIDE_CIFRAS, CORTA + b"\n", espera=True)],
                 CODIGO_CORTA, True, (TERMINAL,)),
            Caso("tras una palabra rechazada",
                 [inicio(b"1\n"), Paso(PIDE_CIFRAS, b"abc\n12345\n"),
                  Paso(PIDE_CIFRAS, CORTA + b"\n", espera=True)],
                 CODIGO_CORTA, True, (TERMINAL,)),
        ])


if __name__ == "__main__":
    unittest.main()
