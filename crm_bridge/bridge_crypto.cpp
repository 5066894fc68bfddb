// Random bytes and SHA-1 from the system's cryptography (BCrypt).
#include "crm_bridge/bridge_crypto.h"

#include <windows.h>
#include <bcrypt.h>

int32_t crm_bridge_random(unsigned char *out, int32_t len)
{
    NTSTATUS st = BCryptGenRandom(NULL, out, (ULONG)len, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    return BCRYPT_SUCCESS(st) ? 0 : -1;
}

int32_t crm_bridge_sha1(const void *data, int32_t len, unsigned char digest[20])
{
    BCRYPT_ALG_HANDLE alg = NULL;
    BCRYPT_HASH_HANDLE hash = NULL;
    int32_t result = -1;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA1_ALGORITHM, NULL, 0)))
        return -1;
    // The hash object is given by the caller so that this also works before Windows 8.
    unsigned char object[1024];
    DWORD object_size = 0, got = 0;
    if (BCRYPT_SUCCESS(BCryptGetProperty(alg, BCRYPT_OBJECT_LENGTH, (PUCHAR)&object_size,
                                         sizeof object_size, &got, 0)) &&
        object_size <= sizeof object &&
        BCRYPT_SUCCESS(BCryptCreateHash(alg, &hash, object, object_size, NULL, 0, 0))) {
        if (BCRYPT_SUCCESS(BCryptHashData(hash, (PUCHAR)data, (ULONG)len, 0)) &&
            BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, 20, 0)))
            result = 0;
        BCryptDestroyHash(hash);
    }
    BCryptCloseAlgorithmProvider(alg, 0);
    return result;
}
