#include "lectura.h"
#include "paginas_pdf.h"

#include "espera.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

constexpr const char *RUTA_ENTRADA_ESTANDAR = "-";
constexpr size_t BLOQUE_LECTURA = 1 << 16;
constexpr int BLANCO_GRIS = 255;
constexpr int PESO_R = 299, PESO_G = 587, PESO_B = 114, PESOS = 1000;

static bool tamano_aceptable(unsigned long ancho, unsigned long alto, long max_pixeles)
{
    return ancho > 0 && alto > 0 && ancho <= static_cast<unsigned long>(max_pixeles) &&
           alto <= static_cast<unsigned long>(max_pixeles) / ancho;
}

// A large picture's memory is asked for in huge pages before it is first touched: faulting
// in tens of megabytes page by page costs as much as decoding them.
constexpr size_t PAGINA_GRANDE = 2UL << 20;

static void reserva_imagen(imagen_gris *imagen, unsigned long ancho, unsigned long alto)
{
    imagen->ancho = static_cast<int>(ancho);
    imagen->alto = static_cast<int>(alto);
    size_t bytes = ancho * alto;
    imagen->pixeles.clear();
    imagen->pixeles.shrink_to_fit();
    imagen->pixeles.reserve(bytes);
    if (bytes >= 2 * PAGINA_GRANDE) {
        uintptr_t inicio = reinterpret_cast<uintptr_t>(imagen->pixeles.data());
        uintptr_t alineado = (inicio + PAGINA_GRANDE - 1) & ~(PAGINA_GRANDE - 1);
        size_t largo = (inicio + bytes - alineado) & ~(PAGINA_GRANDE - 1);
        madvise(reinterpret_cast<void *>(alineado), largo, MADV_HUGEPAGE);
    }
    imagen->pixeles.assign(bytes, BLANCO_GRIS);
}

// ---- PNG, through libpng's simplified reader, which takes every kind to 8-bit grey.

static const unsigned char FIRMA_PNG[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// libpng words its end-of-data errors thus; anything else is damage.
static bool mensaje_de_corte(const char *mensaje)
{
    return strstr(mensaje, "beyond end") != nullptr || strstr(mensaje, "Read Error") != nullptr ||
           strstr(mensaje, "Not enough") != nullptr;
}

// libpng refuses a side past its own limit as a bad header, without saying so: the header's
// sizes, in the first bytes, tell that case apart.
constexpr size_t FIN_CABECERA_PNG = 24; // the signature, IHDR's length and type, the sizes

static_assert(LADO_MAXIMO_PNG == PNG_USER_WIDTH_MAX && LADO_MAXIMO_PNG == PNG_USER_HEIGHT_MAX,
              "the message names libpng's limit");

static unsigned long lee_32(const unsigned char *p)
{
    return static_cast<unsigned long>(p[0]) << 24 | static_cast<unsigned long>(p[1]) << 16 |
           static_cast<unsigned long>(p[2]) << 8 | p[3];
}

static resultado_carga fallo_png(png_image *png, const unsigned char *cabeza, size_t largo,
                                 long max_pixeles)
{
    resultado_carga resultado = CARGA_DANADA;
    if (mensaje_de_corte(png->message)) {
        resultado = CARGA_CORTADA;
    } else if (largo >= FIN_CABECERA_PNG && memcmp(cabeza + 12, "IHDR", 4) == 0) {
        unsigned long ancho = lee_32(cabeza + 16), alto = lee_32(cabeza + 20);
        bool lado_grande = static_cast<long>(std::max(ancho, alto)) > LADO_MAXIMO_PNG;
        if (ancho > 0 && alto > 0 && lado_grande)
            resultado = tamano_aceptable(ancho, alto, max_pixeles) ? CARGA_LADO_EXCESIVO
                                                                   : CARGA_DEMASIADO_GRANDE;
    }
    png_image_free(png);
    return resultado;
}

static resultado_carga carga_png(FILE *flujo, const unsigned char *cabeza, size_t largo,
                                 long max_pixeles, imagen_gris *imagen)
{
    png_image png;
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&png, flujo))
        return fallo_png(&png, cabeza, largo, max_pixeles);
    if (!tamano_aceptable(png.width, png.height, max_pixeles)) {
        png_image_free(&png);
        return CARGA_DEMASIADO_GRANDE;
    }
    png.format = PNG_FORMAT_GRAY;
    reserva_imagen(imagen, png.width, png.height);
    png_color blanco = {BLANCO_GRIS, BLANCO_GRIS, BLANCO_GRIS};
    if (!png_image_finish_read(&png, &blanco, imagen->pixeles.data(), 0, nullptr))
        return fallo_png(&png, cabeza, largo, max_pixeles);
    return CARGA_BIEN;
}

// ---- JPEG, decoded straight to grey: the colour components are not even transformed.
// CMYK and YCCK (print's JPEGs) come out as CMYK and are mixed to grey here.

struct errores_jpeg {
    jpeg_error_mgr base;
    jmp_buf salto;
    bool cortado;
    bool pasadas;
    int pasada_contada;
    unsigned long long bloques;
    unsigned long long max_bloques;
};

// A progressive JPEG is decoded scan after scan, each over every block of its components
// however few bytes it holds, so that a small file can cost without bound: past
// MAX_PASADAS_JPEG scans, or past max_bloques blocks over all of them, it is refused through
// libjpeg's progress hook, which it calls before each row of blocks it reads. Data that ends
// early stops the reading there too, rather than after the rest of the picture is filled.
static void cuenta_pasadas(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    auto *d = reinterpret_cast<j_decompress_ptr>(cinfo);
    auto *errores = reinterpret_cast<errores_jpeg *>(cinfo->err);
    if (d->input_scan_number != errores->pasada_contada) {
        errores->pasada_contada = d->input_scan_number;
        for (int c = 0; c < d->comps_in_scan; c++)
            errores->bloques +=
                static_cast<unsigned long long>(d->cur_comp_info[c]->width_in_blocks) *
                d->cur_comp_info[c]->height_in_blocks;
    }
    if (d->input_scan_number > MAX_PASADAS_JPEG || errores->bloques > errores->max_bloques)
        errores->pasadas = true;
    if (errores->pasadas || errores->cortado)
        longjmp(errores->salto, 1);
}

[[noreturn]] static void sale_jpeg(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<errores_jpeg *>(cinfo->err)->salto, 1);
}

// A warning is kept quiet; data that ends early is a cut file, which libjpeg would
// otherwise fill with grey.
static void avisa_jpeg(j_common_ptr cinfo, int nivel)
{
    if (nivel < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<errores_jpeg *>(cinfo->err)->cortado = true;
}

static void calla_jpeg(j_common_ptr) {}

// Grey of a CMYK pixel: each of C, M and Y takes its share of light from R, G and B, and K
// from all. With Adobe's marker the samples are stored inverted (255 is no ink), as Adobe's
// programs write them; without it, as inks.
static void cmyk_a_gris(const unsigned char *cmyk, int ancho, bool invertido, unsigned char *gris)
{
    for (int x = 0; x < ancho; x++, cmyk += 4) {
        int luz[4];
        for (int c = 0; c < 4; c++)
            luz[c] = invertido ? cmyk[c] : BLANCO_GRIS - cmyk[c];
        long mezcla = static_cast<long>(luz[0]) * PESO_R + static_cast<long>(luz[1]) * PESO_G +
                      static_cast<long>(luz[2]) * PESO_B;
        gris[x] =
            static_cast<unsigned char>(mezcla * luz[3] / (static_cast<long>(PESOS) * BLANCO_GRIS));
    }
}

static resultado_carga carga_jpeg(FILE *flujo, long max_pixeles, imagen_gris *imagen)
{
    jpeg_decompress_struct cinfo;
    errores_jpeg errores;
    cinfo.err = jpeg_std_error(&errores.base);
    errores.base.error_exit = sale_jpeg;
    errores.base.emit_message = avisa_jpeg;
    errores.base.output_message = calla_jpeg;
    errores.cortado = false;
    errores.pasadas = false;
    errores.pasada_contada = 0;
    errores.bloques = 0;
    errores.max_bloques =
        static_cast<unsigned long long>(max_pixeles) * PASADAS_ENTERAS_JPEG / (DCTSIZE * DCTSIZE);
    jpeg_progress_mgr progreso = {};
    progreso.progress_monitor = cuenta_pasadas;
    std::vector<unsigned char> fila_cmyk;
    if (setjmp(errores.salto) != 0) {
        jpeg_destroy_decompress(&cinfo);
        imagen->pixeles.clear();
        imagen->pixeles.shrink_to_fit();
        if (errores.pasadas)
            return CARGA_DEMASIADAS_PASADAS;
        if (errores.cortado)
            return CARGA_CORTADA;
        // The coefficients past the budget: libjpeg's memory manager has no files to spill to.
        return errores.base.msg_code == JERR_NO_BACKING_STORE ? CARGA_DEMASIADO_GRANDE
                                                              : CARGA_DANADA;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progreso;
    cinfo.mem->max_memory_to_use = BYTES_PIXEL_JPEG_PROGRESIVO * max_pixeles + MARGEN_MEMORIA_JPEG;
    jpeg_stdio_src(&cinfo, flujo);
    jpeg_read_header(&cinfo, TRUE);
    if (!tamano_aceptable(cinfo.image_width, cinfo.image_height, max_pixeles)) {
        jpeg_destroy_decompress(&cinfo);
        return CARGA_DEMASIADO_GRANDE;
    }
    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_GRAYSCALE;
    jpeg_start_decompress(&cinfo);
    if (errores.cortado) {
        jpeg_destroy_decompress(&cinfo);
        return CARGA_CORTADA;
    }
    reserva_imagen(imagen, cinfo.output_width, cinfo.output_height);
    if (cmyk)
        fila_cmyk.resize(static_cast<size_t>(cinfo.output_width) * 4);
    while (cinfo.output_scanline < cinfo.output_height && !errores.cortado) {
        JSAMPROW fila = imagen->pixeles.data() +
                        static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width;
        if (!cmyk) {
            jpeg_read_scanlines(&cinfo, &fila, 1);
            continue;
        }
        JSAMPROW leida = fila_cmyk.data();
        if (jpeg_read_scanlines(&cinfo, &leida, 1) == 1)
            cmyk_a_gris(leida, static_cast<int>(cinfo.output_width), cinfo.saw_Adobe_marker != 0,
                        fila);
    }
    if (errores.cortado) {
        jpeg_destroy_decompress(&cinfo);
        return CARGA_CORTADA;
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return errores.cortado ? CARGA_CORTADA : CARGA_BIEN;
}

// ---- PNM, P1 to P6, by hand.

struct lector_pnm {
    const unsigned char *datos;
    size_t largo;
    size_t pos;
};

static bool es_blanco(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Skips white space and comments, which run from '#' to the end of the line.
static void salta_separadores(lector_pnm *l)
{
    while (l->pos < l->largo) {
        unsigned char c = l->datos[l->pos];
        if (c == '#') {
            while (l->pos < l->largo && l->datos[l->pos] != '\n' && l->datos[l->pos] != '\r')
                l->pos++;
        } else if (es_blanco(c)) {
            l->pos++;
        } else {
            return;
        }
    }
}

// A decimal number of the header or of a plain (text) raster, at most `tope`.
static resultado_carga numero_pnm(lector_pnm *l, unsigned long tope, unsigned long *valor)
{
    salta_separadores(l);
    if (l->pos >= l->largo)
        return CARGA_CORTADA;
    if (l->datos[l->pos] < '0' || l->datos[l->pos] > '9')
        return CARGA_DANADA;
    unsigned long n = 0;
    while (l->pos < l->largo && l->datos[l->pos] >= '0' && l->datos[l->pos] <= '9') {
        n = n * 10 + static_cast<unsigned long>(l->datos[l->pos] - '0');
        if (n > tope)
            return CARGA_DANADA;
        l->pos++;
    }
    *valor = n;
    return CARGA_BIEN;
}

// P1's pixels may touch: each is one character 0 or 1.
static resultado_carga bit_plano(lector_pnm *l, unsigned long *valor)
{
    salta_separadores(l);
    if (l->pos >= l->largo)
        return CARGA_CORTADA;
    unsigned char c = l->datos[l->pos++];
    if (c != '0' && c != '1')
        return CARGA_DANADA;
    *valor = static_cast<unsigned long>(c - '0');
    return CARGA_BIEN;
}

constexpr unsigned long MAX_VALOR_PNM = 65535;

static unsigned char a_gris(unsigned long valor, unsigned long maximo)
{
    return static_cast<unsigned char>((valor * BLANCO_GRIS + maximo / 2) / maximo);
}

static resultado_carga carga_pnm(const unsigned char *datos, size_t largo, long max_pixeles,
                                 imagen_gris *imagen)
{
    int tipo = datos[1] - '0';
    bool texto = tipo <= 3;
    bool bits = tipo == 1 || tipo == 4;
    int canales = tipo == 3 || tipo == 6 ? 3 : 1;
    lector_pnm l = {datos, largo, 2};
    unsigned long ancho = 0, alto = 0, maximo = 1;
    // A side past the cap is refused as too big, a maximum past 65535 as damage.
    for (unsigned long *lado : {&ancho, &alto}) {
        resultado_carga r = numero_pnm(&l, static_cast<unsigned long>(max_pixeles), lado);
        if (r == CARGA_DANADA && l.pos < largo && l.datos[l.pos] >= '0' && l.datos[l.pos] <= '9')
            return CARGA_DEMASIADO_GRANDE;
        if (r != CARGA_BIEN)
            return r;
    }
    resultado_carga r = bits ? CARGA_BIEN : numero_pnm(&l, MAX_VALOR_PNM, &maximo);
    if (r != CARGA_BIEN)
        return r;
    if (maximo == 0)
        return CARGA_DANADA;
    if (!tamano_aceptable(ancho, alto, max_pixeles))
        return ancho == 0 || alto == 0 ? CARGA_DANADA : CARGA_DEMASIADO_GRANDE;
    // One white space character ends the header of a raw raster.
    if (!texto) {
        if (l.pos >= largo)
            return CARGA_CORTADA;
        if (!es_blanco(datos[l.pos]))
            return CARGA_DANADA;
        l.pos++;
        size_t bytes_muestra = maximo > 255 ? 2 : 1;
        size_t por_fila = bits ? (ancho + 7) / 8 : ancho * canales * bytes_muestra;
        if ((largo - l.pos) / por_fila < alto)
            return CARGA_CORTADA;
    }
    reserva_imagen(imagen, ancho, alto);
    unsigned char *pixel = imagen->pixeles.data();
    size_t bytes_muestra = maximo > 255 ? 2 : 1;
    for (unsigned long y = 0; y < alto; y++) {
        const unsigned char *fila = datos + l.pos;
        for (unsigned long x = 0; x < ancho; x++) {
            unsigned long muestra[3] = {0, 0, 0};
            for (int c = 0; c < canales; c++) {
                if (texto) {
                    r = bits ? bit_plano(&l, &muestra[c])
                             : numero_pnm(&l, MAX_VALOR_PNM, &muestra[c]);
                    if (r != CARGA_BIEN)
                        return r;
                } else if (bits) {
                    muestra[c] = (fila[x / 8] >> (7 - x % 8)) & 1;
                } else {
                    const unsigned char *m = fila + (x * canales + c) * bytes_muestra;
                    muestra[c] = bytes_muestra == 2 ? (m[0] << 8 | m[1]) : m[0];
                }
                if (!bits && muestra[c] > maximo)
                    return CARGA_DANADA;
            }
            if (bits)
                *pixel++ = muestra[0] != 0 ? 0 : BLANCO_GRIS; // 1 is black
            else if (canales == 1)
                *pixel++ = a_gris(muestra[0], maximo);
            else
                *pixel++ = a_gris(
                    (muestra[0] * PESO_R + muestra[1] * PESO_G + muestra[2] * PESO_B) / PESOS,
                    maximo);
        }
        if (!texto)
            l.pos += bits ? (ancho + 7) / 8 : ancho * canales * bytes_muestra;
    }
    return CARGA_BIEN;
}

// ---- The stream: its first bytes tell the format, and the loaders read the rest as they
// go. A stream over a file descriptor or over bytes in memory, which hands back the bytes
// read to tell the format before it reads on, and keeps the error of a failed read.

constexpr size_t LARGO_CABEZA = FIN_CABECERA_PNG;

struct origen {
    int descriptor; // or -1 for memory
    const unsigned char *memoria;
    size_t largo, pos;
    unsigned char cabeza[LARGO_CABEZA];
    size_t en_cabeza, servidos;
    int fallo;
};

static ssize_t lee_de_origen(origen *o, char *destino, size_t cuanto)
{
    if (o->descriptor < 0) {
        size_t n = std::min(cuanto, o->largo - o->pos);
        if (n > 0) // an empty picture in memory may have no address
            memcpy(destino, o->memoria + o->pos, n);
        o->pos += n;
        return static_cast<ssize_t>(n);
    }
    // A descriptor that may not block (a caller's, or standard input shared with others)
    // is waited for.
    ssize_t leidos = lee_esperando(o->descriptor, destino, cuanto);
    if (leidos < 0)
        o->fallo = errno;
    return leidos;
}

static ssize_t lee_cookie(void *cookie, char *destino, size_t cuanto)
{
    origen *o = static_cast<origen *>(cookie);
    if (o->servidos < o->en_cabeza) {
        size_t n = std::min(cuanto, o->en_cabeza - o->servidos);
        memcpy(destino, o->cabeza + o->servidos, n);
        o->servidos += n;
        return static_cast<ssize_t>(n);
    }
    return lee_de_origen(o, destino, cuanto);
}

// PNM is read whole and then parsed: its rasters are plain, at most a few bytes a pixel.
static int lee_resto(FILE *flujo, std::vector<unsigned char> *datos)
{
    for (;;) {
        size_t usado = datos->size();
        if (usado >= MAX_BYTES_FICHERO)
            return EFBIG;
        datos->resize(usado + BLOQUE_LECTURA);
        size_t leidos = fread(datos->data() + usado, 1, BLOQUE_LECTURA, flujo);
        datos->resize(usado + leidos);
        if (leidos < BLOQUE_LECTURA)
            return 0;
    }
}

static resultado_carga carga_de_origen(origen *o, long max_pixeles, imagen_gris *imagen)
{
    *imagen = imagen_gris();
    while (o->en_cabeza < LARGO_CABEZA) {
        ssize_t leidos = lee_de_origen(o, reinterpret_cast<char *>(o->cabeza) + o->en_cabeza,
                                       LARGO_CABEZA - o->en_cabeza);
        if (leidos <= 0)
            break;
        o->en_cabeza += static_cast<size_t>(leidos);
    }
    const unsigned char *c = o->cabeza;
    size_t n = o->en_cabeza;
    bool png = n >= sizeof FIRMA_PNG && memcmp(c, FIRMA_PNG, sizeof FIRMA_PNG) == 0;
    bool jpeg = n >= 3 && c[0] == 0xff && c[1] == 0xd8 && c[2] == 0xff;
    bool pnm = n >= 2 && c[0] == 'P' && c[1] >= '1' && c[1] <= '6';
    bool pdf = n >= 5 && memcmp(c, "%PDF-", 5) == 0;
    if (o->fallo != 0 || (!png && !jpeg && !pnm && !pdf))
        return CARGA_NO_ES_IMAGEN;
    cookie_io_functions_t funciones = {lee_cookie, nullptr, nullptr, nullptr};
    FILE *flujo = fopencookie(o, "rb", funciones);
    if (flujo == nullptr) {
        o->fallo = errno;
        return CARGA_DANADA;
    }
    resultado_carga resultado;
    if (png) {
        resultado = carga_png(flujo, o->cabeza, o->en_cabeza, max_pixeles, imagen);
    } else if (jpeg) {
        resultado = carga_jpeg(flujo, max_pixeles, imagen);
    } else {
        // PNM and PDF are read whole; a PDF's pages come from the PDF's module.
        std::vector<unsigned char> datos;
        o->fallo = o->fallo != 0 ? o->fallo : lee_resto(flujo, &datos);
        resultado = pdf ? carga_pdf(datos.data(), datos.size(), max_pixeles, imagen)
                        : carga_pnm(datos.data(), datos.size(), max_pixeles, imagen);
    }
    fclose(flujo);
    if (resultado != CARGA_BIEN)
        *imagen = imagen_gris();
    return resultado;
}

resultado_carga carga_imagen(const unsigned char *datos, size_t largo, long max_pixeles,
                             imagen_gris *imagen)
{
    origen o = {-1, datos, largo, 0, {}, 0, 0, 0};
    return carga_de_origen(&o, max_pixeles, imagen);
}

int carga_fichero(const char *ruta, long max_pixeles, imagen_gris *imagen,
                  resultado_carga *resultado)
{
    bool entrada = strcmp(ruta, RUTA_ENTRADA_ESTANDAR) == 0;
    int descriptor = entrada ? STDIN_FILENO : open(ruta, O_RDONLY | O_CLOEXEC);
    *imagen = imagen_gris();
    if (descriptor < 0)
        return errno;
    int fallo = carga_descriptor(descriptor, max_pixeles, imagen, resultado);
    if (!entrada)
        close(descriptor);
    return fallo;
}

int carga_descriptor(int descriptor, long max_pixeles, imagen_gris *imagen,
                     resultado_carga *resultado)
{
    *imagen = imagen_gris();
    origen o = {descriptor, nullptr, 0, 0, {}, 0, 0, 0};
    *resultado = carga_de_origen(&o, max_pixeles, imagen);
    if (o.fallo != 0)
        *imagen = imagen_gris();
    return o.fallo;
}
