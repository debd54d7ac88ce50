"""Random dialogues through a pipe, with no display: thousands of replies, right and wrong,
each checked against the model of the console dialogue that the fuzzing target uses too.

Every dialogue must end within a second with status 1 (an accepted conversion reaches the
window, which cannot open without a display) or 255 (a refused bar string or the end of
input), with nothing from the sanitizers, and print exactly what the model predicts.

The dialogues come from a fixed seed. A failing one is printed with its number; run
    prueba_estres.py --caso N
to replay it alone (add --semilla S if the seed was changed with --semilla).
"""

import argparse
import os
import random
import subprocess
import sys
import threading
import time

from apoyo import comun

SEMILLA = 20251215
DIALOGOS_AL_AZAR = 2000
LARGO_MAXIMO_BARRAS = 500
TIEMPO_MAXIMO = 1.0  # seconds for one dialogue

# A file whose appearance means the rest of the machine has gone quiet: from then on a
# second runner takes dialogues too (the test command makes it once every other test has
# ended). Unset, the dialogues run one at a time.
SENAL_LIBRE = os.environ.get("CODIGO_BARRAS_ESTRES_LIBRE")

# The program frees nothing by design and its buffers stay reachable until exit, so the
# leak scan at exit has nothing to find; it would double the cost of every run.
ENTORNO = comun.entorno(
    ASAN_OPTIONS=comun.ENTORNO_SANITIZERS["ASAN_OPTIONS"] + ":detect_leaks=0")

# ---------------------------------------------------------------------------------------
# The model: what a dialogue prints and how it ends, from the typed bytes alone. It is the
# fuzzing target's model too, run as the program modelo_dialogo (tests/modelo/modelo.cpp
# describes what it reads and writes).
# ---------------------------------------------------------------------------------------

MODELO = os.environ.get("CODIGO_BARRAS_MODELO") or os.path.join(
    comun.RAIZ, "build", "tests", "modelo", "modelo_dialogo")
ESTADO_SEGUN_EL_MODELO = {b"ventana": comun.SALIDA_SIN_PANTALLA, b"salida": comun.SALIDA_RECHAZO}


def modelo(entradas):
    """For each dialogue typed as in entradas: (exit status, stdout, how it ended)."""
    datos = b"".join(b"%d\n" % len(entrada) + entrada for entrada in entradas)
    salida = subprocess.run([MODELO], input=datos, capture_output=True, check=True,
                            timeout=300).stdout
    resultados = []
    pos = 0

    def linea():
        nonlocal pos
        fin = salida.index(b"\n", pos)
        texto, pos = salida[pos:fin], fin + 1
        return texto

    for _ in entradas:
        final, como = linea().split(b" ", 1)
        largo = int(linea())
        resultados.append((ESTADO_SEGUN_EL_MODELO[final], salida[pos:pos + largo], como.decode()))
        pos += largo
    if pos != len(salida):
        raise RuntimeError("%s wrote %d bytes more than its dialogues"
                           % (MODELO, len(salida) - pos))
    return resultados


# ---------------------------------------------------------------------------------------
# The dialogues.
# ---------------------------------------------------------------------------------------

OPCIONES_FIJAS = [
    b"1", b"2", b"0", b"3", b"-1", b"-2", b"+1", b"+2", b"01", b"0002", b"1.5", b"2abc",
    b"1 2", b"3 1", b"2 1", b"\t 2", b"-", b"+", b"--1", b"+-2", b"abc", b"", b"   ",
    b"2147483647", b"2147483648", b"-2147483648", b"-2147483649", b"4294967297",
    b"4294967298", b"99999999999999999999", b"0" * 60 + b"1", b"1" + b"0" * 60,
    b"\x00", b"1\x00", b"\xff2", b"\r", b"2\r", b"\x0b1",
]
RARAS = b"0123456789abcXYZ-+.#\x00\x01\x7f\x80\xff\xe9 \t\r\x0b\x0c"


def bytes_al_azar(azar, largo):
    return bytes(azar.randrange(256) for _ in range(largo))


def cambia_uno(azar, palabra):
    """palabra with one character replaced, inserted or removed."""
    if not palabra:
        return bytes([azar.choice(RARAS)])
    k = azar.randrange(len(palabra))
    nuevo = bytes([azar.choice(b"0123" + RARAS)])
    como = azar.randrange(3)
    if como == 0:
        return palabra[:k] + nuevo + palabra[k + 1:]
    if como == 1:
        return palabra[:k] + nuevo + palabra[k:]
    return palabra[:k] + palabra[k + 1:]


def opcion_al_azar(azar):
    tipo = azar.randrange(4)
    if tipo == 0:
        return azar.choice(OPCIONES_FIJAS)
    if tipo == 1:
        return str(azar.randint(-10**12, 10**12)).encode()
    if tipo == 2:
        return str(azar.randint(-3, 5)).encode()
    return bytes_al_azar(azar, azar.randrange(12))


def cifras_al_azar(azar):
    tipo = azar.randrange(10)
    if tipo <= 3:
        return "".join(azar.choice("0123456789") for _ in range(azar.randint(1, 17))).encode()
    if tipo == 4:  # too many digits for one code
        return "".join(azar.choice("0123456789") for _ in range(azar.randint(18, 25))).encode()
    if tipo == 5:
        return cambia_uno(azar, cifras_al_azar(azar))
    if tipo == 6:  # around the size of the word buffer
        return b"7" * azar.choice([398, 399, 400, 401, 1000, 5000])
    if tipo == 7:
        return b"12 34" if azar.randrange(2) else b"1\x002"
    if tipo == 8:
        return azar.choice([b"0", b"00000000000000000", b"55", b"-1", b"+5", b"1e5", b"12a"])
    return bytes_al_azar(azar, azar.randrange(1, 30))


def barras_validas(azar):
    grupos = [azar.choice(comun.PATRONES) if azar.randrange(4) else
              "".join(azar.choice("01") for _ in range(5))
              for _ in range(azar.randint(0, 18))]
    return ("20000" + "".join(grupos) + "20000").encode()


def barras_de_largo(azar, largo):
    """A string of 0, 1 and 2 of the given length, shaped like a code where it can be."""
    if largo < 10:
        return "".join(azar.choice("012") for _ in range(largo)).encode()
    return b"20000" + bytes(azar.choice(b"01") for _ in range(largo - 10)) + b"20000"


def barras_al_azar(azar):
    tipo = azar.randrange(10)
    if tipo <= 2:
        return barras_validas(azar)
    if tipo <= 5:
        return cambia_uno(azar, barras_validas(azar))
    if tipo == 6:
        return barras_de_largo(azar, azar.randint(0, LARGO_MAXIMO_BARRAS))
    if tipo == 7:
        return "".join(azar.choice("012") for _ in
                       range(azar.randint(0, LARGO_MAXIMO_BARRAS))).encode()
    if tipo == 8:  # typed with spaces, as option 1 prints it
        cifras = "".join(azar.choice("0123456789") for _ in range(azar.randint(0, 5)))
        return " ".join(comun.codigo_de(cifras)).encode()
    return azar.choice([b"20000", b"2000020000", b"20000200002", b"2" * 400,
                        b"20000" + b"0" * 395, bytes_al_azar(azar, 40)])


def junta(azar, lineas):
    """The lines as typed: mostly one per line, sometimes several on one line, with CR LF,
    blank lines in between, or without the last line break."""
    partes = []
    for linea in lineas:
        partes.append(linea)
        partes.append(azar.choice([b"\n"] * 8 + [b"\r\n", b"\n\n", b" ", b"\t\n"]))
    datos = b"".join(partes)
    if azar.randrange(4) == 0:
        datos = datos.rstrip(b"\n")
    if azar.randrange(6) == 0:  # the input ends anywhere
        datos = datos[:azar.randint(0, len(datos))]
    return datos


def dialogo_al_azar(azar):
    lineas = [opcion_al_azar(azar) for _ in range(azar.choice([0, 0, 0, 1, 1, 2, 4]))]
    camino = azar.randrange(5)
    if camino in (0, 1):
        lineas.append(b"1")
        lineas += [cifras_al_azar(azar) for _ in range(azar.choice([1, 1, 2, 3]))]
    elif camino in (2, 3):
        lineas.append(b"2")
        lineas.append(barras_al_azar(azar))
    else:
        lineas += [bytes_al_azar(azar, azar.randrange(50)) for _ in range(azar.randint(0, 3))]
    # Whatever follows the answers: the line that a refusal waits for, and more.
    lineas += [azar.choice([b"", b"x", b"1", b"2000020000", bytes_al_azar(azar, 5)])
               for _ in range(azar.choice([0, 0, 1, 2]))]
    return junta(azar, lineas)


# Dialogues kept as they are: those the fuzzer of the console phase has turned up, and a
# few whose ends are easy to get wrong.
CASOS_FIJOS = [
    # Signs alone on their lines, NUL bytes, vertical tabs and bytes above 127 among the
    # answers to the option prompt; it ended once in the fuzzer on a busy machine.
    b"@1\x0b\x00\x00\x00\n\x0b\x00\x00\x001\xff@0\x0b\x00\x00\x00\n\x0b\n\x00\x00\x00\x00"
    b"8901234\xff\xf7\xff\x00\x00\x002\xff\xff\xff\xff\xff@2@1\n+\n\n\n+\n\n@1\n+\n\n\n+\n\n\n"
    b"@1\n+\n\n\n+\n\n@1\n+\n\n\n+\n\n" + b"\xff" * 37 + b"\xf8\xff\xff\xff\xff\xff@2@1\n+\n\n"
    b"+\n\n@1\n+\n\n\n+\n\n" + b"\xff" * 17 + b"?\xff\xff\xff\xff\xff\xff@1\n+\n\n\n+\n\n"
    + b"\xff" * 19 + b"\xf8\xff\xff\xff\xff\xff@2@1\n+\n\n\n+\n\xff\xff@2@1\n+\n\n\n+\n\n@1\n"
    b"+\n\xff@\x00\x00\x00\n1\x00\x002@1\n\x0b\x00\x00\n+\n\n\n+\n\n@1\n+\n\n\n+\n11=5&6\x00"
    b"@1\x00\x00\n\x0b\x0012\n1:2\x01\x0c`7\xd1\xf5\xca0\x00\xca\n",
    b"+",                     # a sign, then the end of input
    b"-\n2\n\n\n",           # a sign alone on its line, then option 2 and only blank lines
    b"1\n" + b"5" * 4094 + b"1\n55\n",  # a refused word across two 4096-byte reads
    b"2\n" + b"\n" * 5000 + b"2000020000",  # blank lines across reads, no final line break
]


def dialogos(semilla):
    azar = random.Random(semilla)
    casos = list(CASOS_FIJOS)
    # A bar string of every length, each alone on its line.
    casos += [b"2\n" + barras_de_largo(azar, largo) + b"\n"
              for largo in range(LARGO_MAXIMO_BARRAS + 1)]
    casos += [dialogo_al_azar(azar) for _ in range(DIALOGOS_AL_AZAR)]
    return casos


# ---------------------------------------------------------------------------------------
# Running them.
# ---------------------------------------------------------------------------------------

def cronometra(entrada):
    """(status, stdout, stderr, seconds), or status None when it did not end in time."""
    inicio = time.monotonic()
    try:
        resultado = comun.ejecuta(entrada=entrada, env=ENTORNO, tiempo=TIEMPO_MAXIMO)
    except subprocess.TimeoutExpired as agotado:
        return None, agotado.stdout or b"", agotado.stderr or b"", time.monotonic() - inicio
    return (*resultado, time.monotonic() - inicio)


def fallo(prediccion, resultado):
    """What is wrong with one run, given the model's prediction, or None."""
    estado, salida, errores, _ = resultado
    esperado, esperada, _ = prediccion
    informe = comun.informe_sanitizer(errores)
    if informe:
        return "sanitizer report:\n" + informe
    if estado is None:
        return "did not end within %.1f s" % TIEMPO_MAXIMO
    problemas = []
    if estado != esperado:
        problemas.append("exit status %s, expected %d" % (estado, esperado))
    if salida != esperada:
        desde = next((k for k, (a, b) in enumerate(zip(salida, esperada)) if a != b),
                     min(len(salida), len(esperada)))
        antes = max(0, desde - 40)
        problemas.append("stdout differs from byte %d on\n  got:      %r\n  expected: %r"
                         % (desde, salida[antes:antes + 200], esperada[antes:antes + 200]))
    if estado == 255 and errores:
        problemas.append("unexpected stderr: %r" % errores[:300])
    if estado == 1 and not comun.SIN_PANTALLA.fullmatch(errores):
        problemas.append("status 1 without the toolkit's display message: %r" % errores[:300])
    return "\n".join(problemas) or None


def corre_todos(casos):
    """The run of each dialogue, in order.

    One run at a time: each is over in milliseconds and keeps a processor busy, and the
    suite runs other tests beside this one. Runs started side by side cost far more
    processor time each (starting a process is mostly the kernel's work, which they
    share) for little gain in time. Once SENAL_LIBRE appears, the other processor is idle
    and a second runner shares what is left."""
    resultados = [None] * len(casos)
    siguiente = iter(range(len(casos)))
    turno = threading.Lock()
    acabados = threading.Event()

    def corre():
        while True:
            with turno:
                numero = next(siguiente, None)
            if numero is None:
                acabados.set()
                return
            resultados[numero] = cronometra(casos[numero])

    def espera_y_corre():
        try:
            while not acabados.wait(0.2):
                if os.path.exists(SENAL_LIBRE):
                    corre()
                    return
        except BaseException as error:  # raised again in the main thread
            fallo_del_segundo.append(error)

    fallo_del_segundo = []
    segundo = None
    if SENAL_LIBRE:
        segundo = threading.Thread(target=espera_y_corre, daemon=True)
        segundo.start()
    corre()
    if segundo is not None:
        segundo.join()
    if fallo_del_segundo:
        raise fallo_del_segundo[0]
    return resultados


def informa(numero, semilla, entrada, problema):
    muestra = entrada if len(entrada) <= 600 else entrada[:600] + b"...(%d bytes)" % len(entrada)
    return ("dialogue %d (seed %d) failed: %s\n  input: %r\n  replay: CODIGO_BARRAS=%s "
            "CODIGO_BARRAS_MODELO=%s %s %s --semilla %d --caso %d\n"
            % (numero, semilla, problema, muestra, os.path.abspath(comun.BINARIO),
               os.path.abspath(MODELO), sys.executable, os.path.abspath(__file__), semilla,
               numero))


def main():
    argumentos = argparse.ArgumentParser()
    argumentos.add_argument("--semilla", type=int, default=SEMILLA)
    argumentos.add_argument("--caso", type=int, help="run only this dialogue, verbosely")
    args = argumentos.parse_args()

    casos = dialogos(args.semilla)
    if args.caso is not None:
        entrada = casos[args.caso]
        resultado = cronometra(entrada)
        prediccion = modelo([entrada])[0]
        print("input:", repr(entrada))
        print("model:", prediccion[0], prediccion[2])
        print("status:", resultado[0], "in %.3f s" % resultado[3])
        print("stdout:", repr(resultado[1]))
        print("stderr:", resultado[2].decode("latin-1"))
        problema = fallo(prediccion, resultado)
        print(problema or "ok")
        return 1 if problema else 0

    inicio = time.monotonic()
    resultados = corre_todos(casos)

    # A run cut short while the machine was busy is given the second alone; a hang is not.
    for numero, resultado in enumerate(resultados):
        if resultado[0] is None and not comun.informe_sanitizer(resultado[2]):
            resultados[numero] = cronometra(casos[numero])

    fallos = []
    finales = {}
    predicciones = modelo(casos)
    for numero, (entrada, prediccion, resultado) in enumerate(zip(casos, predicciones,
                                                                  resultados)):
        finales[prediccion[2]] = finales.get(prediccion[2], 0) + 1
        problema = fallo(prediccion, resultado)
        if problema:
            fallos.append(informa(numero, args.semilla, entrada, problema))

    print("%d dialogues in %.1f s; slowest %.3f s" % (
        len(casos), time.monotonic() - inicio, max(r[3] for r in resultados)))
    for final, cuantos in sorted(finales.items()):
        print("  %-20s %d" % (final, cuantos))

    # The random dialogues must keep reaching every way a dialogue can end.
    escasos = [final for final in ("fin en la opcion", "fin en las cifras", "fin en las barras",
                                   "cifras aceptadas", "barras aceptadas", "barras rechazadas")
               if finales.get(final, 0) < 50]
    if escasos:
        fallos.append("too few dialogues end as: %s\n" % ", ".join(escasos))

    for texto in fallos[:10]:
        print(texto)
    if fallos:
        print("%d of %d dialogues failed" % (len(fallos), len(casos)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
