#include "imagen.h"

#include "codigo_barras.h"
#include "geometria.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// OpenGL's default line width.
constexpr double GROSOR_TRAZO = 1.0;
constexpr double PI = 3.14159265358979323846;
constexpr mode_t PERMISOS_NUEVO_FICHERO = 0666;
constexpr mode_t BITS_DE_PERMISOS = 07777;
constexpr const char *NOMBRE_TEMPORAL = ".codigo_barras.XXXXXX";

// Pixels per world unit on the plane z = 0 with the window at its opening size: half the
// window's height covers the camera's half field of view at its distance.
static double escala()
{
    double semialto = DISTANCIA_CAMARA * tan(CAMPO_DE_VISION / 2 * PI / 180);
    return ALTO_INICIAL / 2.0 / semialto;
}

// World x and y to the picture's column and row, with x = 0 at the window's centre and
// pixel k covering k to k + 1, as OpenGL's viewport maps them.
static double columna(double x)
{
    return ANCHO_INICIAL / 2.0 + x * escala();
}

static double fila(double y)
{
    return ALTO_INICIAL / 2.0 - y * escala();
}

static float fin_del_codigo(const int *elementos, int cuantos)
{
    float pos = INICIO_CODIGO;
    for (int k = 0; k < cuantos; k++) {
        if (k % ELEMENTOS_POR_GRUPO == 0)
            pos += ANCHO_SEPARADOR;
        pos += ancho_elemento[elementos[k]];
    }
    return pos;
}

// A code that runs past the window's edge gets as much white after its end as the
// window has before its start.
int ancho_imagen(const int *elementos, int cuantos)
{
    double fin = columna(fin_del_codigo(elementos, cuantos));
    if (fin <= ANCHO_INICIAL)
        return ANCHO_INICIAL;
    return static_cast<int>(lround(fin + columna(INICIO_CODIGO)));
}

int alto_imagen()
{
    return ALTO_INICIAL;
}

// The PNG is drawn on a surface of one bit a pixel, which cairo writes as a grey PNG,
// 1 white and 0 black: a fraction of the data of colour to compress. The drawing sets
// that bit, as alpha.
static bool dibujo_de_un_bit;

static void pon_gris(cairo_t *cr, int gris)
{
    if (dibujo_de_un_bit)
        cairo_set_source_rgba(cr, 0, 0, 0, gris);
    else
        cairo_set_source_rgb(cr, gris, gris, gris);
}

// The vertices are floats, summed as the window sums them.
static void rectangulo(cairo_t *cr, float pos, float ancho, int gris)
{
    double x0 = columna(pos), x1 = columna(pos + ancho);
    double y0 = fila(CABEZA_BARRA), y1 = fila(PIE_BARRA);
    pon_gris(cr, gris);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_fill(cr);
}

// A segment is the band of the line's width along it, cut square at its ends: a filled
// shape, which renderers of SVG and PDF sample at the pixels' centres as they do the
// bars, where some would widen a thin stroke to whole pixels.
static void trazo_relleno(cairo_t *cr, double x0, double y0, double x1, double y1)
{
    double largo = hypot(x1 - x0, y1 - y0);
    double nx = -(y1 - y0) / largo * GROSOR_TRAZO / 2;
    double ny = (x1 - x0) / largo * GROSOR_TRAZO / 2;
    cairo_move_to(cr, x0 + nx, y0 + ny);
    cairo_line_to(cr, x1 + nx, y1 + ny);
    cairo_line_to(cr, x1 - nx, y1 - ny);
    cairo_line_to(cr, x0 - nx, y0 - ny);
    cairo_close_path(cr);
    cairo_fill(cr);
}

static void glifo(cairo_t *cr, float pos, const glifo_elemento &g)
{
    pon_gris(cr, NEGRO);
    for (int k = 0; k < g.cuantos; k++) {
        const double *trazo = g.trazos[k];
        trazo_relleno(
            cr, columna(static_cast<float>(pos + trazo[0])), fila(static_cast<float>(trazo[1])),
            columna(static_cast<float>(pos + trazo[2])), fila(static_cast<float>(trazo[3])));
    }
}

// The window's frame: the background, then group by group a separator and the elements,
// each with its glyph.
static void dibuja(cairo_t *cr, const int *elementos, int cuantos)
{
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    if (dibujo_de_un_bit)
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    pon_gris(cr, FONDO);
    cairo_paint(cr);

    float pos = INICIO_CODIGO;
    for (int k = 0; k < cuantos; k++) {
        int lugar = k % ELEMENTOS_POR_GRUPO;
        if (lugar == 0) {
            rectangulo(cr, pos, ANCHO_SEPARADOR, BLANCO);
            pos += ANCHO_SEPARADOR;
        }
        int valor = elementos[k];
        rectangulo(cr, pos, ancho_elemento[valor], color_en_grupo[lugar]);
        glifo(cr, pos, glifo_por_valor[valor]);
        pos += ancho_elemento[valor];
    }
}

// The errno value of the last failed write through escribe_bytes.
static int error_de_escritura;

static cairo_status_t escribe_bytes(void *destino, const unsigned char *datos, unsigned int largo)
{
    FILE *flujo = static_cast<FILE *>(destino);
    if (fwrite(datos, 1, largo, flujo) != largo) {
        error_de_escritura = errno != 0 ? errno : EIO;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

// Cairo's SVG says nothing of the antialiasing being off, and a renderer would smooth the
// bars' edges into greys: the root element gets shape-rendering="crispEdges", put in as
// the stream goes by, right after its "<svg".
constexpr const char *ELEMENTO_RAIZ_SVG = "<svg";
constexpr const char *BORDES_NITIDOS = " shape-rendering=\"crispEdges\"";
static size_t letras_raiz_vistas;

static cairo_status_t escribe_svg(void *destino, const unsigned char *datos, unsigned int largo)
{
    size_t largo_raiz = strlen(ELEMENTO_RAIZ_SVG);
    for (unsigned int k = 0; k < largo && letras_raiz_vistas < largo_raiz; k++) {
        if (datos[k] != ELEMENTO_RAIZ_SVG[letras_raiz_vistas])
            letras_raiz_vistas = datos[k] == ELEMENTO_RAIZ_SVG[0] ? 1 : 0;
        else if (++letras_raiz_vistas == largo_raiz) {
            const auto *atributo = reinterpret_cast<const unsigned char *>(BORDES_NITIDOS);
            cairo_status_t estado = escribe_bytes(destino, datos, k + 1);
            if (estado == CAIRO_STATUS_SUCCESS)
                estado = escribe_bytes(destino, atributo, strlen(BORDES_NITIDOS));
            if (estado != CAIRO_STATUS_SUCCESS)
                return estado;
            datos += k + 1;
            largo -= k + 1;
            break;
        }
    }
    return escribe_bytes(destino, datos, largo);
}

static int error_de_cairo(cairo_status_t estado)
{
    switch (estado) {
    case CAIRO_STATUS_SUCCESS:
        return 0;
    case CAIRO_STATUS_WRITE_ERROR:
        return error_de_escritura;
    case CAIRO_STATUS_NO_MEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

static cairo_surface_t *superficie_vectorial(int formato, FILE *flujo, int ancho, int alto)
{
    if (formato == FORMATO_PDF)
        return cairo_pdf_surface_create_for_stream(escribe_bytes, flujo, ancho, alto);
    letras_raiz_vistas = 0;
    cairo_surface_t *superficie =
        cairo_svg_surface_create_for_stream(escribe_svg, flujo, ancho, alto);
    // Otherwise cairo gives the size in points, and a renderer scales the picture by 4/3.
    cairo_svg_surface_set_document_unit(superficie, CAIRO_SVG_UNIT_PX);
    return superficie;
}

// PNG is drawn in memory and then encoded; SVG and PDF are written as they are drawn,
// and complete only once the surface is finished.
static int escribe_en_flujo(int formato, FILE *flujo, const int *elementos, int cuantos)
{
    int ancho = ancho_imagen(elementos, cuantos);
    bool png = formato == FORMATO_PNG;
    error_de_escritura = 0;
    dibujo_de_un_bit = png;
    cairo_surface_t *superficie =
        png ? cairo_image_surface_create(CAIRO_FORMAT_A1, ancho, alto_imagen())
            : superficie_vectorial(formato, flujo, ancho, alto_imagen());
    cairo_t *cr = cairo_create(superficie);
    dibuja(cr, elementos, cuantos);
    cairo_status_t estado = cairo_status(cr);
    cairo_destroy(cr);
    if (estado == CAIRO_STATUS_SUCCESS && png)
        estado = cairo_surface_write_to_png_stream(superficie, escribe_bytes, flujo);
    cairo_surface_finish(superficie);
    if (estado == CAIRO_STATUS_SUCCESS)
        estado = cairo_surface_status(superficie);
    cairo_surface_destroy(superficie);
    // Cairo's PDF surface can end in success after a write that failed.
    if (estado == CAIRO_STATUS_SUCCESS && error_de_escritura != 0)
        estado = CAIRO_STATUS_WRITE_ERROR;
    return error_de_cairo(estado);
}

static std::string directorio_de(const std::string &ruta)
{
    size_t barra = ruta.rfind('/');
    if (barra == std::string::npos)
        return ".";
    return barra == 0 ? "/" : ruta.substr(0, barra);
}

// A file that is replaced keeps its permissions; a new one gets those the umask allows.
static int pon_permisos(int descriptor, const char *ruta)
{
    struct stat anterior;
    mode_t permisos;
    if (stat(ruta, &anterior) == 0 && S_ISREG(anterior.st_mode)) {
        permisos = anterior.st_mode & BITS_DE_PERMISOS;
    } else {
        mode_t mascara = umask(0);
        umask(mascara);
        permisos = PERMISOS_NUEVO_FICHERO & ~mascara;
    }
    return fchmod(descriptor, permisos) == 0 ? 0 : errno;
}

// The rename is on the disk only once the directory is; a failure here leaves the new
// picture in place, so it is not reported.
static void sincroniza_directorio(const std::string &directorio)
{
    int descriptor = open(directorio.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
}

static int escribe_temporal(int descriptor, int formato, const char *ruta, const int *elementos,
                            int cuantos)
{
    int fallo = pon_permisos(descriptor, ruta);
    if (fallo != 0) {
        close(descriptor);
        return fallo;
    }
    FILE *flujo = fdopen(descriptor, "wb");
    if (flujo == nullptr) {
        fallo = errno;
        close(descriptor);
        return fallo;
    }
    fallo = escribe_en_flujo(formato, flujo, elementos, cuantos);
    if (fallo == 0 && fflush(flujo) != 0)
        fallo = errno;
    if (fallo == 0 && fsync(fileno(flujo)) != 0)
        fallo = errno;
    if (fclose(flujo) != 0 && fallo == 0)
        fallo = errno;
    return fallo;
}

static int escribe_fichero(int formato, const char *ruta, const int *elementos, int cuantos)
{
    std::string directorio = directorio_de(ruta);
    std::string temporal = directorio + "/" + NOMBRE_TEMPORAL;
    int descriptor = mkstemp(&temporal[0]);
    if (descriptor < 0)
        return errno;
    int fallo = escribe_temporal(descriptor, formato, ruta, elementos, cuantos);
    if (fallo == 0 && rename(temporal.c_str(), ruta) != 0)
        fallo = errno;
    if (fallo != 0) {
        unlink(temporal.c_str());
        return fallo;
    }
    sincroniza_directorio(directorio);
    return 0;
}

int escribe_imagen(int formato, const char *ruta, const int *elementos, int cuantos,
                   const opciones_imagen &)
{
    if (strcmp(ruta, RUTA_SALIDA_ESTANDAR) != 0)
        return escribe_fichero(formato, ruta, elementos, cuantos);
    int fallo = escribe_en_flujo(formato, stdout, elementos, cuantos);
    if (fallo == 0 && fflush(stdout) != 0)
        fallo = errno;
    return fallo;
}
