#!/usr/bin/env bash
# Installs the Debian packages of the groups named (see paquetes.txt) that are not installed,
# through sudo when not run as root. Further arguments that are not groups are packages.
#   bash herramientas/instala_paquetes.sh GROUP|PACKAGE...
# dpkg-query's status, not dpkg -s, so that a package removed but not purged counts as missing.
set -euo pipefail
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

paquetes=()
for nombre in "$@"; do
    linea=$(grep -E "^$nombre[[:space:]]" "$raiz/herramientas/paquetes.txt" || true)
    if [ -n "$linea" ]; then
        read -r -a grupo <<<"$linea"
        paquetes+=("${grupo[@]:1}")
    else
        paquetes+=("$nombre")
    fi
done

faltan=()
for paquete in "${paquetes[@]}"; do
    [ "$(dpkg-query -W -f '${db:Status-Status}' "$paquete" 2>/dev/null)" = installed ] ||
        faltan+=("$paquete")
done
[ ${#faltan[@]} -eq 0 ] && exit 0

como_root=()
[ "$(id -u)" -eq 0 ] || como_root=(sudo)
"${como_root[@]}" apt-get update -q
"${como_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${faltan[@]}"
