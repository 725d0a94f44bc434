#!/usr/bin/env bash
# Starts a local ngircd on 127.0.0.1:6667 for the lobby unless something already listens there.
# Look-ups are off so the server never sends traffic off the machine.
set -euo pipefail

if (exec 3<>/dev/tcp/127.0.0.1/6667) 2>/dev/null; then
    exit 0
fi

dir="${XDG_RUNTIME_DIR:-/tmp}/kestrune-ircd-$(id -u)"
mkdir -p "$dir/include"
chmod 755 "$dir" "$dir/include"
cat > "$dir/ngircd.conf" <<CONF
[Global]
	Name = irc.localhost
	Info = Kestrune local lobby
	AdminInfo1 = local
	AdminInfo2 = local
	AdminEMail = root@localhost
	Listen = 127.0.0.1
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
/usr/sbin/ngircd --config "$dir/ngircd.conf"
for _ in $(seq 50); do
    if (exec 3<>/dev/tcp/127.0.0.1/6667) 2>/dev/null; then
        echo "Local chat server ngircd listens on 127.0.0.1:6667"
        exit 0
    fi
    sleep 0.1
done
echo "warning: the local chat server did not start; see $dir/ngircd.conf" >&2
