#!/usr/bin/env bash
# Installs the built package into a fresh minimal Debian root and uses it there as a person
# would: an ordinary user starts the window under Xvfb (the browser's sandbox on), loads an XML
# and an XSL file through the file dialogs, visits every page, saves the result and the page
# text, then runs `sulvana-cli transform`. Then opens a document that names its stylesheet from
# the command line, and again as a desktop opens a file (its desktop entry, as the default
# application for XML). Any error box, crash or wrong file fails the check.
# Slow (debootstrap fetches a base system), so not part of .ci/run. Needs root.
#
# Usage: scripts/package-check.sh [--suite SUITE] [--root DIR] [--ccache] [--display N] [--tests | --tests-only]
#                                  [PACKAGE.deb]
#   --suite SUITE  bookworm (Debian 12, the default) or trixie (Debian 13)
#   --tests        first run the README's test command (scripts/test.sh, as CI runs it) on the
#                  working tree in a copy of the fresh root, then check the package
#   --tests-only   the test command alone, no package
#   PACKAGE.deb    the package to check. Default on bookworm: the one in build-pkg/ (see
#                  scripts/package.sh). Default on other suites: built with scripts/package.sh
#                  in a copy of the fresh root, since the binary is tied to the suite's Qt
#   --root DIR     use DIR as the root (made by debootstrap when missing) and keep it afterwards,
#                  with the build root beside it as DIR-build
#   --ccache       let the build in the root use this machine's ccache folder
#   --display N    the X display number for Xvfb (default: the first free one)
#
# Screenshots of every step and the program's output go to build-pkg/package-check/.
set -euo pipefail
cd "$(dirname "$0")/.."

root=
deb=
suite=bookworm
use_ccache=0
display=
tests=0
while (($#)); do
  case $1 in
    --root) root=$(realpath -m "$2"); shift 2 ;;
    --suite) suite=$2; shift 2 ;;
    --ccache) use_ccache=1; shift ;;
    --display) display=$2; shift 2 ;;
    --tests) tests=1; shift ;;
    --tests-only) tests=2; shift ;;
    -h | --help) sed -n '2,25p' "$0"; exit 0 ;;
    *) deb=$1; shift ;;
  esac
done
case $suite in
  bookworm | trixie) ;;
  *) echo "package-check.sh: unknown suite '$suite' (bookworm or trixie)" >&2; exit 2 ;;
esac
if [ "$(id -u)" -ne 0 ]; then
  echo "package-check.sh: needs root (debootstrap, mounts, a second user)" >&2
  exit 2
fi
# Without a package named, Debian 12's comes from build-pkg/ and another suite's is built there.
build_in_root=0
if ((tests == 2)); then
  :
elif [ -n "$deb" ]; then
  deb=$(realpath "$deb")
elif [ "$suite" = bookworm ]; then
  deb=$(ls build-pkg/sulvana_*.deb 2>/dev/null | head -n 1 || true)
  [ -n "$deb" ] || { echo "package-check.sh: no package; run scripts/package.sh first" >&2; exit 2; }
  deb=$(realpath "$deb")
else
  build_in_root=1
fi
out=$PWD/build-pkg/package-check
[ "$suite" = bookworm ] || out+=-$suite
rm -rf "$out"
mkdir -p "$out"

extra=()
((use_ccache)) && extra+=(ccache)
scripts/install-deps.sh debootstrap "${extra[@]}"
ccache_dir=
((use_ccache)) && ccache_dir=$(ccache -k cache_dir) && mkdir -p "$ccache_dir"

# The Debian mirror that apt on this machine uses (deb822 .sources or one-line .list files).
mirror=$(
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null |
    awk '/^URIs:/ { for (i = 2; i <= NF; i++) print $i }
         /^deb / { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; break } }' |
    grep -E '/debian/?$' | head -n 1 || true
)
mirror=${mirror:-http://deb.debian.org/debian}

started=$SECONDS
stage_name=
stage_start=$SECONDS
timings=()
stage() { # closes the step before, opens the next
  [ -z "$stage_name" ] || timings+=("$(printf '%5d s  %s' $((SECONDS - stage_start)) "$stage_name")")
  stage_name=$1
  stage_start=$SECONDS
  [ -z "$1" ] || echo "== $1"
}

keep=1
if [ -z "$root" ]; then
  keep=0
  root=$(mktemp -d /var/tmp/sulvana-check.XXXXXX)/root
fi
finish() {
  local status=$?
  stage ""
  printf '%s\n' "${timings[@]}"
  printf '%5d s  in all\n' $((SECONDS - started))
  if ((status)); then
    echo "package-check.sh: FAILED (exit $status) after $((SECONDS - started)) s; see $out" >&2
  fi
  ((keep)) || rm -rf "$(dirname "$root")"
}
trap finish EXIT

# Runs a command in the root. A mount namespace of its own with pivot_root, not chroot: inside
# a chroot the kernel refuses the user namespaces that the browser's sandbox is built on. In a
# process namespace of its own, too: whatever the command leaves running ends with it.
in_root_at() { # root, "HOST-DIR:DIR-IN-ROOT ..." to mount there as well, command...
  unshare --mount --pid --fork /bin/sh -ec '
    root=$1; shift
    binds=$1; shift
    mount --make-rprivate /
    mount --bind "$root" "$root"
    for bind in $binds; do
      mkdir -p "$root/${bind#*:}"
      mount --bind "${bind%%:*}" "$root/${bind#*:}"
    done
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    mount -t tmpfs -o mode=755 tmpfs "$root/run"
    cd "$root"
    mkdir -p .oldroot
    pivot_root . .oldroot
    umount -l /.oldroot
    exec chroot . /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"' \
    in_root "$@"
}
in_root() { in_root_at "$root" "" "$@"; }

stage "debootstrap $suite from $mirror into $root"
if [ ! -x "$root/usr/bin/apt-get" ]; then
  debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$out/debootstrap.log" 2>&1 ||
    { tail -n 20 "$out/debootstrap.log" >&2; exit 1; }
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
printf 'deb %s %s main\ndeb %s %s-updates main\n' "$mirror" "$suite" "$mirror" "$suite" >"$root/etc/apt/sources.list"

# The working tree as it is, without build folders, into DIR/src/sulvana.
copy_tree() {
  rm -rf "$1/src/sulvana"
  mkdir -p "$1/src/sulvana"
  git ls-files -z --cached --others --exclude-standard |
    tar --null --files-from=- --ignore-failed-read -c | tar -x -C "$1/src/sulvana"
}

if ((tests)); then
  # Another fresh copy, so that what the test command installs stays out of the package's roots.
  stage "scripts/test.sh in a copy of the $suite root"
  tests_root=$root-tests
  rm -rf "$tests_root"
  cp -a "$root" "$tests_root"
  copy_tree "$tests_root"
  # The shared test data (the W3C suite) where a clone finds it: beside the repository.
  shared_bind=
  for candidate in ../shared ../../shared; do
    if [ -d "$candidate/testdata" ]; then shared_bind="$(realpath "$candidate"):/src/shared"; break; fi
  done
  tests_binds=("$shared_bind")
  tests_env=(CI=true)
  if ((use_ccache)); then
    tests_binds+=("$ccache_dir:/var/cache/sulvana-ccache")
    tests_env+=(CCACHE_DIR=/var/cache/sulvana-ccache)
  fi
  status=0
  in_root_at "$tests_root" "${tests_binds[*]}" env "${tests_env[@]}" sh -ec '
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    if [ -n "$CCACHE_DIR" ]; then
      apt-get install -y -qq --no-install-recommends ccache
      export CMAKE_ARGS="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
    fi
    cd /src/sulvana
    scripts/test.sh' >"$out/test.log" 2>&1 || status=$?
  grep -E 'warning:|error:' "$out/test.log" | sort -u >"$out/test-warnings.log" || true
  grep -E 'tests passed|tests failed' "$out/test.log" || true
  ((keep)) || rm -rf "$tests_root"
  if ((status)); then
    tail -n 60 "$out/test.log" >&2
    echo "package-check.sh: scripts/test.sh failed in the $suite root; see $out/test.log" >&2
    exit 1
  fi
  ((tests == 2)) && exit 0
fi

if ((build_in_root)); then
  # A copy of the fresh root, so that the build's packages do not hide a Depends the package lacks.
  stage "scripts/package.sh in a copy of the $suite root"
  build_root=$root-build
  [ -x "$build_root/usr/bin/apt-get" ] || { rm -rf "$build_root"; cp -a "$root" "$build_root"; }
  copy_tree "$build_root"
  build_binds=()
  build_env=()
  if ((use_ccache)); then
    build_binds=("$ccache_dir:/var/cache/sulvana-ccache")
    build_env=(CCACHE_DIR=/var/cache/sulvana-ccache)
  fi
  status=0
  in_root_at "$build_root" "${build_binds[*]}" env "${build_env[@]}" sh -ec '
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    [ -z "$CCACHE_DIR" ] || apt-get install -y -qq --no-install-recommends ccache
    cd /src/sulvana
    scripts/package.sh' >"$out/build.log" 2>&1 || status=$?
  grep -E 'warning:|error:' "$out/build.log" | sort -u >"$out/build-warnings.log" || true
  if ((status)); then
    tail -n 40 "$out/build.log" >&2
    echo "package-check.sh: scripts/package.sh failed in the $suite root; see $out/build.log" >&2
    exit 1
  fi
  echo "compiler warnings: $(grep -c 'warning:' "$out/build-warnings.log" || true)"
  deb=$(ls "$build_root"/src/sulvana/build-pkg/sulvana_*.deb)
  cp "$deb" "$out/"
fi
rm -rf "$root/tmp/package" "$root/tmp/shots"
mkdir -p "$root/tmp/package"
cp "$deb" "$root/tmp/package/"

stage "apt-get install $(basename "$deb")"
in_root sh -ec '
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends /tmp/package/*.deb >/tmp/apt-package.log
  dpkg -s sulvana | grep -E "^(Status|Version):"
  # What a person brings along: a display, and hands on it (keys, clicks, screenshots).
  apt-get install -y -qq --no-install-recommends xvfb xauth xdotool imagemagick >/tmp/apt-tools.log
  # And what a desktop opens files with: the MIME database, the entries'"'"' cache, gio and xdg-mime.
  apt-get install -y -qq --no-install-recommends shared-mime-info desktop-file-utils libglib2.0-bin \
    xdg-utils >/tmp/apt-desktop.log
  update-desktop-database /usr/share/applications
  id person >/dev/null 2>&1 || useradd --create-home --shell /bin/bash person'
cp "$root/tmp/apt-package.log" "$out/"

# The files the person works with, and what the window should make of them.
work=$root/home/person/work
rm -rf "$work"
mkdir -p "$work"
cat >"$work/puuviljad.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<puuviljad>
  <vili nimi="Õun" hind="0.50"/>
  <vili nimi="Pirn" hind="0.75"/>
  <vili nimi="Ploom" hind="1.20"/>
</puuviljad>
EOF
cat >"$work/tabel.xsl" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:template match="/">
    <html><body>
      <h1>Puuviljad ja hinnad</h1>
      <table border="1">
        <xsl:for-each select="puuviljad/vili">
          <tr><td><xsl:value-of select="@nimi"/></td><td><xsl:value-of select="@hind"/></td></tr>
        </xsl:for-each>
      </table>
      <p>Kokku <xsl:value-of select="count(puuviljad/vili)"/> vilja.</p>
    </body></html>
  </xsl:template>
</xsl:stylesheet>
EOF
# The same data, naming its stylesheet as a browser would take it.
sed '1a <?xml-stylesheet type="text/xsl" href="tabel.xsl"?>' "$work/puuviljad.xml" >"$work/hinnakiri.xml"

cat >"$root/tmp/drive.sh" <<'EOF'
#!/bin/bash
# Runs as the ordinary user "person" in the fresh root.
set -Eeuo pipefail
shots=/tmp/shots
mkdir -p "$shots"
cd ~/work
n=0
fail() {
  echo "FAIL: $*" >&2
  import -window root "$shots/failure.png" 2>/dev/null || true
  exit 1
}
trap 'fail "line $LINENO: $BASH_COMMAND"' ERR
shot() { n=$((n + 1)); import -window root "$shots/$(printf %02d "$n")-$1.png"; }
# A visible window by its exact caption. Windows that come and go while xdotool looks can make
# it fail with an X error, so it looks again.
find_window() { # caption, seconds
  local i id
  for ((i = 0; i < $2 * 4; i++)); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.25
  done
  return 1
}
# A process that has ended. One started by gio is no child of ours: nobody reaps it here, so
# it stays a zombie.
gone() { # pid
  local state
  read -r _ _ state _ 2>/dev/null <"/proc/$1/stat" || return 0
  [ "$state" = Z ]
}
# The error box carries the application title as its caption.
no_error_box() {
  if find_window 'XML->XSL->Tulemus' 1 >/dev/null; then
    shot error-box
    fail "an error box is shown after: $1"
  fi
  ! gone "$app" || fail "the program has ended after: $1"
}
# Waits until the screen stops changing (a page loading, a dialog closing).
settle() {
  local before=/tmp/settle-a.png now=/tmp/settle-b.png i
  import -window root "$before"
  for i in $(seq 1 120); do
    sleep 0.5
    import -window root "$now"
    if compare -metric AE "$before" "$now" null: 2>/dev/null; then return 0; fi
    mv "$now" "$before"
  done
  fail "the screen did not settle"
}
# Looked up anew each time: the window gets a new X window when the browser first shows.
click() { # window-relative x y
  local win
  win=$(find_window 'Sulvana :: IT Virelant 2005' 10) || fail "the window is gone"
  xdotool mousemove --window "$win" "$1" "$2" click 1
}
# A Qt file dialog: the name field has the focus; a typed full name and Return choose it.
choose_file() { # dialog caption, full file name
  local dialog i
  dialog=$(find_window "$1" 30) || fail "no file dialog \"$1\""
  xdotool windowfocus "$dialog" 2>/dev/null || true
  sleep 0.5
  xdotool type --delay 20 "$2"
  shot "dialog"
  for i in 1 2 3; do
    # Return first closes the completion list, if it shows, then accepts the name.
    xdotool key Return
    sleep 1
    find_window "$1" 1 >/dev/null || return 0
  done
  fail "the file dialog \"$1\" did not take $2"
}
next_page() { # Ctrl+Tab, with the focus on a control inside the page control
  xdotool key ctrl+Tab
  settle
}

# The display asked for, or else the first free one; its number is written to the pipe when
# the server is ready.
exec 3< <(Xvfb ${CHECK_DISPLAY:+:$CHECK_DISPLAY} -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/tmp/xvfb.log)
read -r -t 30 display <&3 || fail "Xvfb did not start"
export DISPLAY=:$display
# As a desktop session provides it.
export XDG_RUNTIME_DIR=/run/user/$(id -u)

sulvana >/tmp/sulvana.log 2>&1 &
app=$!
win=$(find_window 'Sulvana :: IT Virelant 2005' 60) || fail "the window did not open"
xdotool windowfocus "$win"
unset win
settle
shot start

# The buttons sit at 8,8 in the bar at the top of each page, below the tab row.
# The tab row is 24 pixels high under Qt's own style and DejaVu Sans, as on a fresh system.
button_y=$((24 + 8 + 12))

click 60 "$button_y" # "Lae XML fail"
choose_file "Ava XML fail" "$HOME/work/puuviljad.xml"
settle
no_error_box "Lae XML fail"
shot xml-loaded

next_page
no_error_box "page XSL fail"
click 60 "$button_y" # "Lae XLS fail"
choose_file "Ava XSL fail" "$HOME/work/tabel.xsl"
settle
no_error_box "Lae XLS fail"
shot xsl-loaded

next_page
no_error_box "page Tulemus"
shot result
click 70 "$button_y" # "Salvesta tulemus faili"
choose_file "Salvesta tulemus faili" "$HOME/work/tulemus.html"
settle
no_error_box "Salvesta tulemus faili"

next_page
no_error_box "page Vaata tulemust HTMLina"
shot preview
click 70 "$button_y" # "Salvesta tekstina"
choose_file "Salvesta tulemus faili" "$HOME/work/leht.txt"
settle
no_error_box "Salvesta tekstina"

next_page
no_error_box "page XML puu"
shot tree
next_page
no_error_box "back to page XML lähtefail"
shot back

# The pages are drawn by renderer processes inside the sandbox (seccomp filter mode 2); the
# renderers are forks of the zygote and carry its command line.
sandboxed=0
for dir in /proc/[0-9]*; do
  cmd=$(tr '\0' ' ' <"$dir/cmdline" 2>/dev/null) || continue
  case $cmd in *QtWebEngineProcess*) ;; *) continue ;; esac
  case $cmd in *--no-sandbox*) fail "a browser process runs with --no-sandbox: $cmd" ;; esac
  if grep -q '^Seccomp:[[:space:]]*2' "$dir/status" 2>/dev/null; then sandboxed=$((sandboxed + 1)); fi
done
((sandboxed > 0)) || fail "no browser process runs in the sandbox"
echo "browser processes in the sandbox: $sandboxed"
# No window manager here to draw a close button: the program ends by signal.
kill "$app"
wait "$app" 2>/dev/null || true

# What the window saved and showed, against the command line and the expected text.
sulvana-cli transform puuviljad.xml tabel.xsl -o cli.html || fail "sulvana-cli transform"
cmp tulemus.html cli.html || fail "the saved result differs from sulvana-cli transform"
grep -q '<td>Õun</td>' tulemus.html || fail "the result lacks the first fruit"
for text in 'Puuviljad ja hinnad' 'Õun' 'Kokku 3 vilja.'; do
  grep -qF "$text" leht.txt || fail "the saved page text lacks \"$text\""
done
# The program's folder is root's: the work file went to the user's own, private folder.
[ ! -e /usr/bin/temp.res ] || fail "temp.res in /usr/bin"
cmp "$XDG_RUNTIME_DIR/sulvana/temp.res" tulemus.html || fail "temp.res is not the result"
[ "$(stat -c %a "$XDG_RUNTIME_DIR/sulvana")" = 700 ] || fail "the work file's folder is open to others"
mkdir -p ~/cli-tree
(cd ~/cli-tree && sulvana-cli tree ~/work/puuviljad.xml) || fail "sulvana-cli tree"
cmp XMLTree.log ~/cli-tree/XMLTree.log || fail "XMLTree.log differs from sulvana-cli tree"

# Ends the program that shows the window and waits until it has gone.
stop_app() {
  local i
  kill "$app"
  wait "$app" 2>/dev/null || true
  for i in $(seq 1 40); do
    ! gone "$app" || return 0
    sleep 0.25
  done
  fail "the program did not end"
}
# A window just opened on a document that names its stylesheet shows the rendered page. Its
# button there saves the page's text, which only that page has (the result page saves markup).
shows_rendered_page() { # how the window was opened, name for the screenshot and the text
  local win i
  find_window 'Sulvana :: IT Virelant 2005' 60 >/dev/null || fail "the window did not open ($1)"
  # Looked up once the page is drawn: the browser's first showing gives the window a new X
  # window, and the one found before may be gone.
  settle
  app=
  for i in $(seq 1 20); do
    win=$(find_window 'Sulvana :: IT Virelant 2005' 10) || fail "the window is gone ($1)"
    app=$(xdotool getwindowpid "$win" 2>/dev/null) && xdotool windowfocus "$win" 2>/dev/null && break
    app=
    sleep 0.5
  done
  [ -n "$app" ] || fail "no process for the window ($1)"
  no_error_box "$1"
  shot "$2"
  click 70 "$button_y" # "Salvesta tekstina"
  choose_file "Salvesta tulemus faili" "$HOME/work/$2.txt"
  settle
  no_error_box "Salvesta tekstina, $1"
  for text in 'Puuviljad ja hinnad' 'Õun' 'Kokku 3 vilja.'; do
    grep -qF "$text" "$2.txt" || fail "$1: the saved page text lacks \"$text\""
  done
  if grep -q '<' "$2.txt"; then fail "$1: markup saved, so not the rendered page"; fi
  cmp "$XDG_RUNTIME_DIR/sulvana/temp.res" tulemus.html || fail "$1: temp.res is not the result"
  stop_app
}

# Each window writes the result afresh.
rm "$XDG_RUNTIME_DIR/sulvana/temp.res"
sulvana hinnakiri.xml >/tmp/sulvana-cmdline.log 2>&1 &
shows_rendered_page "sulvana hinnakiri.xml" cmdline

# As a desktop opens a file: the entry's MimeType put it in the cache of update-desktop-database,
# the person makes it the default for XML, and gio starts it through the entry's Exec line.
entry=ee.virelant.sulvana.desktop
for type in application/xml text/xml application/xslt+xml; do
  grep -q "^$type=\(.*;\)\?$entry;" /usr/share/applications/mimeinfo.cache ||
    fail "mimeinfo.cache does not offer $entry for $type"
done
xdg-mime default "$entry" application/xml
[ "$(xdg-mime query default application/xml)" = "$entry" ] || fail "xdg-mime did not take $entry"
type=$(gio info -a standard::content-type hinnakiri.xml | sed -n 's/^ *standard::content-type: //p')
[ "$type" = application/xml ] || fail "gio takes hinnakiri.xml for $type"
gio mime application/xml | tee /tmp/gio-mime.txt
grep -q "^Default application for .*: $entry\$" /tmp/gio-mime.txt || fail "gio has another default for XML"
rm "$XDG_RUNTIME_DIR/sulvana/temp.res"
gio open "$HOME/work/hinnakiri.xml" || fail "gio open hinnakiri.xml"
shows_rendered_page "gio open hinnakiri.xml" desktop
echo "all steps passed"
EOF
chmod 755 "$root/tmp/drive.sh"
in_root chown -R person:person /home/person/work

stage "the window and sulvana-cli as the ordinary user"
status=0
in_root sh -ec '
  uid=$(id -u person)
  install -d -m 700 -o person -g person /run/user/$uid
  exec runuser -u person -- env HOME=/home/person USER=person LOGNAME=person \
    PATH=/usr/bin:/bin LANG=C.UTF-8 CHECK_DISPLAY="$1" /tmp/drive.sh' sh "$display" >"$out/drive.log" 2>&1 || status=$?
cp -r "$root/tmp/shots" "$out/" 2>/dev/null || true
cp "$root"/tmp/sulvana*.log "$root/tmp/gio-mime.txt" "$out/" 2>/dev/null || true
cat "$out/drive.log"
((status == 0)) || exit 1
