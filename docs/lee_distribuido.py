#!/usr/bin/python3
"""Lee los codigos de barras de muchas imagenes repartiendo la lectura entre los
trabajadores de un cluster de Dask, y escribe una linea FICHERO<TAB>CIFRAS por imagen, en el
orden dado, como `codigo_barras --leer` con varios ficheros.

    # Un planificador y sus trabajadores, arrancados con las ordenes de Dask:
    lee_distribuido.py --planificador tcp://maquina0:8786 --lista lista.txt > lecturas.tsv
    # Sin cluster, en esta maquina, con dos procesos trabajadores:
    lee_distribuido.py --local 2 fotos/ > lecturas.tsv

Las imagenes se nombran como argumentos (una carpeta vale por todos sus ficheros, en orden
alfabetico, con sus subcarpetas) o en una lista, una ruta por linea (--lista -, la entrada
estandar). Cada trabajador las lee de su ruta: deben verse en todas las maquinas con el mismo
nombre (un disco compartido). Un fichero sin codigo legible, o que no se puede leer, tiene su
linea con CIFRAS vacio y un mensaje en la salida de errores, y el estado final es 1. Con
--todos, cada codigo distinto de una imagen es una linea, en orden de lectura.

Los trabajadores necesitan el modulo codigo_barras (paquete python3-codigo-barras).
docs/distribuido.md cuenta como montar el cluster y lo que cuesta.
"""

import argparse
import os
import sys

import dask.bag
from dask.distributed import Client, LocalCluster


def lee_particion(rutas, todos):
    """Run by a worker: the digits (with the check digit) of each picture of a partition, or
    the message of its error: a list of (path, [digits of each code], message or None)."""
    import codigo_barras

    respuestas = []
    for ruta in rutas:
        try:
            if todos:
                hallados = codigo_barras.lee_todos(ruta)
                if not hallados:
                    raise codigo_barras.ErrorSinCodigo("no se encuentra ningun codigo de barras")
            else:
                hallados = [codigo_barras.lee(ruta)]
            respuestas.append((ruta, [h.cifras + str(h.control) for h in hallados], None))
        except codigo_barras.Error as error:
            respuestas.append((ruta, [], str(error)))
    return respuestas


def rutas_de(nombres, lista):
    """The pictures named: files as given, folders by their files in order."""
    rutas = []
    if lista is not None:
        with sys.stdin if lista == "-" else open(lista) as f:
            nombres = list(nombres) + [linea.rstrip("\n") for linea in f if linea.strip()]
    for nombre in nombres:
        if os.path.isdir(nombre):
            for carpeta, subcarpetas, ficheros in os.walk(nombre):
                subcarpetas.sort()
                rutas += [os.path.join(carpeta, f) for f in sorted(ficheros)]
        else:
            rutas.append(nombre)
    return rutas


def argumentos():
    analizador = argparse.ArgumentParser(
        description="Lee codigos de barras de muchas imagenes en un cluster de Dask.")
    donde = analizador.add_mutually_exclusive_group(required=True)
    donde.add_argument("--planificador", metavar="DIRECCION",
                       help="el planificador de Dask del cluster (tcp://maquina:8786)")
    donde.add_argument("--local", type=int, metavar="N",
                       help="un cluster en esta maquina, de N procesos trabajadores")
    analizador.add_argument("--lista", metavar="FICHERO",
                            help="las rutas de las imagenes, una por linea (- la entrada)")
    analizador.add_argument("--particion", type=int, default=100, metavar="N",
                            help="imagenes por tarea (100)")
    analizador.add_argument("--reintentos", type=int, default=2, metavar="N",
                            help="veces que se repite una tarea cuyo trabajador se pierde (2)")
    analizador.add_argument("--todos", action="store_true",
                            help="cada codigo distinto de cada imagen, no solo uno")
    analizador.add_argument("imagenes", nargs="*", metavar="IMAGEN",
                            help="un fichero o una carpeta")
    return analizador.parse_args()


def main():
    opciones = argumentos()
    rutas = rutas_de(opciones.imagenes, opciones.lista)
    if not rutas:
        sys.exit("lee_distribuido: no hay imagenes que leer")
    if opciones.local:
        # Real worker processes that talk to their scheduler over TCP, as on a cluster.
        cluster = LocalCluster(n_workers=opciones.local, threads_per_worker=1, processes=True,
                               host="127.0.0.1", dashboard_address=None)
        cliente = Client(cluster)
    else:
        cluster = None
        cliente = Client(opciones.planificador)

    bolsa = dask.bag.from_sequence(rutas, partition_size=opciones.particion)
    lecturas = bolsa.map_partitions(lee_particion, opciones.todos)
    # One future a partition, in order: each is written as soon as it and those before it
    # are done, and then let go, so that the client holds little more than one partition.
    futuros = cliente.compute(lecturas.to_delayed(), retries=opciones.reintentos)
    estado = 0
    numero = 0
    salida = sys.stdout
    for futuro in futuros:
        for ruta, cifras, mensaje in futuro.result():
            numero += 1
            if mensaje is None:
                for digitos in cifras:
                    salida.write("%s\t%s\n" % (ruta, " ".join(digitos)))
            else:
                salida.write("%s\t\n" % ruta)
                salida.flush()
                print("lee_distribuido: fichero %d: %s: %s" % (numero, ruta, mensaje),
                      file=sys.stderr)
                estado = 1
        futuro.release()
    salida.flush()
    cliente.close()
    if cluster is not None:
        cluster.close()
    sys.exit(estado)


if __name__ == "__main__":
    main()
