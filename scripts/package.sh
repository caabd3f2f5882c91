#!/usr/bin/env bash
# Builds the Debian package with CPack (Release, in build-package/), runs
# lintian on it, then unpacks it into a scratch root and checks what it
# installs: the file list (the module under the multiarch lib, nothing in
# bin/ but the programs, no placeholder in the control file or the manual),
# systemd-analyze verify on the units where systemd-analyze exists, where
# kelvato1 finds its module (from its own directory, or in the one built
# into it); then it runs the installed kelvato2 and kelvato1 over a demo
# board, in a mount namespace where the package lies over /usr (root, or
# unprivileged user namespaces, are needed for that). As root, dpkg then
# installs, upgrades, removes, reinstalls and purges the native package
# over this machine's own system, in a mount namespace of overlays that
# keeps the machine as it was, and the boards' timers are checked at each
# step (check_lifecycle). With --arm64 it does
# the same for an arm64 package cross-built with cmake/aarch64-linux-gnu.cmake (in
# build-package-arm64/), with --armhf for an armhf one (32-bit ARM, as
# Raspberry Pi OS 32-bit runs) cross-built with cmake/arm-linux-gnueabihf.cmake
# (in build-package-armhf/); their programs run under qemu through
# binfmt_misc, as scripts/cross-prereqs.sh sets up. --arm64-only and
# --armhf-only leave the native package out.
#
#   bash scripts/package.sh [--arm64] [--armhf] [--arm64-only] [--armhf-only]
#
# Environment: LINTIAN_FAIL_ON  lintian's --fail-on (default "error";
#                               "none" only reports),
#              KEEP_ROOT=1      keep the scratch roots,
#              KELVATO_JOBS     build jobs (default: every processor).
# Exits non-zero when a build, lintian (per LINTIAN_FAIL_ON) or a check of
# the installed files or of their run fails.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

native=1
cross=()
for arg in "$@"; do
  case "$arg" in
    --arm64 | --armhf) cross+=("${arg#--}") ;;
    --arm64-only | --armhf-only) arg=${arg#--}; cross+=("${arg%-only}"); native=0 ;;
    -h|--help) sed -n '2,29p' "$0"; exit 0 ;;
    *) echo "package.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done
# cross_triplet ARCH: the GNU triplet of a cross-built architecture.
cross_triplet() {
  case "$1" in
    arm64) echo aarch64-linux-gnu ;;
    armhf) echo arm-linux-gnueabihf ;;
  esac
}
fail_on="${LINTIAN_FAIL_ON:-error}"

sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v ninja >/dev/null || need+=(ninja-build)
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
command -v lintian >/dev/null || need+=(lintian)
command -v file >/dev/null || need+=(file)
for arch in "${cross[@]}"; do
  command -v "$(cross_triplet "$arch")-g++" >/dev/null || need+=("g++-$(cross_triplet "$arch")")
done
if [ ${#need[@]} -gt 0 ]; then
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${need[@]}"
fi

jobs=${KELVATO_JOBS:-$(nproc)}
status=0

# deb_flags ARCH NAME: Debian's build flags for that architecture, all
# hardening on (bindnow, PIE, fortify, stack protector, relro).
deb_flags() {
  DEB_HOST_ARCH="$1" DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$2" 2>/dev/null
}

# build_deb DIR DEB_ARCH [cmake arguments...]: configures, builds and packs;
# sets $deb to the package made.
build_deb() {
  local dir=$1 arch=$2
  shift 2
  # Debian's build flags for that architecture, hardening on.
  local cxxflags ldflags
  cxxflags="$(deb_flags "$arch" CXXFLAGS) $(deb_flags "$arch" CPPFLAGS)"
  ldflags="$(deb_flags "$arch" LDFLAGS)"
  local multiarch
  multiarch=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
  echo "== $arch: configure and build in $dir"
  mkdir -p "$dir"
  # Prefix /usr and the multiarch library directory, as debhelper gives
  # them (GNUInstallDirs picks lib/<multiarch> itself only when native).
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR="lib/$multiarch" \
    -DKELVATO_MODULE_DIR="/usr/lib/$multiarch/kelvato" -DKELVATO_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
    -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" \
    "$@" >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs"
  rm -f "$dir"/kelvato_*.deb
  (cd "$dir" && cpack -G DEB >cpack.log 2>&1) || { cat "$dir/cpack.log"; return 1; }
  deb=$(ls "$dir"/kelvato_*_"$arch".deb)
  echo "== $arch: $deb"
  dpkg-deb --field "$deb" Package Version Architecture Depends Section Priority Installed-Size
}

run_lintian() {
  echo "== lintian $1"
  local rc=0
  # Every tag, the overridden ones too (as O:, with the reason from
  # packaging/lintian-overrides). --show-overrides makes lintian exit 2, so
  # the verdict comes from a second run without it: exit status 1 means a
  # tag at the LINTIAN_FAIL_ON level or worse.
  lintian --display-info --pedantic --show-overrides "$1" 2>&1 \
    | grep -v '^running with root privileges' || true
  lintian --fail-on "$fail_on" --pedantic "$1" >/dev/null 2>&1 || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "lintian: exit status $rc (fail-on: $fail_on)"
    status=1
  else
    echo "lintian: passed (fail-on: $fail_on)"
  fi
}

# in_installed_view ROOT COMMAND...: runs COMMAND in a mount namespace of
# its own where ROOT/usr (the unpacked package) lies over the machine's /usr
# (overlayfs, the package's files on top): the programs are where dpkg
# would put them, and kelvato1's compiled-in module directory
# /usr/lib/<multiarch>/kelvato exists, while the machine itself is left
# alone. As root a mount namespace is enough; others get a user namespace.
in_installed_view() {
  local root=$1
  shift
  local ns=(unshare --mount)
  [ "$(id -u)" -eq 0 ] || ns=(unshare --map-root-user --mount)
  # shellcheck disable=SC2016  # $0 and $@ are the inner shell's
  "${ns[@]}" -- sh -c 'mount -t overlay kelvato-install-test -o "lowerdir=$0/usr:/usr" /usr && exec "$@"' \
    "$root" "$@"
}

# make_board DEMO DIR: a demo board under DIR (8 areas, area 5 without a
# list); prints the environment lines it needs.
make_board() {
  "$1" --areas 8 --entries 12 --seed 7 -- "$2"
}

# installed_run ROOT BOARD OUT PROGRAM...: PROGRAM in the installed view,
# from the board's directory, with only the board's environment and a PATH
# of system directories; standard output and error to OUT.out, OUT.err.
installed_run() {
  local root=$1 board=$2 out=$3
  shift 3
  local env_lines vars=()
  env_lines=$(cat "$board.env")
  while IFS= read -r line; do vars+=("$line"); done <<<"$env_lines"
  (cd "$board" && in_installed_view "$root" env -i PATH=/usr/bin:/bin "${vars[@]}" "$@" \
     </dev/null >"$out.out" 2>"$out.err")
}

# demo_run_installed ROOT MULTIARCH DEMO PKG: the demo board run by the
# installed kelvato2 and kelvato1, each on a board of its own; bad() for
# each thing that is not as it should be.
demo_run_installed() {
  local root=$1 multiarch=$2 demo=$3 pkg=$4
  local work module_dir="/usr/lib/$multiarch/kelvato" version program
  version=$(dpkg-deb --field "$pkg" Version)
  version=${version%-*}
  work=$(mktemp -d /tmp/kelvato-demo-run.XXXXXX)
  if ! in_installed_view "$root" true 2>"$work/view.err"; then
    bad "no mount namespace with overlayfs here ($(head -1 "$work/view.err")): the installed programs were not run; run as root"
    rm -rf "$work"
    return
  fi
  echo "  installed view: the package's usr/ over /usr in a private mount namespace"

  # The package has one copy of the module, alone in its directory, none
  # beside the programs.
  [ "$(find "$root" -name libkelvato-rt.so | wc -l)" -eq 1 ] || bad "more than one libkelvato-rt.so in the package"
  [ "$(ls -A "$root$module_dir")" = libkelvato-rt.so ] \
    || bad "$module_dir should hold libkelvato-rt.so alone; it holds: $(ls -A "$root$module_dir" | tr '\n' ' ')"
  # kelvato1 in an empty directory, with the system's PATH: status 2 (no
  # SFFAREA.DAT) once it has loaded its module, 1 when it found none.
  mkdir "$work/empty" "$work/alone"
  kelvato1_status() {
    local rc=0
    (cd "$work/empty" && "$@" </dev/null >"$work/k1.out" 2>"$work/k1.err") || rc=$?
    echo "$rc"
  }
  # Unpacked anywhere, kelvato1 finds the module from its own directory.
  if [ "$(kelvato1_status env -i PATH=/usr/bin:/bin "$root/usr/bin/kelvato1")" -eq 2 ]; then
    echo "  checked: unpacked in $root, kelvato1 loads its module from its own directory"
  else
    bad "unpacked in $root, kelvato1 found no module: $(head -1 "$work/k1.err")"
  fi
  # A copy of kelvato1 alone has only the directory built into it: outside
  # the view it names every place it tried, in the view it finds the module.
  cp "$root/usr/bin/kelvato1" "$work/alone/kelvato1"
  local places="the current directory, /usr/bin, /bin, $work/lib/$multiarch/kelvato, $module_dir"
  if [ -e "$module_dir/libkelvato-rt.so" ]; then
    echo "  not shown: kelvato1 alone fails without the view (this machine has $module_dir/libkelvato-rt.so)"
  elif [ "$(kelvato1_status env -i PATH=/usr/bin:/bin "$work/alone/kelvato1")" -eq 1 ] \
       && [ "$(cat "$work/k1.err")" = "kelvato1: run-time support libkelvato-rt.so not loaded: not found in $places" ]; then
    echo "  checked: kelvato1 alone exits 1 naming every place: $places"
  else
    bad "kelvato1 alone outside the view: $(head -1 "$work/k1.err")"
  fi
  if [ "$(kelvato1_status in_installed_view "$root" env -i PATH=/usr/bin:/bin "$work/alone/kelvato1")" -eq 2 ]; then
    echo "  checked: kelvato1 alone, in the view, loads the module in $module_dir, built into it"
  else
    bad "kelvato1 alone in the view did not load $module_dir/libkelvato-rt.so: $(head -1 "$work/k1.err")"
  fi

  # Each program's version, with or without its module.
  for program in kelvato2 kelvato1; do
    (cd "$work/empty" && in_installed_view "$root" env -i PATH=/usr/bin:/bin \
       "/usr/bin/$program" --version </dev/null >"$work/$program.version" 2>"$work/$program.err") \
      || bad "/usr/bin/$program --version failed: $(head -1 "$work/$program.err")"
    [ "$(cat "$work/$program.version")" = "$program $version" ] \
      || bad "/usr/bin/$program --version says \"$(cat "$work/$program.version")\", not \"$program $version\""
  done

  # The demo board, once per program, at the same time.
  local pids=() title="Installed package test"
  for program in kelvato2 kelvato1; do
    make_board "$demo" "$work/$program-board" >"$work/$program-board.env" \
      || { bad "$demo failed"; rm -rf "$work"; return; }
  done
  for program in kelvato2 kelvato1; do
    installed_run "$root" "$work/$program-board" "$work/$program" "/usr/bin/$program" "$title" &
    pids+=($!)
  done
  local i=0 status
  for program in kelvato2 kelvato1; do
    status=0
    wait "${pids[$i]}" || status=$?
    i=$((i + 1))
    local board="$work/$program-board" errors
    [ "$status" -eq 0 ] || bad "/usr/bin/$program over the demo board: exit status $status"
    errors=$(cat "$work/$program.err")
    [[ "$errors" == "$program: area 5: C:\FILES\AREA005\sffiles.bbs ("*"): open: No such file or directory; looked in "*"; area skipped" ]] \
      || bad "/usr/bin/$program's standard error is not the one line of area 5: $errors"
    grep -q '^Total file areas      :   8 $' "$work/$program.out" || bad "/usr/bin/$program showed no total of 8 areas"
    head -2 "$board/FILES/AREA001/SFFILES.BBS" | grep -aq 'INSTALLED PACKAGE TEST' \
      || bad "/usr/bin/$program did not put the title in the header of area 1"
    # A backup the board did not have is made as DOSBox makes it, in capitals.
    [ -f "$board/FILES/AREA001/SFFILES.BAK" ] || bad "/usr/bin/$program wrote no backup of area 1"
    [ -z "$(find "$board" -name '.*.kelvato-*')" ] || bad "/usr/bin/$program left a temporary"
  done
  # kelvato1 behaves exactly as kelvato2: the same lists and backups.
  if diff -r "$work/kelvato2-board" "$work/kelvato1-board" >/dev/null; then
    echo "  checked: /usr/bin/kelvato2 and /usr/bin/kelvato1 rewrote the demo board (8 areas) alike, byte for byte"
  else
    bad "/usr/bin/kelvato1 and /usr/bin/kelvato2 left different boards"
  fi
  rm -rf "$work"
}

# verify_units ROOT: systemd-analyze verify on both units of the unpacked
# package ROOT, as instances for a board, in a copy of it that also holds
# the environment file the README shows and this machine's own systemd
# units (the targets every service is ordered after). Any word from it
# fails the check.
verify_units() {
  local root=$1 view dir rc=0 system
  view=$(mktemp -d /tmp/kelvato-units.XXXXXX)
  cp -a "$root/." "$view/"
  dir=$(cd "$view" && dirname "$(find . -name 'kelvato@.service' -printf '%P\n' | head -1)")
  for system in /usr/lib/systemd/system /lib/systemd/system; do
    [ -d "$system" ] && cp -an "$system/." "$view/$dir/"
  done
  mkdir -p "$view/etc/kelvato"
  printf '%s\n' "SFPATH='C:\\SF'" KELVATO_DRIVE_C=/srv/bbs/c 'KELVATO_TITLE=My Board Name' \
    >"$view/etc/kelvato/myboard.conf"
  systemd-analyze verify --root="$view" --man=no kelvato@myboard.service kelvato@myboard.timer \
    >"$view.out" 2>&1 || rc=$?
  if [ "$rc" -eq 0 ] && [ ! -s "$view.out" ]; then
    echo "  checked: systemd-analyze verify --root on kelvato@myboard.service and kelvato@myboard.timer"
  else
    sed 's/^/    /' "$view.out"
    rc=1
  fi
  rm -rf "$view" "$view.out"
  return "$rc"
}

# The package's life on a machine, run by check_lifecycle in a mount
# namespace of its own where /etc, /var and /usr are overlays (the changes
# go to WORK) and /run a fresh tmpfs: dpkg installs, upgrades, removes,
# reinstalls and purges the package as on the machine itself, which is
# left alone. There systemd runs (/run/systemd/system exists) and
# policy-rc.d lets services start, unlike in this container; `systemctl` is
# a stand-in that logs what the maintainer scripts ask of it. Prints
# "checked: ..." and "BAD: ..." lines.
lifecycle_script='
set -u
work=$1 pkg=$2
for dir in etc var usr; do
  mkdir -p "$work/$dir.upper" "$work/$dir.work"
  mount -t overlay kelvato-lifecycle \
    -o "lowerdir=/$dir,upperdir=$work/$dir.upper,workdir=$work/$dir.work" "/$dir" || exit 1
done
mount -t tmpfs kelvato-lifecycle /run || exit 1
mkdir -p /run/systemd/system "$work/bin"
rm -f /usr/sbin/policy-rc.d
printf "%s\n" "#!/bin/sh" "echo \"\$*\" >>$work/systemctl.log" \
  "case \"\$*\" in *is-enabled*) echo enabled ;; *is-active*) exit 3 ;; esac" >"$work/bin/systemctl"
chmod 755 "$work/bin/systemctl"
export PATH="$work/bin:$PATH"
wants=/etc/systemd/system/timers.target.wants
bad() { echo "BAD: $*"; }
dpkg_run() { # dpkg_run STEP ARGS...: dpkg, its output in $work/STEP.out
  local step=$1; shift
  : >"$work/systemctl.log"
  dpkg "$@" >"$work/$step.out" 2>&1 || bad "dpkg $* failed: $(tail -n 3 "$work/$step.out")"
}
enabled() { [ "$(readlink "$wants/kelvato@$1.timer")" = /lib/systemd/system/kelvato@.timer ]; }
asked() { grep -qxF -- "$1" "$work/systemctl.log"; }

dpkg_run install -i "$pkg"
# The sysop: two boards enabled as systemctl enables them, their files.
/usr/bin/systemctl --root=/ enable kelvato@myboard.timer kelvato@other.timer >/dev/null 2>&1
enabled myboard && enabled other || bad "systemctl enable made no links: $(ls "$wants")"
mkdir -p /etc/kelvato /etc/systemd/system/kelvato@myboard.service.d
echo "SFPATH=C:\\SF" >/etc/kelvato/myboard.conf
printf "[Service]\nUser=bbs\n" >/etc/systemd/system/kelvato@myboard.service.d/override.conf

dpkg_run upgrade -i "$pkg"
if enabled myboard && enabled other && ! grep -q stop "$work/systemctl.log"; then
  echo "checked: an upgrade keeps both timers enabled and stops nothing"
else
  bad "the upgrade changed the timers: $(ls "$wants"); systemctl: $(cat "$work/systemctl.log")"
fi

dpkg_run remove -r kelvato
if ! enabled myboard && ! enabled other && asked "stop kelvato@*.timer kelvato@*.service" \
   && asked "--system daemon-reload" && [ ! -e /usr/bin/kelvato2 ]; then
  echo "checked: removal stops every kelvato@ timer and service, disables both timers, reloads systemd"
else
  bad "after removal: timers $(ls "$wants" | grep kelvato | tr "\n" " "); systemctl: $(tr "\n" ";" <"$work/systemctl.log")"
fi

dpkg_run reinstall -i "$pkg"
said=$(grep -c "^kelvato: kelvato@[a-z]*.timer enabled again, as it was before the package was removed$" "$work/reinstall.out")
if enabled myboard && enabled other && [ "$said" -eq 2 ] \
   && asked "--quiet --system start kelvato@myboard.timer kelvato@other.timer" \
   && [ ! -e /var/lib/kelvato ]; then
  echo "checked: reinstalled after a removal, both timers are enabled and started again, and it says so"
else
  bad "after the reinstall: timers $(ls "$wants" | grep kelvato | tr "\n" " "); said: $(cat "$work/reinstall.out"); systemctl: $(tr "\n" ";" <"$work/systemctl.log")"
fi

dpkg_run remove-again -r kelvato
# A link that the removal of a package without maintainer scripts left.
ln -s /lib/systemd/system/kelvato@.timer "$wants/kelvato@old.timer"
dpkg_run purge -P kelvato
if [ -z "$(ls "$wants" | grep kelvato)" ] && [ ! -e /var/lib/kelvato ] \
   && [ -f /etc/kelvato/myboard.conf ] && [ -f /etc/systemd/system/kelvato@myboard.service.d/override.conf ]; then
  echo "checked: purge forgets every timer, the one an older removal left too, and keeps the files of the boards"
else
  bad "after purge: timers $(ls "$wants" | grep kelvato | tr "\n" " "); $(ls -d /var/lib/kelvato /etc/kelvato/myboard.conf 2>&1 | tr "\n" " ")"
fi

dpkg_run after-purge -i "$pkg"
if [ -z "$(ls "$wants" | grep kelvato)" ] && ! grep -q "enabled again" "$work/after-purge.out"; then
  echo "checked: installed after a purge, no timer is enabled"
else
  bad "installed after a purge: timers $(ls "$wants" | grep kelvato | tr "\n" " "); $(cat "$work/after-purge.out")"
fi
'

# check_lifecycle DEB: the package installed, upgraded, removed, reinstalled
# and purged by dpkg on this machine's own system, in a mount namespace
# where it changes nothing (see lifecycle_script); needs root.
check_lifecycle() {
  local pkg=$1 work result
  echo "== the package's life: install, upgrade, removal, reinstall, purge"
  if [ "$(id -u)" -ne 0 ]; then
    bad "not root: dpkg was not run over this machine's system (run as root)"
    return
  fi
  work=$(mktemp -d /tmp/kelvato-lifecycle.XXXXXX)
  result=$(unshare --mount --propagation private -- bash -c "$lifecycle_script" lifecycle "$work" "$pkg" 2>&1) \
    || bad "the namespace for dpkg could not be made: $result"
  while IFS= read -r line; do
    case "$line" in
      "BAD: "*) bad "${line#BAD: }" ;;
      checked:*) echo "  $line" ;;
    esac
  done <<<"$result"
  rm -rf "$work"
}

# check_installed DEB ARCH BUILD_DIR: unpacks the package into a scratch
# root, checks the files it installs, then runs them over a demo board
# (kelvato-demo-board from BUILD_DIR, which the package does not hold).
check_installed() {
  local pkg=$1 arch=$2 build=$3 multiarch root problems=0
  multiarch=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
  root=$(mktemp -d /tmp/kelvato-root.XXXXXX)
  dpkg-deb -x "$pkg" "$root"
  echo "== install test ($arch) in $root"
  bad() { echo "  MISSING/WRONG: $*"; problems=$((problems + 1)); }
  for f in usr/bin/kelvato1 usr/bin/kelvato2; do
    [ -f "$root/$f" ] && [ -x "$root/$f" ] || bad "$f (executable)"
  done
  local module="usr/lib/$multiarch/kelvato/libkelvato-rt.so"
  [ -f "$root/$module" ] || bad "$module"
  [ -f "$root/$module" ] && [ -x "$root/$module" ] && bad "$module is executable"
  local man="$root/usr/share/man/man1"
  gzip -t "$man/kelvato.1.gz" 2>/dev/null || bad "usr/share/man/man1/kelvato.1.gz (gzip)"
  # No placeholder: no home page (there is none), a Maintainer under
  # localhost, no invented address in the control file or the manual.
  [ -z "$(dpkg-deb --field "$pkg" Homepage)" ] || bad "the control file has a Homepage field"
  dpkg-deb --field "$pkg" Maintainer | grep -q '^KELVATO developers <kelvato@localhost>$' \
    || bad "Maintainer is \"$(dpkg-deb --field "$pkg" Maintainer)\", not the project's own under localhost"
  local placeholder='example\.(org|com|net)|www\.|https?://|placeholder|TODO'
  if dpkg-deb --info "$pkg" control | grep -Eqi "$placeholder"; then
    bad "the control file holds a placeholder: $(dpkg-deb --info "$pkg" control | grep -Ei "$placeholder" | head -1)"
  fi
  if zcat "$man/kelvato.1.gz" 2>/dev/null | grep -Eqi "$placeholder"; then
    bad "the manual holds a placeholder: $(zcat "$man/kelvato.1.gz" | grep -Ei "$placeholder" | head -1)"
  fi
  local bugs
  bugs=$(zcat "$man/kelvato.1.gz" 2>/dev/null | sed -n '/^\.SH REPORTING BUGS/,/^\.SH SEE/p')
  grep -q 'version' <<<"$bugs" && grep -q 'standard error' <<<"$bugs" && grep -q 'exit status' <<<"$bugs" \
    || bad "the manual's REPORTING BUGS does not say what a report holds (version, standard error, exit status)"
  # EXAMPLES: a dry run, a crontab that names the installed program, the
  # timer's environment file.
  local examples
  examples=$(zcat "$man/kelvato.1.gz" 2>/dev/null | sed -n '/^\.SH EXAMPLES/,/^\.SH /p')
  grep -q 'kelvato2 \\-\\-dry\\-run' <<<"$examples" && grep -q '^30 4 \* \* \* .* /usr/bin/kelvato2 ' <<<"$examples" \
    && grep -q '/etc/kelvato/myboard.conf' <<<"$examples" && grep -qF "SFPATH='C:\\eSF'" <<<"$examples" \
    || bad "the manual's EXAMPLES lack a dry run, the crontab line or the timer's environment file"
  # Nothing in bin/ but the two programs.
  [ "$(ls -A "$root/usr/bin" | tr '\n' ' ')" = "kelvato1 kelvato2 " ] \
    || bad "usr/bin holds more than the programs: $(ls -A "$root/usr/bin" | tr '\n' ' ')"
  # The nightly job: a templated service and timer, disabled until enabled.
  local units
  units=$(cd "$root" && find . -path '*/systemd/system/*' -type f -printf '%P\n' | sort | tr '\n' ' ')
  case "$units" in
    "lib/systemd/system/kelvato@.service lib/systemd/system/kelvato@.timer " | \
    "usr/lib/systemd/system/kelvato@.service usr/lib/systemd/system/kelvato@.timer ") ;;
    *) bad "the systemd units kelvato@.service and kelvato@.timer: found \"$units\"" ;;
  esac
  if command -v systemd-analyze >/dev/null; then
    verify_units "$root" || bad "systemd-analyze verify failed on the units"
  else
    echo "  not shown: systemd-analyze verify (no systemd-analyze here)"
  fi
  for page in kelvato1 kelvato2; do
    [ "$(readlink "$man/$page.1.gz")" = kelvato.1.gz ] || bad "usr/share/man/man1/$page.1.gz -> kelvato.1.gz"
  done
  local doc="$root/usr/share/doc/kelvato"
  [ -f "$doc/README.md" ] || bad "usr/share/doc/kelvato/README.md"
  head -1 "$doc/copyright" 2>/dev/null | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    || bad "usr/share/doc/kelvato/copyright (machine-readable)"
  gzip -t "$doc/changelog.Debian.gz" 2>/dev/null || bad "usr/share/doc/kelvato/changelog.Debian.gz"
  zcat "$doc/changelog.Debian.gz" 2>/dev/null | grep -q '^ -- KELVATO developers <kelvato@localhost>  ' \
    || bad "usr/share/doc/kelvato/changelog.Debian.gz is not signed by the project under localhost"
  [ -f "$root/usr/share/lintian/overrides/kelvato" ] || bad "usr/share/lintian/overrides/kelvato"
  # kelvato2 self-contained; kelvato1 and the module need only what Depends names.
  file -b "$root/usr/bin/kelvato2" | grep -q 'statically linked' || bad "usr/bin/kelvato2 is not static"
  local depends needed lib want
  depends=$(dpkg-deb --field "$pkg" Depends)
  needed=$(for f in "$root/usr/bin/kelvato1" "$root/$module"; do
             [ -f "$f" ] && readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
           done | sort -u)
  for lib in $needed; do
    case "$lib" in
      libc.so.*|libm.so.*|ld-linux*|libdl.so.*|libpthread.so.*|librt.so.*|libutil.so.*) want=libc6 ;;
      libstdc++.so.6) want=libstdc++6 ;;
      libgcc_s.so.1) want=libgcc-s1 ;;
      *) want="" ;;
    esac
    if [ -z "$want" ]; then
      bad "$lib is needed: no package for it is known here"
    elif ! sed 's/ *([^)]*)//g; s/ *|[^,]*//g' <<<"$depends" | tr ',' '\n' | tr -d ' ' | grep -qxF "$want"; then
      bad "$lib is needed but Depends ($depends) has no $want"
    fi
  done
  find "$root" -mindepth 1 \( -type f -o -type l \) -printf '  %P\n' | sort
  # The installed programs at work.
  demo_run_installed "$root" "$multiarch" "$top/$build/tools/kelvato-demo-board" "$pkg"
  # Installed, upgraded, removed and purged for real, where dpkg can run it.
  if [ "$arch" = "$(dpkg --print-architecture)" ]; then
    check_lifecycle "$pkg"
  fi
  if [ "$problems" -eq 0 ]; then
    echo "install test ($arch): passed"
  else
    echo "install test ($arch): $problems problem(s)"
    status=1
  fi
  [ "${KEEP_ROOT:-0}" = 1 ] || rm -rf "$root"
}

if [ "$native" -eq 1 ]; then
  native_arch=$(dpkg --print-architecture)
  build_deb build-package "$native_arch"
  run_lintian "$deb"
  check_installed "$deb" "$native_arch" build-package
fi

for arch in "${cross[@]}"; do
  build_deb "build-package-$arch" "$arch" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/$(cross_triplet "$arch").cmake"
  run_lintian "$deb"
  check_installed "$deb" "$arch" "build-package-$arch"
done

exit "$status"
