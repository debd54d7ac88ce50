"""The web page served from a directory on a local port, and Debian's Chromium, headless,
driven by Selenium through Debian's chromedriver: for the page's tests and its benchmark."""

import contextlib
import functools
import http.server
import os
import shutil
import tempfile
import threading

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

# As a user's server gives them; Python's own table may lack the newer ones.
TIPOS = {".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
         ".js": "text/javascript", ".svg": "image/svg+xml"}


class _Manejador(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TIPOS}

    def log_message(self, *args):
        pass


@contextlib.contextmanager
def servidor(directorio):
    """Serves directorio on a free local port; yields the page's URL."""
    manejador = functools.partial(_Manejador, directory=directorio)
    with http.server.ThreadingHTTPServer(("127.0.0.1", 0), manejador) as s:
        hilo = threading.Thread(target=s.serve_forever, daemon=True)
        hilo.start()
        try:
            yield "http://127.0.0.1:%d/" % s.server_address[1]
        finally:
            s.shutdown()


@contextlib.contextmanager
def chromium(ancho=1280, alto=800, video=None, descargas=None):
    """Headless Chromium in a fresh profile, its window ancho x alto; with video (a .y4m
    file) a fake camera that plays it in a loop, granted without asking."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    perfil = tempfile.mkdtemp(prefix="chromium-")
    opciones = webdriver.ChromeOptions()
    opciones.binary_location = CHROMIUM
    for argumento in ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                      "--disable-background-networking", "--disable-component-update",
                      "--disable-sync", "--disable-dev-shm-usage", "--user-data-dir=" + perfil,
                      "--window-size=%d,%d" % (ancho, alto), "--hide-scrollbars",
                      "--force-device-scale-factor=1"]:
        opciones.add_argument(argumento)
    if os.geteuid() == 0:
        opciones.add_argument("--no-sandbox")
    if video is not None:
        opciones.add_argument("--use-fake-ui-for-media-stream")
        opciones.add_argument("--use-fake-device-for-media-stream")
        opciones.add_argument("--use-file-for-fake-video-capture=" + video)
    if descargas is not None:
        opciones.add_experimental_option("prefs", {"download.default_directory": descargas})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=opciones)
    try:
        driver.set_window_size(ancho, alto)
        yield driver
    finally:
        driver.quit()
        shutil.rmtree(perfil, ignore_errors=True)


def espera_lista(driver, url, plazo=30):
    """Opens url and waits until the page has its library and has drawn its first code."""
    from selenium.webdriver.support.ui import WebDriverWait

    driver.get(url)
    WebDriverWait(driver, plazo).until(
        lambda d: d.execute_script("return document.body.dataset.listo === '1'"))
