"""End-to-end tests of the console dialogue: the menu, the option loop, option 1 (digits to
bar code) and the end of input, through a pseudo-terminal and through a pipe."""

import unittest

from apoyo.comun import CABECERA_CODIGO, LINEA_RESULTADO, PIDE_BARRAS, PIDE_CIFRAS, PIDE_OPCION
from apoyo.dialogo import TERMINAL, TUBERIA, Caso, Paso, PruebaDialogo, inicio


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
