/*
 * Runs an in-process HTTPS server with a freshly made self-signed certificate and checks that a
 * cache download from it ends in an error and leaves nothing on disk. The constructor returns only
 * once the server reports that it is running, so the test can use url() at once. The handler
 * answers a GET for any path, so the failure cannot come from a missing file.
 */
#include <gmock/gmock.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "resolver/CachePath.hpp"
#include "resolver/FileCacheFixture.hpp"

namespace resolver {
namespace {

using testing::FileCacheTest;
using ::testing::HasSubstr;

// An HTTPS server on 127.0.0.1 with a self-signed certificate nobody trusts.
class UntrustedTlsServer {
 public:
  UntrustedTlsServer() : key_(EVP_EC_gen("P-256")), cert_(X509_new()) {
    ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert_), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
    X509_set_pubkey(cert_, key_);
    X509_NAME* name = X509_get_subject_name(cert_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer and subject are the same name and the key signs its own certificate. Signing comes
    // last because the signature covers the fields set above.
    X509_set_issuer_name(cert_, name);
    X509_sign(cert_, key_, EVP_sha256());
    server_ = std::make_unique<httplib::SSLServer>(cert_, key_);
    server_->Get(".*",
                 [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // stop() lets listen_after_bind() return so that join() can finish; the certificate and key are
  // released only after the thread has ended.
  ~UntrustedTlsServer() {
    server_->stop();
    thread_.join();
    X509_free(cert_);
    EVP_PKEY_free(key_);
  }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }

 private:
  EVP_PKEY* key_;
  X509* cert_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
};

TEST_F(FileCacheTest, AnUntrustedCertificateIsRefused) {
  UntrustedTlsServer tls;
  std::string url = tls.url() + "/a.jar";
  auto c = cache();
  FileResult r = c.file(remote(url));
  ASSERT_TRUE(std::holds_alternative<ArtifactError>(r));
  EXPECT_THAT(error(r).message, HasSubstr("certificate"));
  EXPECT_THAT(error(r).message, HasSubstr("while downloading " + url));
  EXPECT_FALSE(std::filesystem::exists(localFile(settings.location, url)));
  EXPECT_FALSE(std::filesystem::exists(hiddenSibling(localFile(settings.location, url), ".part")));
}

}  // namespace
}  // namespace resolver
