#!/usr/bin/env bash
# Cross-builds the third-party libraries for Windows x64 from Debian's source packages
# into a prefix outside the clone. The prefix is keyed by this recipe (this script and the
# toolchain file), so a second run with the same recipe returns at once.
#
#   tools/build-deps.sh            prints the prefix path on its last line
#   NUV_DEPS_DIR=/some/dir ...     cache root (default /var/cache/nuvphone-deps)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
root=${NUV_DEPS_DIR:-/var/cache/nuvphone-deps}
toolchain=$here/cmake/mingw-w64-x86_64.cmake
recipe=$(cat "$0" "$toolchain" | sha256sum | cut -c1-16)
prefix=$root/prefix-$recipe
host=x86_64-w64-mingw32
jobs=$(nproc)

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

log() { printf '[deps] %s\n' "$*" >&2; }
# Runs a build command quietly; on failure shows the end of its output.
quiet() {
  if ! "$@" >"$work/step.log" 2>&1; then
    log "failed: $*"; tail -n 40 "$work/step.log" >&2; exit 1
  fi
}

src=$root/src
work=$root/build-$recipe
rm -rf "$work" "$prefix"
mkdir -p "$src" "$work" "$prefix/include" "$prefix/lib"

# Download a source package's files. When the newest version's files are missing on the
# mirror (it happens for security updates), older versions are tried in turn.
fetch() {
  local pkg=$1 ver
  if ls "$src/${pkg}"_*.dsc >/dev/null 2>&1; then return 0; fi
  if (cd "$src" && apt-get source -qq -d "$pkg" >/dev/null 2>&1); then return 0; fi
  for ver in $(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -V -r -u); do
    rm -f "$src/${pkg}"_*
    if (cd "$src" && apt-get source -qq -d "$pkg=$ver" >/dev/null 2>&1); then return 0; fi
  done
  log "could not download the source package $pkg"
  return 1
}

# Unpack the upstream tarball of a package into $work/<pkg> (one level stripped).
unpack() {
  local pkg=$1 orig
  orig=$(ls "$src/${pkg}"_*.orig.tar.* | grep -v '\.asc$' | sort -V | tail -n1)
  mkdir -p "$work/$pkg"
  tar -xf "$orig" -C "$work/$pkg" --strip-components=1
}

for p in openssl libgsm speex speexdsp ring googletest; do fetch "$p"; done

log "openssl"
unpack openssl
cd "$work/openssl"
# Only what TLS and SRTP use: the rest of the library would cost build time, not features.
quiet ./Configure mingw64 no-shared no-tests no-engine no-dso no-comp no-ocsp no-srp no-ts \
  no-cms no-ct no-legacy no-idea no-mdc2 no-rc5 no-camellia no-seed no-whirlpool no-aria \
  no-sm2 no-sm3 no-sm4 no-siphash no-cast no-bf no-rc2 no-md4 no-gost no-ui-console \
  --cross-compile-prefix=$host- --prefix="$prefix" --libdir=lib CC=gcc-posix CXX=g++-posix
quiet make -j"$jobs" build_libs
quiet make install_dev

export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib

log "libgsm"
unpack libgsm
cd "$work/libgsm"
quiet make -j"$jobs" CC="$CC -ansi -pedantic -O2 -DNeedFunctionPrototype=1 -DSASR -DWAV49" \
  AR="$AR" RANLIB="$RANLIB" ./lib/libgsm.a
mkdir -p "$prefix/include/gsm"
cp inc/gsm.h "$prefix/include/gsm/"
cp inc/gsm.h "$prefix/include/"
cp lib/libgsm.a "$prefix/lib/"

for p in speex speexdsp; do
  log "$p"
  unpack $p
  cd "$work/$p"
  quiet ./configure --host=$host --prefix="$prefix" --disable-shared --enable-static
  quiet make -j"$jobs"
  quiet make install
done

log "pjproject (from the ring source package)"
mkdir -p "$work/ring"
orig=$(ls "$src"/ring_*.orig.tar.* | grep -v '\.asc$' | sort -V | tail -n1)
tar -xf "$orig" -C "$work/ring" --wildcards '*/daemon/contrib/tarballs-unpacked/pjproject-*'
pj=$(find "$work/ring" -path '*tarballs-unpacked/pjproject-*.tar.gz/pjproject-*' -maxdepth 6 -type d | head -n1)
[ -n "$pj" ] || { log "pjproject not found in the ring sources"; exit 1; }
cat > "$pj/pjlib/include/pj/config_site.h" <<'EOF'
/* Nuv Phone build of pjproject for Windows x64. */
#define PJ_HAS_IPV6 1
#define PJMEDIA_HAS_SRTP 1
#define PJSIP_HAS_TLS_TRANSPORT 1
#define PJMEDIA_AUDIO_DEV_HAS_WMME 1
/* configure cannot see getaddrinfo() behind ws2tcpip.h when cross-compiling; without it
   names resolve to IPv4 only. */
#define PJ_SOCK_HAS_GETADDRINFO 1
EOF
cd "$pj"
# The stack parses the account's Contact to add the REGISTER's URI parameters from a copy with
# no terminator, and its parser looks at the byte after the end: a ";" or "," left there by
# earlier use of the memory fails the parse, and the stack asserts. Terminate the copy.
perl -0pi -e 's/(reg_contact\.ptr = \(char\*\) pj_pool_alloc\(acc->pool, len)\);(\s*pj_strcpy\(&reg_contact, &acc->contact\);)/$1 + 1);$2\n\t    reg_contact.ptr[reg_contact.slen] = \x27\\0\x27;/' \
  pjsip/src/pjsua-lib/pjsua_acc.c
grep -q "reg_contact.ptr\[reg_contact.slen\] = '\\\\0';" pjsip/src/pjsua-lib/pjsua_acc.c \
  || { log "the Contact terminator did not apply"; exit 1; }
# Debian's repack of the tarball has no iLBC or G.722.1 sources: both codecs stay out.
quiet env CFLAGS="-I$prefix/include -O2" CXXFLAGS="-I$prefix/include -O2" LDFLAGS="-L$prefix/lib" \
  LIBS="-lcrypt32 -lws2_32 -lgdi32 -luser32 -ladvapi32" ./configure --host=$host --prefix="$prefix" --with-ssl="$prefix" \
  --with-external-gsm --with-external-speex --disable-video --disable-ilbc-codec \
  --disable-g7221-codec --disable-opus --disable-sdl --disable-ffmpeg --disable-v4l2 \
  --disable-openh264 --disable-libyuv --disable-libwebrtc --disable-silk --disable-bcg729 \
  --disable-android-mediacodec --disable-darwin-ssl --disable-resample-dll
# The libraries alone (no test programs, no C++ binding), then the stack's own command-line
# user agent, the reference peer of the call benchmarks.
quiet make -j"$jobs" lib PJ_EXCLUDE_PJSUA2=1
quiet make -j"$jobs" -C pjsip-apps/build pjsua PJ_EXCLUDE_PJSUA2=1
quiet make install PJ_EXCLUDE_PJSUA2=1
# The stack's own command-line user agent, used as the reference peer in the benchmarks.
mkdir -p "$prefix/bin"
cp "$pj"/pjsip-apps/bin/pjsua-*.exe "$prefix/bin/pjsua.exe"

log "googletest"
unpack googletest
quiet cmake -S "$work/googletest" -B "$work/googletest/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF
quiet cmake --build "$work/googletest/build" -j"$jobs"
quiet cmake --install "$work/googletest/build"

rm -rf "$work"
touch "$prefix/.complete"
# Older recipes' prefixes are no longer needed.
for old in "$root"/prefix-*; do [ "$old" = "$prefix" ] || rm -rf "$old"; done
echo "$prefix"
