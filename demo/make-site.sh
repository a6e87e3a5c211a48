#!/usr/bin/env bash
# Prepares a working folder for the gateway from the demo site:
#   demo/make-site.sh <folder> <path of the TarvenDemoQueues tool>
# It copies the three XML files and the engine script, builds the two SQLite
# databases from their SQL afresh, writes odbc.ini for the folder, creates the
# site's queues (an existing queue is kept), and writes the registry file with the
# monitoring agent switched off unless the folder already has one. Running it again
# on the same folder is fine.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 <folder> <queue tool>" >&2
  exit 2
fi
demo=$(cd "$(dirname "$0")" && pwd)
tool=$2
if [ ! -x "$tool" ]; then
  echo "make-site: the queue tool '$tool' is not an executable (build target TarvenDemoQueues)" >&2
  exit 1
fi
command -v sqlite3 >/dev/null || { echo "make-site: sqlite3 is missing (scripts/setup.sh installs it)" >&2; exit 1; }

mkdir -p "$1"
site=$(cd "$1" && pwd)

# The SQLite ODBC driver, wherever this machine's architecture puts it.
driver=
for candidate in /usr/lib/*/odbc/libsqlite3odbc.so /usr/lib/odbc/libsqlite3odbc.so; do
  if [ -f "$candidate" ]; then driver=$candidate; break; fi
done
[ -n "$driver" ] || { echo "make-site: the SQLite ODBC driver (libsqliteodbc) is missing" >&2; exit 1; }

for file in StartupConfig.xml DatabaseConfig.xml ApplicationConfig.xml engine-script.txt; do
  cp "$demo/$file" "$site/$file"
done

# Each database is built aside and moved into place, so a failed build leaves none.
build_database() {
  local sql=$1 target=$2
  rm -f "$target.new"
  sqlite3 -bail "$target.new" < "$sql"
  mv -f "$target.new" "$target"
}
build_database "$demo/gateway.sql" "$site/gateway.db"
build_database "$demo/oms.sql" "$site/oms.db"
# This machine's own address too, beside the loopback row of the SQL: the gateway
# starts only where its address has a row. It takes the first IPv4 address of the
# interfaces off the loopback network, else the resolver's answer for the host name.
interface_address=$(hostname -I 2>/dev/null | tr ' ' '\n' | grep -E '^[0-9]+(\.[0-9]+){3}$' |
  grep -v '^127\.' | head -n 1 || true)
resolved_address=$(getent ahostsv4 "$(hostname)" 2>/dev/null | awk 'NR == 1 {print $1}' || true)
for address in $(printf '%s\n' "$interface_address" "$resolved_address" | sort -u); do
  if [[ "$address" =~ ^[0-9]+(\.[0-9]+){3}$ && "$address" != 127.0.0.1 ]]; then
    sqlite3 -bail "$site/gateway.db" \
      "INSERT INTO tbl_FIXConfiguration VALUES (1001, '$address', 9400);"
  fi
done

ini=$(<"$demo/odbc.ini.in")
ini=${ini//@SITE@/"$site"}
ini=${ini//@DRIVER@/"$driver"}
printf '%s\n' "$ini" > "$site/odbc.ini.new"
mv -f "$site/odbc.ini.new" "$site/odbc.ini"

queues=()
while IFS= read -r line || [ -n "$line" ]; do
  line=${line%%#*}
  line=${line#"${line%%[![:space:]]*}"}
  line=${line%"${line##*[![:space:]]}"}
  [ -n "$line" ] && queues+=("$line")
done < "$demo/queues.txt"
"$tool" "${queues[@]}"

# The monitoring agent's key; kept when the folder has a registry file already.
if [ ! -e "$site/registry" ]; then
  (
    umask 077
    printf '%s\n' 'TarvenGateway registry 1' \
      '[HKEY_LOCAL_MACHINE\SOFTWARE\ZOR-Urezaro\INTEGRATED\BravikSettings]' \
      'ConnectToHost=1:0%00' > "$site/registry"
  )
fi

echo "make-site: the demo site is ready in $site"
