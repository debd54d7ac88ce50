"""What the program's window shows and where: its title, place and sizes, the camera and
the projection, the code's position, the element widths, the colours and the glyphs."""

TITULO = "Codigo de barras"
POSICION_VENTANA = (100, 100)
TAM_VENTANA = (800, 500)
TAM_GUARDADO = (550, 500)  # the size that O and P apply again

# The camera and the perspective.
DISTANCIA_CAMARA = 18.0
CAMPO_DE_VISION = 60.0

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
