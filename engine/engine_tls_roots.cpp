// Exports the Windows ROOT certificate store as PEM for OpenSSL, which never reads it itself.
#include <windows.h>
#include <wincrypt.h>
#include <stdlib.h>
#include <string.h>

#include "engine/engine_tls_roots.h"

static char *roots_pem;

// The crypto library is loaded here, at the first export, rather than with the program:
// nothing else of the engine needs it, and under Wine loading it costs tens of
// milliseconds of every start.
static struct {
    HCERTSTORE(WINAPI *open_system_store)(HCRYPTPROV_LEGACY, LPCWSTR);
    PCCERT_CONTEXT(WINAPI *enum_certificates)(HCERTSTORE, PCCERT_CONTEXT);
    BOOL(WINAPI *free_certificate)(PCCERT_CONTEXT);
    BOOL(WINAPI *close_store)(HCERTSTORE, DWORD);
    BOOL(WINAPI *binary_to_string)(const BYTE *, DWORD, DWORD, LPSTR, DWORD *);
} crypt;

static int crypt_load(void)
{
    if (crypt.binary_to_string)
        return 0;
    HMODULE lib = LoadLibraryW(L"crypt32.dll");
    if (!lib)
        return -1;
    crypt.open_system_store = (decltype(crypt.open_system_store))(void *)GetProcAddress(lib, "CertOpenSystemStoreW");
    crypt.enum_certificates = (decltype(crypt.enum_certificates))(void *)GetProcAddress(lib, "CertEnumCertificatesInStore");
    crypt.free_certificate = (decltype(crypt.free_certificate))(void *)GetProcAddress(lib, "CertFreeCertificateContext");
    crypt.close_store = (decltype(crypt.close_store))(void *)GetProcAddress(lib, "CertCloseStore");
    crypt.binary_to_string = (decltype(crypt.binary_to_string))(void *)GetProcAddress(lib, "CryptBinaryToStringA");
    if (!crypt.open_system_store || !crypt.enum_certificates || !crypt.free_certificate || !crypt.close_store ||
        !crypt.binary_to_string) {
        crypt.binary_to_string = nullptr;
        return -1;
    }
    return 0;
}

int engine_tls_roots_apply(pjsip_tls_setting *tls)
{
    if (crypt_load() != 0)
        return -1;
    HCERTSTORE store = crypt.open_system_store(0, L"ROOT");
    if (!store)
        return -1;
    size_t used = 0, cap = 0;
    char *pem = nullptr;
    const CERT_CONTEXT *cert = nullptr;
    while ((cert = crypt.enum_certificates(store, cert)) != nullptr) {
        DWORD len = 0;
        if (!crypt.binary_to_string(cert->pbCertEncoded, cert->cbCertEncoded, CRYPT_STRING_BASE64HEADER,
                                    nullptr, &len))
            continue;
        if (used + len + 1 > cap) {
            size_t ncap = (used + len + 1) * 2;
            char *n = (char *)realloc(pem, ncap);
            if (!n)
                break;
            pem = n;
            cap = ncap;
        }
        // The length given back may count the terminating NUL (Wine's does now and then), and
        // a NUL inside the text would end the stack's view of it there: count what was written.
        if (crypt.binary_to_string(cert->pbCertEncoded, cert->cbCertEncoded, CRYPT_STRING_BASE64HEADER,
                                   pem + used, &len))
            used += strnlen(pem + used, len);
    }
    if (cert)
        crypt.free_certificate(cert);
    crypt.close_store(store, 0);
    if (!pem || used == 0) {
        free(pem);
        return -1;
    }
    pem[used] = 0;
    free(roots_pem);
    roots_pem = pem;
    tls->ca_buf = pj_str(roots_pem);
    return 0;
}
