#!/usr/bin/env bash
# Installs those of the Debian packages named that are not installed (as root).
#   bash tests/instala_paquetes.sh PACKAGE...
# dpkg-query's status, not dpkg -s, so that a package removed but not purged counts as missing.
set -euo pipefail

faltan=()
for paquete in "$@"; do
    [ "$(dpkg-query -W -f '${db:Status-Status}' "$paquete" 2>/dev/null)" = installed ] ||
        faltan+=("$paquete")
done
if [ ${#faltan[@]} -gt 0 ]; then
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${faltan[@]}"
fi
