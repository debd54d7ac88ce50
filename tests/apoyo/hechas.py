"""Pictures that a test makes from others with an outside tool, kept for the rest of a run
of the test command: it points CODIGO_BARRAS_HECHAS at a directory of its own, and the
second build's tests copy from there what the first build's made from files of the same
bytes with the same command, instead of making it again. Without it, each is made."""

import hashlib
import os
import shutil
import subprocess

DIRECTORIO = os.environ.get("CODIGO_BARRAS_HECHAS")


def _clave(orden, salida):
    """The command with each file it reads given by its bytes, and what it writes by its
    extension, which tells the tool the format; a file it writes over counts by both."""
    suma = hashlib.sha256()
    for argumento in orden:
        parte = b"salida" + os.path.splitext(salida)[1].encode() if argumento == salida else b""
        if os.path.isabs(argumento) and os.path.isfile(argumento):
            with open(argumento, "rb") as fichero:
                parte += b"fichero" + hashlib.sha256(fichero.read()).digest()
        elif not parte:
            parte = b"argumento" + argumento.encode()
        suma.update(b"%d:" % len(parte) + parte)
    return suma.hexdigest()


def ejecuta(orden, salida, **opciones):
    """subprocess.run(orden, **opciones) for a command that writes the file salida, or, when
    the same command has made it from the same files before in this run, a copy of that
    and a CompletedProcess of status 0 with nothing on its output streams."""
    if DIRECTORIO is None:
        return subprocess.run(orden, **opciones)
    guardada = os.path.join(DIRECTORIO, _clave(orden, salida))
    if os.path.exists(guardada):
        shutil.copyfile(guardada, salida)
        return subprocess.CompletedProcess(orden, 0, b"", b"")
    proceso = subprocess.run(orden, **opciones)
    if proceso.returncode == 0:
        # Whole or not at all, for a test of the other build that looks at the same time.
        a_medias = "%s.%d" % (guardada, os.getpid())
        shutil.copyfile(salida, a_medias)
        os.replace(a_medias, guardada)
    return proceso
