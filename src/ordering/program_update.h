// The program-update downloader: fetches the new version's installer and its detached OpenPGP
// signature and runs the installer only when the signature verifies with the public key that
// the settings name. A download that is unsigned, wrongly signed or signed by another key is
// deleted and nothing runs.
#pragma once

#include <functional>
#include <memory>

#include "foundation/types.h"

// Settings of "App Settings".
inline constexpr const char* kProgramUpdateUrlSetting = "Program Update URL";
inline constexpr const char* kDefaultProgramUpdateUrl = "http://www.tessaline.com/ftp/tessaline/tessaline-update";
inline constexpr const char* kProgramUpdateKeySetting = "Program Update Key";
// The signature lies beside the installer under its name and this suffix.
inline constexpr const char* kSignatureSuffix = ".sig";
inline constexpr const char* kProgramUpdateFileName = "tessaline-update";
// The default key file in the program's price data folder.
inline constexpr const char* kDefaultProgramUpdateKeyFileName = "update-key.asc";

class IProgramUpdateDownloader {
public:
  virtual ~IProgramUpdateDownloader() = default;
  // Downloads the new version and starts it; false (with ErrorText) when nothing was started.
  virtual bool DownloadAndRun() = 0;
  AnsiString ErrorText;
};

// The installer's URL and the key file as the settings give them (the defaults when missing).
AnsiString GetProgramUpdateUrl();
AnsiString GetProgramUpdateKeyFile();

class CSignedProgramUpdateDownloader : public IProgramUpdateDownloader {
public:
  // The installer is written into the folder before it runs.
  CSignedProgramUpdateDownloader(const AnsiString& folder, const AnsiString& url, const AnsiString& keyFile);
  bool DownloadAndRun() override;
  // Starts the verified installer; by default as its own process, without a shell.
  std::function<bool(const AnsiString&)> Launch;

private:
  AnsiString FFolder;
  AnsiString FUrl;
  AnsiString FKeyFile;
};

// The downloader the price-file manager's "new version" answer uses; null until one is installed.
IProgramUpdateDownloader* GetProgramUpdateDownloader();
void SetProgramUpdateDownloader(std::unique_ptr<IProgramUpdateDownloader> downloader);
