"""A private X server for one test process: Xvfb on whatever display number is free, so
that tests with windows run side by side, each on a screen of its own."""

import ctypes
import os
import select
import signal
import subprocess
import tempfile
import unittest

ESPERA_ARRANQUE = 30
TAMANO = "1280x1024x24"
PR_SET_PDEATHSIG = 1


def _muere_con_el_padre():
    # The server must not outlive a test process that is killed (a CTest timeout).
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class ServidorX:
    """Xvfb started at once; nombre is its display (":N"). A context manager that stops it."""

    def __init__(self):
        lectura, escritura = os.pipe()
        self.registro = tempfile.TemporaryFile()
        # Without -noreset the server resets whenever its last client leaves, and a window
        # opened at that moment is refused.
        self.proceso = subprocess.Popen(
            ["Xvfb", "-displayfd", str(escritura), "-screen", "0", TAMANO, "-nolisten", "tcp",
             "-noreset"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.registro,
            pass_fds=(escritura,), preexec_fn=_muere_con_el_padre)
        os.close(escritura)
        try:
            numero = self._lee_numero(lectura)
        finally:
            os.close(lectura)
        if not numero:
            self.para()
            self.registro.seek(0)
            raise RuntimeError("Xvfb did not start: %s" % self.registro.read().decode("latin-1"))
        self.nombre = ":" + numero

    def _lee_numero(self, lectura):
        """The display number that the server writes once it accepts connections."""
        leido = b""
        while not leido.endswith(b"\n"):
            if not select.select([lectura], [], [], ESPERA_ARRANQUE)[0]:
                return None
            trozo = os.read(lectura, 64)
            if not trozo:
                return None
            leido += trozo
        return leido.strip().decode()

    def para(self):
        if self.proceso.poll() is None:
            self.proceso.terminate()
            try:
                self.proceso.wait(10)
            except subprocess.TimeoutExpired:
                self.proceso.kill()
                self.proceso.wait()
        self.registro.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.para()


def propio():
    """Starts a private X server for this process and points DISPLAY at it, for every run
    and connection made from then on; for a test module's setUpModule, whose cleanup
    stops it."""
    servidor = ServidorX()
    os.environ["DISPLAY"] = servidor.nombre
    unittest.addModuleCleanup(servidor.para)
    return servidor
