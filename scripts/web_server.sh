#!/usr/bin/env bash
# Serves the CGI programs of a board root with lighttpd on 127.0.0.1, behind
# HTTP Basic authentication from the board's web password file.
#
#   scripts/web_server.sh start ROOT CGI_DIR [PORT]   prints the base URL
#   scripts/web_server.sh stop ROOT
#
# The configuration goes to ROOT/run/lighttpd.conf, the pid to
# ROOT/run/lighttpd.pid, errors to ROOT/run/lighttpd.log, the programs'
# standard error to ROOT/run/cgi_stderr.log. Without PORT a free
# port is picked. Programs answer under http://127.0.0.1:PORT/cgi-bin/NAME and
# get BOARD_ROOT (and CGI_TEST_SLEEP_MS and the sanitizers' options when they
# are set here) in their environment.
set -euo pipefail
cmd=${1:?usage: web_server.sh start ROOT CGI_DIR [PORT] | stop ROOT}
ROOT=$(cd "${2:?board root}" && pwd)
run=$ROOT/run
pidfile=$run/lighttpd.pid

if [ "$cmd" = stop ]; then
  if [ -f "$pidfile" ]; then
    kill "$(cat "$pidfile")" 2>/dev/null || true
    rm -f "$pidfile"
  fi
  exit 0
fi

CGI_DIR=$(cd "${3:?cgi dir}" && pwd)
passwd=$ROOT/opt/smp86xx/usr/etc/boa/www.passwd
[ -f "$passwd" ] || { echo "Error:  no web password file $passwd" >&2; exit 1; }
LIGHTTPD=${LIGHTTPD:-$(command -v lighttpd || echo /usr/sbin/lighttpd)}
mkdir -p "$run/www"

write_conf() {
  local env="\"BOARD_ROOT\" => \"$ROOT\""
  if [ -n "${CGI_TEST_SLEEP_MS:-}" ]; then env="$env, \"CGI_TEST_SLEEP_MS\" => \"$CGI_TEST_SLEEP_MS\""; fi
  # A sanitizer build's programs report where the caller's options say.
  local v
  for v in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
    if [ -n "${!v:-}" ]; then env="$env, \"$v\" => \"${!v}\""; fi
  done
  cat >"$run/lighttpd.conf" <<CONF
server.document-root = "$run/www"
server.bind = "127.0.0.1"
server.port = $1
server.pid-file = "$pidfile"
server.errorlog = "$run/lighttpd.log"
server.breakagelog = "$run/cgi_stderr.log"
server.modules = ("mod_alias", "mod_auth", "mod_authn_file", "mod_cgi", "mod_setenv")
alias.url = ("/cgi-bin/" => "$CGI_DIR/")
\$HTTP["url"] =~ "^/cgi-bin/" {
  cgi.assign = ("" => "")
}
# The board's password file: "admin:" and a DES-crypt hash.
auth.backend = "htpasswd"
auth.backend.htpasswd.userfile = "$passwd"
auth.require = ("/" => ("method" => "basic", "realm" => "controller", "require" => "valid-user"))
setenv.add-environment = ($env)
CONF
}

# A port given is used as it is; otherwise random ports are tried until
# lighttpd binds one (it exits at once when the port is taken).
for _ in $(seq 20); do
  port=${4:-$((20000 + RANDOM % 40000))}
  write_conf "$port"
  rm -f "$pidfile"
  if "$LIGHTTPD" -f "$run/lighttpd.conf" 2>>"$run/lighttpd.log"; then
    for _ in $(seq 50); do
      [ -s "$pidfile" ] && break
      sleep 0.1
    done
    echo "http://127.0.0.1:$port/cgi-bin/"
    exit 0
  fi
  [ -z "${4:-}" ] || break
done
echo "Error:  lighttpd did not start (see $run/lighttpd.log)" >&2
exit 1
