"""Codigos de barras dos de cinco con digito de control (tipos del modulo)."""

import os
import sys
from typing import BinaryIO, Final, Literal, NamedTuple, Protocol, Sequence, Union

if sys.version_info >= (3, 12):
    from collections.abc import Buffer
else:
    from typing_extensions import Buffer

__version__: Final[str]
VERSION_NUMERO: Final[int]
MAX_CIFRAS: Final[int]

class _Escribible(Protocol):
    def write(self, datos: bytes, /) -> object: ...

class _Legible(Protocol):
    def read(self) -> bytes: ...

_Ruta = Union[str, os.PathLike[str], os.PathLike[bytes]]
_Destino = Union[_Ruta, bytes]

class Codigo(NamedTuple):
    """Un codigo de barras: sus cifras, su digito de control, el texto de sus barras y sus
    elementos."""

    cifras: str
    control: int
    barras: str
    elementos: tuple[int, ...]

class Hallado(NamedTuple):
    """Un codigo leido en una imagen: sus cifras, su digito de control y donde esta."""

    cifras: str
    control: int
    x: float
    y: float
    largo: float
    alto: float
    angulo: float

class Error(Exception):
    codigo: int
    nombre: str
    mensaje: str
    fichero: object

class ErrorArgumento(Error, ValueError): ...
class ErrorCifras(Error, ValueError): ...

class ErrorBarras(Error, ValueError):
    grupo: int

class ErrorImagen(Error, ValueError): ...
class ErrorSinCodigo(Error): ...
class ErrorMemoria(Error, MemoryError): ...
class ErrorModulo(Error): ...
class ErrorSistema(Error, OSError): ...
class ErrorFicheroAjeno(ErrorSistema, PermissionError): ...

def codifica(cifras: str, /) -> Codigo: ...
def decodifica(barras: str, /, *, laxo: bool = False) -> Codigo: ...
def digito_de_control(cifras: str, /) -> int: ...
def dibuja(
    codigo: Union[str, Codigo, Sequence[int]],
    /,
    destino: Union[None, _Destino, _Escribible] = None,
    *,
    formato: Literal["png", "svg", "pdf", None] = None,
    etiqueta: bool | None = None,
    modulo_mm: float | None = None,
    alto_mm: float | None = None,
    ppp: int | None = None,
    en_puntos: bool | None = None,
    reduccion_mm: float | None = None,
    sin_texto: bool | None = None,
    copias: int | None = None,
    columnas: int | None = None,
    filas: int | None = None,
    hoja_ancho_mm: float | None = None,
    hoja_alto_mm: float | None = None,
    margen_mm: float | Sequence[float] | None = None,
    desde: int | None = None,
) -> bytes | None: ...

_Fuente = Union[_Ruta, Buffer, _Legible, BinaryIO]

def lee(
    fuente: _Fuente,
    /,
    *,
    ancho: int | None = None,
    alto: int | None = None,
    paso: int | None = None,
    modo: Literal["foto", "fotograma"] = "foto",
) -> Hallado: ...
def lee_todos(
    fuente: _Fuente,
    /,
    *,
    ancho: int | None = None,
    alto: int | None = None,
    paso: int | None = None,
    modo: Literal["foto", "fotograma"] = "foto",
) -> list[Hallado]: ...
