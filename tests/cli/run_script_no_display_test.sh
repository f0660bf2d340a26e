#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/run without a display: on the demo lab it lists the drives and ends with status 0, naming
# drive 5 as the lab's unreadable example; a demo lab where another drive cannot be read, or a lab
# the user chose, ends with the listing's own failure. scripts/run runs from a copy of the scripts
# folder whose setup and build do nothing, over this build's programs; TARNWELL_LAB keeps it off
# this machine's drives.
# Usage: run_script_no_display_test.sh RUN MAKE_LAB CLI CLI_TEST_LIB
run=$(realpath "$1")
make_lab=$(realpath "$2")
cli=$(realpath "$3")
. "$4"

# root/scripts: run itself, setup and build that do nothing, make-lab (real, or one that also breaks
# drive 2); root/build/bin: this build's tarnwell-cli and Tarnwell.
tree() {
    mkdir -p "$tmp/$1/scripts" "$tmp/$1/build/bin"
    cp "$run" "$tmp/$1/scripts/run"
    printf '#!/bin/sh\nexit 0\n' >"$tmp/$1/scripts/setup"
    cp "$tmp/$1/scripts/setup" "$tmp/$1/scripts/build"
    if [ "$2" = broken ]; then
        cat >"$tmp/$1/scripts/make-lab" <<EOF_LAB
#!/bin/sh
lab=\$("$make_lab" "\$1" | tail -n 1)
python3 - "\$lab" <<'EOF_PY'
import json, sys
lab = json.load(open(sys.argv[1]))
lab["drives"][2]["faults"] = {"openRefused": True}
json.dump(lab, open(sys.argv[1], "w"))
EOF_PY
echo "\$lab"
EOF_LAB
    else
        ln -s "$make_lab" "$tmp/$1/scripts/make-lab"
    fi
    chmod +x "$tmp/$1/scripts/"*
    ln -s "$cli" "$tmp/$1/build/bin/tarnwell-cli"
    ln -s "$(dirname "$cli")/Tarnwell" "$tmp/$1/build/bin/Tarnwell"
}

"$make_lab" "$tmp/own" >/dev/null
# name|make-lab|TARNWELL_LAB|exit status|a line it must print (empty: none)
while IFS='|' read -r name kind lab code says; do
    tree "$name" "$kind"
    expect "$code" "$name" env -u DISPLAY -u WAYLAND_DISPLAY TARNWELL_LAB="$lab" sh "$tmp/$name/scripts/run"
    grep -q "no display" "$tmp/$name.out" || fail "$name: does not say that there is no display: $(cat "$tmp/$name.out")"
    grep -q "Lab System SSD" "$tmp/$name.out" || fail "$name: no drive list: $(cat "$tmp/$name.out")"
    [ -z "$says" ] || grep -q "$says" "$tmp/$name.out" || fail "$name: lacks \"$says\": $(cat "$tmp/$name.out")"
done <<EOF_CASES
demo|real|auto|0|drive 5 is the demo lab's unreadable example
demo-broken|broken|auto|1|demo lab drive 2 cannot be read
own-lab|real|$tmp/own/lab.json|4|
EOF_CASES
[ "$failures" -eq 0 ] || exit 1
echo "scripts/run without a display: all checks passed"
