#!/usr/bin/env bash
# Builds the Debian package from a configured build tree, unpacks it into a scratch root with
# dpkg -x and checks what a user gets: the program, its desktop entry, every icon, the manual
# page, the user guide with its pictures, the project file's MIME type as shared-mime-info reads
# it, the dependencies computed from the binary, and that the unpacked program starts.
#   check-package.sh <build dir> <application id> <validate-desktop-entry.sh>
# Everything is made in a scratch folder outside the build tree, which is removed afterwards.
set -euo pipefail
build=$1
app_id=$2
validate=$3

for tool in cpack dpkg dpkg-deb dpkg-shlibdeps file timeout update-mime-database; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh test)" >&2; exit 1; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zelm-package.XXXXXX")
# cpack's install step writes install_manifest.txt into the build tree, whatever -B says: keep
# the one there was (or none) and put it back afterwards.
manifest=$build/install_manifest.txt
[[ -f $manifest ]] && cp -p "$manifest" "$scratch/install_manifest.txt"
# shellcheck disable=SC2317 # run by the EXIT trap
restore() {
  if [[ -f $scratch/install_manifest.txt ]]; then
    cp -p "$scratch/install_manifest.txt" "$manifest"
  else
    rm -f "$manifest"
  fi
  rm -rf "$scratch"
}
trap restore EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# cpack stages the install and writes the package into -B, outside the build tree.
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  echo "FAIL: cpack did not build the package" >&2
  exit 1
fi
debs=("$scratch"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "FAIL: expected one .deb, got: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}
echo "built $(basename "$deb")"

# The control fields.
field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == zelm ]] || fail "Package is '$(field Package)', not zelm"
[[ $(field Section) == graphics ]] || fail "Section is '$(field Section)', not graphics"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
[[ -n $(field Description) ]] || fail "no Description"
depends=$(field Depends)
echo "Depends: $depends"
# dpkg-shlibdeps names the Qt packages with a version bound; the widgets library must be there.
grep -Eq '(^|, )libqt6widgets6 \(>= [^)]+\)' <<<"$depends" ||
  fail "Depends does not list libqt6widgets6 with a version: $depends"
grep -Eq '(^|, )libc6 \(>= [^)]+\)' <<<"$depends" || fail "Depends does not list libc6: $depends"
# The picture kinds' libraries, and the plugins Qt loads at run time for TIFF and WebP.
for lib in libspng0 libjpeg62-turbo libpoppler-qt6-3 libqt6svg6 libwmf-0.2-7 libemf2svg1 \
  qt6-image-formats-plugins fonts-urw-base35; do
  grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends does not list $lib: $depends"
done

# The unpacked files.
root=$scratch/root
dpkg -x "$deb" "$root"
bin=$root/usr/bin/zelm
[[ -x $bin ]] || fail "usr/bin/zelm is missing or not executable"
file -b "$bin" | grep -q '^ELF .* executable' || fail "usr/bin/zelm is not an ELF executable: $(file -b "$bin")"

entry=$root/usr/share/applications/$app_id.desktop
if [[ -f $entry ]]; then
  "$validate" "$entry" || fail "the installed desktop entry does not validate"
  # The program, given the one file the desktop opens with it.
  exec_line=$(sed -n 's/^Exec=//p' "$entry")
  [[ $exec_line == "zelm %f" ]] || fail "Exec is '$exec_line', not 'zelm %f'"
  [[ -x $root/usr/bin/${exec_line%% *} ]] || fail "Exec names '${exec_line%% *}', which the package does not install"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [[ $icon == "$app_id" ]] || fail "Icon is '$icon', not $app_id"
else
  fail "usr/share/applications/$app_id.desktop is missing"
fi

# The project file's MIME type: the installed definition, read by shared-mime-info's own tool
# into a database of its own (which says nothing on its exit status when it cannot parse a file,
# so its output and the files it writes are checked), and the desktop entry opening it.
mime_xml=$root/usr/share/mime/packages/$app_id.xml
if [[ -f $mime_xml ]]; then
  mkdir -p "$scratch/mime/packages"
  cp "$mime_xml" "$scratch/mime/packages/"
  XDG_DATA_HOME=$scratch XDG_DATA_DIRS=$scratch \
    update-mime-database "$scratch/mime" >"$scratch/mime.log" 2>&1 || fail "update-mime-database failed"
  if grep -Eqi 'error|failed|warning|unknown' "$scratch/mime.log"; then
    cat "$scratch/mime.log" >&2
    fail "update-mime-database did not take ${mime_xml#"$root"} as it is"
  fi
  [[ -f $scratch/mime/application/x-zelm-project.xml ]] ||
    fail "${mime_xml#"$root"} defines no application/x-zelm-project"
  grep -qx 'application/x-zelm-project:\*\.zelm' "$scratch/mime/globs" 2>/dev/null ||
    fail "the MIME database does not give *.zelm to application/x-zelm-project: $(cat "$scratch/mime/globs" 2>/dev/null)"
  grep -qx 'application/x-zelm-project application/zip' "$scratch/mime/subclasses" 2>/dev/null ||
    fail "the MIME database does not take application/x-zelm-project for a ZIP archive"
else
  fail "usr/share/mime/packages/$app_id.xml is missing"
fi
if [[ -f $entry ]]; then
  mime_types=$(sed -n 's/^MimeType=//p' "$entry")
  tr ';' '\n' <<<"$mime_types" | grep -qx 'application/x-zelm-project' ||
    fail "the desktop entry's MimeType does not list application/x-zelm-project: $mime_types"
fi

icons=$root/usr/share/icons/hicolor
file -b "$icons/scalable/apps/$app_id.svg" | grep -q 'SVG' || fail "the scalable icon is missing or not an SVG"
for size in 16 32 48 64 128 256; do
  png=$icons/${size}x${size}/apps/$app_id.png
  file -b "$png" 2>/dev/null | grep -q "^PNG image data, $size x $size," || fail "no $size x $size PNG at ${png#"$root"}"
done
file -b "$root/usr/share/man/man1/zelm.1.gz" | grep -q '^gzip compressed' || fail "the manual page is missing"
copyright=$root/usr/share/doc/zelm/copyright
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" 2>/dev/null &&
  grep -q '^License: GPL-3.0-or-later' "$copyright" || fail "the copyright file is missing or names no licence"
guide=$root/usr/share/doc/zelm/GUIDE.md
if [[ -f $guide ]]; then
  # Every picture the guide shows is installed beside it.
  while read -r image; do
    [[ -f $root/usr/share/doc/zelm/$image ]] || fail "the guide shows $image, which is not installed"
  done < <(grep -o '](images/[^)]*)' "$guide" | sed 's/^](//; s/)$//' | sort -u)
else
  fail "the user guide is missing"
fi

# The unpacked program starts on the offscreen platform and is still running when timeout stops
# it (exit 124), without a word on either stream. Qt wants a private run-time folder.
if [[ -x $bin ]]; then
  mkdir -m 700 "$scratch/run"
  status=0
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$scratch/run \
    timeout --kill-after=2 3 "$bin" >"$scratch/stdout" 2>"$scratch/stderr" </dev/null || status=$?
  [[ $status -eq 124 ]] || fail "the unpacked program ended with status $status instead of running on"
  if [[ -s $scratch/stdout || -s $scratch/stderr ]]; then
    cat "$scratch/stdout" "$scratch/stderr" >&2
    fail "the unpacked program printed the lines above"
  fi
fi

[[ $failed -eq 0 ]] && echo "ok: the package installs the program, its entry and icons, and the program starts"
exit "$failed"
