/*
 * Downloads an installer and its detached signature into memory, checks one against the other with
 * a key file, and only then writes the installer to disk and starts it. A step that fails puts its
 * reason in ErrorText and ends the run with false. The URL and the key file come from settings,
 * with defaults when those are empty. One downloader is held for the whole program.
 */
#include "ordering/program_update.h"

#include <curl/curl.h>
#include <spawn.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "foundation/crypt_ini.h"
#include "foundation/registry_manager.h"

extern char** environ;

namespace {

// An installer far above this is not ours; the cap keeps a hostile server from filling memory.
constexpr std::size_t kMaxDownloadBytes = 512u * 1024u * 1024u;

// TooLarge tells a body stopped by the cap from any other write failure, which libcurl reports
// with the same code.
struct TBody {
  AnsiString Bytes;
  bool TooLarge = false;
};

// Returning fewer bytes than were offered makes libcurl end the transfer with a write error. A
// body of exactly 536870912 bytes still fits; one byte more ends it.
std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<TBody*>(user);
  const std::size_t n = size * count;
  if (body->Bytes.size() + n > kMaxDownloadBytes) {
    body->TooLarge = true;
    return 0;
  }
  body->Bytes.append(data, n);
  return n;
}

// GETs the URL whole; false with the reason on any transfer or HTTP error.
bool Fetch(const AnsiString& url, AnsiString& bytes, AnsiString& error) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    error = "The download library cannot start.";
    return false;
  }
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  TBody body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Without this an answer of 404 would count as success and its error page would be taken for the
  // installer or the signature.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  // A server that drips its bytes ends the transfer as a silent one does.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1024L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Tessaline");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) {
    error = body.TooLarge ? AnsiString("The download is too large.")
                          : (errorBuffer[0] != '\0' ? AnsiString(errorBuffer) : AnsiString(curl_easy_strerror(code)));
    return false;
  }
  bytes = std::move(body.Bytes);
  return true;
}

// A missing or unreadable setting and an empty one all come back as an empty string, which the
// callers take as the sign to use their default.
AnsiString ReadAppSetting(const char* name) {
  try {
    CRegistryManager registry(kAppSettingsKey, false);
    if (registry.FOpened) return registry.ReadStringDef(name, "");
  } catch (const std::exception&) {
  }
  return {};
}

// Runs the file as its own process with no arguments and no shell, and leaves it running.
bool SpawnDetached(const AnsiString& path) {
  pid_t pid = 0;
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  return ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) == 0;
}

std::unique_ptr<IProgramUpdateDownloader>& InstalledDownloader() {
  static std::unique_ptr<IProgramUpdateDownloader> downloader;
  return downloader;
}

}  // namespace

AnsiString GetProgramUpdateUrl() {
  const AnsiString url = ReadAppSetting(kProgramUpdateUrlSetting);
  return url.empty() ? AnsiString(kDefaultProgramUpdateUrl) : url;
}

// A folder "/data" gives "/data/update-key.asc"; an empty folder leaves the bare file name,
// relative to the working directory.
AnsiString GetProgramUpdateKeyFile() {
  const AnsiString key = ReadAppSetting(kProgramUpdateKeySetting);
  if (!key.empty()) return key;
  AnsiString folder = DefaultPriceDataFolder();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + kDefaultProgramUpdateKeyFileName;
}

CSignedProgramUpdateDownloader::CSignedProgramUpdateDownloader(const AnsiString& folder, const AnsiString& url,
                                                               const AnsiString& keyFile)
    : Launch(SpawnDetached), FFolder(folder), FUrl(url), FKeyFile(keyFile) {
  if (!FFolder.empty() && FFolder.back() != '/') FFolder += '/';
}

bool CSignedProgramUpdateDownloader::DownloadAndRun() {
  ErrorText.clear();
  AnsiString installer, signature;
  if (!Fetch(FUrl, installer, ErrorText)) return false;
  if (!Fetch(FUrl + kSignatureSuffix, signature, ErrorText)) {
    ErrorText = "The new version is not signed: " + ErrorText;
    return false;
  }
  // The bytes verified are the bytes written: nothing can change the file between the two.
  if (!VerifyDetachedSignature(installer, signature, FKeyFile)) {
    ErrorText = "The signature of the new version does not verify; it was not started.";
    return false;
  }
  const AnsiString path = FFolder + kProgramUpdateFileName;
  std::error_code ec;
  // The old copy is unlinked so that fopen makes a new file: on Linux a program that is still
  // running cannot be opened for writing. A missing file is no error, so ec is ignored.
  std::filesystem::remove(path, ec);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    ErrorText = "Cannot write " + path + ".";
    return false;
  }
  const bool written = std::fwrite(installer.data(), 1, installer.size(), f) == installer.size();
  // fclose stands first in the condition so that the file is closed on every path; it also flushes
  // the buffer, so a full disk may show only here.
  if (std::fclose(f) != 0 || !written || ::chmod(path.c_str(), 0700) != 0) {
    std::filesystem::remove(path, ec);
    ErrorText = "Cannot write " + path + ".";
    return false;
  }
  if (!Launch || !Launch(path)) {
    ErrorText = "Cannot start " + path + ".";
    return false;
  }
  return true;
}

IProgramUpdateDownloader* GetProgramUpdateDownloader() { return InstalledDownloader().get(); }

// The former downloader is destroyed here, so a pointer obtained earlier from
// GetProgramUpdateDownloader must not be used afterwards.
void SetProgramUpdateDownloader(std::unique_ptr<IProgramUpdateDownloader> downloader) {
  InstalledDownloader() = std::move(downloader);
}
