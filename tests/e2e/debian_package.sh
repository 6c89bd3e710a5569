#!/bin/bash
# The Debian package of a finished build, as a user gets it: made by CPack,
# its control data, files, licence, changelog and desktop metadata checked,
# and lintian without an error or a warning; then, as root, installed with
# apt-get, the installed program put through its command line, the main job
# and a new user's first start, and purged again, leaving nothing of it
# behind.
#
# Usage: debian_package.sh path/to/build
set -u

build=$(cd "${1:?usage: debian_package.sh path/to/build}" && pwd) || exit 1
here=$(cd "$(dirname "$0")" && pwd)
for tool in cpack dpkg-deb dpkg-shlibdeps file desktop-file-validate appstreamcli lintian; do
    command -v "$tool" >/dev/null || { echo "debian_package: $tool is missing" >&2; exit 1; }
done

# The checks of the installed program read its English texts.
export LANG=C.UTF-8
unset LC_ALL LC_MESSAGES LANGUAGE
work=$(mktemp -d "${TMPDIR:-/tmp}/tollivander-deb.XXXXXX") || exit 1
# apt hands local packages to its unprivileged download user, who must be
# able to read them.
chmod 755 "$work"
installed_here=

cleanup() {
    if [ -n "$installed_here" ] && dpkg -s tollivander >/dev/null 2>&1; then
        echo "debian_package: purging the package installed by this check" >&2
        DEBIAN_FRONTEND=noninteractive apt_get purge -y -qq tollivander >/dev/null 2>&1
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

fail() {
    echo "debian_package: FAIL: $*" >&2
    exit 1
}

say() { echo "debian_package: $*"; }

apt_get() { apt-get -o DPkg::Lock::Timeout=600 "$@"; }

# --- the package
rm -f "$build"/tollivander_*.deb
(cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 || fail "cpack -G DEB failed:
$(cat "$work/cpack.log")"
debs=("$build"/tollivander_*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one tollivander_*.deb in $build, found: ${debs[*]}"
cp "${debs[0]}" "$work/" && deb="$work/$(basename "${debs[0]}")" && chmod 644 "$deb" || exit 1
say "made $(basename "$deb")"

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || fail "no CPACK_PACKAGE_VERSION in $build/CPackConfig.cmake"
release=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_RELEASE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$release" ] || fail "no CPACK_DEBIAN_PACKAGE_RELEASE in $build/CPackConfig.cmake"
deb_version=$version-$release
[ "$(dpkg-deb -f "$deb" Package)" = tollivander ] || fail "the package is named '$(dpkg-deb -f "$deb" Package)'"
[ "$(dpkg-deb -f "$deb" Version)" = "$deb_version" ] \
    || fail "the package has version '$(dpkg-deb -f "$deb" Version)' instead of the project's $deb_version"
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in
    *libqt6widgets6*libstdc++6* | *libstdc++6*libqt6widgets6*) ;;
    *) fail "the dependencies were not computed from the program: Depends: $depends" ;;
esac
[ "$(dpkg-deb -f "$deb" Recommends)" = "qt6-translations-l10n, udisks2" ] \
    || fail "the package does not recommend Qt's translations and UDisks2: Recommends: $(dpkg-deb -f "$deb" Recommends)"
say "version $deb_version, Depends: $depends"

# --- lintian, pedantic: no error, no warning. Info and pedantic tags are
# shown; the package's own overrides say why they leave a tag aside.
lintian --pedantic --display-info --show-overrides --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
grep -v '^running with root privileges' "$work/lintian.log" >"$work/lintian.tags"
! grep -q '^[EW]:' "$work/lintian.tags" || fail "lintian --pedantic:
$(cat "$work/lintian.tags")"
say "lintian --pedantic: no error, no warning$( [ -s "$work/lintian.tags" ] && printf '; it says:\n%s' "$(cat "$work/lintian.tags")")"

# --- its files, unpacked: what any installation of it holds
root="$work/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb cannot unpack the package"
file -b "$root/usr/bin/tollivander" | grep -q '^ELF .*executable' \
    || fail "usr/bin/tollivander is not an executable: $(file -b "$root/usr/bin/tollivander" 2>&1)"
gzip -t "$root/usr/share/man/man1/tollivander.1.gz" 2>/dev/null || fail "no manual page usr/share/man/man1/tollivander.1.gz"
doc=$root/usr/share/doc/tollivander
head -n1 "$doc/copyright" 2>/dev/null \
    | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    || fail "no machine-readable usr/share/doc/tollivander/copyright"
grep -qx 'License: GPL-3+' "$doc/copyright" || fail "the copyright file does not name GPL-3+"
zcat "$doc/changelog.Debian.gz" 2>/dev/null | head -n1 | grep -q "^tollivander ($deb_version) " \
    || fail "usr/share/doc/tollivander/changelog.Debian.gz does not start with version $deb_version"
desktops=("$root"/usr/share/applications/*.desktop)
[ "${#desktops[@]}" -eq 1 ] && [ -f "${desktops[0]}" ] || fail "expected one desktop entry, found: ${desktops[*]}"
id=$(basename "${desktops[0]}" .desktop)
desktop_rel=usr/share/applications/$id.desktop
metainfo_rel=usr/share/metainfo/$id.metainfo.xml
[ -f "$root/$metainfo_rel" ] || fail "no $metainfo_rel beside the desktop entry $id.desktop"

# check_metadata PREFIX: the desktop entry, the metainfo and the icons under
# PREFIX agree with each other and pass their validators without a message.
check_metadata() {
    local prefix=$1 out
    out=$(desktop-file-validate "$prefix/$desktop_rel" 2>&1) && [ -z "$out" ] \
        || fail "desktop-file-validate $prefix/$desktop_rel:
$out"
    grep -qx 'MimeType=x-content/image-dcf;' "$prefix/$desktop_rel" \
        || fail "$desktop_rel does not declare MimeType=x-content/image-dcf;"
    grep -qx 'Exec=tollivander %U' "$prefix/$desktop_rel" || fail "$desktop_rel does not start tollivander on a card"
    # The class of the program's window, which the main job checks.
    grep -qx 'StartupWMClass=Tollivander' "$prefix/$desktop_rel" || fail "$desktop_rel expects another window class"
    out=$(appstreamcli validate --no-net "$prefix/$metainfo_rel" 2>&1) || fail "appstreamcli validate $prefix/$metainfo_rel:
$out"
    grep -q "<id>$id</id>" "$prefix/$metainfo_rel" || fail "the metainfo's id is not $id"
    grep -q "<project_license>GPL-3.0-or-later</project_license>" "$prefix/$metainfo_rel" \
        || fail "the metainfo does not name the licence GPL-3.0-or-later"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$prefix/$metainfo_rel" \
        || fail "the metainfo does not launch $id.desktop"
    grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$prefix/$metainfo_rel" \
        || fail "the metainfo has no release $version"

    local icon hicolor=$prefix/usr/share/icons/hicolor png size pngs=0
    icon=$(sed -n 's/^Icon=//p' "$prefix/$desktop_rel")
    [ -f "$hicolor/scalable/apps/$icon.svg" ] || fail "no scalable hicolor icon $icon.svg"
    for png in "$hicolor"/*/apps/"$icon".png; do
        [ -f "$png" ] || continue
        size=$(basename "$(dirname "$(dirname "$png")")")
        file -b "$png" | grep -q "^PNG image data, ${size%x*} x ${size#*x}," \
            || fail "$png is not $size: $(file -b "$png")"
        pngs=$((pngs + 1))
    done
    [ "$pngs" -gt 0 ] || fail "no hicolor PNG icon named $icon"
}

check_metadata "$root"
# The tree check also follows the metainfo to its desktop entry and icons; on
# the installed system it would judge every other package's metadata too.
out=$(appstreamcli validate-tree --no-net "$root" 2>&1) || fail "appstreamcli validate-tree:
$out"
say "the package holds /usr/bin/tollivander, its manual page, copyright and changelog, $id.desktop, $id.metainfo.xml and its icons, all valid"

if [ "$(id -u)" -ne 0 ]; then
    say "SKIP installing and removing it: that takes root (apt-get), and this runs as $(id -un)"
    exit 0
fi

# --- installed as a user installs it
# Another check of this kind on the machine would install and purge the same
# package under this one's feet: take turns. Other users of dpkg are waited
# for too, rather than failing on their lock.
lock_dir=/run/lock
[ -d "$lock_dir" ] || lock_dir=/tmp
exec 9>"$lock_dir/tollivander-debian-package.lock" || exit 1
if ! flock -n 9; then
    say "waiting for another installation check of the package to end"
    flock -w 1800 9 || fail "another installation check of the package did not end within 30 minutes"
fi
export DEBIAN_FRONTEND=noninteractive
if dpkg -s tollivander >/dev/null 2>&1; then
    say "purging the tollivander package that was installed before this check"
    apt_get purge -y -qq tollivander >/dev/null || fail "cannot purge the installed tollivander"
fi
installed_here=yes
apt_get install -y -qq --no-install-recommends "$deb" >"$work/install.log" 2>&1 \
    || fail "apt-get install $deb:
$(cat "$work/install.log")"
dpkg-query -W -f='${Version}' tollivander | grep -qx "$deb_version" || fail "tollivander $deb_version is not installed"
dpkg -L tollivander >"$work/files" || fail "dpkg -L tollivander"
out=$(dpkg --verify tollivander 2>&1) && [ -z "$out" ] || fail "the installed files differ from the package:
$out"
[ -x /usr/bin/tollivander ] || fail "/usr/bin/tollivander is not installed"
check_metadata ""
# The desktop offers the program for a camera card through this cache, which
# the desktop-file-utils trigger rebuilds.
mime_cache=/usr/share/applications/mimeinfo.cache
grep -q "^x-content/image-dcf=.*$id\.desktop;" "$mime_cache" 2>/dev/null \
    || fail "$mime_cache does not offer $id.desktop for x-content/image-dcf"
say "installed: $(grep -c . "$work/files") paths, valid metadata, offered for camera cards in $mime_cache"

"$here/command_line.sh" /usr/bin/tollivander "$version" || fail "the installed tollivander's command line"
"$here/main_job.sh" /usr/bin/tollivander || fail "the main job failed on the installed /usr/bin/tollivander"
"$here/first_start.sh" /usr/bin/tollivander || fail "the first start as a new user failed"

# --- removed: nothing of it stays
apt_get purge -y -qq tollivander >"$work/purge.log" 2>&1 || fail "apt-get purge tollivander:
$(cat "$work/purge.log")"
installed_here=
! dpkg -s tollivander >/dev/null 2>&1 || fail "dpkg still knows tollivander after the purge"
files=0 folders=0 kept=""
while IFS= read -r path; do
    [ "$path" = /. ] && continue
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        folders=$((folders + 1))
        # A folder stays only where other packages or their files still use it.
        if owners=$(dpkg -S "$path" 2>/dev/null); then
            owners=${owners%%: *}
            others=$(echo "$owners" | tr -cd , | wc -c)
            [ "$others" -eq 0 ] && others="" || others=" and $others more"
            kept="$kept
  $path (of ${owners%%,*}$others)"
        elif [ -n "$(ls -A "$path")" ]; then
            kept="$kept
  $path (holds $(ls -A "$path" | head -n3 | tr '\n' ' '))"
        else
            fail "the purge left the empty folder $path"
        fi
    else
        files=$((files + 1))
        [ ! -e "$path" ] && [ ! -L "$path" ] || fail "the purge left $path"
    fi
done <"$work/files"
! grep -q "$id" "$mime_cache" 2>/dev/null || fail "$mime_cache still names $id after the purge"
# Where GTK's icon cache is kept, its trigger rebuilds it without the icons.
icon_cache=/usr/share/icons/hicolor/icon-theme.cache
if [ -f "$icon_cache" ]; then
    ! grep -qa "$id" "$icon_cache" || fail "$icon_cache still holds $id after the purge"
fi
say "purged: none of its $files files is left; of its $folders folders only these shared ones stay:$kept"
say "PASS"
