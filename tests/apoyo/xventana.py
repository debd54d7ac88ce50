"""The X server and the program's window, for the tests, the benchmark and the picture
script: a connection of our own through Xlib (the search for the window, its screenshots,
and the frames it draws, as the DAMAGE extension reports them), xdotool and xwininfo, and
runs of the program that open it, as context managers that always end them."""

import ctypes
import os
import re
import select
import subprocess
import tempfile
import time

from . import captura
from . import comun
from .geometria import TAM_VENTANA, TITULO

ESPERA_VENTANA = 30
# Escape and the close message end the program at once; the wait only bounds a hang, and
# a loaded machine can hold a program up for seconds.
ESPERA_SALIDA = 10
ESPERA_DESAPARICION = 10
PAUSA_BUSQUEDA = 0.01

# Mesa's software renderer leaves a few blocks unreachable when the process ends, which
# LeakSanitizer reports as leaks inside the driver; runs with a window leave leak checking
# out, but for the test that looks at that report.
ASAN_SIN_FUGAS = comun.ENTORNO_SANITIZERS["ASAN_OPTIONS"] + ":detect_leaks=0"

ENTRADA_12345 = b"1\n12345\n"


def entorno_ventana(**extra):
    extra.setdefault("ASAN_OPTIONS", ASAN_SIN_FUGAS)
    return comun.entorno(con_pantalla=True, **extra)


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XCreateWindowEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("parent", ctypes.c_ulong), ("window", ctypes.c_ulong)]


class XRectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort)]


class XDamageNotifyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("area", XRectangle), ("geometry", XRectangle)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent),
                ("xcreatewindow", XCreateWindowEvent), ("xdamage", XDamageNotifyEvent),
                ("relleno", ctypes.c_long * 24)]


class XErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p),
                ("resourceid", ctypes.c_ulong), ("serial", ctypes.c_ulong),
                ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


class XImage(ctypes.Structure):
    """The leading fields of Xlib's XImage, as far as the pixel layout."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("depth", ctypes.c_int), ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong),
                ("class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
                ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("screen", ctypes.c_void_p)]


CLIENT_MESSAGE = 33
CREATE_NOTIFY = 16
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
TODOS_LOS_PLANOS = 0xFFFFFFFFFFFFFFFF
FORMATO_ZPIXMAP = 2
BITS_POR_PIXEL = 32
BYTES_POR_PIXEL = BITS_POR_PIXEL // 8
MASCARA_RGB = 0xFFFFFF
MASCARAS_RGB = (0xFF0000, 0x00FF00, 0x0000FF)
ES_VISIBLE = 2  # IsViewable
DANO_CADA_DIBUJO = 0  # XDamageReportRawRectangles: an event for each drawing request
MANEJADOR_ERRORES = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p,
                                     ctypes.POINTER(XErrorEvent))


class Xlib:
    """A connection of our own to the X server, for what xdotool cannot do; a context
    manager that closes it."""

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
            "XGetImage": (p(XImage), [v, u, i, i, ctypes.c_uint, ctypes.c_uint, u, i]),
            "XDestroyImage": (i, [p(XImage)]),
            "XGetWindowAttributes": (i, [v, u, p(XWindowAttributes)]),
            "XQueryTree": (i, [v, u, p(u), p(u), p(p(u)), p(ctypes.c_uint)]),
            "XFetchName": (i, [v, u, p(ctypes.c_char_p)]),
            "XConnectionNumber": (i, [v]),
            "XNextRequest": (u, [v]),
        }
        for nombre, (resultado, argumentos) in firmas.items():
            funcion = getattr(x, nombre)
            funcion.restype, funcion.argtypes = resultado, argumentos
        self.x = x
        self.dano = None  # the DAMAGE library and its event's number, once used
        self.danos = {}  # window: its damage object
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

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.cierra()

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

    def atributos(self, ventana):
        atributos = XWindowAttributes()
        if not self.x.XGetWindowAttributes(self.pantalla, ventana, ctypes.byref(atributos)):
            return None
        return atributos

    def nombre(self, ventana):
        """The window's WM_NAME, or None."""
        texto = ctypes.c_char_p()
        if not self.x.XFetchName(self.pantalla, ventana, ctypes.byref(texto)) or not texto:
            return None
        nombre = texto.value.decode("latin-1")
        self.x.XFree(texto)
        return nombre

    def hijas(self, ventana):
        raiz, padre = ctypes.c_ulong(), ctypes.c_ulong()
        lista = ctypes.POINTER(ctypes.c_ulong)()
        cuantas = ctypes.c_uint()
        if not self.x.XQueryTree(self.pantalla, ventana, ctypes.byref(raiz), ctypes.byref(padre),
                                 ctypes.byref(lista), ctypes.byref(cuantas)):
            return []
        hijas = [lista[k] for k in range(cuantas.value)]
        if lista:
            self.x.XFree(lista)
        return hijas

    def visibles_con_nombre(self, nombre):
        """The ids of the windows shown (mapped, with every ancestor mapped) whose name is
        nombre, at any depth under the root."""
        encontradas = []
        pendientes = self.hijas(self.x.XDefaultRootWindow(self.pantalla))
        while pendientes:
            ventana = pendientes.pop()
            atributos = self.atributos(ventana)
            if atributos is None or atributos.map_state != ES_VISIBLE:
                continue
            if self.nombre(ventana) == nombre:
                encontradas.append(ventana)
            pendientes += self.hijas(ventana)
        return sorted(encontradas)

    def imagen(self, ventana):
        """A screenshot of the window as it is on the server, named after it."""
        atributos = self.atributos(ventana)
        if atributos is None:
            raise RuntimeError("window %s not found" % ventana)
        ancho, alto = atributos.width, atributos.height
        imagen = self.x.XGetImage(self.pantalla, ventana, 0, 0, ancho, alto, TODOS_LOS_PLANOS,
                                  FORMATO_ZPIXMAP)
        if not imagen:
            raise RuntimeError("XGetImage of window %s failed: %s" % (ventana, self.errores))
        try:
            datos = imagen.contents
            if (datos.bits_per_pixel != BITS_POR_PIXEL
                    or (datos.red_mask, datos.green_mask, datos.blue_mask) != MASCARAS_RGB):
                raise RuntimeError("a screen of %d bits a pixel, masks %x %x %x" % (
                    datos.bits_per_pixel, datos.red_mask, datos.green_mask, datos.blue_mask))
            fila = ancho * BYTES_POR_PIXEL
            crudo = ctypes.string_at(datos.data, datos.bytes_per_line * alto)
            if datos.bytes_per_line != fila:
                crudo = b"".join(crudo[y * datos.bytes_per_line:y * datos.bytes_per_line + fila]
                                 for y in range(alto))
            # Each pixel as 32 bits, blue in the low byte: B G R X in memory when the
            # image is little-endian, X R G B when it is big-endian.
            rojo, verde, azul = (2, 1, 0) if datos.byte_order == 0 else (1, 2, 3)
        finally:
            self.x.XDestroyImage(imagen)
        pixeles = bytearray(ancho * alto * captura.BYTES_PIXEL)
        pixeles[0::3] = crudo[rojo::BYTES_POR_PIXEL]
        pixeles[1::3] = crudo[verde::BYTES_POR_PIXEL]
        pixeles[2::3] = crudo[azul::BYTES_POR_PIXEL]
        return captura.Imagen(ancho, alto, bytes(pixeles), self.nombre(ventana) or "")

    def vigila_dibujo(self, ventana):
        """From now on, notes what is drawn in the window."""
        if self.dano is None:
            d = ctypes.CDLL("libXdamage.so.1")
            d.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                ctypes.POINTER(ctypes.c_int)]
            d.XDamageCreate.restype = ctypes.c_ulong
            d.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
            base, base_errores = ctypes.c_int(), ctypes.c_int()
            if not d.XDamageQueryExtension(self.pantalla, ctypes.byref(base),
                                           ctypes.byref(base_errores)):
                raise RuntimeError("the X server has no DAMAGE extension")
            self.dano = (d, base.value)  # XDamageNotify is the extension's first event
        d, _ = self.dano
        if ventana not in self.danos:
            self.danos[ventana] = d.XDamageCreate(self.pantalla, ventana, DANO_CADA_DIBUJO)
        self.x.XSync(self.pantalla, 0)

    def espera_dibujo(self, ventana, tiempo):
        """Waits until a whole frame is drawn in the window (vigila_dibujo first) after
        this call has been made; False if none is within tiempo seconds.

        A frame covers the whole window at its size; what the server paints on its own,
        or a frame of the size before a change, covers less or has another size."""
        _, evento_dano = self.dano
        # An event carries the number of the last request of ours that the server had
        # handled when it was made: those drawn after this round trip carry its number.
        desde = self.x.XNextRequest(self.pantalla)
        self.x.XSync(self.pantalla, 0)
        limite = time.monotonic() + tiempo
        conexion = self.x.XConnectionNumber(self.pantalla)
        evento = XEvent()
        while True:
            while self.x.XPending(self.pantalla):
                self.x.XNextEvent(self.pantalla, ctypes.byref(evento))
                dano = evento.xdamage
                if (evento.type == evento_dano and dano.drawable == ventana
                        and dano.serial >= desde and (dano.area.x, dano.area.y) == (0, 0)
                        and (dano.area.width, dano.area.height)
                        == (dano.geometry.width, dano.geometry.height)):
                    return True
            queda = limite - time.monotonic()
            if queda <= 0:
                return False
            select.select([conexion], [], [], queda)

    def fila(self, x, y, ancho):
        """The RGB values of `ancho` pixels of screen row y from column x on, as the server
        shows them."""
        raiz = self.x.XDefaultRootWindow(self.pantalla)
        imagen = self.x.XGetImage(self.pantalla, raiz, x, y, ancho, 1, TODOS_LOS_PLANOS,
                                  FORMATO_ZPIXMAP)
        if not imagen:
            raise RuntimeError("XGetImage failed")
        try:
            if imagen.contents.bits_per_pixel != BITS_POR_PIXEL:
                raise RuntimeError("%d bits a pixel" % imagen.contents.bits_per_pixel)
            datos = ctypes.string_at(imagen.contents.data, ancho * BYTES_POR_PIXEL)
            orden = "big" if imagen.contents.byte_order else "little"
        finally:
            self.x.XDestroyImage(imagen)
        return [int.from_bytes(datos[k:k + BYTES_POR_PIXEL], orden) & MASCARA_RGB
                for k in range(0, len(datos), BYTES_POR_PIXEL)]


def xdotool(*argumentos, tiempo=10):
    proceso = subprocess.run(["xdotool", *map(str, argumentos)], capture_output=True,
                             text=True, timeout=tiempo)
    return proceso.returncode, proceso.stdout


def medida_ventana(ventana):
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


def ventanas_con_titulo(titulo=TITULO):
    """The ids of the windows shown with that title."""
    with Xlib() as pantalla:
        return pantalla.visibles_con_nombre(titulo)


def busca_ventana(motivo_fin, tiempo=ESPERA_VENTANA):
    """The id of the program's window, once it is shown; motivo_fin() tells why the
    program has ended, or None while it runs."""
    with Xlib() as pantalla:
        def vista():
            ventanas = pantalla.visibles_con_nombre(TITULO)
            if len(ventanas) > 1:
                raise AssertionError("%d windows titled %r: %s"
                                     % (len(ventanas), TITULO, ventanas))
            if ventanas:
                return ventanas[0]
            motivo = motivo_fin()
            if motivo is not None:
                raise AssertionError("the program ended before its window appeared: " + motivo)
            return None
        return comun.hasta(vista, tiempo, "no window titled %r within %s s" % (TITULO, tiempo),
                           PAUSA_BUSQUEDA)


def espera_que_desaparezca(ventana, tiempo=ESPERA_DESAPARICION):
    """Waits until the X server has taken away the window of a program that has ended,
    so that the next run's window is the only one."""
    with Xlib() as pantalla:
        comun.hasta(lambda: ventana not in pantalla.visibles_con_nombre(TITULO), tiempo,
                    "the window %s is still shown %s s after its program ended"
                    % (ventana, tiempo), PAUSA_BUSQUEDA)


def captura_estable(ventana, condicion=lambda imagen: True, tiempo=10, fotogramas_entre=2):
    """Takes screenshots until condicion holds for two of them with fotogramas_entre
    frames drawn in between, and the two are the same: the window is redrawn without
    pause, so a picture that has settled stays the same from one frame to the next."""
    with Xlib() as pantalla:
        pantalla.vigila_dibujo(ventana)
        limite = time.monotonic() + tiempo
        anterior = None
        while True:
            ultima = pantalla.imagen(ventana)
            if not condicion(ultima):
                anterior = None
            elif anterior is not None and anterior.pixeles == ultima.pixeles:
                return ultima
            else:
                anterior = ultima
            for _ in range(fotogramas_entre):
                queda = limite - time.monotonic()
                if queda <= 0 or not pantalla.espera_dibujo(ventana, queda):
                    raise captura.SinAsentar("the window's picture did not settle within %s s"
                                             % tiempo, ultima)


def fotogramas(ventana, cuantos, tiempo=10):
    """Screenshots of the next `cuantos` frames the window draws, one after each, as an
    iterator; raises FueraDePlazo when a frame does not come within tiempo seconds."""
    with Xlib() as pantalla:
        pantalla.vigila_dibujo(ventana)
        for _ in range(cuantos):
            if not pantalla.espera_dibujo(ventana, tiempo):
                raise comun.FueraDePlazo("the window drew nothing for %s s" % tiempo)
            yield pantalla.imagen(ventana)


def pulsa(ventana, *teclas):
    """Types keys into the window, which has no desktop to give it the focus."""
    estado, _ = xdotool("windowfocus", "--sync", ventana, "key", "--delay", "20", *teclas)
    if estado != 0:
        raise AssertionError("xdotool could not type %s" % (teclas,))


class Ejecucion:
    """One run of the program whose console input is given on a pipe at once; its
    output goes to files, so that nothing it writes can hold it up. As a context manager
    it ends the run on leaving, and waits until its window has gone."""

    def __init__(self, entrada, env=None, args=()):
        self.salida = tempfile.TemporaryFile()
        self.errores = tempfile.TemporaryFile()
        self.proceso = subprocess.Popen(
            [comun.BINARIO, *args], stdin=subprocess.PIPE, stdout=self.salida, stderr=self.errores,
            env=env if env is not None else entorno_ventana())
        self.proceso.stdin.write(entrada)
        self.proceso.stdin.close()
        self.ventana = None
        self.terminada = None

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.termina()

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
        """What the run has written so far on its output and error streams."""
        if self.terminada is not None:
            return self.terminada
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
        """Kills the run if it still goes on and returns its output streams, the same
        however often it is called."""
        if self.terminada is None:
            self.mata()
            self.terminada = self.textos()
            self.salida.close()
            self.errores.close()
        return self.terminada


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
        imagen = captura_estable(ejecucion.ventana, condicion=es_dibujo_de(TAM_VENTANA),
                                 tiempo=15)
    except BaseException:
        ejecucion.termina()
        raise
    return ejecucion, imagen
