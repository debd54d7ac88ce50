"""The code window, run for real: the built program on the test X server, drawing with
Mesa's OpenGL through freeglut. Its pictures are read from screenshots and compared
pixel by pixel with where the camera and the perspective put every bar and glyph; keys
are typed into it with xdotool and the close message is sent as a desktop sends it.

Only one window is open at a time: every run ends before the next one starts."""

import io
import math
import os
import re
import signal
import tempfile
import time
import unittest

import pexpect

from apoyo import captura
from apoyo import comun
from apoyo import servidor_x
from apoyo.dialogo import terminal
from apoyo.escena import Proyeccion, diferencias, elementos_de, escena
from apoyo.geometria import (ALTO_GLIFO, CABEZA_BARRA, INICIO_CODIGO, PIE_BARRA, POSICION_VENTANA,
                       TAM_GUARDADO, TAM_VENTANA, TITULO)
from apoyo.xventana import (ENTRADA_12345, ESPERA_SALIDA, Ejecucion, Xlib, abre_12345, busca_ventana,
                      captura_estable, entorno_ventana, es_dibujo_de, espera_que_desaparezca,
                      fotogramas, medida_ventana, pulsa, xdotool)

# Frames watched after keys that must change nothing. The keys have reached the program
# when they are sent; the first frame after that may have been drawn before it read them,
# the second is drawn after; the rest make sure.
FOTOGRAMAS_SIN_CAMBIOS = 4
PAUSA_TRAS_PARAR = 0.3  # seconds for the last frame of a stopped program to reach the server

CODIGO_12345 = comun.codigo_de("12345")
BARRAS_12345 = "".join(CODIGO_12345)

# The window with the code of 12345 as the README shows it, and what makes it again.
IMAGEN_DOCUMENTADA = "docs/ventana_12345.png"
REHACE_IMAGEN = "bash docs/haz_ventana.sh"


def setUpModule():
    servidor_x.propio()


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
            return captura_estable(ventana, condicion=condicion, tiempo=15)
        except captura.SinAsentar as sin_asentar:
            if sin_asentar.ultima is None:
                raise
            self.falla_con(sin_asentar.ultima, "no settled %dx%d picture%s%s" % (
                tam[0], tam[1], " other than the one before" if distinta_de else "",
                " the same as the one expected" if igual_a else ""))

    def sin_cambios(self, ventana, referencia, mensaje):
        """Screenshots of the next frames, each the same as the reference."""
        for imagen in fotogramas(ventana, FOTOGRAMAS_SIN_CAMBIOS):
            if imagen.pixeles != referencia.pixeles:
                self.falla_con(imagen, mensaje)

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
        medida = medida_ventana(self.ejecucion.ventana)
        self.assertEqual(medida, {"titulo": TITULO, "x": POSICION_VENTANA[0],
                                  "y": POSICION_VENTANA[1], "ancho": TAM_VENTANA[0],
                                  "alto": TAM_VENTANA[1], "visible": True})
        self.assertEqual(self.imagen.nombre, TITULO)
        self.assertEqual((self.imagen.ancho, self.imagen.alto), TAM_VENTANA)

    def test_imagen_entera(self):
        self.compara(self.imagen, elementos_de(CODIGO_12345), self.proyeccion)

    def test_la_imagen_del_readme_es_la_de_ahora(self):
        documentada = captura.lee_png(os.path.join(comun.RAIZ, IMAGEN_DOCUMENTADA))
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
        pantalla = self.enterContext(Xlib())
        proceso = self.ejecucion.proceso
        proceso.send_signal(signal.SIGSTOP)
        try:
            comun.hasta(lambda: comun.parado(proceso.pid), 10, "the program did not stop")
            # A frame the program sent just before it stopped may still be on its way
            # to the server; let it land before painting. On a busy machine it can land
            # later still, over the paint: then paint again. A stopped program has at
            # most that one frame on its way, so a second paint stays.
            time.sleep(PAUSA_TRAS_PARAR)

            def pinta_y_mira():
                pantalla.pinta(self.ejecucion.ventana, 10, 10, 60, 40, 0xff0000)
                imagen = pantalla.imagen(self.ejecucion.ventana)
                return imagen if imagen.pixel(30, 30) == (255, 0, 0) else None
            pintada = comun.hasta(pinta_y_mira, 10, "the paint never showed")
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
                # A failed case must not leave its window over the next one's.
                with self.arranca(entrada) as ejecucion:
                    imagen = self.captura(ejecucion.ventana)
                    self.compara(imagen, elementos_de(grupos), proyeccion)
                    fin_del_codigo = proyeccion.columna(escena(elementos_de(grupos))[-1].x1)
                    self.assertEqual(fin_del_codigo > TAM_VENTANA[0], len(grupos) >= 14)
                    if fin_del_codigo > TAM_VENTANA[0]:
                        # Cut off, not scaled down: bars reach the right edge.
                        fila = math.floor(proyeccion.fila(0))
                        self.assertTrue(imagen.negros(TAM_VENTANA[0] - 30, fila, None, fila + 1))
                    self.escape(ejecucion)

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
                # A failed case must not leave its window over the next one's.
                with self.arranca(env=env, args=args) as ejecucion:
                    imagen = self.captura(ejecucion.ventana)
                    medida = medida_ventana(ejecucion.ventana)
                    self.assertEqual((medida["x"], medida["y"], medida["ancho"], medida["alto"]),
                                     POSICION_VENTANA + TAM_VENTANA)
                    self.compara(imagen, elementos_de(CODIGO_12345), Proyeccion())
                    self.escape(ejecucion)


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
        pantalla = self.enterContext(Xlib())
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
        propio = (os.path.realpath(comun.BINARIO), os.path.join(comun.RAIZ, "src") + os.sep,
                  os.path.join(comun.RAIZ, "include") + os.sep)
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
            # Frame 0 is the sanitizer's allocation function, linked into the program.
            llamantes = [m for m in marcos if not re.match(r"\s*#0 ", m)]
            self.assertEqual([m for m in llamantes if any(p in m for p in propio)], [], texto)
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
        pantalla = self.enterContext(Xlib())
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
    """With no X server to reach, the program says so in its own words after the
    conversion, and ends with status 1."""

    def test_sin_pantalla(self):
        casos = [
            ({}, b"1\n12345\n", comun.salida_codificador("12345"), comun.SIN_PANTALLA.pattern),
            ({}, b"2\n%s\n" % BARRAS_12345.encode(),
             comun.CABECERA_CIFRAS + b"1 2 3 4 5 3 ", comun.SIN_PANTALLA.pattern),
            ({"DISPLAY": ":4095"}, b"1\n7\n", comun.salida_codificador("7"),
             re.escape(b"codigo_barras: no se puede abrir la ventana en la pantalla ':4095'\n")),
        ]
        for extra, entrada, final, mensaje in casos:
            with self.subTest(entrada=entrada, env=extra):
                with Ejecucion(entrada, env=comun.entorno(**extra)) as ejecucion:
                    estado = ejecucion.espera_fin(20)
                salida, errores = ejecucion.termina()
                self.assertEqual(estado, comun.SALIDA_SIN_PANTALLA, errores)
                self.assertTrue(salida.endswith(final), salida)
                self.assertRegex(errores, rb"\A%s\Z" % mensaje)

    def test_sin_pantalla_en_un_terminal(self):
        """On a terminal the message starts a line of its own after the dialogue's last
        line, which has no line break."""
        with terminal(comun.entorno()) as hijo:
            hijo.expect_exact(comun.tty(comun.MENU + comun.PIDE_OPCION))
            # Typed only once the program reads: it drops type-ahead after each prompt.
            self.assertTrue(comun.espera_lectura(hijo.pid))
            hijo.send(b"1\r")
            hijo.expect_exact(b"1\r\n" + comun.tty(comun.PIDE_CIFRAS))
            self.assertTrue(comun.espera_lectura(hijo.pid))
            hijo.send(b"12345\r")
            hijo.expect(pexpect.EOF)
            resto = hijo.before
            hijo.wait()
        self.assertEqual(hijo.exitstatus, comun.SALIDA_SIN_PANTALLA)
        self.assertEqual(resto, b"12345\r\n" + comun.tty(comun.salida_codificador("12345"))
                         + b"\r\n" + comun.tty(comun.MENSAJE_SIN_PANTALLA))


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
                with terminal(entorno_ventana(), tiempo=20) as hijo:
                    hijo.logfile_read = visto
                    hijo.expect_exact(comun.tty(comun.MENU + comun.PIDE_OPCION))
                    self.assertTrue(comun.espera_lectura(hijo.pid))
                    hijo.sendline(opcion)
                    hijo.expect_exact(comun.tty(pregunta))
                    self.assertTrue(comun.espera_lectura(hijo.pid))
                    hijo.sendline(respuesta)
                    hijo.expect_exact(comun.tty(resultado))
                    ventana = busca_ventana(
                        lambda: None if hijo.isalive() else "seen %r" % visto.getvalue())
                    imagen = self.captura(ventana)
                    self.compara(imagen, elementos_de(CODIGO_12345), Proyeccion())
                    pulsa(ventana, "Escape")
                    hijo.expect(pexpect.EOF, timeout=ESPERA_SALIDA)
                espera_que_desaparezca(ventana)
                self.assertEqual(hijo.exitstatus, 0)
                self.assertIsNone(comun.informe_sanitizer(visto.getvalue()))


if __name__ == "__main__":
    unittest.main(verbosity=2)
