// Exports the Windows ROOT certificate store as PEM for OpenSSL, which never reads it itself.
#include <windows.h>
#include <wincrypt.h>
#include <stdlib.h>
#include <string.h>

#include "engine/engine_tls_roots.h"

static char *roots_pem;

int engine_tls_roots_apply(pjsip_tls_setting *tls)
{
    HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
    if (!store)
        return -1;
    size_t used = 0, cap = 0;
    char *pem = nullptr;
    const CERT_CONTEXT *cert = nullptr;
    while ((cert = CertEnumCertificatesInStore(store, cert)) != nullptr) {
        DWORD len = 0;
        if (!CryptBinaryToStringA(cert->pbCertEncoded, cert->cbCertEncoded, CRYPT_STRING_BASE64HEADER,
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
        if (CryptBinaryToStringA(cert->pbCertEncoded, cert->cbCertEncoded, CRYPT_STRING_BASE64HEADER,
                                 pem + used, &len))
            used += strnlen(pem + used, len);
    }
    if (cert)
        CertFreeCertificateContext(cert);
    CertCloseStore(store, 0);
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
