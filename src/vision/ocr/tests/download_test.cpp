#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "temp_dir.hpp"
#include "vision/ocr/download.hpp"

namespace velto::vision::ocr {
namespace {

namespace fs = std::filesystem;

void run_ok(const std::vector<std::string>& argv) {
    auto run = run_program(argv);
    ASSERT_TRUE(run) << run.error();
    ASSERT_EQ(run->exit_code, 0) << run->err;
}

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

constexpr const char* kServer = R"(
import http.server, ssl, sys, os
root, cert, key, log = sys.argv[1:5]
class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k): super().__init__(*a, directory=root, **k)
    def log_message(self, *a):
        with open(log, "a") as f: f.write(self.path + "\n")
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

// A loopback HTTPS server over `root` with a certificate of a test authority made here.
class HttpsServer {
public:
    explicit HttpsServer(const test::TempDir& temp) : log_(temp / "requests.log") {
        const fs::path dir = temp / "pki";
        fs::create_directories(dir);
        ca_ = dir / "ca.pem";
        const std::string ec = "ec:";
        run_ok({"/usr/bin/openssl", "ecparam", "-name", "prime256v1", "-out", (dir / "p.pem").string()});
        run_ok({"/usr/bin/openssl", "req", "-x509", "-newkey", ec + (dir / "p.pem").string(), "-nodes", "-keyout",
                (dir / "ca.key").string(), "-out", ca_.string(), "-days", "1", "-subj", "/CN=Velto Test CA"});
        run_ok({"/usr/bin/openssl", "req", "-newkey", ec + (dir / "p.pem").string(), "-nodes", "-keyout",
                (dir / "srv.key").string(), "-out", (dir / "srv.csr").string(), "-subj", "/CN=127.0.0.1"});
        std::ofstream(dir / "ext.cnf") << "subjectAltName=IP:127.0.0.1\n";
        run_ok({"/usr/bin/openssl", "x509", "-req", "-in", (dir / "srv.csr").string(), "-CA", ca_.string(), "-CAkey",
                (dir / "ca.key").string(), "-CAcreateserial", "-out", (dir / "srv.pem").string(), "-days", "1",
                "-extfile", (dir / "ext.cnf").string()});
        root_ = temp / "www";
        fs::create_directories(root_ / "tesseract-ocr/tessdata/raw/main");
        const std::string script = kServer;
        std::vector<std::string> argv = {"/usr/bin/python3", "-c", script, root_.string(), (dir / "srv.pem").string(),
                                         (dir / "srv.key").string(), log_.string()};
        std::vector<gchar*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        gint out = -1;
        GError* error = nullptr;
        GPid pid = 0;
        if (!g_spawn_async_with_pipes(nullptr, args.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid,
                                      nullptr, &out, nullptr, &error)) {
            ADD_FAILURE() << error->message;
            g_clear_error(&error);
            return;
        }
        pid_ = pid;
        std::string line;
        char ch = 0;
        while (::read(out, &ch, 1) == 1 && ch != '\n') line += ch;
        ::close(out);
        port_ = std::atoi(line.c_str());
        EXPECT_GT(port_, 0) << "the server did not start";
    }
    ~HttpsServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }
    const fs::path& ca() const { return ca_; }
    fs::path file_of(const std::string& code) const {
        return root_ / "tesseract-ocr/tessdata/raw/main" / (code + ".traineddata");
    }
    std::string requests() const { return fs::exists(log_) ? read_all(log_) : std::string(); }

private:
    fs::path log_;
    fs::path ca_;
    fs::path root_;
    pid_t pid_ = 0;
    int port_ = 0;
};

class DownloadTest : public ::testing::Test {
protected:
    test::TempDir temp;
    HttpsServer server{temp};
    fs::path mine = temp / "user/tessdata";
    OcrSetup setup{"", {temp / "system"}, mine};

    DownloadOptions options() const {
        DownloadOptions o;
        o.base_url = server.base();
        o.ca_file = server.ca().string();
        return o;
    }
};

TEST_F(DownloadTest, ALanguageIsWrittenWholeIntoTheUserFolder) {
    std::ofstream(server.file_of("deu"), std::ios::binary) << std::string(100000, 'd');
    auto done = download_language_model("deu", setup, options());
    ASSERT_TRUE(done) << done.error().to_string();
    EXPECT_EQ(done->message, "Language deu downloaded successfully");
    EXPECT_EQ(done->to_json()["metadata"].dump(), R"({"Key":{"key":"download_complete"}})");
    EXPECT_EQ(read_all(mine / "deu.traineddata"), std::string(100000, 'd'));
    EXPECT_EQ((fs::status(mine / "deu.traineddata").permissions() & fs::perms::all), fs::perms::owner_read | fs::perms::owner_write);
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(mine)) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u) << "no temporary file is left";
    EXPECT_EQ(server.requests(), "/tesseract-ocr/tessdata/raw/main/deu.traineddata\n");
}

TEST_F(DownloadTest, AMissingFileIsTheHttpErrorAndWritesNothing) {
    auto done = download_language_model("spa", setup, options());
    ASSERT_FALSE(done);
    EXPECT_NE(done.error().to_string().find("Download failed: HTTP error: 404"), std::string::npos)
        << done.error().to_string();
    EXPECT_FALSE(fs::exists(mine / "spa.traineddata"));
}

TEST_F(DownloadTest, AnInstalledLanguageSendsNoRequest) {
    fs::create_directories(temp / "system");
    std::ofstream(temp / "system/eng.traineddata") << "x";
    auto done = download_language_model("eng", setup, options());
    ASSERT_TRUE(done) << done.error().to_string();
    EXPECT_EQ(done->message, "Language eng already installed");
    EXPECT_EQ(server.requests(), "");
}

TEST_F(DownloadTest, BadCodesAndPlainHttpAreRefusedWithoutARequest) {
    for (const char* code : {"../eng", "a/b", "", "eng.traineddata", "x y"}) {
        auto done = download_language_model(code, setup, options());
        ASSERT_FALSE(done) << code;
        EXPECT_NE(done.error().to_string().find("languageCode"), std::string::npos) << done.error().to_string();
    }
    std::ofstream(server.file_of("ita")) << "i";
    DownloadOptions plain = options();
    plain.base_url = "http://127.0.0.1:1";
    auto done = download_language_model("ita", setup, plain);
    ASSERT_FALSE(done);
    EXPECT_NE(done.error().to_string().find("only HTTPS"), std::string::npos) << done.error().to_string();
    EXPECT_EQ(server.requests(), "");
    EXPECT_FALSE(fs::exists(mine));
}

TEST_F(DownloadTest, AnUntrustedServerAndAnOversizedFileAreRefused) {
    std::ofstream(server.file_of("por")) << std::string(5000, 'p');
    DownloadOptions untrusted = options();
    untrusted.ca_file.clear();  // the system's authorities do not know the test one
    auto refused = download_language_model("por", setup, untrusted);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().to_string().find("certificate"), std::string::npos) << refused.error().to_string();
    DownloadOptions small = options();
    small.max_bytes = 1000;
    auto large = download_language_model("por", setup, small);
    ASSERT_FALSE(large);
    EXPECT_NE(large.error().to_string().find("larger than 1000 bytes"), std::string::npos) << large.error().to_string();
    EXPECT_FALSE(fs::exists(mine / "por.traineddata"));
}

}  // namespace
}  // namespace velto::vision::ocr
