// The ordering tests' mail server: tests/ordering/smtp_test_server.py (aiosmtpd) on 127.0.0.1,
// started by the test and ended with it, with a throwaway CA and a server certificate made by
// openssl; and the helpers to read what it received.
#pragma once

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace mail_test {

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs a shell command; its standard output, or "cannot run" when it failed.
inline std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "cannot run";
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  return ::pclose(pipe) == 0 ? out : "cannot run";
}

// gpg-agent's sockets live in its home folder and a socket path holds at most 107 bytes, which a
// deep build folder exceeds: gpg homes go straight under /tmp.
constexpr const char* kGpgHomeBase = "/tmp/";

// A folder removed with its contents at the end; under the test's own scratch folder unless
// `base` names another.
class TempFolder {
public:
  explicit TempFolder(const char* base = std::getenv("TEST_TMPDIR")) {
    std::string pattern = std::string(base != nullptr ? base : "/tmp/") + "tess-mail-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data())) path_ = name.data();
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// A CA and a certificate for 127.0.0.1 signed by it (EC keys: quick to make).
struct TestCertificates {
  explicit TestCertificates(const TempFolder& folder, const std::string& prefix = "") {
    const std::string d = folder.Path() + "/" + prefix;
    CA = d + "ca.pem";
    Cert = d + "server.pem";
    Key = d + "server.key";
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    WriteWhole(d + "ext.cnf", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    Made = RunCommand("openssl req -x509" + ec + "-keyout " + d + "ca.key -out " + CA +
                      " -days 2 -subj '/CN=Tessaline Test CA' -addext 'basicConstraints=critical,CA:TRUE'"
                      " -addext 'keyUsage=critical,keyCertSign,cRLSign' 2>/dev/null && "
                      "openssl req" + ec + "-keyout " + Key + " -out " + d + "server.csr -subj '/CN=127.0.0.1' 2>/dev/null && "
                      "openssl x509 -req -in " + d + "server.csr -CA " + CA + " -CAkey " + d + "ca.key -CAcreateserial -out " +
                      Cert + " -days 2 -extfile " + d + "ext.cnf 2>/dev/null && echo made") == "made\n";
  }
  std::string CA, Cert, Key;
  bool Made = false;
};

// What goes wrong at a server on purpose.
enum class Fault { None, RefuseStartTls, DropData, Greet554, Silent };

struct ServerOptions {
  const TestCertificates* Tls = nullptr;  // none: a server without STARTTLS
  std::string Login, Password;
  double RcptDelay = 0.0;
  Fault Fails = Fault::None;
};

// A test server script run by the system's python3 on 127.0.0.1: it prints "PORT <n>" when it
// listens and ends when its input closes; one that does not is killed.
class ScriptServer {
public:
  ScriptServer() = default;
  ScriptServer(const ScriptServer&) = delete;
  ScriptServer& operator=(const ScriptServer&) = delete;
  void Start(const std::string& script, const std::vector<std::string>& options) {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
    std::vector<std::string> args = {"/usr/bin/python3", script};
    args.insert(args.end(), options.begin(), options.end());
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(toChild[0], 0);
      ::dup2(fromChild[1], 1);
      ::close(toChild[1]);
      ::close(fromChild[0]);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    stdin_ = toChild[1];
    FILE* out = ::fdopen(fromChild[0], "r");
    char line[128] = {0};
    if (out != nullptr && std::fgets(line, sizeof line, out) != nullptr) std::sscanf(line, "PORT %d", &port_);
    if (out != nullptr) std::fclose(out);
  }
  ~ScriptServer() {
    if (stdin_ >= 0) ::close(stdin_);
    if (pid_ > 0) {
      for (int i = 0; i < 300; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  int Port() const { return port_; }

private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
};

// The server runs while the object lives.
class MailServer {
public:
  MailServer(const TempFolder& folder, const ServerOptions& options) : out_(folder.Path()) {
    std::vector<std::string> args = {"--out", out_};
    if (options.Tls != nullptr) args.insert(args.end(), {"--cert", options.Tls->Cert, "--key", options.Tls->Key});
    if (!options.Login.empty()) args.insert(args.end(), {"--login", options.Login, "--password", options.Password});
    if (options.RcptDelay > 0) args.insert(args.end(), {"--rcpt-delay", std::to_string(options.RcptDelay)});
    switch (options.Fails) {
      case Fault::None: break;
      case Fault::RefuseStartTls: args.push_back("--refuse-starttls"); break;
      case Fault::DropData: args.push_back("--drop-data"); break;
      case Fault::Greet554: args.push_back("--greet-554"); break;
      case Fault::Silent: args.push_back("--silent"); break;
    }
    server_.Start(TESS_SOURCE_DIR "/tests/ordering/smtp_test_server.py", args);
  }
  int Port() const { return server_.Port(); }
  // The commands received, one a line.
  std::string Commands() const { return ReadWhole(out_ + "/commands.log"); }
  bool HasMessage(int n = 1) const { return std::filesystem::exists(out_ + "/message-" + std::to_string(n) + ".eml"); }
  std::string MessagePath(int n = 1) const { return out_ + "/message-" + std::to_string(n) + ".eml"; }
  std::string Envelope(int n = 1) const { return ReadWhole(out_ + "/envelope-" + std::to_string(n) + ".txt"); }

private:
  std::string out_;
  ScriptServer server_;
};

// A port on 127.0.0.1 where nothing listens: a connection is refused.
inline int RefusingPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

// Python's email package over a received mail: the headers that matter and each attachment
// written into the folder under its file name.
inline std::string ReadMail(const std::string& path, const std::string& folder) {
  TempFolder dir;
  WriteWhole(dir.File("mail.py"),
             "import email, sys\n"
             "from email import policy\n"
             "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=policy.default)\n"
             "for h in ['From', 'To', 'Subject', 'Organization']:\n"
             "    print(h + ': ' + str(m[h]))\n"
             "for part in m.iter_attachments():\n"
             "    name = part.get_filename()\n"
             "    open(sys.argv[2] + '/' + name, 'wb').write(part.get_payload(decode=True))\n"
             "    print('attachment: ' + name)\n"
             "print('body: ' + m.get_body(('plain',)).get_content().strip())\n");
  return RunCommand("/usr/bin/python3 " + dir.File("mail.py") + " " + path + " " + folder);
}

}  // namespace mail_test
