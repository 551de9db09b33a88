#pragma once
// A loopback HTTPS server for tests of downloads, over a folder of the test's own: a test
// certificate authority is made here with openssl and the server's certificate (for
// 127.0.0.1) signed by it, so a client that is given ca() verifies the peer as it would a
// real one, and a client without it refuses the server. Every request path is written to
// a log, to tell "refused before asking" from "asked and failed".
//
// Files below root() are served as they are; under the path prefix "/stream/" the same
// files are sent without a Content-Length (the connection's end ends the body); under
// "/hold/" the first 4096 bytes are sent, then the rest only once the file release() exists,
// so that a test can act while a download is under way; under "/slow/" one byte is sent
// every half second (the handler ends when the file does or the client hangs up).
// Link GLib (PkgConfig::GLIB) and GTest.

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.hpp"

namespace velto::test {

class HttpsServer {
public:
    explicit HttpsServer(const TempDir& temp) : log_(temp / "requests.log") {
        namespace fs = std::filesystem;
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
                (dir / "ca.key").string(), "-CAcreateserial", "-out", (dir / "srv.pem").string(), "-days", "1", "-extfile",
                (dir / "ext.cnf").string()});
        root_ = temp / "www";
        fs::create_directories(root_);
        std::vector<std::string> argv = {
            "/usr/bin/python3",         "-c",         kScript, root_.string(), (dir / "srv.pem").string(),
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
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }
    const std::filesystem::path& ca() const { return ca_; }
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path release() const { return root_ / "release"; }
    // The paths asked for so far, one a line.
    std::string requests() const {
        std::ifstream in(log_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    static constexpr const char* kScript = R"(
import http.server, ssl, sys, os, time
root, cert, key, log = sys.argv[1:5]
class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k): super().__init__(*a, directory=root, **k)
    def log_message(self, *a): pass
    def do_GET(self):
        with open(log, "a") as f: f.write(self.path + "\n")
        hold = self.path.startswith("/hold/")
        slow = self.path.startswith("/slow/")
        if not hold and not slow and not self.path.startswith("/stream/"): return super().do_GET()
        path = os.path.join(root, self.path.split("/", 2)[2])
        if not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as f: data = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Connection", "close")
        self.end_headers()
        step = 1 if slow else 4096
        for i in range(0, len(data), step):
            if slow: time.sleep(0.5)
            if hold and i > 0:
                deadline = time.time() + 60
                while not os.path.exists(os.path.join(root, "release")) and time.time() < deadline: time.sleep(0.01)
                hold = False
            try:
                self.wfile.write(data[i:i + step])
                self.wfile.flush()
            except OSError:
                break
        self.close_connection = True
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

    static void run_ok(const std::vector<std::string>& argv) {
        std::vector<gchar*> args;
        std::vector<std::string> copy = argv;
        for (auto& a : copy) args.push_back(a.data());
        args.push_back(nullptr);
        gchar* err = nullptr;
        gint status = 0;
        GError* error = nullptr;
        const gboolean spawned = g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr,
                                              nullptr, &err, &status, &error);
        if (!spawned) {
            ADD_FAILURE() << argv[0] << ": " << error->message;
            g_clear_error(&error);
            return;
        }
        EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << argv[1] << ": " << (err ? err : "");
        g_free(err);
    }

    std::filesystem::path log_;
    std::filesystem::path ca_;
    std::filesystem::path root_;
    pid_t pid_ = 0;
    int port_ = 0;
};

}  // namespace velto::test
