#!/usr/bin/env bash
# A local ngircd for the lobby on port 6667.
#
#   scripts/local-ircd.sh         start it unless something already listens on 127.0.0.1:6667
#   scripts/local-ircd.sh stop    stop the one this script started
#
# It listens on 127.0.0.1 only, so nobody else can reach it. KESTRUNE_IRCD_LAN=1 opens it to the LAN
# (all of this machine's addresses), for other players on the same network; that is a choice to make
# on purpose, never the default. Look-ups are off so the server never sends traffic off the machine.
set -euo pipefail

dir="${XDG_RUNTIME_DIR:-/tmp}/kestrune-ircd-$(id -u)"
pidfile="$dir/ngircd.pid"

listening() {
    (exec 3<>/dev/tcp/127.0.0.1/6667) 2>/dev/null
}

# The PID of the server this script started, when it still runs.
our_server() {
    [[ -r $pidfile ]] || return 1
    local pid
    pid=$(<"$pidfile")
    [[ $pid =~ ^[0-9]+$ ]] || return 1
    tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "--config $dir/ngircd.conf" || return 1
    echo "$pid"
}

if [[ ${1:-} == stop ]]; then
    if pid=$(our_server); then
        kill "$pid"
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        rm -f "$pidfile"
        echo "Local chat server stopped"
    else
        echo "No local chat server started by this script is running"
    fi
    exit 0
elif [[ -n ${1:-} ]]; then
    echo "usage: $0 [stop]" >&2
    exit 2
fi

lan="${KESTRUNE_IRCD_LAN:-0}"
if listening; then
    if [[ $lan == 1 ]] && ss -Hltn 'sport = :6667' | awk '{print $4}' | grep -qx '127.0.0.1:6667'; then
        echo "warning: a chat server listens on 127.0.0.1:6667 only; LAN players cannot reach it." >&2
        echo "         Stop it (scripts/local-ircd.sh stop) and start again with KESTRUNE_IRCD_LAN=1." >&2
    fi
    exit 0
fi

if [[ $lan == 1 ]]; then
    listen=0.0.0.0
else
    listen=127.0.0.1
fi

mkdir -p "$dir/include"
chmod 755 "$dir" "$dir/include"
cat >"$dir/ngircd.conf" <<CONF
[Global]
	Name = irc.localhost
	Info = Kestrune local lobby
	AdminInfo1 = local
	AdminInfo2 = local
	AdminEMail = root@localhost
	Listen = $listen
	Ports = 6667
	Network = Local
[Limits]
	MaxConnectionsIP = 0
	MaxNickLength = 30
[Options]
	DNS = no
	Ident = no
	PAM = no
	IncludeDir = $dir/include
CONF
chmod 644 "$dir/ngircd.conf"
# In the foreground of its own session, so its PID is known here and it outlives this script and the
# terminal; its own PID file could not be written once it has given up root's rights.
setsid /usr/sbin/ngircd --nodaemon --config "$dir/ngircd.conf" >"$dir/ngircd.log" 2>&1 </dev/null &
echo $! >"$pidfile"
for _ in $(seq 50); do
    if listening; then
        if [[ $lan == 1 ]]; then
            echo "Local chat server ngircd listens on port 6667 of every address of this machine (LAN)"
        else
            echo "Local chat server ngircd listens on 127.0.0.1:6667 (this machine only)"
        fi
        echo "Stop it with: scripts/local-ircd.sh stop"
        exit 0
    fi
    sleep 0.1
done
echo "warning: the local chat server did not start; see $dir/ngircd.log" >&2
