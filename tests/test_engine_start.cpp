// Engine start-up and shut-down on the real stack: transports, codec priorities and
// profiles, status texts, the test hook, and no stack thread left behind.
#include <windows.h>
#include <wincrypt.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>

#include "engine/engine_internal.h"
#include "engine/engine_tls_roots.h"
#include "support/stack_threads.h"
#include "support/test_paths.h"

namespace {

// Codec id prefix -> priority, as the stack reports it.
int codec_priority(const char *prefix)
{
    pjsua_codec_info info[32];
    unsigned count = 32;
    if (pjsua_enum_codecs(info, &count) != PJ_SUCCESS)
        return -1;
    int best = -1;
    for (unsigned i = 0; i < count; i++) {
        std::string id(info[i].codec_id.ptr, (size_t)info[i].codec_id.slen);
        if (id.compare(0, strlen(prefix), prefix) == 0 && (int)info[i].priority > best)
            best = info[i].priority;
    }
    return best;
}

std::string log_path;

} // namespace

// Everything in this program shares one engine start, as the phone does.
TEST(EngineStart, BeforeStartOperationsRefuse)
{
    EXPECT_EQ(0, engine_set_codec_profile(1));
    EXPECT_EQ(-1, engine_account_apply(nullptr));
    EXPECT_EQ(0, engine_transport_port(TRANSPORT_UDP));
    EXPECT_EQ(0, engine_shutdown());
    // The version text works without a stack.
    EXPECT_EQ(std::string("Nuv Phone 1.0.3 (PJSIP ") + pj_get_version() + ")", engine_version_text());
}

TEST(EngineStart, StartsWithThreeTransports)
{
    log_path = test_temp_dir("engine-start") + "\\nuvphone.log";
    ASSERT_EQ(0, engine_init(nullptr, 1, 0, log_path.c_str(), nullptr));
    ASSERT_EQ(0, stack_threads_learn());
    for (int t = TRANSPORT_UDP; t <= TRANSPORT_TLS; t++) {
        SCOPED_TRACE(t);
        EXPECT_GT(engine_transport_port(t), 0);
    }
    EXPECT_EQ(0, engine_transport_port(3));
    EXPECT_EQ(0, engine_transport_port(-1));
    EXPECT_GT(stack_threads_count(), 0);
}

TEST(EngineStart, CodecPrioritiesAtStartAndPerProfile)
{
    struct Row {
        int profile; // -2: as started
        int pcma, pcmu, g722, gsm;
    };
    const Row rows[] = {
        {-2, 250, 249, 248, 200},
        {1, 249, 250, 248, 200},
        {2, 248, 247, 250, 200},
        {0, 250, 249, 248, 200},
        {7, 250, 249, 248, 200}, // unknown profiles are the A-law profile
        {-1, 250, 249, 248, 200},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.profile);
        if (r.profile != -2) {
            EXPECT_EQ(0, engine_set_codec_profile((unsigned)r.profile));
        }
        EXPECT_EQ(r.pcma, codec_priority("PCMA/8000"));
        EXPECT_EQ(r.pcmu, codec_priority("PCMU/8000"));
        EXPECT_EQ(r.g722, codec_priority("G722/16000"));
        EXPECT_EQ(r.gsm, codec_priority("GSM/8000"));
        // Disabled codecs are never offered; absent ones report -1.
        EXPECT_LE(codec_priority("speex"), 0);
        EXPECT_LE(codec_priority("L16"), 0);
        EXPECT_LE(codec_priority("iLBC"), 0);
    }
}

TEST(EngineStart, SetErrorFormatsAndCuts)
{
    engine_set_error("Could not frobnicate", PJ_ENOMEM);
    char reason[200];
    pj_strerror(PJ_ENOMEM, reason, sizeof reason);
    EXPECT_EQ(std::string("Could not frobnicate: ") + reason + " (status " + std::to_string(PJ_ENOMEM) + ")",
              engine_last_error());

    std::string what(400, 'w');
    engine_set_error(what.c_str(), PJ_EINVAL);
    EXPECT_EQ(299u, strlen(engine_last_error()));
    EXPECT_EQ(what.substr(0, 299), engine_last_error());
}

TEST(EngineStart, TlsFailureTexts)
{
    pjsip_transport_state_info info;
    pj_bzero(&info, sizeof info);
    pjsip_tls_state_info tls;
    pj_bzero(&tls, sizeof tls);
    pj_ssl_sock_info ssl;
    pj_bzero(&ssl, sizeof ssl);
    char text[256];

    struct Row {
        pj_status_t status;
        int ext;              // 0 none, 1 extension without socket info, 2 with socket info
        pj_uint32_t verify;   // verify_status bits
        const char *expected; // null: "TLS connection failed: " + strerror
    };
    const Row rows[] = {
        {PJSIP_TLS_ECERTVERIF, 2, PJ_SSL_CERT_EUNTRUSTED | PJ_SSL_CERT_EVALIDITY_PERIOD, nullptr},
        {PJSIP_TLS_ECERTVERIF, 1, 0, "Server certificate not trusted:"},
        {PJSIP_TLS_ECERTVERIF, 0, 0, nullptr},
        {PJ_ETIMEDOUT, 2, 0, nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.status);
        ssl.verify_status = r.verify;
        tls.ssl_sock_info = r.ext == 2 ? &ssl : nullptr;
        info.ext_info = r.ext ? &tls : nullptr;
        info.status = r.status;
        engine_tls_failure_text(r.status, &info, text, sizeof text);
        if (r.expected) {
            EXPECT_STREQ(r.expected, text);
        } else if (r.ext == 2 && r.status == PJSIP_TLS_ECERTVERIF) {
            const char *s[16];
            unsigned n = 16;
            ASSERT_EQ(PJ_SUCCESS, pj_ssl_cert_get_verify_status_strings(r.verify, s, &n));
            ASSERT_EQ(2u, n);
            EXPECT_EQ(std::string("Server certificate not trusted: ") + s[0] + "; " + s[1], text);
        } else {
            char reason[160];
            pj_strerror(r.status, reason, sizeof reason);
            EXPECT_EQ(std::string("TLS connection failed: ") + reason, text);
        }
    }

    // Every verification failure at once: the text stops growing near its field's end.
    tls.ssl_sock_info = &ssl;
    info.ext_info = &tls;
    ssl.verify_status = 0xFFFFFFFFu & ~PJ_SSL_CERT_ESUCCESS;
    engine_tls_failure_text(PJSIP_TLS_ECERTVERIF, &info, text, sizeof text);
    EXPECT_LE(strlen(text), 255u);
    EXPECT_GT(strlen(text), 200u);
}

// The roots handed to the stack are the whole store, as one text the stack reads to its end:
// a NUL left between two certificates would hide every one after it.
TEST(EngineStart, TlsRootsHoldTheWholeStore)
{
    int in_store = 0;
    HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
    ASSERT_NE(nullptr, store);
    for (const CERT_CONTEXT *c = nullptr; (c = CertEnumCertificatesInStore(store, c)) != nullptr;)
        in_store++;
    CertCloseStore(store, 0);
    ASSERT_GT(in_store, 1);

    pjsip_tls_setting tls;
    pj_bzero(&tls, sizeof tls);
    ASSERT_EQ(0, engine_tls_roots_apply(&tls));
    std::string pem(tls.ca_buf.ptr, (size_t)tls.ca_buf.slen);
    EXPECT_EQ(strlen(tls.ca_buf.ptr), pem.size());
    int in_text = 0;
    for (size_t at = pem.find("-----BEGIN CERTIFICATE-----"); at != std::string::npos;
         at = pem.find("-----BEGIN CERTIFICATE-----", at + 1))
        in_text++;
    EXPECT_EQ(in_store, in_text);
}

TEST(EngineStart, TestHookIsLogged)
{
    // The log captures the stack's start-up and the simulated-failure notice.
    const char *hook = getenv("NUV_TEST_SNDFAIL");
    std::string log = test_read_file(log_path);
    if (hook) {
        std::string expected = "TEST: simulated sound device failure " + std::to_string(atoi(hook));
        EXPECT_NE(std::string::npos, log.find(expected)) << expected;
    } else {
        EXPECT_EQ(std::string::npos, log.find("simulated sound device failure"));
    }
    EXPECT_EQ(0u, log.find("---- Nuv Phone log."));
}

TEST(EngineStart, ShutdownTwiceLeavesNoStackThread)
{
    engine_shutdown();
    EXPECT_EQ(0, engine_shutdown());
    EXPECT_EQ(0, engine_transport_port(TRANSPORT_UDP));
    EXPECT_EQ(0, stack_threads_count());
    // The stack's last lines reach the log before it closes.
    std::string log = test_read_file(log_path);
    EXPECT_NE(std::string::npos, log.find("PJSUA destroyed"));
}
