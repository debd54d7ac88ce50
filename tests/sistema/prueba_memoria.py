"""Whole dialogues under valgrind's memcheck, through a pipe and with no display: no read or
write outside a block and no decision taken on an uninitialised value, on every way a
dialogue can go. The program frees nothing by design, so leaks are not looked at.

Usage: prueba_memoria.py VALGRIND
"""

import concurrent.futures
import os
import sys

from apoyo import comun

ERRORES_VALGRIND = 99
ACEPTADO = comun.SALIDA_SIN_PANTALLA
RECHAZADO = comun.SALIDA_RECHAZO

CODIGO_12345 = b"2000011000101000110010010010100110020000"
CIFRAS_12345 = comun.CABECERA_CIFRAS + b"1 2 3 4 5 3 "
# The longest code: 20 groups, every digit, the check digit group last.
CODIGO_LARGO = ("".join(comun.codigo_de("12345678901234567"))).encode()

# (what it exercises, the typed input, exit status, how stdout must end)
DIALOGOS = [
    # Option 1.
    ("digits accepted", b"1\n12345\n", ACEPTADO, comun.salida_codificador("12345")),
    ("17 digits fill the code", b"1\n12345678901234567\n", ACEPTADO,
     comun.salida_codificador("12345678901234567")),
    ("check digit 0, no final line break", b"1\n55", ACEPTADO, comun.salida_codificador("55")),
    ("refused words, then digits",
     b"1\n12a\n123456789012345678\n" + b"7" * 399 + b"\n" + b"7" * 5000 + b"\n1\x002\n-5\n0\n",
     ACEPTADO, comun.salida_codificador("0")),
    ("end of input at the digits prompt", b"1\n", RECHAZADO,
     comun.PIDE_CIFRAS + comun.FIN_DE_ENTRADA),
    ("end of input after a refused word", b"1\n" + b"9" * 450, RECHAZADO,
     comun.PIDE_CIFRAS + comun.PIDE_CIFRAS + comun.FIN_DE_ENTRADA),
    # The option loop.
    ("wrong options, then 2",
     b"0\n3\n-1\nabc\n\n   \n+\n-\n2147483648\n99999999999999999999\n\x00\n2 x\n"
     + CODIGO_12345 + b"\n", ACEPTADO, CIFRAS_12345),
    ("end of input at the option prompt", b"", RECHAZADO,
     comun.PIDE_OPCION + comun.FIN_DE_ENTRADA),
    ("end of input after wrong options", b"7\nx", RECHAZADO,
     comun.PIDE_OPCION + comun.FIN_DE_ENTRADA),
    ("a sign and then the end", b"+", RECHAZADO, comun.PIDE_OPCION + comun.FIN_DE_ENTRADA),
    # Option 2, accepted.
    ("code of 12345", b"2\n" + CODIGO_12345 + b"\n", ACEPTADO, CIFRAS_12345),
    ("delimiters alone", b"2\n2000020000", ACEPTADO, comun.CABECERA_CIFRAS),
    ("group not in the table", b"2\n200000000020000\n", ACEPTADO, comun.CABECERA_CIFRAS),
    ("100 elements", b"2\n" + CODIGO_LARGO + b"\n", ACEPTADO,
     comun.CABECERA_CIFRAS + b"1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 3 "),
    # Option 2, refused: every class, some with a line after them for the final read.
    ("empty after spaces", b"2\n \t", RECHAZADO, comun.PIDE_BARRAS + comun.FIN_DE_ENTRADA),
    ("1 character", b"2\n2\nx\n", RECHAZADO, comun.RECHAZO),
    ("4 characters", b"2\n2000\n", RECHAZADO, comun.RECHAZO),
    ("the delimiter alone", b"2\n20000\n", RECHAZADO, comun.RECHAZO),
    ("typed with spaces", b"2\n20000 11000 10100 01100 10010 01010 01100 20000\n", RECHAZADO,
     comun.RECHAZO),
    ("9 characters", b"2\n200002000\n", RECHAZADO, comun.RECHAZO),
    ("11 characters", b"2\n20000200000\nmas\n", RECHAZADO, comun.RECHAZO),
    ("not a multiple of five", b"2\n2000011000020000\n", RECHAZADO, comun.RECHAZO),
    ("105 characters", b"2\n20000" + b"0" * 95 + b"20000\n", RECHAZADO, comun.RECHAZO),
    ("399 characters", b"2\n" + b"2" * 399 + b"\n", RECHAZADO, comun.RECHAZO),
    ("longer than the word buffer", b"2\n" + b"20000" * 1000 + b"\n", RECHAZADO,
     comun.RECHAZO),
    ("a third 2", b"2\n200001120020000\n", RECHAZADO, comun.RECHAZO),
    ("a bad character", b"2\n200001100320000\n", RECHAZADO, comun.RECHAZO),
    ("a NUL byte", b"2\n2000011000\x0020000\n", RECHAZADO, comun.RECHAZO),
    ("a byte above 127", b"2\n20000\xff100020000\n", RECHAZADO, comun.RECHAZO),
    ("no start delimiter", b"2\n000001100020000\n", RECHAZADO, comun.RECHAZO),
    ("no end delimiter", b"2\n200001100020001\n", RECHAZADO, comun.RECHAZO),
    ("end of input at the bar prompt", b"2\n", RECHAZADO,
     comun.PIDE_BARRAS + comun.FIN_DE_ENTRADA),
]


def bajo_memcheck(valgrind, entrada, origenes=False):
    """A dialogue under memcheck; with origenes, for a report, it says where each
    uninitialised value came from and names inlined functions in its stacks, which costs
    about half as much again and finds nothing more."""
    informe = "yes" if origenes else "no"
    memcheck = [valgrind, "-q", "--tool=memcheck", "--error-exitcode=%d" % ERRORES_VALGRIND,
                "--track-origins=" + informe, "--read-inline-info=" + informe,
                "--leak-check=no"]
    return comun.ejecuta(entrada=entrada, delante=memcheck, tiempo=120)


def main():
    valgrind = sys.argv[1]
    with concurrent.futures.ThreadPoolExecutor(max(2, min(4, os.cpu_count() or 2))) as grupo:
        resultados = list(grupo.map(lambda caso: bajo_memcheck(valgrind, caso[1]), DIALOGOS))
    # A dialogue where memcheck found errors runs again for its report, with the origins;
    # it has failed whatever that run finds.
    for numero, ((_, entrada, _, _), (obtenido, salida, errores)) in enumerate(
            zip(DIALOGOS, resultados)):
        if obtenido == ERRORES_VALGRIND:
            otra = bajo_memcheck(valgrind, entrada, origenes=True)[2]
            resultados[numero] = (obtenido, salida, errores + b"\nagain, with origins:\n" + otra)

    fallos = 0
    for (nombre, entrada, estado, final), (obtenido, salida, errores) in zip(DIALOGOS,
                                                                           resultados):
        problemas = []
        if obtenido == ERRORES_VALGRIND:
            problemas.append("memcheck found errors:\n" + errores.decode("latin-1"))
        elif obtenido != estado:
            problemas.append("exit status %d, expected %d" % (obtenido, estado))
        if not salida.startswith(comun.MENU) or not salida.endswith(final):
            problemas.append("stdout does not end as expected:\n  got:      %r\n  expected: ...%r"
                             % (salida[-200:], final[-200:]))
        if problemas:
            fallos += 1
            print("FAIL %s: input %r\n  %s" % (nombre, entrada[:120], "\n  ".join(problemas)))
        else:
            print("ok   %s" % nombre)
    print("%d of %d dialogues failed under memcheck" % (fallos, len(DIALOGOS)))
    return 1 if fallos else 0


if __name__ == "__main__":
    sys.exit(main())
