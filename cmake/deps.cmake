# Imported targets for the cross-built third-party libraries in NUV_DEPS_PREFIX.

# pjproject names its libraries after the target triple.
set(_pj_suffix "-x86_64-w64-mingw32")
set(_pj_libs pjsua pjsip-ua pjsip-simple pjsip pjmedia-codec pjmedia-videodev pjmedia
             pjmedia-audiodev pjmedia pjnath pjlib-util srtp resample pj)
set(_pj_paths "")
foreach(l ${_pj_libs})
  list(APPEND _pj_paths "${NUV_DEPS_PREFIX}/lib/lib${l}${_pj_suffix}.a")
endforeach()

add_library(nuv_pjproject INTERFACE)
target_include_directories(nuv_pjproject SYSTEM INTERFACE "${NUV_DEPS_PREFIX}/include")
# As the stack was built (its pkg-config Cflags); its native strings stay narrow.
target_compile_definitions(nuv_pjproject INTERFACE PJ_AUTOCONF=1 PJ_IS_BIG_ENDIAN=0 PJ_IS_LITTLE_ENDIAN=1
  PJ_NATIVE_STRING_IS_UNICODE=0)
target_link_libraries(nuv_pjproject INTERFACE
  -Wl,--start-group ${_pj_paths} -Wl,--end-group
  "${NUV_DEPS_PREFIX}/lib/libgsm.a"
  "${NUV_DEPS_PREFIX}/lib/libspeex.a"
  "${NUV_DEPS_PREFIX}/lib/libspeexdsp.a"
  "${NUV_DEPS_PREFIX}/lib/libssl.a"
  "${NUV_DEPS_PREFIX}/lib/libcrypto.a"
  winmm ole32 ws2_32 wsock32 iphlpapi crypt32 gdi32 user32 advapi32 bcrypt rpcrt4 uuid)

add_library(nuv_gtest INTERFACE)
target_include_directories(nuv_gtest SYSTEM INTERFACE "${NUV_DEPS_PREFIX}/include")
target_link_libraries(nuv_gtest INTERFACE
  "${NUV_DEPS_PREFIX}/lib/libgtest_main.a" "${NUV_DEPS_PREFIX}/lib/libgtest.a")
