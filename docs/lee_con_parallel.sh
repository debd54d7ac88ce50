#!/usr/bin/env bash
# Lee los codigos de barras de las imagenes nombradas en la entrada estandar, una ruta por
# linea, con GNU parallel: en lotes de imagenes, cada lote con una orden
# `codigo_barras --leer`, en esta maquina o en otras por SSH. Escribe una linea
# FICHERO<TAB>CIFRAS por imagen, en el orden dado, como `codigo_barras --leer` con varios
# ficheros, y termina con 1 si alguna no se pudo leer.
#
#   find fotos -type f | sort | bash lee_con_parallel.sh > lecturas.tsv
#   bash lee_con_parallel.sh --todos --sshlogin 1/maquina1,1/maquina2 < lista.txt
#
# --todos escribe cada codigo de cada imagen; las demas opciones son de parallel (--jobs,
# --sshlogin, --max-args para el tamano de los lotes, 500 si no se da). codigo_barras debe
# estar en el PATH de cada maquina, y las imagenes verse en todas con el mismo nombre.
set -euo pipefail

todos=()
if [ "${1:-}" = --todos ]; then
    todos=(--todos)
    shift
fi
export LEE_TODOS="${todos[*]}"

# A batch of one picture gets a line without its name from the program: here it gets the
# name, as every line of a larger batch has it (with --todos, each of its lines).
lee_lote() {
    # shellcheck disable=SC2086 # LEE_TODOS is empty or one option
    if [ $# -ne 1 ]; then
        codigo_barras --leer "$@" $LEE_TODOS
        return
    fi
    local lineas estado=0
    lineas=$(codigo_barras --leer "$1" $LEE_TODOS) || estado=$?
    if [ -z "$lineas" ]; then
        printf '%s\t\n' "$1"
    else
        while IFS= read -r linea; do
            printf '%s\t%s\n' "$1" "$linea"
        done <<<"$lineas"
    fi
    return "$estado"
}
export -f lee_lote

# Each machine reads its batch on all its processors: one batch a machine at a time
# (--jobs 1), unless told otherwise.
# parallel's status counts the batches that failed; the program's is 1.
parallel --will-cite --keep-order --max-args 500 --jobs 1 --env lee_lote --env LEE_TODOS \
    "$@" lee_lote || exit 1
