"""End-to-end tests of option 2, bar code to digits, through a pseudo-terminal and through a
pipe: accepted bar strings, rejected ones with the wait that follows the message, the end of
input, and the round trip from digits to bar code and back."""

import concurrent.futures
import re
import unittest

from apoyo.comun import CABECERA_CIFRAS, PIDE_BARRAS, PIDE_CIFRAS, RECHAZO, salida_codificador
from apoyo.dialogo import (EN_PARALELO, MODOS, TERMINAL, TUBERIA, Caso, Paso, PruebaDialogo,
                     inicio)


def cifras(texto):
    """What an accepted bar string prints after the heading: each digit and a space."""
    return CABECERA_CIFRAS + b"".join(bytes([c]) + b" " for c in texto)


# The code of 12345678901234567 and its check digit 3: the longest bar string, 100 elements.
CODIGO_17 = (b"20000 11000 10100 01100 10010 01010 00110 10001 01001 00101 00011 "
             b"11000 10100 01100 10010 01010 00110 10001 01100 20000 ").replace(b" ", b"")
CODIGO_11 = b"20000110001100020000"
CODIGO_12345 = b"2000011000101000110010010010100110020000"

# Bar strings that are accepted, the lines typed for them, and the digits they print.
ACEPTADAS = [
    ("12345 y su control", [CODIGO_12345], b"123453"),
    ("solo los delimitadores", [b"2000020000"], b""),
    ("grupo fuera de la tabla", [b"200000000020000"], b""),
    ("control sin comprobar", [CODIGO_11], b"11"),
    ("cien elementos", [CODIGO_17], b"123456789012345673"),
    ("todas las cifras", [b"20000" + b"00011110001010001100100100101000110100010100100101"
                          + b"20000"], b"0123456789"),
    ("grupos fuera de la tabla entre cifras",
     [b"20000" + b"11100" + b"01100" + b"11111" + b"00000" + b"20000"], b"3"),
    ("tras lineas en blanco", [b"", b"  ", b"   " + CODIGO_11], b"11"),
    ("con texto detras en la linea", [CODIGO_11 + b" 2000 x"], b"11"),
]

# Bar strings that are rejected, by the class of their fault.
RECHAZADAS = [
    ("tercer 2", b"200001120020000"),
    ("tercer 2 junto al delimitador final", b"200000000022000"),
    ("cifra 3", b"20000" + b"13000" + b"20000"),
    ("cifra 9", b"20000" + b"19000" + b"20000"),
    ("letra", b"20000" + b"1a000" + b"20000"),
    ("signo", b"20000" + b"1-000" + b"20000"),
    ("byte no ascii", b"20000" + b"1\xe9000" + b"20000"),
    ("no empieza con el delimitador", b"000001100020000"),
    ("no acaba con el delimitador", b"200001100020001"),
    ("primer grupo casi delimitador", b"200101100020000"),
    ("ultimo grupo desplazado", b"200001100002000"),
    ("un caracter", b"2"),
    ("cuatro caracteres", b"2000"),
    ("el delimitador solo", b"20000"),
    ("seis caracteres", b"200000"),
    ("siete caracteres", b"2000020"),
    ("ocho caracteres", b"20000200"),
    ("nueve caracteres", b"200002000"),
    # Lengths that are not a multiple of five, with a delimiter at both ends.
    ("once caracteres", b"200000" + b"20000"),
    ("catorce caracteres", b"20000" + b"1100" + b"20000"),
    ("dieciseis caracteres", b"20000" + b"110001" + b"20000"),
    ("noventa y nueve caracteres", b"20000" + b"0" * 89 + b"20000"),
    ("ciento un caracteres", b"20000" + b"0" * 91 + b"20000"),
    # Too long for the code, though well formed otherwise.
    ("ciento cinco caracteres", b"20000" + b"11000" * 19 + b"20000"),
    ("cuatrocientos caracteres", b"20000" + b"0" * 390 + b"20000"),
    ("mil caracteres", b"20000" + b"0" * 990 + b"20000"),
    # Read up to its first space: the start delimiter alone.
    ("codigo con espacios", b" ".join(CODIGO_12345[k:k + 5] for k in range(0, 40, 5)) + b" "),
    ("codigo corto y otro detras", b"2000 2000020000"),
]


class PruebaAceptadas(PruebaDialogo):

    def test_barras_aceptadas(self):
        casos = []
        for nombre, lineas, impresas in ACEPTADAS:
            pasos = [inicio(b"2\n"), Paso(PIDE_BARRAS, lineas[0] + b"\n")]
            pasos += [Paso(b"", linea + b"\n") for linea in lineas[1:]]
            casos.append(Caso(nombre, pasos, cifras(impresas), True))
        # The last line without its line break: on a pipe it is still read.
        casos.append(Caso("sin salto de linea", [inicio(b"2\n"), Paso(PIDE_BARRAS, CODIGO_11)],
                          cifras(b"11"), True, (TUBERIA,)))
        self.dialogos(casos)


class PruebaRechazadas(PruebaDialogo):
    """A rejected bar string: the message, then the program waits for one more line (the
    rest of the rejected line does not count) and ends with status 255."""

    def test_barras_rechazadas(self):
        casos = [Caso(nombre, [inicio(b"2\n"), Paso(PIDE_BARRAS, linea + b"\n"),
                               Paso(RECHAZO, b"\n", espera=True)], b"", False)
                 for nombre, linea in RECHAZADAS]
        # Only a pipe carries these: a NUL byte, behind which the string would look well
        # formed, and a line longer than a terminal takes.
        casos += [Caso(nombre, [inicio(b"2\n"), Paso(PIDE_BARRAS, linea + b"\n"),
                                Paso(RECHAZO, b"\n", espera=True)], b"", False, (TUBERIA,))
                  for nombre, linea in [("byte nulo", CODIGO_11 + b"\x0020000"),
                                        ("cinco mil caracteres",
                                         b"20000" + b"0" * 4990 + b"20000")]]
        casos.append(Caso("cualquier linea termina la espera",
                          [inicio(b"2\n"), Paso(PIDE_BARRAS, b"2000\n"),
                           Paso(RECHAZO, b"una linea cualquiera\n", espera=True)], b"", False))
        casos.append(Caso("fin de entrada en la espera",
                          [inicio(b"2\n"), Paso(PIDE_BARRAS, b"2000\n"), Paso(RECHAZO, None)],
                          b"", False))
        self.dialogos(casos)


class PruebaLectura(PruebaDialogo):
    """When the bar string is read."""

    def test_opcion_y_codigo_en_una_linea(self):
        # The code is dropped with the rest of the line; the prompt waits for a new line.
        self.dialogos([
            Caso("y otro codigo", [inicio(b"2 2000020000\n"),
                                   Paso(PIDE_BARRAS, CODIGO_11 + b"\n", espera=True)],
                 cifras(b"11"), True),
            Caso("y fin de entrada", [inicio(b"2 2000020000\n"), Paso(PIDE_BARRAS, None)],
                 b"\n", False),
        ])

    def test_fin_de_entrada(self):
        self.dialogos([
            Caso("en el codigo", [inicio(b"2\n"), Paso(PIDE_BARRAS, None)], b"\n", False),
            Caso("tras lineas en blanco", [inicio(b"2\n"), Paso(PIDE_BARRAS, b"\n"),
                                           Paso(b"", b"   \n"), Paso(b"", None)], b"\n", False),
        ])

    def test_tecleo_adelantado(self):
        # On a terminal, a line typed before its prompt has appeared is dropped.
        self.dialogos([
            Caso("el codigo con la opcion",
                 [inicio(b"2\n2000020000\n"), Paso(PIDE_BARRAS, CODIGO_11 + b"\n", espera=True)],
                 cifras(b"11"), True, (TERMINAL,)),
            Caso("una linea tras el codigo rechazado",
                 [inicio(b"2\n"), Paso(PIDE_BARRAS, b"2000\notra\n"),
                  Paso(RECHAZO, b"\n", espera=True)], b"", False, (TERMINAL,)),
        ])


# Words of 1 to 17 digits for the round trip.
IDA_Y_VUELTA = [b"0", b"9", b"55", b"007", b"1234", b"905182", b"9876543", b"31415926",
                b"1234567890", b"271828182845", b"55555555555555", b"9081726354453627",
                b"00000000000000000", b"99999999999999999"]

CODIGO_IMPRESO = re.compile(rb"El Codigo de Barras es el siguiente: \n\n {8}((?:[012]{5} )+)"
                            rb"\n\n {8}Cifras decimales - digito de control: (\d+) - (\d)\Z")


def ida_y_vuelta(modo, palabra):
    """Encodes palabra with option 1, then types the code it printed, without its spaces,
    into option 2. Returns both runs with their steps, and the code as printed."""
    pasos_ida = [inicio(b"1\n"), Paso(PIDE_CIFRAS, palabra + b"\n")]
    ida = modo.ejecuta(pasos_ida)
    impreso = CODIGO_IMPRESO.search(ida.salida.replace(b"\r\n", b"\n"))
    if impreso is None:
        return pasos_ida, ida, None, None, None
    barras = impreso.group(1).replace(b" ", b"")
    pasos_vuelta = [inicio(b"2\n"), Paso(PIDE_BARRAS, barras + b"\n")]
    return pasos_ida, ida, impreso, pasos_vuelta, modo.ejecuta(pasos_vuelta)


class PruebaIdaYVuelta(PruebaDialogo):

    def test_las_barras_de_la_opcion_1_dan_sus_cifras_y_el_control(self):
        trabajos = [(modo, palabra) for palabra in IDA_Y_VUELTA for modo in MODOS]
        with concurrent.futures.ThreadPoolExecutor(EN_PARALELO) as ejecutor:
            futuros = [ejecutor.submit(ida_y_vuelta, *trabajo) for trabajo in trabajos]
            for (modo, palabra), futuro in zip(trabajos, futuros):
                with self.subTest(cifras=palabra, modo=modo.nombre):
                    pasos_ida, ida, impreso, pasos_vuelta, vuelta = futuro.result()
                    self.comprueba(ida, modo.transcripcion(
                        pasos_ida, salida_codificador(palabra.decode())), True)
                    self.assertEqual(impreso.group(2), palabra)
                    control = impreso.group(3)
                    self.assertEqual(len(pasos_vuelta[1].tecleo), 5 * len(palabra) + 16)
                    self.comprueba(vuelta, modo.transcripcion(pasos_vuelta,
                                                              cifras(palabra + control)), True)


if __name__ == "__main__":
    unittest.main()
