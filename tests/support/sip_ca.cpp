// The test CA in the Wine prefix's current-user ROOT store, with the crypto API. Apart from
// the other peers so that a program that never touches the store does not load the crypto
// library (its start-up under Wine costs tens of milliseconds).
#include <windows.h>
#include <wincrypt.h>
#include <stdio.h>
#include <stdlib.h>
#include "support/sip_peers.h"

// Reads the PEM file and decodes its first certificate into a heap buffer.
static BYTE *ca_load(const char *pem_win_path, DWORD *der_len)
{
    FILE *f = fopen(pem_win_path, "rb");
    if (!f)
        return NULL;
    char pem[16384];
    size_t n = fread(pem, 1, sizeof pem - 1, f);
    fclose(f);
    pem[n] = 0;
    DWORD len = 0;
    if (!CryptStringToBinaryA(pem, 0, CRYPT_STRING_BASE64HEADER, NULL, &len, NULL, NULL) || !len)
        return NULL;
    BYTE *der = (BYTE *)malloc(len);
    if (!der)
        return NULL;
    if (!CryptStringToBinaryA(pem, 0, CRYPT_STRING_BASE64HEADER, der, &len, NULL, NULL)) {
        free(der);
        return NULL;
    }
    *der_len = len;
    return der;
}

// The current user's ROOT store as kept in the registry. (Wine's system store "ROOT" is a
// collection that also holds the host's certificates; deleting through it does nothing.)
static HCERTSTORE ca_store_open(void)
{
    return CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER,
                         L"ROOT");
}

// The store's copy of the certificate, or null.
static PCCERT_CONTEXT ca_find(HCERTSTORE store, const BYTE *der, DWORD len)
{
    PCCERT_CONTEXT mine = CertCreateCertificateContext(X509_ASN_ENCODING, der, len);
    if (!mine)
        return NULL;
    PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0,
                                                      CERT_FIND_EXISTING, mine, NULL);
    CertFreeCertificateContext(mine);
    return found;
}

int sip_ca_install(const char *pem_win_path)
{
    DWORD len = 0;
    BYTE *der = pem_win_path ? ca_load(pem_win_path, &len) : NULL;
    if (!der)
        return -1;
    HCERTSTORE store = ca_store_open();
    int rc = -1;
    if (store) {
        if (CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der, len,
                                             CERT_STORE_ADD_REPLACE_EXISTING, NULL))
            rc = 0;
        CertCloseStore(store, 0);
    }
    free(der);
    return rc;
}

int sip_ca_remove(const char *pem_win_path)
{
    DWORD len = 0;
    BYTE *der = pem_win_path ? ca_load(pem_win_path, &len) : NULL;
    if (!der)
        return -1;
    HCERTSTORE store = ca_store_open();
    int rc = -1;
    if (store) {
        rc = 0;
        PCCERT_CONTEXT found = ca_find(store, der, len);
        // CertDeleteCertificateFromStore frees the context, also when it fails.
        if (found && !CertDeleteCertificateFromStore(found))
            rc = -1;
        CertCloseStore(store, 0);
    }
    free(der);
    return rc;
}

int sip_ca_installed(const char *pem_win_path)
{
    DWORD len = 0;
    BYTE *der = pem_win_path ? ca_load(pem_win_path, &len) : NULL;
    if (!der)
        return -1;
    // Asked through the system store, as a program reading "ROOT" sees it.
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                     CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT");
    int rc = 0;
    if (store) {
        PCCERT_CONTEXT found = ca_find(store, der, len);
        if (found) {
            rc = 1;
            CertFreeCertificateContext(found);
        }
        CertCloseStore(store, 0);
    }
    free(der);
    return rc;
}
