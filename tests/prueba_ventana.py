"""The code window, run for real: the built program on the test X server, drawing with
Mesa's OpenGL through freeglut. Its pictures are read from screenshots and compared
pixel by pixel with where the camera and the perspective put every bar and glyph; keys
are typed into it with xdotool and the close message is sent as a desktop sends it.

Only one window is open at a time: every run ends before the next one starts."""

import ctypes
import io
import math
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pexpect  # noqa: E402

import comun  # noqa: E402
import captura  # noqa: E402

TITULO = "Codigo de barras"
TAM_VENTANA = (800, 500)
POSICION_VENTANA = (100, 100)
TAM_GUARDADO = (550, 500)  # the size that O and P apply again

# The scene, in world units on the plane z = 0.
INICIO_CODIGO = -11.0
ANCHO_ELEMENTO = {0: 0.25, 1: 0.5, 2: 1.0}
ANCHO_SEPARADOR = 0.25
PIE_BARRA, CABEZA_BARRA = -2.0, 2.0
NEGRO_EN_GRUPO = (True, False, True, False, True)
GLIFOS = {
    0: (((0.06, -2.3), (0.16, -2.3)), ((0.16, -2.3), (0.16, -2.7)),
        ((0.16, -2.7), (0.06, -2.7)), ((0.06, -2.7), (0.06, -2.3))),
    1: (((0.13, -2.4), (0.3, -2.3)), ((0.3, -2.3), (0.3, -2.7))),
    2: (((0.35, -2.3), (0.55, -2.3)), ((0.55, -2.3), (0.55, -2.5)),
        ((0.55, -2.5), (0.35, -2.5)), ((0.35, -2.5), (0.35, -2.7)),
        ((0.35, -2.7), (0.58, -2.7))),
}
ALTO_GLIFO = (-2.3, -2.7)

# The camera and the perspective.
DISTANCIA_CAMARA = 18.0
CAMPO_DE_VISION = 60.0

# Mesa's software renderer leaves a few blocks unreachable when the process ends, which
# LeakSanitizer reports as leaks inside the driver; runs with a window leave leak checking
# out, but for test_fugas_al_salir, which looks at that report.
ASAN_SIN_FUGAS = comun.ENTORNO_SANITIZERS["ASAN_OPTIONS"] + ":detect_leaks=0"


def entorno_ventana(**extra):
    extra.setdefault("ASAN_OPTIONS", ASAN_SIN_FUGAS)
    return comun.entorno(con_pantalla=True, **extra)


ESPERA_VENTANA = 30
ESPERA_SALIDA = 3  # Escape and the close message end the program at once
OBSERVA_SIN_CAMBIOS = 0.6
PAUSA_TRAS_PARAR = 0.3  # seconds for the last frame of a stopped program to reach the server


def elementos_de(grupos):
    return [int(c) for c in "".join(grupos)]


CODIGO_12345 = comun.codigo_de("12345")
BARRAS_12345 = "".join(CODIGO_12345)
ENTRADA_12345 = b"1\n12345\n"

RAIZ = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
# The window with the code of 12345 as the README shows it, and what makes it again.
IMAGEN_DOCUMENTADA = "docs/ventana_12345.png"
REHACE_IMAGEN = "bash docs/haz_ventana.sh"


class Pieza:
    """A separator or an element as the program draws it, in world units."""

    def __init__(self, indice, valor, x0, x1, negra, trazos):
        self.indice, self.valor, self.x0, self.x1 = indice, valor, x0, x1
        self.negra, self.trazos = negra, trazos

    def __repr__(self):
        if self.indice is None:
            return "separator at x = %g" % self.x0
        return "element %d (value %d) at x = %g" % (self.indice, self.valor, self.x0)


def escena(elementos):
    """The separators and elements of a code, from left to right."""
    piezas = []
    pos = INICIO_CODIGO
    for k, valor in enumerate(elementos):
        if k % 5 == 0:
            piezas.append(Pieza(None, None, pos, pos + ANCHO_SEPARADOR, False, ()))
            pos += ANCHO_SEPARADOR
        trazos = tuple(((pos + dx0, y0), (pos + dx1, y1))
                       for (dx0, y0), (dx1, y1) in GLIFOS[valor])
        ancho = ANCHO_ELEMENTO[valor]
        piezas.append(Pieza(k, valor, pos, pos + ancho, NEGRO_EN_GRUPO[k % 5], trazos))
        pos += ancho
    return piezas


class Proyeccion:
    """Where a point of the plane z = 0 falls in the window, for a viewport of vista pixels
    at the lower left corner of a window of ventana pixels; columns and rows count from the
    window's top left corner, pixel k covering k to k + 1."""

    def __init__(self, ventana=TAM_VENTANA, vista=None):
        self.ancho, self.alto = ventana
        self.vista_ancho, self.vista_alto = vista or ventana
        semialto = DISTANCIA_CAMARA * math.tan(math.radians(CAMPO_DE_VISION / 2))
        self.escala = self.vista_alto / 2 / semialto  # pixels per unit, both ways

    def columna(self, x):
        return self.vista_ancho / 2 + x * self.escala

    def fila(self, y):
        return self.alto - (self.vista_alto / 2 + y * self.escala)

    def visible(self):
        """The pixels that the viewport covers: columns c0 to c1, rows f0 to f1, ends out."""
        return 0, min(self.vista_ancho, self.ancho), max(0, self.alto - self.vista_alto), self.alto

    @staticmethod
    def primera_cubierta(x):
        """The first pixel whose centre lies at or right of x."""
        return math.ceil(x - 0.5)


def diferencias(imagen, piezas, proyeccion, maximo=12):
    """Where the picture and the scene disagree by more than a pixel.

    Every pixel one or more pixels inside a black rectangle must be black, every glyph
    segment must have a black pixel within one pixel of each of its points, and a black
    pixel may lie at most one pixel from a black rectangle or a glyph segment, never
    outside the viewport."""
    ancho, alto = imagen.ancho, imagen.alto
    if (ancho, alto) != (proyeccion.ancho, proyeccion.alto):
        return ["the picture is %dx%d, not %dx%d"
                % (ancho, alto, proyeccion.ancho, proyeccion.alto)]
    c0v, c1v, f0v, f1v = proyeccion.visible()
    negro = imagen.mapa_negro()
    permitido = bytearray(ancho * alto)
    fallos = []

    def permite(c0, c1, f0, f1):
        c0, c1, f0, f1 = max(c0, c0v), min(c1, c1v), max(f0, f0v), min(f1, f1v)
        if c0 < c1:
            for f in range(f0, f1):
                permitido[f * ancho + c0:f * ancho + c1] = b"\1" * (c1 - c0)

    colores = imagen.colores() - {captura.NEGRO, captura.BLANCO}
    if colores:
        fallos.append("colours other than black and white: %s" % sorted(colores)[:5])
    for pieza in piezas:
        if pieza.negra:
            x0, x1 = proyeccion.columna(pieza.x0), proyeccion.columna(pieza.x1)
            y0, y1 = proyeccion.fila(CABEZA_BARRA), proyeccion.fila(PIE_BARRA)
            permite(math.ceil(x0 - 1.5), math.floor(x1 + 0.5) + 1,
                    math.ceil(y0 - 1.5), math.floor(y1 + 0.5) + 1)
            blancos = [(c, f) for f in range(max(math.ceil(y0 + 0.5), f0v),
                                             min(math.floor(y1 - 1.5) + 1, f1v))
                       for c in range(max(math.ceil(x0 + 0.5), c0v),
                                      min(math.floor(x1 - 1.5) + 1, c1v))
                       if not negro[f * ancho + c]]
            if blancos:
                fallos.append("%r: %d pixels inside its bar are not black, such as %s"
                              % (pieza, len(blancos), blancos[:3]))
        for (xa, ya), (xb, yb) in pieza.trazos:
            ca, fa = proyeccion.columna(xa), proyeccion.fila(ya)
            cb, fb = proyeccion.columna(xb), proyeccion.fila(yb)
            pasos = max(2, math.ceil(4 * max(abs(cb - ca), abs(fb - fa))))
            for k in range(pasos + 1):
                c = ca + (cb - ca) * k / pasos
                f = fa + (fb - fa) * k / pasos
                permite(math.ceil(c - 2), math.floor(c + 1) + 1,
                        math.ceil(f - 2), math.floor(f + 1) + 1)
                cp, fp = math.floor(c), math.floor(f)
                if not (c0v <= cp < c1v and f0v <= fp < f1v):
                    continue
                cerca = [negro[g * ancho + d]
                         for g in range(max(fp - 1, 0), min(fp + 2, alto))
                         for d in range(max(cp - 1, 0), min(cp + 2, ancho))]
                if not any(cerca):
                    fallos.append("%r: no black pixel of its glyph near (%.1f, %.1f)"
                                  % (pieza, c, f))
                    break
    sobrantes = [k for k in range(ancho * alto) if negro[k] and not permitido[k]]
    if sobrantes:
        fallos.append("%d black pixels where nothing black is drawn, such as %s"
                      % (len(sobrantes), [(k % ancho, k // ancho) for k in sobrantes[:6]]))
    return fallos[:maximo]


# A connection of the tests' own to the X server, for what xdotool cannot do.

class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XCreateWindowEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("parent", ctypes.c_ulong), ("window", ctypes.c_ulong)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent),
                ("xcreatewindow", XCreateWindowEvent), ("relleno", ctypes.c_long * 24)]


class XErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p),
                ("resourceid", ctypes.c_ulong), ("serial", ctypes.c_ulong),
                ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


CLIENT_MESSAGE = 33
CREATE_NOTIFY = 16
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
MANEJADOR_ERRORES = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p,
                                     ctypes.POINTER(XErrorEvent))


class Xlib:
    def __init__(self):
        v, u, i, p = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.POINTER
        x = ctypes.CDLL("libX11.so.6")
        firmas = {
            "XOpenDisplay": (v, [ctypes.c_char_p]),
            "XCloseDisplay": (i, [v]),
            "XInternAtom": (u, [v, ctypes.c_char_p, i]),
            "XDefaultRootWindow": (u, [v]),
            "XSendEvent": (i, [v, u, i, ctypes.c_long, p(XEvent)]),
            "XSelectInput": (i, [v, u, ctypes.c_long]),
            "XSync": (i, [v, i]),
            "XPending": (i, [v]),
            "XNextEvent": (i, [v, p(XEvent)]),
            "XGetWMProtocols": (i, [v, u, p(p(u)), p(i)]),
            "XFree": (i, [v]),
            "XCreateGC": (v, [v, u, u, v]),
            "XSetForeground": (i, [v, v, u]),
            "XFillRectangle": (i, [v, u, v, i, i, ctypes.c_uint, ctypes.c_uint]),
            "XFreeGC": (i, [v, v]),
            "XSetErrorHandler": (v, [MANEJADOR_ERRORES]),
        }
        for nombre, (resultado, argumentos) in firmas.items():
            funcion = getattr(x, nombre)
            funcion.restype, funcion.argtypes = resultado, argumentos
        self.x = x
        self.errores = []

        def anota(_, error):
            self.errores.append((error.contents.error_code, error.contents.request_code))
            return 0

        # An X error must not end the test process, as the default handler would.
        self.manejador = MANEJADOR_ERRORES(anota)
        x.XSetErrorHandler(self.manejador)
        self.pantalla = x.XOpenDisplay(None)
        if not self.pantalla:
            raise RuntimeError("cannot open the display %r" % os.environ.get("DISPLAY"))

    def cierra(self):
        self.x.XCloseDisplay(self.pantalla)

    def atomo(self, nombre):
        return self.x.XInternAtom(self.pantalla, nombre.encode(), 0)

    def protocolos(self, ventana):
        """The atoms in the window's WM_PROTOCOLS."""
        lista = ctypes.POINTER(ctypes.c_ulong)()
        cuantos = ctypes.c_int()
        if not self.x.XGetWMProtocols(self.pantalla, ventana, ctypes.byref(lista),
                                      ctypes.byref(cuantos)):
            return []
        atomos = [lista[k] for k in range(cuantos.value)]
        self.x.XFree(lista)
        return atomos

    def pide_cierre(self, ventana):
        """The message with which a desktop asks a window to close."""
        evento = XEvent()
        evento.xclient.type = CLIENT_MESSAGE
        evento.xclient.window = ventana
        evento.xclient.message_type = self.atomo("WM_PROTOCOLS")
        evento.xclient.format = 32
        evento.xclient.data[0] = self.atomo("WM_DELETE_WINDOW")
        evento.xclient.data[1] = 0  # CurrentTime
        self.x.XSendEvent(self.pantalla, ventana, 0, 0, ctypes.byref(evento))
        self.x.XSync(self.pantalla, 0)

    def pinta(self, ventana, x, y, ancho, alto, pixel):
        """Fills a rectangle of the window straight on the server, behind the program's back."""
        gc = self.x.XCreateGC(self.pantalla, ventana, 0, None)
        self.x.XSetForeground(self.pantalla, gc, pixel)
        self.x.XFillRectangle(self.pantalla, ventana, gc, x, y, ancho, alto)
        self.x.XFreeGC(self.pantalla, gc)
        self.x.XSync(self.pantalla, 0)

    def vigila_ventanas_nuevas(self):
        self.x.XSelectInput(self.pantalla, self.x.XDefaultRootWindow(self.pantalla),
                            SUBSTRUCTURE_NOTIFY_MASK)
        self.x.XSync(self.pantalla, 0)

    def ventanas_nuevas(self):
        """The top-level windows created since vigila_ventanas_nuevas."""
        self.x.XSync(self.pantalla, 0)
        nuevas = []
        evento = XEvent()
        while self.x.XPending(self.pantalla):
            self.x.XNextEvent(self.pantalla, ctypes.byref(evento))
            if evento.type == CREATE_NOTIFY:
                nuevas.append(evento.xcreatewindow.window)
        return nuevas


def xdotool(*argumentos, tiempo=10):
    proceso = subprocess.run(["xdotool", *map(str, argumentos)], capture_output=True,
                             text=True, timeout=tiempo)
    return proceso.returncode, proceso.stdout


def geometria(ventana):
    """Title, position and size of a window as xwininfo reports them."""
    salida = subprocess.run(["xwininfo", "-id", str(ventana)], capture_output=True,
                            text=True, timeout=10).stdout
    campos = {}
    for clave, patron in (("x", r"Absolute upper-left X:\s+(-?\d+)"),
                          ("y", r"Absolute upper-left Y:\s+(-?\d+)"),
                          ("ancho", r"Width:\s+(\d+)"), ("alto", r"Height:\s+(\d+)")):
        encontrado = re.search(patron, salida)
        campos[clave] = int(encontrado.group(1)) if encontrado else None
    titulo = re.search(r'Window id: \S+ "(.*)"', salida)
    campos["titulo"] = titulo.group(1) if titulo else None
    campos["visible"] = "IsViewable" in salida
    return campos


def busca_ventana(motivo_fin, tiempo=ESPERA_VENTANA):
    """The id of the program's window, once it is shown; motivo_fin() tells why the
    program has ended, or None while it runs."""
    limite = time.monotonic() + tiempo
    while time.monotonic() < limite:
        _, salida = xdotool("search", "--onlyvisible", "--name", "^%s$" % TITULO)
        ventanas = [int(v) for v in salida.split()]
        if len(ventanas) > 1:
            raise AssertionError("%d windows titled %r: %s" % (len(ventanas), TITULO, ventanas))
        if ventanas:
            return ventanas[0]
        motivo = motivo_fin()
        if motivo is not None:
            raise AssertionError("the program ended before its window appeared: " + motivo)
        time.sleep(0.05)
    raise AssertionError("no window titled %r within %s s" % (TITULO, tiempo))


def espera_que_desaparezca(ventana, tiempo=10):
    """Waits until the X server has taken away the window of a program that has ended,
    so that the next run's window is the only one."""
    limite = time.monotonic() + tiempo
    while time.monotonic() < limite:
        _, salida = xdotool("search", "--onlyvisible", "--name", "^%s$" % TITULO)
        if str(ventana) not in salida.split():
            return
        time.sleep(0.05)
    raise AssertionError("the window %s is still shown %s s after its program ended"
                         % (ventana, tiempo))


def pulsa(ventana, *teclas):
    """Types keys into the window, which has no desktop to give it the focus."""
    estado, _ = xdotool("windowfocus", "--sync", ventana, "key", "--delay", "20", *teclas)
    if estado != 0:
        raise AssertionError("xdotool could not type %s" % (teclas,))


class Ejecucion:
    """One run of the program whose console input is given on a pipe at once; its
    output goes to files, so that nothing it writes can hold it up."""

    def __init__(self, entrada, env=None, args=()):
        self.salida = tempfile.TemporaryFile()
        self.errores = tempfile.TemporaryFile()
        self.proceso = subprocess.Popen(
            [comun.BINARIO, *args], stdin=subprocess.PIPE, stdout=self.salida, stderr=self.errores,
            env=env if env is not None else entorno_ventana())
        self.proceso.stdin.write(entrada)
        self.proceso.stdin.close()
        self.ventana = None

    def motivo_fin(self):
        if self.proceso.poll() is None:
            return None
        return "status %d, error stream %r" % (self.proceso.returncode, self.textos()[1])

    def busca_ventana(self):
        self.ventana = busca_ventana(self.motivo_fin)
        return self.ventana

    def pulsa(self, *teclas):
        pulsa(self.ventana, *teclas)

    def espera_fin(self, tiempo=ESPERA_SALIDA):
        """The exit status, which must come within tiempo seconds."""
        try:
            estado = self.proceso.wait(timeout=tiempo)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program still runs %s s later" % tiempo) from None
        if self.ventana is not None:
            espera_que_desaparezca(self.ventana)
        return estado

    def textos(self):
        self.salida.seek(0)
        self.errores.seek(0)
        return self.salida.read(), self.errores.read()

    def mata(self):
        """Kills the run if it still goes on, and waits until its window has gone."""
        if self.proceso.poll() is None:
            self.proceso.kill()
            self.proceso.wait()
        if self.ventana is not None:
            espera_que_desaparezca(self.ventana)

    def termina(self):
        """Kills the run if it still goes on, and returns its output streams."""
        self.mata()
        textos = self.textos()
        self.salida.close()
        self.errores.close()
        return textos


def es_dibujo_de(tam):
    """The condition of a screenshot of the given size showing something drawn: black
    bars on the white background (a window not yet drawn is all black)."""
    def condicion(imagen):
        negro = imagen.mapa_negro()
        return (imagen.ancho, imagen.alto) == tam and 1 in negro and 0 in negro
    return condicion


def abre_12345():
    """A run of option 1 with the digits 12345, and the settled picture of its window at
    the opening size; the run goes on."""
    ejecucion = Ejecucion(ENTRADA_12345)
    try:
        ejecucion.busca_ventana()
        imagen = captura.captura_estable(ejecucion.ventana, condicion=es_dibujo_de(TAM_VENTANA),
                                         tiempo=15)
    except BaseException:
        ejecucion.termina()
        raise
    return ejecucion, imagen


class PruebaConPantalla(unittest.TestCase):
    """Runs of the program that open their window on the X server of DISPLAY."""

    def setUp(self):
        if not os.environ.get("DISPLAY"):
            self.fail("DISPLAY is not set: these tests need an X server")

    def arranca(self, entrada=ENTRADA_12345, env=None, args=()):
        """Starts a run and waits for its window; the run is ended after the test and its
        error stream must hold no sanitizer report."""
        ejecucion = Ejecucion(entrada, env, args)
        self.addCleanup(self.cierra, ejecucion)
        ejecucion.busca_ventana()
        return ejecucion

    def cierra(self, ejecucion):
        _, errores = ejecucion.termina()
        self.assertIsNone(comun.informe_sanitizer(errores))

    def captura(self, ventana, tam=TAM_VENTANA, distinta_de=None, igual_a=None):
        """A settled picture of the window, of the given size; with distinta_de, the first
        settled one that differs from that picture; with igual_a, one the same as that."""
        def condicion(imagen):
            return (es_dibujo_de(tam)(imagen)
                    and (distinta_de is None or imagen.pixeles != distinta_de.pixeles)
                    and (igual_a is None or imagen.pixeles == igual_a.pixeles))
        try:
            return captura.captura_estable(ventana, condicion=condicion, tiempo=15)
        except captura.SinAsentar as sin_asentar:
            if sin_asentar.ultima is None:
                raise
            self.falla_con(sin_asentar.ultima, "no settled %dx%d picture%s%s" % (
                tam[0], tam[1], " other than the one before" if distinta_de else "",
                " the same as the one expected" if igual_a else ""))

    def sin_cambios(self, ventana, referencia, mensaje):
        """Screenshots for a while, each the same as the reference."""
        limite = time.monotonic() + OBSERVA_SIN_CAMBIOS
        while time.monotonic() < limite:
            imagen = captura.captura(ventana)
            if imagen.pixeles != referencia.pixeles:
                self.falla_con(imagen, mensaje)
            time.sleep(0.05)

    def falla_con(self, imagen, mensaje):
        """Fails, keeping the picture as a PNG file to look at."""
        descriptor, ruta = tempfile.mkstemp(prefix="ventana-", suffix=".png")
        os.close(descriptor)
        imagen.guarda_png(ruta)
        self.fail("%s (picture in %s)" % (mensaje, ruta))

    def compara(self, imagen, elementos, proyeccion):
        fallos = diferencias(imagen, escena(elementos), proyeccion)
        if fallos:
            self.falla_con(imagen, "the picture differs from the code:\n  "
                           + "\n  ".join(fallos))

    def cambia_tamano(self, ejecucion, tam):
        estado, _ = xdotool("windowsize", "--sync", ejecucion.ventana, *tam)
        self.assertEqual(estado, 0, "xdotool could not resize the window")

    def escape(self, ejecucion):
        """Escape ends the program at once with status 0."""
        ejecucion.pulsa("Escape")
        self.assertEqual(ejecucion.espera_fin(), comun.SALIDA_ESCAPE)


class PruebaVentanaDe12345(PruebaConPantalla):
    """The window after option 1 with the digits 12345, at its opening size: one run
    for the whole class, ended with Escape."""

    @classmethod
    def setUpClass(cls):
        cls.ejecucion = None
        if not os.environ.get("DISPLAY"):
            return
        cls.ejecucion, cls.imagen = abre_12345()
        cls.proyeccion = Proyeccion()
        cls.piezas = escena(elementos_de(CODIGO_12345))

    @classmethod
    def tearDownClass(cls):
        if cls.ejecucion is None:
            return
        vivo = cls.ejecucion.proceso.poll() is None
        if vivo:
            cls.ejecucion.pulsa("Escape")
            try:
                estado = cls.ejecucion.espera_fin()
            finally:
                salida, errores = cls.ejecucion.termina()
        else:
            salida, errores = cls.ejecucion.termina()
        informe = comun.informe_sanitizer(errores)
        if informe:
            raise AssertionError(informe)
        if not vivo:
            raise AssertionError("the program ended before Escape")
        if estado != comun.SALIDA_ESCAPE:
            raise AssertionError("Escape ended the program with status %d" % estado)
        esperado = (comun.MENU + comun.PIDE_OPCION + comun.PIDE_CIFRAS
                    + comun.salida_codificador("12345"))
        if (salida, errores) != (esperado, b""):
            raise AssertionError("output %r and error stream %r" % (salida, errores))

    def test_ventana_con_su_titulo_tamano_y_posicion(self):
        medida = geometria(self.ejecucion.ventana)
        self.assertEqual(medida, {"titulo": TITULO, "x": POSICION_VENTANA[0],
                                  "y": POSICION_VENTANA[1], "ancho": TAM_VENTANA[0],
                                  "alto": TAM_VENTANA[1], "visible": True})
        self.assertEqual(self.imagen.nombre, TITULO)
        self.assertEqual((self.imagen.ancho, self.imagen.alto), TAM_VENTANA)

    def test_imagen_entera(self):
        self.compara(self.imagen, elementos_de(CODIGO_12345), self.proyeccion)

    def test_la_imagen_del_readme_es_la_de_ahora(self):
        documentada = captura.lee_png(os.path.join(RAIZ, IMAGEN_DOCUMENTADA))
        rehazla = "; %s makes it again" % REHACE_IMAGEN
        tam = (documentada.ancho, documentada.alto)
        if tam != TAM_VENTANA:
            self.falla_con(self.imagen, "%s is %dx%d, not %dx%d%s"
                           % (IMAGEN_DOCUMENTADA, *tam, *TAM_VENTANA, rehazla))
        pixel = captura.BYTES_PIXEL
        distintos = sum(documentada.pixeles[k:k + pixel] != self.imagen.pixeles[k:k + pixel]
                        for k in range(0, len(documentada.pixeles), pixel))
        if distintos:
            self.falla_con(self.imagen, "%s differs in %d of %d pixels from the window drawn now%s"
                           % (IMAGEN_DOCUMENTADA, distintos, tam[0] * tam[1], rehazla))

    def test_el_codigo_va_de_la_columna_135_a_la_532(self):
        # At about 24.06 pixels a unit, the first bar starts a separator's width
        # (about 6 pixels) right of column 135, and the last one ends at column 532.
        negros = [x for x, _ in self.imagen.negros()]
        self.assertLessEqual(abs(min(negros) - (135.4 + 0.25 * 24.06)), 1)
        self.assertLessEqual(abs(max(negros) + 1 - 532.3), 1)

    def test_barras_negras_donde_caen_sus_elementos(self):
        # Across the middle of the bars: a run of black pixels for every black element,
        # each where its element lies, and white gaps for white elements and separators.
        proyeccion = self.proyeccion
        fila = math.floor(proyeccion.fila(0))
        esperados = [(proyeccion.primera_cubierta(proyeccion.columna(p.x0)),
                      proyeccion.primera_cubierta(proyeccion.columna(p.x1)) - 1)
                     for p in self.piezas if p.negra]
        vistos = self.imagen.tramos_negros_fila(fila)
        self.assertEqual(len(vistos), len(esperados), vistos)
        for (desde, hasta), (esperado_desde, esperado_hasta) in zip(vistos, esperados):
            self.assertLessEqual(abs(desde - esperado_desde), 1, (vistos, esperados))
            self.assertLessEqual(abs(hasta - esperado_hasta), 1, (vistos, esperados))
        # Each bar from y = 2 down to y = -2, its glyph apart below it.
        arriba = proyeccion.primera_cubierta(proyeccion.fila(CABEZA_BARRA))
        abajo = proyeccion.primera_cubierta(proyeccion.fila(PIE_BARRA)) - 1
        for desde, hasta in vistos:
            columna = self.imagen.tramos_negros_columna((desde + hasta) // 2)
            self.assertLessEqual(abs(columna[0][0] - arriba), 1, columna)
            self.assertLessEqual(abs(columna[0][1] - abajo), 1, columna)

    def test_glifo_bajo_cada_elemento_y_ninguno_bajo_un_separador(self):
        proyeccion = self.proyeccion
        fila_alta = math.floor(proyeccion.fila(ALTO_GLIFO[0])) - 1
        fila_baja = math.ceil(proyeccion.fila(ALTO_GLIFO[1])) + 1
        sin_glifo, con_glifo = [], []
        for pieza in self.piezas:
            desde = proyeccion.primera_cubierta(proyeccion.columna(pieza.x0))
            hasta = proyeccion.primera_cubierta(proyeccion.columna(pieza.x1))
            negros = self.imagen.negros(desde, fila_alta, hasta, fila_baja + 1)
            if pieza.indice is not None and not negros:
                sin_glifo.append(pieza)
            if pieza.indice is None and negros:
                con_glifo.append(pieza)
        self.assertEqual(sin_glifo, [], "elements without a glyph under them")
        self.assertEqual(con_glifo, [], "separators with something under them")
        # Nothing above the bars, nothing below the glyphs.
        self.assertTrue(self.imagen.todo_blanco(0, fila_baja + 1))
        self.assertTrue(self.imagen.todo_blanco(
            0, 0, None, math.floor(proyeccion.fila(CABEZA_BARRA)) - 1))

    def test_redibuja_sin_pausa(self):
        # Paint over a white corner of the window on the server itself, with the program
        # stopped so that the paint is seen; once it goes on, its next frames paint the
        # corner white again although no event asked it to.
        pantalla = Xlib()
        self.addCleanup(pantalla.cierra)
        proceso = self.ejecucion.proceso
        proceso.send_signal(signal.SIGSTOP)
        try:
            # A frame the program sent just before it stopped may still be on its way
            # to the server; let it land before painting.
            time.sleep(PAUSA_TRAS_PARAR)
            pantalla.pinta(self.ejecucion.ventana, 10, 10, 60, 40, 0xff0000)
            pintada = captura.captura(self.ejecucion.ventana)
            self.assertEqual(pintada.pixel(30, 30), (255, 0, 0))
        finally:
            proceso.send_signal(signal.SIGCONT)
        self.captura(self.ejecucion.ventana, igual_a=self.imagen)
        self.assertEqual(pantalla.errores, [])


class PruebaImagenes(PruebaConPantalla):
    """The picture of codes of either option at the opening size."""

    def test_imagen_de_cada_codigo(self):
        casos = [
            # (console input, groups drawn)
            (b"1\n0\n", comun.codigo_de("0")),
            (b"1\n1234567890\n", comun.codigo_de("1234567890")),
            # From 11 digits on the end of the code lies past the right edge.
            (b"1\n12345678901\n", comun.codigo_de("12345678901")),
            (b"1\n12345678901234567\n", comun.codigo_de("12345678901234567")),
            (b"2\n2000020000\n", ["20000", "20000"]),
            (b"2\n200000000020000\n", ["20000", "00000", "20000"]),
        ]
        proyeccion = Proyeccion()
        for entrada, grupos in casos:
            with self.subTest(entrada=entrada):
                ejecucion = self.arranca(entrada)
                try:
                    imagen = self.captura(ejecucion.ventana)
                    self.compara(imagen, elementos_de(grupos), proyeccion)
                    fin_del_codigo = proyeccion.columna(escena(elementos_de(grupos))[-1].x1)
                    self.assertEqual(fin_del_codigo > TAM_VENTANA[0], len(grupos) >= 14)
                    if fin_del_codigo > TAM_VENTANA[0]:
                        # Cut off, not scaled down: bars reach the right edge.
                        fila = math.floor(proyeccion.fila(0))
                        self.assertTrue(imagen.negros(TAM_VENTANA[0] - 30, fila, None, fila + 1))
                    self.escape(ejecucion)
                finally:
                    # A failed case must not leave its window over the next one's.
                    ejecucion.mata()

    def test_opcion_2_dibuja_lo_mismo_que_la_opcion_1(self):
        ejecucion = self.arranca(b"2\n%s\n" % BARRAS_12345.encode())
        por_barras = self.captura(ejecucion.ventana)
        self.escape(ejecucion)
        salida, _ = ejecucion.textos()
        self.assertTrue(salida.endswith(comun.CABECERA_CIFRAS + b"1 2 3 4 5 3 "), salida)
        ejecucion = self.arranca()
        por_cifras = self.captura(ejecucion.ventana)
        self.escape(ejecucion)
        self.assertEqual(por_barras.pixeles, por_cifras.pixeles)
        self.compara(por_barras, elementos_de(CODIGO_12345), Proyeccion())


class PruebaOpcionesDelToolkit(PruebaConPantalla):
    """The command line goes to the toolkit once the conversion is done."""

    def test_opciones_del_toolkit(self):
        sin_pantalla = entorno_ventana()
        pantalla = sin_pantalla.pop("DISPLAY")
        casos = [
            # The window's own position and size are set after the toolkit's options.
            (entorno_ventana(), ["-geometry", "300x200+0+0"]),
            # The display named on the command line, with none in the environment.
            (sin_pantalla, ["-display", pantalla]),
        ]
        for env, args in casos:
            with self.subTest(args=args):
                ejecucion = self.arranca(env=env, args=args)
                try:
                    imagen = self.captura(ejecucion.ventana)
                    medida = geometria(ejecucion.ventana)
                    self.assertEqual((medida["x"], medida["y"], medida["ancho"], medida["alto"]),
                                     POSICION_VENTANA + TAM_VENTANA)
                    self.compara(imagen, elementos_de(CODIGO_12345), Proyeccion())
                    self.escape(ejecucion)
                finally:
                    # A failed case must not leave its window over the next one's.
                    ejecucion.mata()


class PruebaTeclas(PruebaConPantalla):

    def test_o_y_p_llevan_el_codigo_a_la_izquierda(self):
        # The stored 550 x 500 is applied again: the same scale, the code about 10 pixels
        # from the left edge, and the 250 pixels on the right left white. A change of size
        # gives the whole window back, and so the first picture at 800 x 500.
        vista = Proyeccion(vista=TAM_GUARDADO)
        self.assertAlmostEqual(vista.columna(INICIO_CODIGO), 10, delta=1)
        ejecucion = self.arranca()
        inicial = self.captura(ejecucion.ventana)
        movidas = {}
        for tecla in ("O", "o", "P", "p"):
            with self.subTest(tecla=tecla):
                ejecucion.pulsa(tecla)
                movida = self.captura(ejecucion.ventana, distinta_de=inicial)
                self.compara(movida, elementos_de(CODIGO_12345), vista)
                primera = min(x for x, _ in movida.negros())
                self.assertLessEqual(abs(primera - (10.4 + 0.25 * 24.06)), 1)
                self.assertTrue(movida.todo_blanco(TAM_GUARDADO[0], 0))
                ejecucion.pulsa(tecla, "O", "o", "P", "p")
                self.sin_cambios(ejecucion.ventana, movida,
                                 "pressing %s again changed the picture" % tecla)
                movidas[tecla] = movida.pixeles
                self.cambia_tamano(ejecucion, (640, 480))
                otra = self.captura(ejecucion.ventana, tam=(640, 480))
                self.compara(otra, elementos_de(CODIGO_12345), Proyeccion(ventana=(640, 480)))
                self.cambia_tamano(ejecucion, TAM_VENTANA)
                self.captura(ejecucion.ventana, igual_a=inicial)
        self.assertEqual(len(set(movidas.values())), 1, "O and P give different pictures")
        self.escape(ejecucion)

    def test_cambio_de_tamano(self):
        ejecucion = self.arranca()
        antes = self.captura(ejecucion.ventana)
        # The viewport fills the window again at every new size, with the window's aspect
        # ratio, and reaches past the 550 pixels that O and P use; these still apply the
        # stored 550 x 500 at the lower left corner, whatever the window's size.
        pasos = [("O", TAM_VENTANA, TAM_GUARDADO), ((1000, 400), (1000, 400), None),
                 ("P", (1000, 400), TAM_GUARDADO), ((640, 480), (640, 480), None)]
        for paso, tam, vista in pasos:
            with self.subTest(paso=paso):
                if isinstance(paso, str):
                    ejecucion.pulsa(paso)
                else:
                    self.cambia_tamano(ejecucion, paso)
                ahora = self.captura(ejecucion.ventana, tam=tam, distinta_de=antes)
                self.compara(ahora, elementos_de(CODIGO_12345), Proyeccion(tam, vista))
                antes = ahora
        self.escape(ejecucion)

    def test_otras_teclas_no_cambian_nada(self):
        otras = ["a", "q", "x", "Q", "0", "1", "5", "space", "Return", "KP_Enter", "Tab",
                 "BackSpace", "Delete", "minus", "plus", "period", "ctrl+o", "ctrl+p",
                 "Left", "Up", "F1", "F10", "Home", "Next", "Shift_L", "Control_L"]
        ejecucion = self.arranca()
        inicial = self.captura(ejecucion.ventana)
        ejecucion.pulsa(*otras)
        self.sin_cambios(ejecucion.ventana, inicial, "another key changed the picture")
        self.assertIsNone(ejecucion.proceso.poll(), "another key ended the program")
        # The keys went through: O, typed after them, still acts.
        ejecucion.pulsa("O")
        self.captura(ejecucion.ventana, distinta_de=inicial)
        self.escape(ejecucion)


class PruebaFin(PruebaConPantalla):
    """The ends of a run with a window besides Escape, which every other test uses."""

    def test_cerrar_la_ventana_termina_con_estado_0(self):
        ejecucion = self.arranca()
        self.captura(ejecucion.ventana)
        pantalla = Xlib()
        self.addCleanup(pantalla.cierra)
        # A desktop sends the message only to windows that list it among their protocols.
        self.assertIn(pantalla.atomo("WM_DELETE_WINDOW"),
                      pantalla.protocolos(ejecucion.ventana))
        pantalla.pide_cierre(ejecucion.ventana)
        self.assertEqual(ejecucion.espera_fin(), 0)
        self.assertEqual(pantalla.errores, [])

    def test_fugas_al_salir(self):
        # With leak checking on, what is reported as leaked when the process ends was not
        # allocated by this program's own code: the frames of its allocations lie in
        # libraries (Mesa's driver, unloaded by then, shows as an unknown module).
        propio = (os.path.realpath(comun.BINARIO), os.path.join(RAIZ, "src") + os.sep,
                  os.path.join(RAIZ, "include") + os.sep)
        ejecucion = self.arranca(env=comun.entorno(con_pantalla=True))
        self.captura(ejecucion.ventana)
        ejecucion.pulsa("Escape")
        estado = ejecucion.espera_fin(30)
        texto = ejecucion.textos()[1].decode("latin-1")
        for marca in ("ERROR: AddressSanitizer", "runtime error:"):
            self.assertNotIn(marca, texto)
        if estado == comun.SALIDA_SANITIZER:
            self.assertIn("ERROR: LeakSanitizer", texto)
            marcos = [linea for linea in texto.splitlines() if re.match(r"\s*#\d+ ", linea)]
            self.assertTrue(marcos, texto)
            self.assertEqual([m for m in marcos if any(p in m for p in propio)], [], texto)
        else:
            self.assertEqual((estado, texto), (comun.SALIDA_ESCAPE, ""))

    def cierra(self, ejecucion):
        # The leak report is looked at by the test itself.
        ejecucion.termina()


class PruebaSinVentana(PruebaConPantalla):

    def test_sin_codigo_no_se_abre_ventana(self):
        casos = [
            (b"2\n2000020001\n\n", comun.RECHAZO),
            (b"2\n200001120020000\n\n", comun.RECHAZO),
            (b"", comun.FIN_DE_ENTRADA),
            (b"1\n", comun.FIN_DE_ENTRADA),
            (b"2\n", comun.FIN_DE_ENTRADA),
        ]
        pantalla = Xlib()
        self.addCleanup(pantalla.cierra)
        for entrada, final in casos:
            with self.subTest(entrada=entrada):
                pantalla.vigila_ventanas_nuevas()
                ejecucion = Ejecucion(entrada, env=comun.entorno(con_pantalla=True))
                self.addCleanup(self.cierra, ejecucion)
                self.assertEqual(ejecucion.espera_fin(10), comun.SALIDA_RECHAZO)
                salida, errores = ejecucion.textos()
                self.assertTrue(salida.endswith(final), salida)
                self.assertEqual(errores, b"")
                self.assertEqual(pantalla.ventanas_nuevas(), [])


class PruebaSinPantalla(unittest.TestCase):
    """With no X server to reach, the toolkit reports it in its own words after the
    conversion, and the program ends with status 1."""

    def test_sin_pantalla(self):
        casos = [
            ({}, b"1\n12345\n", comun.salida_codificador("12345"), "''"),
            ({}, b"2\n%s\n" % BARRAS_12345.encode(),
             comun.CABECERA_CIFRAS + b"1 2 3 4 5 3 ", "''"),
            ({"DISPLAY": ":4095"}, b"1\n7\n", comun.salida_codificador("7"), "':4095'"),
        ]
        for extra, entrada, final, nombre in casos:
            with self.subTest(entrada=entrada, env=extra):
                ejecucion = Ejecucion(entrada, env=comun.entorno(**extra))
                estado = ejecucion.espera_fin(20)
                salida, errores = ejecucion.termina()
                self.assertEqual(estado, comun.SALIDA_SIN_PANTALLA, errores)
                self.assertTrue(salida.endswith(final), salida)
                self.assertRegex(errores.decode("latin-1"),
                                 r"\Afreeglut \(.*\): failed to open display %s\n\Z"
                                 % re.escape(nombre))


class PruebaDialogo(PruebaConPantalla):
    """The whole dialogue typed in a terminal, then the window, then Escape."""

    def test_dialogo_entero(self):
        casos = [
            ("1", comun.PIDE_CIFRAS, "12345", comun.salida_codificador("12345")),
            ("2", comun.PIDE_BARRAS, BARRAS_12345,
             comun.CABECERA_CIFRAS + b"1 2 3 4 5 3 "),
        ]
        for opcion, pregunta, respuesta, resultado in casos:
            with self.subTest(opcion=opcion):
                visto = io.BytesIO()
                terminal = pexpect.spawn(comun.BINARIO, env=entorno_ventana(), timeout=20)
                terminal.logfile_read = visto
                self.addCleanup(terminal.close, force=True)
                terminal.expect_exact(comun.tty(comun.MENU + comun.PIDE_OPCION))
                self.assertTrue(comun.espera_lectura(terminal.pid))
                terminal.sendline(opcion)
                terminal.expect_exact(comun.tty(pregunta))
                self.assertTrue(comun.espera_lectura(terminal.pid))
                terminal.sendline(respuesta)
                terminal.expect_exact(comun.tty(resultado))
                ventana = busca_ventana(
                    lambda: None if terminal.isalive() else "seen %r" % visto.getvalue())
                imagen = self.captura(ventana)
                self.compara(imagen, elementos_de(CODIGO_12345), Proyeccion())
                pulsa(ventana, "Escape")
                terminal.expect(pexpect.EOF, timeout=ESPERA_SALIDA)
                terminal.close()
                espera_que_desaparezca(ventana)
                self.assertEqual(terminal.exitstatus, 0)
                self.assertIsNone(comun.informe_sanitizer(visto.getvalue()))


if __name__ == "__main__":
    unittest.main(verbosity=2)
